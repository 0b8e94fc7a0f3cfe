// VorParent.cpp: owners of persistent objects.
#include "objects/VorParent.h"

// Gives owners neutral defaults: not a persistent object, no child offsets, no reaction to
// arriving children.
CVorParent::~CVorParent() noexcept(false) { fParent = nullptr; }

bool CVorParent::isPersistObject() const { return false; }

VorLong CVorParent::getChildOffset(const CVorPersistBase*) const { return -1; }

void CVorParent::noteChildCame() {}
