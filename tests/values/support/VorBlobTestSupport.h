// VorBlobTestSupport.h: an owner of blobs and a fixture for the blob tests.
//
//   VorBlobOwner   a persistent class with a blob, a blob-string and a
//                  blob-Unicode field, described by the blob members
//   VorTextFilter  a filter stream that carries blob strings as items of
//                  its own (the library's filter reads and writes none)
//   VorBlobsTest   the persistent-object doubles (VorObjectsTest) with the
//                  database's file stream over a file in memory, owners made
//                  in that database, and the memory budget put back after
//                  each test
#ifndef VOR_TESTS_VALUES_SUPPORT_VORBLOBTESTSUPPORT_H
#define VOR_TESTS_VALUES_SUPPORT_VORBLOBTESTSUPPORT_H

#include <string>
#include <vector>

#include "objects/VorPersist.h"
#include "storage/VorFilter.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "values/blobs/VorBlob.h"
#include "values/blobs/VorBlobString.h"

class VorBlobOwner : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x0B10B000u;
  static constexpr VorTag kBlobTag = 0xE2C00001u;
  static constexpr VorTag kTextTag = 0x98C00002u;
  static constexpr VorTag kWideTag = 0xB8C00003u;

  EVorBlob fBlob{this, false};
  EVorString fText{this, false};
  EVorUnicode fWide{this, false};

  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override;
};

class VorTextFilter : public CVorFilter {
 public:
  struct Item {
    std::string bytes;
    VorLong length;
    VorTag tag;
  };
  VorTextFilter();
  ~VorTextFilter() noexcept override {}

  void readNextObject(TVorSwizzler<CVorPersist>&, CVorDatabase*, VorLong, VorULong, VorULong) override {}
  // Gives the next item's bytes (malloc'ed; null for an empty item).
  void* readBlobString(VorLong& length, bool flag, VorTag tag) override;
  void writeBlobString(const void* data, VorLong length, VorTag tag) override;

  std::vector<Item> items;  // written, or to be read, in order
  size_t next = 0;
};

class VorBlobsTest : public VorObjectsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new owner held by `holder`, in the test database; stored at `mark`
  // when it is not 0 (then with ID 7).
  VorBlobOwner* NewOwner(TVorSwizzler<VorBlobOwner>& holder, VorMark mark = 0);
  // Bytes of the file.
  std::vector<uint8_t> FileBytes(VorMark mark, size_t count) {
    return VorFileBytes(file.stream, mark, count);
  }
  // Puts `bytes` into the file at `mark`.
  void PutBytes(VorMark mark, const std::string& bytes);

  VorTestFile file;

 private:
  VorLong fSavedCacheSize = 0;
  VorLong fSavedReserveSize = 0;
  VorLong fSavedCacheUsed = 0;
  VorLong fSavedGoal = 0;
};

// A blob string without owner holding `text` with its terminator (the
// empty text: no bytes).
EVorString VorTestBlobString(const std::string& text);
EVorUnicode VorTestBlobUnicode(const std::u16string& text);

// The blob's loaded bytes as a string of `getLength()` bytes ("<none>"
// when none are loaded).
std::string VorLoadedBytes(const EVorBlob& blob);

#endif  // VOR_TESTS_VALUES_SUPPORT_VORBLOBTESTSUPPORT_H
