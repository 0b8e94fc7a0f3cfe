// VorLaborer.h: keeper of a ring of chores, and the ring of all laborers.
//
// A laborer owns the chores added to it and performs them on request
// (doChores), typically when the outermost operation of the engine ends or at
// commit. The current environment and every database are laborers. All
// laborers of the process form one global ring whose head is the newest
// laborer; a walk from the head visits the newest first, then the others from
// the oldest to the second-newest.
//
// Chore ring: circular and doubly linked; new chores go in at the tail (just
// before the first), so the ring is in order of arrival.
//
// Single-threaded: the rings and busy flags are process-wide and unguarded.
#ifndef VOR_RUNTIME_VORLABORER_H
#define VOR_RUNTIME_VORLABORER_H

#include "runtime/VorChore.h"
#include "runtime/VorFocus.h"
#include "runtime/VorTypes.h"

class CVorLaborer {
 public:
  // Empty ring; joins the global ring as its new head.
  CVorLaborer();
  // Leaves the global ring and deletes the remaining chores. An exception
  // from a chore's destructor is dropped here: a laborer being torn down has
  // nobody to report it to (removeAllChores lets it pass).
  ~CVorLaborer();

  CVorLaborer(const CVorLaborer&) = delete;
  CVorLaborer& operator=(const CVorLaborer&) = delete;

  // Records this laborer in the chore and appends it at the tail of the ring;
  // the laborer owns it from now on. linkChore is the same operation.
  void addChore(CVorChore* chore);
  void linkChore(CVorChore* chore);

  // Takes the chore out of the ring without deleting it; the chore's own
  // links are left as they were. unlinkChore is the same operation.
  void removeChore(CVorChore* chore);
  void unlinkChore(CVorChore* chore);

  // Takes out and deletes every chore, first chore first. Every chore is
  // deleted even when a destructor throws; the first exception is then
  // passed on.
  void removeAllChores();

  // Answers the first chore from the start of the ring that is not busy and
  // whose class ID equals `classID` (any class for 0), or null. The chore
  // found is taken out of the ring and marked busy through `focus`: the focus
  // then points at the chore's busy flag and will put false back.
  CVorChore* getChore(VorLong classID, TVorFocus<bool>& focus);

  // Performs the pending chores of one class ID (0 = all), each with a
  // budget of 10. A finished chore is deleted; one that declines or throws
  // (the exception is swallowed) goes back to the tail after the next
  // matching chore has been taken. Chores added meanwhile with a matching
  // class are performed in the same call. The call ends when no matching
  // chore is left or when every matching chore still on the ring has
  // declined since a chore last finished; declining chores stay on the ring,
  // not busy.
  void doChores(VorLong classID);

  // doChores(classID) on every laborer of the global ring, from the head.
  static void DoChores(VorLong classID);

  // Moves every chore of `other`'s ring, in ring order, to the tail of this
  // ring (each chore's laborer becomes this one); `other` is left empty. Used
  // when a new environment takes over the pending chores of the old one.
  void takeChoresFrom(CVorLaborer& other);

  // The first chore of the ring, or null when it has none.
  CVorChore* getFirstChore() const { return fFirstChore; }
  // The next laborer in the global ring.
  CVorLaborer* getNextLaborer() const { return fNextLaborer; }
  // Leaves the global ring now (a database shut down while something still
  // holds it); the destructor then has nothing left to unlink.
  void leaveLaborerRing();

  // Head of the global ring of laborers, null when none exists.
  static CVorLaborer* FLaborerList;

 private:
  CVorChore* fFirstChore;     // first chore of the ring, null when empty
  CVorLaborer* fNextLaborer;  // next laborer in the global ring
};

#endif  // VOR_RUNTIME_VORLABORER_H
