// VorTestRegistry.h: a test's own classes in the library's metaclass
// registry, for the life of the test.
//
// add() makes a real CVorMetaClass and registers it the normal way, in the
// global metaclass table the start-up filled, beside the library's own
// classes; the destructor takes out every class it added, so the table is
// the library's again. A class ID the table already knows cannot be added
// (the test fails): the library's classes, the key classes among them, are
// there already and stay as the library registered them.
//
// A class has a parent (kept only for the classes the built-in ID index
// rule gives that index, objects/VorMetaClass.h), a factory or none,
// a name, a key manager or none, and a member-list variable: the class's
// own (a persistent class's record), or else one the registry keeps, empty
// until CVorPersistBase::CreateMetadata gives the class its record.
#ifndef VOR_TESTS_OBJECTS_SUPPORT_VORTESTREGISTRY_H
#define VOR_TESTS_OBJECTS_SUPPORT_VORTESTREGISTRY_H

#include <deque>
#include <vector>

#include "objects/VorMetaClass.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class VorTestRegistry {
 public:
  VorTestRegistry() = default;
  ~VorTestRegistry();
  VorTestRegistry(const VorTestRegistry&) = delete;
  VorTestRegistry& operator=(const VorTestRegistry&) = delete;

  // Registers the class with a member-list variable of the registry's own;
  // answers its metaclass (null, and the test fails, for a known class ID).
  CVorMetaClass* add(VorClassID classID, VorClassID parentID = 0, VorFactoryFunc factory = nullptr,
                     const char* name = "", VorKeyManagerFunc keyManager = nullptr);
  // The same with the class's own member-list variable.
  CVorMetaClass* add(VorClassID classID, CVorRecordMember*& members, VorClassID parentID = 0,
                     VorFactoryFunc factory = nullptr, const char* name = "",
                     VorKeyManagerFunc keyManager = nullptr);
  // Takes a class this registry added out of the table again.
  void remove(VorClassID classID);

 private:
  std::vector<TVorSwizzler<CVorMetaClass>> fAdded;
  std::deque<CVorRecordMember*> fMemberLists;  // stable addresses
};

#endif  // VOR_TESTS_OBJECTS_SUPPORT_VORTESTREGISTRY_H
