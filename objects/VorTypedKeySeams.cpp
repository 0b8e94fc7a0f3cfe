// VorTypedKeySeams.cpp: typed selection keys as the members see them.
#include "objects/VorTypedKeySeams.h"

VorTypedKeySeams& VorGetTypedKeySeams() {
  // Constant-initialised: null before any start-up code runs.
  static VorTypedKeySeams seams = {};
  return seams;
}

CVorKey* VorMakeTypedKey(uint8_t typeCode, VorTag tag, const void* value) {
  auto makeTypedKey = VorGetTypedKeySeams().makeTypedKey;
  return makeTypedKey == nullptr ? nullptr : makeTypedKey(typeCode, tag, value);
}
