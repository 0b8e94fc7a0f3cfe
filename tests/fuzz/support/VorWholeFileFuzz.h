// VorWholeFileFuzz.h: the classes and the seed files of the whole-file
// target (tests/fuzz/VorWholeFile_fuzz.cpp), which opens a whole database
// file, walks and loads all of it, then adds, removes, commits and checks
// after a reopen that the commit kept what it said.
//
//   VorFileItem     class kVorFileItemID: a Long "Number" under a Long index,
//                   a 32-character "Name" under a String index and a blob
//                   string "Note"
//   VorFileSpecial  class kVorFileSpecialID, below Item: Item's members and
//                   a Long "Extra"; it inherits both indexes
//   VorFileOther    class kVorFileOtherID: a Long "Weight" and a blob "Data"
//   set objects     (values/sets/VorSetObject.h) of Items ordered by Number
//
// VorRegisterFileClasses registers them in the global table once per
// process (as an application does before it opens a database).
// VorWriteWholeFileSeeds writes the files the public API makes of them.
#ifndef VOR_TESTS_FUZZ_SUPPORT_VORWHOLEFILEFUZZ_H
#define VOR_TESTS_FUZZ_SUPPORT_VORWHOLEFILEFUZZ_H

#include <cstdint>
#include <string>
#include <vector>

#include "objects/VorPersist.h"
#include "values/blobs/VorBlob.h"
#include "values/blobs/VorBlobString.h"

constexpr VorClassID kVorFileItemID = 0x7E5F0001u;
constexpr VorClassID kVorFileSpecialID = 0x7E5F0002u;  // below Item
constexpr VorClassID kVorFileOtherID = 0x7E5F0003u;
constexpr VorTag kVorFileNumberTag = 0x5AC00061u;  // Long
constexpr VorTag kVorFileNameTag = 0x95C00062u;    // string of 32 characters
constexpr VorTag kVorFileNoteTag = 0x98C00063u;    // blob string
constexpr VorTag kVorFileExtraTag = 0x5AC00064u;   // Long
constexpr VorTag kVorFileWeightTag = 0x5AC00065u;  // Long
constexpr VorTag kVorFileDataTag = 0xE2C00066u;    // blob
constexpr VorClassID kVorFileLongIndexID = 0x815A00A0u;
constexpr VorClassID kVorFileStringIndexID = 0x819400A0u;
constexpr int kVorFileNameLength = 32;

class VorFileItem : public CVorPersist {
 public:
  VorFileItem() : fNote(this) {}
  VorClassID getClassID() const override { return kVorFileItemID; }
  CVorRecordMember** getMembers() const override;
  std::string name() const;
  void setName(const std::string& name);
  std::string note() const;
  void setNote(const std::string& note);

  VorLong fNumber = 0;
  char fName[kVorFileNameLength] = {};
  EVorString fNote;
};

class VorFileSpecial : public VorFileItem {
 public:
  VorClassID getClassID() const override { return kVorFileSpecialID; }
  CVorRecordMember** getMembers() const override;
  VorLong fExtra = 0;
};

class VorFileOther : public CVorPersist {
 public:
  VorFileOther() : fData(this, false) {}
  VorClassID getClassID() const override { return kVorFileOtherID; }
  CVorRecordMember** getMembers() const override;
  std::string data() const;
  void setData(const std::string& bytes);

  VorLong fWeight = 0;
  EVorBlob fData;
};

// The three classes and their indexes in the global table; once.
void VorRegisterFileClasses();

// What an object of the three classes holds, compared after a reopen.
struct VorFileValues {
  VorClassID classID = 0;
  VorLong number = 0;  // Number, or Weight for Other
  VorLong extra = 0;
  std::string name;
  std::string text;  // Note, or Data for Other
  bool operator==(const VorFileValues& o) const {
    return classID == o.classID && number == o.number && extra == o.extra && name == o.name && text == o.text;
  }
};
// The file length past which a text or blob read through VorFileValuesOf
// fails with the fatal error instead of being read (the engine reads zeros
// there): a damaged length must not decide how much memory the target
// takes. No limit until set.
void VorSetFileLimit(uint64_t length);
// The values of an object of the three classes (classID 0 for another).
VorFileValues VorFileValuesOf(CVorPersistBase* object);
// A new object of the class with those values (not added).
CVorPersistBase* VorNewFileObject(const VorFileValues& values);

// Writes the seed inputs (a plan byte, then the file) into `folder`: the
// file after its first commit, after its second (removals, adds, a set
// changed), and the second with its stored next object ID (header offset
// 16) put below the stored IDs. `scratch` is a folder for the work files.
void VorWriteWholeFileSeeds(const std::string& folder, const std::string& scratch);

#endif  // VOR_TESTS_FUZZ_SUPPORT_VORWHOLEFILEFUZZ_H
