// VorBlobTestSupport.cpp: the owner of blobs and the blob fixture.
#include "tests/values/support/VorBlobTestSupport.h"

#include <cstdlib>
#include <cstring>

#include "objects/VorRecordMember.h"
#include "runtime/VorRecyclable.h"
#include "tests/types/support/VorValueTestStream.h"
#include "values/blobs/VorBlobMember.h"
#include "values/blobs/VorBlobStringMember.h"

// Supplies what the blob tests run on: an owner whose record describes a blob, a text and a wide
// text field, a filter that keeps blob strings in a list, and a fixture with its database stream
// over a test file. Strings written through the filter are appended to the list and read back from
// its front in the same order. SetUp saves the static cache settings and TearDown restores them,
// so a test may change them freely.
CVorRecordMember** VorBlobOwner::getMembers() const {
  static CVorRecordMember* record = [] {
    CVorMember* chain = VorChain(
        {new CVorBlobMember(VorFieldOffset(&VorBlobOwner::fBlob), kBlobTag, "Blob"),
         new CVorBlobStringMember(VorFieldOffset(&VorBlobOwner::fText), kTextTag, "Text"),
         new CVorBlobUnicodeMember(VorFieldOffset(&VorBlobOwner::fWide), kWideTag, "Wide")});
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), kClassID);
  }();
  return &record;
}

VorTextFilter::VorTextFilter() : CVorFilter(new VorValueTestStream) {}

// Reading past the last item throws from at(). The stored length is handed back even when there
// are no bytes: an item written with length -1 gives null and -1.
void* VorTextFilter::readBlobString(VorLong& length, bool, VorTag) {
  const Item& item = items.at(next++);
  length = item.length;
  if (item.bytes.empty()) return nullptr;
  char* bytes = static_cast<char*>(std::malloc(item.bytes.size()));
  std::memcpy(bytes, item.bytes.data(), item.bytes.size());
  return bytes;
}

void VorTextFilter::writeBlobString(const void* data, VorLong length, VorTag tag) {
  const char* bytes = static_cast<const char*>(data);
  items.push_back({length > 0 ? std::string(bytes, size_t(length)) : std::string(), length, tag});
}

void VorBlobsTest::SetUp() {
  VorObjectsTest::SetUp();
  database.stream = &file.stream;
  fSavedCacheSize = CVorRecyclable::FCacheSize;
  fSavedReserveSize = CVorRecyclable::FReserveSize;
  fSavedCacheUsed = CVorRecyclable::FCacheUsed;
  fSavedGoal = CVorRecyclable::FRecycleGoal;
}

void VorBlobsTest::TearDown() {
  CVorRecyclable::FCacheSize = fSavedCacheSize;
  CVorRecyclable::FReserveSize = fSavedReserveSize;
  CVorRecyclable::FCacheUsed = fSavedCacheUsed;
  CVorRecyclable::FRecycleGoal = fSavedGoal;
  VorObjectsTest::TearDown();
}

// The raw pointer is valid only while the holder keeps the owner. With mark 0 the owner gets
// neither ID nor mark.
VorBlobOwner* VorBlobsTest::NewOwner(TVorSwizzler<VorBlobOwner>& holder, VorMark mark) {
  holder = new VorBlobOwner;
  holder->setParent(&database);
  if (mark != 0) {
    holder->setID(7);
    holder->setMark(mark);
  }
  return holder.get();
}

void VorBlobsTest::PutBytes(VorMark mark, const std::string& bytes) {
  file.written(mark, [&](CVorStream* s) { s->writeChunk(bytes.data(), VorLong(bytes.size()), 0); });
}

std::string VorLoadedBytes(const EVorBlob& blob) {
  if (blob.getBuffer() == nullptr) return "<none>";
  return std::string(blob.getBuffer(), size_t(blob.getLength()));
}

EVorString VorTestBlobString(const std::string& text) {
  EVorString string;
  string.setText(text.c_str(), VorLong(text.size()));
  return string;
}

EVorUnicode VorTestBlobUnicode(const std::u16string& text) {
  EVorUnicode string;
  // The length counts bytes, not characters: three UTF-16 units give 6.
  string.setText(text.c_str(), VorLong(2 * text.size()));
  return string;
}
