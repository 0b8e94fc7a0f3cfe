// VorChore.h: a piece of work that must wait until the operation that caused
// it has ended.
//
// A chore is handed to a laborer (runtime/VorLaborer.h), which keeps it in a
// ring and performs it later: a destruction nested too deep, a nested add or
// remove of an object, the return of file space while the free-space tree is
// in use. Once added, the chore belongs to its laborer, which deletes it when
// it is finished or when the ring is cleared; a chore never unlinks itself.
//
// Chore class IDs in use: 0 this base, -5 free space, -13 add object,
// -21 remove object, -29 destruct object. A class ID of 0 given to a laborer
// selects chores of every class.
//
// The destructor may let an exception pass: chores hold counted references,
// and releasing one may run a destructor that throws.
#ifndef VOR_RUNTIME_VORCHORE_H
#define VOR_RUNTIME_VORCHORE_H

#include "runtime/VorTypes.h"

class CVorLaborer;

class CVorChore {
 public:
  // Stores the laborer; does not add the chore to its ring.
  explicit CVorChore(CVorLaborer* laborer);
  virtual ~CVorChore() noexcept(false);

  CVorChore(const CVorChore&) = delete;
  CVorChore& operator=(const CVorChore&) = delete;

  // The kind of chore; 0 for the base.
  virtual VorLong getClassID() const;
  // Does the work with a budget the chore may lower; answers true when the
  // chore is finished (and may be deleted), false when it must be tried
  // again later. The base answers true.
  virtual bool perform(VorLong* budget);
  // True only for the very same chore object.
  virtual bool operator==(const CVorChore& other) const;

  bool isBusy() const { return fBusy; }
  CVorLaborer* getLaborer() const { return fLaborer; }
  CVorChore* getNextChore() const { return fNext; }
  CVorChore* getPrevChore() const { return fPrev; }

 private:
  friend class CVorLaborer;

  bool fBusy;              // true while handed out (being performed)
  CVorLaborer* fLaborer;   // owner; set at construction and when added
  CVorChore* fNext;        // ring links of the owning laborer
  CVorChore* fPrev;
};

#endif  // VOR_RUNTIME_VORCHORE_H
