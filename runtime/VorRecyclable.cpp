#include "runtime/VorRecyclable.h"

#include <cstdint>
#include <limits>

#include "runtime/VorError.h"
#include "runtime/VorRing.h"

VorLong CVorRecyclable::FCacheSize = 0;
VorLong CVorRecyclable::FReserveSize = 0;
VorLong CVorRecyclable::FCacheUsed = 0;
VorLong CVorRecyclable::FRecycleQuantum = CVorRecyclable::kDefaultRecycleQuantum;
VorLong CVorRecyclable::FRecycleGoal = 0;
VorDesperation CVorRecyclable::FRecycleDesperation = kVorDesperationNone;
CVorRecyclable* CVorRecyclable::FRecycleHead = nullptr;
VorLong CVorRecyclable::FRecyclableCount = 0;
bool CVorRecyclable::FInited = false;
bool CVorRecyclable::FRecycling = false;
std::new_handler CVorRecyclable::FOldNewHandler = nullptr;
VorULong CVorRecyclable::FCleanings = 0;

namespace {

constexpr const char* kOutOfMemory = "Out of memory!";

// Clamps a figure computed in 64 bits back into the 32-bit range, so that
// extreme settings saturate instead of wrapping.
VorLong Clamp(int64_t value) {
  if (value > std::numeric_limits<VorLong>::max()) return std::numeric_limits<VorLong>::max();
  if (value < std::numeric_limits<VorLong>::min()) return std::numeric_limits<VorLong>::min();
  return VorLong(value);
}

// The amount rounded down to a multiple of the quantum, plus one quantum: 1
// byte asks for one quantum, one quantum asks for two. A quantum of 0 or less
// leaves the amount as it is.
int64_t RecycleTarget(VorLong amount) {
  const int64_t quantum = CVorRecyclable::FRecycleQuantum;
  if (quantum <= 0) return amount;
  return int64_t(amount) / quantum * quantum + quantum;
}

// True while the new-handler runs: an allocation that fails inside its own
// recycling must fail, not recurse.
bool gInOutOfMemHandler = false;

}  // namespace

CVorRecyclable::CVorRecyclable() : fNext(nullptr) { joinRing(); }

CVorRecyclable::CVorRecyclable(const CVorRecyclable&) : fNext(nullptr) { joinRing(); }

void CVorRecyclable::joinRing() {
  // Values the application set before the first recyclable survive.
  if (!FInited) {
    if (FCacheSize == 0) FCacheSize = kDefaultCacheSize;
    if (FReserveSize == 0) FReserveSize = kDefaultReserveSize;
    FInited = true;
  }
  VorRingJoin(FRecycleHead, this, &CVorRecyclable::fNext);
  ++FRecyclableCount;
}

CVorRecyclable::~CVorRecyclable() { leaveRecyclableRing(); }

void CVorRecyclable::leaveRecyclableRing() {
  if (fNext == nullptr) return;
  --FRecyclableCount;
  VorRingLeave(FRecycleHead, this, &CVorRecyclable::fNext);
}

bool CVorRecyclable::recycle(VorLong&) const { return false; }

void CVorRecyclable::Recycle(VorLong amount) {
  if (amount <= 0) return;
  if (FRecycleHead == nullptr) VorFail(kOutOfMemory);

  // Successive calls start at successive recyclables.
  CVorRecyclable* first = FRecycleHead;
  FRecycleHead = first->fNext;
  // The first recyclable is where every pass starts again: its owner stays
  // held for the whole call. `current` holds the one being asked.
  TVorSwizzler<CVorRefCnt> firstOwner;
  first->getRefCntObj(firstOwner);
  TVorSwizzler<CVorRefCnt> currentOwner;

  const VorLong usedAtStart = FCacheUsed;
  const int64_t target = RecycleTarget(amount);
  FRecycleGoal = target < usedAtStart ? VorLong(usedAtStart - target) : 0;
  VorLong wanted = Clamp(target);

  const VorDesperation levels[] = {kVorDesperationNone, kVorDesperationSome,
                                   kVorDesperationHigh};
  for (VorDesperation level : levels) {
    FRecycleDesperation = level;
    const CVorRecyclable* recyclable = first;
    VorLong steps = 0;
    for (;;) {
      if (recyclable->recycle(wanted)) return;
      const CVorRecyclable* next = recyclable->fNext;
      next->getRefCntObj(currentOwner);
      ++steps;
      if (next == first || next->fNext == next || steps >= FRecyclableCount) break;
      recyclable = next;
    }
  }
  if (FCacheUsed < FCacheSize || FCacheUsed < usedAtStart) return;
  VorFail(kOutOfMemory);
}

// Returning makes operator new retry, which only helps when recycling freed
// something; when it freed nothing the handler fails the allocation instead
// of letting it retry without end.
void CVorRecyclable::OutOfMemHandler() {
  if (gInOutOfMemHandler) VorFail(kOutOfMemory);
  gInOutOfMemHandler = true;
  const VorLong usedBefore = FCacheUsed;
  try {
    Recycle(1);
  } catch (...) {
    gInOutOfMemHandler = false;
    throw;
  }
  gInOutOfMemHandler = false;
  if (FCacheUsed >= usedBefore) VorFail(kOutOfMemory);
}

// The previous handler is the fallback for when recycling could not help;
// after a recycling that succeeded there is nothing for it to do.
bool CVorRecyclable::RecycleHandler(VorLong amount) {
  try {
    Recycle(amount);
  } catch (...) {
    if (FOldNewHandler != nullptr) FOldNewHandler();
  }
  return true;
}

void CVorRecyclable::MakeRoomFor(VorLong bytes) {
  if (bytes <= 0 || FCacheSize == 0) return;
  if (int64_t(FCacheUsed) + bytes > int64_t(FCacheSize) - FReserveSize) Recycle(bytes);
}

void CVorRecyclable::ConfigureRecycle(VorLong amount, VorDesperation level) {
  FRecycleGoal = Clamp(int64_t(FCacheUsed) - RecycleTarget(amount));
  FRecycleDesperation = level;
}

void CVorRecyclable::SetCacheSize(VorLong cacheSize, VorLong reserveSize) {
  if (cacheSize != -1) FCacheSize = cacheSize;
  if (reserveSize != -1) FReserveSize = reserveSize;
  // Measured over cache size plus reserve, unlike the allocation test.
  const int64_t excess = int64_t(FCacheUsed) - FCacheSize - FReserveSize;
  if (excess > 0) Recycle(Clamp(excess));
}

void CVorRecyclable::SetReserveSize(VorLong reserveSize) {
  const int64_t excess = int64_t(FCacheUsed) - FCacheSize - reserveSize;
  FReserveSize = reserveSize;
  Recycle(Clamp(excess));
}

void VorRecyclableStaticInit() {
  if (std::get_new_handler() == &CVorRecyclable::OutOfMemHandler) return;
  CVorRecyclable::FOldNewHandler = std::set_new_handler(&CVorRecyclable::OutOfMemHandler);
}

void VorRecyclableStaticExit() {
  if (std::get_new_handler() != &CVorRecyclable::OutOfMemHandler) return;
  std::set_new_handler(CVorRecyclable::FOldNewHandler);
  CVorRecyclable::FOldNewHandler = nullptr;
}
