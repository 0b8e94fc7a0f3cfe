// Single entries of the ID leaves: the stored bytes of the current and the
// older ID-index entry record, entries written with their objects and read
// back through the nodes' readEntry and writeEntry (insert and replace),
// the insert mode's deletions, the ID list and swizzled readers, and the
// refusals (an index outside the node, a class the database does not know),
// and damaged import bytes (the body of the VorEntryRead fuzz target).
#include "trees/VorIDLeafEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "objects/VorMetaClass.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "tests/fuzz/support/VorEntryFuzz.h"
#include "tests/support/VorFailure.h"
#include "tests/trees/support/VorTreeTestSupport.h"
#include "tests/types/support/VorValueTestStream.h"
#include "trees/VorIDIndex.h"
#include "trees/VorIDList.h"
#include "trees/VorIDSwizzledIndex.h"
#include "trees/VorTreeRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr VorTag kValueTag = 0x5AC0766Cu;

void Put32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

// An application object with one Long value.
class Thing : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x00001235u;
  VorLong fValue = 0;

  static void New(CVorSwizzler& result) { result = new Thing; }
  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override {
    static CVorRecordMember* record = CreateMetadata(
        CVorRecordMember::JoinMembers(
            new TVorTypeMember<PVorLongType>(VorFieldOffset(&Thing::fValue), kValueTag, "Value"), nullptr),
        kClassID);
    return &record;
  }
};

// A filter-like stream in memory whose current tag names the objects'
// class, as an import stream's does.
class EntryStream : public VorValueTestStream {
 public:
  explicit EntryStream(CVorFormat* format) : VorValueTestStream(true) {
    setInputFormat(format);
    setOutputFormat(format);
  }
  VorTag getCurrentTag() override { return currentTag; }
  VorTag currentTag = Thing::kClassID;
};

class VorIDLeafEntriesTest : public VorTreesTest {
 public:
  ~VorIDLeafEntriesTest() noexcept override {}

 protected:
  void SetUp() override {
    VorTreesTest::SetUp();
    thing.setObject2(new CVorMetaClass(Thing::kClassID, kVorPersistID, "Thing", *Thing().getMembers(),
                                       &Thing::New, nullptr, nullptr, false));
  }

  CVorDoDBVerb verb() { return CVorDoDBVerb(database.handle(), &head, &database); }

  TVorSwizzler<Thing> MakeThing(VorObjectID id, VorLong value) {
    TVorSwizzler<Thing> object(new Thing);
    object->setID(id);
    object->fValue = value;
    return object;
  }
  // An unstored leaf holding one Thing per (ID, value), in that order.
  TVorSwizzler<CVorIDIndex> LeafOfThings(const std::vector<std::pair<VorObjectID, VorLong>>& things) {
    TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
    CVorDoDBVerb v = verb();
    for (size_t i = 0; i < things.size(); ++i)
      leaf->insertObject(v, VorLong(i), MakeThing(things[i].first, things[i].second));
    return leaf;
  }
  // A leaf of entries with the IDs and no objects.
  template <class Leaf, class Entry>
  TVorSwizzler<Leaf> LeafOfIDs(const std::vector<VorObjectID>& ids) {
    TVorSwizzler<Leaf> leaf(new Leaf);
    for (size_t i = 0; i < ids.size(); ++i) static_cast<Entry*>(leaf->getEntry(VorLong(i)))->fID = ids[i];
    leaf->loadCount(VorShort(ids.size()));
    return leaf;
  }
  static EVorEntryDirect& Slot(CVorCollection* leaf, VorLong index) {
    return *static_cast<EVorEntryDirect*>(leaf->getEntry(index));
  }
  static Thing* ThingAt(CVorCollection* leaf, VorLong index) {
    return dynamic_cast<Thing*>(Slot(leaf, index).fPointer.get());
  }
  // The stream holding entry `index` of a leaf written with its object.
  void WriteEntry(EntryStream& stream, CVorCollection* leaf, VorLong index) {
    leaf->writeEntry(index, &stream);
  }

  EVorHead head;
  CVorMetaSwizzler thing;
};

TEST_F(VorIDLeafEntriesTest, TheCurrentRecordStoresTheIDFirstAndTheOlderOneTheMarkFirst) {
  CVorRecordMember* current = EVorEntryDirect::CreateMetadata(0, 0, "", nullptr);
  CVorRecordMember* older = EVorOldIDIndexEntry::CreateMetadata(0, 0, "", nullptr);
  struct Case {
    CVorRecordMember* record;
    VorTestFormat* format;
    std::vector<uint32_t> words;
  };
  const Case cases[] = {
      {current, &format, {0x0A0B0C0D, 0x1234}},
      {current, &format8, {0x0A0B0C0D, 0x1234, 0}},
      {older, &format, {0x1234, 0x0A0B0C0D}},
      {older, &format8, {0x1234, 0, 0x0A0B0C0D}},
  };
  for (const Case& c : cases) {
    file.stream.setOutputFormat(c.format);
    file.stream.setInputFormat(c.format);
    EVorOldIDIndexEntry entry;
    entry.fID = 0x0A0B0C0D;
    entry.fMark = 0x1234;
    Bytes expected;
    for (uint32_t word : c.words) Put32(expected, word);
    EXPECT_EQ(file.written(4096, [&](CVorStream* s) { c.record->writeObject(&entry, s); }), expected)
        << (c.record == older ? "older" : "current") << " " << c.format->fMarkSize;
    EVorOldIDIndexEntry back;
    back.fPointer = new CVorPersist;  // reading empties the in-memory pointer
    EXPECT_EQ(file.read(4096, expected, [&](CVorStream* s) { c.record->readObject(&back, s, nullptr); }),
              expected.size());
    EXPECT_EQ(back.fID, entry.fID);
    EXPECT_EQ(back.fMark, entry.fMark);
    EXPECT_EQ(back.fPointer, nullptr);
  }
  // The older record names its ID "ID  " and lists Pointer, Mark, ID.
  ASSERT_NE(older->getEmbeddedMemberByTag(0x49442020u), nullptr);
  EXPECT_EQ(older->getEmbeddedMemberByTag(kVorObjectIDTag), nullptr);
  EXPECT_EQ(older->getEmbeddedTagName(0x49442020u), std::string("ID"));
  delete current;
  delete older;
}

TEST_F(VorIDLeafEntriesTest, EntriesTravelWithTheirObjectsIntoAStoredLeaf) {
  TVorSwizzler<CVorIDIndex> source = LeafOfThings({{10, 111}, {20, 222}, {30, 333}});
  EntryStream stream(&format);
  for (VorLong i = 0; i < 3; ++i) WriteEntry(stream, source, i);
  // Each entry: its ID, then its object's Value (a filter stream carries
  // no flags word, no Identity and no marks).
  Bytes expected;
  for (uint32_t i : {1u, 2u, 3u}) {
    Put32(expected, 10 * i);
    Put32(expected, 111 * i);
  }
  EXPECT_EQ(stream.bytes, expected);

  TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
  leaf->setParent(&database);
  leaf->add(database.handle());
  CVorDoDBVerb v = verb();
  for (VorLong i = 0; i < 3; ++i) leaf->readEntry(v, i, &stream, 1);
  ASSERT_EQ(leaf->getCount(), 3);
  for (VorLong i = 0; i < 3; ++i) {
    Thing* object = ThingAt(leaf, i);
    ASSERT_NE(object, nullptr) << i;
    EXPECT_NE(object, ThingAt(source, i));  // a new object, read from the stream
    EXPECT_EQ(Slot(leaf, i).fID, 10 * (i + 1));
    EXPECT_EQ(object->getID(), 10 * (i + 1));  // the entry's, not a new one
    EXPECT_EQ(object->fValue, 111 * (i + 1));
    EXPECT_EQ(object->getParent(), leaf.get());
    EXPECT_EQ(object->getFlags() & 0x1800, 0x1000);
    // Added to the database: the entry keeps its mark, to read it back.
    EXPECT_NE(object->getMark(), 0u);
    EXPECT_EQ(Slot(leaf, i).fMark, object->getMark());
  }
  EXPECT_EQ(stream.getMark(), stream.bytes.size());
}

TEST_F(VorIDLeafEntriesTest, AnEntryWithoutIDTravelsAlone) {
  TVorSwizzler<CVorIDIndex> source = LeafOfIDs<CVorIDIndex, EVorEntryDirect>({0});
  EntryStream stream(&format);
  WriteEntry(stream, source, 0);
  EXPECT_EQ(stream.bytes, Bytes(4, 0));
  TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
  CVorDoDBVerb v = verb();
  leaf->readEntry(v, 0, &stream, 1);
  ASSERT_EQ(leaf->getCount(), 1);
  EXPECT_EQ(Slot(leaf, 0).fPointer, nullptr);
  EXPECT_EQ(stream.getMark(), 4u);
}

TEST_F(VorIDLeafEntriesTest, ReplacingAnEntryRemovesTheObjectThatWasThere) {
  TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
  leaf->setParent(&database);
  leaf->add(database.handle());
  CVorDoDBVerb v = verb();
  for (auto [id, value] : {std::pair<VorObjectID, VorLong>{10, 1}, {20, 2}, {30, 3}})
    leaf->insertObject(v, leaf->getCount(), MakeThing(id, value));
  TVorSwizzler<Thing> old(ThingAt(leaf, 1));
  const VorMark oldMark = old->getMark();
  ASSERT_NE(oldMark, 0u);

  TVorSwizzler<CVorIDIndex> source = LeafOfThings({{20, 999}});
  EntryStream stream(&format);
  WriteEntry(stream, source, 0);
  leaf->readEntry(v, 1, &stream, 2);
  ASSERT_EQ(leaf->getCount(), 3);
  Thing* now = ThingAt(leaf, 1);
  ASSERT_NE(now, nullptr);
  EXPECT_NE(now, old.get());
  EXPECT_EQ(now->fValue, 999);
  EXPECT_EQ(now->getParent(), leaf.get());
  EXPECT_EQ(Slot(leaf, 1).fMark, now->getMark());
  // The old object left the database and the leaf.
  EXPECT_EQ(old->getMark(), 0u);
  EXPECT_EQ(old->getParent(), nullptr);
  EXPECT_FALSE(old->isBusy());
  EXPECT_NE(std::find(freeList.freed.begin(), freeList.freed.end(),
                      std::pair<VorMark, VorLong>(oldMark, old->getFileLength(&format))),
            freeList.freed.end());
  EXPECT_EQ(ThingAt(leaf, 0)->fValue, 1);
  EXPECT_EQ(ThingAt(leaf, 2)->fValue, 3);
  // Mode 2 at the count inserts.
  stream.setMark(0);
  leaf->readEntry(v, 3, &stream, 2);
  EXPECT_EQ(VorLeafIDs(leaf), (std::vector<VorObjectID>{10, 20, 30, 20}));
}

TEST_F(VorIDLeafEntriesTest, InsertingDeletesTheEntriesAtTheIndexThatAreNotAboveTheNewID) {
  struct Case {
    std::vector<VorObjectID> before;
    VorLong index;
    VorObjectID id;
    std::vector<VorObjectID> after;
    VorLong newAt;
  };
  const Case cases[] = {
      {{1, 3, 5, 7}, 2, 5, {1, 3, 5, 7}, 2},  // the old 5 gives way
      {{1, 3, 4}, 1, 9, {1, 9}, 1},           // deletions empty the index
      {{1, 8, 9}, 1, 5, {1, 5, 8, 9}, 1},     // 8 is above 5: nothing deleted
      {{1, 3, 5}, 0, 9, {9, 1, 3, 5}, 0},     // at index 0 nothing is deleted
      {{1, 3, 5}, 3, 2, {1, 3, 5, 2}, 3},     // at the count nothing is there
  };
  for (const Case& c : cases) {
    TVorSwizzler<CVorIDIndex> leaf = LeafOfIDs<CVorIDIndex, EVorEntryDirect>(c.before);
    TVorSwizzler<CVorIDIndex> source = LeafOfThings({{c.id, 42}});
    EntryStream stream(&format);
    WriteEntry(stream, source, 0);
    CVorDoDBVerb v = verb();
    leaf->readEntry(v, c.index, &stream, 1);
    EXPECT_EQ(VorLeafIDs(leaf), c.after) << c.index << " " << c.id;
    for (VorLong i = 0; i < leaf->getCount(); ++i)
      EXPECT_EQ(ThingAt(leaf, i) != nullptr, i == c.newAt) << c.index << " " << c.id << " " << i;
  }
}

TEST_F(VorIDLeafEntriesTest, ListAndSwizzledEntriesTravelAsTheirIDs) {
  TVorSwizzler<CVorIDList> list = LeafOfIDs<CVorIDList, EVorEntryIndirect>({4, 8});
  TVorSwizzler<CVorIDSwizzledIndex> swizzled = LeafOfIDs<CVorIDSwizzledIndex, EVorEntrySwizzled>({4, 8});
  TVorSwizzler<Thing> cached = MakeThing(8, 1);
  static_cast<EVorEntrySwizzled*>(swizzled->getEntry(1))->fPointer = cached.get();
  for (CVorCollection* leaf : {static_cast<CVorCollection*>(list.get()), static_cast<CVorCollection*>(swizzled.get())}) {
    EntryStream stream(&format);
    leaf->writeEntry(1, &stream);
    leaf->writeEntry(0, &stream);
    Bytes expected;
    Put32(expected, 8);
    Put32(expected, 4);
    EXPECT_EQ(stream.bytes, expected);
    // Read back, each inserted at index 0: the second in front of the first.
    TVorSwizzler<CVorCollection> copy;
    VorNewNode(copy, leaf->getClassID(), nullptr);
    CVorDoDBVerb v = verb();
    copy->readEntry(v, 0, &stream, 1);
    copy->readEntry(v, 0, &stream, 1);
    EXPECT_EQ(VorLeafIDs(copy), (std::vector<VorObjectID>{4, 8}));
  }
  EXPECT_EQ(cached->getRefCount(), 2);  // the test's and the source leaf's
  EXPECT_EQ(static_cast<EVorEntrySwizzled*>(swizzled->getEntry(0))->fPointer, nullptr);
}

TEST_F(VorIDLeafEntriesTest, AnIndexOutsideTheNodeOrAnUnknownClassIsRefused) {
  TVorSwizzler<CVorIDIndex> source = LeafOfThings({{20, 5}});
  for (VorLong index : {-1, 3, 33}) {
    TVorSwizzler<CVorIDIndex> leaf = LeafOfIDs<CVorIDIndex, EVorEntryDirect>({1, 2});
    EntryStream stream(&format);
    WriteEntry(stream, source, 0);
    CVorDoDBVerb v = verb();
    VorExpectFails([&] { leaf->readEntry(v, index, &stream, 1); }, "OS Error!");
    EXPECT_EQ(VorLeafIDs(leaf), (std::vector<VorObjectID>{1, 2})) << index;
    EXPECT_FALSE(leaf->isBusy());
  }
  for (VorLong index : {-1, 32}) {
    EntryStream stream(&format);
    VorExpectFails([&] { source->writeEntry(index, &stream); }, "OS Error!");
    EXPECT_TRUE(stream.bytes.empty()) << index;
  }
  TVorSwizzler<CVorIDList> list = LeafOfIDs<CVorIDList, EVorEntryIndirect>({1, 2});
  {
    EntryStream stream(&format);
    Put32(stream.bytes, 9);
    CVorDoDBVerb v = verb();
    VorExpectFails([&] { list->readEntry(v, 3, &stream, 1); }, "OS Error!");
    EXPECT_EQ(VorLeafIDs(list), (std::vector<VorObjectID>{1, 2}));
  }
  // The class the stream names must be known.
  TVorSwizzler<CVorIDIndex> leaf(new CVorIDIndex);
  EntryStream stream(&format);
  WriteEntry(stream, source, 0);
  stream.currentTag = 0x00007777u;
  CVorDoDBVerb v = verb();
  VorExpectFails([&] { leaf->readEntry(v, 0, &stream, 1); }, "OS Error!");
  EXPECT_EQ(leaf->getCount(), 0);
}

// Import bytes: seeded steps all read and travel again; cut short,
// changed at random or random altogether they fail only through the fatal
// error (the fuzz body aborts on anything else).
TEST(VorIDLeafEntryImport, SeededStepsReadAndDamagedOnesFailOnlyClearly) {
  std::mt19937 random(15);
  for (uint8_t kind : {0, 1, 2, 3}) {
    for (int count : {0, 1, 5, 32}) {
      std::vector<uint8_t> steps = VorFuzzEntrySteps(kind, count);
      EXPECT_EQ(VorFuzzEntryRead(steps.data(), steps.size()), count) << int(kind) << " " << count;
      // A class the registry does not know is refused at the first object.
      std::vector<uint8_t> unknown = steps;
      unknown[0] |= 4;
      EXPECT_EQ(VorFuzzEntryRead(unknown.data(), unknown.size()), kind == 0 || kind == 3 ? 0 : count);
    }
    std::vector<uint8_t> steps = VorFuzzEntrySteps(kind, 6);
    for (size_t length = 1; length < steps.size(); ++length) VorFuzzEntryRead(steps.data(), length);
    for (int run = 0; run < 200; ++run) {
      std::vector<uint8_t> damaged = steps;
      for (int flips = 0; flips < 3; ++flips) damaged[1 + random() % (damaged.size() - 1)] = uint8_t(random());
      VorFuzzEntryRead(damaged.data(), damaged.size());
    }
  }
  for (int run = 0; run < 300; ++run) {
    std::vector<uint8_t> bytes(1 + random() % 200);
    for (uint8_t& b : bytes) b = uint8_t(random());
    VorFuzzEntryRead(bytes.data(), bytes.size());
  }
}

}  // namespace
