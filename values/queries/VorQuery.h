// VorQuery.h: CVorQuery, a persistent object that collects the objects a
// selection picks into up to four result lists, each sorted in an order of
// its own.
//
// Each result list is an embedded set (values/sets/VorSet.h) kept in the query's
// record. execute walks an iterator over the objects the selection picks
// and inserts every one into every list in use, so that each list holds the
// matches sorted by its order; getIterator hands them back in that order.
// The database sorts a selection that no index serves this way, through a
// temporary query (database/extents/VorExtentIterators.cpp); applications keep
// queries as ordinary stored objects, whose lists stay in the file.
//
// The selection's order is always empty (the constructors drop it), so
// that running the selection never asks for a sorted walk and never builds
// a further query. Every list has the query as its owner, the selection's
// class ID as its element class (kVorPersistID without a selection) and the
// use-count flag given at construction. The lists in use are always the
// first `count` ones.
//
// Fields in order, after those of the persistent object:
//   locked          bool; held true while setID and setKey change a stored
//                   query
//   count           VorShort, 0..4: result lists in use
//   selection       CVorSelect (objects/VorSelect.h), its order empty
//   target          CVorIDSwizzler on a CVorContainerLocation: the
//                   database the list entries belong to; empty when that is
//                   the query's own
//   lists           4 x EVorSet
//
// Stored form (the persistent-object record, then these members in order):
//   "Count"            Short 0x56C0, tag 'VNcn'               all formats
//   "Deeply"           Boolean, 0x50C06470 (the subclasses flag) all
//   "Target Location"  ID swizzler, 0x20C07467, related class
//                      0xC6000027                             0x501 and later
//   "Results List"     list of 4 sets, count member "Count"; each entry a
//                      set member "Query List", 0xD0C0716C    all
//   "Query Select"     Select 0xECC0, 0xECC00000               0x600 and later
//   "Selection Key"    the key alone, 0x10C0716B               up to 0x501
// "Selection Key" is the alternative behind "Query Select"; it is a key
// member (data type 0xE8C0, query/VorKeyMember.h: the key's frame, or the
// null tag), not a swizzler member (0x10C0, which stores nothing), so that
// older files keep the key as a key frame. Files written so rely on that
// form, and it stays. A stored count
// outside 0..4 is refused ("OS Error!", the list member's check). Files of
// version 0x5FF and older know the class by the old ID -9 (0xFFFFFFF7).
//
// Errors: addList with four lists in use throws kVorQueryFull and changes
// nothing; getIterator at a position that holds no list answers null; a
// list whose node class has no metaclass fails getIterator with the
// metaclass lookup's error after FSysOrder is restored.
//
// What a caller must guarantee: one thread at a time (getIterator changes
// CVorMetaClassBase::FSysOrder and restores it). Class ID 0x88000009.
#ifndef VOR_VALUES_QUERIES_VORQUERY_H
#define VOR_VALUES_QUERIES_VORQUERY_H

#include "objects/VorIDSwizzler.h"
#include "objects/VorOrder.h"
#include "objects/VorPersist.h"
#include "objects/VorSelect.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "values/sets/VorSet.h"

class CVorCollection;
class CVorContainerStream;
class CVorDatabase;
class CVorFormat;
class CVorIterator;
class CVorKey;
class CVorRecordMember;

// The callback doUntilList hands every node entry of a list to.
using VorQueryEntryFunc = VorULong (*)(CVorSwizzler&, const CVorCollection*, VorLong, VorLong, void*);

class CVorQuery : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x88000009u;
  // The class ID of files of version 0x5FF and older.
  static constexpr VorClassID kOldClassID = 0xFFFFFFF7u;
  static constexpr VorShort kMaxLists = 4;

  static constexpr VorTag kCountTag = VorFourCC('V', 'N', 'c', 'n');
  static constexpr VorTag kDeeplyTag = 0x50C06470u;
  static constexpr VorTag kTargetTag = 0x20C07467u;
  static constexpr VorTag kListTag = 0xD0C0716Cu;
  static constexpr VorTag kSelectTag = 0xECC00000u;
  static constexpr VorTag kKeyTag = 0x10C0716Bu;

  // A query from a selection (null allowed) and the use-count flag of its
  // lists.
  CVorQuery(const CVorSelect* select, bool useCounts);
  // From the parts of a selection; the order is dropped.
  CVorQuery(VorClassID classID, bool deep, CVorKey* key, const CVorOrder* order, bool useCounts);
  // Releases the four lists (from the last), the target and the key.
  ~CVorQuery() noexcept(false) override;
  CVorQuery(const CVorQuery&) = delete;
  CVorQuery& operator=(const CVorQuery&) = delete;

  // The metaclass's factory: a query of no selection, use counts on.
  static void New(CVorSwizzler& result);
  // The record member of a class derived from the query (its members
  // `record`, may be null, joined behind the query's) or of the query
  // itself. The metaclass is a row of the start-up's class list.
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);

  // --- lists ------------------------------------------------------------------
  // Appends a list in `order`; its leaf class is derived from the element
  // class and the order's first tag (the ID list for an empty order). With
  // four lists in use each form throws kVorQueryFull and changes nothing.
  void addList(const CVorOrder* order, CVorDatabase* database);
  // The same; an empty order keeps `leafClassID`.
  void addList(const CVorOrder* order, VorClassID leafClassID);
  // A list in the order of `sortTag` alone.
  void addList(VorTag sortTag, VorClassID leafClassID);
  // Removes the first list of the leaf class and order (or first tag);
  // the lists behind it move up one place. False and no change without a
  // match. While an iterator the query handed out over that list or one
  // behind it lives, throws kVorQueryListBusy and changes nothing (the
  // iterator would walk whatever list moved into its place).
  bool deleteList(VorClassID leafClassID, const CVorOrder* order);
  bool deleteList(VorClassID leafClassID, VorTag sortTag);
  // The position of the first matching list, or -1; a sort tag of
  // kVorNullTag matches any order.
  VorLong getListOffset(VorClassID leafClassID, const CVorOrder* order) const;
  VorLong getListOffset(VorClassID leafClassID, VorTag sortTag) const;
  // doUntilSet of the first matching list (`result` emptied first); 0
  // without a match.
  VorULong doUntilList(CVorSwizzler& result, VorClassID leafClassID, const CVorOrder* order,
                       VorQueryEntryFunc callback, void* data);
  VorULong doUntilList(CVorSwizzler& result, VorClassID leafClassID, VorTag sortTag,
                       VorQueryEntryFunc callback, void* data);
  // Inserts the object into every list in use.
  void addObject(CVorPersistBase* object);
  // Empties every list in use; counts, orders and leaf classes stay.
  void reset();

  // --- running ------------------------------------------------------------------
  // Inserts up to `maximum` objects of the walk into every list. An empty
  // `walk` starts over (the lists are emptied, a walk over the selection
  // made in the target database, else `fallback`); the walk comes back
  // standing on the next object, or null when exhausted. No lists: nothing
  // changes. While it runs, the query and its own database are held and
  // that database's recycle-commit mode is 1, so that a recycling pass of
  // high desperation may commit it to free memory while the lists fill;
  // a database with uncommitted changes keeps its mode instead (recycling
  // never commits what the application has not). The mode comes back on
  // every way out.
  void execute(CVorDatabase* fallback, TVorSwizzler<CVorIterator>& walk, VorULong maximum);
  // An iterator over the first list whose node class can position on
  // `key` ('vcsp'), else list 0; null without lists.
  void getIterator(TVorSwizzler<CVorIterator>& iterator, CVorKey* key, bool forward, VorLong value);
  // An iterator over the list at `position`; null when no list is there.
  // An empty list's iterator carries the target database. The query counts
  // the iterators it hands out over each list (and their clones) while
  // they live.
  void getIterator(TVorSwizzler<CVorIterator>& iterator, VorShort position, CVorKey* key, bool forward,
                   VorLong value);

  // --- settings -----------------------------------------------------------------
  // Empties the lists, then takes the key; a stored query leaves and
  // re-enters its database around every change of key, to no key and from
  // none as well, since the key's stored form is part of the record (and
  // goes back with its former key and locked flag when the re-entry
  // throws).
  void setKey(CVorKey* key);
  // The selection's class and the element class of all four lists.
  void setObjClassID(VorClassID classID);
  // The target location's database (opened when needed), else the
  // query's own database.
  CVorDatabase* getTargetDatabase() const;
  // Null or the query's own database empties the target location.
  void setTargetDatabase(CVorDatabase* database);
  // `location` is a CVorContainerLocation (passed as the persistent object
  // it is, as sets take theirs); null, or one of the query's own database,
  // empties the target location.
  void setTargetLocation(CVorPersistBase* location);
  // Answers the former value.
  bool setLocked(bool locked);

  // --- fields -------------------------------------------------------------------
  bool isLocked() const { return fLocked; }
  VorShort getListCount() const { return fCount; }
  const CVorSelect& getSelect() const { return fSelect; }
  const CVorIDSwizzler& getTargetLocation() const { return fTarget; }
  // List `position` (0..3; "OS Error!" outside).
  EVorSet& list(VorLong position);
  const EVorSet& list(VorLong position) const;

  // --- the virtual operations, in slot order ---------------------------------
  VorClassID getClassID() const override;  // kClassID
  bool purge(CVorSwizzler& holder, VorLong* goal) const override;
  void setID(VorLong id) override;
  bool commit(CVorContainerStream* stream, bool force, bool compact, bool flag) override;
  bool add(CVorDatabase* database) override;
  void remove(CVorDatabase* database) override;
  bool revert(CVorDatabase* database) override;
  void update(const CVorPersistBase* source) override;
  void writeObject(CVorStream* stream, VorTag tag) override;
  VorULong doUntil(CVorSwizzler& result, VorDoUntilFunc visit, void* data, bool flag,
                   VorLong value) override;
  VorMark convert(CVorFormat* from, CVorFormat* to) override;
  CVorRecordMember** getMembers() const override;  // &FMembers

  static CVorRecordMember* FMembers;

  bool fLocked;
  VorShort fCount;
  CVorSelect fSelect;
  CVorIDSwizzler fTarget;
  EVorSet fLists[kMaxLists];
  // The live iterators handed out over each list.
  VorLong fListIterators[kMaxLists] = {0, 0, 0, 0};

 private:
  void IVorQuery(const CVorSelect* select, bool useCounts);
  // After setKey's re-entry: the committed record's extent is `before` (as
  // noted before the re-entry), or else `from` when the query moved away
  // from it and the record there was written by a commit (`committed`);
  // none when the query stands on it again.
  void noteMove(VorMark from, bool committed, VorMark before);

  // In memory only: where the committed record lies while setKey has moved
  // the query to an extent not yet written; 0 otherwise.
  VorMark fCommittedMark = 0;
};

// The long codes: addList with four lists in use ("qful"), deleteList while
// an iterator over a list it would delete or move lives ("qbsy").
constexpr VorCode kVorQueryFull = VorCode(VorFourCC('q', 'f', 'u', 'l'));
constexpr VorCode kVorQueryListBusy = VorCode(VorFourCC('q', 'b', 's', 'y'));

// The start-up step: with `start` the record member is built (before the
// class list registers the metaclass over it); at exit nothing is left to
// release (the class list releases the metaclass).
void VorQueryStaticInit(int start, int userFormats);

#endif  // VOR_VALUES_QUERIES_VORQUERY_H
