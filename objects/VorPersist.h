// VorPersist.h: CVorPersistBase and CVorPersist, the base of every object
// the engine stores in a database file.
//
// Application objects, tree nodes, locations, queries, sets and blobs are
// persistent objects. Each carries, after the counted-object fields (the
// reference count, then the object ID, 0 until the object is added) and the
// parent link of CVorParent:
//
//   version    unsigned 32-bit, 1 after construction and copy; stored only
//              in formats whose objects have version
//   file mark  unsigned 32-bit, where the record is stored; 0 = never
//              stored (isPermanent() answers mark != 0)
//   flags      unsigned 16-bit:
//     0x0003 dirty state (0 clean, 1 added, 2 changed): set only by the
//            database when a change is reported; cleared by commit, revert
//            and readObject
//     0x000C laundry state, kept by the database's laundry; cleared by
//            revert (of a dirty object) and readObject
//     0x0030 a two-bit field, 2 after construction and every read
//     0x0040, 0x0080 never set here; carried over by copies
//     0x0100 set on a tree node while a full root is being split
//     0x0200 busy: being changed or written; commit and purge leave a busy
//            object alone (gates and busy guards set and restore it)
//     0x0400 never set; cleared by readObject
//     0x1800 kind: 0 application objects, 0x0800 collections, queries and
//            locations, 0x1000 objects an ID-index entry read made
//     0x2000 temporary: removed when its database closes (setTemporary)
//     0x4000 root and 0x8000 leaf of tree nodes (both set by construction)
//
// The object knows nothing of the file: every field of a derived class is
// read, written, committed, added, removed, reverted, converted and purged
// through the class's member list, one record member (objects/
// VorRecordMember.h) that getMembers() answers. Every persistent class has
// its own static record, built once by its static CreateMetadata, which puts
// the class's members in front of the record it is given and hands it on to
// its base class's; this class ends the chain with the members of the base
// ("Identity", "Version" and the transient "Database Mark" and "Reference
// Count"), so records list the base-most members first.
//
// Stored form of an object at its file mark, each value little-endian
// through the stream (storage/VorContainerStream.h):
//
//   order  item                                  bytes
//   1      flags word, writeUShort, tag 0x54C0666C  2  (absent on filter
//                                                      streams)
//   2      "Identity" (the object ID)            0  (never stored: it lives
//                                                   in the index entries)
//   3      "Version", tag 0x58C07672             4  only when the format's
//                                                   objects have version
//   4      "Database Mark", "Reference Count"    0  (transient)
//   5      the members of each derived class, base-most class first
//
// On reading, the dirty, laundry, busy and 0x0400 bits are cleared and the
// 0x0030 field set to 2; the rest is taken as read. The file length of an
// object in a format is 2 plus its member record's length in that format.
//
// The object reports changes to its database (kinds 0 reverted, 1 added,
// 2 changed, 3 removed; an unstored object reports only 1 and 3), takes and
// gives back file space from the database's free list, and hands itself to
// the database to be filed: all through the seams of objects/
// VorDatabaseSeams.h and objects/VorFreeListSeams.h.
//
// Memory: persistent objects are allocated through this class's operator
// new, which charges their size to the memory budget (runtime/
// VorRecyclable.h), recycling first when the budget would be passed, and
// recycles and retries while the system has no memory and recycling still
// frees some; when nothing more can be freed it fails with "Out of memory!".
// operator delete gives the size back.
//
// What a caller must guarantee: persistent objects are held through counted
// references (runtime/VorSwizzler.h). Operations that hold the object for a
// while (values by tag, re-indexing, a commit that moves it, convert) release
// that hold when they end, which destroys an object nobody else holds.
//
// Owners, visitors and gates take CVorPersistBase (not CVorPersist) so that
// every persistent object can be one: locations and tree nodes derive from
// this class directly.
//
// Fields are also reached by tag: values are read and written in any type
// (converted on the way), a stored object leaves and re-enters the indexes
// ordered by a changed tag, and objects related through reference members
// are adopted, orphaned, found and visited (objects/VorPersistValues.cpp).
// The statics find objects in a database by selection or by ID and make new
// objects of a class by class ID; metaclass lookups go to the registry
// (objects/VorMetaClass.h), database lookups through objects/
// VorDatabaseSeams.h, keys through objects/VorTypedKeySeams.h. invert does nothing in the base:
// classes with inverted indexes replace it.
//
// clone keeps the source's ID (database conversion relies on it): a caller
// who adds a clone to the database the source lives in must first reset its
// ID (setID(0)), or the two objects claim one ID.
//
// Single-threaded. The busy bit guards against re-entrant commit and purge
// on the one thread, not against other threads.
#ifndef VOR_OBJECTS_VORPERSIST_H
#define VOR_OBJECTS_VORPERSIST_H

#include <cstddef>

#include "objects/VorMember.h"
#include "objects/VorParent.h"
#include "runtime/VorRecyclable.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorContainerStream;
class CVorFormat;
class CVorIterator;
class CVorKey;
class CVorMetaClassBase;
class CVorOrder;
class CVorRecordMember;
class CVorSelect;
class CVorStream;
class CVorString;

// Set by tree nodes while they convert objects read from old-format index
// entries: new persistent objects are then filled with zero bytes before
// they are constructed.
extern bool g_ConvertingVorJXT;

// The tag under which objects are written and read at their marks.
constexpr VorTag kVorObjectStreamTag = VorFourCC('o', 'b', 'j', ' ');

// Change kinds reported to a database.
enum : unsigned char {
  kVorReverted = 0,
  kVorAdded = 1,
  kVorChanged = 2,
  kVorRemoved = 3,
};

// A function the class catalogue hands to invert: the object, the address
// of one value to index, its type code, the caller's data.
typedef void (*VorInvertFunc)(CVorPersistBase* object, const void* value, VorTypeCode type,
                              void* data);

class CVorPersistBase : public CVorParent {
 public:
  // Masks of the flags word.
  static constexpr VorUShort kDirtyMask = 0x0003;
  static constexpr VorUShort kLaundryMask = 0x000C;
  static constexpr VorUShort kReadFieldMask = 0x0030;
  static constexpr VorUShort kReadFieldValue = 0x0020;
  static constexpr VorUShort kSplittingFlag = 0x0100;
  static constexpr VorUShort kBusyFlag = 0x0200;
  static constexpr VorUShort kKindMask = 0x1800;
  static constexpr VorUShort kTemporaryFlag = 0x2000;
  static constexpr VorUShort kRootFlag = 0x4000;
  static constexpr VorUShort kLeafFlag = 0x8000;
  // Flags of a new object, what a copy keeps, and what a read clears.
  static constexpr VorUShort kNewFlags = 0xC020;
  static constexpr VorUShort kCopiedFlags = 0xE1F0;
  static constexpr VorUShort kClearedByRead = 0x0003 | 0x000C | 0x0200 | 0x0400 | 0x0030;

  // Count 0, ID 0, no parent, version 1, mark 0, flags 0xC020.
  CVorPersistBase();
  // Count 0, ID 0, no parent, version 1, mark 0, the source's flags &
  // 0xE1F0.
  CVorPersistBase(const CVorPersistBase& other);
  CVorPersistBase& operator=(const CVorPersistBase&) = delete;
  ~CVorPersistBase() noexcept(false) override;

  // --- allocation (charged to the memory budget) ---------------------------
  static void* operator new(size_t size);
  static void operator delete(void* block, size_t size);
  // The general allocator behind operator new: std::malloc. Tests replace
  // it to make the system run dry.
  static void* (*FSystemAllocate)(size_t size);

  // --- slots of the bases ---------------------------------------------------
  VorClassID getClassID() const override;  // kVorPersistID
  // Offered by recycling with the caller's reference and the recycle goal:
  // false when the members refuse, the goal is 0, someone else holds the
  // object, it is dirty or busy; otherwise releases the reference (which
  // destroys the object), sets the goal to 0 once the memory in use is at
  // or below the recycle goal, and answers true.
  bool purge(CVorSwizzler& holder, VorLong* goal) const override;
  // Whether the members' purge gives nothing back (every member's purge is
  // the base's), so that purge refuses a dirty object without effect.
  bool membersPurgeNothing() const;
  // An unstored object just takes the ID; a stored one is taken out of its
  // database's indexes and filed again under the new ID, its members
  // locked meanwhile (and unlocked also when that fails).
  void setID(VorLong id) override;
  CVorDatabase* getDatabase() const override;  // the parent's, null without
  CVorSemaphore* getMultiSemaphore() const override;  // null
  bool isPermanent() const override;  // mark != 0
  // Reports a change of a kind to `database` (null: the object's own): not
  // for an unstored object and an even kind, not without a database, not
  // when the dirty state already equals the kind.
  void setDirty(unsigned char kind, CVorDatabase* database) override;
  bool isPersistObject() const override;  // true

  // --- values by member tag -------------------------------------------------
  // The member with the tag gives its value converted to `type`; false
  // without such a member.
  virtual bool getValue(VorTag tag, VorTypeCode type, void* value) const;
  // Under a change gate, the member takes the value; when an index of the
  // stored object's class is ordered by the tag, the object leaves those
  // indexes before and re-enters them after (also when the member throws).
  // False without such a member.
  virtual bool setValue(VorTag tag, VorTypeCode type, const void* value);
  // Relations through the member with the tag (objects/VorMember.h): adopt
  // ties the member to `related` and getRelative answers the related object
  // (the reference is emptied without such a member); getRelativeCount
  // answers how many there are (0 without a member). adopt answers false
  // without a member or when this object is in no database.
  virtual bool adopt(VorTag tag, CVorPersistBase* related);
  virtual void getRelative(CVorSwizzler& result, VorTag tag) const;
  virtual VorLong getRelativeCount(VorTag tag) const;
  // The member's data type, 0x00C0 without one; its type code, 0 without.
  virtual VorDataType getTagDataType(VorTag tag) const;
  // Copies the member's name into `name`; false without a member.
  virtual bool getTagName(VorTag tag, CVorString& name) const;
  virtual VorTypeCode getTagType(VorTag tag) const;
  // Puts this object into `holder` and answers its member with the tag. A
  // derived class may answer a member of an object it holds, put that
  // object into `holder` and rewrite the tag.
  virtual CVorMember* getMemberInfoByTag(VorTag& tag, TVorSwizzler<CVorPersistBase>& holder) const;
  // The tag of member number `index` of the record (see
  // CVorRecordMember::getEmbeddedTag).
  virtual VorTag getTag(VorULong& index) const;
  // The key under which the object is filed in its class's first index,
  // built by the key manager of that index's node class; left empty for a
  // class without index or without metaclass.
  virtual void getUniqueKey(TVorSwizzler<CVorKey>& key);
  // Like getValuePtr; `type` comes back as the member's own type code.
  virtual void* getValueInfo(VorTag tag, VorTypeCode& type);
  // The address of the member's field, null without a member.
  virtual void* getValuePtr(VorTag tag, VorTypeCode type);

  // --- the life in a database ---------------------------------------------------
  // Writes a changed object: nothing while busy; the members commit first
  // (their answer is kept); an unstored or (without `force`) clean object is
  // only made clean; with `compact` the object first moves into free space
  // before its mark; then the record is written under "obj ". Answers
  // whether the members changed something or the object moved.
  virtual bool commit(CVorContainerStream* stream, bool force, bool compact, bool flag);
  // The stored form (see the header comment); the tag is not used.
  virtual void readObject(CVorStream* stream, VorTag tag);
  virtual void writeObject(CVorStream* stream, VorTag tag);
  // Tree nodes drop their loaded children; 0 here.
  virtual VorLong forgetChildren(VorLong index) const;
  // Tree nodes answer for their entries here, so that a key that tests
  // entry `index` of a node it is handed as a persistent object reaches the
  // node in one call, with no type test on every compare: the value of
  // `tag` of the entry converted to `type`, and the entry's object (loaded
  // when needed). An object that is no tree node has no entries: false, and
  // `object` emptied.
  virtual bool getNodeEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const;
  virtual void getNodeEntryObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const;
  // Enters a database file: takes file space of the object's length in the
  // database's output format, reports kind 1, takes the mark and, without
  // an ID, the next ID; gives the space back when that fails. Then the
  // members add what they refer to. Answers true.
  virtual bool add(CVorDatabase* database);
  // Does nothing; a class with inverted indexes calls `function` once per
  // value to index.
  virtual void invert(VorInvertFunc function, const CVorOrder* order, void* data);
  // Whether `value` (of the member's own type) differs from the field.
  virtual bool isDifferentValue(VorTag tag, VorTypeCode type, const void* value) const;
  // Leaves the file: the members remove what they refer to; the extent is
  // given back (a stored object only), kind 3 reported and the mark
  // cleared, the object busy meanwhile.
  virtual void remove(CVorDatabase* database);
  // Forgets unsaved changes (see the header of revert in VorPersist.cpp);
  // answers whether the object stays stored and shared.
  virtual bool revert(CVorDatabase* database);
  // Copies the values of another object of the same class under a change
  // gate. An unstored object takes the source's leaf, root, temporary, 0x0100,
  // 0x0080, 0x0040 bits and 0x0030 field; a stored one keeps its 0x0030
  // field. Then each member copies its field (a stored object leaves and
  // re-enters the indexes ordered by a tag whose value differs).
  virtual void update(const CVorPersistBase* source);
  // Visits what the members refer to, then this object itself; answers the
  // first non-zero answer of `visit`, else 0.
  virtual VorULong doUntil(CVorSwizzler& result, VorDoUntilFunc visit, void* data, bool flag,
                           VorLong value);
  // Converts a stored object from one format to the other; answers its new
  // mark when its extent had to change, else 0. Either way the object is
  // marked changed, so that the next commit writes it in the new layout.
  virtual VorMark convert(CVorFormat* from, CVorFormat* to);
  // Use counts of classes that count the stored references to an object;
  // here all three answer 1 for a stored object and 0 otherwise.
  virtual VorLong decrementUseCnt();
  virtual VorLong getUseCnt() const;
  virtual VorLong incrementUseCnt();
  // The address of the class's static member record.
  virtual CVorRecordMember** getMembers() const;

  // --- relations, keys and lookup (not virtual) --------------------------------------
  // Unties the member with the tag (the null tag: the whole member record)
  // from `related` (null: from whatever it is tied to); `direct` resets
  // without marking this object changed. False without a member or without
  // a database.
  bool orphan(VorTag tag, CVorPersistBase* related, bool direct);
  // Unties every member of a stored object in a database; false otherwise.
  bool orphanAll();
  // An iterator over the objects related through the member with the tag
  // (the tag must name a member; without one the iterator is emptied):
  // picked by `select` (null: any class, deep), by the member's relative
  // class and subclasses, or by those with a key and an order.
  void getIterator(TVorSwizzler<CVorIterator>& iterator, VorTag tag, const CVorSelect* select,
                   bool forward, VorLong limit) const;
  void getIterator(TVorSwizzler<CVorIterator>& iterator, VorTag tag, bool forward,
                   VorLong limit) const;
  void getIterator(TVorSwizzler<CVorIterator>& iterator, VorTag tag,
                   const TVorSwizzler<CVorKey>& key, const CVorOrder* order, bool forward,
                   VorLong limit) const;
  // A key that selects the objects whose member with the tag equals this
  // object's (the reference is left as it is without such a member).
  void getTagKey(TVorSwizzler<CVorKey>& key, VorTag tag) const;
  // The metaclass of the object's class in `database` (null: the object's
  // own database, the global registry without one); null when none.
  CVorMetaClassBase* getMetaClass(const CVorDatabase* database) const;
  // The class's name, the empty text without metaclass.
  void getClassName(CVorString& name) const;
  // A new, empty object of the same class (made in `database`'s registry,
  // or the object's own); a stored object's fellow is added to `database`
  // at once when one is given.
  void getAnother(CVorSwizzler& result, CVorDatabase* database) const;
  // A new object of the same class holding this object's values (see the
  // header comment about its ID).
  void clone(CVorSwizzler& result) const;

  // The first object the selection picks, into `result` (emptied when
  // none; may throw "notf"). Without a database the reference is emptied.
  static void Find(CVorSwizzler& result, CVorDatabase* database, const CVorSelect* select,
                   VorLong limit);
  static void Find(CVorSwizzler& result, CVorDatabase* database, VorClassID classID, bool deep,
                   const TVorSwizzler<CVorKey>& key, VorLong limit);
  // The object with the ID (0: none, no search) by an ID key.
  static void FindByID(CVorSwizzler& result, CVorDatabase* database, VorClassID classID,
                       VorObjectID id, bool deep, VorLong limit);
  // A new object of the class (the database's registry, else the global
  // one); empty without metaclass or factory.
  static void GetByClassID(CVorSwizzler& result, VorClassID classID, const CVorDatabase* database);
  // Types, names and keys of a class's members by tag: a tag that carries
  // its data type (bit 23 set) answers from itself; others ask the class's
  // metaclass (0 or 0x00C0 without one).
  static VorTypeCode GetTagType(const CVorDatabase* database, VorClassID classID, VorTag tag);
  static VorDataType GetTagDataType(const CVorDatabase* database, VorClassID classID, VorTag tag);
  static bool GetTagName(const CVorDatabase* database, VorClassID classID, VorTag tag,
                         CVorString& name);
  // An equality key without value for the member of the class (emptied
  // without metaclass).
  static void GetTagKey(TVorSwizzler<CVorKey>& key, const CVorDatabase* database,
                        VorClassID classID, VorTag tag);

  // --- values, members and uses (not virtual) -------------------------------------
  // setValue through the member's setDifferentValue; answers whether the
  // value changed.
  bool setDifferentValue(VorTag tag, VorTypeCode type, const void* value);
  CVorMember* getMemberByTag(VorTag tag) const;
  CVorMember* getMemberByName(const char* name) const;
  CVorMember* getMemberByOffset(VorLong offset) const;
  void lockAllMembers();
  void unlockAllMembers();
  // Sets or clears the temporary flag of an object in a database, under a
  // change gate; nothing without a database or when it already is so.
  void setTemporary(bool temporary);
  // One more use: an unstored object without uses is added to `database`.
  void addUse(CVorDatabase* database);
  // One use less: a stored object without uses left is removed from
  // `database` (null: its own). Never with the base's use counts.
  void removeUse(CVorDatabase* database);
  // A stored object is removed from `database` (null: its own).
  void removeObject(CVorDatabase* database);
  // 2 + the member record's length in `format`.
  VorLong getFileLength(const CVorFormat* format) const;

  // --- fields -----------------------------------------------------------------
  VorULong getVersion() const { return fVersion; }
  void setVersion(VorULong version) { fVersion = version; }
  VorMark getMark() const { return fMark; }
  void setMark(VorMark mark) { fMark = mark; }
  VorUShort getFlags() const { return fFlags; }
  // Dirty bits cleared count as a cleaning for the purge walks' memory
  // (runtime/VorRecyclable.h).
  void setFlags(VorUShort flags) {
    if ((fFlags & kDirtyMask) != 0 && (flags & kDirtyMask) == 0) CVorRecyclable::NoteCleaned();
    fFlags = flags;
  }
  VorUShort getDirtyState() const { return VorUShort(fFlags & kDirtyMask); }
  bool isBusy() const { return (fFlags & kBusyFlag) != 0; }
  void setBusy(bool busy) { fFlags = VorUShort(busy ? fFlags | kBusyFlag : fFlags & ~kBusyFlag); }

  // --- statics -------------------------------------------------------------------
  // Whether the record stored at `mark` has the leaf bit.
  static bool IsLeaf(CVorContainerStream* stream, VorMark mark);
  // Puts the persistent base's members in front of `record` (null: makes
  // one), sets its tag to the class ID, validates and registers it, stores
  // it in the class's metaclass when one is registered, and answers it.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);
  // The key manager of the base class: does nothing.
  static void KeyManager(void* result, VorULong selector, const void* subject, const void* a,
                         const void* b);
  // Byte offsets of the base's fields in every persistent object.
  static VorLong RefCountOffset();
  static VorLong IDOffset();
  static VorLong VersionOffset();
  static VorLong MarkOffset();

  // The member record of the base class itself, built at start-up.
  static CVorRecordMember* FMembers;

 protected:
  // Where the version and the mark lie in the object (see RefCountOffset).
  const VorULong* versionField() const { return &fVersion; }
  const VorMark* markField() const { return &fMark; }

 private:
  // The class member record, which must exist.
  CVorRecordMember* members() const;
  // Whether the stored object is in an index of `database` ordered by `tag`.
  bool isIndexedBy(CVorDatabase* database, VorTag tag) const;
  // Runs `change` with the object taken out of the indexes of `database`
  // ordered by `tag` and put back afterwards (also when `change` throws),
  // its members locked meanwhile. The caller holds the object.
  template <class Change>
  void reindexed(CVorDatabase* database, VorTag tag, Change change);
  // setValue and setDifferentValue: `change` (member, target object) runs
  // under a change gate, re-indexing when the tag orders an index.
  template <class Change>
  void changeValue(VorTag tag, Change change);

  VorULong fVersion;
  VorMark fMark;
  VorUShort fFlags;
};

// Applications derive their persistent classes from CVorPersist; it adds
// nothing. Its metaclass is "CVorPersist", class ID kVorPersistID.
class CVorPersist : public CVorPersistBase {
 public:
  CVorPersist() = default;
  CVorPersist(const CVorPersist& other) = default;
};

// The persistent base's share of the ordered start-up: its member record
// (made when there is none). Shut-down has nothing to undo: the records
// live until CVorMember::Cleanup.
void VorPersistStaticInit();
// What the environment's clean-up calls: CVorMember::Cleanup, after which
// the base's record is gone too (the next start-up builds it again).
void VorPersistCleanupMembers();

// The entries the storage layer's seams call (installed by the start-up):
// an object's file mark, and an object reading or writing itself.
VorMark VorPersistMarkOf(const CVorPersistBase* object);
void VorPersistReads(CVorPersistBase* object, CVorStream* stream, VorTag tag);
void VorPersistWrites(CVorPersistBase* object, CVorStream* stream, VorTag tag);

#endif  // VOR_OBJECTS_VORPERSIST_H
