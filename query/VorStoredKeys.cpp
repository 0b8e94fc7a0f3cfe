// VorStoredKeys.cpp: reading stored keys, and the storage layer's calls.
#include "query/VorStoredKeys.h"

#include "objects/VorClassIDMap.h"
#include "objects/VorFormatRules.h"
#include "objects/VorMetaClass.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "storage/VorStream.h"

namespace {

// How many stored keys are being read inside each other.
VorLong gKeyNesting = 0;

// Holds one nesting level for as long as it lives, so the count falls again on every way out of
// the reader, including an exception.
class CNestedKey {
 public:
  CNestedKey() {
    // Comes before the increment because a constructor that throws never has its destructor run,
    // and the count would stay raised. With a limit of 10, counts 0 to 9 pass and an eleventh
    // nested key is refused.
    if (gKeyNesting >= kVorMaxKeyNesting) VorFail("Stored keys nested too deeply!");
    ++gKeyNesting;
  }
  ~CNestedKey() { --gKeyNesting; }
  CNestedKey(const CNestedKey&) = delete;
  CNestedKey& operator=(const CNestedKey&) = delete;
};

}  // namespace

// Recursive through the stream: a reverse key's readObject calls readKey, which comes back here
// for the inner key. The nesting guard therefore stands first and lives until the key has read
// itself.
void VorReadStoredKey(TVorSwizzler<CVorKey>& key, VorClassID classID, VorTag memberTag,
                      VorLong compareOp, CVorStream* stream) {
  CNestedKey nested;
  if (VorIsOldFormat(stream->getInputFormat()))
    classID = VorClassID(CVorClassIDMap::Old2New(VorLong(classID)));
  if (CVorMetaClassBase::FindByID(classID) == nullptr) VorFail("Stored key of an unknown class!");
  TVorSwizzler<CVorKey> made;
  {
    // This general reference ends with the block; made holds the key from then on.
    CVorSwizzler object;
    CVorMetaClassBase::GetObject(object, classID, nullptr);
    if (object == nullptr) VorFail("Stored key of a class that cannot be made!");
    made = dynamic_cast<CVorKey*>(object.get());
    if (made == nullptr) VorFail("Stored key of a class that is not a key!");
  }
  made->readObject(stream, memberTag, compareOp, kVorNullTag);
  key = made;
}

void VorWriteRangeBound(const CVorKey* key, CVorStream* stream) {
  stream->writeLong(VorLong(key == nullptr ? kVorNullTag : key->getTag()), kVorNullTag);
  if (key != nullptr) key->writeObject(stream, kVorNullTag);
}

void VorKeyFrameOf(const CVorKey* key, VorLong* compareOp, VorTag* memberTag, bool* noValue) {
  *compareOp = key->getOperation();
  *memberTag = key->getTag();
  *noValue = key->hasFlag(kVorKeyNoValue);
}
