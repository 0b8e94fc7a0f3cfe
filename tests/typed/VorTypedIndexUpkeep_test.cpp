// Typed member indexes built over objects already stored (addIndex,
// updateIndices), typed trees rewritten by a conversion to another format,
// a 0x501 file with a Long index converted on open, and typed trees carried
// through a copy into another database.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "tests/database/support/VorDatabaseTestSupport.h"
#include "database/catalogue/VorMetaClassTable.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorOrder.h"
#include "query/VorTypedKey.h"
#include "runtime/VorFormat.h"
#include "storage/VorContainerStream.h"
#include "database/support/VorOldFormatFiles.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "storage/support/VorFileTestSupport.h"
#include "text/VorString.h"
#include "trees/VorIterator.h"
#include "typed/support/VorTypedTestSupport.h"

namespace {

constexpr VorTag kLongTag = VorTypedTag(0x5A);
constexpr VorTag kDoubleTag = VorTypedTag(0x68);

CVorIndex* NewIndex(VorTypeCode code, VorClassID owner) {
  CVorOrder order;
  order.addTag(VorTypedTag(code));
  return new CVorIndex(0x810000A0u | (VorClassID(code) << 16), owner, order);
}

class VorTypedIndexUpkeepTest : public VorTypedDatabaseTest {
 public:
  ~VorTypedIndexUpkeepTest() noexcept override {}

 protected:
  // 100 objects (every fourth of the subclass) with Long values in a
  // narrow range, so that values repeat; Double values their negatives.
  void AddHundred() {
    std::mt19937 random(100);
    for (int i = 0; i < 100; ++i) {
      const VorLong value = VorLong(random() % 30) - 10;
      TVorSwizzler<VorTypedThing> thing(i % 4 == 3 ? new VorTypedSubThing : new VorTypedThing);
      thing->fLong = value;
      thing->fDouble = -double(value) / 2;
      db->addObject(thing.get(), false, nullptr);
      fLongs.emplace(std::make_pair(value, thing->getID()), 0);
      fDoubles.emplace(std::make_pair(-double(value) / 2, thing->getID()), 0);
    }
  }
  static std::vector<VorObjectID> IDs(const std::multimap<std::pair<double, VorObjectID>, int>& model) {
    std::vector<VorObjectID> ids;
    for (const auto& entry : model) ids.push_back(entry.first.second);
    return ids;
  }
  // The objects a key of `value` on the Long member selects, in the order
  // the iterator meets them (all through the Long index).
  std::vector<VorObjectID> Selected(CVorDatabase* database, VorLong value) {
    TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kLongTag, value));
    TVorSwizzler<CVorIterator> iterator;
    database->getIterator(iterator, kVorTypedThingID, true, key.get(), nullptr, true, 0, false);
    std::vector<VorObjectID> ids;
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object))
      ids.push_back(dynamic_cast<CVorPersistBase*>(object.get())->getID());
    return ids;
  }
  std::vector<VorObjectID> ExpectedSelected(VorLong value) {
    std::vector<VorObjectID> ids;
    for (const auto& entry : fLongs)
      if (entry.first.first == value) ids.push_back(entry.first.second);
    return ids;
  }
  // The walk of the class (deep) in the order of `tag` in `database`.
  static std::vector<VorObjectID> WalkIn(CVorDatabase* database, VorTag tag) {
    CVorOrder order;
    order.addTag(tag);
    TVorSwizzler<CVorIterator> iterator;
    database->getIterator(iterator, kVorTypedThingID, true, nullptr, &order, true, 0, false);
    std::vector<VorObjectID> ids;
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object))
      ids.push_back(dynamic_cast<CVorPersistBase*>(object.get())->getID());
    return ids;
  }
  void ExpectLongIndexIn(CVorDatabase* database) {
    EXPECT_EQ(WalkIn(database, kLongTag), IDs(fLongs));
    for (VorLong value : {-10, 0, 5, 19, 20})
      EXPECT_EQ(Selected(database, value), ExpectedSelected(value)) << "value " << value;
  }

  std::multimap<std::pair<double, VorObjectID>, int> fLongs, fDoubles;
};

TEST_F(VorTypedIndexUpkeepTest, AddIndexBuildsALongIndexOverOneHundredStoredObjects) {
  Create();
  AddHundred();
  Reopen();  // the objects are on file, none in memory
  db->addIndex(kVorTypedThingID, NewIndex(0x5A, kVorTypedThingID), true);
  ExpectLongIndexIn(db.get());
  // The stored index comes back with the file.
  Reopen();
  ExpectLongIndexIn(db.get());
  // Removing the index leaves the class without an order on the member.
  db->removeIndex(kVorTypedThingID, kLongTag, true);
  EXPECT_EQ(db->getTagIndex(kVorTypedThingID, kLongTag), -1);
}

TEST_F(VorTypedIndexUpkeepTest, UpdateIndicesBuildsTheIndexesTheMetaclassesGainedOverStoredObjects) {
  Create();
  AddHundred();
  Commit();
  // The database's own table gains a Long and a Double index; the stored
  // catalogue lacks both until the upkeep runs.
  db->getMetaClassTable()->addIndex(kVorTypedThingID, NewIndex(0x5A, kVorTypedThingID), true);
  db->getMetaClassTable()->addIndex(kVorTypedThingID, NewIndex(0x68, kVorTypedThingID), true);
  EXPECT_EQ(db->getTagIndex(kVorTypedThingID, kLongTag), -1);
  db->updateIndices(kVorTypedThingID, true);
  EXPECT_GT(db->getTagIndex(kVorTypedThingID, kLongTag), 0);
  ExpectLongIndexIn(db.get());
  EXPECT_EQ(WalkIn(db.get(), kDoubleTag), IDs(fDoubles));
  Reopen();
  ExpectLongIndexIn(db.get());
  EXPECT_EQ(WalkIn(db.get(), kDoubleTag), IDs(fDoubles));
}

TEST_F(VorTypedIndexUpkeepTest, ConvertingToAnotherFormatRewritesTheTypedTreesWithTheirEntries) {
  Index(0x5A);
  Index(0x68);
  Create();
  AddHundred();
  Commit();
  // A format whose objects keep no version: every node is written again.
  VorConvertToUnversionedObjects(db.get());
  EXPECT_FALSE(db->getInputFormat()->fObjectsHaveVersion);
  // Read back from the file in the new format.
  db->revert(true, nullptr);
  ExpectLongIndexIn(db.get());
  EXPECT_EQ(WalkIn(db.get(), kDoubleTag), IDs(fDoubles));
  Reopen();
  ExpectLongIndexIn(db.get());
  EXPECT_EQ(WalkIn(db.get(), kDoubleTag), IDs(fDoubles));
}

// A class with one stored Long member, as the old file below lays it out.
constexpr VorClassID kOldLongThingID = 0x7E7E0011u;
class VorOldLongThing : public CVorPersist {
 public:
  VorClassID getClassID() const override { return kOldLongThingID; }
  CVorRecordMember** getMembers() const override { return &Members(); }
  static void New(CVorSwizzler& result) { result = new VorOldLongThing; }
  static CVorRecordMember*& Members() {
    static CVorRecordMember* record = [] {
      const VorLong offset = VorFieldOffset(&VorOldLongThing::fValue);
      return CVorPersist::CreateMetadata(
          CVorRecordMember::JoinMembers(new TVorTypeMember<PVorLongType>(offset, kLongTag, "Value"), nullptr),
          kOldLongThingID);
    }();
    return record;
  }
  VorLong fValue = 0;
};

TEST_F(VorTypedIndexUpkeepTest, A0x501FileWithALongIndexIsConvertedAndItsIndexWalked) {
  CVorMetaSwizzler meta;
  meta.setObject2(new CVorMetaClass(kOldLongThingID, kVorPersistID, "VorOldLongThing",
                                    VorOldLongThing::Members(), &VorOldLongThing::New, nullptr, nullptr, false));
  // The application describes the index the old file stores: the copy
  // that the conversion writes keeps the indexes the metaclasses describe.
  CVorMetaClassBase::SortMetaClasses();
  CVorMetaClassBase::AddIndex(kOldLongThingID, NewIndex(0x5A, kOldLongThingID), false);
  ASSERT_EQ(CVorMetaClassBase::FindByID(kOldLongThingID)->getIndexCount(), 2);
  VorOldClass root;
  root.id = kVorOldPersistID;
  root.subclasses = {kOldLongThingID};
  VorOldClass things;
  things.id = kOldLongThingID;
  things.longIndexTag = kLongTag;
  std::multimap<std::pair<VorLong, VorObjectID>, int> model;
  for (VorObjectID id = 1; id <= 24; ++id) {
    const VorLong value = VorLong((id * 7) % 11) - 5;
    things.objects.push_back(id);
    things.longValues.push_back(value);
    model.emplace(std::make_pair(value, id), 0);
  }
  VorOldFile old;
  old.version = 0x501;
  old.nextID = 25;
  old.classes = {root, things};
  VorWriteFile(fPath, VorOldFileBytes(old), 0);
  std::vector<VorObjectID> expected;
  for (const auto& entry : model) expected.push_back(entry.first.second);
  auto walk = [&] {
    CVorOrder order;
    order.addTag(kLongTag);
    TVorSwizzler<CVorIterator> iterator;
    db->getIterator(iterator, kOldLongThingID, false, nullptr, &order, true, 0, false);
    std::vector<VorObjectID> ids;
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object)) {
      auto* thing = dynamic_cast<VorOldLongThing*>(object.get());
      if (thing == nullptr) break;
      ids.push_back(thing->getID());
    }
    return ids;
  };
  db = new CVorDatabase;
  ASSERT_EQ(db->open(CVorString(fPath.c_str()), CVorDatabaseBase::kReadWrite, false), 0);
  EXPECT_EQ(db->getFileVersion(), 0x600u);
  EXPECT_EQ(db->getObjectCount(kOldLongThingID, false), 24);
  EXPECT_GT(db->getTagIndex(kOldLongThingID, kLongTag), 0);
  EXPECT_EQ(walk(), expected);
  // A key on the member finds the objects of its value through the index.
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kLongTag, -5));
  CVorSwizzler found;
  db->findObject(found, kOldLongThingID, false, key.get(), -1);
  ASSERT_NE(found.get(), nullptr);
  EXPECT_EQ(dynamic_cast<VorOldLongThing*>(found.get())->fValue, -5);
  Reopen();
  EXPECT_EQ(walk(), expected);
  db->close(false);
  db = nullptr;
}

TEST_F(VorTypedIndexUpkeepTest, ACopyIntoAnotherDatabaseCarriesTheTypedTrees) {
  Index(0x5A);
  Index(0x68);
  Create();
  AddHundred();
  Commit();
  TVorSwizzler<CVorDatabase> target(new CVorDatabase);
  const std::string targetPath = fDir + "/copy.vor";
  ASSERT_EQ(target->open(CVorString(targetPath.c_str()), CVorDatabaseBase::kReadWrite, true), 0);
  TVorSwizzler<CVorIterator> iterator;
  db->clone(target.get(), iterator, 1000);
  EXPECT_EQ(iterator, nullptr) << "the copy reached the end";
  ExpectLongIndexIn(target.get());
  EXPECT_EQ(WalkIn(target.get(), kDoubleTag), IDs(fDoubles));
  target->close(false);
  target = new CVorDatabase;
  ASSERT_EQ(target->open(CVorString(targetPath.c_str()), CVorDatabaseBase::kReadWrite, false), 0);
  ExpectLongIndexIn(target.get());
  EXPECT_EQ(WalkIn(target.get(), kDoubleTag), IDs(fDoubles));
  target->close(false);
}

}  // namespace
