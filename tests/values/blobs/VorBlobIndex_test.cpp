// The blob index: its entries' moves and copies inside one leaf, what its
// key manager answers, its purge rounds, and an application's blob index
// kept by a database over blob objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorMetaSwizzler.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "runtime/VorRecyclable.h"
#include "tests/database/support/VorCommitTestSupport.h"
#include "tests/database/support/VorDatabaseTestSupport.h"
#include "tests/database/support/VorObjectTestSupport.h"
#include "tests/fuzz/support/VorBlobIndexFuzz.h"
#include "tests/values/support/VorBlobIndexTestSupport.h"
#include "trees/VorDoDBVerb.h"
#include "values/blobs/VorBlobIndex.h"
#include "values/blobs/VorBlobObject.h"

namespace {

constexpr VorClassID kTestBlobIndexTreeID = kVorTestBlobIndexID | 0x20u;  // a member index
using TestBlobIndex = VorTestBlobIndex;

CVorMetaClass* NewIndexMeta(CVorDatabase* database) { return VorNewTestBlobIndexMeta(database); }

std::string Value(const EVorBlob& blob) {
  const char* bytes = blob.getBlob();
  return bytes == nullptr ? std::string("<none>") : std::string(bytes, size_t(blob.getLength()));
}

// Sets the process-wide order of the index operation for one test.
class OrderedOnBlob {
 public:
  OrderedOnBlob() : fSaved(CVorMetaClassBase::FSysOrder) {
    CVorOrder order;
    order.addTag(CVorBlob::kBlobTag);
    CVorMetaClassBase::FSysOrder = order;
  }
  ~OrderedOnBlob() { CVorMetaClassBase::FSysOrder = fSaved; }

 private:
  CVorOrder fSaved;
};

class VorBlobIndexLeaf : public ::testing::Test {
 public:
  ~VorBlobIndexLeaf() noexcept override {}

 protected:
  void Insert(VorLong index, VorObjectID id, const std::string& bytes) {
    node->insertBlob(verb, index, id, VorLong(bytes.size()), bytes.data(), true, false);
  }
  std::vector<std::pair<VorObjectID, std::string>> Entries() {
    std::vector<std::pair<VorObjectID, std::string>> entries;
    for (VorLong i = 0; i < node->getCount(); ++i)
      entries.push_back({node->slot(i).fID, Value(node->slot(i).fValue)});
    return entries;
  }
  OrderedOnBlob ordered;
  TVorSwizzler<TestBlobIndex> node{new TestBlobIndex};
  CVorDoDBVerb verb{nullptr, nullptr, nullptr};
};

// Entries put in and taken out at every place against a plain model: each
// slot keeps its own bytes as the others shift around it.
TEST_F(VorBlobIndexLeaf, InsertionsAndDeletionsKeepEachEntrysBytes) {
  std::vector<std::pair<VorObjectID, std::string>> model;
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int step = 0; step < 200; ++step) {
    const bool insert = model.size() < 4 || (model.size() < 30 && next() % 3 != 0);
    if (insert) {
      const VorLong at = VorLong(next() % (model.size() + 1));
      const VorObjectID id = VorObjectID(step + 1);
      std::string bytes(next() % 5 == 0 ? 0 : 1 + next() % 40, char('a' + step % 26));
      Insert(at, id, bytes);
      model.insert(model.begin() + at, {id, bytes.empty() ? "<none>" : bytes});
    } else {
      const VorLong at = VorLong(next() % model.size());
      node->deleteEntry(verb, at);
      model.erase(model.begin() + at);
    }
    ASSERT_EQ(Entries(), model) << "step " << step;
  }
  // The slots past the count hold nothing.
  for (VorLong i = node->getCount(); i < CVorBlobIndex::kCapacity; ++i)
    EXPECT_EQ(node->slot(i).fValue.getBuffer(), nullptr) << i;
}

TEST_F(VorBlobIndexLeaf, InsertBlobCopiesOrTakesOverAndObjectsWithoutBlobGetEmptyValues) {
  std::string text = "copied";
  Insert(0, 5, text);
  text[0] = 'X';
  EXPECT_EQ(Value(node->slot(0).fValue), "copied") << "a copy, not the caller's buffer";
  EXPECT_EQ(node->slot(0).fValue.getOwner(), node.get());

  char* given = static_cast<char*>(malloc(4));
  memcpy(given, "mine", 4);
  node->insertBlob(verb, 1, 6, 4, given, false, false);
  EXPECT_EQ(node->slot(1).fValue.getBuffer(), given) << "taken over";

  // An object that answers no blob under the order tag.
  TVorSwizzler<VorNestingThing> plain(new VorNestingThing(kVorObjA));
  node->insertObject(verb, 2, plain.get());
  EXPECT_EQ(node->slot(2).fValue.getLength(), 0);
  // A blob object gives a copy of its blob.
  TVorSwizzler<CVorBlob> blob(new CVorBlob);
  blob->blob().createBlob("from the object", 15);
  node->insertObject(verb, 3, blob.get());
  EXPECT_EQ(Value(node->slot(3).fValue), "from the object");
  EXPECT_NE(node->slot(3).fValue.getBuffer(), blob->blob().getBuffer());
}

TEST_F(VorBlobIndexLeaf, CloneCopiesAndAnEmptySourceLeavesTheSlot) {
  Insert(0, 1, "first");
  Insert(1, 2, "second");
  EVorBlobEntry source;
  source.fID = 9;
  source.fValue.createBlob("cloned", 6);
  node->cloneEntry(0, &source, nullptr);
  EXPECT_EQ(node->slot(0).fID, 9);
  EXPECT_EQ(Value(node->slot(0).fValue), "cloned");
  EXPECT_NE(node->slot(0).fValue.getBuffer(), source.fValue.getBuffer());
  EXPECT_EQ(Value(source.fValue), "cloned") << "the source keeps its bytes";

  EVorBlobEntry empty;
  empty.fID = 10;
  node->cloneEntry(1, &empty, nullptr);
  EXPECT_EQ(node->slot(1).fID, 10);
  EXPECT_EQ(Value(node->slot(1).fValue), "second");
}

TEST_F(VorBlobIndexLeaf, EntryValuesUnderTheOrderTagAndTheIDTag) {
  Insert(0, 42, "abc");
  char* bytes = nullptr;
  ASSERT_TRUE(node->getEntryValue(0, CVorBlob::kBlobTag, 0x01, &bytes));
  EXPECT_EQ(std::string(bytes, 3), "abc");
  const EVorBlob* blob = nullptr;
  ASSERT_TRUE(node->getEntryValue(0, CVorBlob::kBlobTag, 0xE2, &blob));
  EXPECT_EQ(blob, &node->slot(0).fValue);
  VorLong id = 0;
  ASSERT_TRUE(node->getEntryValue(0, kVorObjectIDTag, 0x5A, &id));
  EXPECT_EQ(id, 42);
}

TEST_F(VorBlobIndexLeaf, KeyManagerKeysOnTheIDAndPositionsNoBlobValue) {
  TVorSwizzler<CVorBlob> object(new CVorBlob);
  object->setID(77);
  TVorSwizzler<CVorKey> made;
  CVorBlobIndex::KeyManager(&made, kVorGetKeySelector, object.get(), nullptr, nullptr);
  auto* idKey = dynamic_cast<CVorIDKey*>(made.get());
  ASSERT_NE(idKey, nullptr);
  EXPECT_EQ(idKey->getObjectID(), 77);

  auto onBlob = [] { return new TVorTypeKey<PVorLongType>(CVorBlob::kBlobTag, 1); };
  auto onOther = [] { return new TVorTypeKey<PVorLongType>(0x5AC00099u, 1); };
  auto andKey = [](CVorKey* first, CVorKey* second) {
    auto* key = new CVorAndKey;
    key->addTerm(first, -1);
    key->addTerm(second, -1);
    return key;
  };
  struct Case {
    const char* what;
    CVorKey* key;
    bool served;
  };
  const Case cases[] = {
      {"the order itself", nullptr, false},
      {"a key on the blob", onBlob(), false},
      {"an object-ID key", new CVorIDKey(5), true},
      {"a key on another tag", onOther(), false},
      {"AND of blob and ID", andKey(onBlob(), new CVorIDKey(5)), true},
      {"AND of blob and another tag", andKey(onBlob(), onOther()), false},
  };
  for (const Case& c : cases) {
    TVorSwizzler<CVorKey> held(c.key);
    bool answer = !c.served;
    CVorBlobIndex::KeyManager(&answer, kVorCanServeSelector, c.key, nullptr, nullptr);
    EXPECT_EQ(answer, c.served) << c.what;
  }
}

// Purge rounds: values go first, round robin; the node goes only once none
// holds bytes and recycling is past its gentlest pass.
TEST_F(VorBlobIndexLeaf, PurgeRounds) {
  const VorDesperation saved = CVorRecyclable::GetDesperation();
  CVorSwizzler holder;
  VorLong goal = 1 << 30;
  // No loaded bytes at desperation 0: nothing to free, the node stays.
  CVorRecyclable::SetDesperation(kVorDesperationNone);
  EXPECT_FALSE(node->purge(holder, &goal));
  for (int i = 0; i < 3; ++i) Insert(i, i + 1, "bytes " + std::to_string(i));
  // Values without an extent are dirty and stay.
  EXPECT_FALSE(node->purge(holder, &goal));
  for (int i = 0; i < 3; ++i) EXPECT_NE(node->slot(i).fValue.getBuffer(), nullptr);
  // Clean values are dropped, but at desperation 0 the node stays.
  for (int i = 0; i < 3; ++i) node->slot(i).fValue.setDirty(false);
  EXPECT_FALSE(node->purge(holder, &goal));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(node->slot(i).fValue.getBuffer(), nullptr);
  // A busy node keeps everything.
  node->setBusy(true);
  CVorRecyclable::SetDesperation(VorDesperation(1));
  EXPECT_FALSE(node->purge(holder, &goal));
  node->setBusy(false);
  CVorRecyclable::SetDesperation(saved);
}

// The database keeps an application's blob index over blob objects: one
// entry per object in ID order, following adds, reopening and removal.
class VorBlobIndexDatabase : public VorObjectTest {
 protected:
  void SetUp() override {
    VorObjectTest::SetUp();
    fMeta = new CVorMetaSwizzler;
    fMeta->setObject2(NewIndexMeta(nullptr));
    NewIndexMeta(db);
    CVorOrder order;
    order.addTag(CVorBlob::kBlobTag);
    db->getMetaClass(CVorBlob::kClassID)->addIndex(new CVorIndex(kTestBlobIndexTreeID, CVorBlob::kClassID, order));
  }
  void TearDown() override {
    VorObjectTest::TearDown();
    delete fMeta;
    fMeta = nullptr;
  }
  CVorMetaSwizzler* fMeta = nullptr;
};

TEST_F(VorBlobIndexDatabase, FortyObjectsOneEntryEachInIDOrder) {
  std::vector<VorObjectID> ids;
  for (int i = 0; i < 40; ++i) {
    TVorSwizzler<CVorBlob> object(new CVorBlob);
    const std::string text = "text " + std::to_string((i * 17) % 40);
    object->blob().createBlob(text.data(), VorLong(text.size()));
    db->addObject(object, false, nullptr);
    ids.push_back(object->getID());
  }
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(IDs(CVorBlob::kClassID, 1), ids);

  Reopen();
  NewIndexMeta(db);
  EXPECT_EQ(IDs(CVorBlob::kClassID, 1), ids);
  TVorSwizzler<CVorPersistBase> gone = Load(CVorBlob::kClassID, ids[7]);
  ASSERT_NE(gone, nullptr);
  db->removeObject(gone, false);
  gone = nullptr;
  ids.erase(ids.begin() + 7);
  EXPECT_EQ(IDs(CVorBlob::kClassID, 1), ids);
  Reopen();
  NewIndexMeta(db);
  EXPECT_EQ(IDs(CVorBlob::kClassID, 1), ids);
}

namespace {

// What a walk over index 1 of the blob objects meets: per entry the ID,
// the entry's bytes, and the object loaded through the index with its
// blob's bytes.
struct BlobIndexVisit {
  VorObjectID id;
  std::string entry;
  VorObjectID loadedID;
  std::string loaded;
  VorMark mark;
  VorLong length;
};

VorULong VisitBlobEntry(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  auto* leaf = dynamic_cast<const TestBlobIndex*>(node);
  if (leaf == nullptr) return 0;
  TVorSwizzler<CVorPersistBase> object;
  leaf->getObject(object, index);
  auto* blob = dynamic_cast<CVorBlob*>(object.get());
  const EVorBlobEntry& entry = leaf->slot(index);
  static_cast<std::vector<BlobIndexVisit>*>(data)->push_back(
      {entry.fID, Value(entry.fValue), blob != nullptr ? blob->getID() : 0,
       blob != nullptr ? Value(blob->blob()) : "<no object>", entry.fValue.getMark(), entry.fValue.getLength()});
  return 0;
}

}  // namespace

class VorBlobIndexKept : public VorBlobIndexDatabase {
 protected:
  std::vector<BlobIndexVisit> Walk() {
    std::vector<BlobIndexVisit> visits;
    CVorSwizzler slot;
    db->doUntilObject(slot, nullptr, CVorBlob::kClassID, 1, false, &VisitBlobEntry, &visits);
    return visits;
  }
  // The texts by ID that the index is to hold.
  std::map<VorObjectID, std::string> texts;
  VorObjectID AddBlob(const std::string& text) {
    TVorSwizzler<CVorBlob> object(new CVorBlob);
    object->blob().createBlob(text.data(), VorLong(text.size()));
    db->addObject(object, false, nullptr);
    texts[object->getID()] = text;
    return object->getID();
  }
  // Every entry holds its object's bytes, the object loaded through the
  // index holds them too, in ID order, as `texts` says.
  void ExpectTheModel(const char* when) {
    SCOPED_TRACE(when);
    const auto visits = Walk();
    ASSERT_EQ(visits.size(), texts.size());
    auto want = texts.begin();
    for (const BlobIndexVisit& v : visits) {
      EXPECT_EQ(v.id, want->first);
      EXPECT_EQ(v.entry, want->second);
      EXPECT_EQ(v.loadedID, want->first);
      EXPECT_EQ(v.loaded, want->second);
      ++want;
    }
  }
};

// Objects are loaded through the index; its values get file space and
// reach the file (read back after a reopen); a revert puts back what was
// committed, a remove takes the entry and its extent away.
TEST_F(VorBlobIndexKept, ObjectsLoadThroughItAndItsValuesFollowCommitRevertAndRemove) {
  for (int i = 0; i < 12; ++i) AddBlob("value " + std::to_string(i) + std::string(size_t(i * 9), 'x'));
  ExpectTheModel("added");
  commit();
  for (const BlobIndexVisit& v : Walk()) {
    EXPECT_NE(v.mark, 0u) << v.id << " has file space";
    EXPECT_EQ(v.length, VorLong(texts[v.id].size()));
  }
  Reopen();
  NewIndexMeta(db);
  ExpectTheModel("read back");

  // A revert throws away an add and a remove.
  const auto committed = texts;
  AddBlob("never committed");
  {
    TVorSwizzler<CVorPersistBase> gone = Load(CVorBlob::kClassID, texts.begin()->first);
    ASSERT_NE(gone, nullptr);
    db->removeObject(gone, false);
  }
  db->revert(false, nullptr);
  texts = committed;
  ExpectTheModel("reverted");

  // A removed entry's extent goes back to the file's free list.
  const BlobIndexVisit victim = Walk()[4];
  ASSERT_NE(victim.mark, 0u);
  {
    TVorSwizzler<CVorPersistBase> gone = Load(CVorBlob::kClassID, victim.id);
    ASSERT_NE(gone, nullptr);
    db->removeObject(gone, false);
  }
  texts.erase(victim.id);
  commit();
  bool freed = false;
  for (const auto& extent : VorFreeExtents(db))
    freed |= extent.first <= victim.mark && victim.mark + VorMark(victim.length) <= extent.first + extent.second;
  EXPECT_TRUE(freed) << "the entry's extent at " << victim.mark << " is free again";
  Reopen();
  NewIndexMeta(db);
  ExpectTheModel("after the remove");
}

// A node filled before it is added gives each value file space when it
// is added (the bytes then go to the file with the node), and deleting
// an entry of a stored node releases its bytes and returns its extent.
TEST_F(VorBlobIndexKept, AddingAFilledNodePlacesItsValuesAndDeletingAStoredEntryFreesThem) {
  commit();  // the file has its header
  OrderedOnBlob ordered;
  TVorSwizzler<TestBlobIndex> node(new TestBlobIndex);
  CVorDoDBVerb verb{nullptr, nullptr, nullptr};
  const std::string values[] = {"first value", "second, longer value", "third"};
  for (int i = 0; i < 3; ++i)
    node->insertBlob(verb, i, VorObjectID(2 * i + 1), VorLong(values[i].size()), values[i].data(), true, false);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(node->slot(i).fValue.getMark(), 0u);
  node->setParent(db.get());
  node->add(db.get());
  std::vector<std::pair<VorMark, VorLong>> placed;
  for (int i = 0; i < 3; ++i) {
    const EVorBlob& value = node->slot(i).fValue;
    ASSERT_NE(value.getMark(), 0u) << i;
    EXPECT_GE(value.getMark(), VorMark(CVorDatabaseBase::kHeaderLength));
    placed.push_back({value.getMark(), value.getLength()});
  }
  std::sort(placed.begin(), placed.end());
  for (size_t i = 1; i < placed.size(); ++i)
    EXPECT_LE(placed[i - 1].first + VorMark(placed[i - 1].second), placed[i].first) << "extents overlap";
  // The node's commit writes the values where they were placed.
  node->commit(db->getFileStream(), true, false, false);
  EXPECT_FALSE(node->slot(0).fValue.isDirty());
  commit();
  const VorHeaderBytes file = VorReadFile(path("catalogue.db"));
  for (int i = 0; i < 3; ++i) {
    const EVorBlob& value = node->slot(i).fValue;
    ASSERT_LE(value.getMark() + VorMark(value.getLength()), file.size()) << i;
    EXPECT_EQ(std::string(file.begin() + value.getMark(), file.begin() + value.getMark() + value.getLength()),
              values[i])
        << i;
  }
  // Deleting the middle entry of the stored node: its bytes are let go
  // and its extent is given back.
  const VorMark mark = node->slot(1).fValue.getMark();
  const VorLong length = node->slot(1).fValue.getLength();
  const char* bytes = node->slot(1).fValue.getBuffer();
  ASSERT_NE(bytes, nullptr);
  node->deleteEntry(verb, 1);
  for (VorLong i = 0; i < CVorBlobIndex::kCapacity; ++i) EXPECT_NE(node->slot(i).fValue.getBuffer(), bytes) << i;
  EXPECT_EQ(node->getCount(), 2);
  EXPECT_EQ(Value(node->slot(1).fValue), values[2]);
  bool freed = false;
  for (const auto& extent : VorFreeExtents(db))
    freed |= extent.first <= mark && mark + VorMark(length) <= extent.first + extent.second;
  EXPECT_TRUE(freed) << "the extent at " << mark << " is free again";
  node->remove(db.get());
  node->setParent(nullptr);
}

// The fuzz body over the engine's own records in every format, and over
// their truncations and single-byte changes: read or refused, never a crash
// (the body aborts on a broken invariant).
TEST(VorBlobIndexRecords, ReadFromOutsideBytes) {
  for (uint8_t format = 0; format < 4; ++format) {
    for (int count : {0, 1, 5, 32}) {
      std::vector<uint8_t> record = VorFuzzBlobIndexRecord(format, count);
      EXPECT_EQ(VorFuzzBlobIndexRead(record.data(), record.size()), 1) << int(format) << " " << count;
      // VOR_BLOB_INDEX_SEEDS=<folder> writes these records as the fuzz seeds.
      if (const char* folder = std::getenv("VOR_BLOB_INDEX_SEEDS")) {
        const std::string name = std::string(folder) + "/seed-" + std::to_string(format) + "-" + std::to_string(count);
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(record.data()),
                                                    std::streamsize(record.size()));
      }
    }
    std::vector<uint8_t> record = VorFuzzBlobIndexRecord(format, 3);
    // The missing bytes of a cut record read as zeros: read or refused.
    for (size_t cut = 1; cut < record.size(); ++cut) {
      const int read = VorFuzzBlobIndexRead(record.data(), cut);
      EXPECT_TRUE(read == 0 || read == 1) << cut;
    }
    for (size_t at = 1; at < record.size(); ++at) {
      std::vector<uint8_t> changed = record;
      changed[at] = 0xFF;
      const int read = VorFuzzBlobIndexRead(changed.data(), changed.size());
      EXPECT_TRUE(read == 0 || read == 1);
    }
  }
}

// Counts outside the room and blob places outside the file are refused;
// a place inside it reads.
TEST(VorBlobIndexRecords, DamagedCountsAndPlacesAreRefused) {
  for (uint8_t format = 0; format < 4; ++format) {
    const size_t markSize = (format & 1) ? 8 : 4;
    std::vector<uint8_t> record = VorFuzzBlobIndexRecord(format, 3);
    const std::vector<uint8_t> four = VorFuzzBlobIndexRecord(format, 4);
    size_t at = 1;
    while (record[at] == four[at]) ++at;  // the count, the first byte that differs
    for (int count : {33, -1, 0x7FFF}) {
      std::vector<uint8_t> damaged = record;
      damaged[at] = uint8_t(count & 0xFF);
      damaged[at + 1] = uint8_t((count >> 8) & 0xFF);
      EXPECT_EQ(VorFuzzBlobIndexRead(damaged.data(), damaged.size()), 0) << int(format) << " " << count;
    }
    // Entry 0: ID, mark, length.
    const size_t mark = at + 2 + 4;
    const size_t length = mark + markSize;
    struct Case {
      uint8_t mark;
      int32_t length;
      int read;
    };
    for (const Case& c : {Case{16, 4, 1}, Case{16, 1 << 30, 0}, Case{16, -1, 0}, Case{250, 4000, 0}}) {
      std::vector<uint8_t> damaged = record;
      damaged[mark] = c.mark;
      for (int k = 0; k < 4; ++k) damaged[length + k] = uint8_t(uint32_t(c.length) >> (8 * k));
      EXPECT_EQ(VorFuzzBlobIndexRead(damaged.data(), damaged.size()), c.read)
          << int(format) << " " << int(c.mark) << " " << c.length;
    }
  }
}

}  // namespace
