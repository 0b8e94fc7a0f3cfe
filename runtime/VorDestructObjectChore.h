// VorDestructObjectChore.h: a destruction deferred because destructions were
// nested too deep.
//
// CVorRefCntBase::destruct() makes one of these on the current environment
// when more than 5 destructions are nested: its counted reference keeps the
// object alive (count 1) until the outermost destruct() performs the chore,
// which releases the reference and so destroys the object at a shallow
// depth. The two counters belong to that mechanism.
#ifndef VOR_RUNTIME_VORDESTRUCTOBJECTCHORE_H
#define VOR_RUNTIME_VORDESTRUCTOBJECTCHORE_H

#include "runtime/VorChore.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorDestructObjectChore : public CVorChore {
 public:
  static constexpr VorLong kClassID = -29;

  // Takes a counted reference to `object`; does not add the chore to the
  // laborer and does not touch FDestructChoreCount (destruct() does both).
  CVorDestructObjectChore(CVorLaborer* laborer, CVorRefCnt* object);
  // Releases the reference if it still holds one (which destroys the object
  // at its last reference); leaves FDestructChoreCount alone.
  ~CVorDestructObjectChore() override;

  VorLong getClassID() const override;
  // Declines (false, nothing changed) while more than 4 destructions are in
  // progress; otherwise releases the object (if still held), subtracts 1
  // from FDestructChoreCount and answers true. The budget is not read.
  bool perform(VorLong* budget) override;

  CVorRefCnt* getObject() const { return fObject.get(); }

  // Calls of destruct() in progress on the stack (the nesting depth).
  static VorLong FDestructRecurseCount;
  // Destruction chores queued and not yet performed.
  static VorLong FDestructChoreCount;

 private:
  TVorSwizzler<CVorRefCnt> fObject;
};

#endif  // VOR_RUNTIME_VORDESTRUCTOBJECTCHORE_H
