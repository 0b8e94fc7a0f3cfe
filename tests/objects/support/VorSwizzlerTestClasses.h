// VorSwizzlerTestClasses.h: two persistent classes that refer to each other,
// for the tests of swizzlers, swizzler members and relations.
//
//   VorTestReferent  an object others refer to: a Long "Value" (the value a
//                    relation by value matches), a reference back to an
//                    owner ("Back", the inverse of the owner's "Linked"),
//                    and use counts it keeps itself, counting every addUse
//                    and removeUse it is given
//   VorTestOwner     an object with reference fields: "Ref" (by ID, no
//                    inverse), "Linked" (by ID, inverse "Back"), "Pointer"
//                    (counted, never stored), "Odd" (one word) and "Key", a
//                    Long related by value to the referent's "Value"
// Both keep their member records for the life of the process (the
// environment's clean-up is not run by the tests).
#ifndef VOR_TESTS_OBJECTS_SUPPORT_VORSWIZZLERTESTCLASSES_H
#define VOR_TESTS_OBJECTS_SUPPORT_VORSWIZZLERTESTCLASSES_H

#include "objects/VorIDSwizzler.h"
#include "objects/VorIDSwizzlerMember.h"
#include "objects/VorOddIDSwizzler.h"
#include "objects/VorOddIDSwizzlerMember.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSwizzlerMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorSwizzler.h"
#include "tests/objects/support/VorObjectTestSupport.h"

constexpr VorTag kVorTestValueTag = VorFourCC('V', 'v', 'a', 'l');
constexpr VorTag kVorTestBackTag = VorFourCC('V', 'b', 'a', 'k');
constexpr VorTag kVorTestRefTag = VorFourCC('V', 'r', 'e', 'f');
constexpr VorTag kVorTestLinkedTag = VorFourCC('V', 'l', 'n', 'k');
constexpr VorTag kVorTestPointerTag = VorFourCC('V', 'p', 't', 'r');
constexpr VorTag kVorTestOddTag = VorFourCC('V', 'o', 'd', 'd');
constexpr VorTag kVorTestKeyTag = VorFourCC('V', 'k', 'e', 'y');

// The object's fields learn it as their owner, as a class's factory does.
inline void VorConstructFields(CVorPersistBase* object) {
  for (CVorComplexMember* member = (*object->getMembers())->getComplexMembers(); member != nullptr;
       member = member->getComplexMembers())
    member->construct(object, object);
}

class VorTestReferent : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x00C20001u;

  VorLong fValue = 0;
  CVorIDSwizzler fBack;
  VorLong uses = 0;
  int adds = 0;
  int removes = 0;

  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override {
    static CVorRecordMember* record = CreateMetadata(
        CVorRecordMember::JoinMembers(
            VorChain({new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorTestReferent::fValue),
                                                       kVorTestValueTag, "Value"),
                      Back()}),
            nullptr),
        kClassID);
    return &record;
  }
  VorLong incrementUseCnt() override {
    ++adds;
    return ++uses;
  }
  VorLong decrementUseCnt() override {
    ++removes;
    return --uses;
  }
  VorLong getUseCnt() const override { return uses; }

 private:
  static CVorMember* Back();
};

class VorTestOwner : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x00C20002u;

  CVorIDSwizzler fRef;
  TVorIDSwizzler<VorTestReferent> fLinked;
  CVorSwizzler fPointer;
  TVorOddIDSwizzler<VorTestReferent> fOdd;
  VorLong fKey = 0;

  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override {
    static CVorRecordMember* record = Build();
    return &record;
  }
  // The member of a field (a record keeps its members; these live as long).
  static CVorMember* Member(VorTag tag) {
    VorTestOwner probe;
    return probe.getMemberByTag(tag);
  }

 private:
  static CVorRecordMember* Build() {
    auto* ref = new CVorIDSwizzlerMember(VorFieldOffset(&VorTestOwner::fRef), kVorTestRefTag, "Ref",
                                         VorTestReferent::kClassID);
    auto* linked = new CVorIDSwizzlerMember(VorFieldOffset(&VorTestOwner::fLinked), kVorTestLinkedTag,
                                            "Linked", VorTestReferent::kClassID);
    linked->setInverseTag(kVorTestBackTag);
    auto* pointer =
        new CVorSwizzlerMember(VorFieldOffset(&VorTestOwner::fPointer), kVorTestPointerTag, "Pointer");
    auto* odd = new TVorOddIDSwizzlerMember<VorTestReferent>(VorFieldOffset(&VorTestOwner::fOdd),
                                                            kVorTestOddTag, "Odd");
    auto* key =
        new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorTestOwner::fKey), kVorTestKeyTag, "Key");
    key->setRelativeInfo(kVorTestValueTag, VorTestReferent::kClassID, true);
    return CreateMetadata(
        CVorRecordMember::JoinMembers(VorChain({ref, linked, pointer, odd, key}), nullptr), kClassID);
  }
};

inline CVorMember* VorTestReferent::Back() {
  auto* back = new CVorIDSwizzlerMember(VorFieldOffset(&VorTestReferent::fBack), kVorTestBackTag,
                                        "Back", VorTestOwner::kClassID);
  back->setInverseTag(kVorTestLinkedTag);
  return back;
}

// A referent with `id` (0: unstored), in `database` and filed there when
// stored (mark 8 * id).
inline VorTestReferent* VorNewReferent(TVorSwizzler<VorTestReferent>& holder,
                                       VorTestDatabase& database, VorObjectID id) {
  holder = new VorTestReferent;
  holder->setParent(&database);
  VorConstructFields(holder.get());
  if (id != 0) {
    holder->setID(id);
    holder->setMark(VorMark(8 * id));
    database.file(holder.get());
  }
  return holder.get();
}

// An owner in `database`, stored at `mark` with `id` when mark is not 0.
inline VorTestOwner* VorNewOwner(TVorSwizzler<VorTestOwner>& holder, VorTestDatabase& database,
                                 VorMark mark = 0, VorObjectID id = 0) {
  holder = new VorTestOwner;
  holder->setParent(&database);
  VorConstructFields(holder.get());
  if (id != 0) holder->setID(id);
  holder->setMark(mark);
  return holder.get();
}

// The doubles of VorObjectsTest with the library's own keys, and two stored
// referents in the database: `a` (ID 11) and `b` (ID 13).
class VorReferencesTest : public VorObjectsTest {
 public:
  ~VorReferencesTest() noexcept override {}

 protected:
  void SetUp() override {
    VorObjectsTest::SetUp();
    installKeys();
    VorNewReferent(a, database, 11);
    VorNewReferent(b, database, 13);
  }
  CVorDatabase* db() { return database.handle(); }

  TVorSwizzler<VorTestReferent> a, b;
};

#endif  // VOR_TESTS_OBJECTS_SUPPORT_VORSWIZZLERTESTCLASSES_H
