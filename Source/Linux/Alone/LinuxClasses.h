// LinuxClasses.h: the library's own classes, registered at start-up.
//
// Step 5 of the ordered start-up (LinuxMain.cpp) registers one metaclass
// for every library class that exists, each exactly once, in the order of
// the list in LinuxClasses.cpp, and sorts the global table at the end, so
// that lookups by class ID (which bisect the table) find every one of them
// from then on. Each metaclass is kept alive by a holder
// (objects/VorMetaSwizzler.h); shut-down releases the global table first
// (which releases every entry at once, rather than taking each class out
// of the table one by one) and then destroys the holders last to first,
// which release the metaclasses.
//
// The persistent base is registered first, before its member record is
// built (VorPersistStaticInit), so that the record reaches "CVorPersist"'s
// member-list variable (CVorMetaClassBase::FNoMembers), which the classes
// without members of their own share. Classes that join later (tree nodes,
// iterators, queries, sets, blobs, typed indexes) add their rows to the
// list; nothing else changes.
#ifndef SOURCE_LINUX_ALONE_LINUXCLASSES_H
#define SOURCE_LINUX_ALONE_LINUXCLASSES_H

#include <vector>

#include "objects/VorMetaClass.h"

struct VorLibraryClass {
  VorClassID classID;
  VorClassID parentID;  // 0: none
  const char* name;
  CVorRecordMember** members;  // the member-list variable
  VorFactoryFunc factory;      // null: abstract
  VorKeyManagerFunc keyManager;
};

// The rows after the persistent base, in registration order.
std::vector<VorLibraryClass> VorLibraryClasses();

// Registers the persistent base (before its member record is built).
void VorRegisterPersistClass();
// Registers the rest of the list and sorts the global table.
void VorRegisterLibraryClasses();
// Releases the global table, then every holder, last to first.
void VorUnregisterLibraryClasses();

#endif  // SOURCE_LINUX_ALONE_LINUXCLASSES_H
