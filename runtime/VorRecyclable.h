// VorRecyclable.h: the memory budget and the holders of memory that can be
// given back.
//
// Loaded persistent objects and loaded blob bytes can always be dropped and
// read again, so the engine keeps them only up to a budget. All such memory
// is counted in FCacheUsed. The charge rule every counted allocation follows:
// before taking n bytes, when FCacheSize is not 0 and FCacheUsed + n >
// FCacheSize - FReserveSize, call Recycle(n) (MakeRoomFor(n) is that
// step); then allocate and add n to FCacheUsed; freeing subtracts n again.
//
// A CVorRecyclable (in this library: every database) joins a process-wide
// ring when constructed and leaves it when destroyed. Recycle() asks the
// members of the ring in turn, in passes of rising desperation (0, 1, 2), to
// give memory back until FCacheUsed is at or below the goal. Successive calls
// start their walks at successive recyclables.
//
// The engine's new-handler (installed by VorRecyclableStaticInit) recycles
// when the system allocator runs dry. When recycling frees nothing, the
// handler fails with "Out of memory!" and the int -3 instead of returning:
// returning would make operator new retry without end. That exception leaves
// through operator new like any engine failure; the nothrow forms of new
// answer null.
//
// Single-threaded: every static and the ring are unguarded. Recycle may run
// inside any budgeted allocation and inside the new-handler.
#ifndef VOR_RUNTIME_VORRECYCLABLE_H
#define VOR_RUNTIME_VORRECYCLABLE_H

#include <new>

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

// Desperation of a recycling pass, used as a number. Recycle walks with 0, 1
// and 2; recyclables may act on higher levels set through SetDesperation.
enum VorDesperation : VorLong {
  kVorDesperationNone = 0,
  kVorDesperationSome = 1,
  kVorDesperationHigh = 2,
};

class CVorRecyclable {
 public:
  // Defaults of the budget, filled in by the first recyclable constructed
  // when the figures are still 0.
  static constexpr VorLong kDefaultCacheSize = 0x400000;
  static constexpr VorLong kDefaultReserveSize = 0x100000;
  static constexpr VorLong kDefaultRecycleQuantum = 0x20000;

  // Asked to give back memory: `amount` is what is still wanted, lowered by
  // what was given back. Answers true when FCacheUsed is now at or below
  // FRecycleGoal. The base answers false.
  virtual bool recycle(VorLong& amount) const;
  // Puts into `holder` the counted object that owns this recyclable, so that
  // the owner cannot be destroyed while it recycles.
  virtual void getRefCntObj(TVorSwizzler<CVorRefCnt>& holder) const = 0;

  CVorRecyclable* getNextRecyclable() const { return fNext; }

  // Gives back at least `amount` bytes; nothing for 0 or less. Fails with
  // "Out of memory!" (int -3) when the ring is empty, or when no recyclable
  // reached the goal and FCacheUsed is still at or above both FCacheSize and
  // its figure at the start.
  static void Recycle(VorLong amount);
  // The first step of the charge rule for `bytes` about to be taken:
  // Recycle(bytes) when FCacheSize is not 0 and FCacheUsed + bytes would
  // pass FCacheSize - FReserveSize (summed in 64 bits). Nothing for 0 or
  // less.
  static void MakeRoomFor(VorLong bytes);
  // The engine's new-handler (see the header comment).
  static void OutOfMemHandler();
  // Recycle(amount); when that fails, its exception is swallowed and the
  // previous new-handler, if there is one, is called. Answers true. Offered
  // to applications.
  static bool RecycleHandler(VorLong amount);
  // FRecycleGoal = FCacheUsed - (amount rounded down to the quantum + one
  // quantum), with no lower bound; FRecycleDesperation = level.
  static void ConfigureRecycle(VorLong amount, VorDesperation level);
  // Stores each value that is not -1, then recycles the excess of FCacheUsed
  // over cache size plus reserve, if any.
  static void SetCacheSize(VorLong cacheSize, VorLong reserveSize);
  // Stores the reserve and recycles FCacheUsed - FCacheSize - reserve.
  static void SetReserveSize(VorLong reserveSize);

  static VorDesperation GetDesperation() { return FRecycleDesperation; }
  static void SetDesperation(VorDesperation level) { FRecycleDesperation = level; }
  static VorLong GetRecycleGoal() { return FRecycleGoal; }
  static void SetRecycleGoal(VorLong goal) { FRecycleGoal = goal; }
  static bool IsRecycling() { return FRecycling; }
  static void SetRecycling(bool recycling) { FRecycling = recycling; }
  static bool* GetIsRecyclingPtr() { return &FRecycling; }
  // Counts a loaded object or node turning clean (a commit or a revert
  // wrote or dropped its changes): something dirty may now be dropped. A
  // purge walk that found only dirty things to keep remembers the count and
  // is not repeated while it stands (trees/VorNode.h).
  static void NoteCleaned() { ++FCleanings; }

  static VorLong FCacheSize;       // the budget; 0 switches the test off
  static VorLong FReserveSize;     // kept free below the budget
  static VorLong FCacheUsed;       // memory in use
  static VorLong FRecycleQuantum;  // granule of recycling targets
  static VorLong FRecycleGoal;     // FCacheUsed at which recycling may stop
  static VorDesperation FRecycleDesperation;
  static CVorRecyclable* FRecycleHead;  // ring of recyclables, null if none
  static VorLong FRecyclableCount;      // members of the ring
  static bool FInited;                  // budget defaults filled in
  static bool FRecycling;               // for applications; engine ignores it
  static std::new_handler FOldNewHandler;  // handler replaced by ours
  static VorULong FCleanings;              // see NoteCleaned

 protected:
  // Joins the ring as its new head (and fills in the budget defaults the
  // first time).
  CVorRecyclable();
  CVorRecyclable(const CVorRecyclable&);
  CVorRecyclable& operator=(const CVorRecyclable&) { return *this; }
  // Leaves the ring. Not virtual: nobody deletes through this base.
  ~CVorRecyclable();
  // Leaves the ring now (a database shut down while something still holds
  // it); a second call, and the destructor afterwards, change nothing.
  void leaveRecyclableRing();

 private:
  void joinRing();

  CVorRecyclable* fNext;  // next recyclable in the ring
};

// Installs CVorRecyclable::OutOfMemHandler as the process's new-handler,
// keeping the one it replaces in FOldNewHandler. Called once by the ordered
// start-up routine; a second call changes nothing.
void VorRecyclableStaticInit();
// Puts back the new-handler that VorRecyclableStaticInit replaced.
void VorRecyclableStaticExit();

#endif  // VOR_RUNTIME_VORRECYCLABLE_H
