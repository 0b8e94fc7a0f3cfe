// VorClassUseTestSupport.h: test classes entered into a database file's
// catalogue, for the tests of what uses the catalogue.
//
// VorClassUseTest is the catalogue fixture (a new database file, opened
// read and write, with its commit and reload; database/support/
// VorCatalogueTestSupport.h). Define registers an application class in the database's own
// metaclass table (none in the global table), with the built-in ID index
// and at most one superclass; Enter enters it. The readers answer what the
// catalogue holds: an entry by class ID (null when missing), the subclass
// IDs of an entry in list order. Test classes that need a second index slot
// carry one of the trees tests' leaf class (kVorTestLeafClassID) on the
// tag kVorTestXTag, owned by the class given.
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORCLASSUSETESTSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORCLASSUSETESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/VorDatabase.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersist.h"
#include "database/support/VorCatalogueTestSupport.h"

// An object of a test class (its class ID given), kept in ID indexes.
class CVorCatalogueThing : public CVorPersist {
 public:
  explicit CVorCatalogueThing(VorClassID classID) : fClass(classID) {}
  VorClassID getClassID() const override { return fClass; }

  VorClassID fClass;
};

class VorClassUseTest : public VorCatalogueTest {
 public:
  ~VorClassUseTest() noexcept override {}

 protected:
  // A class of the database's table: `superID` 0 for none.
  CVorMetaClass* Define(VorClassID classID, VorClassID superID = 0);
  // Adds to the class's metaclass the second index, owned by `ownerID`.
  void AddSecondIndex(VorClassID classID, VorClassID ownerID);
  // Enters a defined class (its missing superclasses with it).
  bool Enter(VorClassID classID);
  // The class's entry, null when the class is missing; `leaf` and `index`
  // receive where it stands.
  EVorClassEntry* Entry(VorClassID classID, TVorSwizzler<CVorClass>* leaf = nullptr,
                        VorLong* index = nullptr);
  // A new object of the entered class with `id`, inserted into the tree of
  // the class's ID index (slot 0; made when missing) and counted in its
  // Object Count; the tree holds it.
  CVorCatalogueThing* Insert(VorClassID classID, VorObjectID id);
  // Appends `subclassID` to the list of the entered class `ownerID` as it
  // stands, whatever it holds: how a test makes the lists a damaged file
  // could hold.
  void AppendToList(VorClassID ownerID, VorClassID subclassID);
  // Runs `body`, which must end in the depth error of a class path: its
  // message printed, kVorClassPathTooDeep thrown.
  static void ExpectPathTooDeep(const std::function<void()>& body);
  // The IDs of the class's subclass list, in list order (empty without a
  // list root).
  std::vector<VorClassID> Subclasses(VorClassID classID);
};

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORCLASSUSETESTSUPPORT_H
