// VorComplexMember.cpp: members with work per object, and their chain.
#include "objects/VorComplexMember.h"

CVorComplexMember* CVorComplexMember::getComplex() { return this; }

CVorComplexMember* CVorComplexMember::getComplexMembers() const { return fComplexNext; }

bool CVorComplexMember::isEqual(const void*, const void*) const { return false; }

void CVorComplexMember::construct(const void*, CVorPersistBase*) {}

CVorComplexMember* CVorComplexMember::addComplexMember(CVorComplexMember* member) {
  // Members already linked behind the new one come along with it. It must not be in this chain
  // yet: linking it again would close a loop, and getLastComplex would never end.
  getLastComplex()->fComplexNext = member;
  return member;
}

CVorComplexMember* CVorComplexMember::getLastComplex() {
  // Starting at this member means the answer is never null; a member with no follower is its own
  // last.
  CVorComplexMember* last = this;
  while (last->fComplexNext != nullptr) last = last->fComplexNext;
  return last;
}
