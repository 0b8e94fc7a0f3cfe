// VorWholeFileFuzz.cpp: the whole-file target's classes and seeds.
#include "tests/fuzz/support/VorWholeFileFuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "database/VorDatabase.h"
#include "objects/VorIndex.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorMetaClass.h"
#include "objects/VorOrder.h"
#include "objects/VorRecordMember.h"
#include "objects/VorStringMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "text/VorString.h"
#include "values/blobs/VorBlobMember.h"
#include "values/blobs/VorBlobStringMember.h"
#include "values/sets/VorSetObject.h"

namespace {

// Describes three persistent classes to the engine, converts their objects to and from plain
// values, and builds seed files by taking a database through two commits. SeedValues computes
// values from a number, VorNewFileObject makes an object of them and VorFileValuesOf reads an
// object back. Notes and blobs are read through BlobText, which obeys the process-wide gFileLimit.
// The classes must be registered before a database is opened, which the seed writer does itself.
// ItemMembers makes a new chain on each call, because Item and Special each need their own.
CVorMember* ItemMembers() {
  return VorChain({new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorFileItem::fNumber), kVorFileNumberTag,
                                                    "Number"),
                   new CVorStringMember(VorFieldOffset(&VorFileItem::fName), kVorFileNameTag, "Name",
                                        kVorFileNameLength),
                   new CVorBlobStringMember(VorFieldOffset(&VorFileItem::fNote), kVorFileNoteTag, "Note")});
}

void NewItem(CVorSwizzler& result) { result = new VorFileItem; }
void NewSpecial(CVorSwizzler& result) { result = new VorFileSpecial; }
void NewOther(CVorSwizzler& result) { result = new VorFileOther; }

// At its starting value the test in BlobText cannot fire, as no 64-bit sum exceeds it.
uint64_t gFileLimit = UINT64_MAX;

// Read piece by piece: the length comes from the record, which may be
// damaged, and must not decide an allocation before the bytes are there.
std::string BlobText(const EVorBlob& blob) {
  constexpr VorLong kPiece = 65536;
  const VorLong length = blob.getLength();
  // Both numbers are widened to 64 bits before they are added. With a limit of 1000, mark 900 and
  // length 100 pass, and length 101 fails. A length of 0 or less skips both this test and the
  // loop, and gives an empty string.
  if (length > 0 && uint64_t(blob.getMark()) + uint64_t(length) > gFileLimit)
    VorFail("whole file: a blob reaches past the end of the file");
  std::string bytes;
  for (VorLong at = 0; at < length; at += kPiece) {
    // The last piece is what remains: 70000 bytes are read as 65536 and then 4464.
    const VorLong count = length - at < kPiece ? length - at : kPiece;
    std::string piece(size_t(count), '\0');
    if (!blob.getBlobChunk(at, count, &piece[0])) VorFail("whole file: a blob could not be read");
    bytes += piece;
  }
  return bytes;
}

using Bytes = std::vector<uint8_t>;

// Stream buffer iterators take the bytes as they are, white space included. A file that cannot be
// opened gives an empty result rather than an error.
Bytes ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Truncating drops the tail of a longer seed left under the same name.
void WriteSeed(const std::string& path, uint8_t plan, const Bytes& file) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.put(char(plan));
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

// Depends on `i` alone, so the seed writer can call it again to learn an object's class instead of
// keeping it. For i = 2 it gives a Special with number 15838 % 1000 - 300 = 538, extra 6, name
// "name 2" and a text of 262 % 90 = 82 times 'c'.
VorFileValues SeedValues(int i) {
  VorFileValues v;
  v.classID = i % 4 == 3 ? kVorFileOtherID : i % 4 == 2 ? kVorFileSpecialID : kVorFileItemID;
  v.number = (i * 7919) % 1000 - 300;
  v.extra = v.classID == kVorFileSpecialID ? i * 3 : 0;
  // Names repeat and also differ only in case: 0 and 34 are both "name 0", while 1 is "Name 1" and
  // 18 is "name 1". Other has no name field, so its name stays empty, as VorFileValuesOf will
  // report it.
  if (v.classID != kVorFileOtherID) v.name = (i % 2 ? "Name " : "name ") + std::to_string(i % 17);
  // Texts and blobs of varied lengths, some past a block.
  v.text = std::string(size_t((i * 131) % (i % 9 == 0 ? 5000 : 90)), char('a' + i % 26));
  return v;
}

// Prints which step failed before VorFail ends the run, since the failure itself carries the same
// text for every step.
void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "whole-file seeds: %s\n", what);
    VorFail("whole-file seeds failed");
  }
}

}  // namespace

// The record is built on the first call and kept for the process. All objects of the class share
// it, and callers get the address of the static pointer.
CVorRecordMember** VorFileItem::getMembers() const {
  static CVorRecordMember* record =
      CVorPersist::CreateMetadata(CVorRecordMember::JoinMembers(ItemMembers(), nullptr), kVorFileItemID);
  return &record;
}

CVorRecordMember** VorFileSpecial::getMembers() const {
  static CVorRecordMember* record = [] {
    CVorMember* extra =
        new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorFileSpecial::fExtra), kVorFileExtraTag, "Extra");
    // A chain of its own, because members are linked to one another and Item's record already
    // holds the first chain.
    CVorMember* chain = ItemMembers();
    // Puts Extra in front of the members taken from Item.
    extra->setNext(chain);
    return CVorPersist::CreateMetadata(CVorRecordMember::JoinMembers(extra, nullptr), kVorFileSpecialID);
  }();
  return &record;
}

CVorRecordMember** VorFileOther::getMembers() const {
  static CVorRecordMember* record = [] {
    CVorMember* chain = VorChain(
        {new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorFileOther::fWeight), kVorFileWeightTag, "Weight"),
         new CVorBlobMember(VorFieldOffset(&VorFileOther::fData), kVorFileDataTag, "Data")});
    return CVorPersist::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), kVorFileOtherID);
  }();
  return &record;
}

// A name of 32 characters fills the array and leaves no terminator, so the length is bounded by
// the array's size.
std::string VorFileItem::name() const { return std::string(fName, strnlen(fName, sizeof fName)); }

void VorFileItem::setName(const std::string& name) {
  // Clearing first removes the end of a longer old name: "Name 3" copied over "Name 12" would
  // otherwise read "Name 32". Names over 32 characters are cut.
  std::memset(fName, 0, sizeof fName);
  std::memcpy(fName, name.data(), std::min(name.size(), sizeof fName));
}

// The blob string keeps its terminator among its bytes.
std::string VorFileItem::note() const {
  std::string text = BlobText(fNote);
  // The search is bounded by the bytes read, so a note without a terminator comes back whole.
  return text.substr(0, strnlen(text.data(), text.size()));
}

void VorFileItem::setNote(const std::string& note) { fNote.setText(note.data(), VorLong(note.size())); }

std::string VorFileOther::data() const { return BlobText(fData); }

void VorFileOther::setData(const std::string& bytes) {
  // Empty data takes its own path, so createBlob is called only with at least one byte.
  if (bytes.empty())
    fData.setBlob(nullptr, 0);
  else
    fData.createBlob(bytes.data(), VorLong(bytes.size()));
}

void VorSetFileLimit(uint64_t length) { gFileLimit = length; }

void VorRegisterFileClasses() {
  static bool registered = false;
  // A second call must do nothing, or it would create the metaclasses and indexes again.
  if (registered) return;
  registered = true;
  // The temporary object serves only to reach the virtual getMembers. The record it leads to is
  // static and outlives it. Item comes before Special, which names it as parent.
  new CVorMetaClass(kVorFileItemID, kVorPersistID, "FileItem", *VorFileItem().getMembers(), &NewItem,
                    &CVorPersistBase::KeyManager, nullptr, false);
  new CVorMetaClass(kVorFileSpecialID, kVorFileItemID, "FileSpecial", *VorFileSpecial().getMembers(), &NewSpecial,
                    &CVorPersistBase::KeyManager, nullptr, false);
  new CVorMetaClass(kVorFileOtherID, kVorPersistID, "FileOther", *VorFileOther().getMembers(), &NewOther,
                    &CVorPersistBase::KeyManager, nullptr, false);
  CVorOrder byNumber;
  byNumber.addTag(kVorFileNumberTag);
  CVorMetaClassBase::AddIndex(kVorFileItemID, new CVorIndex(kVorFileLongIndexID, kVorFileItemID, byNumber), true);
  CVorOrder byName;
  byName.addTag(kVorFileNameTag);
  CVorMetaClassBase::AddIndex(kVorFileItemID, new CVorIndex(kVorFileStringIndexID, kVorFileItemID, byName), true);
  // Weight uses the same index class as Number, but the index is added to Other.
  CVorOrder byWeight;
  byWeight.addTag(kVorFileWeightTag);
  CVorMetaClassBase::AddIndex(kVorFileOtherID, new CVorIndex(kVorFileLongIndexID, kVorFileOtherID, byWeight),
                              true);
}

VorFileValues VorFileValuesOf(CVorPersistBase* object) {
  VorFileValues v;
  // This cast also accepts a Special, so the class ID is asked of the object. A null pointer or an
  // object of another class passes both casts by and keeps classID 0.
  if (auto* item = dynamic_cast<VorFileItem*>(object)) {
    v.classID = item->getClassID();
    v.number = item->fNumber;
    v.name = item->name();
    v.text = item->note();
    if (auto* special = dynamic_cast<VorFileSpecial*>(object)) v.extra = special->fExtra;
  } else if (auto* other = dynamic_cast<VorFileOther*>(object)) {
    v.classID = kVorFileOtherID;
    v.number = other->fWeight;
    v.text = other->data();
  }
  return v;
}

// The caller takes over the new object. Any class ID other than Other's or Special's gives an
// Item.
CVorPersistBase* VorNewFileObject(const VorFileValues& v) {
  if (v.classID == kVorFileOtherID) {
    auto* other = new VorFileOther;
    other->fWeight = v.number;
    other->setData(v.text);
    return other;
  }
  VorFileItem* item = v.classID == kVorFileSpecialID ? new VorFileSpecial : new VorFileItem;
  item->fNumber = v.number;
  item->setName(v.name);
  item->setNote(v.text);
  if (auto* special = dynamic_cast<VorFileSpecial*>(item)) special->fExtra = v.extra;
  return item;
}

void VorWriteWholeFileSeeds(const std::string& folder, const std::string& scratch) {
  VorRegisterFileClasses();
  const std::string path = scratch + "/whole.db";
  // A file left by an earlier run must not be there when the database is created.
  std::remove(path.c_str());
  const CVorString spec(path.c_str());
  std::vector<VorObjectID> ids;
  std::vector<VorObjectID> sets;
  {
    TVorSwizzler<CVorDatabase> db(new CVorDatabase);
    // open answers 0 for success while commit answers 0 for failure, so their checks are written
    // opposite ways.
    Check(db->open(spec, CVorDatabaseBase::kReadWrite, true) == 0, "create");
    for (int i = 0; i < 60; ++i) {
      TVorSwizzler<CVorPersistBase> object(VorNewFileObject(SeedValues(i)));
      db->addObject(object.get(), false, nullptr);
      // IDs are kept in step with `i`: ids[i] belongs to the object made from SeedValues(i).
      ids.push_back(object->getID());
    }
    // Two sets of Items and Specials, in Number order.
    for (int s = 0; s < 2; ++s) {
      TVorSwizzler<CVorSet> set(new CVorSet(kVorFileItemID, 0, kVorFileNumberTag));
      db->addObject(set.get(), false, nullptr);
      sets.push_back(set->getID());
      // The first set tries objects 0, 3, 6 and so on, the second 1, 4, 7 and so on. Others, such
      // as 3 and 7, are passed over because they have no Number to be ordered by.
      for (size_t i = size_t(s); i < ids.size(); i += 3) {
        if (SeedValues(int(i)).classID == kVorFileOtherID) continue;
        CVorSwizzler member;
        // Specials are also looked up under Item's class ID, the class above theirs.
        CVorPersistBase::FindByID(member, db.get(), kVorFileItemID, ids[i], true, -1);
        auto* element = dynamic_cast<CVorPersistBase*>(member.get());
        Check(element != nullptr, "a set element is not found");
        Check(set->set().addToSet(element) == 1, "a set element is not added");
      }
    }
    Check(db->commit(0, false, nullptr) != 0, "the first commit");
    db->close(false);
  }
  // Read only after the database is closed and its swizzler is gone.
  const Bytes first = ReadFile(path);
  {
    TVorSwizzler<CVorDatabase> db(new CVorDatabase);
    Check(db->open(spec, CVorDatabaseBase::kReadWrite, false) == 0, "reopen");
    // Removes nine objects, 0, 7, 14 up to 56. Some are set elements, such as 0 in the first set.
    for (size_t i = 0; i < ids.size(); i += 7) {
      CVorSwizzler found;
      // Other does not descend from Item, so it has to be looked up under its own class ID.
      const VorClassID classID = SeedValues(int(i)).classID == kVorFileOtherID ? kVorFileOtherID : kVorFileItemID;
      CVorPersistBase::FindByID(found, db.get(), classID, ids[i], true, -1);
      auto* object = dynamic_cast<CVorPersistBase*>(found.get());
      Check(object != nullptr, "an object to remove is not found");
      db->removeObject(object, false);
    }
    // The numbering goes on from the first round, so the new objects follow the same pattern of
    // classes and names.
    for (int i = 60; i < 75; ++i) {
      TVorSwizzler<CVorPersistBase> object(VorNewFileObject(SeedValues(i)));
      db->addObject(object.get(), false, nullptr);
    }
    Check(db->commit(0, false, nullptr) != 0, "the second commit");
    db->close(false);
  }
  const Bytes second = ReadFile(path);
  std::remove(path.c_str());
  // The stored next object ID (offset 16, low byte first) set to 1, below
  // every stored ID.
  Bytes lowNext = second;
  // Makes sure that bytes 16 to 19 exist before they are overwritten.
  Check(lowNext.size() > 20, "a file without header");
  lowNext[16] = 1;
  lowNext[17] = lowNext[18] = lowNext[19] = 0;
  WriteSeed(folder + "/first-commit", 0x13, first);
  WriteSeed(folder + "/second-commit", 0x2A, second);
  WriteSeed(folder + "/next-id-below-the-stored-ids", 0x05, lowNext);
}
