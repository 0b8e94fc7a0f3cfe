// VorSelect.cpp: the copy of a selection that clones its key.
#include "objects/VorSelect.h"

#include "objects/VorTypedKeySeams.h"

CVorSelect::CVorSelect(const CVorSelect& other, bool cloneKey)
    : fDeep(other.fDeep), fClassID(other.fClassID), fOrder(other.fOrder) {
  if (!cloneKey || other.fKey == nullptr) {
    fKey = other.fKey;
    return;
  }
  VorCloneKey(fKey, other.fKey);
}
