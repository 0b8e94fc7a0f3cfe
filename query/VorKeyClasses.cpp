// VorKeyClasses.cpp: the list of key classes and the keys' start-up step.
#include "query/VorKeyClasses.h"

#include "objects/VorTypedKeySeams.h"
#include "query/VorAndKey.h"
#include "query/VorClassKey.h"
#include "query/VorIDKey.h"
#include "query/VorKeyMember.h"
#include "query/VorObjectKey.h"
#include "query/VorOrKey.h"
#include "query/VorReverseKey.h"
#include "query/VorStoredKeys.h"
#include "query/VorStringKey.h"
#include "query/VorTypedKey.h"
#include "query/VorWildKey.h"
#include "storage/VorContainerStreamSeams.h"
#include "storage/VorStreamSeams.h"

namespace {

// Describes the key classes in a constant table and connects the key layer to the lower layers
// through function pointers. VorKeysStaticInit fills the stream, container stream and object seams
// and registers the maker of key fields; from then on those layers reach keys through the adapters
// in the unnamed namespace, most of which forward to the key in the holder they are given.
// VorKeysStaticExit withdraws the same pointers in reverse order and empties the key pools last,
// so work through the seams has to fall between the two calls.
constexpr VorClassID kRoot = CVorKey::kClassID;

// Constant-initialised: no start-up work.
constexpr VorKeyClass kClasses[] = {
    {CVorKey::kClassID, 0, "CVorKey", nullptr},
    {CVorReverseKey::kClassID, kRoot, "CVorReverseKey", &CVorReverseKey::New},
    {CVorOrKey::kClassID, kRoot, "CVorOrKey", &CVorOrKey::New},
    {CVorAndKey::kClassID, kRoot, "CVorAndKey", &CVorAndKey::New},
    {CVorRangeKey::kClassID, CVorAndKey::kClassID, "CVorRangeKey", &CVorRangeKey::New},
    {CVorObjectKey::kClassID, kRoot, "CVorObjectKey", &CVorObjectKey::New},
    {CVorClassKey::kClassID, kRoot, "CVorClassKey", &CVorClassKey::New},
    {CVorTypeKey::kClassID, kRoot, "CVorTypeKey", nullptr},
    {TVorTypeKey<PVorBooleanType>::kClassID, kRoot, "CVorBooleanKey", &TVorTypeKey<PVorBooleanType>::New},
    {TVorTypeKey<PVorShortType>::kClassID, kRoot, "CVorShortKey", &TVorTypeKey<PVorShortType>::New},
    {TVorTypeKey<PVorULongType>::kClassID, kRoot, "CVorULongKey", &TVorTypeKey<PVorULongType>::New},
    {TVorTypeKey<PVorLongType>::kClassID, kRoot, "CVorLongKey", &TVorTypeKey<PVorLongType>::New},
    {TVorTypeKey<PVorLongLongType>::kClassID, kRoot, "CVorLongLongKey",
     &TVorTypeKey<PVorLongLongType>::New},
    {TVorTypeKey<PVorFloatType>::kClassID, kRoot, "CVorFloatKey", &TVorTypeKey<PVorFloatType>::New},
    {TVorTypeKey<PVorDoubleType>::kClassID, kRoot, "CVorDoubleTKey", &TVorTypeKey<PVorDoubleType>::New},
    {TVorTypeKey<PVorLongDoubleType>::kClassID, kRoot, "CVorLongDoubleKey",
     &TVorTypeKey<PVorLongDoubleType>::New},
    {TVorTypeKey<PVorGuidType>::kClassID, kRoot, "CVorGuidKey", &TVorTypeKey<PVorGuidType>::New},
    {CVorIDKey::kClassID, CVorIDKey::kParentID, "CVorIDKey", &CVorIDKey::New},
    // The 8-bit and the 16-bit string key are each one class under two IDs.
    {kVorStringKeyID, kRoot, "CVorStringKey", &TVorKey<PVorStringPtrType>::New},
    {kVorStringPtrKeyID, kRoot, "CVorStringPtrKey", &TVorKey<PVorStringPtrType>::New},
    {kVorNativeStringKeyID, kRoot, "CVorNativeStringKey", &TVorKey<PVorNativeStringType>::New},
    {kVorUnicodeKeyID, kRoot, "CVorUnicodeKey", &TVorKey<PVorUnicodePtrType>::New},
    {kVorUnicodePtrKeyID, kRoot, "CVorUnicodePtrKey", &TVorKey<PVorUnicodePtrType>::New},
    // The two refinements of the String key, drawing on its pool.
    {CVorStringCaseKey::kClassID, kVorStringKeyID, "CVorStringCaseKey", &CVorStringCaseKey::New},
    {CVorWildKey::kClassID, kVorStringKeyID, "CVorWildKey", &CVorWildKey::New},
};

// A static FPool belongs to one template instantiation, so each value type needs its own line, and
// a newly pooled type has to be added here or its pool outlives the shut-down. One line serves
// both IDs of a string class: kVorStringKeyID and kVorStringPtrKeyID both make
// TVorKey<PVorStringPtrType>.
void ClearPools() {
  CVorAndKey::FPool.clear();
  TVorTypeKey<PVorBooleanType>::FPool.clear();
  TVorTypeKey<PVorShortType>::FPool.clear();
  TVorTypeKey<PVorULongType>::FPool.clear();
  TVorTypeKey<PVorLongType>::FPool.clear();
  TVorTypeKey<PVorLongLongType>::FPool.clear();
  TVorTypeKey<PVorFloatType>::FPool.clear();
  TVorTypeKey<PVorDoubleType>::FPool.clear();
  TVorTypeKey<PVorLongDoubleType>::FPool.clear();
  TVorTypeKey<PVorGuidType>::FPool.clear();
  TVorKey<PVorStringPtrType>::FPool.clear();
  TVorKey<PVorNativeStringType>::FPool.clear();
  TVorKey<PVorUnicodePtrType>::FPool.clear();
}

// The entries through which the persistent objects make and fill keys
// (objects/VorTypedKeySeams.h).
CVorKey* MakeIDKey(VorObjectID id, bool clearNoValue) {
  CVorIDKey* key = new CVorIDKey(id);
  // The flag is only cleared, never set: with clearNoValue false the key keeps whatever state its
  // constructor gave it.
  if (clearNoValue) key->setFlag(kVorKeyNoValue, false);
  return key;
}

// The assignment makes the holder a counted owner of the key, replacing the reference it had
// before.
void HoldKey(TVorSwizzler<CVorKey>& holder, CVorKey* key) { holder = key; }

// The holder must contain a key, since it is dereferenced without a test; the same holds for the
// tag, clone, write and length adapters below.
void* KeyValuePtr(const TVorSwizzler<CVorKey>& key, uint8_t typeCode) {
  return key->getValuePtr(typeCode);
}

void SetKeyTag(const TVorSwizzler<CVorKey>& key, VorTag tag) { key->setTag(tag); }

void MakeAndKey(TVorSwizzler<CVorKey>& result, const TVorSwizzler<CVorKey>& first,
                const TVorSwizzler<CVorKey>& second) {
  CVorAndKey* both = new CVorAndKey;
  // The new key is handed to its counted holder before the terms are added, so it already has an
  // owner if addTerm fails. Because this overwrites result before first and second are read,
  // result must be a different holder from both.
  result = both;
  both->addTerm(first, -1);
  both->addTerm(second, -1);
}

void CloneKey(TVorSwizzler<CVorKey>& result, const TVorSwizzler<CVorKey>& key) {
  result = key->clone();
}

VorTag KeyTag(const TVorSwizzler<CVorKey>& key) { return key->getTag(); }

void WriteKey(const TVorSwizzler<CVorKey>& key, CVorStream* stream, VorTag listTag) {
  key->writeObject(stream, listTag);
}

VorLong KeyFileLength(const TVorSwizzler<CVorKey>& key, const CVorFormat* format) {
  return key->getFileLength(format);
}

// One routine both installs and removes, so the two directions cover the same entries. A new seam
// entry belongs here in the same form; set elsewhere, it would keep pointing at an adapter after
// shut-down.
void InstallObjectKeySeams(bool on) {
  VorTypedKeySeams& seams = VorGetTypedKeySeams();
  seams.makeTypedKey = on ? &VorNewTypedKey : nullptr;
  seams.makeIDKey = on ? &MakeIDKey : nullptr;
  seams.holdKey = on ? &HoldKey : nullptr;
  seams.getKeyByClassID = on ? &CVorKeyBase::GetByClassID : nullptr;
  seams.keyValuePtr = on ? &KeyValuePtr : nullptr;
  seams.setKeyTag = on ? &SetKeyTag : nullptr;
  seams.makeAndKey = on ? &MakeAndKey : nullptr;
  seams.cloneKey = on ? &CloneKey : nullptr;
  seams.keyTag = on ? &KeyTag : nullptr;
  seams.writeKey = on ? &WriteKey : nullptr;
  seams.keyFileLength = on ? &KeyFileLength : nullptr;
}

}  // namespace

// The count pointer is written without a test, so it must not be null. The length is the table's
// size divided by one row's, 25 for the present rows, and follows when a row is added. Rows stand
// after the row of their parent, as CVorRangeKey does after CVorAndKey; keep that when inserting
// one, as callers register in this order.
const VorKeyClass* VorKeyClasses(std::size_t* count) {
  *count = sizeof kClasses / sizeof kClasses[0];
  // The array has static storage: the caller may keep the pointer and must not free it.
  return kClasses;
}

void VorKeysStaticInit() {
  VorStreamSeams& stream = VorGetStreamSeams();
  stream.keyReads = &VorReadStoredKey;
  stream.keyWrites = &VorWriteRangeBound;
  VorGetContainerStreamSeams().keyFrame = &VorKeyFrameOf;
  InstallObjectKeySeams(true);
  // Lets CVorMember build a CVorKeyMember when it is asked for the Key data type.
  CVorMember::SetDataTypeMaker(kVorKeyDataType, &CVorKeyMember::Make);
}

void VorKeysStaticExit() {
  CVorMember::SetDataTypeMaker(kVorKeyDataType, nullptr);
  InstallObjectKeySeams(false);
  VorGetContainerStreamSeams().keyFrame = nullptr;
  VorStreamSeams& stream = VorGetStreamSeams();
  stream.keyWrites = nullptr;
  stream.keyReads = nullptr;
  // Comes after the seams are gone, so no lower layer can make a key through them and refill a
  // pool that was just emptied.
  ClearPools();
}
