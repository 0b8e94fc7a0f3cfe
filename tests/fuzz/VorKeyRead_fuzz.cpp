// VorKeyRead_fuzz.cpp: stored keys read from random file bytes.
//
// The input: a byte choosing the stream (bit 0: a filter over the container
// stream) and the format (bit 1: an old format, 0x501), then the file.
// Keys are read one after another from mark 0 with the stream's readKey, as
// a key member or a selection would, until one read fails. Every read must
// either give a key or end in the engine's clear failure (VorFail, -3) with
// no list left open. Every key read must then answer each test object with
// a proper code, and its stored form must be stable: written, read back and
// written again it gives the same bytes, never more than its stored length,
// and the key read back answers as the key it was written from.
//
// The key classes, the blob string keys among them, are the library's own;
// one class that is not a key is added for the run. Built with
// VOR_BUILD_FUZZ (clang, libFuzzer); the test builds replay the kept inputs of corpus/VorKeyRead.
// VOR_FUZZ_TRACE=1 prints how many keys each input gave.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects/VorPersist.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "storage/VorIOState.h"
#include "text/VorString.h"
#include "tests/objects/support/VorTestRegistry.h"
#include "tests/query/support/VorKeyTestFile.h"
#include "tests/query/support/VorStoredKeyKinds.h"
#include "types/VorType.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Check(bool condition, const char* what, int line) {
  if (condition) return;
  std::fprintf(stderr, "VorKeyRead_fuzz.cpp:%d: check failed: %s\n", line, what);
  std::abort();
}
#define CHECK(condition) Check(condition, #condition, __LINE__)

struct FuzzFormat : CVorFormat {
  explicit FuzzFormat(VorULong version) : CVorFormat(0, version, false, true, true, true, 16, 8, 4, 4, 4) {}
};


// An object whose every member tag answers a small number (tag & 7 plus a
// shift), converted to the asked type where that can be done; asked for a
// text pointer (8-bit or 16-bit) it answers that number as text, so string
// keys compare real texts.
class FuzzObject : public CVorPersist {
 public:
  explicit FuzzObject(VorLong shift) : fShift(shift) {}
  bool getValue(VorTag tag, VorTypeCode type, void* value) const override {
    VorLong number = VorLong(tag & 7) + fShift;
    if (type == kVorStringPtrType || type == kVorUnicodePtrType) {
      CVorType::Convert(kVorLongType, &number, kVorNativeStringType, &fText);
      const char* narrow = fText;
      int i = 0;
      for (; narrow[i] != 0; ++i) fWide[i] = char16_t(uint8_t(narrow[i]));
      fWide[i] = 0;
      const void* text = type == kVorStringPtrType ? static_cast<const void*>(static_cast<const char*>(fText))
                                                   : static_cast<const void*>(fWide);
      std::memcpy(value, &text, sizeof text);
      return true;
    }
    return CVorType::Convert(kVorLongType, &number, type, value);
  }

 private:
  VorLong fShift;
  mutable CVorString fText;
  mutable char16_t fWide[CVorString::kSize];
};

// Not a key class: the reader must refuse it.
void MakeNotAKey(CVorSwizzler& result) { result = new FuzzObject(0); }

// Reads one key; false when the read ended in the clear failure.
bool ReadKey(CVorStream* stream, CVorMemoryContainerStream* container, TVorSwizzler<CVorKey>& key) {
  try {
    stream->readKey(key, kVorNullTag, true, kVorNullTag);
  } catch (VorCode code) {
    CHECK(code == kVorFatalError);
    CHECK(container->getListDepth() == -1);
    return false;
  }
  CHECK(container->getListDepth() == -1);
  CHECK(key != nullptr);
  return true;
}

bool IsCode(VorLong code) { return code == 0 || code == 1 || code == 2 || code == 4; }

std::vector<VorLong> Answers(const CVorKey* key) {
  std::vector<VorLong> answers;
  for (VorLong shift : {-3, 0, 2, 9}) {
    FuzzObject object(shift);
    VorLong side = -1;
    VorLong answer = key->compare(&object, -1, &side);
    CHECK(IsCode(answer));
    CHECK(side == -1 || IsCode(side));
    answers.push_back(answer);
    answers.push_back(side);
  }
  return answers;
}

Bytes Written(const CVorKey* key, bool throughFilter, CVorFormat* format) {
  CVorKeyTestFile file(Bytes(4096, 0xEE), throughFilter, format);
  VorMark end;
  {
    CVorIOFocus focus(file.container(), 0, kVorIOWrite);
    key->writeObject(file.top(), kVorNullTag);
    end = file.container()->getMark();
    CHECK(file.container()->getListDepth() == -1);
  }
  file.container()->flush(false);
  return Bytes(file.container()->fFile.begin(), file.container()->fFile.begin() + end);
}

TVorSwizzler<CVorKey> ReadBack(const Bytes& bytes, bool throughFilter, CVorFormat* format) {
  CVorKeyTestFile file(bytes, throughFilter, format);
  CVorIOFocus focus(file.container(), 0, kVorIORead);
  TVorSwizzler<CVorKey> key;
  CHECK(ReadKey(file.top(), file.container(), key));
  CHECK(file.container()->getMark() == bytes.size());
  return key;
}

// The stored form of a key read from the file is stable.
void CheckStoredForm(const CVorKey* key, bool throughFilter, CVorFormat* format) {
  Bytes first = Written(key, throughFilter, format);
  CHECK(VorLong(first.size()) <= key->getFileLength(format));
  if (!VorKeyIsStored(key) || !VorKeyReadsBack(key)) return;
  TVorSwizzler<CVorKey> again = ReadBack(first, throughFilter, format);
  Bytes second = Written(again, throughFilter, format);
  CHECK(second == first);
  CHECK(Answers(again) == Answers(ReadBack(second, throughFilter, format)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool throughFilter = (data[0] & 1) != 0;
  FuzzFormat format((data[0] & 2) != 0 ? 0x501 : 0x600);
  Bytes bytes(data + 1, data + size);

  VorTestRegistry registry;
  registry.add(0x00C100AAu, kVorPersistID, &MakeNotAKey);
  std::vector<TVorSwizzler<CVorKey>> keys;
  {
    CVorKeyTestFile file(bytes, throughFilter, &format);
    CVorIOFocus focus(file.container(), 0, kVorIORead);
    for (int i = 0; i < 8; ++i) {
      TVorSwizzler<CVorKey> key;
      if (!ReadKey(file.top(), file.container(), key)) break;
      keys.push_back(key);
    }
  }
  if (std::getenv("VOR_FUZZ_TRACE") != nullptr) std::fprintf(stderr, "%zu keys read\n", keys.size());
  for (const TVorSwizzler<CVorKey>& key : keys) {
    std::vector<VorLong> answers = Answers(key);
    TVorSwizzler<CVorKey> copy(key->clone());
    CHECK(copy != nullptr && Answers(copy) == answers);
    CheckStoredForm(key, throughFilter, &format);
  }
  return 0;
}
