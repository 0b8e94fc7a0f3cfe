// Set members: values by type, a member without a field, locking, the
// relation operations and the iterators a set member hands out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "objects/VorIDSwizzlerMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorFormat.h"
#include "objects/VorSelect.h"
#include "query/VorTypedKey.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"
#include "tests/types/support/VorValueTestStream.h"
#include "tests/values/support/VorSetKinds.h"
#include "tests/values/support/VorSetTestSupport.h"
#include "trees/VorIDList.h"
#include "trees/VorIterator.h"
#include "values/sets/VorSetMember.h"

namespace {

// Exercises a set member, the metadata object that reads, writes, locks and relates a set field
// inside a holder, mostly on holders and elements living in a test database. Tests typically make
// a holder, fill its set through the holder's adopt, act through the holder or directly on the
// member, then compare entry IDs, counts and walked iterators with a hand-built expectation. Some
// build their own member instead, to vary its offset or relative tag. The long random test keeps a
// model beside the holder and compares the two after each step.
constexpr VorClassID kVorSetChildID = 0x7E5E0003u;
constexpr VorTag kVorSetParentTag = 0x20C00054u;

// A child that names its parent holder through an ID reference whose
// inverse is the holder's set: pointing a child at a holder puts it into
// the holder's set.
class VorSetChild : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = kVorSetChildID;
  VorClassID getClassID() const override { return kClassID; }
  // The record is built once, on the first call, and later calls return the address of the same
  // static pointer. That address does not depend on the object asked, so it stays valid after a
  // temporary child is gone.
  CVorRecordMember** getMembers() const override {
    static CVorRecordMember* record = [] {
      auto* parent = new CVorIDSwizzlerMember(VorFieldOffset(&VorSetChild::fParent), kVorSetParentTag,
                                              "Parent", kVorSetHolderID);
      // Must be the tag of the holder's set field, the one adopt and orphan are called with in
      // these tests. Together with the holder's class ID above, it ties an assignment to fParent
      // to that set.
      parent->setInverseTag(kVorSetFieldTag);
      return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(VorChain({parent}), nullptr),
                                             kClassID);
    }();
    return &record;
  }
  static void New(CVorSwizzler& result) { result = new VorSetChild; }

  // Needs its owner set before it is assigned, because the child that owns the reference is what
  // enters the holder's set.
  TVorIDSwizzler<VorSetHolder> fParent;
};

class VorSetMemberTest : public VorSetTest {
 protected:
  // The cast is unchecked, so the tag has to belong to a set member. A missing member comes
  // through as null, which several tests assert against before going on.
  static CVorSetMember* MemberOf(const VorSetHolder* holder) {
    return static_cast<CVorSetMember*>(holder->getMemberByTag(kVorSetFieldTag));
  }
  // The IDs the iterator hands out from where it stands.
  static std::vector<VorObjectID> Walk(CVorIterator* it) {
    std::vector<VorObjectID> ids;
    // A null iterator gives the same empty list as an iterator over nothing. A test that must tell
    // the two apart has to check the pointer itself.
    if (it == nullptr) return ids;
    TVorSwizzler<CVorPersistBase> object;
    // Reads the current object before stepping, so the entry the iterator stands on is part of the
    // result. The first null object ends the walk.
    it->currentObject(object);
    while (object != nullptr) {
      ids.push_back(object->getID());
      it->nextObject(object);
    }
    return ids;
  }
  // Elements of the values, each adopted by the holder's set.
  std::vector<TVorSwizzler<VorSetElement>> Fill(VorSetHolder* holder, const std::vector<VorLong>& values) {
    // The result follows the order of the values passed, not the order of the set: for {30, 10,
    // 20} in a set sorted by value, the set's first member is made[1]. Holding the elements here
    // also keeps them alive for the test. A failed adopt is reported with EXPECT_TRUE because the
    // ASSERT macros need a function that returns void.
    std::vector<TVorSwizzler<VorSetElement>> made;
    for (VorLong v : values) {
      made.push_back(Element(v));
      EXPECT_TRUE(holder->adopt(kVorSetFieldTag, made.back()));
    }
    return made;
  }
};

// --- values by type ----------------------------------------------------------------

TEST_F(VorSetMemberTest, OnlyTheSetAndPointerTypesPassTheFieldsAddress) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  CVorSetMember* member = MemberOf(owner);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->getDataType(), kVorSetDataType);
  for (VorTypeCode type : {kVorSetType, kVorPointerType}) {
    // Cleared for each type, so that an address written for the first type cannot make the second
    // one pass.
    EVorSet* address = nullptr;
    EXPECT_TRUE(member->getValue(owner.get(), type, &address)) << int(type);
    EXPECT_EQ(address, &owner->fSet) << int(type);
  }
  // Other types go through the converter, which has no rule from a set:
  // the buffer is left as it was.
  for (VorTypeCode type : {PVorLongType::FTypeCode, PVorDoubleType::FTypeCode, kVorBooleanType}) {
    unsigned char guard[16];
    // A non-zero pattern shows up a stray write, even one that writes zeros. The buffer is wider
    // than a Long, a Double or a Boolean.
    std::memset(guard, 0xA5, sizeof guard);
    EXPECT_FALSE(member->getValue(owner.get(), type, guard)) << int(type);
    for (unsigned char byte : guard) ASSERT_EQ(byte, 0xA5) << int(type);
    VorLong value = 5;
    EXPECT_FALSE(member->setValue(owner.get(), type, &value)) << int(type);
  }
}

TEST_F(VorSetMemberTest, SetValueCopiesASetAndTheDefaultIsEmpty) {
  TVorSwizzler<VorSetHolder> from = Holder(VorIDListSet());
  std::vector<TVorSwizzler<VorSetElement>> elements = Fill(from, {4, 5, 6});
  TVorSwizzler<VorSetHolder> to = Holder(VorIDListSet());
  CVorSetMember* member = MemberOf(to);
  // A set value is passed as the address of a pointer to the set. This leaves room for a null
  // pointer as a case of its own, which setValue refuses below.
  const EVorSet* source = &from->fSet;
  ASSERT_TRUE(member->setValue(to.get(), kVorSetType, &source));
  EXPECT_EQ(EntryIDs(to->fSet), EntryIDs(from->fSet));
  EXPECT_EQ(to->fSet.getCount(), 3);
  const EVorSet* none = nullptr;
  EXPECT_FALSE(member->setValue(to.get(), kVorSetType, &none));

  // Here the pointer names the destination: getDefaultValue writes the default into the set it
  // points to, so the three copied entries must vanish from the field itself.
  EVorSet* target = &to->fSet;
  ASSERT_TRUE(member->getDefaultValue(kVorSetType, &target));
  EXPECT_TRUE(EntryIDs(to->fSet).empty());
  EXPECT_EQ(to->fSet.getCount(), 0);
  EXPECT_EQ(member->getDefaultValuePtr(), &member->getDefault());
  EXPECT_EQ(member->getDefault().getObjClassID(), kVorSetElementID) << "from setRelativeInfo";
  // This member never had setRelativeInfo called, so it shows the defaults of the constructor
  // alone. No object is passed to it, so the offset 8 is not applied to anything.
  CVorSetMember fresh(8, kVorSetFieldTag, "Fresh");
  EXPECT_EQ(fresh.getDefault().getLeafClassID(), CVorIDList::kClassID);
  EXPECT_EQ(fresh.getDefault().getObjClassID(), kVorPersistID);
  EXPECT_TRUE(fresh.getDefault().countsUses());
  EXPECT_EQ(fresh.getDefault().getCount(), 0);
  unsigned char guard[8];
  std::memset(guard, 0x5A, sizeof guard);
  EXPECT_FALSE(member->getDefaultValue(PVorLongType::FTypeCode, guard));
  for (unsigned char byte : guard) EXPECT_EQ(byte, 0x5A);
}

// resetValue gives the field back its default (the member's element
// class, leaf class and order), empty, owned by the object it is reset
// for, whatever the field held before.
TEST_F(VorSetMemberTest, ResetValueGivesTheFieldItsDefaultAndItsOwner) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  CVorSetMember* member = MemberOf(owner);
  ASSERT_NE(member, nullptr);
  const EVorSet& defaults = member->getDefault();
  // Moves the field away from its default first. The check on the next line confirms that the two
  // leaf classes differ, since otherwise the test could pass with a resetValue that does nothing.
  owner->fSet.setLeafClassID(kVorTestInvertedNodeID);
  ASSERT_NE(owner->fSet.getLeafClassID(), defaults.getLeafClassID());
  owner->fSet.fOwner = nullptr;
  // The two arguments are the object holding the field and the owner the set is to have. They
  // coincide here but need not: the member without a field is given a raw buffer and a separate
  // owner.
  member->resetValue(owner.get(), owner.get());
  EXPECT_EQ(owner->fSet.getOwner(), owner.get());
  EXPECT_EQ(owner->fSet.getLeafClassID(), defaults.getLeafClassID());
  EXPECT_EQ(owner->fSet.getObjClassID(), defaults.getObjClassID());
  EXPECT_EQ(owner->fSet.getOrder(), defaults.getOrder());
  EXPECT_EQ(owner->fSet.getCount(), 0);
  // The reset set takes members like any set of the default kind.
  std::vector<TVorSwizzler<VorSetElement>> elements = Fill(owner, {3, 1});
  EXPECT_EQ(owner->fSet.getCount(), 2);
  std::vector<VorObjectID> ids{elements[0]->getID(), elements[1]->getID()};
  // The expected IDs are sorted because the reset set keeps ID order, while the elements were
  // created in the order of the values {3, 1}. No assumption about how IDs are handed out is
  // needed.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(EntryIDs(owner->fSet), ids);
}

// --- a member without a field ---------------------------------------------------------

TEST_F(VorSetMemberTest, AMemberWithoutAFieldTouchesNoMemory) {
  // Offset -1 means that there is no field. The object is therefore plain bytes: a set written at
  // that offset would spill from the byte before the buffer into it and break the pattern.
  CVorSetMember member(-1, kVorSetFieldTag, "None");
  unsigned char object[256];
  std::memset(object, 0xC3, sizeof object);
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  member.construct(object, owner);
  member.lock(object);
  member.unlock(object);
  member.add(object, db, owner);
  VorLong goal = 1 << 20;
  // Without a field, purge and revert still answer true, while commit, getValue, adopt and orphan
  // further down answer false. A caller that goes through a list of members has to expect both.
  EXPECT_TRUE(member.purge(object, &goal));
  EXPECT_TRUE(member.revert(object));
  member.resetValue(object, owner.get());
  member.update(object, owner.get(), object);
  member.convert(object, nullptr, nullptr);
  EXPECT_FALSE(member.commit(object, nullptr, true, false, false));
  EVorSet* address = nullptr;
  EXPECT_FALSE(member.getValue(object, kVorSetType, &address));
  EXPECT_EQ(member.getValuePtr(object, kVorSetType), nullptr);
  TVorSwizzler<VorSetElement> e = Element(1);
  EXPECT_FALSE(member.adopt(object, owner, e));
  EXPECT_FALSE(member.orphan(object, owner, nullptr, true));
  EXPECT_EQ(member.getRelativeCount(object, owner), 0);
  CVorSwizzler relative;
  member.getRelative(relative, object, owner);
  EXPECT_EQ(relative.get(), nullptr);
  member.remove(object, owner, db);
  for (unsigned char byte : object) ASSERT_EQ(byte, 0xC3);

  // It writes an empty set's record and reads (and drops) a stored one.
  VorValueTestStream empty;
  member.writeObject(object, &empty);
  EVorSet back(nullptr, kVorSetElementID, 0, kVorSetValueTag, false, false, false);
  back.readObject(&empty, kVorSetFieldTag);
  EXPECT_EQ(back.getCount(), 0);
  EXPECT_EQ(back.getLeafClassID(), CVorIDList::kClassID);
  VorValueTestStream stored;
  // A count is forced in without any entries, just to make the stored record recognisable, and is
  // taken back right after writing so that the owner is not left claiming seven members.
  owner->fSet.fCount = 7;
  owner->fSet.writeObject(&stored, kVorSetFieldTag);
  owner->fSet.fCount = 0;
  member.readObject(object, &stored, owner);
  // Remembers where the member stopped reading, then rewinds and lets a real set read the same
  // record. Equal positions prove that the member consumes the whole record; if it did not,
  // whatever followed in the stream would be read from the wrong place.
  const VorMark dropped = stored.getMark();
  stored.setMark(0);
  EVorSet field(nullptr, kVorSetElementID, 0, kVorNullTag, false, false, false);
  field.readObject(&stored, kVorSetFieldTag);
  EXPECT_EQ(field.getCount(), 7);
  EXPECT_EQ(dropped, stored.getMark()) << "the record is read as a field reads it";
  for (unsigned char byte : object) ASSERT_EQ(byte, 0xC3);
}

// --- locking ---------------------------------------------------------------------------

TEST_F(VorSetMemberTest, LockSavesTheStateExceptAtOffsetZero) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  CVorSetMember* member = MemberOf(owner);
  // Offset 0 takes a different path, tested at the end, so the cases here would prove nothing with
  // it.
  ASSERT_NE(member->getOffset(), 0);
  member->lock(owner.get());
  EXPECT_TRUE(owner->fSet.isLocked());
  member->unlock(owner.get());
  EXPECT_FALSE(owner->fSet.isLocked());
  // The set is already locked when lock is called. The unlock must bring back that state, not
  // simply clear the flag: the first pair of calls went from unlocked back to unlocked, this one
  // from locked back to locked.
  owner->fSet.setLocked(true);
  member->lock(owner.get());
  member->unlock(owner.get());
  EXPECT_TRUE(owner->fSet.isLocked()) << "the former state comes back";
  owner->fSet.setLocked(false);

  // At offset 0 the set is an entry of a list: never locked this way.
  CVorSetMember entry(0, kVorSetFieldTag, "Entry");
  // With offset 0 the object's address is the set's own address, so the set is passed directly.
  // Both calls must leave the flag alone: lock does not set it and unlock does not clear it.
  entry.lock(&owner->fSet);
  EXPECT_FALSE(owner->fSet.isLocked());
  owner->fSet.setLocked(true);
  entry.unlock(&owner->fSet);
  EXPECT_TRUE(owner->fSet.isLocked());
  owner->fSet.setLocked(false);
}

// --- relations --------------------------------------------------------------------------

TEST_F(VorSetMemberTest, RelationsAnswerFromTheSet) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorLongSortedSet());
  CVorSwizzler relative;
  owner->getRelative(relative, kVorSetFieldTag);
  EXPECT_EQ(relative.get(), nullptr) << "an empty set has no relative";
  EXPECT_EQ(owner->getRelativeCount(kVorSetFieldTag), 0);

  std::vector<TVorSwizzler<VorSetElement>> elements = Fill(owner, {30, 10, 20});
  EXPECT_EQ(owner->getRelativeCount(kVorSetFieldTag), 3);
  owner->getRelative(relative, kVorSetFieldTag);
  EXPECT_EQ(relative.get(), elements[1].get()) << "the first in the set's order";
  EXPECT_FALSE(owner->adopt(kVorSetFieldTag, elements[1])) << "no second entry";

  EXPECT_TRUE(owner->orphan(kVorSetFieldTag, elements[1], false));
  EXPECT_FALSE(owner->orphan(kVorSetFieldTag, elements[1], false)) << "no longer there";
  owner->getRelative(relative, kVorSetFieldTag);
  // With the 10 gone, 30 and 20 remain, and 20 is now the first in value order.
  EXPECT_EQ(relative.get(), elements[2].get());

  // doUntil walks the set's tree and stops at the first non-zero answer.
  int calls = 0;
  CVorSwizzler result;
  EXPECT_EQ(MemberOf(owner)->doUntil(
                result, owner.get(),
                [](CVorSwizzler&, CVorPersistBase*, void* data, VorLong, VorLong) -> VorULong {
                  // The data argument is the address of calls. Two members are left in the set, so
                  // a count of 1 shows that the walk stopped after the first answer, and the 9
                  // comes back unchanged as the result of doUntil.
                  ++*static_cast<int*>(data);
                  return 9;
                },
                &calls, true, 0),
            9u);
  EXPECT_EQ(calls, 1);

  // Without a relative the set is emptied; the members stay in the database.
  EXPECT_TRUE(owner->orphan(kVorSetFieldTag, nullptr, false));
  EXPECT_EQ(owner->getRelativeCount(kVorSetFieldTag), 0);
  EXPECT_TRUE(EntryIDs(owner->fSet).empty());
  for (auto& e : elements) EXPECT_EQ(e->getDatabase(), db.get());
}

TEST_F(VorSetMemberTest, AnOwningMemberRemovesTheOrphans) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorCountingUses(VorIDListSet()));
  std::vector<TVorSwizzler<VorSetElement>> elements = Fill(owner, {1, 2, 3});
  // Commits before the orphan call, so that the elements it has to remove are already stored
  // objects.
  ASSERT_NE(db->commit(0, false, nullptr), 0);
  CVorSetMember* member = MemberOf(owner);
  // The member comes from the holder's metadata and not from this test, so the flag is on just for
  // the one orphan call and is cleared before the results are checked.
  member->setOwning(true);
  const bool orphaned = owner->orphan(kVorSetFieldTag, nullptr, false);
  member->setOwning(false);
  EXPECT_TRUE(orphaned);
  EXPECT_EQ(owner->fSet.getCount(), 0);
  for (auto& e : elements) EXPECT_EQ(e->getDatabase(), nullptr) << "removed from the database";
}

TEST_F(VorSetMemberTest, RemovingAnOwnerEmptiesTheSetOnlyWithARelativeTag) {
  for (VorTag relativeTag : {kVorNullTag, kVorSetValueTag}) {
    SCOPED_TRACE(relativeTag);
    TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
    std::vector<TVorSwizzler<VorSetElement>> elements = Fill(owner, {1, 2});
    const std::vector<VorObjectID> before = EntryIDs(owner->fSet);
    // A separate member laid over the same field lets the relative tag vary without changing the
    // holder's own member. With the null tag both entries stay; with a tag set, the count drops
    // from 2 to 0.
    CVorSetMember member(MemberOf(owner)->getOffset(), kVorSetFieldTag, "Set");
    member.setRelativeInfo(relativeTag, kVorSetElementID, true);
    member.remove(owner.get(), owner.get(), db);
    if (relativeTag == kVorNullTag) {
      EXPECT_EQ(owner->fSet.getCount(), 2);
      EXPECT_EQ(EntryIDs(owner->fSet), before);
    } else {
      EXPECT_EQ(owner->fSet.getCount(), 0);
    }
  }
}

// --- the owner's life ------------------------------------------------------------------

// Through the owner's own operations (adopt, orphan, commit, reopen,
// purge, convert, and finally removal), against a model of the entries
// and of each element's use count.
TEST_F(VorSetMemberTest, FollowsTheOwnersLifeAgainstAModel) {
  struct Kind {
    const char* name;
    VorSetSettings settings;
  };
  const Kind kinds[] = {
      {"by ID", VorCountingUses(VorIDListSet())},
      {"by a Long", VorCountingUses(VorLongSortedSet())},
      {"random", VorCountingUses(VorRandom(VorIDListSet()))},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Stays in force while this kind runs, because op 8 drops the holder and loads it again, and
    // Load is not given the settings as Holder is. The defaults are restored at the end of the
    // kind.
    VorSetHolder::FactorySettings() = kind.settings;
    // The fixed seed gives the same sequence on each run, so the step number in a failure message
    // can be reproduced.
    std::mt19937 random(2929);
    TVorSwizzler<VorSetHolder> owner = Holder(kind.settings);
    const VorObjectID ownerID = owner->getID();
    std::vector<VorObjectID> ids;
    std::map<VorObjectID, VorLong> valueOf;
    std::map<VorObjectID, TVorSwizzler<VorSetElement>> pool;
    for (int i = 0; i < 20; ++i) {
      // Twenty elements share five values, so equal values are bound to occur and the order by ID
      // among them is tested too.
      TVorSwizzler<VorSetElement> e = Element(VorLong(random() % 5));
      e->incrementUseCnt();  // held elsewhere, so that it stays stored
      ids.push_back(e->getID());
      valueOf[e->getID()] = e->fValue;
      pool[e->getID()] = e;
    }
    // Gives the model the order the set should have: by value and then ID when sorted by value,
    // otherwise by ID alone. For example, value 2 with ID 7 comes before value 2 with ID 9, and
    // both before value 3 with ID 1. The random kind does not use it, since its model appends.
    auto before = [&](VorObjectID a, VorObjectID b) {
      if (kind.settings.sortTag == kVorSetValueTag)
        return std::make_pair(valueOf[a], a) < std::make_pair(valueOf[b], b);
      return a < b;
    };
    std::vector<VorObjectID> model;
    std::map<VorObjectID, int> in;
    for (int step = 0; step < 300; ++step) {
      SCOPED_TRACE(step);
      const VorObjectID id = ids[random() % ids.size()];
      // Of the ten outcomes, 0 to 3 adopt, 4 and 5 orphan, 6 commits, 7 commits, purges and
      // converts, and 8 reopens. A 9 changes nothing and just repeats the checks.
      const int op = int(random() % 10);
      if (op <= 3) {
        // A random set takes the same element again, so an adopt is refused only when a sorted set
        // already holds it.
        const bool goesIn = kind.settings.random || in[id] == 0;
        ASSERT_EQ(owner->adopt(kVorSetFieldTag, pool[id]), goesIn);
        if (goesIn) {
          if (kind.settings.random)
            model.push_back(id);
          else
            model.insert(std::upper_bound(model.begin(), model.end(), id, before), id);
          ++in[id];
        }
      } else if (op <= 5) {
        const bool there = in[id] > 0;
        ASSERT_EQ(owner->orphan(kVorSetFieldTag, pool[id], false), there);
        if (there) {
          // Erases the first match. In a random set an element may occur several times, and the
          // order left behind has to match which of its entries the set gives up.
          model.erase(std::find(model.begin(), model.end(), id));
          --in[id];
        }
      } else if (op == 6) {
        ASSERT_NE(db->commit(0, false, nullptr), 0);
      } else if (op == 7) {
        ASSERT_NE(db->commit(0, false, nullptr), 0);
        CVorSwizzler holder(owner.get());
        VorLong goal = 1 << 30;
        MemberOf(owner)->purge(owner.get(), &goal);
        CVorFormat* format = VorDatabaseOutputFormat(db.get());
        // Source and target format are the same, so the conversion must leave entries and counts
        // as they were.
        owner->convert(format, format);
      } else if (op == 8) {
        // The references to the old database's objects are dropped before it is reopened, and the
        // classes are defined again before anything is loaded. The model is not rolled back, so
        // entries added since the last commit must survive the reopen as well.
        owner = nullptr;
        pool.clear();
        Reopen();
        DefineSetClasses(db);
        TVorSwizzler<CVorPersistBase> found = Load(kVorSetHolderID, ownerID);
        owner = TVorSwizzler<VorSetHolder>(dynamic_cast<VorSetHolder*>(found.get()));
        ASSERT_NE(owner, nullptr);
        for (VorObjectID each : ids) {
          TVorSwizzler<CVorPersistBase> element = Load(kVorSetElementID, each);
          pool[each] = TVorSwizzler<VorSetElement>(dynamic_cast<VorSetElement*>(element.get()));
          ASSERT_NE(pool[each], nullptr);
        }
      }
      ASSERT_EQ(EntryIDs(owner->fSet), model);
      ASSERT_EQ(owner->getRelativeCount(kVorSetFieldTag), VorLong(model.size()));
      // The 1 is the use taken when the pool was made, and each entry adds another. An element
      // that a random set holds three times must therefore stand at 4.
      for (VorObjectID each : ids) ASSERT_EQ(pool[each]->fUses, 1 + in[each]) << "element " << each;
    }
    // Removing the owner gives back every use its set held.
    db->removeObject(owner, true);
    for (VorObjectID each : ids) EXPECT_EQ(pool[each]->fUses, 1) << "element " << each;
    VorSetHolder::FactorySettings() = VorSetSettings();
  }
}

TEST_F(VorSetMemberTest, RevertOfTheOwnerGoesBackToTheStoredSet) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorIDListSet());
  std::vector<TVorSwizzler<VorSetElement>> elements = Fill(owner, {1, 2});
  ASSERT_NE(db->commit(0, false, nullptr), 0);
  const std::vector<VorObjectID> stored = EntryIDs(owner->fSet);
  TVorSwizzler<VorSetElement> extra = Element(3);
  // This adopt is not committed, so it is what revert has to undo: the count goes from 2 to 3 and
  // back to 2.
  ASSERT_TRUE(owner->adopt(kVorSetFieldTag, extra));
  ASSERT_EQ(owner->getRelativeCount(kVorSetFieldTag), 3);
  owner->revert(db);
  EXPECT_EQ(owner->getRelativeCount(kVorSetFieldTag), 2);
  EXPECT_EQ(EntryIDs(owner->fSet), stored);
}

// --- iterators -------------------------------------------------------------------------

TEST_F(VorSetMemberTest, TheSetsOwnOrderServesAPrefixAndAKeyWithoutOrder) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorValueSortedSet());
  std::vector<TVorSwizzler<VorSetElement>> elements = Fill(owner, {5, 1, 4, 2, 3});
  const std::vector<VorObjectID> byValue = EntryIDs(owner->fSet);
  ASSERT_EQ(byValue.size(), 5u);
  CVorOrder valueOrder;
  valueOrder.addTag(kVorSetValueTag);
  for (bool forward : {true, false}) {
    SCOPED_TRACE(forward);
    std::vector<VorObjectID> want = byValue;
    if (!forward) std::reverse(want.begin(), want.end());
    TVorSwizzler<CVorIterator> it;
    owner->getIterator(it, kVorSetFieldTag, TVorSwizzler<CVorKey>(), &valueOrder, forward, 0);
    EXPECT_EQ(Walk(it), want) << "(Value) is the set's own order";
    owner->getIterator(it, kVorSetFieldTag, forward, 0);
    EXPECT_EQ(Walk(it), want) << "no order";
  }
  // A key and no order: only the members the key accepts, in set order.
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 3));
  key->setOperation(kVorGreaterOrEqual);
  TVorSwizzler<CVorIterator> it;
  owner->getIterator(it, kVorSetFieldTag, key, nullptr, true, 0);
  // The values 5, 1, 4, 2, 3 were added in that order. Those of at least 3, in set order, are 3, 4
  // and 5, which are elements 4, 2 and 0.
  EXPECT_EQ(Walk(it), (std::vector<VorObjectID>{elements[4]->getID(), elements[2]->getID(),
                                                elements[0]->getID()}));
}

// A set in (Value, ID) order serves (Value) and (Value, ID) itself; (ID)
// and (Value, Uses) go through a temporary query; the objects come back
// sorted both ways.
TEST_F(VorSetMemberTest, OrdersTheSetCannotGiveGoThroughATemporaryQuery) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorValueSortedSet());
  CVorOrder setOrder;
  setOrder.addTag(kVorSetValueTag);
  setOrder.addTag(kVorIDTag);
  // The order is set while the set is still empty, so each entry goes in under it.
  owner->fSet.setOrder(&setOrder);
  std::vector<TVorSwizzler<VorSetElement>> elements = Fill(owner, {3, 1, 3, 2, 1, 2, 3});
  // Chosen so that sorting by Uses would show. The elements of value 3 are numbers 0, 2 and 6 with
  // uses 10, 8 and 10: by Uses, number 2 would come first, while by ID it stays second. The set's
  // own order does not involve Uses, so changing them after the fill does not disturb it.
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i]->fUses = VorLong(10 - i % 3);
  // `sortedBy`: what the result is sorted by. A query's list keeps its
  // entries in a node of the order's first tag, ties by ID, so (Value,
  // Uses) comes back by Value alone.
  struct Row {
    const char* name;
    std::vector<VorTag> order;
    std::vector<VorTag> sortedBy;
  };
  const Row rows[] = {
      {"(Value)", {kVorSetValueTag}, {kVorSetValueTag}},
      {"(Value, ID)", {kVorSetValueTag, kVorIDTag}, {kVorSetValueTag}},
      {"(ID)", {kVorIDTag}, {}},
      {"(Value, Uses)", {kVorSetValueTag, kVorSetUsesTag}, {kVorSetValueTag}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CVorOrder order;
    for (VorTag tag : row.order) order.addTag(tag);
    std::vector<VorSetElement*> sorted;
    for (auto& e : elements) sorted.push_back(e.get());
    // Builds a list that compares member by member: element 2 gives {3, its ID} when sorted by
    // value. An empty sortedBy leaves the ID alone, which is the expected order for the (ID) row.
    auto keyOf = [&](const VorSetElement* e) {
      std::vector<VorLong> key;
      for (VorTag tag : row.sortedBy) key.push_back(tag == kVorSetValueTag ? e->fValue : e->fUses);
      key.push_back(e->getID());  // ties by ID
      return key;
    };
    std::sort(sorted.begin(), sorted.end(),
              [&](const VorSetElement* a, const VorSetElement* b) { return keyOf(a) < keyOf(b); });
    std::vector<VorObjectID> want;
    for (auto* e : sorted) want.push_back(e->getID());
    for (bool forward : {true, false}) {
      SCOPED_TRACE(forward);
      TVorSwizzler<CVorIterator> it;
      owner->getIterator(it, kVorSetFieldTag, TVorSwizzler<CVorKey>(), &order, forward, 0);
      std::vector<VorObjectID> got = Walk(it);
      // A backward walk is turned round before the comparison, so one expected list serves both
      // directions.
      if (!forward) std::reverse(got.begin(), got.end());
      EXPECT_EQ(got, want);
    }
  }
  // A key the sorted walk goes through: only the accepted members, sorted.
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 3));
  CVorOrder byID;
  byID.addTag(kVorIDTag);
  TVorSwizzler<CVorIterator> it;
  owner->getIterator(it, kVorSetFieldTag, key, &byID, true, 0);
  // No operation was set on this key, and it accepts just the members whose value equals 3:
  // elements 0, 2 and 6, returned by ID.
  EXPECT_EQ(Walk(it), (std::vector<VorObjectID>{elements[0]->getID(), elements[2]->getID(),
                                                elements[6]->getID()}));
  // A key that accepts none gives an empty list whose target database is
  // the temporary query's: none.
  TVorSwizzler<CVorKey> none(new TVorTypeKey<PVorLongType>(kVorSetValueTag, 99));
  owner->getIterator(it, kVorSetFieldTag, none, &byID, true, 0);
  // Walk returns an empty list for a null iterator too, so this check is what proves that an
  // iterator was handed out. The target database is also read through it below.
  ASSERT_NE(it, nullptr);
  EXPECT_TRUE(Walk(it).empty());
  EXPECT_EQ(it->getTargetDatabase(), nullptr);
  EXPECT_EQ(owner->fSet.getCount(), 7) << "the set itself is unchanged";
}

// The relation from the other side: a reference whose inverse is the set
// adds its owner to the set, moves it when it points elsewhere and takes
// it out when emptied; orphaning the set's member lets the child go.
TEST_F(VorSetMemberTest, AReferenceWithTheSetAsInverseKeepsTheSet) {
  new CVorMetaClass(kVorSetChildID, kVorPersistID, "SetChild", *VorSetChild().getMembers(), &VorSetChild::New,
                    nullptr, db, false);
  VorSetSettings settings = VorIDListSet();
  // The set's element class must be the child class here, in place of the element class the other
  // tests use.
  settings.elementClassID = kVorSetChildID;
  TVorSwizzler<VorSetHolder> first = Holder(settings);
  TVorSwizzler<VorSetHolder> other = Holder(settings);
  std::vector<TVorSwizzler<VorSetChild>> children;
  for (int i = 0; i < 3; ++i) {
    children.emplace_back(new VorSetChild);
    // Must come before the first assignment to fParent, since the reference puts its owner, the
    // child, into the holder's set.
    children.back()->fParent.setOwner(children.back().get());
    db->addObject(children.back(), false, nullptr);
  }
  auto ids = [](std::initializer_list<VorSetChild*> list) {
    std::vector<VorObjectID> out;
    for (auto* c : list) out.push_back(c->getID());
    return out;
  };
  for (auto& c : children) c->fParent = first;
  EXPECT_EQ(EntryIDs(first->fSet), ids({children[0], children[1], children[2]}));
  // The child is not taken out of the first set by hand. The assignment alone changes the first
  // set from children 0, 1, 2 to 0, 2 and puts child 1 into the other.
  children[1]->fParent = other;
  EXPECT_EQ(EntryIDs(first->fSet), ids({children[0], children[2]}));
  EXPECT_EQ(EntryIDs(other->fSet), ids({children[1]}));
  children[0]->fParent = nullptr;
  EXPECT_EQ(EntryIDs(first->fSet), ids({children[2]}));
  EXPECT_EQ(first->getRelativeCount(kVorSetFieldTag), 1);
  CVorSwizzler relative;
  other->getRelative(relative, kVorSetFieldTag);
  EXPECT_EQ(relative.get(), children[1].get());
}

// A random set holds its members in insertion order; asked for an order
// by ID it hands them back by ID.
TEST_F(VorSetMemberTest, ARandomSetServesNoOrder) {
  TVorSwizzler<VorSetHolder> owner = Holder(VorRandom(VorIDListSet()));
  std::vector<TVorSwizzler<VorSetElement>> elements;
  for (int i = 0; i < 5; ++i) elements.push_back(Element(i));
  // The insertion order 3, 0, 4, 1, 2 neither rises nor falls, so it cannot be mistaken for ID
  // order in either direction.
  for (int i : {3, 0, 4, 1, 2}) ASSERT_TRUE(owner->adopt(kVorSetFieldTag, elements[i]));
  std::vector<VorObjectID> inserted, byID;
  for (int i : {3, 0, 4, 1, 2}) inserted.push_back(elements[i]->getID());
  for (auto& e : elements) byID.push_back(e->getID());
  ASSERT_EQ(EntryIDs(owner->fSet), inserted);
  CVorOrder order;
  order.addTag(kVorIDTag);
  TVorSwizzler<CVorIterator> it;
  // The walk must come back as elements 0, 1, 2, 3, 4 although the set holds them as 3, 0, 4, 1,
  // 2. The second call, without an order, shows that sorting for the first one did not rearrange
  // the set.
  owner->getIterator(it, kVorSetFieldTag, TVorSwizzler<CVorKey>(), &order, true, 0);
  EXPECT_EQ(Walk(it), byID);
  owner->getIterator(it, kVorSetFieldTag, true, 0);
  EXPECT_EQ(Walk(it), inserted) << "without an order: the set's own";
}

}  // namespace
