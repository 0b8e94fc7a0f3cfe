// VorTraversingInfo.cpp: the class path's operations.
#include "query/VorTraversingInfo.h"

#include <cstdio>

// Tracks a class path in which popping only advances the position and leaves the array as it is,
// while a push overwrites the first popped slot and folds the position back into the count.
void VorFailClassPathTooDeep() {
  std::printf("%s\n", "Class tree deeper than 32 levels!");
  std::fflush(stdout);
  throw kVorClassPathTooDeep;
}

VorLong CVorTraversingInfo::at(int number) const {
  if (number < 1 || number > fCount || number > kVorClassPathRoom) return 0;
  return fPath[number - 1];
}

void CVorTraversingInfo::pop() {
  if (!isEmpty()) ++fPosition;
}

bool CVorTraversingInfo::popTo(VorLong classID) {
  while (depth() > 1 && top() != classID) pop();
  return !isEmpty() && top() == classID;
}

void CVorTraversingInfo::push(VorLong classID) {
  const int depthNow = isEmpty() ? 0 : depth();
  if (depthNow >= kVorClassPathRoom) VorFailClassPathTooDeep();
  fPath[depthNow] = classID;
  // With count 5 and position 2, the push writes index 3 and the count becomes 4.
  fCount = uint8_t(depthNow + 1);
  fPosition = 0;
}
