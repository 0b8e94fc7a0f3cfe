// VorEnvironmentSeams.h: the calls the environment makes into later layers.
//
// Destroying the current environment closes every database, unregisters the
// metaclasses, frees the member records and destroys the shared block queue;
// setIOBlockCount() grows and shrinks that queue. Those subsystems sit above
// the runtime, so the environment reaches them only through this table of
// function pointers. Each module installs its entries from the ordered
// start-up routine (Source/Linux/Alone/LinuxMain.cpp); a null entry means
// there is nothing to do. Tests install doubles and restore the table after.
#ifndef VOR_RUNTIME_VORENVIRONMENTSEAMS_H
#define VOR_RUNTIME_VORENVIRONMENTSEAMS_H

#include "runtime/VorTypes.h"

struct VorEnvironmentSeams {
  // Closes down every database still listed (CVorDatabaseBase::Cleanup).
  void (*closeAllDatabases)();
  // Unregisters every metaclass (CVorMetaClassBase::UnregisterAll).
  void (*unregisterAllMetaClasses)();
  // Deletes all member records (CVorMember::Cleanup).
  void (*cleanupMembers)();
  // Destroys the shared block queue and leaves gVorIOBlockQueue null.
  void (*destroyBlockQueue)();
  // Adds up to `count` blocks to the queue; answers how many it really added.
  VorLong (*allocateBlocks)(VorLong count);
  // Gives up to `count` blocks up; answers how many it really freed.
  VorLong (*deallocateBlocks)(VorLong count);
};

// The process-wide table, all entries null until modules install theirs.
VorEnvironmentSeams& VorGetEnvironmentSeams();

#endif  // VOR_RUNTIME_VORENVIRONMENTSEAMS_H
