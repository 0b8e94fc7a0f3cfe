// VorBlobFuzz.cpp: reading blob records and blob bytes from outside bytes.
#include "tests/fuzz/support/VorBlobFuzz.h"

#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorFormat.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorIOState.h"
#include "tests/fuzz/support/VorFuzzFile.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "types/VorType.h"
#include "values/blobs/VorBlob.h"
#include "values/blobs/VorBlobArray.h"
#include "values/blobs/VorBlobMember.h"
#include "values/blobs/VorBlobString.h"
#include "values/blobs/VorBlobStringMember.h"

namespace {

// VorFuzzBlobFile copies its file image from this mark on and VorFuzzBlobRead reads the records at
// it, so both depend on the one value. It must not be 0, which the checks below take to mean that
// there is no place.
constexpr VorMark kRecordMark = 16;
constexpr VorTag kArrayTag = 0xE2C00005u;
// Bytes added behind the file for the second copy of the records. The owner's record and the loose
// array must fit in it together.
constexpr size_t kRoom = 256;

template <class C, class F>
VorLong Offset(F C::*field) {
  return VorFieldOffset(field);
}

// The blobs are found through byte offsets in the member descriptions. A blob added here needs an
// entry in Describe to be read and written, and one in `blobs` to be checked.
class FuzzBlobOwner : public CVorPersist {
 public:
  EVorBlob fBlob{this, false};
  EVorString fText{this, false};
  EVorUnicode fWide{this, false};
  EVorBlob fRecorded{this, false};
  EVorBlobArrayBase fArray{this, false};

  CVorRecordMember** getMembers() const override {
    // Built on the first call and shared by every instance, which works because the descriptions
    // hold offsets and not addresses. Being static, the pointer is still there after its address
    // is returned.
    static CVorRecordMember* record = Describe();
    return &record;
  }

  // Every blob of the object, the two described as records last.
  EVorBlob* blobs[5] = {&fBlob, &fText, &fWide, &fRecorded, &fArray};

 private:
  static CVorRecordMember* Describe() {
    CVorMember* chain = VorChain(
        {new CVorBlobMember(Offset(&FuzzBlobOwner::fBlob), 0xE2C00001u, "Blob"),
         new CVorBlobStringMember(Offset(&FuzzBlobOwner::fText), 0x98C00002u, "Text"),
         new CVorBlobUnicodeMember(Offset(&FuzzBlobOwner::fWide), 0xB8C00003u, "Wide"),
         EVorBlob::CreateMetadata(Offset(&FuzzBlobOwner::fRecorded), 0xE2C00004u, "Recorded", nullptr),
         EVorBlobArrayBase::CreateMetadata(Offset(&FuzzBlobOwner::fArray), kArrayTag, "Array", nullptr)});
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), 0x0B10B0F0u);
  }
};

// Reads the object's record at kRecordMark and the loose array after it.
void ReadRecords(CVorContainerStream* stream, FuzzBlobOwner* owner, EVorBlobArrayBase& loose, VorMark mark) {
  // The loose array has no mark of its own set: it starts wherever reading the owner's record
  // leaves this cursor. The two reads must therefore stay in the order WriteRecords uses.
  CVorIOFocus cursor(stream, mark, kVorIORead);
  owner->readObject(stream, kVorObjectStreamTag);
  loose.readObject(stream, 0);
}

void WriteRecords(CVorContainerStream* stream, FuzzBlobOwner* owner, EVorBlobArrayBase& loose, VorMark mark) {
  CVorIOFocus cursor(stream, mark, kVorIOWrite);
  owner->writeObject(stream, kVorObjectStreamTag);
  loose.writeObject(stream, 0);
}

// Whether the bytes of `blob`'s place may be rewritten when `other` writes
// its own bytes back. A blob owns its extent rounded up to 8 bytes (the
// free list hands out extents so), and a write cursor fills the rest of the
// last granule with zeros; the engine's files never give two blobs one
// byte, but outside bytes may.
bool Overlaps(const EVorBlob& blob, const EVorBlob& other) {
  if (blob.getMark() == 0 || blob.getLength() <= 0 || other.getMark() == 0 || other.getLength() <= 0)
    return false;
  // The sums are made in 64 bits, so a mark near the top of its range cannot wrap round to a small
  // end.
  uint64_t start = blob.getMark(), end = start + uint64_t(blob.getLength());
  uint64_t otherStart = other.getMark();
  // Rounded up to the granule: 5 bytes at mark 16 give (16 + 5 + 7) & ~7 = 24, so a blob at 21
  // overlaps them and one at 24 does not.
  uint64_t otherEnd = (otherStart + uint64_t(other.getLength()) + 7) & ~uint64_t(7);
  return start < otherEnd && otherStart < end;
}

// A place read from the file lies inside it.
void CheckPlace(const EVorBlob& blob, VorULong fileLength) {
  VorFuzzCheck(blob.getLength() >= 0);
  if (blob.getMark() != 0) VorFuzzCheck(uint64_t(blob.getMark()) + uint64_t(blob.getLength()) <= fileLength);
}

void ExerciseBlob(const EVorBlob& blob, const uint8_t* data, size_t size) {
  VorFuzzSurvives([&] {
    VorLong length = blob.getLength();
    const char* bytes = blob.getBlob();
    // Loading may change the length, but then it must give back no bytes.
    VorFuzzCheck(blob.getLength() == length || bytes == nullptr);
    // The blob's own buffers end in zeros: a text there always ends.
    if (bytes != nullptr) VorFuzzCheck(std::memchr(bytes, 0, size_t(blob.getLength()) + 1) != nullptr);
    char chunk[32];
    // Runs from -8 to 247, so starts before the blob and past its end are both tried.
    VorLong offset = size > 1 ? VorLong(data[1]) - 8 : 0;
    // Runs from -4 to 35. A byte of 39 gives 35, which is then cut to the 32 bytes of `chunk`,
    // while a byte of 0 asks for -4.
    VorLong count = size > 2 ? VorLong(data[2]) % 40 - 4 : 4;
    // The cast keeps the comparison signed. Against a plain sizeof, a negative count would turn
    // into a huge unsigned number and be replaced by 32.
    if (count > VorLong(sizeof chunk)) count = sizeof chunk;
    blob.getBlobChunk(offset, count, chunk);
    // Text of every kind the converter reads from a blob.
    const EVorBlob* word = &blob;
    char text[48];
    // A plain blob goes to the converter as the address of a pointer to it, whereas ExerciseText
    // passes the address of the text object itself.
    VorFuzzCheck(CVorType::Convert(kVorBlobType, &word, kVorStringType, text, sizeof text));
    VorFuzzCheck(std::memchr(text, 0, sizeof text) != nullptr);
    char16_t wide[24];
    // The room is given in 16-bit units here, not in bytes as for `text`.
    VorFuzzCheck(CVorType::Convert(kVorBlobType, &word, kVorUnicodeType, wide, 24));
    const char* address = nullptr;
    VorFuzzCheck(CVorType::Convert(kVorBlobType, &word, kVorStringPtrType, &address));
  });
}

VorTypeCode TypeCodeOf(const EVorString&) { return kVorBlobStringType; }
VorTypeCode TypeCodeOf(const EVorUnicode&) { return kVorBlobUnicodeType; }

// Both arguments may be the same object. The comparisons have to agree with each other when the
// operands are swapped, and equality excludes both less and greater.
template <class S>
void ExerciseText(const S& a, const S& b) {
  VorFuzzSurvives([&] {
    bool less = a < b, greater = a > b, equal = a == b;
    VorFuzzCheck(less == (b > a));
    VorFuzzCheck(greater == (b < a));
    VorFuzzCheck(!(equal && (less || greater)));
    VorFuzzCheck((a <= b) == !greater);
    VorLong number = 0;
    uint8_t flag = 0;
    VorTypeCode type = TypeCodeOf(a);
    // The conversion must succeed whatever the text holds; the number it gives is not judged.
    VorFuzzCheck(CVorType::Convert(type, &a, kVorLongType, &number));
    VorFuzzCheck(CVorType::Convert(type, &a, kVorBooleanType, &flag));
    S copy;
    VorFuzzCheck(CVorType::Convert(type, &a, type, &copy));
    // A negative length counts as 0, and the copy may be at most 2 longer: a text of 6 allows 8.
    // In 64 bits the addition cannot overflow.
    VorFuzzCheck(int64_t(copy.getLength()) <= int64_t(a.getLength() > 0 ? a.getLength() : 0) + 2);
  });
}

}  // namespace

// Answers 1 when the records could be read and 0 when the input is empty or refused.
int VorFuzzBlobRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CVorScopedBlockQueue queue(4);
  VorFuzzFileSeams seams;
  VorFuzzFileSeams::FNextSpace = 0;
  // Taken before the inner block and compared after it, when the blobs and their owners are
  // destroyed, so cache memory that was not given back shows up.
  VorLong used = CVorRecyclable::FCacheUsed;
  int result = 0;
  {
    VorFuzzFormat format(data[0]);
    CVorMemoryContainerStream stream;
    VorFuzzFileFromInput(stream, format, data, size);
    VorTestDatabase database;
    TVorSwizzler<FuzzBlobOwner> owner(new FuzzBlobOwner);
    owner->setParent(&database);
    owner->setMark(kRecordMark);
    EVorBlobArrayBase loose(owner.get(), false);
    if (VorFuzzSurvives([&] { ReadRecords(&stream, owner.get(), loose, kRecordMark); })) {
      result = 1;
      VorFuzzCheck(loose.getCount() >= 0 && loose.getCount() <= loose.getSlots());
      // Places are checked before ExerciseBlob loads anything through them.
      for (const EVorBlob* blob : owner->blobs) CheckPlace(*blob, stream.getLength());
      CheckPlace(loose, stream.getLength());
      for (const EVorBlob* blob : owner->blobs) ExerciseBlob(*blob, data, size);
      ExerciseBlob(loose, data, size);
      EVorString other;
      // At most six bytes of the input, fewer when it is shorter, so nothing past its end is read.
      other.setText(reinterpret_cast<const char*>(data), VorLong(size < 6 ? size : 6));
      ExerciseText(owner->fText, other);
      ExerciseText(owner->fText, owner->fText);
      ExerciseText(owner->fWide, owner->fWide);
      VorFuzzSurvives([&] {
        const char16_t* view = static_cast<const char16_t*>(owner->fText);
        if (view != nullptr) {
          size_t units = 0;
          while (view[units] != 0) ++units;
          // A narrow text may give at most one 16-bit unit for each of its bytes.
          VorFuzzCheck(units <= size_t(owner->fText.getLength() > 0 ? owner->fText.getLength() : 0));
        }
      });
      // Written back after the file's end and read again: the same places.
      // The file grows by room for it, past every place read.
      VorMark end = stream.getLength();
      stream.fFile.resize(end + kRoom, 0);
      stream.setLengths(end + kRoom, end + kRoom);
      TVorSwizzler<FuzzBlobOwner> again(new FuzzBlobOwner);
      again->setParent(&database);
      again->setMark(end);
      EVorBlobArrayBase looseAgain(again.get(), false);
      // The owner moves to the new place too, so that its mark agrees with the cursor WriteRecords
      // opens.
      owner->setMark(end);
      // Unlike the first read, this may not fail: whatever was accepted must also be writable and
      // readable again.
      VorFuzzCheck(VorFuzzSurvives([&] { WriteRecords(&stream, owner.get(), loose, end); }));
      stream.flush(false);
      VorFuzzCheck(VorFuzzSurvives([&] { ReadRecords(&stream, again.get(), looseAgain, end); }));
      for (int i = 0; i < 5; ++i) {
        VorFuzzCheck(again->blobs[i]->getMark() == owner->blobs[i]->getMark());
        VorFuzzCheck(again->blobs[i]->getLength() == owner->blobs[i]->getLength());
      }
      VorFuzzCheck(looseAgain.getCount() == loose.getCount());
      // The text reads back the same unless another blob's place, written
      // back, shares its bytes.
      bool shared = Overlaps(owner->fText, loose);
      for (const EVorBlob* blob : owner->blobs)
        if (blob != &owner->fText) shared = shared || Overlaps(owner->fText, *blob);
      // Loading the text may still be refused, so the outer answer is ignored; once both texts
      // load, they must be equal.
      if (!shared) VorFuzzSurvives([&] { VorFuzzCheck(again->fText == owner->fText); });
    }
    stream.close();
    // The pointer is static and would outlive the local stream.
    VorFuzzFileSeams::FStream = nullptr;
  }
  VorFuzzCheck(CVorRecyclable::FCacheUsed == used);
  return result;
}

// Builds a well-formed input: the format byte, then the file from kRecordMark up to the end of the
// space handed out.
std::vector<uint8_t> VorFuzzBlobFile(uint8_t formatByte) {
  CVorScopedBlockQueue queue(4);
  VorFuzzFileSeams seams;
  VorFuzzFormat format(formatByte);
  CVorMemoryContainerStream stream;
  stream.setFile(std::vector<uint8_t>(1024, 0));
  stream.setOutputFormat(&format);
  VorFuzzFileSeams::FStream = &stream;
  // Blob bytes are placed from 512 on, clear of the records that start at 16.
  VorFuzzFileSeams::FNextSpace = 512;
  VorTestDatabase database;
  TVorSwizzler<FuzzBlobOwner> owner(new FuzzBlobOwner);
  owner->setParent(&database);
  owner->setMark(kRecordMark);
  // The explicit length keeps the zero inside the bytes and the one after it.
  owner->fBlob.createBlob("blob\x00\x01", 6);
  owner->fText.setText("text", 4);
  // The length is in bytes: four units of 2.
  owner->fWide.setText(u"wide", 8);
  owner->fRecorded.createBlob("rec", 3);  // no terminator
  owner->fArray.createBlob("0123456789abcdef", 16);
  // With a delta of 8, two slots account for the 16 bytes; the count stays within the slots, as
  // VorFuzzBlobRead demands.
  owner->fArray.setDelta(8);
  owner->fArray.setCount(1);
  owner->fArray.setSlots(2);
  EVorBlobArrayBase loose(owner.get(), false);
  loose.createBlob("slots", 5);
  loose.setCount(1);
  loose.setSlots(1);
  WriteRecords(&stream, owner.get(), loose, kRecordMark);
  // The image is copied from fFile below, so written blocks have to reach it first.
  stream.flush(false);
  // The fill value survives in the first byte alone, as the copy overwrites the rest.
  std::vector<uint8_t> bytes(1 + VorFuzzFileSeams::FNextSpace - kRecordMark, formatByte);
  std::memcpy(bytes.data() + 1, stream.fFile.data() + kRecordMark, VorFuzzFileSeams::FNextSpace - kRecordMark);
  stream.close();
  VorFuzzFileSeams::FStream = nullptr;
  return bytes;
}
