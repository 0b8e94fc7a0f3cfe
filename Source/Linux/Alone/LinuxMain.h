// LinuxMain.h: start-up and shut-down of the engine on Linux.
//
// The engine is a shared library. When it is loaded, one static object of
// LinuxMain.cpp runs VorLinuxMainStaticInit(), the only start-up routine of
// the library; when it is unloaded, the same object runs
// VorLinuxMainStaticExit(). No other module does work in a static
// initialiser, so the order below is the order, whatever the linker does:
//
//   1. the no-op member of format members (objects/VorFormatMember.h), and
//      the seams through which streams reach persistent objects, the
//      environment's clean-up deletes member records and the converter
//      converts sort orders (objects/VorOrderConvert.h)
//   2. the shared block queue, with 16 blocks, and the environment's seams
//      to it (runtime/VorEnvironmentSeams.h)
//   3. the default environment, when none is current
//   4. the low-memory new-handler that recycles and retries
//   5. the metaclass registry: the seams through which the layers below
//      find classes (objects/VorMetaClass.h), the tables' seams and the
//      environment's unregistering of all metaclasses (database/
//      VorMetaClassTable.h), the class iterators (database/
//      VorClassIterator.h), the index trees' node records and the seam
//      through which keys test the entries of index nodes (trees/
//      VorTrees.h; the tables search themselves with such a key); then
//      "CVorPersist", the persistent base's member
//      record (objects/VorPersist.h), and the library's other classes in the
//      order of LinuxClasses.cpp; then the nine typed index families
//      (typed/VorTypedFamilies.h: their node classes and the pools they
//      count), the global table sorted at the end
//   6. the seams through which streams and typed members reach keys
//      (query/VorKeyClasses.h); the key pools are made on first use
//   7. blobs (values/blobs/VorBlobSeams.h): the streams' charge and buffers of
//      blob bytes, the converter's blob rules, the factory rows of the blob
//      members and the empty blob strings
//
// Shut-down runs the steps backwards: the blob seams and rows are removed
// and the empty blob strings destroyed, the key seams are removed and the key
// pools cleared (a pool itself lives on, so keys released later still give
// their blocks back safely), the global metaclass table is released with
// the library's metaclasses (the typed families then release their node
// metaclasses and count themselves out of their pools, last first) and the
// registry's seams are removed, the
// previous new-handler comes back and
// the block queue is destroyed if it is still there (it writes nothing back:
// databases must be closed first). The environment stays: the engine never
// destroys the default environment itself, and one the application made is
// the application's to destroy. Destroying the current environment is what
// closes every database and, with complete clean-up, clears the registries
// and the block queue; at unload the application's own statics (its
// metaclasses, its objects) are already gone, so no database may be closed
// then.
//
// Both routines may be called again (tests do): start-up after a shut-down
// builds everything anew; a second start-up or shut-down in a row does
// nothing.
#ifndef VOR_SOURCE_LINUX_ALONE_LINUXMAIN_H
#define VOR_SOURCE_LINUX_ALONE_LINUXMAIN_H

// Runs the ordered start-up (see above).
void VorLinuxMainStaticInit();
// Runs the ordered shut-down, the start-up's mirror.
void VorLinuxMainStaticExit();
// Whether the start-up has run and no shut-down since.
bool VorLinuxMainIsStarted();

#endif  // VOR_SOURCE_LINUX_ALONE_LINUXMAIN_H
