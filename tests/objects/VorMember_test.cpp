// The member protocol's base: defaults, chain queries, the factory by data
// type and the member-record list.
#include "objects/VorMember.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "objects/VorCharMember.h"
#include "objects/VorClassIDMember.h"
#include "objects/VorMarkMember.h"
#include "objects/VorObjectIDMember.h"
#include "objects/VorOrderMember.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"

namespace {

// A member that records the protocol calls that reach it.
class RecordingMember : public TVorTypeMember<PVorLongType> {
 public:
  RecordingMember(VorTag tag, const char* name, std::vector<std::string>* log)
      : TVorTypeMember<PVorLongType>(0, tag, name), fLog(log) {}
  bool orphan(void*, CVorPersistBase* owner, CVorPersistBase* related, bool direct) override {
    fLog->push_back(std::string("orphan ") + (owner != nullptr ? "owner " : "") +
                    (related == nullptr ? "none " : "some ") + (direct ? "direct" : "marked"));
    return true;
  }

 private:
  std::vector<std::string>* fLog;
};

TEST(VorMember, ANewMemberHasNoRelationAndTheBaseDefaults) {
  TVorTypeMember<PVorLongType> member(8, 0x5AC00001u, "Count");
  EXPECT_EQ(member.getOffset(), 8);
  EXPECT_EQ(member.getTag(), 0x5AC00001u);
  EXPECT_STREQ(member.getName(), "Count");
  EXPECT_FALSE(member.isOwning());
  EXPECT_TRUE(member.getRelativeSubclasses());
  EXPECT_EQ(member.getRelativeClassID(), kVorPersistID);
  EXPECT_EQ(member.getRelativeTag(), kVorNullTag);
  EXPECT_EQ(member.getInverseTag(), kVorNullTag);
  EXPECT_EQ(member.getNext(), nullptr);
  // Relative tag, class ID and subclasses flag, in that argument order.
  member.setRelativeInfo(0x5AC00002u, 0x1234, false);
  EXPECT_EQ(member.getRelativeTag(), 0x5AC00002u);
  EXPECT_EQ(member.getRelativeClassID(), 0x1234u);
  EXPECT_FALSE(member.getRelativeSubclasses());
  // Base answers of a plain field.
  EXPECT_EQ(member.getComplex(), nullptr);
  EXPECT_EQ(member.getComplexMembers(), nullptr);
  EXPECT_FALSE(member.commit(nullptr, nullptr, true, true, true));
  EXPECT_TRUE(member.revert(nullptr));
  EXPECT_TRUE(member.purge(nullptr, nullptr));
}

TEST(VorMember, RemovingAnOwnerUntiesOnlyAMemberThatHasARelation) {
  std::vector<std::string> log;
  RecordingMember member(0x5AC00001u, "Link", &log);
  VorLong field = 0;
  CVorPersist owner;
  member.remove(&field, &owner, nullptr);
  EXPECT_TRUE(log.empty());
  member.setRelativeInfo(0x5AC00002u, 0x1234, true);
  member.remove(&field, &owner, nullptr);
  // orphanAll: orphan with no related object, without marking the owner.
  EXPECT_EQ(log, (std::vector<std::string>{"orphan owner none direct"}));
}

TEST(VorMember, ChainQueries) {
  TVorTypeMember<PVorLongType> a(0, 0x5AC00001u, "Alpha");
  TVorTypeMember<PVorLongType> b(4, 0x5AC00002u, "Beta");
  TVorTypeMember<PVorLongType> c(8, 0x5AC00003u, "Gamma");
  VorChain({&a, &b, &c});
  EXPECT_EQ(a.getLast(), &c);
  EXPECT_EQ(c.getLast(), &c);

  // getTag steps: two null tags, then the third member's tag.
  VorULong index = 2;
  EXPECT_EQ(a.getTag(index), kVorNullTag);
  EXPECT_EQ(b.getTag(index), kVorNullTag);
  EXPECT_EQ(c.getTag(index), 0x5AC00003u);
  EXPECT_EQ(index, 0u);

  EXPECT_EQ(a.getMemberByTag(0x5AC00002u), &b);
  EXPECT_EQ(b.getMemberByTag(0x5AC00001u), nullptr);  // only from here on
  EXPECT_EQ(a.getMemberByOffset(8), &c);
  EXPECT_EQ(a.getMemberByOffset(12), nullptr);

  // Names match exactly: same length, same letters, same case.
  EXPECT_EQ(a.getMemberByName("Beta"), &b);
  EXPECT_EQ(a.getMemberByName("beta"), nullptr);
  EXPECT_EQ(a.getMemberByName("Bet"), nullptr);
  EXPECT_EQ(a.getMemberByName("Betas"), nullptr);
  EXPECT_EQ(a.getMemberByName("Gamma"), &c);
  a.setNext(nullptr);
  b.setNext(nullptr);
}

struct FactoryCase {
  VorDataType dataType;
  const std::type_info& kind;
  VorDataType answers;  // the made member's getDataType
};

TEST(VorMember, TheFactoryMakesTheMemberOfEachDataTypeOfThisLayer) {
  const FactoryCase cases[] = {
      {0x50C0, typeid(TVorTypeMember<PVorBooleanType>), 0x50C0},
      {0x52C0, typeid(CVorCharMember), 0x52C0},
      // UShort builds the Short member: the stored form is the same.
      {0x54C0, typeid(TVorTypeMember<PVorShortType>), 0x56C0},
      {0x56C0, typeid(TVorTypeMember<PVorShortType>), 0x56C0},
      {0x58C0, typeid(TVorTypeMember<PVorULongType>), 0x58C0},
      {0x5AC0, typeid(TVorTypeMember<PVorLongType>), 0x5AC0},
      // An ID field is a plain Long member, not the object-ID member.
      {0x5AC1, typeid(TVorTypeMember<PVorLongType>), 0x5AC0},
      {0x5AC2, typeid(CVorClassIDMember), 0x5AC2},
      {0x5AC3, typeid(CVorObjectIDMember), 0x5AC3},
      {0x5EC0, typeid(TVorTypeMember<PVorLongLongType>), 0x5EC0},
      {0x64C0, typeid(TVorTypeMember<PVorFloatType>), 0x64C0},
      {0x68C0, typeid(TVorTypeMember<PVorDoubleType>), 0x68C0},
      {0x6CC0, typeid(TVorTypeMember<PVorLongDoubleType>), 0x6CC0},
      {0xE0C1, typeid(TVorTypeMember<PVorGuidType>), 0xE0C1},
      {0xF2C0, typeid(CVorMarkMember), 0xF2C0},
      {0xEAC0, typeid(CVorOrderMember), 0xEAC0},
  };
  for (const FactoryCase& c : cases) {
    SCOPED_TRACE(c.dataType);
    std::unique_ptr<CVorMember> member(CVorMember::GetByDataType(c.dataType, 12, 0x41424344u, "Made"));
    EXPECT_EQ(typeid(*member), c.kind);
    EXPECT_EQ(member->getDataType(), c.answers);
    EXPECT_EQ(member->getOffset(), 12);
    EXPECT_EQ(member->getTag(), 0x41424344u);
    EXPECT_STREQ(member->getName(), "Made");
    EXPECT_EQ(member->getNext(), nullptr);
    EXPECT_EQ(member->getRelativeTag(), kVorNullTag);
  }
}

CVorMember* MakeStandIn(VorLong offset, VorTag tag, const char* name) {
  return new CVorMarkMember(offset, tag, name);
}

TEST(VorMember, AnUnknownDataTypeFailsUntilALayerAddsItsRow) {
  EXPECT_EQ(VorFailureMessage([] { CVorMember::GetByDataType(0x1234, 0, 0, "X"); }), "OS Error!");
  // The rows of later layers join from their start-up (a made-up kind here).
  EXPECT_EQ(VorFailureMessage([] { CVorMember::GetByDataType(0x7AC0, 0, 0, "Text"); }), "OS Error!");
  CVorMember::SetDataTypeMaker(0x7AC0, &MakeStandIn);
  std::unique_ptr<CVorMember> made(CVorMember::GetByDataType(0x7AC0, 4, 7, "Text"));
  EXPECT_EQ(typeid(*made), typeid(CVorMarkMember));
  EXPECT_EQ(made->getOffset(), 4);
  CVorMember::SetDataTypeMaker(0x7AC0, nullptr);
  EXPECT_EQ(VorFailureMessage([] { CVorMember::GetByDataType(0x7AC0, 0, 0, "Text"); }), "OS Error!");
}

TEST(VorMember, TheAddedRowsAreBounded) {
  // The higher layers' rows (blobs, ...) are in the table since start-up:
  // the test fills what is left of it.
  int added = 0;
  std::string failure = "<no failure>";
  while (failure == "<no failure>" && added <= CVorMember::kMaxAddedDataTypes) {
    VorDataType dataType = VorDataType(0x7000 + added);
    failure = VorFailureMessage([dataType] { CVorMember::SetDataTypeMaker(dataType, &MakeStandIn); });
    if (failure == "<no failure>") ++added;
  }
  EXPECT_EQ(failure, "Too many member kinds!");
  EXPECT_LT(added, CVorMember::kMaxAddedDataTypes);
  // Replacing a row needs no new one.
  CVorMember::SetDataTypeMaker(0x7000, &MakeStandIn);
  for (int i = 0; i < added; ++i) CVorMember::SetDataTypeMaker(VorDataType(0x7000 + i), nullptr);
  EXPECT_EQ(VorFailureMessage([] { CVorMember::GetByDataType(0x7000, 0, 0, "X"); }), "OS Error!");
}

// A record that counts its deletions.
int gDeleted = 0;
class CountedRecord : public CVorRecordMember {
 public:
  CountedRecord() : CVorRecordMember(new TVorTypeMember<PVorLongType>(0, 1, "A"), 0x1234, "R") {}
  ~CountedRecord() noexcept(false) override { ++gDeleted; }
};

TEST(VorMember, CleanupDeletesEveryRegisteredRecordOnce) {
  CVorMember* saved = CVorMember::FMemberHead;  // the library's own records
  CVorMember::FMemberHead = nullptr;
  gDeleted = 0;
  auto* first = new CountedRecord;
  auto* second = new CountedRecord;
  CVorMember::RegisterClassMembers(first);
  CVorMember::RegisterClassMembers(second);
  EXPECT_EQ(CVorMember::FMemberHead, second);
  EXPECT_EQ(second->getNext(), first);
  CVorMember::Cleanup();
  EXPECT_EQ(gDeleted, 2);
  EXPECT_EQ(CVorMember::FMemberHead, nullptr);
  CVorMember::Cleanup();
  EXPECT_EQ(gDeleted, 2);
  CVorMember::FMemberHead = saved;
}

}  // namespace
