// VorTypedKeySeams.h: typed selection keys as the member descriptors see
// them.
//
// A typed member answers getKey() with a new key suited to its values: a
// typed key (TVorTypeKey<T>) of the member's type code, on a tag, holding a
// value. The keys are built by the keys layer, above this one, so members
// reach them through this one entry, which the keys layer installs from the
// ordered start-up routine (Source/Linux/Alone/LinuxMain.cpp); tests install
// a double and put the table back afterwards.
//
// While the entry is null there are no keys: VorMakeTypedKey answers null,
// which is what getKey() answers for a member without a key of its own.
#ifndef VOR_OBJECTS_VORTYPEDKEYSEAMS_H
#define VOR_OBJECTS_VORTYPEDKEYSEAMS_H

#include <cstdint>

#include "runtime/VorTypes.h"

class CVorKey;

struct VorTypedKeySeams {
  // A new key of the typed key class of `typeCode` (class ID 0x82000000 |
  // typeCode << 16) on `tag` holding the value at `value` (in the type's
  // in-memory form); reference count 0, owned by whoever holds it. Null
  // when the type code has no typed key.
  CVorKey* (*makeTypedKey)(uint8_t typeCode, VorTag tag, const void* value);
};

// The process-wide table, null until the keys layer installs it.
VorTypedKeySeams& VorGetTypedKeySeams();

CVorKey* VorMakeTypedKey(uint8_t typeCode, VorTag tag, const void* value);

#endif  // VOR_OBJECTS_VORTYPEDKEYSEAMS_H
