// List members: only the used entries are walked and stored, file space is
// kept for all of them, and counts and indexes from outside are refused
// before they reach past the array.
#include "objects/VorListMember.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"

namespace {

struct Entry {
  VorLong id;
  VorShort value;
};

// A node-like object: a count, then 32 entries, then a guard word that no
// walk may reach.
struct Node {
  VorShort count;
  Entry entries[32];
  VorLong guard;
};

constexpr VorTag kCountTag = VorFourCC('V', 'N', 'c', 'n');
constexpr VorTag kListTag = VorFourCC('V', 'N', 'e', 't');

// The count member, then the list of entries, each a record of an ID and a
// value; the list is linked to the count after the record is complete.
class NodeRecord {
 public:
  NodeRecord() {
    auto* entry = new CVorRecordMember(
        VorChain({new TVorTypeMember<PVorLongType>(offsetof(Entry, id), 0x5AC10000u, "ID"),
                  new TVorTypeMember<PVorShortType>(offsetof(Entry, value), 0x56C00001u, "Value")}),
        kVorNullTag, "Entry");
    count = new TVorTypeMember<PVorShortType>(offsetof(Node, count), kCountTag, "Entry Count");
    list = new TVorListMember<Entry>(offsetof(Node, entries), 32, kListTag, "Entry", entry);
    record.reset(new CVorRecordMember(VorChain({count, list}), 0x1234, "Node"));
    list->setCountMember(count);
  }

  std::unique_ptr<CVorRecordMember> record;
  CVorMember* count;
  CVorListMember* list;
};

Node Filled(VorShort used) {
  Node node{};
  node.count = used;
  for (int i = 0; i < 32; ++i) node.entries[i] = Entry{100 + i, VorShort(i)};
  node.guard = 0x600DF00D;
  return node;
}

TEST(VorListMember, ThreeOfThirtyTwoEntriesAreWrittenButAllThirtyTwoAreReserved) {
  NodeRecord node;
  Node object = Filled(3);
  VorLong length = 0;
  EXPECT_TRUE(node.list->getCount(&object, &length));
  EXPECT_EQ(length, 3);
  EXPECT_EQ(node.list->getFileLength(&object, nullptr), 32 * 6);
  EXPECT_EQ(node.record->getFileLength(&object, nullptr), 2 + 32 * 6);

  VorTestFile file;
  VorTestFile::Bytes bytes = file.written(0, [&](CVorStream* s) { node.record->writeObject(&object, s); });
  EXPECT_EQ(bytes, (VorTestFile::Bytes{3, 0, 100, 0, 0, 0, 0, 0, 101, 0, 0, 0, 1, 0, 102, 0, 0, 0, 2, 0}));

  Node back{};
  back.guard = 0x600DF00D;
  EXPECT_EQ(file.read(200, bytes, [&](CVorStream* s) { node.record->readObject(&back, s, nullptr); }),
            bytes.size());
  EXPECT_EQ(back.count, 3);
  EXPECT_EQ(back.entries[2].id, 102);
  EXPECT_EQ(back.entries[3].id, 0);  // not stored, not read
}

TEST(VorListMember, AStoredCountOutsideTheArrayIsRefused) {
  NodeRecord node;
  VorTestFile file;
  for (VorShort stored : {VorShort(33), VorShort(-1), VorShort(0x7FFF)}) {
    SCOPED_TRACE(stored);
    Node object = Filled(0);
    VorTestFile::Bytes bytes{uint8_t(stored & 0xFF), uint8_t((stored >> 8) & 0xFF)};
    bytes.resize(2 + 40 * 6, 0x41);
    EXPECT_EQ(VorFailureMessage([&] {
                file.read(0, bytes, [&](CVorStream* s) { node.record->readObject(&object, s, nullptr); });
              }),
              "OS Error!");
    EXPECT_EQ(object.guard, 0x600DF00D);
    EXPECT_EQ(object.entries[0].id, 100);  // no entry was read
  }
  // The same holds for a count that got out of range in memory.
  Node object = Filled(40);
  EXPECT_EQ(VorFailureMessage([&] { file.written(0, [&](CVorStream* s) { node.list->writeObject(&object, s); }); }),
            "OS Error!");
  EXPECT_EQ(VorFailureMessage([&] { node.list->resetValue(&object, nullptr); }), "OS Error!");
  EXPECT_EQ(object.entries[0].id, 100);  // reset refused before any entry
  EXPECT_EQ(object.guard, 0x600DF00D);
}

TEST(VorListMember, SingleEntriesAndTheirValuesCheckTheIndex) {
  NodeRecord node;
  Node object = Filled(3);
  VorShort value = 0;
  EXPECT_TRUE(node.list->getEntryValue(&object, 31, 0x56C00001u, kVorShortType, &value));
  EXPECT_EQ(value, 31);
  VorShort seven = 7;
  EXPECT_TRUE(node.list->setEntryValue(&object, 1, 0x56C00001u, kVorShortType, &seven));
  EXPECT_EQ(object.entries[1].value, 7);
  // A tag the entry record does not have: the caller falls back to the object.
  EXPECT_FALSE(node.list->getEntryValue(&object, 1, 0x99, kVorShortType, &value));
  for (VorLong bad : {VorLong(-1), VorLong(32), VorLong(1000)}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(VorFailureMessage([&] { node.list->getEntryValue(&object, bad, 0x56C00001u, kVorShortType, &value); }),
              "OS Error!");
    EXPECT_EQ(VorFailureMessage([&] { node.list->setEntryValue(&object, bad, 0x56C00001u, kVorShortType, &seven); }),
              "OS Error!");
  }

  VorTestFile file;
  auto bytes = file.written(0, [&](CVorStream* s) { node.list->writeEntry(&object, nullptr, 2, s); });
  EXPECT_EQ(bytes, (VorTestFile::Bytes{102, 0, 0, 0, 2, 0}));
  Node back = Filled(3);
  bytes = {0x11, 0, 0, 0, 0x22, 0};
  file.read(100, bytes, [&](CVorStream* s) {
    alignas(8) char unused[8];  // the tree context is not used
    node.list->readEntry(&back, nullptr, *reinterpret_cast<CVorDoDBVerb*>(unused), 31, s, 0);
  });
  EXPECT_EQ(back.entries[31].id, 0x11);
  EXPECT_EQ(back.entries[31].value, 0x22);
  EXPECT_EQ(VorFailureMessage([&] { node.list->writeEntry(&object, nullptr, 32, &file.stream); }), "OS Error!");
  EXPECT_EQ(back.guard, 0x600DF00D);
}

TEST(VorListMember, WithoutACountMemberEverySlotIsUsed) {
  auto* entry = new TVorTypeMember<PVorShortType>(0, 0x56C00001u, "Value");
  CVorListMember list(0, 2, 4, kListTag, "Values", entry);
  VorShort values[4] = {1, 2, 3, 4};
  VorLong count = 0;
  EXPECT_FALSE(list.getCount(values, &count));
  EXPECT_EQ(count, 4);
  VorTestFile file;
  EXPECT_EQ(file.written(0, [&](CVorStream* s) { list.writeObject(values, s); }),
            (VorTestFile::Bytes{1, 0, 2, 0, 3, 0, 4, 0}));
  // The list's value is the address of its first entry.
  void* address = nullptr;
  EXPECT_TRUE(list.getValue(values, kVorListType, &address));
  EXPECT_EQ(address, values);
  EXPECT_FALSE(list.getValue(values, kVorLongType, &address));
  EXPECT_EQ(list.getDataType(), 0xD0C0);
  EXPECT_EQ(list.entryAddress(values, 3), &values[3]);
}

}  // namespace
