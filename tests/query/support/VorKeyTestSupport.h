// VorKeyTestSupport.h: what the key tests test keys against, and a fixture
// that installs it.
//
//   CVorKeyTestObject  a persistent object with one field of each scalar
//                      type, answered through real typed members (so
//                      CVorPersistBase::getValue converts as it does for
//                      every class), and a text answered as a pointer
//   CVorKeyTestNode    an index node double: entries that hold an object
//                      and a fixed 32-unit text field, reached by the keys
//                      through the node seam (query/VorKeyNodeSeams.h)
//   VorKeysTest        the fixture: the test classes in the library's
//                      metaclass registry (tests/objects/support/
//                      VorTestRegistry.h) and the node seam, both put back
//                      afterwards
//   VorKeyRoundTrip    a key written through a container stream or a filter
//                      over one (VorKeyTestFile.h), and read back with
//                      readKey
#ifndef VOR_TESTS_QUERY_SUPPORT_VORKEYTESTSUPPORT_H
#define VOR_TESTS_QUERY_SUPPORT_VORKEYTESTSUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "objects/VorPersist.h"
#include "objects/VorTypeTraits.h"
#include "query/VorKey.h"
#include "query/VorKeyNodeSeams.h"
#include "runtime/VorFormat.h"
#include "runtime/VorSwizzler.h"
#include "tests/objects/support/VorTestRegistry.h"

// The class of test objects, and a subclass and an unrelated class.
constexpr VorClassID kVorKeyTestClassID = 0x00C10001u;
constexpr VorClassID kVorKeyTestSubclassID = 0x00C10002u;
constexpr VorClassID kVorKeyTestOtherClassID = 0x00C10003u;

// Member tags of the test object: the scalar ones carry their type.
constexpr VorTag kVorTestBooleanTag = 0x50C00001u;
constexpr VorTag kVorTestShortTag = 0x56C00002u;
constexpr VorTag kVorTestULongTag = 0x58C00003u;
constexpr VorTag kVorTestXTag = 0x5AC00004u;  // Long x
constexpr VorTag kVorTestYTag = 0x5AC00005u;  // Long y
constexpr VorTag kVorTestLongLongTag = 0x5EC00006u;
constexpr VorTag kVorTestFloatTag = 0x64C00007u;
constexpr VorTag kVorTestDoubleTag = 0x68C00008u;
constexpr VorTag kVorTestLongDoubleTag = 0x6CC00009u;
constexpr VorTag kVorTestGuidTag = 0xE0C1000Au;
constexpr VorTag kVorTestTextTag = 0x95C0000Bu;    // the text, 8-bit or 16-bit
constexpr VorTag kVorTestMissingTag = 0x5AC000FFu;  // no member has it

// The tag of the test object's member of a type code.
VorTag VorKeyTestTag(VorTypeCode code);

class CVorKeyTestObject : public CVorPersist {
 public:
  explicit CVorKeyTestObject(VorClassID classID = kVorKeyTestClassID) : fClassID(classID) {}
  CVorKeyTestObject(const CVorKeyTestObject& other) = default;
  // Overwrites the texts first, so a text used after its object is gone
  // shows.
  ~CVorKeyTestObject() noexcept(false) override;

  VorClassID getClassID() const override { return fClassID; }
  CVorRecordMember** getMembers() const override;
  // The text tag answers a pointer to the 8-bit text (type 0x95) or the
  // 16-bit text (0xB5) when there is one; other tags go to the members.
  bool getValue(VorTag tag, VorTypeCode type, void* value) const override;

  // Puts `value` (in the type's in-memory form) into the member of T.
  template <class T>
  void set(const typename T::ValueType& value) {
    *static_cast<typename T::ValueType*>(getValuePtr(VorKeyTestTag(T::FTypeCode), T::FTypeCode)) = value;
  }

  VorClassID fClassID;
  uint8_t fBoolean = 0;
  VorShort fShort = 0;
  VorULong fULong = 0;
  VorLong fX = 0;
  VorLong fY = 0;
  EVorLongLong fLongLong;
  float fFloat = 0;
  double fDouble = 0;
  VorLongDouble fLongDouble = 0;
  EVorGuid fGuid;
  bool fHasText = false;
  std::string fText;
  std::u16string fWide;
};

// A new test object with x and y (count 0: the caller holds it).
TVorSwizzler<CVorKeyTestObject> VorKeyTestObject(VorLong x = 0, VorLong y = 0,
                                                 VorClassID classID = kVorKeyTestClassID);

class CVorKeyTestNode : public CVorPersistBase {
 public:
  struct Entry {
    TVorSwizzler<CVorKeyTestObject> object;  // may be empty
    char text[32];                           // the fixed 8-bit field
    char16_t wide[32];                       // the fixed 16-bit field
  };

  explicit CVorKeyTestNode(VorClassID classID) : fClassID(classID) {}
  VorClassID getClassID() const override { return fClassID; }

  // Appends an entry of `object` whose text fields hold the first 32
  // characters of its texts (no terminator when full); answers its index.
  VorLong addEntry(CVorKeyTestObject* object);

  VorClassID fClassID;
  std::vector<Entry> entries;
  // Each getObject answers a new copy of the entry's object that nobody
  // else holds (as if loaded from the file).
  bool freshObjects = false;
  // The first this-many getObject calls answer none.
  int emptyObjectCalls = 0;
  mutable int objectCalls = 0;
};

class VorKeysTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  VorTestRegistry registry;  // the test classes, beside the library's key classes

 private:
  VorKeyNodeSeams fSavedNodes{};
};

struct VorKeyRoundTrip {
  std::vector<uint8_t> bytes;  // what writeObject wrote
  TVorSwizzler<CVorKey> key;   // what readKey read back from them
  VorULong consumed = 0;       // how many bytes readKey took
};

// Writes `key` at mark 0 of a fresh file, through a filter over the
// container stream when asked, then reads it back with readKey the same
// way. `format` (null: none) is both formats of the streams.
VorKeyRoundTrip VorKeyWriteAndRead(const CVorKey* key, bool throughFilter,
                                   CVorFormat* format = nullptr);

// Runs `body` with a write cursor at mark 0 of a fresh file, through a
// filter when asked; answers the bytes it wrote.
std::vector<uint8_t> VorKeyWriteBytes(bool throughFilter, const std::function<void(CVorStream*)>& body,
                                      CVorFormat* format = nullptr);
// Runs `body` with a read cursor over `bytes` (at mark 0 of a fresh file)
// through a filter when asked; answers how many bytes it consumed.
VorULong VorKeyReadBytes(const std::vector<uint8_t>& bytes, bool throughFilter,
                         const std::function<void(CVorStream*)>& body, CVorFormat* format = nullptr);

#endif  // VOR_TESTS_QUERY_SUPPORT_VORKEYTESTSUPPORT_H
