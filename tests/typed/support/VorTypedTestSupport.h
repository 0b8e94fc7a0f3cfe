// VorTypedTestSupport.h: a test class with one field of each of the nine
// scalar value types and three text fields, and a database fixture whose
// class carries typed indexes.
//
//   VorTypedThing   class kVorTypedThingID, persistent, with the fields
//                   fBoolean .. fGuid under the tags of kVorTypedTags (one
//                   per type, the type's data type in the high half); its
//                   subclass VorTypedSubThing adds nothing; the text
//                   fields fString (0x95, 255 characters), fUnicode (0xB5,
//                   255 units) and fNative (0x9C, a CVorString)
//   VorTypedDatabaseTest  a fresh database file in a temporary directory;
//                   the classes are registered (globally) for the test and
//                   unregistered after it. Index(code) adds to the class's
//                   metaclass an index on the field of that type code;
//                   Create() then makes the file (indexes first: the
//                   database copies the metaclasses).
#ifndef VOR_TESTS_TYPED_SUPPORT_VORTYPEDTESTSUPPORT_H
#define VOR_TESTS_TYPED_SUPPORT_VORTYPEDTESTSUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/VorDatabase.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorPersist.h"
#include "objects/VorTypeTraits.h"
#include "text/VorString.h"

constexpr VorClassID kVorTypedThingID = 0x7E7E0001u;
constexpr VorClassID kVorTypedSubThingID = 0x7E7E0002u;

// The tag of the field of type `code` (0x50 .. 0xE0 of the nine, 0x95,
// 0xB5 and 0x9C of the text fields).
constexpr VorTag VorTypedTag(VorTypeCode code) {
  return (VorTag(code) << 24) | (code == 0xE0 ? 0x00C10000u : 0x00C00000u) | 0x7401u;
}

// The index ID of an index on the field of type `code`.
constexpr VorClassID VorTypedIndexID(VorTypeCode code) {
  return 0x810000A0u | (VorClassID(code == 0x95 || code == 0xB5 ? code - 1 : code) << 16);
}

class VorTypedThing : public CVorPersist {
 public:
  VorClassID getClassID() const override { return kVorTypedThingID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  static void New(CVorSwizzler& result) { result = new VorTypedThing; }
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);
  // The field of type `code`, null for another code.
  void* field(VorTypeCode code);

  uint8_t fBoolean = 0;
  VorShort fShort = 0;
  VorULong fULong = 0;
  VorLong fLong = 0;
  EVorLongLong fLongLong{};
  float fFloat = 0;
  double fDouble = 0;
  VorLongDouble fLongDouble = 0;
  EVorGuid fGuid{};
  char fString[255] = {};
  char16_t fUnicode[255] = {};
  CVorString fNative;
  static CVorRecordMember* FMembers;
};

class VorTypedSubThing : public VorTypedThing {
 public:
  VorClassID getClassID() const override { return kVorTypedSubThingID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  static void New(CVorSwizzler& result) { result = new VorTypedSubThing; }
  static CVorRecordMember* FMembers;
};

// A persistent class without any typed field.
constexpr VorClassID kVorBareThingID = 0x7E7E0003u;
class VorBareThing : public CVorPersist {
 public:
  VorClassID getClassID() const override { return kVorBareThingID; }
};

class VorTypedDatabaseTest : public testing::Test {
 public:
  ~VorTypedDatabaseTest() noexcept override {}

 protected:
  void SetUp() override;
  void TearDown() override;

  // An index of `classID` on the field of `code`, owned by `classID`; the
  // text fields' indexes are String (0x95), Unicode (0xB5) and NativeString
  // (0x9C) indexes.
  void Index(VorTypeCode code, VorClassID classID = kVorTypedThingID);
  TVorSwizzler<VorTypedThing> Add(VorLong value, VorClassID classID = kVorTypedThingID);
  // The IDs a walk of the class (deep) in the order of the field of
  // `code` meets.
  std::vector<VorObjectID> Walk(VorTypeCode code);
  void Create();
  void Commit();
  // Commits, closes and opens the file again.
  void Reopen();

  std::string fDir;
  std::string fPath;
  TVorSwizzler<CVorDatabase> db;

 private:
  void Open(bool create);
  std::vector<CVorMetaSwizzler*> fHolders;
};

#endif  // VOR_TESTS_TYPED_SUPPORT_VORTYPEDTESTSUPPORT_H
