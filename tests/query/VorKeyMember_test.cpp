// Key members: every stored key kind between other members through both
// stream kinds and old formats, the stored form of no key, the value
// operations, members without a field, bad input, and keys and selections
// kept in an object committed to a database file and read back after it
// is opened again.
#include "query/VorKeyMember.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "database/support/VorCommitTestSupport.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelectMember.h"
#include "objects/VorTypeMember.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "storage/VorContainerStream.h"
#include "storage/VorIOState.h"
#include "tests/fuzz/support/VorSelectFuzz.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/query/support/VorKeyTestFile.h"
#include "tests/query/support/VorKeyTestSupport.h"
#include "tests/query/support/VorStoredKeyKinds.h"
#include "tests/support/VorFailure.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Both tags carry 0xE8 in the top byte, the type code of keys, and differ in the low byte.
constexpr VorTag kKeyTag = 0xE8C00011u;
constexpr VorTag kEmptyTag = 0xE8C00012u;

// An object with a key field between two Long fields, and a second key
// field that is left empty.
class KeyHolder : public CVorPersist {
 public:
  // The two Long fields act as markers: if a key field read too many or too few bytes, fAfter
  // would come back with another value.
  VorLong fBefore = 0;
  TVorSwizzler<CVorKey> fKey;
  TVorSwizzler<CVorKey> fEmpty;
  VorLong fAfter = 0;
};

// The members of KeyHolder in stored order.
struct HolderMembers {
  // Each member is bound to its field by offset and tag, so one HolderMembers serves any number of
  // KeyHolder objects.
  HolderMembers()
      : before(VorFieldOffset(&KeyHolder::fBefore), kVorTestXTag, "Before"),
        key(VorFieldOffset(&KeyHolder::fKey), kKeyTag, "Key"),
        empty(VorFieldOffset(&KeyHolder::fEmpty), kEmptyTag, "Empty"),
        after(VorFieldOffset(&KeyHolder::fAfter), kVorTestYTag, "After") {}

  // The object is passed as its CVorPersistBase address, the same one At() gives, so writing,
  // reading and the direct member calls agree on where the fields lie.
  void write(KeyHolder& holder, CVorStream* stream) {
    for (CVorMember* member : all()) member->writeObject(static_cast<CVorPersistBase*>(&holder), stream);
  }
  void read(KeyHolder& holder, CVorStream* stream) {
    for (CVorMember* member : all())
      member->readObject(static_cast<CVorPersistBase*>(&holder), stream, &holder);
  }
  // This order is the stored layout. Writing and reading both go through it, so a member added
  // here changes both sides together, along with the byte offsets the tests below spell out.
  std::vector<CVorMember*> all() { return {&before, &key, &empty, &after}; }

  TVorTypeMember<PVorLongType> before;
  CVorKeyMember key;
  CVorKeyMember empty;
  TVorTypeMember<PVorLongType> after;
};

// Runs `body` over a file of exactly `bytes`.
void ReadFile(const Bytes& bytes, bool filter, CVorFormat* format, const std::function<void(CVorStream*)>& body) {
  CVorKeyTestFile file(bytes, filter, format);
  // The read focus must be in place before the body runs and stays until the function ends.
  CVorIOFocus focus(file.container(), 0, kVorIORead);
  body(file.top());
  // A depth of -1 means the body left no list open. A body that throws does not get this far.
  EXPECT_EQ(file.container()->getListDepth(), -1);
}

// The conversion goes through CVorPersistBase first, because a pointer straight from KeyHolder to
// void* would be a different address if that base did not lie at the start of the object.
void* At(KeyHolder& holder) { return static_cast<CVorPersistBase*>(&holder); }

// One test parameter: which kind of stream carries the bytes, and whether they are in format
// 0x501.
struct Stream {
  bool filter;
  bool old;
};

// GoogleTest finds this function by its name and parameter type, and uses it to describe the
// parameter in its output instead of dumping raw bytes.
void PrintTo(const Stream& stream, std::ostream* out) {
  *out << (stream.filter ? "a filter" : "the container stream") << (stream.old ? ", format 0x501" : "");
}

class VorKeyMemberStored : public VorKeysTest, public ::testing::WithParamInterface<Stream> {
 public:
  ~VorKeyMemberStored() noexcept override {}

 protected:
  // Null unless the parameter asks for the old format. The same result goes to writing, reading
  // and the length calls, which must agree for the sizes to be comparable.
  CVorFormat* format() { return GetParam().old ? &fOld : nullptr; }
  // Writes the four members in order and returns the bytes, which the tests compare, patch or hand
  // to readBack.
  Bytes stored(KeyHolder& holder) {
    return VorKeyWriteBytes(GetParam().filter, [&](CVorStream* s) { members.write(holder, s); }, format());
  }
  void readBack(const Bytes& bytes, KeyHolder& holder) {
    ReadFile(bytes, GetParam().filter, format(), [&](CVorStream* s) { members.read(holder, s); });
  }

  HolderMembers members;

 private:
  // Kept in the fixture because format() hands out its address, which has to stay valid while a
  // test's streams use it.
  VorTestFormat fOld{0x501, false};
};

// For each kind the holder is written, read into a fresh holder and written again.
TEST_P(VorKeyMemberStored, EveryKeyKindReadsBackAsTheSameKindAndTheMembersAroundItStayIntact) {
  for (const VorStoredKeyKind& kind : VorStoredKeyKinds()) {
    SCOPED_TRACE(kind.name);
    KeyHolder holder;
    holder.fBefore = -17;
    holder.fKey = kind.make();
    holder.fAfter = 0x01020304;
    const Bytes bytes = stored(holder);
    const VorLong keyLength = members.key.getFileLength(At(holder), format());
    // The member adds nothing of its own to the length: the key's frame is the whole stored field.
    EXPECT_EQ(keyLength, holder.fKey->getFileLength(format()));
    // The length is an upper bound, not an exact size. For a key length of 30 the bytes may number
    // up to 4 + 30 + 4 + 4 = 42: the Long before, the key, the empty field's tag and the Long
    // after.
    EXPECT_LE(VorLong(bytes.size()), 4 + keyLength + 4 + 4);
    EXPECT_EQ(members.empty.getFileLength(At(holder), format()), 4);

    KeyHolder read;
    read.fEmpty = VorXKey(kVorEqual, 3);  // a stored empty field empties it
    readBack(bytes, read);
    EXPECT_EQ(read.fBefore, -17);
    EXPECT_EQ(read.fAfter, 0x01020304);
    EXPECT_EQ(read.fEmpty, nullptr);
    ASSERT_NE(read.fKey, nullptr);
    // The pointers are dereferenced so that typeid gives the class of the key object and not that
    // of the holder.
    EXPECT_EQ(typeid(*read.fKey.get()), typeid(*holder.fKey.get()));
    EXPECT_EQ(read.fKey->getOperation(), holder.fKey->getOperation());
    EXPECT_EQ(VorKeyAnswers(read.fKey), VorKeyAnswers(holder.fKey));
    // Writing the read holder again must give identical bytes, which catches a stored detail lost
    // in reading even where the type and operation agree.
    EXPECT_EQ(stored(read), bytes);
  }
}

TEST_P(VorKeyMemberStored, NoKeyIsTheNullTagAndAStoredZeroReadsAsNoKeyToo) {
  KeyHolder holder;
  holder.fBefore = 1;
  holder.fAfter = 2;
  const Bytes bytes = stored(holder);
  // Low bytes come first: 1 for fBefore, the word 0x00C00000 for each of the two key fields, then
  // 2 for fAfter, 16 bytes in all.
  const Bytes expected{1, 0, 0, 0, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0xC0, 0x00, 2, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  Bytes zeros = bytes;
  // The first key field starts at byte 4, so byte 6 is its 0xC0, the one byte of that word that is
  // not zero. Clearing it turns the word into 0 and leaves the second key field as it was.
  zeros[6] = 0;
  for (const Bytes& form : {bytes, zeros}) {
    KeyHolder read;
    // A key is put in beforehand, so that finding null afterwards proves the read emptied the
    // field.
    read.fKey = VorXKey(kVorEqual, 3);
    readBack(form, read);
    EXPECT_EQ(read.fKey, nullptr);
    EXPECT_EQ(read.fEmpty, nullptr);
    EXPECT_EQ(read.fBefore, 1);
    EXPECT_EQ(read.fAfter, 2);
  }
}

TEST_P(VorKeyMemberStored, AMemberWithoutAFieldWritesNoKeyAndPassesOverAStoredOne) {
  // An offset of -1 means the member has no field in the object.
  CVorKeyMember none(-1, kKeyTag, "None");
  KeyHolder holder;
  EXPECT_EQ(none.getFileLength(At(holder), format()), 4);
  const Bytes written = VorKeyWriteBytes(GetParam().filter, [&](CVorStream* s) { none.writeObject(At(holder), s); },
                                         format());
  EXPECT_EQ(written, (Bytes{0x00, 0x00, 0xC0, 0x00}));
  // A stored key is read and dropped: the member after it reads.
  holder.fKey = VorComplexTestKey<CVorAndKey>({VorXKey(kVorEqual, 1), VorYKey(kVorLessThan, 2)});
  holder.fAfter = 77;
  const Bytes bytes = stored(holder);
  KeyHolder read;
  ReadFile(bytes, GetParam().filter, format(), [&](CVorStream* s) {
    members.before.readObject(At(read), s, &read);
    // This stands where the key member would be and has to consume the whole frame, nested terms
    // included. If it stopped early, the next member would begin inside the key and fAfter would
    // not be 77.
    none.readObject(At(read), s, &read);
    members.empty.readObject(At(read), s, &read);
    members.after.readObject(At(read), s, &read);
  });
  EXPECT_EQ(read.fKey, nullptr);
  EXPECT_EQ(read.fAfter, 77);
}

// Each case overwrites four bytes of a good stored holder and expects the read to fail with its
// own message, without touching the key already in the field.
TEST_P(VorKeyMemberStored, ABadStoredKeyFailsClearlyAndLeavesTheFieldAsItWas) {
  KeyHolder holder;
  holder.fKey = VorComplexTestKey<CVorAndKey>({VorXKey(kVorEqual, 1)});
  const Bytes good = stored(holder);
  struct Case {
    const char* name;
    size_t at;
    VorULong word;
    const char* message;
  };
  // Offsets: the frame at 4 (Long before it), its list count at 16, the
  // term's frame at 18.
  const Case cases[] = {
      {"a key class nobody registered", 4, 0x82777777u, "Stored key of an unknown class!"},
      {"an abstract key class", 18, 0x82003479u, "Stored key of a class that cannot be made!"},
      {"a negative term count", 16, 0xFFFF8000u, "Bad list item count!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = good;
    // The word is laid down low byte first. For the term count, 0xFFFF8000 puts 00 80 at bytes 16
    // and 17, which is -32768 as a signed 16-bit count, and FF FF into the first two bytes of the
    // term behind it.
    for (int i = 0; i < 4; ++i) bytes[c.at + i] = uint8_t(c.word >> (8 * i));
    if (GetParam().old && c.at == 4) continue;  // the old numbering has no such class either
    KeyHolder read;
    // The second reference keeps the key alive even if the field let go of it, so the pointer
    // comparison after the failure is meaningful.
    TVorSwizzler<CVorKey> held(VorXKey(kVorEqual, 9));
    read.fKey = held;
    VorExpectFails([&] { readBack(bytes, read); }, c.message);
    EXPECT_EQ(read.fKey.get(), held.get());
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, VorKeyMemberStored,
                         ::testing::Values(Stream{false, false}, Stream{true, false}, Stream{false, true},
                                           Stream{true, true}),
                         [](const ::testing::TestParamInfo<Stream>& info) {
                           // Gives names such as FilterOld and ContainerCurrent. GoogleTest
                           // accepts just letters, digits and underscores here, so the text from
                           // PrintTo, with its spaces and comma, would not do.
                           return std::string(info.param.filter ? "Filter" : "Container") +
                                  (info.param.old ? "Old" : "Current");
                         });

class VorKeyMemberValues : public VorKeysTest {};

TEST_F(VorKeyMemberValues, ValuesAreSharedKeysOfTypeCode0xE8Only) {
  // The caller owns the member this returns; it is deleted further down, where its effect on the
  // default key's count is checked.
  CVorMember* made = CVorMember::GetByDataType(kVorKeyDataType, VorFieldOffset(&KeyHolder::fKey), kKeyTag, "Key");
  ASSERT_NE(dynamic_cast<CVorKeyMember*>(made), nullptr);
  CVorKeyMember& member = *static_cast<CVorKeyMember*>(made);
  EXPECT_EQ(member.getDataType(), kVorKeyDataType);
  KeyHolder a;
  KeyHolder b;
  TVorSwizzler<CVorKey> key(VorXKey(kVorEqual, 5));
  // A value is passed as the address of a key holder, not as the key's own address.
  EXPECT_TRUE(member.setValue(At(a), kVorKeyType, &key));
  EXPECT_EQ(a.fKey.get(), key.get());
  // This is the address of the field itself, so writing through it changes the object.
  EXPECT_EQ(member.getValuePtr(At(a), kVorKeyType), &a.fKey);
  TVorSwizzler<CVorKey> out;
  EXPECT_TRUE(member.getValue(At(a), kVorKeyType, &out));
  EXPECT_EQ(out.get(), key.get());
  // The three references are the local key, the field in a, and out: setting and getting share the
  // key and do not copy it.
  EXPECT_EQ(key->getRefCount(), 3);
  // Another type: false, and the out value is left alone.
  VorLong number = 41;
  EXPECT_FALSE(member.getValue(At(a), kVorLongType, &number));
  EXPECT_EQ(number, 41);
  EXPECT_FALSE(member.setValue(At(a), kVorLongType, &number));
  EXPECT_EQ(a.fKey.get(), key.get());
  // The converter has no pair from keys to numbers.
  EXPECT_FALSE(member.getDefaultValue(kVorLongType, &number));
  EXPECT_EQ(number, 41);
  // update shares the key: a change through one is seen through the other.
  member.update(At(b), nullptr, At(a));
  EXPECT_EQ(b.fKey.get(), key.get());
  b.fKey->setOperation(kVorGreaterThan);
  EXPECT_EQ(a.fKey->getOperation(), kVorGreaterThan);
  // The answer is false although both fields hold the very same key, so a false result does not
  // show that the keys differ.
  EXPECT_FALSE(member.isEqual(At(a), At(b)));
  // The default key: null until one is given; reset takes it.
  EXPECT_TRUE(member.getDefaultValue(kVorKeyType, &out));
  // Having no default still counts as an answer: the call returns true and replaces the key that
  // out held with null.
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(member.getDefaultValuePtr(), member.getDefaultValuePtr());
  member.resetValue(At(a), nullptr);
  EXPECT_EQ(a.fKey, nullptr);
  TVorSwizzler<CVorKey> fallback(new CVorIDKey(4));
  member.setDefaultKey(fallback.get());
  member.resetValue(At(a), nullptr);
  // Reset shares the default key with the object and makes no copy, so changing that key's
  // operation through one object would show in the others that were reset.
  EXPECT_EQ(a.fKey.get(), fallback.get());
  EXPECT_TRUE(member.getDefaultValue(kVorKeyType, &out));
  EXPECT_EQ(out.get(), fallback.get());
  delete made;
  // Before the delete there were four references: fallback, the member's default, a.fKey and out.
  // Without the member's, three remain.
  EXPECT_EQ(fallback->getRefCount(), 3);  // the member let go of its default
  // Without a field there is no value.
  CVorKeyMember none(-1, kKeyTag, "None");
  EXPECT_FALSE(none.getValue(At(a), kVorKeyType, &out));
  EXPECT_FALSE(none.setValue(At(a), kVorKeyType, &key));
  EXPECT_EQ(none.getValuePtr(At(a), kVorKeyType), nullptr);
}

TEST_F(VorKeyMemberValues, FieldsWrittenByTheirOwnMembersFeedTheFuzzBody) {
  // The fuzz target's seeds are such fields: with VOR_SELECT_SEEDS set to a
  // folder, this test writes them there.
  const CVorOrder* noOrder = nullptr;
  // A selection key whose tag is cleared after it was made, so that the stored fields also cover a
  // key without a tag.
  TVorSwizzler<CVorKey> nullTagged(VorXKey(kVorEqual, 5));
  nullTagged->setTag(kVorNullTag);
  CVorOrder two;
  two.addTag(kVorTestXTag);
  two.addTag(kVorTestYTag);
  // Each pair is a key and a selection. Between them they cover a missing key, an empty selection,
  // nested keys, and orders given as a list, as one tag and not at all.
  const std::vector<std::pair<TVorSwizzler<CVorKey>, CVorSelect>> fields = {
      {VorComplexTestKey<CVorAndKey>({VorXKey(kVorGreaterThan, 5), VorYKey(kVorEqual, 3)}),
       CVorSelect(kVorKeyTestClassID, false, VorXKey(kVorLessThan, 2), &two)},
      {nullptr, CVorSelect()},
      {new CVorIDKey(7), CVorSelect(kVorPersistID, true, nullTagged, noOrder)},
      {VorReverseTestKey(VorTypedTestKey<PVorDoubleType>(kVorGreaterOrEqual, 1.5)),
       CVorSelect(kVorKeyTestSubclassID, true, new CVorRangeKey(VorXKey(kVorEqual, 1), VorXKey(kVorEqual, 6)),
                  kVorTestYTag)},
  };
  const char* folder = std::getenv("VOR_SELECT_SEEDS");
  const char* names[] = {"container", "filter", "container-old", "filter-old"};
  // The mode indexes the names above: odd modes use a filter, and modes 2 and 3 the old format.
  for (uint8_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(names[mode]);
    const Bytes input = VorStoredSelectionsInput(mode, fields);
    // Four pairs of one key and one selection make 8 fields, all of which have to be read.
    EXPECT_EQ(VorFuzzStoredSelections(input.data(), input.size()), 8u);
    // Without the variable the test still checks the four inputs and just writes no files.
    if (folder == nullptr) continue;
    // The folder must exist already, since opening a stream does not create it. A file of the same
    // name is replaced.
    std::ofstream out(std::string(folder) + "/four-fields-" + names[mode], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(input.data()), std::streamsize(input.size()));
  }
}

// --- kept in a database file ---------------------------------------------------------

constexpr VorClassID kKeptClassID = 0x7E5A0E81u;
// The top byte gives the type of the field: 0xE8 for the keys, 0xEC for the selection and 0x5A for
// the Long. The low bytes count up in the order in which the members are chained.
constexpr VorTag kKeptKeyTag = 0xE8C00021u;
constexpr VorTag kKeptEmptyTag = 0xE8C00022u;
constexpr VorTag kKeptSelectTag = 0xECC00023u;
constexpr VorTag kKeptValueTag = 0x5AC00024u;

// An application object that keeps a key, an empty key field, a selection
// and a value after them.
class KeyKeeper : public CVorPersist {
 public:
  VorClassID getClassID() const override { return kKeptClassID; }
  // The record is built on the first call and shared by all KeyKeeper objects afterwards. The
  // static holds the pointer, so the address returned stays valid and is the same for each call.
  CVorRecordMember** getMembers() const override {
    static CVorRecordMember* record = [] {
      // The value comes last in the chain so that it shows whether the fields before it were read
      // to their exact ends.
      CVorMember* chain = VorChain({
          CVorMember::GetByDataType(kVorKeyDataType, VorFieldOffset(&KeyKeeper::fKey), kKeptKeyTag, "Key"),
          CVorMember::GetByDataType(kVorKeyDataType, VorFieldOffset(&KeyKeeper::fEmpty), kKeptEmptyTag, "Empty"),
          CVorMember::GetByDataType(kVorSelectDataType, VorFieldOffset(&KeyKeeper::fSelect), kKeptSelectTag,
                                    "Select"),
          new TVorTypeMember<PVorLongType>(VorFieldOffset(&KeyKeeper::fValue), kKeptValueTag, "Value"),
      });
      // The class ID here must be the one getClassID() returns, as it ties the record to the
      // objects.
      return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), kKeptClassID);
    }();
    return &record;
  }

  TVorSwizzler<CVorKey> fKey;
  TVorSwizzler<CVorKey> fEmpty;
  CVorSelect fSelect;
  VorLong fValue = 0;
};

// The frame of a key alone.
Bytes FrameOf(const CVorKey* key) {
  // Gives two separate key objects a form that can be compared byte for byte, where comparing
  // their pointers would say nothing.
  return VorKeyWriteBytes(false, [&](CVorStream* s) { key->writeObject(s, kVorKeyFrameTag); });
}

class VorKeyMemberKept : public VorCommitTest {
 public:
  ~VorKeyMemberKept() noexcept override {}
};

TEST_F(VorKeyMemberKept, KeysAndSelectionsOfACommittedObjectReadBackAfterReopening) {
  // The original object, kept in memory for comparison, with the mark under which it is found in
  // the file again.
  struct Kept {
    TVorSwizzler<KeyKeeper> object;
    VorMark mark = 0;
  };
  std::vector<Kept> kept;
  const CVorOrder* noOrder = nullptr;
  // The three fillings are a key without a selection, both together, and a selection without a
  // key. None of them sets fEmpty.
  const std::vector<std::function<void(KeyKeeper&)>> fillings = {
      [](KeyKeeper& k) {
        k.fKey = VorComplexTestKey<CVorAndKey>({VorXKey(kVorGreaterThan, 5), VorYKey(kVorEqual, 3)});
      },
      [&](KeyKeeper& k) {
        k.fKey = new CVorIDKey(12);
        k.fSelect = CVorSelect(0x7E5A0001u, false, VorReverseTestKey(VorXKey(kVorLessThan, 4)), kVorTestYTag);
      },
      [&](KeyKeeper& k) {
        k.fSelect = CVorSelect(kVorPersistID, true, VorTypedTestKey<PVorDoubleType>(kVorEqual, 2.5), noOrder);
      },
  };
  VorLong value = 100;
  for (const auto& fill : fillings) {
    Kept one;
    one.object = new KeyKeeper();
    fill(*one.object.get());
    // The objects get 101, 102 and 103, which tells them apart when they are read back.
    one.object->fValue = ++value;
    one.object->setParent(db.get());
    one.object->add(db.get());
    kept.push_back(one);
  }
  ASSERT_EQ(db->commit(0, false, nullptr), 1);
  for (Kept& one : kept) {
    // The marks are taken after the commit and before the reopening, because the reading loop
    // finds the stored objects by nothing else.
    one.mark = one.object->getMark();
    ASSERT_NE(one.mark, 0u);
  }
  reopen();
  // Starts the count again, so that the loop expects 101, 102 and 103 in the order the objects
  // were kept.
  value = 100;
  for (const Kept& one : kept) {
    SCOPED_TRACE(one.object->fValue);
    // A fresh object is filled from the file, so nothing compared below can come from the original
    // in memory.
    TVorSwizzler<KeyKeeper> probe(new KeyKeeper());
    // Put in beforehand to show that a stored empty field clears what the object held.
    probe->fEmpty = new CVorIDKey(1);
    probe->setParent(db.get());
    // The read call gets just the object and a tag, so the database and the mark have to be set on
    // the object first.
    probe->setMark(one.mark);
    db->getFileStream()->readObject(probe.get(), kVorObjectStreamTag);
    EXPECT_EQ(probe->fValue, ++value);
    EXPECT_EQ(probe->fEmpty, nullptr);
    const KeyKeeper& original = *one.object.get();
    // Both have a key or neither has, which makes it valid to dereference both below. The third
    // object is the one without.
    ASSERT_EQ(probe->fKey == nullptr, original.fKey == nullptr);
    if (original.fKey != nullptr) {
      EXPECT_EQ(typeid(*probe->fKey.get()), typeid(*original.fKey.get()));
      EXPECT_EQ(FrameOf(probe->fKey), FrameOf(original.fKey));
    }
    EXPECT_EQ(probe->fSelect.isDeep(), original.fSelect.isDeep());
    EXPECT_EQ(probe->fSelect.getClassID(), original.fSelect.getClassID());
    EXPECT_TRUE(probe->fSelect.getOrder() == original.fSelect.getOrder());
    // Ends the test on a mismatch, as the lines below dereference the selection keys of both
    // sides.
    ASSERT_EQ(probe->fSelect.hasKey(), original.fSelect.hasKey());
    if (original.fSelect.hasKey()) {
      EXPECT_EQ(typeid(*probe->fSelect.getKey().get()), typeid(*original.fSelect.getKey().get()));
      EXPECT_EQ(FrameOf(probe->fSelect.getKey()), FrameOf(original.fSelect.getKey()));
    }
  }
}

}  // namespace
