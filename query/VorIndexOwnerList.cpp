// VorIndexOwnerList.cpp: the owner list's lookups and updates.
#include "query/VorIndexOwnerList.h"

#include <cstdio>

namespace {

// The entry in use holding `ownerID`, or -1.
int Find(const CVorIndexOwnerList& list, VorLong ownerID) {
  // The count is a public 8-bit field that can hold more than kRoom, so the scan is limited to the
  // array.
  const int count = list.fCount > CVorIndexOwnerList::kRoom ? CVorIndexOwnerList::kRoom : list.fCount;
  for (int i = 0; i < count; ++i)
    if (list.fEntries[i].fOwnerID == ownerID) return i;
  return -1;
}

}  // namespace

bool CVorIndexOwnerList::isOnTheList(VorLong ownerID) const { return Find(*this, ownerID) >= 0; }

bool CVorIndexOwnerList::updateTheList(VorLong ownerID, bool raise) {
  const int at = Find(*this, ownerID);
  if (at < 0) return true;
  Entry& entry = fEntries[at];
  if (raise) {
    ++entry.fUseCount;
    return false;
  }
  // A count of 2 drops to 1 and the entry stays; the next lowering reaches 0 and removes it.
  if (--entry.fUseCount > 0) return false;
  for (int i = at + 1; i < fCount; ++i) fEntries[i - 1] = fEntries[i];
  --fCount;
  // The slot freed by the shift is reset, so entries beyond the count stay 0.
  fEntries[fCount] = Entry();
  return true;
}

void CVorIndexOwnerList::append(VorLong ownerID) {
  if (fCount >= kRoom) {
    std::printf("%s\n", "Too many shared index trees in one walk!");
    std::fflush(stdout);
    throw kVorOwnerListFull;
  }
  // Duplicates are not looked for, and lookups find only the first entry of an owner.
  fEntries[fCount].fOwnerID = ownerID;
  fEntries[fCount].fUseCount = 1;
  ++fCount;
}
