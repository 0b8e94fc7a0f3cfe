// VorEntryFuzz.cpp: single ID-leaf entries read from outside bytes.
#include "tests/fuzz/support/VorEntryFuzz.h"

#include <cstdlib>
#include <cstring>

#include "objects/VorMetaClass.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "storage/VorStream.h"
#include "trees/VorDoDBVerb.h"
#include "trees/VorHead.h"
#include "trees/VorIDIndex.h"
#include "trees/VorIDList.h"
#include "trees/VorIDSwizzledIndex.h"

namespace {

enum Kind { kIndex, kList, kSwizzled };

Kind KindOf(uint8_t byte) { return (byte & 3) == 3 ? kIndex : Kind(byte & 3); }

// The class of the entries' objects: a Long and a Short.
class FuzzThing : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x0F0F0F21u;
  VorLong fValue = 0;
  VorShort fSmall = 0;

  static void New(CVorSwizzler& result) { result = new FuzzThing; }
  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override {
    static CVorRecordMember* record = Describe();
    return &record;
  }

 private:
  static CVorRecordMember* Describe() {
    FuzzThing p;
    const char* base = reinterpret_cast<const char*>(static_cast<const CVorPersistBase*>(&p));
    CVorMember* value = new TVorTypeMember<PVorLongType>(
        VorLong(reinterpret_cast<const char*>(&p.fValue) - base), 0x5AC00021u, "Value");
    value->setNext(new TVorTypeMember<PVorShortType>(VorLong(reinterpret_cast<const char*>(&p.fSmall) - base),
                                                     0x56C00021u, "Small"));
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(value, nullptr), kClassID);
  }
};

// Registered once in the global table and kept for the life of the
// process (reachable, so no leak is reported).
void RegisterThing() {
  static CVorMetaSwizzler* holder = [] {
    auto* made = new CVorMetaSwizzler;
    made->setObject2(new CVorMetaClass(FuzzThing::kClassID, kVorPersistID, "FuzzThing",
                                       *FuzzThing().getMembers(), &FuzzThing::New, nullptr, nullptr, false));
    return made;
  }();
  (void)holder;
}

struct FuzzFormat : CVorFormat {
  FuzzFormat() : CVorFormat(0, 0x600, false, true, true, true, 16, 8, 4, 4, 4) {}
};

// A filter stream in memory as an import reads it: the bytes one after
// another, the current tag naming the class of the next object. Reading
// past the end fails as a file read does.
class FuzzEntryStream : public CVorStream {
 public:
  FuzzEntryStream(CVorFormat* format, VorTag currentTag) : fTag(currentTag) {
    setInputFormat(format);
    setOutputFormat(format);
  }
  VorClassID getClassID() const override { return 0x66757A7Au; }
  VorMark getMark() const override { return VorMark(fAt); }
  void setMark(VorMark mark) override { fAt = mark; }
  bool isFilterStream() const override { return true; }
  VorTag getCurrentTag() override { return fTag; }
  void readChunk(void* data, VorLong byteCount, VorTag) override {
    if (byteCount < 0 || size_t(byteCount) > bytes.size() - fAt) VorFail("File read failed!");
    if (byteCount > 0) std::memcpy(data, bytes.data() + fAt, size_t(byteCount));
    fAt += size_t(byteCount);
  }
  void writeChunk(const void* data, VorLong byteCount, VorTag) override {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + byteCount);
  }
  // The next byte of a step header; false at the end.
  bool nextByte(uint8_t& byte) {
    if (fAt >= bytes.size()) return false;
    byte = bytes[fAt++];
    return true;
  }

  std::vector<uint8_t> bytes;

 private:
  VorTag fTag;
  size_t fAt = 0;
};

TVorSwizzler<CVorCollection> NewLeaf(Kind kind) {
  CVorSwizzler made;
  if (kind == kIndex) CVorIDIndex::New(made);
  else if (kind == kList) CVorIDList::New(made);
  else CVorIDSwizzledIndex::New(made);
  return TVorSwizzler<CVorCollection>(static_cast<CVorCollection*>(made.get()));
}

VorObjectID EntryID(CVorCollection* leaf, Kind kind, VorLong index) {
  if (kind == kIndex) return static_cast<EVorEntryDirect*>(leaf->getEntry(index))->fID;
  if (kind == kList) return static_cast<EVorEntryIndirect*>(leaf->getEntry(index))->fID;
  return static_cast<EVorEntrySwizzled*>(leaf->getEntry(index))->fID;
}

void CheckLeaf(CVorCollection* leaf, Kind kind) {
  if (leaf->getCount() < 0 || leaf->getCount() > leaf->getMaxCount()) std::abort();
  if (leaf->isBusy()) std::abort();
  if (kind != kIndex) return;
  for (VorLong i = 0; i < leaf->getCount(); ++i) {
    CVorPersistBase* object = static_cast<EVorEntryDirect*>(leaf->getEntry(i))->fPointer.get();
    if (object != nullptr && (object->getParent() != leaf || (object->getFlags() & 0x1800) != 0x1000))
      std::abort();
  }
}

// Writes every entry of the leaf, one after another.
std::vector<uint8_t> WrittenEntries(CVorCollection* leaf, CVorFormat* format) {
  FuzzEntryStream stream(format, FuzzThing::kClassID);
  for (VorLong i = 0; i < leaf->getCount(); ++i) leaf->writeEntry(i, &stream);
  return stream.bytes;
}

}  // namespace

int VorFuzzEntryRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  RegisterThing();
  const Kind kind = KindOf(data[0]);
  FuzzFormat format;
  FuzzEntryStream stream(&format, (data[0] & 4) == 0 ? FuzzThing::kClassID : 0x0F0F0F22u);
  stream.bytes.assign(data + 1, data + size);
  TVorSwizzler<CVorCollection> leaf = NewLeaf(kind);
  EVorHead head;
  CVorDoDBVerb verb(nullptr, &head, nullptr);
  int steps = 0;
  uint8_t indexByte = 0, modeByte = 0;
  while (stream.nextByte(indexByte) && stream.nextByte(modeByte)) {
    const VorLong index = VorLong(indexByte % 36) - 2;
    // A full root leaf would split into a tree; the splitting has its own
    // tests, and this leaf has no owner to hold the new root.
    if (leaf->getCount() == leaf->getMaxCount() && !(kind == kIndex && modeByte == 2 && index < leaf->getCount()))
      break;
    try {
      leaf->readEntry(verb, index, &stream, modeByte);
    } catch (int code) {
      if (code != -3) std::abort();
      CheckLeaf(leaf, kind);
      break;
    }
    CheckLeaf(leaf, kind);
    ++steps;
  }
  // The entries read travel again: written, read back at the end one after
  // another, and written once more, they give the same IDs and bytes.
  std::vector<uint8_t> first = WrittenEntries(leaf, &format);
  FuzzEntryStream again(&format, FuzzThing::kClassID);
  again.bytes = first;
  TVorSwizzler<CVorCollection> copy = NewLeaf(kind);
  try {
    for (VorLong i = 0; i < leaf->getCount(); ++i) copy->readEntry(verb, i, &again, 1);
  } catch (int) {
    std::abort();
  }
  if (copy->getCount() != leaf->getCount() || again.getMark() != first.size()) std::abort();
  for (VorLong i = 0; i < leaf->getCount(); ++i)
    if (EntryID(copy, kind, i) != EntryID(leaf, kind, i)) std::abort();
  if (WrittenEntries(copy, &format) != first) std::abort();
  return steps;
}

std::vector<uint8_t> VorFuzzEntrySteps(uint8_t kindByte, int count) {
  RegisterThing();
  const Kind kind = KindOf(kindByte);
  FuzzFormat format;
  FuzzEntryStream stream(&format, FuzzThing::kClassID);
  stream.bytes.push_back(kindByte);
  TVorSwizzler<CVorCollection> source = NewLeaf(kind);
  EVorHead head;
  CVorDoDBVerb verb(nullptr, &head, nullptr);
  for (int i = 0; i < count && i < 32; ++i) {
    TVorSwizzler<FuzzThing> object(new FuzzThing);
    object->setID(10 * (i + 1));
    object->fValue = 1000 + i;
    object->fSmall = VorShort(i);
    source->insertObject(verb, i, object);
    stream.bytes.push_back(uint8_t(i + 2));  // index i
    stream.bytes.push_back(1);               // insert
    source->writeEntry(i, &stream);
  }
  return stream.bytes;
}
