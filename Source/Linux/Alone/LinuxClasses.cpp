// LinuxClasses.cpp: the registration list of the library's classes.
#include "Source/Linux/Alone/LinuxClasses.h"

#include <vector>

#include "database/transactions/VorLaundry.h"
#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorSubclass.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorPersist.h"
#include "query/VorKeyClasses.h"
#include "runtime/VorSwizzler.h"
#include "database/locations/VorFileLocation.h"
#include "database/locations/VorLocation.h"
#include "trees/VorFreeList.h"
#include "trees/VorIDIndex.h"
#include "trees/VorIDList.h"
#include "trees/VorIDSwizzledIndex.h"
#include "trees/VorInode.h"
#include "trees/VorHashNode.h"
#include "values/blobs/VorBlobObject.h"
#include "values/blobs/VorBlobStringKey.h"
#include "values/queries/VorQuery.h"
#include "values/sets/VorSetObject.h"

namespace {

// The holders of the registered metaclasses, in registration order; made
// by the start-up, gone after the shut-down.
std::vector<CVorMetaSwizzler*>* gHolders = nullptr;

// The vector is created on the first call and reached through a plain pointer that starts as null.
// The pointer needs no constructor to run, so it is already valid when the static object in
// LinuxMain.cpp starts the library, whichever source file is initialised first. For the same
// reason no destructor runs for it, and VorUnregisterLibraryClasses alone decides when the holders
// end.
void Hold(CVorMetaClass* meta) {
  if (gHolders == nullptr) gHolders = new std::vector<CVorMetaSwizzler*>;
  auto* holder = new CVorMetaSwizzler;
  holder->setObject2(meta);
  gHolders->push_back(holder);
}

// The row carries the address of a member-list variable, which is dereferenced only here. A row
// must therefore never have null members; a class without members of its own points to FNoMembers
// instead.
void RegisterRow(const VorLibraryClass& row) {
  Hold(new CVorMetaClass(row.classID, row.parentID, row.name, *row.members, row.factory, row.keyManager,
                         nullptr, false));
}

}  // namespace

std::vector<VorLibraryClass> VorLibraryClasses() {
  std::vector<VorLibraryClass> rows;
  CVorRecordMember** none = &CVorMetaClassBase::FNoMembers;
  // The key classes, in the keys' own order.
  std::size_t keyCount = 0;
  // Each of the two calls writes its array's length into keyCount, so the first loop has to finish
  // before the second call overwrites the count.
  const VorKeyClass* keys = VorKeyClasses(&keyCount);
  for (std::size_t i = 0; i < keyCount; ++i)
    rows.push_back({keys[i].classID, keys[i].parentID, keys[i].name, none, keys[i].factory, nullptr});
  // The blob string keys, which hold blob strings and so live with them.
  const VorKeyClass* blobKeys = VorBlobKeyClasses(&keyCount);
  for (std::size_t i = 0; i < keyCount; ++i)
    rows.push_back({blobKeys[i].classID, blobKeys[i].parentID, blobKeys[i].name, none, blobKeys[i].factory,
                    nullptr});
  // The locations.
  VorKeyManagerFunc base = &CVorPersistBase::KeyManager;
  // The three locations form a chain, CVorFileLocation under CVorContainerLocation under
  // CVorLocation, and each parent is listed before its child. Only the last has a factory; the
  // null in the other two marks them abstract.
  rows.push_back({CVorLocation::kClassID, kVorPersistID, "CVorLocation", &CVorLocation::FMembers, nullptr,
                  base});
  rows.push_back({CVorContainerLocation::kClassID, CVorLocation::kClassID, "CVorContainerLocation",
                  &CVorContainerLocation::FMembers, nullptr, base});
  rows.push_back({CVorFileLocation::kClassID, CVorContainerLocation::kClassID, "CVorFileLocation",
                  &CVorFileLocation::FMembers, &CVorFileLocation::New, base});
  // The tree nodes.
  rows.push_back({CVorTnode::kInodeClassID, kVorPersistID, "CVorInode", &CVorInode::FMembers,
                  &CVorInode::New, &CVorCollection::KeyManager});
  // The ID list and both ID indexes pass key managers of their own, whereas the other node rows
  // use the one of CVorCollection.
  rows.push_back({CVorIDList::kClassID, kVorPersistID, "CVorIDList", &CVorIDList::FMembers,
                  &CVorIDList::New, &CVorIDList::KeyManager});
  rows.push_back({CVorIDIndex::kClassID, kVorPersistID, "CVorIDIndex", &CVorIDIndex::FMembers,
                  &CVorIDIndex::New, &CVorIDIndex::KeyManager});
  rows.push_back({CVorIDSwizzledIndex::kClassID, kVorPersistID, "CVorIDSwizzledIndex",
                  &CVorIDSwizzledIndex::FMembers, &CVorIDSwizzledIndex::New,
                  &CVorIDSwizzledIndex::KeyManager});
  rows.push_back({CVorFreeList::kClassID, kVorPersistID, "CVorFreeList", &CVorFreeList::FMembers,
                  &CVorFreeList::New, &CVorCollection::KeyManager});
  rows.push_back({CVorLaundry::kClassID, kVorPersistID, "CVorLaundry", &CVorLaundry::FMembers,
                  &CVorLaundry::New, &CVorCollection::KeyManager});
  // The class catalogue and the subclass lists.
  rows.push_back({CVorClass::kClassID, kVorPersistID, "CVorClass", &CVorClass::FMembers, &CVorClass::New,
                  &CVorCollection::KeyManager});
  rows.push_back({CVorSubclass::kClassID, kVorPersistID, "CVorSubclass", &CVorSubclass::FMembers,
                  &CVorSubclass::New, &CVorCollection::KeyManager});
  // The hash node.
  rows.push_back({CVorHnode::kClassID, kVorPersistID, "CVorHnode", &CVorHnode::FMembers, &CVorHnode::New,
                  &CVorCollection::KeyManager});
  // The stored queries.
  rows.push_back({CVorQuery::kClassID, kVorPersistID, "CVorQuery", &CVorQuery::FMembers, &CVorQuery::New,
                  base});
  // The set object.
  rows.push_back({CVorSet::kClassID, kVorPersistID, "CVorSet", &CVorSet::FMembers, &CVorSet::New, base});
  // The blob object.
  rows.push_back({CVorBlob::kClassID, kVorPersistID, "CVorBlob", &CVorBlob::FMembers, &CVorBlob::New, base});
  return rows;
}

// Must run before VorRegisterLibraryClasses: the base then gets the first holder, which the
// shut-down destroys last, after those of the classes derived from it. The table is not sorted
// here.
void VorRegisterPersistClass() {
  Hold(new CVorMetaClass(kVorPersistID, 0, "CVorPersist", CVorMetaClassBase::FNoMembers, nullptr, nullptr,
                         nullptr, false));
}

void VorRegisterLibraryClasses() {
  for (const VorLibraryClass& row : VorLibraryClasses()) RegisterRow(row);
  // One sort after the last row serves the whole list. Metaclasses added later, such as those of
  // the typed index families, need another sort before lookups can bisect the table.
  CVorMetaClassBase::SortMetaClasses();
}

void VorUnregisterLibraryClasses() {
  // The table goes first, releasing its entries at once; the holders then
  // find no table to leave and release their metaclasses, last to first.
  CVorMetaClassBase::UnregisterAll();
  if (gHolders != nullptr) {
    while (!gHolders->empty()) {
      // The vector holds plain pointers, so deleting the vector alone would leave the holders
      // behind. Taking them from the back destroys the one for CVorBlob, the last row, first.
      delete gHolders->back();
      gHolders->pop_back();
    }
    delete gHolders;
    // With the pointer null again, a second shut-down skips this block and a new start-up makes a
    // fresh vector in Hold.
    gHolders = nullptr;
  }
}
