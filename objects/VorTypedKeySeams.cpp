// VorTypedKeySeams.cpp: selection keys as the persistent objects see them.
#include "objects/VorTypedKeySeams.h"

#include "runtime/VorSeam.h"

namespace {

// Forwards key requests through a table of function pointers that starts out null and is filled
// from elsewhere. Each forwarding function looks up its entry when called, so a replaced entry
// takes effect at the next call. The two makers turn a null entry into a null key; the others pass
// theirs through VorSeamEntry with this shared message. Counting and releasing keys is left to the
// installed entries.
constexpr const char* kNoKeys = "Keys cannot be made until the library is started!";

}  // namespace

// The reference is writable and names one static table, so assigning an entry changes it for the
// whole process.
VorTypedKeySeams& VorGetTypedKeySeams() {
  // Constant-initialised: null before any start-up code runs.
  static VorTypedKeySeams seams = {};
  return seams;
}

CVorKey* VorMakeTypedKey(uint8_t typeCode, VorTag tag, const void* value) {
  // Read once into a local, so the pointer tested is the pointer called.
  auto makeTypedKey = VorGetTypedKeySeams().makeTypedKey;
  return makeTypedKey == nullptr ? nullptr : makeTypedKey(typeCode, tag, value);
}

CVorKey* VorMakeIDKey(VorObjectID id, bool clearNoValue) {
  auto makeIDKey = VorGetTypedKeySeams().makeIDKey;
  return makeIDKey == nullptr ? nullptr : makeIDKey(id, clearNoValue);
}

void VorHoldIDKey(TVorSwizzler<CVorKey>& holder, VorObjectID id, bool clearNoValue) {
  const VorTypedKeySeams& seams = VorGetTypedKeySeams();
  // Goes to the table and not through VorMakeIDKey, whose null answer would make holdKey empty the
  // holder instead of failing.
  CVorKey* key = VorSeamEntry(seams.makeIDKey, kNoKeys)(id, clearNoValue);
  VorSeamEntry(seams.holdKey, kNoKeys)(holder, key);
}

bool VorGetKeyByClassID(TVorSwizzler<CVorKey>& result, VorClassID classID, VorTag tag,
                        const void* value, VorLong operation) {
  return VorSeamEntry(VorGetTypedKeySeams().getKeyByClassID, kNoKeys)(result, classID, tag, value,
                                                                      operation);
}

// The address lies inside the held key, so it is good only while that key is held.
void* VorKeyValuePtr(const TVorSwizzler<CVorKey>& key, uint8_t typeCode) {
  return VorSeamEntry(VorGetTypedKeySeams().keyValuePtr, kNoKeys)(key, typeCode);
}

void VorSetKeyTag(const TVorSwizzler<CVorKey>& key, VorTag tag) {
  VorSeamEntry(VorGetTypedKeySeams().setKeyTag, kNoKeys)(key, tag);
}

void VorMakeAndKey(TVorSwizzler<CVorKey>& result, const TVorSwizzler<CVorKey>& first,
                   const TVorSwizzler<CVorKey>& second) {
  VorSeamEntry(VorGetTypedKeySeams().makeAndKey, kNoKeys)(result, first, second);
}

void VorCloneKey(TVorSwizzler<CVorKey>& result, const TVorSwizzler<CVorKey>& key) {
  VorSeamEntry(VorGetTypedKeySeams().cloneKey, kNoKeys)(result, key);
}

VorTag VorKeyTag(const TVorSwizzler<CVorKey>& key) {
  return VorSeamEntry(VorGetTypedKeySeams().keyTag, kNoKeys)(key);
}

void VorWriteKey(const TVorSwizzler<CVorKey>& key, CVorStream* stream, VorTag listTag) {
  VorSeamEntry(VorGetTypedKeySeams().writeKey, kNoKeys)(key, stream, listTag);
}

VorLong VorKeyFileLength(const TVorSwizzler<CVorKey>& key, const CVorFormat* format) {
  return VorSeamEntry(VorGetTypedKeySeams().keyFileLength, kNoKeys)(key, format);
}
