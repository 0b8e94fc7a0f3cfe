// Select members: the factory row, the value operations on whole
// selections (keys shared), the default selection, and a member without a
// field, which writes a default selection and passes over a stored one.
#include "objects/VorSelectMember.h"

#include <gtest/gtest.h>

#include <vector>

#include "objects/VorTypeMember.h"
#include "query/VorIDKey.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/query/support/VorKeyTestFile.h"
#include "tests/query/support/VorKeyTestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The upper half of a tag is its data type, so 0xECC0 marks a selection and 0x5AC0 a Long. The
// lower half tells tags of one type apart.
constexpr VorTag kSelectTag = 0xECC00041u;
constexpr VorTag kAfterTag = 0x5AC00042u;

// The selection starts out different from the default in depth, class and order, so a reset or a
// stray write of the default shows up in a comparison.
class SelectHolder : public CVorPersist {
 public:
  CVorSelect fSelect{0x1111u, false, nullptr, 0x5AC00001u};
  VorLong fAfter = 0;
};

// Members take a void pointer and add their offset to it, and the pointer no longer says which
// base it came from. The cast to CVorPersistBase has to come first, so that the address is that of
// the base subobject.
void* At(SelectHolder& holder) { return static_cast<CVorPersistBase*>(&holder); }

// Keys are compared by address, so two selections count as the same only when they share one key
// object. An equal clone would fail.
bool SameSelection(const CVorSelect& a, const CVorSelect& b) {
  return a.isDeep() == b.isDeep() && a.getClassID() == b.getClassID() && a.getOrder() == b.getOrder() &&
         a.getKey().get() == b.getKey().get();
}

class VorSelectMemberTest : public VorKeysTest {};

TEST_F(VorSelectMemberTest, ValuesAreWholeSelectionsOfTypeCode0xECWithTheKeyShared) {
  CVorMember* made = CVorMember::GetByDataType(kVorSelectDataType, VorFieldOffset(&SelectHolder::fSelect),
                                               kSelectTag, "Select");
  auto* member = dynamic_cast<CVorSelectMember*>(made);
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->getDataType(), kVorSelectDataType);
  // The default: any class, deep, no key, no order.
  CVorSelect out(0x2222u, false, nullptr, 0x5AC00002u);
  EXPECT_TRUE(member->getDefaultValue(kVorSelectType, &out));
  EXPECT_TRUE(SameSelection(out, CVorSelect()));
  // Two calls must give the same address: the default lives in one place and is not made anew for
  // each caller.
  EXPECT_EQ(member->getDefaultValuePtr(), member->getDefaultValuePtr());

  SelectHolder a;
  SelectHolder b;
  TVorSwizzler<CVorKey> key(new CVorIDKey(5));
  const CVorSelect given(0x3333u, true, key.get(), 0x5AC00003u);
  EXPECT_TRUE(member->setValue(At(a), kVorSelectType, &given));
  EXPECT_TRUE(SameSelection(a.fSelect, given));
  EXPECT_EQ(member->getValuePtr(At(a), kVorSelectType), &a.fSelect);
  EXPECT_TRUE(member->getValue(At(a), kVorSelectType, &out));
  EXPECT_TRUE(SameSelection(out, given));
  EXPECT_EQ(key->getRefCount(), 4);  // key, given, a's field, out
  // Another type: false, and the out value is left alone.
  VorLong number = 41;
  EXPECT_FALSE(member->getValue(At(a), kVorLongType, &number));
  EXPECT_EQ(number, 41);
  EXPECT_FALSE(member->getDefaultValue(kVorLongType, &number));
  EXPECT_EQ(number, 41);
  EXPECT_FALSE(member->setValue(At(a), kVorLongType, &number));
  EXPECT_TRUE(SameSelection(a.fSelect, given));
  member->update(At(b), nullptr, At(a));
  EXPECT_TRUE(SameSelection(b.fSelect, given));
  // The answer is false although b was just updated from a and holds the same selection, so
  // isEqual cannot be used on this member to find out that nothing changed.
  EXPECT_FALSE(member->isEqual(At(a), At(b)));
  member->resetValue(At(a), nullptr);
  EXPECT_TRUE(SameSelection(a.fSelect, CVorSelect()));
  EXPECT_EQ(member->getFileLength(At(a), nullptr), 29);
  // b still has the key after a was reset, so the reset gave up only a's own reference. The length
  // is 29 without a key and grows by the key's own length. It is an upper limit: the keyless
  // default is written in 11 bytes.
  EXPECT_EQ(member->getFileLength(At(b), nullptr), 29 + key->getFileLength(nullptr));
  delete made;
}

TEST_F(VorSelectMemberTest, WithoutAFieldItWritesADefaultSelectionAndPassesOverAStoredOne) {
  CVorSelectMember none(-1, kSelectTag, "None");
  CVorSelectMember field(VorFieldOffset(&SelectHolder::fSelect), kSelectTag, "Select");
  TVorTypeMember<PVorLongType> after(VorFieldOffset(&SelectHolder::fAfter), kAfterTag, "After");
  SelectHolder holder;
  EXPECT_EQ(none.getFileLength(At(holder), nullptr), 29);
  // The holder's own field is offered as the value, yet the member refuses in both directions
  // because offset -1 leaves it nothing to copy from or to.
  EXPECT_FALSE(none.getValue(At(holder), kVorSelectType, &holder.fSelect));
  EXPECT_FALSE(none.setValue(At(holder), kVorSelectType, &holder.fSelect));
  for (bool filter : {false, true}) {
    SCOPED_TRACE(filter);
    const Bytes bytes = VorKeyWriteBytes(filter, [&](CVorStream* s) { none.writeObject(At(holder), s); });
    // Eleven bytes: 1 for deep, 4 for the class 0x80000000 with the lowest byte first, 2 for an
    // order count of 0, and 4 for the null tag that means no key.
    EXPECT_EQ(bytes, (Bytes{0xFF, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00}));
    // A stored selection with a key is read and dropped.
    SelectHolder keyed;
    // The temporary selection is gone after this line. The key lives on through the reference that
    // the holder's field took.
    keyed.fSelect = CVorSelect(0x4444u, false, new CVorIDKey(8), 0x5AC00004u);
    keyed.fAfter = 99;
    const Bytes stored = VorKeyWriteBytes(filter, [&](CVorStream* s) {
      // One member writes with the field and another reads without it. The Long behind the
      // selection shows whether the reader took the right number of bytes.
      field.writeObject(At(keyed), s);
      after.writeObject(At(keyed), s);
    });
    SelectHolder read;
    const CVorSelect before = read.fSelect;
    CVorKeyTestFile file(stored, filter, nullptr);
    CVorIOFocus focus(file.container(), 0, kVorIORead);
    none.readObject(At(read), file.top(), &read);
    after.readObject(At(read), file.top(), &read);
    EXPECT_EQ(read.fAfter, 99);
    EXPECT_TRUE(SameSelection(read.fSelect, before));
    // The mark at the end proves that the key's bytes were consumed too and not left for the next
    // member to trip over.
    EXPECT_EQ(file.container()->getMark(), stored.size());
  }
}

}  // namespace
