// VorItemOwnerSupport.h: two application classes described once in the
// global registry, as an application describes its own, for the tests that
// drive sets, set objects, stored queries, blob objects and export through
// the public API against a plain model.
//
//   VorItem    class kVorItemID: a Long "N" (tag kVorItemNTag) with a Long
//              index (0x815A00A0), a Long "M" (kVorItemMTag) without one
//   VorOwner   class kVorOwnerID: "Sorted", a set of items sorted by N
//              (tag kVorOwnerSortedTag); "Random", a set of items in
//              insertion order (kVorOwnerRandomTag); "Text", a blob string
//              (kVorOwnerTextTag). Neither set counts uses
//   VorItemOwnerDatabase  a database file in a directory of the test's,
//              created or opened read-write; Reopen closes without a
//              commit and opens the file again in a new database object
//   VorItemOwnerModel  what a database of these classes should hold: items
//              (N, M), owners (the IDs of their sorted set's entries with
//              the N each had when it went in, of their random set's in
//              insertion order, and their text), stand-alone set objects of
//              items by ID, blob objects and their bytes, and the one stored
//              query with its range key on N. A removed item stays an entry
//              of the sets that held it (the sets are not told)
//   VorCheckItemOwnerModel  the full check of a database against a model:
//              "" when it holds what the model says, else the first
//              difference (every object read by ID, every set walked
//              forward and backward, the extents and the N index walked)
//   VorTextRecordFilter  a record filter (database/support/VorExportTestSupport.h)
//              that carries blob strings as a 4-byte length and the bytes,
//              so that an owner's text survives an export and an import
//
// VorDefineItemOwnerClasses registers both classes (and the index) the first
// time it is called; later calls do nothing. A caller must call it before
// the first database of the test opens.
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORITEMOWNERSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORITEMOWNERSUPPORT_H

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/support/VorExportTestSupport.h"
#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "values/blobs/VorBlobString.h"
#include "values/sets/VorSet.h"

class CVorDatabase;
class CVorRecordMember;

constexpr VorClassID kVorItemID = 0x7E5B0001u;
constexpr VorClassID kVorOwnerID = 0x7E5B0002u;
constexpr VorTag kVorItemNTag = 0x5AC000A1u;       // Long, indexed
constexpr VorTag kVorItemMTag = 0x5AC000A2u;       // Long
constexpr VorTag kVorOwnerSortedTag = 0xEEC000A3u;  // set sorted by N
constexpr VorTag kVorOwnerRandomTag = 0xEEC000A4u;  // set in insertion order
constexpr VorTag kVorOwnerTextTag = 0x98C000A5u;    // blob string
constexpr VorClassID kVorLongIndexClassID = 0x815A00A0u;

class VorItem : public CVorPersist {
 public:
  explicit VorItem(VorLong n = 0, VorLong m = 0) : fN(n), fM(m) {}
  VorClassID getClassID() const override { return kVorItemID; }
  CVorRecordMember** getMembers() const override;
  static void New(CVorSwizzler& result) { result = new VorItem; }

  VorLong fN;
  VorLong fM;
};

class VorOwner : public CVorPersist {
 public:
  VorOwner();
  VorClassID getClassID() const override { return kVorOwnerID; }
  CVorRecordMember** getMembers() const override;
  static void New(CVorSwizzler& result) { result = new VorOwner; }

  std::string text() const;
  void setText(const std::string& text);

  EVorSet fSorted;
  EVorSet fRandom;
  EVorString fText;
};

void VorDefineItemOwnerClasses();

struct VorItemOwnerModel {
  struct Item {
    VorLong n = 0;
    VorLong m = 0;
  };
  struct Owner {
    std::set<std::pair<VorLong, VorObjectID>> sorted;  // (N when added, ID)
    std::vector<VorObjectID> random;
    std::string text;
  };
  std::map<VorObjectID, Item> items;
  std::map<VorObjectID, Owner> owners;
  std::map<VorObjectID, std::set<VorObjectID>> setObjects;
  std::map<VorObjectID, std::vector<uint8_t>> blobs;
  VorObjectID query = 0;  // 0: none
  bool hasKey = false;
  VorLong low = 0, high = 0;  // the key: low <= N <= high
};

std::string VorCheckItemOwnerModel(CVorDatabase* database, const VorItemOwnerModel& model);

// The object of the class with the ID, read from the file when needed; null
// when there is none.
TVorSwizzler<CVorPersistBase> VorFindItemOwnerObject(CVorDatabase* database, VorClassID classID,
                                                    VorObjectID id);

// The IDs a set walk hands out, forward or backward (missing objects are
// stepped over by the set iterator).
std::vector<VorObjectID> VorSetWalkIDs(EVorSet& set, bool forward);

class VorItemOwnerDatabase {
 public:
  // `path` names the file; `create` makes it anew.
  VorItemOwnerDatabase(const std::string& path, bool create);
  ~VorItemOwnerDatabase();
  CVorDatabase* get() const { return fDatabase.get(); }
  CVorDatabase* operator->() const { return fDatabase.get(); }
  // Closes without a commit and opens the file again.
  void Reopen();
  void Close();

 private:
  std::string fPath;
  TVorSwizzler<CVorDatabase> fDatabase;
};

class VorTextRecordFilter : public VorRecordFilter {
 public:
  void writeBlobString(const void* data, VorLong length, VorTag tag) override;
  void* readBlobString(VorLong& length, bool flag, VorTag tag) override;
};

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORITEMOWNERSUPPORT_H
