// Selections: the one-tag order, copies that share or clone the key, and
// the stored form (every key kind, old formats, bad input).
#include "objects/VorSelect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <typeinfo>
#include <vector>

#include "objects/VorTypedKeySeams.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/query/support/VorKeyTestFile.h"
#include "tests/query/support/VorKeyTestSupport.h"
#include "tests/query/support/VorStoredKeyKinds.h"
#include "tests/support/VorFailure.h"

namespace {

constexpr VorTag kXTag = 0x5AC07878u;
constexpr VorTag kYTag = 0x5AC07979u;

TEST(VorSelectTest, ATagGivesAnOrderOfThatOneTagEvenTheNullTag) {
  CVorSelect named(0x1234u, false, nullptr, kXTag);
  // The tag form makes an order of one entry and does not look at the tag. The null tag therefore
  // gives a count of 1 as well, unlike the null order pointer, which gives 0.
  EXPECT_EQ(named.getOrder().getCount(), 1);
  EXPECT_EQ(named.getOrder().getTag(0), kXTag);
  EXPECT_FALSE(named.isDeep());
  EXPECT_EQ(named.getClassID(), 0x1234u);
  CVorSelect null(0x1234u, true, nullptr, kVorNullTag);
  EXPECT_EQ(null.getOrder().getCount(), 1);
  EXPECT_EQ(null.getOrder().getTag(0), kVorNullTag);
  // The order pointer form: none given is an empty order.
  CVorSelect none(0x1234u, true, nullptr, static_cast<const CVorOrder*>(nullptr));
  EXPECT_EQ(none.getOrder().getCount(), 0);
}

TEST(VorSelectTest, ATagFormTakesAKeyReference) {
  TVorSwizzler<CVorKey> key(new CVorIDKey(7));
  {
    CVorSelect select(0x1234u, true, key.get(), kXTag);
    EXPECT_EQ(select.getKey().get(), key.get());
    // One reference belongs to the swizzler and one to the selection. Leaving the inner block
    // destroys the selection, and the count must fall back to 1.
    EXPECT_EQ(key->getRefCount(), 2);
  }
  EXPECT_EQ(key->getRefCount(), 1);
}

// An AND key of two typed terms, held by `holder`.
CVorAndKey* TwoTermKey(TVorSwizzler<CVorKey>& holder) {
  CVorAndKey* both = new CVorAndKey;
  // The holder takes its reference before the terms are added. The raw pointer that is returned
  // stays good only as long as the caller keeps that holder.
  holder = both;
  // The position -1 appends, so the X term is number 0 and the Y term number 1, which is where the
  // clone test looks for the value 6.
  both->addTerm(new TVorTypeKey<PVorLongType>(kXTag, 5), -1);
  both->addTerm(new TVorTypeKey<PVorLongType>(kYTag, 6), -1);
  return both;
}

TEST(VorSelectTest, ACopySharesTheKeyAndACloneHasItsOwnTerms) {
  TVorSwizzler<CVorKey> holder;
  CVorAndKey* both = TwoTermKey(holder);
  CVorOrder order;
  order.addTag(kXTag);
  order.addTag(kYTag);
  CVorSelect source(0x4321u, false, both, &order);
  // Two references: the caller's holder and the source selection. The counts below are measured
  // from here, 3 once a sharing copy exists.
  ASSERT_EQ(both->getRefCount(), 2);

  CVorSelect shared(source, false);
  EXPECT_EQ(shared.getKey().get(), both);
  EXPECT_EQ(both->getRefCount(), 3);

  CVorSelect cloned(source, true);
  EXPECT_EQ(both->getRefCount(), 3);  // the clone took no reference to it
  EXPECT_FALSE(cloned.isDeep());
  EXPECT_EQ(cloned.getClassID(), 0x4321u);
  EXPECT_TRUE(cloned.getOrder() == order);
  auto* copy = dynamic_cast<CVorAndKey*>(cloned.getKey().get());
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, both);
  // The clone's key is held by the cloned selection alone, so nothing done to the source can
  // release it.
  EXPECT_EQ(copy->getRefCount(), 1);
  ASSERT_EQ(copy->getTermCount(), 2);
  for (VorShort i = 0; i < 2; ++i) {
    // The copy must go down to the terms. Were the terms shared, a change to a term of the clone
    // would also change the source's key. The tags still have to match one by one.
    EXPECT_NE(copy->getTermAtOffset(i), both->getTermAtOffset(i)) << i;
    EXPECT_EQ(copy->getTermAtOffset(i)->getTag(), both->getTermAtOffset(i)->getTag()) << i;
  }
  VorLong value = 0;
  // 0x5A is the type code in the top byte of the tag, so the term's value is read as a Long.
  ASSERT_TRUE(copy->getTermAtOffset(1)->getValue(0x5A, &value));
  EXPECT_EQ(value, 6);
}

TEST(VorSelectTest, CloningWithoutAKeyOrWithoutTheKeysLayer) {
  // Without a key there is nothing to clone, but depth, class and order still have to come across.
  CVorSelect keyless(0x1234u, true, nullptr, kXTag);
  CVorSelect copy(keyless, true);
  EXPECT_FALSE(copy.hasKey());
  EXPECT_EQ(copy.getOrder().getTag(0), kXTag);

  TVorSwizzler<CVorKey> key(new CVorIDKey(3));
  CVorSelect keyed(0x1234u, true, key.get(), kXTag);
  // Cloning goes through a function pointer kept in an object shared by the whole program. The
  // test must put the old pointer back, or later tests could no longer clone keys.
  VorTypedKeySeams& seams = VorGetTypedKeySeams();
  auto saved = seams.cloneKey;
  seams.cloneKey = nullptr;
  VorExpectFails([&] { CVorSelect failed(keyed, true); },
                 "Keys cannot be made until the library is started!");
  // Made while the pointer is still null, which proves that sharing does not go through it. Moved
  // below the next line, this would show nothing.
  CVorSelect shared(keyed, false);  // sharing needs no keys layer
  seams.cloneKey = saved;
  EXPECT_EQ(shared.getKey().get(), key.get());
  // The swizzler, keyed and shared hold one reference each. The clone that failed left none
  // behind.
  EXPECT_EQ(key->getRefCount(), 3);
}

// --- the stored form --------------------------------------------------------------

using Bytes = std::vector<uint8_t>;

constexpr VorTag kSelectTag = 0xECC00007u;
constexpr VorLong kAfter = 0x5EEDF00D;  // written after the selection

// The bytes of `select` followed by kAfter.
Bytes Stored(const CVorSelect& select, bool filter, CVorFormat* format = nullptr) {
  // The Long goes through the same stream straight after the selection, so a reader that takes a
  // byte too many or too few gets a wrong number instead of passing by luck.
  return VorKeyWriteBytes(filter, [&](CVorStream* s) {
    select.writeObject(s, kSelectTag);
    s->writeLong(kAfter, kVorNullTag);
  }, format);
}

// Runs `body` over a file of exactly `bytes` (a read past them fails).
void ReadFile(const Bytes& bytes, bool filter, CVorFormat* format, const std::function<void(CVorStream*)>& body) {
  CVorKeyTestFile file(bytes, filter, format);
  // The focus sets the container to read from position 0 and has to be in place before the body
  // runs.
  CVorIOFocus focus(file.container(), 0, kVorIORead);
  body(file.top());
  // A depth of -1 means that no list is open any more: each list the body entered while reading
  // was also left.
  EXPECT_EQ(file.container()->getListDepth(), -1);
}

// Reads `bytes` into `select`; the value after it must read back intact.
void ReadStored(const Bytes& bytes, CVorSelect& select, bool filter, CVorFormat* format = nullptr) {
  VorLong after = 0;
  ReadFile(bytes, filter, format, [&](CVorStream* s) {
    select.readObject(s, kSelectTag);
    after = s->readLong(kVorNullTag);
  });
  EXPECT_EQ(after, kAfter);
}

// Tags are added in the sequence given, and that sequence matters: the old format keeps just the
// first one.
CVorOrder OrderOf(std::initializer_list<VorTag> tags) {
  CVorOrder order;
  for (VorTag tag : tags) order.addTag(tag);
  return order;
}

// The parameter chooses the route: false reads and writes on the container stream itself, true
// through a filter over it. Both must give the same bytes.
class VorSelectStored : public VorKeysTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VorSelectStored, EverySelectionStoresAsTrueTheClassTheOrderThenTheNullTag) {
  const CVorSelect every(kVorPersistID, true, nullptr, static_cast<const CVorOrder*>(nullptr));
  EXPECT_EQ(every.getFileLength(nullptr), 29);
  const Bytes bytes = Stored(every, GetParam());
  const Bytes expected{0xFF, 0x00, 0x00, 0x00, 0x80,  // deep, any class
                       0x00, 0x00,                    // an empty order list
                       0x00, 0x00, 0xC0, 0x00,        // no key
                       0x0D, 0xF0, 0xED, 0x5E};
  EXPECT_EQ(bytes, expected);
  // The target differs from the stored selection in depth, class and order, so each of these has
  // to be really read for the checks to hold.
  CVorSelect read(0x1234u, false, nullptr, kXTag);
  ReadStored(bytes, read, GetParam());
  EXPECT_TRUE(read.isDeep());
  EXPECT_EQ(read.getClassID(), kVorPersistID);
  EXPECT_EQ(read.getOrder().getCount(), 0);
  EXPECT_FALSE(read.hasKey());
}

TEST_P(VorSelectStored, EveryKeyKindReadsBackAsTheSameKindWithTheClassAndOrder) {
  const CVorOrder order = OrderOf({kVorTestXTag, kVorTestYTag, 0x5AC10000u});
  for (const VorStoredKeyKind& kind : VorStoredKeyKinds()) {
    SCOPED_TRACE(kind.name);
    TVorSwizzler<CVorKey> key(kind.make());
    const CVorSelect select(kVorKeyTestClassID, false, key.get(), &order);
    const Bytes bytes = Stored(select, GetParam());
    // The four bytes taken off are kAfter, which Stored adds behind the selection. The length
    // promised is an upper limit, so the real size may be smaller but never larger.
    EXPECT_LE(VorLong(bytes.size()) - 4, select.getFileLength(nullptr));
    EXPECT_EQ(select.getFileLength(nullptr), 29 + key->getFileLength(nullptr));

    CVorSelect read;
    ReadStored(bytes, read, GetParam());
    EXPECT_FALSE(read.isDeep());
    EXPECT_EQ(read.getClassID(), kVorKeyTestClassID);
    EXPECT_TRUE(read.getOrder() == order);
    ASSERT_TRUE(read.hasKey());
    EXPECT_EQ(typeid(*read.getKey().get()), typeid(*key.get()));
    // The key read back is a new object, so it is compared by its answers and not by its address.
    // Its exact class is checked separately just above.
    EXPECT_EQ(VorKeyAnswers(read.getKey()), VorKeyAnswers(key));
    // Stored again, the frame is the same; the presence tag is the tag the
    // key holds (a range key read back holds its own class ID).
    const Bytes again = Stored(read, GetParam());
    ASSERT_EQ(again.size(), bytes.size());
    // The sum is 23: deep 1, class 4, order count 2, three order tags 12 and the presence tag 4.
    // The presence tag therefore fills bytes 19 to 22 and the key frame starts at 23.
    const size_t frame = 1 + 4 + 2 + 3 * 4 + 4;
    // Only the part from the key frame on is compared, because the presence tag may rightly differ
    // between the first and the second storing.
    EXPECT_EQ(Bytes(again.begin() + frame, again.end()), Bytes(bytes.begin() + frame, bytes.end()));
    VorTag presence = 0;
    std::memcpy(&presence, &again[frame - 4], 4);
    const VorTag keyTag = read.getKey()->getTag();
    // A null presence tag means that no key follows. A key that itself holds the null tag must
    // therefore be announced by another one, or it would be lost on reading.
    EXPECT_EQ(presence, keyTag == kVorNullTag ? kVorKeyFrameTag : keyTag);
  }
}

TEST_P(VorSelectStored, AKeyOnTheNullTagIsMarkedPresentByTheKeyFrameTag) {
  TVorSwizzler<CVorKey> key(VorXKey(kVorEqual, 5));
  key->setTag(kVorNullTag);
  const CVorSelect select(kVorKeyTestClassID, true, key.get(), static_cast<const CVorOrder*>(nullptr));
  const Bytes bytes = Stored(select, GetParam());
  ASSERT_GT(bytes.size(), 11u);
  // With an empty order the presence tag starts at byte 7, after deep, class and a count of 0. The
  // key frame then starts at 11.
  EXPECT_EQ(Bytes(bytes.begin() + 7, bytes.begin() + 11), (Bytes{0x00, 0x00, 0xC0, 0xE8}));
  // The frame after it still carries the key's own tag.
  EXPECT_EQ(Bytes(bytes.begin() + 19, bytes.begin() + 23), (Bytes{0x00, 0x00, 0xC0, 0x00}));
  CVorSelect read;
  ReadStored(bytes, read, GetParam());
  ASSERT_TRUE(read.hasKey());
  EXPECT_EQ(read.getKey()->getTag(), kVorNullTag);
}

TEST_P(VorSelectStored, AKeylessStoredSelectionKeepsTheKeyItIsReadOver) {
  const Bytes keyless = Stored(CVorSelect(kVorKeyTestSubclassID, false, nullptr, kVorTestYTag), GetParam());
  TVorSwizzler<CVorKey> key(VorXKey(kVorEqual, 5));
  CVorSelect read(kVorKeyTestClassID, true, key.get(), kVorTestXTag);
  ReadStored(keyless, read, GetParam());
  // A null presence tag leaves the key as it is, while class, depth and order are replaced. To get
  // exactly what was stored, read into a selection that has no key.
  EXPECT_EQ(read.getKey().get(), key.get());
  EXPECT_EQ(read.getClassID(), kVorKeyTestSubclassID);
  EXPECT_FALSE(read.isDeep());
  EXPECT_TRUE(read.getOrder() == OrderOf({kVorTestYTag}));
}

TEST_P(VorSelectStored, OldFormatsKeepTheFirstOrderTagAndNumberKeyClassesTheOldWay) {
  VorTestFormat old(0x501, false);
  TVorSwizzler<CVorKey> key(VorComplexTestKey<CVorAndKey>({VorXKey(kVorGreaterThan, 1), VorYKey(kVorEqual, 4)}));
  const CVorSelect select(kVorKeyTestClassID, true, key.get(), &static_cast<const CVorOrder&>(
                                                                   OrderOf({kVorTestYTag, kVorTestXTag})));
  // The old layout has a fixed head: deep 1, class 4 and one order tag 4 make 9, and the presence
  // tag adds 4. There is no order count and so no room for a second tag.
  EXPECT_EQ(select.getFileLength(&old), 9 + 4 + key->getFileLength(&old));
  const Bytes bytes = Stored(select, GetParam(), &old);
  // One order tag, then the presence tag (the AND key's own class ID).
  EXPECT_EQ(Bytes(bytes.begin() + 5, bytes.begin() + 13),
            (Bytes{0x05, 0x00, 0xC0, 0x5A, 0x6E, 0x21, 0x00, 0x82}));
  CVorSelect read;
  ReadStored(bytes, read, GetParam(), &old);
  // The order was Y then X and only Y comes back. Storing in the old format loses the rest of an
  // order without failing.
  EXPECT_TRUE(read.getOrder() == OrderOf({kVorTestYTag}));
  ASSERT_TRUE(read.hasKey());
  EXPECT_EQ(typeid(*read.getKey().get()), typeid(CVorAndKey));
  EXPECT_EQ(VorKeyAnswers(read.getKey()), VorKeyAnswers(key));
  // An empty order stored the old way reads back as the order by ID.
  CVorSelect plain;
  // The old head always has room for exactly one tag, so it cannot express an empty order. Going
  // through the old format thus changes an empty selection.
  ReadStored(Stored(CVorSelect(), GetParam(), &old), plain, GetParam(), &old);
  EXPECT_TRUE(plain.getOrder() == OrderOf({0x5AC10000u}));
}

void MakeNotAKey(CVorSwizzler& result) { result = new CVorKeyTestObject(); }

TEST_P(VorSelectStored, BadStoredSelectionsFailClearlyAndChangeNothing) {
  // Gives the class number a maker whose object is no key. The lookup then succeeds and the read
  // must fail on the kind of object instead, with a message of its own.
  registry.add(0x00C100AAu, kVorPersistID, &MakeNotAKey);
  TVorSwizzler<CVorKey> key(VorComplexTestKey<CVorAndKey>({VorXKey(kVorGreaterThan, 1), VorYKey(kVorEqual, 4)}));
  const Bytes good = Stored(CVorSelect(kVorKeyTestClassID, false, key.get(), kVorTestXTag), GetParam());
  auto withWord = [&](size_t at, VorULong word) {
    Bytes bytes = good;
    // Writes the word with its lowest byte first. At offset 5 the word 0xFFFF8000 puts 0x8000 into
    // the two-byte count, which is -32768 when signed, and 0xFFFF into the lower half of the tag
    // behind it.
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(word >> (8 * i));
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* message;
  };
  // Offsets: deep 0, class 1, order list 5 (count, one tag), presence tag
  // 11, the AND frame 15, its list count 27, the first term's frame 29.
  // Past the end of a file the stream reads zeros, so a selection cut off
  // before its key frame reads a frame of class 0.
  const std::vector<Case> cases = {
      {"a key class nobody registered", withWord(15, 0x82777777u), "Stored key of an unknown class!"},
      {"a frame of a class that is no key", withWord(15, 0x00C100AAu), "Stored key of a class that is not a key!"},
      {"an abstract key class", withWord(29, CVorKey::kClassID), "Stored key of a class that cannot be made!"},
      {"a presence tag with no frame after it", Bytes(good.begin(), good.begin() + 15),
       "Stored key of an unknown class!"},
      {"a negative order list count", withWord(5, 0xFFFF8000u), "Bad list item count!"},
      {"a negative term count", withWord(27, 0xFFFF8000u), "Bad list item count!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SCOPED_TRACE(c.bytes.size());
    // A fresh key and selection for each case, with values unlike those in the stored bytes, so
    // one case cannot hide damage done by another.
    TVorSwizzler<CVorKey> held(VorXKey(kVorEqual, 9));
    CVorSelect select(0x4444u, true, held.get(), kVorTestYTag);
    VorExpectFails([&] { ReadFile(c.bytes, GetParam(), nullptr, [&](CVorStream* s) { select.readObject(s, kSelectTag); }); },
                   c.message);
    // Deep, class and order stand before the bad word in several cases and have been read by the
    // time it fails. They must still hold their old values, so a read may store its parts only
    // after the whole selection has come in.
    EXPECT_EQ(select.getKey().get(), held.get());
    EXPECT_EQ(select.getClassID(), 0x4444u);
    EXPECT_TRUE(select.isDeep());
    EXPECT_TRUE(select.getOrder() == OrderOf({kVorTestYTag}));
  }
}

INSTANTIATE_TEST_SUITE_P(ContainerAndFilter, VorSelectStored, ::testing::Bool());

}  // namespace
