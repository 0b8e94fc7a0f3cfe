// VorBlobRecordMember.cpp: blobs described as records.
#include "values/blobs/VorBlobRecordMember.h"

#include "storage/VorStream.h"
#include "values/blobs/VorBlob.h"

// Reads and writes a blob as a chain of plain members, with extra steps around the chain for the
// bytes. Reading compares the blob's earlier place with the new one; writing gathers mark and
// length on the way and uses them once the data member is reached. The data member itself answers
// no value, so the bytes are fetched from the blob instead.
CVorBlobRecordMember::CVorBlobRecordMember(CVorMember* members, const CVorMember*, VorTag tag,
                                           const char* name)
    : CVorRecordMember(members, tag, name), fDataMember(nullptr) {}

CVorBlobRecordMember::~CVorBlobRecordMember() noexcept(false) {}

CVorRecordMember* CVorBlobRecordMember::JoinMembers(CVorMember* chain, CVorRecordMember* record) {
  if (record == nullptr) return new CVorBlobRecordMember(chain, nullptr, kVorNullTag, nullptr);
  return CVorRecordMember::JoinMembers(chain, record);
}

EVorBlob* CVorBlobRecordMember::blobOf(const void* object) const {
  return reinterpret_cast<EVorBlob*>(static_cast<char*>(const_cast<void*>(object)) + fOffset);
}

void CVorBlobRecordMember::readObject(void* object, CVorStream* stream, CVorPersistBase* owner) {
  EVorBlob* blob = blobOf(object);
  // Saved first because the base's reading overwrites both fields, and placeRead needs the earlier
  // values to tell whether loaded bytes still belong to the blob.
  VorMark oldMark = blob->getMark();
  VorLong oldLength = blob->getLength();
  CVorRecordMember::readObject(object, stream, owner);
  blob->placeRead(stream, oldMark, oldLength);
}

void CVorBlobRecordMember::writeObject(const void* object, CVorStream* stream) {
  bool container = stream->isContainerStream();
  // This must come before the loop: the mark member is written ahead of the bytes, so a place
  // taken later would leave a stale mark in the stream.
  if (container) blobOf(object)->takePlace();
  const char* base = static_cast<const char*>(object) + fOffset;
  VorMark mark = 0;
  VorLong length = 0;
  for (CVorMember* member = getEmbeddedMembers(); member != nullptr; member = member->getNext()) {
    member->writeObject(base, stream);
    VorTag tag = member->getTag();
    if (tag == EVorBlob::kMarkTag) {
      member->getValue(base, kVorMarkType, &mark);
    } else if (tag == EVorBlob::kLengthTag) {
      // The mark and length members must precede the data member in the chain, since the locals
      // stay 0 until passed and a length of 0 writes no bytes.
      member->getValue(base, kVorLongType, &length);
    } else if (tag == EVorBlob::kDataTag && length != 0 && !(container && mark == 0)) {
      const char* bytes = nullptr;
      getBlobData(object, &bytes);
      stream->writeBlob(bytes, mark, length, kVorNullTag);
    }
  }
}

void CVorBlobRecordMember::getBlobData(const void* object, void* out) const {
  char* bytes = blobOf(object)->getBlob();
  *static_cast<char**>(out) = bytes;
}

VorDataType CVorBlobDataMember::getDataType() const { return kVorPointerDataType; }
bool CVorBlobDataMember::getDefaultValue(VorTypeCode, void*) const { return false; }
const void* CVorBlobDataMember::getDefaultValuePtr() const { return nullptr; }
bool CVorBlobDataMember::getValue(const void*, VorTypeCode, void*) const { return false; }
void* CVorBlobDataMember::getValuePtr(const void*, VorTypeCode) const { return nullptr; }
bool CVorBlobDataMember::setValue(void*, VorTypeCode, const void*) { return false; }
void CVorBlobDataMember::update(void*, CVorParent*, const void*) {}
