// VorTypedKeySeams.h: selection keys as the persistent-object layer sees
// them.
//
// A typed member answers getKey() with a new key suited to its values: a
// typed key (TVorTypeKey<T>) of the member's type code, on a tag, holding a
// value. References find their objects by ID keys, relations by value build
// a key of a member's type and fill its value area, and iterators over
// related objects combine two keys in an AND key; a stored selection
// writes its key's tag, frame and stored length through them. The keys are
// built by the keys layer, above this one, so objects reach them through
// these entries, which the keys layer installs from the ordered start-up
// routine (Source/Linux/Alone/LinuxMain.cpp); tests install doubles and put
// the table back afterwards.
//
// Objects never see a key's class: they hold keys through
// TVorSwizzler<CVorKey> filled and read by these entries only.
//
// While makeTypedKey or makeIDKey is null there are no keys: VorMakeTypedKey
// and VorMakeIDKey answer null, which is what getKey() answers for a member
// without a key of its own. The other entries are only called when a key is
// needed to reach a database; a null one then fails clearly with "Keys
// cannot be made until the library is started!" (VorFail) instead of searching without a key.
#ifndef VOR_OBJECTS_VORTYPEDKEYSEAMS_H
#define VOR_OBJECTS_VORTYPEDKEYSEAMS_H

#include <cstdint>

#include "runtime/VorTypes.h"

class CVorFormat;
class CVorKey;
class CVorStream;
template <class T>
class TVorSwizzler;

struct VorTypedKeySeams {
  // A new key of the typed key class of `typeCode` (class ID 0x82000000 |
  // typeCode << 16) on `tag` holding the value at `value` (in the type's
  // in-memory form); reference count 0, owned by whoever holds it. Null
  // when the type code has no typed key.
  CVorKey* (*makeTypedKey)(uint8_t typeCode, VorTag tag, const void* value);
  // A new ID key (CVorIDKey, from the Long key pool; count 0) selecting
  // the object `id`. ID 0 sets its no-value flag (it matches every
  // object); `clearNoValue` clears that flag again.
  CVorKey* (*makeIDKey)(VorObjectID id, bool clearNoValue);
  // Holds `key` in `holder` (its count + 1), releasing what the holder
  // held; null empties the holder.
  void (*holdKey)(TVorSwizzler<CVorKey>& holder, CVorKey* key);
  // CVorKeyBase::GetByClassID: a key of the key class into `result`, with
  // the tag, the value (copied when not null) and the compare operation.
  bool (*getKeyByClassID)(TVorSwizzler<CVorKey>& result, VorClassID classID, VorTag tag,
                          const void* value, VorLong operation);
  // The address of the held key's value area for a type code
  // (CVorKeyBase::getValuePtr).
  void* (*keyValuePtr)(const TVorSwizzler<CVorKey>& key, uint8_t typeCode);
  // Sets the member tag the held key compares (CVorKeyBase::setTag).
  void (*setKeyTag)(const TVorSwizzler<CVorKey>& key, VorTag tag);
  // A new AND key (CVorAndKey) into `result` with the two keys as its
  // terms, first then second (each appended with addTerm and -1).
  void (*makeAndKey)(TVorSwizzler<CVorKey>& result, const TVorSwizzler<CVorKey>& first,
                     const TVorSwizzler<CVorKey>& second);
  // A clone of the held key (CVorKeyBase::clone: terms and inner keys
  // cloned too) into `result`, releasing what `result` held.
  void (*cloneKey)(TVorSwizzler<CVorKey>& result, const TVorSwizzler<CVorKey>& key);
  // The held key's member tag (CVorKeyBase::getTag).
  VorTag (*keyTag)(const TVorSwizzler<CVorKey>& key);
  // The held key's own frame (CVorKeyBase::writeObject) under `listTag`.
  void (*writeKey)(const TVorSwizzler<CVorKey>& key, CVorStream* stream, VorTag listTag);
  // The held key's stored length in `format` (CVorKeyBase::getFileLength).
  VorLong (*keyFileLength)(const TVorSwizzler<CVorKey>& key, const CVorFormat* format);
};

// The process-wide table, null until the keys layer installs it.
VorTypedKeySeams& VorGetTypedKeySeams();

CVorKey* VorMakeTypedKey(uint8_t typeCode, VorTag tag, const void* value);
CVorKey* VorMakeIDKey(VorObjectID id, bool clearNoValue);
// An ID key made and held at once; fails clearly without keys.
void VorHoldIDKey(TVorSwizzler<CVorKey>& holder, VorObjectID id, bool clearNoValue);
bool VorGetKeyByClassID(TVorSwizzler<CVorKey>& result, VorClassID classID, VorTag tag,
                        const void* value, VorLong operation);
void* VorKeyValuePtr(const TVorSwizzler<CVorKey>& key, uint8_t typeCode);
void VorSetKeyTag(const TVorSwizzler<CVorKey>& key, VorTag tag);
void VorMakeAndKey(TVorSwizzler<CVorKey>& result, const TVorSwizzler<CVorKey>& first,
                   const TVorSwizzler<CVorKey>& second);
void VorCloneKey(TVorSwizzler<CVorKey>& result, const TVorSwizzler<CVorKey>& key);
VorTag VorKeyTag(const TVorSwizzler<CVorKey>& key);
void VorWriteKey(const TVorSwizzler<CVorKey>& key, CVorStream* stream, VorTag listTag);
VorLong VorKeyFileLength(const TVorSwizzler<CVorKey>& key, const CVorFormat* format);

#endif  // VOR_OBJECTS_VORTYPEDKEYSEAMS_H
