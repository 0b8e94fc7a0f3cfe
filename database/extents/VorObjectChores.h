// VorObjectChores.h: the chores that hold an add, index, remove or unindex
// of an object until the database asked is free to do it.
//
// A request on a database whose own catalogue request is still running
// (an add that leads to a use counted, a location cloned, a member
// re-indexed) must not change the catalogue under the request that walks
// it; it is queued as one of these on the database's laborer and performed
// by the database's outermost request before that returns.
//
//   CVorAddObjectChore     class ID -13: with tag kVorNullTag an add
//                          (through the use count when `use`), with a
//                          member tag a re-index
//   CVorRemoveObjectChore  class ID -21: with tag kVorNullTag a remove
//                          (dropping a use when `use`), with a member tag
//                          an unindex
//
// Each raises its database's queued count when made and lowers it once
// performed; perform declines (answers false) while the database is busy.
// What a caller must guarantee: the laborer given is a database, and the
// caller appends the chore to it (addChore) right after making it.
#ifndef VOR_DATABASE_EXTENTS_VOROBJECTCHORES_H
#define VOR_DATABASE_EXTENTS_VOROBJECTCHORES_H

#include "objects/VorPersist.h"
#include "runtime/VorChore.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorDatabase;
class CVorLaborer;

class CVorAddObjectChore : public CVorChore {
 public:
  static constexpr VorLong kChoreID = -13;

  CVorAddObjectChore(CVorLaborer* laborer, CVorPersistBase* object, VorTag tag, bool use,
                     CVorDatabase* destination);
  ~CVorAddObjectChore() noexcept(false) override;

  VorLong getClassID() const override { return kChoreID; }
  bool perform(VorLong* budget) override;

  // Chores of either kind performed in this process: a drain stops after
  // a pass that did not move it.
  static VorULong FPerformed;

 private:
  TVorSwizzler<CVorPersistBase> fObject;
  bool fUse;
  VorTag fTag;
  TVorSwizzler<CVorDatabase> fDestination;
};

class CVorRemoveObjectChore : public CVorChore {
 public:
  static constexpr VorLong kChoreID = -21;

  CVorRemoveObjectChore(CVorLaborer* laborer, CVorPersistBase* object, VorTag tag, bool use);
  ~CVorRemoveObjectChore() noexcept(false) override;

  VorLong getClassID() const override { return kChoreID; }
  bool perform(VorLong* budget) override;

 private:
  TVorSwizzler<CVorPersistBase> fObject;
  bool fUse;
  VorTag fTag;
};

#endif  // VOR_DATABASE_EXTENTS_VOROBJECTCHORES_H
