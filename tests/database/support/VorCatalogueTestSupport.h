// VorCatalogueTestSupport.h: a real database file whose class catalogue a
// test fills entry by entry, commits and reads back.
//
//   VorCatalogueTest  the fixture: a database created in a fresh directory;
//                     its commits are the database's own.
// Helpers:
//   enter      puts an entry into the catalogue where an ID key places it,
//              through the leaf's insertion with the catalogue's context
//              (leaves split as they fill)
//   commit     writes every changed node of the catalogue through the
//              database's commit
//   reload     drops the catalogue from memory; the next lookup reads it
//              from the file
//   classIDs   the IDs of the catalogue's entries, leaf by leaf
//   leafCount  the catalogue's leaves
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORCATALOGUETESTSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORCATALOGUETESTSUPPORT_H

#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/VorDatabase.h"
#include "objects/VorDatabaseSeams.h"
#include "runtime/VorSwizzler.h"
#include "storage/support/VorFileTestSupport.h"

class VorCatalogueTest : public VorFileTest {
 public:
  ~VorCatalogueTest() noexcept override {}

 protected:
  void SetUp() override;
  void TearDown() override;

  // The entry for `classID`, with `objectCount` objects; answers the entry
  // as it stands in its leaf (valid until the catalogue changes).
  EVorClassEntry& enter(VorClassID classID, VorULong objectCount = 0);
  // The leaf and index of the class's entry (the leaf empty when missing).
  TVorSwizzler<CVorClass> find(VorClassID classID, VorLong& index);
  void commit();
  void reload();
  std::vector<VorClassID> classIDs();
  int leafCount();
  // The catalogue's root, created when asked.
  TVorSwizzler<CVorCollection> root(bool create = false);
  // The context of a change of entry `index`'s subclass list in `node`.
  static CVorDoDBVerb SubclassVerb(CVorClass* node, VorLong index);

  TVorSwizzler<CVorDatabase> db;
};

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORCATALOGUETESTSUPPORT_H
