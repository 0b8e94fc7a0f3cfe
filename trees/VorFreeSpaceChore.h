// VorFreeSpaceChore.h: CVorFreeSpace, a free of file space that waits.
//
// A free that arrives while the free-space tree is being changed (its busy
// flag is set) or that needs a leaf another operation holds pinned cannot
// be done now. It is queued on the database's laborer as this chore (class
// ID -5) and performed when a free completes without waiting, or at
// commit (CVorLaborer::doChores(-5)).
//
// Each chore raises the database's deferred-free count when it is made and
// lowers it once its free is done, so the count is the number of chores
// waiting. A chore whose free would have to wait again (the list busy, a
// leaf still pinned) answers not finished and stays queued: it never queues
// a replacement of itself, so a pinned leaf cannot make doChores(-5) recur
// or loop (doChores ends once every waiting chore has declined).
//
// The database must outlive its queued chores (its laborer owns them).
#ifndef VOR_TREES_VORFREESPACECHORE_H
#define VOR_TREES_VORFREESPACECHORE_H

#include "runtime/VorChore.h"
#include "runtime/VorTypes.h"

class CVorDatabase;

class CVorFreeSpace : public CVorChore {
 public:
  static constexpr VorLong kClassID = -5;

  // For the database's laborer; raises its deferred-free count. The chore
  // is not queued yet (CVorFreeList::DeferFreeSpace queues it).
  CVorFreeSpace(CVorDatabase* database, VorMark mark, VorLong length);
  ~CVorFreeSpace() noexcept(false) override;

  VorLong getClassID() const override;
  // The free, if it can be done now: then the count goes down by 1 and the
  // answer is true. Otherwise false, nothing changed. The budget is not
  // read.
  bool perform(VorLong* budget) override;

  CVorDatabase* getDatabase() const { return fDatabase; }
  VorMark getMark() const { return fMark; }
  VorLong getLength() const { return fLength; }

 private:
  CVorDatabase* fDatabase;  // not counted
  VorMark fMark;
  VorLong fLength;
};

#endif  // VOR_TREES_VORFREESPACECHORE_H
