// VorBlobFuzz.cpp: reading blob records and blob bytes from outside bytes.
#include "tests/fuzz/support/VorBlobFuzz.h"

#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorFreeListSeams.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorFormat.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "types/VorType.h"
#include "values/VorBlob.h"
#include "values/VorBlobArray.h"
#include "values/VorBlobMember.h"
#include "values/VorBlobString.h"
#include "values/VorBlobStringMember.h"

namespace {

constexpr VorMark kRecordMark = 16;
constexpr VorTag kArrayTag = 0xE2C00005u;
constexpr size_t kRoom = 256;

template <class C, class F>
VorLong Offset(F C::*field) {
  return VorTestOffset(field);
}

class FuzzBlobOwner : public CVorPersist {
 public:
  EVorBlob fBlob{this, false};
  EVorString fText{this, false};
  EVorUnicode fWide{this, false};
  EVorBlob fRecorded{this, false};
  EVorBlobArrayBase fArray{this, false};

  CVorRecordMember** getMembers() const override {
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

struct FuzzFormat : CVorFormat {
  explicit FuzzFormat(uint8_t byte)
      : CVorFormat(0, 0x600, false, true, true, true, 16, 8, (byte & 1) ? 8 : 4, 4, 4) {}
};

// The database of the run: its file stream, and file space at the end of
// the file for the seed's blobs.
CVorMemoryContainerStream* gStream = nullptr;
VorMark gNextSpace = 0;

class SeamScope {
 public:
  SeamScope() : fDatabase(VorGetDatabaseSeams()), fFreeList(VorGetFreeListSeams()) {
    VorDatabaseSeams& database = VorGetDatabaseSeams();
    database = VorDatabaseSeams{};
    database.objectChanged = [](CVorDatabase*, CVorPersistBase*, unsigned char) {};
    database.getFileStream = [](CVorDatabase*) -> CVorContainerStream* { return gStream; };
    // While gNextSpace is 0 (reading outside bytes) no space is handed out.
    VorGetFreeListSeams().getSpace = [](CVorDatabase*, VorLong length) -> VorMark {
      if (gNextSpace == 0) return 0;
      VorMark mark = gNextSpace;
      gNextSpace += VorMark((length + 7) & ~7);
      return mark;
    };
  }
  ~SeamScope() {
    VorGetDatabaseSeams() = fDatabase;
    VorGetFreeListSeams() = fFreeList;
  }

 private:
  VorDatabaseSeams fDatabase;
  VorFreeListSeams fFreeList;
};

// A broken invariant aborts, naming its line.
void CheckAt(bool invariant, int line) {
  if (invariant) return;
  std::fprintf(stderr, "VorBlobFuzz.cpp:%d: invariant broken\n", line);
  std::abort();
}
#define Check(invariant) CheckAt(invariant, __LINE__)

// Runs `step`; a failure must be the engine's fatal one and leave no
// cursor entered. Answers whether the step ended normally.
template <class Step>
bool Survives(Step step) {
  try {
    step();
  } catch (int code) {
    Check(code == -3);
    Check(CVorIOState::FIOState == nullptr);
    return false;
  }
  return true;
}

// Reads the object's record at kRecordMark and the loose array after it.
void ReadRecords(CVorContainerStream* stream, FuzzBlobOwner* owner, EVorBlobArrayBase& loose, VorMark mark) {
  CVorIOFocus cursor(stream, mark, kVorIORead);
  owner->readObject(stream, kVorObjectStreamTag);
  loose.readObject(stream, 0);
}

void WriteRecords(CVorContainerStream* stream, FuzzBlobOwner* owner, EVorBlobArrayBase& loose, VorMark mark) {
  CVorIOFocus cursor(stream, mark, kVorIOWrite);
  owner->writeObject(stream, kVorObjectStreamTag);
  loose.writeObject(stream, 0);
}

// A place read from the file lies inside it.
void CheckPlace(const EVorBlob& blob, VorULong fileLength) {
  Check(blob.getLength() >= 0);
  if (blob.getMark() != 0) Check(uint64_t(blob.getMark()) + uint64_t(blob.getLength()) <= fileLength);
}

void ExerciseBlob(const EVorBlob& blob, const uint8_t* data, size_t size) {
  Survives([&] {
    VorLong length = blob.getLength();
    const char* bytes = blob.getBlob();
    Check(blob.getLength() == length || bytes == nullptr);
    // The blob's own buffers end in zeros: a text there always ends.
    if (bytes != nullptr) Check(std::memchr(bytes, 0, size_t(blob.getLength()) + 1) != nullptr);
    char chunk[32];
    VorLong offset = size > 1 ? VorLong(data[1]) - 8 : 0;
    VorLong count = size > 2 ? VorLong(data[2]) % 40 - 4 : 4;
    if (count > VorLong(sizeof chunk)) count = sizeof chunk;
    blob.getBlobChunk(offset, count, chunk);
    // Text of every kind the converter reads from a blob.
    const EVorBlob* word = &blob;
    char text[48];
    Check(CVorType::Convert(kVorBlobType, &word, kVorStringType, text, sizeof text));
    Check(std::memchr(text, 0, sizeof text) != nullptr);
    char16_t wide[24];
    Check(CVorType::Convert(kVorBlobType, &word, kVorUnicodeType, wide, 24));
    const char* address = nullptr;
    Check(CVorType::Convert(kVorBlobType, &word, kVorStringPtrType, &address));
  });
}

VorTypeCode TypeCodeOf(const EVorString&) { return kVorBlobStringType; }
VorTypeCode TypeCodeOf(const EVorUnicode&) { return kVorBlobUnicodeType; }

template <class S>
void ExerciseText(const S& a, const S& b) {
  Survives([&] {
    bool less = a < b, greater = a > b, equal = a == b;
    Check(less == (b > a));
    Check(greater == (b < a));
    Check(!(equal && (less || greater)));
    Check((a <= b) == !greater);
    VorLong number = 0;
    uint8_t flag = 0;
    VorTypeCode type = TypeCodeOf(a);
    Check(CVorType::Convert(type, &a, kVorLongType, &number));
    Check(CVorType::Convert(type, &a, kVorBooleanType, &flag));
    S copy;
    Check(CVorType::Convert(type, &a, type, &copy));
    Check(int64_t(copy.getLength()) <= int64_t(a.getLength() > 0 ? a.getLength() : 0) + 2);
  });
}

}  // namespace

int VorFuzzBlobRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CVorScopedBlockQueue queue(4);
  SeamScope seams;
  gNextSpace = 0;
  VorLong used = CVorRecyclable::FCacheUsed;
  int result = 0;
  {
    FuzzFormat format(data[0]);
    std::vector<uint8_t> file(kRecordMark + size - 1, 0);
    if (size > 1) std::memcpy(file.data() + kRecordMark, data + 1, size - 1);
    CVorMemoryContainerStream stream;
    stream.setFile(file);
    stream.setInputFormat(&format);
    stream.setOutputFormat(&format);
    gStream = &stream;
    VorTestDatabase database;
    TVorSwizzler<FuzzBlobOwner> owner(new FuzzBlobOwner);
    owner->setParent(&database);
    owner->setMark(kRecordMark);
    EVorBlobArrayBase loose(owner.get(), false);
    if (Survives([&] { ReadRecords(&stream, owner.get(), loose, kRecordMark); })) {
      result = 1;
      Check(loose.getCount() >= 0 && loose.getCount() <= loose.getSlots());
      for (const EVorBlob* blob : owner->blobs) CheckPlace(*blob, stream.getLength());
      CheckPlace(loose, stream.getLength());
      for (const EVorBlob* blob : owner->blobs) ExerciseBlob(*blob, data, size);
      ExerciseBlob(loose, data, size);
      EVorString other;
      other.setText(reinterpret_cast<const char*>(data), VorLong(size < 6 ? size : 6));
      ExerciseText(owner->fText, other);
      ExerciseText(owner->fText, owner->fText);
      ExerciseText(owner->fWide, owner->fWide);
      Survives([&] {
        const char16_t* view = static_cast<const char16_t*>(owner->fText);
        if (view != nullptr) {
          size_t units = 0;
          while (view[units] != 0) ++units;
          Check(units <= size_t(owner->fText.getLength() > 0 ? owner->fText.getLength() : 0));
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
      owner->setMark(end);
      Check(Survives([&] { WriteRecords(&stream, owner.get(), loose, end); }));
      stream.flush(false);
      Check(Survives([&] { ReadRecords(&stream, again.get(), looseAgain, end); }));
      for (int i = 0; i < 5; ++i) {
        Check(again->blobs[i]->getMark() == owner->blobs[i]->getMark());
        Check(again->blobs[i]->getLength() == owner->blobs[i]->getLength());
      }
      Check(looseAgain.getCount() == loose.getCount());
      Survives([&] { Check(again->fText == owner->fText); });
    }
    stream.close();
    gStream = nullptr;
  }
  Check(CVorRecyclable::FCacheUsed == used);
  return result;
}

std::vector<uint8_t> VorFuzzBlobFile(uint8_t formatByte) {
  CVorScopedBlockQueue queue(4);
  SeamScope seams;
  FuzzFormat format(formatByte);
  CVorMemoryContainerStream stream;
  stream.setFile(std::vector<uint8_t>(1024, 0));
  stream.setOutputFormat(&format);
  gStream = &stream;
  gNextSpace = 512;
  VorTestDatabase database;
  TVorSwizzler<FuzzBlobOwner> owner(new FuzzBlobOwner);
  owner->setParent(&database);
  owner->setMark(kRecordMark);
  owner->fBlob.createBlob("blob\x00\x01", 6);
  owner->fText.setText("text", 4);
  owner->fWide.setText(u"wide", 8);
  owner->fRecorded.createBlob("rec", 3);  // no terminator
  owner->fArray.createBlob("0123456789abcdef", 16);
  owner->fArray.setDelta(8);
  owner->fArray.setCount(1);
  owner->fArray.setSlots(2);
  EVorBlobArrayBase loose(owner.get(), false);
  loose.createBlob("slots", 5);
  loose.setCount(1);
  loose.setSlots(1);
  WriteRecords(&stream, owner.get(), loose, kRecordMark);
  stream.flush(false);
  std::vector<uint8_t> bytes(1 + gNextSpace - kRecordMark, formatByte);
  std::memcpy(bytes.data() + 1, stream.fFile.data() + kRecordMark, gNextSpace - kRecordMark);
  stream.close();
  gStream = nullptr;
  return bytes;
}
