// VorKeyTestSupport.cpp: the test object, the node double and the stream
// round trips of the key tests.
#include "tests/query/support/VorKeyTestSupport.h"

#include <algorithm>
#include <cstring>

#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/query/support/VorKeyTestFile.h"
#include "tests/storage/support/VorMemoryContainerStream.h"

// Supplies the objects, index node entries and memory streams that key tests compare and store
// against. The fixture's SetUp routes the node seams to EntryValue and EntryObject, which serve
// test nodes from their entries and pass other nodes on to the functions saved before. For stored
// keys, one memory file is written and its bytes copied out, then a second file is filled with
// them and read, so the two halves share only the bytes.
VorTag VorKeyTestTag(VorTypeCode code) {
  switch (code) {
    case PVorBooleanType::FTypeCode: return kVorTestBooleanTag;
    case PVorShortType::FTypeCode: return kVorTestShortTag;
    case PVorULongType::FTypeCode: return kVorTestULongTag;
    case PVorLongType::FTypeCode: return kVorTestXTag;
    case PVorLongLongType::FTypeCode: return kVorTestLongLongTag;
    case PVorFloatType::FTypeCode: return kVorTestFloatTag;
    case PVorDoubleType::FTypeCode: return kVorTestDoubleTag;
    case PVorLongDoubleType::FTypeCode: return kVorTestLongDoubleTag;
    case PVorGuidType::FTypeCode: return kVorTestGuidTag;
    default: return kVorTestMissingTag;
  }
}

namespace {

template <class T, class F>
CVorMember* Member(F CVorKeyTestObject::*field, VorTag tag) {
  return new TVorTypeMember<T>(VorFieldOffset(field), tag, "field");
}

// The class member record as every persistent class builds it (the
// persistent base's members first), made on first use.
CVorRecordMember* Record() {
  // The text fields have no member here; getValue answers for kVorTestTextTag itself.
  static CVorRecordMember* record = CVorPersistBase::CreateMetadata(new CVorRecordMember(
      VorChain({Member<PVorBooleanType>(&CVorKeyTestObject::fBoolean, kVorTestBooleanTag),
                Member<PVorShortType>(&CVorKeyTestObject::fShort, kVorTestShortTag),
                Member<PVorULongType>(&CVorKeyTestObject::fULong, kVorTestULongTag),
                Member<PVorLongType>(&CVorKeyTestObject::fX, kVorTestXTag),
                Member<PVorLongType>(&CVorKeyTestObject::fY, kVorTestYTag),
                Member<PVorLongLongType>(&CVorKeyTestObject::fLongLong, kVorTestLongLongTag),
                Member<PVorFloatType>(&CVorKeyTestObject::fFloat, kVorTestFloatTag),
                Member<PVorDoubleType>(&CVorKeyTestObject::fDouble, kVorTestDoubleTag),
                Member<PVorLongDoubleType>(&CVorKeyTestObject::fLongDouble, kVorTestLongDoubleTag),
                Member<PVorGuidType>(&CVorKeyTestObject::fGuid, kVorTestGuidTag)}),
      kVorNullTag, "KeyTestObject"), kVorKeyTestClassID);
  return record;
}

// The cast is unchecked, so callers first make sure by dynamic_cast that this is a test node.
// Const is dropped because EntryObject counts its calls in the node.
CVorKeyTestNode* Node(const CVorPersistBase* node) {
  return static_cast<CVorKeyTestNode*>(const_cast<CVorPersistBase*>(node));
}

// The node seam the fixture replaced: nodes that are not test nodes (the
// metaclass tables the registry searches) still go there.
VorKeyNodeSeams gOuterNodes{};

bool EntryValue(const CVorPersistBase* node, VorLong index, VorTag tag, VorTypeCode type, void* value) {
  if (dynamic_cast<const CVorKeyTestNode*>(node) == nullptr)
    return gOuterNodes.entryValue != nullptr && gOuterNodes.entryValue(node, index, tag, type, value);
  // A negative index becomes a huge size_t, so at() throws for it just as for one past the end.
  CVorKeyTestNode::Entry& entry = Node(node)->entries.at(size_t(index));
  // Text comes from the entry's own copy, not from the object: a 35-character text is seen as its
  // first 32 characters, with no terminator copied behind them. Other tags are asked of the
  // object, and fail when the entry has none.
  if (tag == kVorTestTextTag && type == kVorStringPtrType) {
    *static_cast<const char**>(value) = entry.text;
    return true;
  }
  if (tag == kVorTestTextTag && type == kVorUnicodePtrType) {
    *static_cast<const char16_t**>(value) = entry.wide;
    return true;
  }
  return entry.object != nullptr && entry.object->getValue(tag, type, value);
}

void EntryObject(TVorSwizzler<CVorPersistBase>& object, const CVorPersistBase* node, VorLong index) {
  if (dynamic_cast<const CVorKeyTestNode*>(node) == nullptr) {
    if (gOuterNodes.entryObject != nullptr) gOuterNodes.entryObject(object, node, index);
    return;
  }
  CVorKeyTestNode* test = Node(node);
  CVorKeyTestNode::Entry& entry = test->entries.at(size_t(index));
  object = nullptr;
  // The counter moves on every call, even for an entry without an object. With emptyObjectCalls at
  // 2, the first two calls leave the result null and the third delivers the object.
  if (test->objectCalls++ < test->emptyObjectCalls || entry.object == nullptr) return;
  // With freshObjects set, each call hands out a new copy, so text pointers taken from it last
  // only as long as that copy.
  object = test->freshObjects ? new CVorKeyTestObject(*entry.object.get()) : entry.object.get();
}

}  // namespace

CVorKeyTestObject::~CVorKeyTestObject() noexcept(false) {
  // Overwrites the characters before the strings are released, so that a text pointer kept beyond
  // the object's life is unlikely to still match the old text.
  std::fill(fText.begin(), fText.end(), 'Z');
  std::fill(fWide.begin(), fWide.end(), u'Z');
}

CVorRecordMember** CVorKeyTestObject::getMembers() const {
  static CVorRecordMember* members = Record();
  return &members;
}

bool CVorKeyTestObject::getValue(VorTag tag, VorTypeCode type, void* value) const {
  if (tag != kVorTestTextTag) return CVorPersist::getValue(tag, type, value);
  // No value is different from empty text: an empty fText with fHasText set still succeeds. The
  // pointers returned below lead into the object's strings and hold only while those are
  // unchanged.
  if (!fHasText) return false;
  if (type == kVorStringPtrType) {
    *static_cast<const char**>(value) = fText.c_str();
    return true;
  }
  if (type == kVorUnicodePtrType) {
    *static_cast<const char16_t**>(value) = fWide.c_str();
    return true;
  }
  return false;
}

TVorSwizzler<CVorKeyTestObject> VorKeyTestObject(VorLong x, VorLong y, VorClassID classID) {
  TVorSwizzler<CVorKeyTestObject> object(new CVorKeyTestObject(classID));
  object->fX = x;
  object->fY = y;
  return object;
}

VorLong CVorKeyTestNode::addEntry(CVorKeyTestObject* object) {
  // The entry starts zeroed, so a short text such as "abc" is followed by zeros, while one of 32
  // or more characters fills all 32 places. The copy is made now and regardless of fHasText; later
  // changes to the object's text do not reach it.
  Entry entry{};
  entry.object = object;
  if (object != nullptr) {
    std::memcpy(entry.text, object->fText.data(), std::min<size_t>(32, object->fText.size()));
    // The factor 2 turns char16_t units into bytes.
    std::memcpy(entry.wide, object->fWide.data(), 2 * std::min<size_t>(32, object->fWide.size()));
  }
  entries.push_back(entry);
  return VorLong(entries.size() - 1);
}

void VorKeysTest::SetUp() {
  fSavedNodes = VorGetKeyNodeSeams();
  // Must be set before the seams are replaced below, since both functions forward foreign nodes
  // through it.
  gOuterNodes = fSavedNodes;
  VorGetKeyNodeSeams().entryValue = &EntryValue;
  VorGetKeyNodeSeams().entryObject = &EntryObject;
  // No factories are given, so getObject yields null for these classes; they serve only for parent
  // checks.
  registry.add(kVorKeyTestClassID, kVorPersistID);
  registry.add(kVorKeyTestSubclassID, kVorKeyTestClassID);
  registry.add(kVorKeyTestOtherClassID, kVorPersistID);
}

void VorKeysTest::TearDown() { VorGetKeyNodeSeams() = fSavedNodes; }

namespace {

// A file of 8 KiB of 0xEE.
class KeyFile : public CVorKeyTestFile {
 public:
  // The fill makes a byte that a writer skipped show up as 0xEE instead of passing for a zero.
  KeyFile(bool throughFilter, CVorFormat* format)
      : CVorKeyTestFile(std::vector<uint8_t>(8192, 0xEE), throughFilter, format) {}
};

}  // namespace

std::vector<uint8_t> VorKeyWriteBytes(bool throughFilter, const std::function<void(CVorStream*)>& body,
                                      CVorFormat* format) {
  KeyFile file(throughFilter, format);
  VorMark end;
  {
    CVorIOFocus focus(file.container(), 0, kVorIOWrite);
    body(file.top());
    // The end is taken while the focus is still entered, as it is the cursor's position after the
    // body. A list depth of -1 means that the body closed every list it opened.
    end = file.container()->getMark();
    EXPECT_EQ(file.container()->getListDepth(), -1);
  }
  file.container()->flush(false);
  return VorFileBytes(*file.container(), 0, end);
}

VorULong VorKeyReadBytes(const std::vector<uint8_t>& bytes, bool throughFilter,
                         const std::function<void(CVorStream*)>& body, CVorFormat* format) {
  KeyFile file(throughFilter, format);
  {
    // The bytes go straight into the container, below any filter, so they arrive unchanged; the
    // second focus then starts again at 0.
    CVorIOFocus focus(file.container(), 0, kVorIOWrite);
    file.container()->writeChunk(bytes.data(), VorLong(bytes.size()), kVorNullTag);
  }
  CVorIOFocus focus(file.container(), 0, kVorIORead);
  body(file.top());
  EXPECT_EQ(file.container()->getListDepth(), -1);
  // Reading began at 0, so the mark is the number of bytes consumed.
  return file.container()->getMark();
}

VorKeyRoundTrip VorKeyWriteAndRead(const CVorKey* key, bool throughFilter, CVorFormat* format) {
  VorKeyRoundTrip trip;
  trip.bytes = VorKeyWriteBytes(throughFilter, [&](CVorStream* s) { key->writeObject(s, kVorNullTag); }, format);
  trip.consumed = VorKeyReadBytes(trip.bytes, throughFilter, [&](CVorStream* s) {
    s->readKey(trip.key, kVorNullTag, true, kVorNullTag);
  }, format);
  return trip;
}
