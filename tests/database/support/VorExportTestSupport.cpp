// VorExportTestSupport.cpp: the byte stream, the record filter and the
// class with a set member of chosen elements.
#include "database/support/VorExportTestSupport.h"

#include <cstring>

#include "database/VorDatabase.h"
#include "objects/VorListMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "trees/VorIterator.h"

// --- the byte stream ----------------------------------------------------------------

void VorBytesStream::setMark(VorMark mark) {
  // A mark equal to the length is allowed, since that is where appending starts. Keeping fAt
  // within the length is what lets readChunk subtract it without wrapping.
  if (mark > bytes.size()) VorFail("Set file mark failed!");
  fAt = mark;
}

void VorBytesStream::readChunk(void* data, VorLong byteCount, VorTag) {
  // Comparing with the bytes left avoids a sum that could overflow: with 10 bytes and fAt at 8, a
  // read of 3 is refused because only 2 remain. A refused read moves nothing.
  if (byteCount < 0 || size_t(byteCount) > bytes.size() - fAt) VorFail("File read failed!");
  if (byteCount > 0) std::memcpy(data, bytes.data() + fAt, size_t(byteCount));
  fAt += VorMark(byteCount);
}

void VorBytesStream::writeChunk(const void* data, VorLong byteCount, VorTag) {
  if (byteCount < 0) VorFail("File write failed!");
  // Grows only when the write passes the end, so a write in the middle overwrites in place and
  // keeps what follows. With 12 bytes and fAt at 10, writing 4 makes the length 14.
  if (fAt + size_t(byteCount) > bytes.size()) bytes.resize(fAt + size_t(byteCount));
  if (byteCount > 0) std::memcpy(bytes.data() + fAt, data, size_t(byteCount));
  fAt += VorMark(byteCount);
}

// Only kWriteOnly empties the bytes. Any other permission keeps them and starts again at 0, which
// is how an export is read back by an import. Lists left open by an earlier use are forgotten.
void VorBytesStream::open(VorLong permission) {
  opens.push_back(permission);
  fWriting = permission == CVorDatabaseBase::kWriteOnly;
  if (fWriting) bytes.clear();
  fLists.clear();
  fAt = 0;
  fOpen = true;
}

void VorBytesStream::close() {
  ++closes;
  fOpen = false;
}

void VorBytesStream::openList(VorTag) {
  // The place of the count is remembered because its value is known only at closeList. When
  // writing, a zero holds the place.
  const VorMark mark = fAt;
  uint32_t count = 0;
  if (fWriting) {
    writeChunk(&count, 4, kVorNullTag);
  } else {
    readChunk(&count, 4, kVorNullTag);
  }
  fLists.push_back({mark, VorLong(count)});
}

void VorBytesStream::closeList() {
  if (fLists.empty()) VorFail("No list is open!");
  const List list = fLists.back();
  fLists.pop_back();
  if (!fWriting) return;
  const uint32_t count = uint32_t(list.count);
  // Copied straight into the bytes rather than through writeChunk, so fAt stays behind the last
  // item and writing goes on from there.
  std::memcpy(bytes.data() + list.mark, &count, 4);
}

void VorBytesStream::incrementListCount() {
  if (fLists.empty()) VorFail("No list is open!");
  ++fLists.back().count;
}

VorLong VorBytesStream::countItems() {
  if (fLists.empty()) VorFail("No list is open!");
  return fLists.back().count;
}

// --- the record filter ----------------------------------------------------------------

VorRecordFilter::VorRecordFilter() : CVorFilter(new VorBytesStream) {}

// The length is unknown until the object has written itself, so a zero goes first and is replaced
// afterwards. For an object of 20 stored bytes the record takes 32 bytes, and the length written
// is 32 - 4 = 28, as it leaves out its own 4 bytes.
void VorRecordFilter::writeObjectSafely(CVorPersist* object, VorULong a, VorULong b) {
  // Logged before the chosen failure, so numbers also counts writes that throw, while written does
  // not. Such a write leaves no bytes behind.
  numbers.emplace_back(a, b);
  if (failWrites.count(object->getID()) != 0) throw kVorTestFilterError;
  const VorMark start = getMark();
  writeULong(0, kVorNullTag);
  writeULong(object->getClassID(), kVorNullTag);
  writeLong(object->getID(), kVorNullTag);
  object->writeObject(this, kVorObjectStreamTag);
  const VorMark end = getMark();
  setMark(start);
  writeULong(end - start - 4, kVorNullTag);
  // Without this the next record would overwrite this one from its class ID on.
  setMark(end);
  written.push_back(object->getID());
}

void VorRecordFilter::readNextObject(TVorSwizzler<CVorPersist>& object, CVorDatabase* database,
                                     VorLong number, VorULong a, VorULong b) {
  numbers.emplace_back(a, b);
  importNumbers.push_back(number);
  modes.push_back(database->getMode());
  // Cleared first, so the caller sees null at the end of the input and after any failure below.
  object = nullptr;
  // The count before the increment is compared, so failRead = 0 fails the first read and the
  // default -1 fails none. A call that throws here has taken no bytes.
  if (reads++ == failRead) throw kVorTestFilterError;
  const VorULong left = getLength() - getMark();
  if (left == 0) return;
  const VorULong length = readULong(kVorNullTag);
  // With fewer than 4 bytes left, reading the length has already failed, so left - 4 cannot wrap.
  if (length > left - 4) VorFail("An imported record runs past the end of its input!");
  // Taken after the length item, unlike in writeObjectSafely, so the distance from here compares
  // directly with the length.
  const VorMark start = getMark();
  const VorClassID classID = readULong(kVorNullTag);
  const VorObjectID id = readLong(kVorNullTag);
  CVorSwizzler made;
  CVorPersistBase::GetByClassID(made, classID, database);
  auto* persist = dynamic_cast<CVorPersist*>(made.get());
  if (persist == nullptr) VorFail("An imported record names no class of the database!");
  TVorSwizzler<CVorPersist> hold(persist);
  persist->setID(id);
  persist->readObject(this, kVorObjectStreamTag);
  // The object is handed out only after this check, so a record that reads too much or too little
  // never reaches the importer.
  if (getMark() - start != length) VorFail("An imported record's length disagrees with its contents!");
  object = persist;
}

// --- the class with a set member --------------------------------------------------------

namespace {

// An iterator that yields the objects it was given, in order.
class VorChosenIterator : public CVorIterator {
 public:
  // The base gets no collection or range to walk, since the overrides below work on fObjects
  // alone. The list is copied with a reference to each object, so later changes to the caller's
  // vector do not show.
  explicit VorChosenIterator(const std::vector<CVorPersistBase*>& objects)
      : CVorIterator(nullptr, 0, nullptr, nullptr, kVorNullTag, nullptr, true, 0, false) {
    for (CVorPersistBase* object : objects) fObjects.emplace_back(object);
  }
  void currentObject(CVorSwizzler& object) override {
    object = fAt < fObjects.size() ? fObjects[fAt].get() : nullptr;
  }
  void nextObject(CVorSwizzler& object) override {
    // The position stops at the end, so further calls keep answering null.
    if (fAt < fObjects.size()) ++fAt;
    currentObject(object);
  }
  bool more() override { return fAt < fObjects.size(); }

 private:
  std::vector<TVorSwizzler<CVorPersistBase>> fObjects;
  size_t fAt = 0;
};

// A set of object references as the export walk sees it: type code 0xEE,
// an iterator over the chosen objects; nothing stored.
class VorChosenSetMember : public CVorMember {
 public:
  using CVorMember::CVorMember;
  VorDataType getDataType() const override { return kVorSetDataType; }
  // The value accessors from here to update answer nothing and change nothing, which leaves
  // getIterator as the only way to the elements.
  bool getDefaultValue(VorTypeCode, void*) const override { return false; }
  const void* getDefaultValuePtr() const override { return nullptr; }
  bool getValue(const void*, VorTypeCode, void*) const override { return false; }
  void* getValuePtr(const void*, VorTypeCode) const override { return nullptr; }
  bool setValue(void*, VorTypeCode, const void*) override { return false; }
  void update(void*, CVorParent*, const void*) override {}
  void getIterator(TVorSwizzler<CVorIterator>& iterator, const void* object, const CVorPersistBase*,
                   const CVorSelect*, bool, VorLong) const override {
    // Checked before counting: with a limit of 3, three iterators are made, the fourth request
    // throws and the count stays 3.
    if (VorExportThing::FIteratorLimit != 0 && VorExportThing::FIteratorsMade >= VorExportThing::FIteratorLimit)
      throw kVorTestFilterError;
    ++VorExportThing::FIteratorsMade;
    // The member's offset leads to the object's fElements vector itself, so the iterator starts
    // from what it holds at this moment.
    const auto* elements = reinterpret_cast<const std::vector<CVorPersistBase*>*>(
        static_cast<const char*>(object) + getOffset());
    iterator = new VorChosenIterator(*elements);
  }
};

}  // namespace

TVorSwizzler<CVorIterator> VorIteratorOver(const std::vector<CVorPersistBase*>& objects) {
  return TVorSwizzler<CVorIterator>(new VorChosenIterator(objects));
}

namespace {

// Built on the first call and then shared by every object and by Define. A reference is returned
// because getMembers hands out the pointer's address.
CVorRecordMember*& Record() {
  static CVorRecordMember* record = nullptr;
  if (record == nullptr) {
    auto* count = new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorExportThing::fCount),
                                                   kVorExportCountTag, "Count");
    auto* items = new TVorListMember<VorLong>(
        VorFieldOffset(&VorExportThing::fItems), VorExportThing::kMaxItems, kVorExportItemsTag, "Items",
        new TVorTypeMember<PVorLongType>(0, kVorExportItemsTag, "Item"));
    // Items takes its number of elements from Count, which stands before it in the chain below.
    items->setCountMember(count);
    record = CVorPersistBase::CreateMetadata(
        CVorRecordMember::JoinMembers(
            VorChain({new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorExportThing::fValue),
                                                       kVorExportValueTag, "Value"),
                      count, items,
                      new VorChosenSetMember(VorFieldOffset(&VorExportThing::fElements),
                                             kVorExportElementsTag, "Elements")}),
            nullptr),
        kVorExportThingID);
  }
  return record;
}

}  // namespace

// Both statics are shared by all objects and outlast a test, so a test that relies on them must
// set them first.
int VorExportThing::FIteratorsMade = 0;
int VorExportThing::FIteratorLimit = 0;

CVorRecordMember** VorExportThing::getMembers() const { return &Record(); }

void VorExportThing::New(CVorSwizzler& result) { result = new VorExportThing; }

void VorExportThing::Define(CVorDatabase* database) {
  new CVorMetaClass(kVorExportThingID, kVorPersistID, "ExportThing", Record(), &VorExportThing::New, nullptr,
                    database, false);
}
