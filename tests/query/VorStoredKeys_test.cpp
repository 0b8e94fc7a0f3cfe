// Stored keys: round trips of every stored kind through a container stream
// and a filter over one, the frames' bytes, the reader's refusals (unknown,
// abstract and foreign classes, nesting), old class numbering, terms that
// are not made, and ranges on remote-procedure streams.
#include "query/VorStoredKeys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <typeinfo>
#include <vector>

#include "query/VorAndKey.h"
#include "query/VorClassKey.h"
#include "query/VorIDKey.h"
#include "query/VorObjectKey.h"
#include "query/VorOrKey.h"
#include "query/VorReverseKey.h"
#include "query/VorTypedKey.h"
#include "storage/VorContainerStreamSeams.h"
#include "storage/VorStreamSeams.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/query/support/VorKeyTestSupport.h"
#include "tests/query/support/VorStoredKeyKinds.h"
#include "tests/support/VorFailure.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The parameter chooses the stream: false for the container stream itself, true for the filter
// over it.
class VorStoredKeysTest : public VorKeysTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VorStoredKeysTest, EveryStoredKindReadsBackAsTheSameKey) {
  for (const VorStoredKeyKind& kind : VorStoredKeyKinds()) {
    SCOPED_TRACE(kind.name);
    TVorSwizzler<CVorKey> key(kind.make());
    VorKeyRoundTrip trip = VorKeyWriteAndRead(key, GetParam());
    ASSERT_NE(trip.key, nullptr);
    // The reader must stop exactly at the end of the key; a byte too few or too many would put
    // whatever follows in a stream out of step.
    EXPECT_EQ(trip.consumed, trip.bytes.size());
    // getFileLength is checked as an upper bound, so a key may take fewer bytes than it announces.
    EXPECT_LE(VorLong(trip.bytes.size()), key->getFileLength(nullptr));
    EXPECT_EQ(typeid(*trip.key.get()), typeid(*key.get()));
    EXPECT_EQ(trip.key->getOperation(), key->getOperation());
    EXPECT_EQ(trip.key->hasFlag(kVorKeyReorderable), key->hasFlag(kVorKeyReorderable));
    // A value key stored without its value (flag 31 or operation 7) reads
    // back without one.
    bool valueKey = dynamic_cast<CVorTypeKey*>(key.get()) != nullptr;
    EXPECT_EQ(trip.key->hasFlag(kVorKeyNoValue), valueKey && key->storesNoValue());
    // Compares what both keys answer, which also covers values and terms that the checks above do
    // not look at.
    EXPECT_EQ(VorKeyAnswers(trip.key), VorKeyAnswers(key));
    EXPECT_EQ(trip.key->getFileLength(nullptr), key->getFileLength(nullptr));
    // Written again, the key read back gives the same bytes.
    EXPECT_EQ(VorKeyWriteBytes(GetParam(), [&](CVorStream* s) { trip.key->writeObject(s, kVorNullTag); }),
              trip.bytes);
  }
}

TEST_P(VorStoredKeysTest, ARangeKeyReadBackHoldsItsOwnClassIDAsTag) {
  // Both bounds are made with "equal". As terms of the range read back they carry the inclusive
  // operations instead, so the range covers 1 to 6 with both ends.
  TVorSwizzler<CVorKey> range(new CVorRangeKey(VorXKey(kVorEqual, 1), VorXKey(kVorEqual, 6)));
  EXPECT_EQ(range->getTag(), CVorAndKey::kClassID);
  VorKeyRoundTrip trip = VorKeyWriteAndRead(range, GetParam());
  EXPECT_EQ(trip.key->getTag(), CVorRangeKey::kClassID);
  auto* read = dynamic_cast<CVorRangeKey*>(trip.key.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->getTermAtOffset(0)->getOperation(), kVorGreaterOrEqual);
  EXPECT_EQ(read->getTermAtOffset(1)->getOperation(), kVorLessOrEqual);
}

TEST_P(VorStoredKeysTest, ObjectAndClassTermsAreNotStored) {
  TVorSwizzler<CVorKeyTestObject> object = VorKeyTestObject();
  // The term that can be stored sits between the two that cannot, so one neighbour is dropped on
  // either side of it.
  TVorSwizzler<CVorKey> key(VorComplexTestKey<CVorAndKey>({new CVorObjectKey(object), VorXKey(kVorEqual, 2),
                                                 new CVorClassKey(kVorKeyTestClassID, true)}));
  VorKeyRoundTrip trip = VorKeyWriteAndRead(key, GetParam());
  auto* read = dynamic_cast<CVorAndKey*>(trip.key.get());
  ASSERT_NE(read, nullptr);
  // Must stop the test on a wrong count, because the next line uses the term at offset 0.
  ASSERT_EQ(read->getTermCount(), 1);
  EXPECT_NE(dynamic_cast<TVorTypeKey<PVorLongType>*>(read->getTermAtOffset(0)), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ContainerAndFilter, VorStoredKeysTest, ::testing::Bool());

class VorStoredKeyBytes : public VorKeysTest {};

TEST_F(VorStoredKeyBytes, AnAndKeyIsALogicalFrameAroundItsTerms) {
  TVorSwizzler<CVorKey> key(VorComplexTestKey<CVorAndKey>({VorXKey(kVorGreaterThan, 5), VorYKey(kVorEqual, 3)}));
  Bytes bytes = VorKeyWriteBytes(false, [&](CVorStream* s) { key->writeObject(s, kVorNullTag); });
  // Numbers are stored low byte first, so 6E 21 00 82 is class ID 0x8200216E. The operation
  // follows in four bytes: 2 for the frame and the "equal" term, 4 for the "greater than" term.
  Bytes expected{0x6E, 0x21, 0x00, 0x82, 0x02, 0, 0, 0, 0x6E, 0x21, 0x00, 0x82,  // logical frame
                 0x02, 0x00};                                                  // two terms
  for (const Bytes& term : {Bytes{0x00, 0x00, 0x5A, 0x82, 0x04, 0, 0, 0, 0x04, 0, 0xC0, 0x5A, 0, 0, 0x00, 5, 0, 0, 0},
                            Bytes{0x00, 0x00, 0x5A, 0x82, 0x02, 0, 0, 0, 0x05, 0, 0xC0, 0x5A, 0, 0, 0x00, 3, 0, 0, 0}})
    expected.insert(expected.end(), term.begin(), term.end());
  expected.push_back(0xFF);  // the terms may be reordered
  EXPECT_EQ(bytes, expected);
}

TEST_F(VorStoredKeyBytes, AReverseKeyIsALogicalFrameAroundItsInnerKey) {
  TVorSwizzler<CVorKey> key(VorReverseTestKey(new CVorIDKey(0)));
  Bytes bytes = VorKeyWriteBytes(false, [&](CVorStream* s) { key->writeObject(s, kVorNullTag); });
  // The inner ID key is written without value bytes, so its frame takes 15 bytes where a term with
  // a long value takes 19.
  const Bytes expected{0x76, 0x32, 0x00, 0x82, 0x02, 0, 0, 0, 0x76, 0x32, 0x00, 0x82,  // logical frame
                       0x01, 0x00,                                                     // one item
                       0x64, 0x29, 0x5A, 0x82, 0x02, 0, 0, 0, 0x00, 0x00, 0xC1, 0x5A, 0x00, 0x00, 0xFF};
  EXPECT_EQ(bytes, expected);
}

TEST_F(VorStoredKeyBytes, OldFilesNumberKeyClassesTheOldWay) {
  VorTestFormat old(0x501, false);
  TVorSwizzler<CVorKey> key(VorComplexTestKey<CVorAndKey>({VorXKey(kVorEqual, 5)}));
  // Written under the old format, the term's class ID is the four letters of "long", low byte
  // first and therefore "gnol" in the file. Reading under the same format has to lead back to the
  // long key class checked below.
  VorKeyRoundTrip trip = VorKeyWriteAndRead(key, false, &old);
  // The term's frame starts after the logical frame and the list count.
  EXPECT_EQ(Bytes(trip.bytes.begin() + 14, trip.bytes.begin() + 18), (Bytes{'g', 'n', 'o', 'l'}));
  ASSERT_NE(trip.key, nullptr);
  auto* read = dynamic_cast<CVorAndKey*>(trip.key.get());
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->getTermCount(), 1);
  EXPECT_NE(dynamic_cast<TVorTypeKey<PVorLongType>*>(read->getTermAtOffset(0)), nullptr);
  // In a current file the old number names no class.
  VorExpectFails([&] {
    TVorSwizzler<CVorKey> result;
    VorKeyReadBytes(trip.bytes, false, [&](CVorStream* s) { s->readKey(result, 0, true, 0); });
  }, "Stored key of an unknown class!");
}

// A frame head of a class ID, then a comparison list holding a value.
Bytes FrameOf(VorClassID classID) {
  // Only the class ID varies, split low byte first: 0x82003479 becomes 79 34 00 82. The rest is a
  // well-formed frame for the value 5, so a refusal can only be due to the class.
  Bytes bytes{uint8_t(classID), uint8_t(classID >> 8), uint8_t(classID >> 16), uint8_t(classID >> 24),
              2, 0, 0, 0, 0x04, 0, 0xC0, 0x5A, 0, 0, 0x00, 5, 0, 0, 0};
  return bytes;
}

// A factory that works but makes an object that is no key, which is needed to reach the last of
// the refusals below.
void NotAKey(CVorSwizzler& result) { result = new CVorKeyTestObject(); }

TEST_F(VorStoredKeyBytes, TheReaderRefusesWhatIsNoKeyClass) {
  // Registered with a factory, this class is known and can be made, so only the check for being a
  // key is left to refuse it.
  registry.add(0x00C100AAu, kVorPersistID, &NotAKey);
  struct Case {
    VorClassID classID;
    const char* message;
  };
  const Case cases[] = {
      {0x82777777u, "Stored key of an unknown class!"},
      {0x00000000u, "Stored key of an unknown class!"},
      {CVorKey::kClassID, "Stored key of a class that cannot be made!"},
      {0x82003479u, "Stored key of a class that cannot be made!"},  // CVorTypeKey
      {0x00C100AAu, "Stored key of a class that is not a key!"},
  };
  for (bool filter : {false, true}) {
    for (const Case& c : cases) {
      // The result starts with a live key, so that a reader that clears or replaces it before
      // failing would be noticed.
      TVorSwizzler<CVorKey> result(VorXKey(kVorEqual, 1));
      CVorKey* before = result;
      VorExpectFails([&] {
        VorKeyReadBytes(FrameOf(c.classID), filter, [&](CVorStream* s) { s->readKey(result, 0, true, 0); });
      }, c.message);
      EXPECT_EQ(result, before) << std::hex << c.classID;  // left as it was
    }
    // A term of a complex key that names no class fails the whole key.
    Bytes bytes = VorKeyWriteBytes(filter, [&](CVorStream* s) {
      TVorSwizzler<CVorKey>(VorComplexTestKey<CVorOrKey>({VorXKey(kVorEqual, 1)}))->writeObject(s, 0);
    });
    // Offset 14 lies behind the 12 bytes of the logical frame and the 2 of the term count. It is
    // the low byte of the term's class ID, so 0x825A0000 becomes 0x825A0077.
    bytes[14] = 0x77;  // the term's class ID
    TVorSwizzler<CVorKey> result;
    VorExpectFails([&] { VorKeyReadBytes(bytes, filter, [&](CVorStream* s) { s->readKey(result, 0, true, 0); }); },
                   "Stored key of an unknown class!");
    // The OR key was already being read when its term failed, yet no half-read key may reach the
    // caller.
    EXPECT_EQ(result, nullptr);
  }
}

TEST_F(VorStoredKeyBytes, NestingIsBoundedInTheContainerStream) {
  // Eleven reverse-key frame heads inside each other, each opening a list.
  Bytes bytes;
  // Each head is 14 bytes long and announces one item, which is the next head; the innermost one
  // announces an item that never comes.
  for (int i = 0; i < 11; ++i) {
    const Bytes head{0x76, 0x32, 0x00, 0x82, 0x02, 0, 0, 0, 0x76, 0x32, 0x00, 0x82, 0x01, 0x00};
    bytes.insert(bytes.end(), head.begin(), head.end());
  }
  TVorSwizzler<CVorKey> result;
  std::string message = VorFailureMessage([&] {
    VorKeyReadBytes(bytes, false, [&](CVorStream* s) { s->readKey(result, 0, true, 0); });
  });
  // The list depth of the container stream and the key depth of the reader are both limited, and
  // either limit may be hit first.
  EXPECT_TRUE(message == "Too many nested lists!" || message == "Stored keys nested too deeply!") << message;
  EXPECT_EQ(result, nullptr);
  // Ten deep is fine when the innermost frame holds a key.
  TVorSwizzler<CVorKey> deep(VorXKey(kVorEqual, 5));
  // The loop runs nine times, so nine reverse keys around the x key make ten levels.
  for (int i = 1; i < 10; ++i) deep = VorReverseTestKey(deep);
  VorKeyRoundTrip trip = VorKeyWriteAndRead(deep, false);
  ASSERT_NE(trip.key, nullptr);
  EXPECT_EQ(VorKeyAnswers(trip.key), VorKeyAnswers(deep));
}

// A stream without lists of its own whose readKey hands the reader one
// reverse-key frame after another, or keys made by a script.
class ScriptStream : public CVorStream {
 public:
  VorClassID getClassID() const override { return 0x87000098u; }
  VorMark getMark() const override { return 0; }
  void setMark(VorMark) override {}
  // Filling with FF makes a Boolean read as true, and the data never runs out, so no read fails
  // for lack of bytes.
  void readChunk(void* data, VorLong count, VorTag) override { std::memset(data, 0xFF, size_t(count)); }
  void writeChunk(const void*, VorLong count, VorTag) override { written += count; }
  VorTag getCurrentTag() override { return 0xD0C00000u; }
  VorLong countItems() override { return count; }
  bool firstItem() override { return count > 0; }
  // Never reports the end, so the number of terms to read has to come from countItems.
  bool nextItem() override { return true; }
  // The read counter goes up first, so reads are numbered from 1 and read n looks at makes[n - 1].
  // The number also becomes the value of the key made, which lets a test tell which read a term
  // came from. A read marked false, or beyond the end of makes, leaves the key as it was.
  void readKey(TVorSwizzler<CVorKey>& key, VorTag, bool, VorTag) override {
    ++keyReads;
    if (endless) {
      // The reader calls readKey again for the inner key and so comes back here; in endless mode
      // only its depth limit ends the recursion.
      VorStreamKeyReads(key, CVorReverseKey::kClassID, CVorReverseKey::kClassID, 2, this);
    } else if (makes.size() >= size_t(keyReads) && makes[size_t(keyReads - 1)]) {
      key = new TVorTypeKey<PVorLongType>(kVorTestXTag, keyReads);
    }
  }

  bool endless = false;
  VorLong count = 0;
  std::vector<bool> makes;  // whether read number i makes a key
  int keyReads = 0;
  VorLong written = 0;
};

TEST_F(VorStoredKeyBytes, NestingIsBoundedInEveryStream) {
  ScriptStream stream;
  stream.endless = true;
  TVorSwizzler<CVorKey> result;
  VorExpectFails([&] { stream.readKey(result, 0, true, 0); }, "Stored keys nested too deeply!");
  // A read is counted before the reader is called, so the refused one is included: the allowed
  // depth plus one.
  EXPECT_EQ(stream.keyReads, kVorMaxKeyNesting + 1);
  // The bound is per key: the next one starts at depth 0 again.
  stream.keyReads = 0;
  // If the failure above had left the depth raised, this read would be refused at once and the
  // count would be 1.
  VorExpectFails([&] { stream.readKey(result, 0, true, 0); }, "Stored keys nested too deeply!");
  EXPECT_EQ(stream.keyReads, kVorMaxKeyNesting + 1);
}

TEST_F(VorStoredKeyBytes, ComplexKeysLinkAndCountOnlyTheTermsMade) {
  ScriptStream stream;
  stream.count = 4;
  stream.makes = {true, false, true, false};
  for (VorClassID classID : {CVorAndKey::kClassID, CVorOrKeyBase::kClassID}) {
    // Both classes run through the same script, which starts over only when the counter is back at
    // 0.
    stream.keyReads = 0;
    TVorSwizzler<CVorKey> made;
    VorStreamKeyReads(made, classID, classID, 2, &stream);
    auto* key = dynamic_cast<CVorComplexKeyBase*>(made.get());
    ASSERT_NE(key, nullptr);
    // A read that makes no key must not end the list: all four items are read although the second
    // and fourth give nothing.
    EXPECT_EQ(stream.keyReads, 4);
    ASSERT_EQ(key->getTermCount(), 2);
    EXPECT_EQ(static_cast<TVorTypeKey<PVorLongType>*>(key->getTermAtOffset(0))->value(), 1);
    // Value 3 shows that the second term came from the third read, so the terms keep their stored
    // order across the gap.
    EXPECT_EQ(static_cast<TVorTypeKey<PVorLongType>*>(key->getTermAtOffset(1))->value(), 3);
    // The fourth read made nothing, so the term of the third must end the chain.
    EXPECT_EQ(key->getTermAtOffset(1)->getNextTerm(), nullptr);
    EXPECT_TRUE(key->hasFlag(kVorKeyReorderable));  // the stream's Boolean reads true
  }
}

TEST_F(VorStoredKeyBytes, AReverseKeyWithoutAnInnerKeyFailsCleanly) {
  ScriptStream stream;
  stream.makes = {false};
  TVorSwizzler<CVorKey> made;
  // The script leaves the inner key null here. The reader has to notice this itself, because the
  // read as such does not fail.
  VorExpectFails([&] { VorStreamKeyReads(made, CVorReverseKey::kClassID, 0, 2, &stream); },
                 "Stored reverse key without a key!");
  EXPECT_EQ(made, nullptr);
  // Without the reset the next read would be number 2, which lies past the one entry of the
  // script, and no key would be made.
  stream.keyReads = 0;
  stream.makes = {true};
  VorStreamKeyReads(made, CVorReverseKey::kClassID, 0, 2, &stream);
  auto* reverse = dynamic_cast<CVorReverseKey*>(made.get());
  ASSERT_NE(reverse, nullptr);
  // The tag is not the 0 passed in the call above but comes from the key that the script made.
  EXPECT_EQ(reverse->getTag(), kVorTestXTag);  // the inner key's again
}

// A remote-procedure stream that logs what it is given.
class RemoteStream : public ScriptStream {
 public:
  // Answering true sends range keys through the range operations of the stream, which the
  // overrides below record.
  bool isRPCStream() const override { return true; }
  void writeLong(VorLong value, VorTag tag) override {
    longs.push_back(value);
    CVorStream::writeLong(value, tag);
  }
  // Only notes the pointer and reads nothing into the range; the list does not own the key.
  void readRange(CVorRangeKey* range, VorTag) override { ranges.push_back(range); }
  std::vector<VorLong> longs;
  std::vector<CVorRangeKey*> ranges;
};

TEST_F(VorStoredKeyBytes, RangesOnRemoteStreamsGoThroughTheStreamsRangeOperations) {
  RemoteStream stream;
  TVorSwizzler<CVorKey> both(new CVorRangeKey(VorXKey(kVorEqual, 1), VorXKey(kVorEqual, 6)));
  both->writeObject(&stream, 0);
  // Each bound: its tag, then its frame (the value alone on this stream).
  EXPECT_EQ(stream.longs, (std::vector<VorLong>{VorLong(kVorTestXTag), 1, VorLong(kVorTestXTag), 6}));
  stream.longs.clear();
  TVorSwizzler<CVorKey> upper(new CVorRangeKey(nullptr, VorXKey(kVorEqual, 6)));
  upper->writeObject(&stream, 0);
  // With the lower bound missing, the upper one is written first and a null tag stands where the
  // tag of a second bound would be.
  EXPECT_EQ(stream.longs, (std::vector<VorLong>{VorLong(kVorTestXTag), 6, VorLong(kVorNullTag)}));
  TVorSwizzler<CVorKey> read;
  VorStreamKeyReads(read, CVorRangeKey::kClassID, CVorRangeKey::kClassID, 2, &stream);
  ASSERT_EQ(stream.ranges.size(), 1u);
  // The range handed to the stream is the very object returned to the caller, and the caller's
  // reference keeps the logged pointer valid.
  EXPECT_EQ(stream.ranges[0], read.get());
}

// Uses no fixture, so the seams must already be in place when the test begins.
TEST(VorStoredKeySeams, TheStartUpInstallsTheKeySeams) {
  EXPECT_EQ(VorGetStreamSeams().keyReads, &VorReadStoredKey);
  EXPECT_EQ(VorGetStreamSeams().keyWrites, &VorWriteRangeBound);
  EXPECT_EQ(VorGetContainerStreamSeams().keyFrame, &VorKeyFrameOf);
  TVorTypeKey<PVorLongType> key(kVorTestXTag, 1);
  key.setOperation(kVorLessThan);
  key.setFlag(kVorKeyNoValue, true);
  // The outputs start as zero and false and the key is given other settings, so each check shows
  // that the call filled in its variable.
  VorLong operation = 0;
  VorTag tag = 0;
  bool noValue = false;
  VorKeyFrameOf(&key, &operation, &tag, &noValue);
  EXPECT_EQ(operation, kVorLessThan);
  EXPECT_EQ(tag, kVorTestXTag);
  EXPECT_TRUE(noValue);
}

}  // namespace
