// Records: joining chains, forwarding to the embedded members and combining
// their answers, lookups by tag, name and offset, the valued-member cache
// and format members put in place.
#include "objects/VorRecordMember.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/VorFormatMember.h"
#include "objects/VorListMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorSwizzler.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "text/VorString.h"

namespace {

// A Long member that logs the calls that reach it (with the address it was
// given) and answers as it is told.
class Probe : public TVorTypeMember<PVorLongType> {
 public:
  // Several probes share one log, so its entries show the order in which a record walks its chain,
  // not just which members were reached. The probe only borrows the vector. Each test declares it
  // ahead of the records that hold the probes.
  Probe(VorLong offset, VorTag tag, std::vector<std::string>* log, bool answer = true)
      : TVorTypeMember<PVorLongType>(offset, tag, "Probe"), fLog(log), fAnswer(answer) {}

  // Each override logs first and answers afterwards, so a member whose answer ends the walk still
  // appears in the log.
  bool commit(const void*, CVorContainerStream*, bool, bool, bool) override {
    return note("commit");
  }
  bool revert(void*) override { return note("revert"); }
  bool orphanAll(void*, CVorPersistBase*, bool) override { return note("orphanAll"); }
  // A refusing probe leaves the goal alone even with fDropsGoal set. With both flags set it takes
  // the goal to 0, which stands for a member that freed all that was asked for.
  bool purge(const void*, VorLong* goal) const override {
    fLog->push_back("purge " + std::to_string(fTag));
    if (fAnswer && fDropsGoal) *goal = 0;
    return fAnswer;
  }
  void lock(const void*) override { note("lock"); }
  void convert(void*, CVorFormat*, CVorFormat*) override { note("convert"); }
  // The answers are turned round here: true gives 0, which lets the walk go on, and false gives 9,
  // which ends it. The record must hand that 9 back unchanged.
  VorULong doUntil(CVorSwizzler&, void*, VorDoUntilFunc, void*, bool, VorLong) override {
    note("doUntil");
    return fAnswer ? 0 : 9;
  }

  bool fDropsGoal = false;

 private:
  bool note(const char* what) const {
    fLog->push_back(std::string(what) + " " + std::to_string(fTag));
    return fAnswer;
  }
  std::vector<std::string>* fLog;
  bool fAnswer;
};

// A complex member: it makes its record lock its fields.
class ComplexProbe : public CVorListMember {
 public:
  ComplexProbe() : CVorListMember(0, 4, 1, 0x5AC00099u, "List", new TVorTypeMember<PVorLongType>(0, 1, "E")) {}
};

// Lists the tags in chain order and stays on the top level: a nested record gives its own tag, not
// those of its members.
std::vector<VorTag> Tags(const CVorRecordMember& record) {
  std::vector<VorTag> tags;
  for (CVorMember* m = record.getEmbeddedMembers(); m != nullptr; m = m->getNext())
    tags.push_back(m->getTag());
  return tags;
}

CVorMember* Long(VorLong offset, VorTag tag, const char* name = "L") {
  return new TVorTypeMember<PVorLongType>(offset, tag, name);
}

TEST(VorRecordMember, JoinMembersPutsTheChainInFront) {
  CVorRecordMember record(VorChain({Long(0, 3), Long(4, 4), Long(8, 5)}), 0x1234, "R");
  // The new members land in front although their offsets, 12 and 16, are the highest, so chain
  // order does not follow offsets. The record is changed in place and returned.
  EXPECT_EQ(CVorRecordMember::JoinMembers(VorChain({Long(12, 1), Long(16, 2)}), &record), &record);
  EXPECT_EQ(Tags(record), (std::vector<VorTag>{1, 2, 3, 4, 5}));
  // A null chain is allowed and leaves the record as it was.
  EXPECT_EQ(CVorRecordMember::JoinMembers(nullptr, &record), &record);
  EXPECT_EQ(Tags(record).size(), 5u);

  // With no record to join to, a new one is made around the chain. It has the null tag and no
  // name, and the test deletes it.
  CVorRecordMember* made = CVorRecordMember::JoinMembers(VorChain({Long(0, 7), Long(4, 8)}), nullptr);
  EXPECT_EQ(made->getTag(), kVorNullTag);
  EXPECT_EQ(made->getName(), nullptr);
  EXPECT_EQ(Tags(*made), (std::vector<VorTag>{7, 8}));
  delete made;
}

TEST(VorRecordMember, LookupsByTagNameIndexAndOffset) {
  CVorRecordMember inner(VorChain({Long(0, 0x21, "Inner")}), 0x5AC00020u, "Nested");
  CVorRecordMember record(VorChain({Long(0, 0x5AC00001u, "Alpha"), Long(4, 0x5AC00002u, "Beta")}),
                          0x1234, "R");
  EXPECT_EQ(record.getEmbeddedMemberByTag(0x5AC00002u)->getName(), std::string("Beta"));
  EXPECT_EQ(record.getEmbeddedMemberByTag(0x99), nullptr);
  EXPECT_EQ(record.getEmbeddedMemberByName("Alpha")->getTag(), 0x5AC00001u);
  // The data type is the upper half of the tag: 0x5AC00001 gives 0x5AC0. An unknown tag answers
  // 0x00C0, the upper half of the null tag, so a miss cannot be told by comparing with 0.
  EXPECT_EQ(record.getEmbeddedTagDataType(0x5AC00001u), 0x5AC0);
  EXPECT_EQ(record.getEmbeddedTagDataType(0x99), 0x00C0);
  // The type is the top byte alone: 0x5A out of 0x5AC00001, and 0 for an unknown tag.
  EXPECT_EQ(record.getEmbeddedTagType(0x5AC00001u), 0x5A);
  EXPECT_EQ(record.getEmbeddedTagType(0x99), 0);
  EXPECT_EQ(record.getEmbeddedTagName(0x99), nullptr);
  CVorString name;
  EXPECT_TRUE(record.getEmbeddedTagName(0x5AC00002u, name));
  EXPECT_STREQ(name, "Beta");
  EXPECT_FALSE(record.getEmbeddedTagName(0x99, name));

  // Runs one step past the two members: index 2 must give the null tag. The call gets its own copy
  // of the counter, so nothing it does to its argument can disturb the loop.
  for (VorULong i = 0; i < 3; ++i) {
    VorULong index = i;
    EXPECT_EQ(record.getEmbeddedTag(index), i < 2 ? (i == 0 ? 0x5AC00001u : 0x5AC00002u) : kVorNullTag);
  }
  // A record's data type is its tag's upper half; the tag 0xC0 answers 0x01C0.
  EXPECT_EQ(inner.getDataType(), 0x5AC0);
  CVorRecordMember odd(nullptr, 0x000000C0u, "Odd");
  EXPECT_EQ(odd.getDataType(), 0x01C0);
}

TEST(VorRecordMember, GetMemberByOffsetLooksIntoNestedRecords) {
  // The nested record is given no offset here, so the offsets 8 and 12 of its members are looked
  // up as they stand. Asking for 12 must give the inner member 0x32 and not the record 0x30 around
  // it.
  auto* nested = new CVorRecordMember(VorChain({Long(8, 0x31), Long(12, 0x32)}), 0x30, "Nested");
  CVorRecordMember record(VorChain({Long(0, 0x11), nested, Long(16, 0x12)}), 0x1234, "R");
  EXPECT_EQ(record.getMemberByOffset(12)->getTag(), 0x32u);
  EXPECT_EQ(record.getMemberByOffset(16)->getTag(), 0x12u);
  EXPECT_EQ(record.getMemberByOffset(0)->getTag(), 0x11u);
  EXPECT_EQ(record.getMemberByOffset(20), nullptr);
}

TEST(VorRecordMember, AnswersCombinePerOperation) {
  std::vector<std::string> log;
  // The second probe answers false and the third has offset -1, a member without a field. One
  // chain thus shows how answers combine, whether a false ends the walk and which calls skip a
  // member that has no field.
  CVorRecordMember record(
      VorChain({new Probe(0, 1, &log), new Probe(4, 2, &log, false), new Probe(-1, 3, &log)}), 0x1234,
      "R");
  VorLong object[2] = {};
  EXPECT_TRUE(record.commit(object, nullptr, false, false, false));  // any true
  EXPECT_FALSE(record.revert(object));                               // all must be true
  EXPECT_FALSE(record.orphanAll(object, nullptr, true));
  // Nobody is left out after a false answer: "revert 3" follows the refusal of probe 2. A record
  // that stopped early would leave later members neither reverted nor orphaned. The member at
  // offset -1 gets these three calls as well.
  EXPECT_EQ(log, (std::vector<std::string>{"commit 1", "commit 2", "commit 3", "revert 1",
                                           "revert 2", "revert 3", "orphanAll 1", "orphanAll 2",
                                           "orphanAll 3"}));
  log.clear();
  record.convert(object, nullptr, nullptr);  // the member without a field is skipped
  EXPECT_EQ(log, (std::vector<std::string>{"convert 1", "convert 2"}));
  log.clear();
  CVorSwizzler result;
  EXPECT_EQ(record.doUntil(result, object, nullptr, nullptr, false, 0), 9u);  // stops at the second
  EXPECT_EQ(log, (std::vector<std::string>{"doUntil 1", "doUntil 2"}));
}

TEST(VorRecordMember, PurgeStopsWhenTheGoalIsReached) {
  std::vector<std::string> log;
  auto* second = new Probe(4, 2, &log);
  second->fDropsGoal = true;
  // The first probe refuses, so the false result below shows that one refusal decides the answer
  // even when a later member reaches the goal.
  auto* first = new Probe(0, 1, &log, false);
  CVorRecordMember record(VorChain({first, second, new Probe(8, 3, &log)}), 0x1234, "R");
  VorLong object[3] = {};
  VorLong goal = 1000;
  // Probe 1 leaves the goal at 1000, probe 2 takes it to 0, and the walk ends there. The goal is
  // therefore checked between members, not just at the end.
  EXPECT_FALSE(record.purge(object, &goal));
  EXPECT_EQ(goal, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"purge 1", "purge 2"}));  // the third is not asked
  log.clear();
  goal = 1000;
  second->fDropsGoal = false;
  EXPECT_FALSE(record.purge(object, &goal));  // the first refuses
  // With the goal still at 1000 after probe 2, probe 3 is asked too. A refusal alone does not end
  // the walk.
  EXPECT_EQ(log.size(), 3u);
}

TEST(VorRecordMember, LockingReachesTheMembersOnlyWhenTheRecordHasComplexOnes) {
  std::vector<std::string> log;
  CVorRecordMember plain(VorChain({new Probe(0, 1, &log), new Probe(4, 2, &log)}), 0x1234, "R");
  // Both records are validated before they are locked or asked for their complex members.
  plain.validate();
  VorLong object[4] = {};
  plain.lockAll(object);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(plain.getComplexMembers(), nullptr);

  auto* list = new ComplexProbe;
  // The list stands between two probes, so getComplexMembers has to find it within the chain and
  // cannot simply answer the first member.
  CVorRecordMember complex(VorChain({new Probe(0, 1, &log), list, new Probe(4, 2, &log)}), 0x1234, "R");
  complex.validate();
  EXPECT_EQ(complex.getComplexMembers(), list);
  complex.lockAll(object);
  // One complex member is enough for the lock to reach the plain probes on both sides of it. The
  // list is no Probe and so leaves no entry.
  EXPECT_EQ(log, (std::vector<std::string>{"lock 1", "lock 2"}));
}

// Four Longs without gaps: head at 0, inner at 4 and 8, tail at 12. The member offsets in the next
// test are written out by hand and must match this layout.
struct Outer {
  VorLong head;
  VorLong inner[2];
  VorLong tail;
};

TEST(VorRecordMember, ANestedRecordWorksAtItsOwnOffsetOnBothObjects) {
  // The nested record sits at offset 4; its members' offsets count from it.
  auto* nested = new CVorRecordMember(VorChain({Long(0, 0x21), Long(4, 0x22)}), 0x20, "Inner");
  CVorRecordMember record(VorChain({Long(0, 0x11), nested, Long(12, 0x12)}), 0x1234, "R");
  // From here on inner offsets are added to 4: tag 0x22 has offset 4 inside the nested record and
  // so reaches byte 8 of the object, inner[1].
  nested->setOffset(4);

  Outer source{1, {2, 3}, 4};
  Outer copy{};
  // The target comes first and the source last. The nested offset must be applied to both, or
  // inner would be copied from or to the place of head.
  record.update(&copy, nullptr, &source);
  EXPECT_EQ(copy.inner[0], 2);
  EXPECT_EQ(copy.inner[1], 3);
  EXPECT_EQ(copy.tail, 4);
  Outer filled{};
  record.fill(&filled, nullptr, &source);  // typed members copy nothing in fill
  EXPECT_EQ(filled.inner[0], 0);

  VorTestFile file;
  auto bytes = file.written(0, [&](CVorStream* s) { record.writeObject(&source, s); });
  // The nested values 2 and 3 stand between head and tail, in chain order and with nothing written
  // around them. Each Long takes four bytes, lowest first.
  EXPECT_EQ(bytes, (VorTestFile::Bytes{1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0}));
  Outer back{};
  file.read(100, bytes, [&](CVorStream* s) { record.readObject(&back, s, nullptr); });
  EXPECT_EQ(back.inner[1], 3);
  EXPECT_EQ(record.getFileLength(&source, nullptr), 16);
}

TEST(VorRecordMember, ValuesByTagGoThroughTheValuedMemberCache) {
  CVorRecordMember record(VorChain({Long(0, 0x5AC00001u), Long(4, 0x5AC00002u)}), 0x1234, "R");
  VorLong object[2] = {10, 20};
  // The cache starts empty: a member that exists is not found in it until a value has been read or
  // set by its tag.
  EXPECT_EQ(record.getValuedMemberByTag(0x5AC00002u), nullptr);
  VorLong value = 0;
  EXPECT_TRUE(record.getEmbeddedValue(object, 0x5AC00002u, kVorLongType, &value));
  EXPECT_EQ(value, 20);
  EXPECT_EQ(record.getValuedMemberByTag(0x5AC00002u), record.getEmbeddedMemberByTag(0x5AC00002u));
  VorLong thirty = 30;
  // Setting a value fills the cache just as reading one does, and puts the member in front of the
  // one cached earlier.
  EXPECT_TRUE(record.setEmbeddedValue(object, 0x5AC00001u, kVorLongType, &thirty));
  EXPECT_EQ(object[0], 30);
  // Both are cached now, the later first.
  EXPECT_EQ(record.getValuedMemberByTag(0x5AC00001u)->getNextValued(),
            record.getEmbeddedMemberByTag(0x5AC00002u));
  EXPECT_FALSE(record.getEmbeddedValue(object, 0x99, kVorLongType, &value));
  EXPECT_FALSE(record.setEmbeddedValue(object, 0x99, kVorLongType, &value));
}

TEST(VorRecordMember, SetMemberFormatWrapsTheMemberInPlace) {
  CVorRecordMember record(VorChain({Long(0, 1), Long(4, 2)}), 0x1234, "R");
  CVorMember* first = record.getEmbeddedMembers();
  CVorMember* second = first->getNext();
  EXPECT_TRUE(record.setMemberFormat(1, 0, 0xFFFFFFFFu, 0x501, 0xFFFFFFFFu));
  auto* format = dynamic_cast<CVorFormatMember*>(record.getEmbeddedMembers());
  ASSERT_NE(format, nullptr);
  // The wrapper takes over the tag and the place in the chain, while the wrapped member's own link
  // is cleared. If that link stayed, the second member could be reached both through the wrapper
  // and through the member inside it.
  EXPECT_EQ(format->getWrapped(), first);
  EXPECT_EQ(first->getNext(), nullptr);
  EXPECT_EQ(format->getNext(), second);
  EXPECT_EQ(format->getTag(), 1u);

  EXPECT_TRUE(record.setMemberFormat(2, 0, 0, 0, 0));
  EXPECT_EQ(format->getNext()->getTag(), 2u);
  EXPECT_NE(format->getNext(), second);  // wrapped too
  // True is the answer here too, so the return value does not tell whether a member was wrapped.
  EXPECT_TRUE(record.setMemberFormat(0x99, 0, 0, 0, 0));  // no such member: nothing changes
  EXPECT_EQ(Tags(record), (std::vector<VorTag>{1, 2}));
}

TEST(VorRecordMember, RemoveEmbeddedMemberByTag) {
  CVorRecordMember record(VorChain({Long(0, 1), Long(4, 2), Long(8, 3)}), 0x1234, "R");
  EXPECT_TRUE(record.removeEmbeddedMemberByTag(2));
  EXPECT_EQ(Tags(record), (std::vector<VorTag>{1, 3}));
  // Tag 1 is now at the head, so the record's own pointer to its first member has to move. The
  // removal of tag 2 only had to relink a neighbour.
  EXPECT_TRUE(record.removeEmbeddedMemberByTag(1));
  EXPECT_EQ(Tags(record), (std::vector<VorTag>{3}));
  EXPECT_FALSE(record.removeEmbeddedMemberByTag(1));
}

}  // namespace
