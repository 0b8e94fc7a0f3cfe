// VorTestRegistry.cpp: a test's classes in the library's metaclass registry.
#include "tests/objects/support/VorTestRegistry.h"

#include <gtest/gtest.h>

#include "objects/VorMetaClassSeams.h"

// Adds a test's metaclasses to the global table and takes them out again, newest first. The first
// add() makes a member-list slot and calls the second, which checks the table and constructs the
// metaclass. fAdded holds each one until remove() or this destructor, whose loop ends because
// remove() erases the entry it is given.
VorTestRegistry::~VorTestRegistry() {
  while (!fAdded.empty()) remove(fAdded.back()->classID());
}

CVorMetaClass* VorTestRegistry::add(VorClassID classID, VorClassID parentID, VorFactoryFunc factory,
                                    const char* name, VorKeyManagerFunc keyManager) {
  // A deque's push_back leaves earlier slots in place, so references already handed out stay
  // valid.
  fMemberLists.push_back(nullptr);
  return add(classID, fMemberLists.back(), parentID, factory, name, keyManager);
}

CVorMetaClass* VorTestRegistry::add(VorClassID classID, CVorRecordMember*& members, VorClassID parentID,
                                    VorFactoryFunc factory, const char* name, VorKeyManagerFunc keyManager) {
  CVorMetaClassTable* table = CVorMetaClassBase::FGlobalMetaClassTable;
  if (table != nullptr && VorTableFindByID(table, classID) != nullptr) {
    ADD_FAILURE() << std::hex << "class 0x" << classID << " is registered already";
    return nullptr;
  }
  // The constructor registers the metaclass in the global table.
  fAdded.emplace_back(new CVorMetaClass(classID, parentID, name, members, factory, keyManager, nullptr, true));
  return fAdded.back().get();
}

void VorTestRegistry::remove(VorClassID classID) {
  for (auto it = fAdded.begin(); it != fAdded.end(); ++it) {
    if ((*it)->classID() != classID) continue;
    TVorSwizzler<CVorMetaClass> gone = *it;  // released once out of the table
    fAdded.erase(it);
    CVorMetaClassBase::Unregister(gone.get());
    // erase() has invalidated the iterator, so the loop must not go on.
    return;
  }
}
