#include "Source/Linux/Alone/LinuxMain.h"

#include "Source/Linux/Alone/LinuxClasses.h"
#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassCallbacks.h"
#include "database/catalogue/VorClassIterator.h"
#include "database/extents/VorIndexIterator.h"
#include "database/VorDatabase.h"
#include "database/transactions/VorLaundry.h"
#include "database/catalogue/VorMetaClassTable.h"
#include "database/locations/VorSetLocations.h"
#include "objects/VorClassIDMap.h"
#include "objects/VorFormatMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorOrderConvert.h"
#include "objects/VorPersist.h"
#include "objects/VorSwizzlerConvert.h"
#include "query/VorKeyClasses.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorEnvironmentSeams.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorContainerStreamSeams.h"
#include "storage/VorIOBlock.h"
#include "storage/VorStreamSeams.h"
#include "trees/VorFreeList.h"
#include "trees/VorIterator.h"
#include "trees/VorTrees.h"
#include "typed/VorTypedFamilies.h"
#include "types/VorConvertSeams.h"
#include "values/blobs/VorBlobObject.h"
#include "values/blobs/VorBlobSeams.h"
#include "values/queries/VorQuery.h"
#include "values/sets/VorSet.h"
#include "values/sets/VorSetObject.h"

namespace {

bool gStarted = false;

// The environment reaches the block queue only through its seams.
void InstallBlockQueueSeams() {
  VorEnvironmentSeams& seams = VorGetEnvironmentSeams();
  seams.destroyBlockQueue = &VorDestroyIOBlockQueue;
  seams.allocateBlocks = &VorAllocateIOBlocks;
  seams.deallocateBlocks = &VorDeallocateIOBlocks;
}

// Streams reach persistent objects, the environment's clean-up their member
// records, and the converter sort orders, only through their seams.
void InstallObjectSeams() {
  VorStreamSeams& stream = VorGetStreamSeams();
  stream.objectReads = &VorPersistReads;
  stream.objectWrites = &VorPersistWrites;
  VorContainerStreamSeams& container = VorGetContainerStreamSeams();
  container.objectMark = &VorPersistMarkOf;
  container.classIDNew2Old = &VorClassIDNew2Old;
  VorGetEnvironmentSeams().cleanupMembers = &VorPersistCleanupMembers;
  VorGetConvertSeams().orderPairs = &VorOrderPairs;
}

// The one static object with work to do: its life is the library's.
struct CVorLinuxMain {
  CVorLinuxMain() { VorLinuxMainStaticInit(); }
  ~CVorLinuxMain() { VorLinuxMainStaticExit(); }
};

CVorLinuxMain gVorLinuxMain;

}  // namespace

void VorLinuxMainStaticInit() {
  if (gStarted) return;
  gStarted = true;
  // 1. The no-op member, and the seams of the persistent objects.
  VorMemberStaticInit();
  InstallObjectSeams();
  // 2. The shared block queue.
  VorCreateIOBlockQueue(CVorEnvironment::kDefaultIOBlockCount);
  InstallBlockQueueSeams();
  // 3. The default environment.
  if (CVorEnvironment::FEnvironment == nullptr) CVorEnvironment::MakeDefault();
  // 4. The low-memory handler.
  VorRecyclableStaticInit();
  // 5. The metaclass registry: its seams and its tables; the index trees'
  //    node records and the seam through which keys test the entries of
  //    index nodes (the tables search themselves with such a key); the
  //    persistent base's metaclass, its member record, then the library's
  //    classes (LinuxClasses.cpp), the global table sorted at the end. The
  //    laundry's member record is built before its class is registered.
  VorMetaClassStaticInit();
  VorMetaClassTableStaticInit();
  VorClassIteratorStaticInit();
  VorTreesStaticInit();
  VorLaundryStaticInit(1, 0xFFFF);
  VorClassStaticInit();  // the catalogue and subclass-list nodes' records
  VorObjectCountsStaticInit();    // the catalogue's callbacks of the deep counts
  VorIndexUseCountsStaticInit();  // and of the index use counts
  VorAddDestinationsStaticInit();  // and of the deep add destinations
  VorIndexUpkeepStaticInit();      // and of the index upkeep
  VorRegisterPersistClass();
  VorPersistStaticInit();
  VorSetStaticInit(1, 0xFFFF);  // the set callbacks, set members' row, CVorSet's record
  VorQueryStaticInit(1, 0xFFFF);  // the query's record, before its class row
  VorBlobStaticInit(1, 0xFFFF);   // CVorBlob's record, before its class row
  VorRegisterLibraryClasses();
  //    The typed index families' node classes, the table sorted again.
  VorBooleanStaticInit(1, 0xFFFF);
  VorShortStaticInit(1, 0xFFFF);
  VorULongStaticInit(1, 0xFFFF);
  VorLongStaticInit(1, 0xFFFF);
  VorLongLongStaticInit(1, 0xFFFF);
  VorFloatStaticInit(1, 0xFFFF);
  VorDoubleStaticInit(1, 0xFFFF);
  VorLongDoubleStaticInit(1, 0xFFFF);
  VorGuidStaticInit(1, 0xFFFF);
  VorStringStaticInit(1, 0xFFFF);
  VorNativeStringStaticInit(1, 0xFFFF);
  VorUnicodeStaticInit(1, 0xFFFF);
  CVorMetaClassBase::SortMetaClasses();
  // 6. The seams through which streams and typed members reach keys, and
  //    the key member's factory row.
  VorKeysStaticInit();
  // 7. Blobs: the streams' charge of blob bytes, the converter's blob rules,
  //    the blob members' factory rows and the empty blob strings.
  VorBlobsStaticInit();
  // 8. Iterators: the counting callback of the iterators' getCount.
  VorIteratorStaticInit(1, 0xFFFF);
  // 9. Swizzlers: the converter's reference pairs and the swizzler members'
  //    factory rows.
  VorSwizzlersStaticInit();
  // 10. Index trees: the node classes' member records, and the seam
  //     through which keys test the entries of index nodes.
  VorTreesStaticInit();
  // 11. The free list: its member record, and the file space of persistent
  //     objects and blobs taken from and given back to it.
  VorFreeListStaticInit();
  // 12. Databases: the database services of persistent objects and of the
  //     free list, the environment's closing of every database and the
  //     container streams' database attributes.
  VorDatabaseStaticInit();
  VorFindObjectStaticInit();  // finding objects, the index tags of a class
  VorIndexIteratorStaticInit();  // the index iterator's subclass callback
  VorExtentIteratorsStaticInit();  // the iterators databases hand out
  VorSetLocationsStaticInit();     // the locations sets reach other databases by
}

void VorLinuxMainStaticExit() {
  if (!gStarted) return;
  gStarted = false;
  // 12. The database seams go.
  VorSetLocationsStaticExit();
  VorExtentIteratorsStaticExit();
  VorIndexIteratorStaticExit();
  VorFindObjectStaticExit();
  VorDatabaseStaticExit();
  // 11. The file-space seams go, the key pool gives its blocks back, the
  //     free list's record is forgotten.
  VorFreeListStaticExit();
  // 10. The key-node seam goes; the node records are forgotten.
  VorTreesStaticExit();
  // 9. The swizzler pairs and rows go.
  VorSwizzlersStaticExit();
  // 8. (the iterators' finalising call does nothing)
  VorIteratorStaticInit(0, 0xFFFF);
  // 7. The blob seams and rows go, and the empty blob strings.
  VorBlobsStaticExit();
  // 6. The key seams go, and the key pools give their kept blocks back.
  VorKeysStaticExit();
  // 5. The library's metaclasses leave the global table, which is released;
  //    the registry's seams go. Member records stay until the
  //    environment's clean-up.
  //    The table goes first (its search needs the key-node seam, gone
  //    with step 10); the typed families then release their node
  //    metaclasses and pools, last started first.
  VorUnregisterLibraryClasses();
  VorUnicodeStaticInit(0, 0xFFFF);
  VorNativeStringStaticInit(0, 0xFFFF);
  VorStringStaticInit(0, 0xFFFF);
  VorGuidStaticInit(0, 0xFFFF);
  VorLongDoubleStaticInit(0, 0xFFFF);
  VorDoubleStaticInit(0, 0xFFFF);
  VorFloatStaticInit(0, 0xFFFF);
  VorLongLongStaticInit(0, 0xFFFF);
  VorLongStaticInit(0, 0xFFFF);
  VorULongStaticInit(0, 0xFFFF);
  VorShortStaticInit(0, 0xFFFF);
  VorBooleanStaticInit(0, 0xFFFF);
  VorBlobStaticInit(0, 0xFFFF);
  VorQueryStaticInit(0, 0xFFFF);
  VorSetStaticInit(0, 0xFFFF);
  VorClassStaticExit();  // the catalogue's records and callbacks are forgotten
  VorLaundryStaticInit(0, 0xFFFF);
  VorTreesStaticExit();  // the key-node seam goes; the node records are forgotten
  VorClassIteratorStaticExit();
  VorMetaClassTableStaticExit();
  // 4.
  VorRecyclableStaticExit();
  // 3. The environment stays (see LinuxMain.h).
  // 2. The shared block queue, unless the environment's clean-up took it.
  VorDestroyIOBlockQueue();
  // 1. The no-op member.
  VorMemberStaticExit();
}

bool VorLinuxMainIsStarted() { return gStarted; }
