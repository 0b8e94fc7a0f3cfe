// VorIterator.h: CVorIteratorBase and CVorIterator, the cursor over the
// leaf entries of one collection tree.
//
// An iterator stands on one entry of one leaf node, walks in one direction
// (its forward flag) and stops only on entries its key accepts; with no key
// every entry matches. It walks in one of two modes:
//
//   scan mode     every entry from the start of the tree is tested; the
//                 walk passes over mismatches and ends at the end of the
//                 tree
//   key-bounded   the tree is ordered by the part of the key its side code
//                 covers (query/VorKey.h): a tree search places the
//                 iterator at the start of the run of entries whose side
//                 code is 2, and the walk ends at the first entry outside
//                 the run
//
// States (fState): 0 on an entry (a tested match when fValid is set),
// kVorNextDone exhausted in the iterator's own direction, kVorPreviousDone
// exhausted against it, kVorNoNode no node. kVorNextDone always means "ran
// out in my own direction", for forward and backward iterators alike.
//
// Every iterator is in the iterator list of exactly the node it holds (a
// counted reference keeps that node in memory; the node's list only points
// at its iterators). Deletions and moves of entries carry the iterators
// standing on them along: the node's deleteEntry calls deletingEntry on the
// iterators standing on the doomed entry and detaches all of them when one
// has nowhere to go; moveEntries calls setNode on every iterator of a moved
// entry (MoveIterators does that walk). So an iterator never stands on a
// vanished entry.
//
// A leaf without entries (a root not yet filled) holds no entry: an
// iterator may stand on its slot 0, but the walk neither tests nor reports
// it (such an iterator is exhausted, never valid), and walks pass through
// an empty leaf they meet inside a tree.
//
// fastAdvance trusts the fruit counts of inner nodes to skip subtrees; a
// subtree that holds fewer entries than its count says (a damaged file)
// fails with "Fruit counts of a tree disagree!" instead of walking off.
//
// Process-wide context: the operations that read objects or change the
// tree (nextEntry, previousEntry, currentObject, removeCurrent, addObject,
// doUntil, leap) put the iterator's target database into force
// (VorTargetDatabase(), objects/VorDatabaseSeams.h) and put the old one
// back on every way out.
//
// Iterators are counted objects, made with count 0 and held through
// TVorSwizzler<CVorIterator>. The IDs they take come from one process-wide
// counter (FID) that wraps round after 2^31 - 1 to -2^31 (an ID is a
// label; nothing orders by it).
//
// Single-threaded, as the whole engine is. The node list is changed under
// CVorNodeIteratorGate, which takes nothing in this design.
#ifndef VOR_TREES_VORITERATOR_H
#define VOR_TREES_VORITERATOR_H

#include <cstdint>

#include "objects/VorIDSwizzler.h"
#include "query/VorKey.h"
#include "runtime/VorRefCnt.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorCollection.h"
#include "trees/VorDoDBVerb.h"

class CVorCollection;
class CVorDatabase;
class CVorParent;
class CVorPersistBase;
class CVorSemaphore;
class EVorHead;
struct EVorEntry;

// Iterator states besides 0 (on an entry).
constexpr VorUShort kVorNextDone = 1;
constexpr VorUShort kVorPreviousDone = 2;
constexpr VorUShort kVorNoNode = 3;

// A lookup throws kVorNotFound ('notf', objects/VorIDSwizzler.h) when the
// object of an entry cannot be found; the walk absorbs it where the rules
// say.

class CVorIteratorBase : public CVorRefCntID {
 public:
  static constexpr VorClassID kClassID = 0x69746572u;  // 'iter'

  // Head, tree class ID, owner, semaphore, tag, key, forward, user value,
  // reset now. With a head and an owner the iterator stands on the first
  // entry of the tree's first leaf (forward) or the last entry of its last
  // leaf (backward), without a key test; with `resetNow` it then resets
  // (reset, the base one). Over an empty tree, or without head or owner, it
  // has no node.
  CVorIteratorBase(EVorHead* head, VorLong treeClassID, CVorParent* owner, CVorSemaphore* semaphore,
                   VorTag tag, CVorKey* key, bool forward, VorLong userValue, bool resetNow);
  // A copy with a new ID on the same node and index, in that node's list;
  // with `cloneKey` the source's key is cloned, otherwise the copy has no
  // key.
  CVorIteratorBase(const CVorIteratorBase& source, bool cloneKey);
  CVorIteratorBase& operator=(const CVorIteratorBase&) = delete;
  // Leaves the node's list and releases node, key, target database and
  // the verb's owner.
  ~CVorIteratorBase() noexcept(false) override;

  VorClassID getClassID() const override;  // kClassID

  // --- the virtual operations, in slot order -------------------------------
  // A new iterator (count 0) copied from this one with a cloned key.
  virtual CVorIteratorBase* clone() const;
  virtual CVorKey* getKey() const;
  virtual VorClassID getObjClassID() const;  // 0
  virtual bool isRemote() const;             // false
  // Takes the key (counted); moves nothing.
  virtual void setKey(CVorKey* key);
  virtual void addHere(CVorPersistBase* object, bool flag);  // nothing
  // Inserts the object's entry right after the current entry.
  virtual void addObject(CVorPersistBase* object);
  // The object of the current entry, or empty.
  virtual void currentObject(CVorSwizzler& object);
  // Calls `visit` for the matches from the current position on until it
  // answers non-zero; answers that value, or 0.
  virtual VorULong doUntil(CVorSwizzler& object, VorEntryFunc visit, void* data);
  virtual VorLong getCount() const;  // 0
  // Moves by `count` matches (positive: in the own direction); answers
  // whether it moved that many.
  virtual bool leap(VorLong count);
  // Whether the iterator stands on a match.
  virtual bool more();
  virtual void nextObject(CVorSwizzler& object);
  virtual void previousObject(CVorSwizzler& object);
  // Removes matches until none is left under the iterator; answers how
  // many it removed.
  virtual VorLong removeAll();
  // Deletes the current entry: 1, or 0 when the iterator stands on no
  // match.
  virtual VorLong removeCurrent();
  // Places the iterator on the first match in its own direction.
  virtual void reset();
  // Moves into a further tree (index iterators); false here.
  virtual bool cross(bool forward);
  // Walks to the next match in a tree direction (> 0 upwards); answers
  // whether it stands on one.
  virtual bool advance(VorLong direction);
  // Moves by `count` entries (> 0 upwards) without key tests; answers 0,
  // or the entries left unmoved (with the sign of `count`).
  virtual VorLong fastAdvance(VorLong count);

  // --- the walk (called by subclasses and the tree and catalogue code) -----
  // One entry up (direction > 0) or down, across leaves.
  void step(VorLong direction);
  // Makes the entry the iterator stands on, or the first match after it,
  // current.
  void findFirstMatch(bool forward);
  // The leaf, index and relation at which a key-bounded walk in the tree
  // direction `upward` starts.
  void findEntryOptimized(TVorSwizzler<CVorCollection>& leaf, CVorCollection* root, VorLong& index,
                          VorLong& relation, bool upward);
  // The entry record the iterator stands on when it stands on a match.
  EVorEntry* currentEntry();
  EVorEntry* nextEntry();
  EVorEntry* previousEntry();
  // The entry's position in the whole tree, counted in the own direction;
  // -1 without a node.
  VorLong getEntryPosition() const;

  // --- the hooks of the tree code ------------------------------------------
  // Puts the iterator on (node, index); an inner node is replaced by its
  // first leaf (forward) or last leaf (backward); null detaches.
  void setNode(CVorCollection* node, VorLong index);
  // Moves the iterator off the entry it stands on, which is about to be
  // deleted; answers 1 when there was no entry to move to, else 0.
  VorLong deletingEntry();
  // Takes the iterator off its node as a deletion that left it nowhere to
  // go does: out of the list, node released, index 0, state kVorNoNode.
  void detach();
  // Detaches every iterator standing on `node`.
  static void DetachAll(CVorCollection* node);
  // The walk of moveEntries: every iterator of `source` on an index in
  // [from, from + count) moves to `destination` at index + (to - from).
  static void MoveIterators(CVorCollection* source, VorLong from, VorLong count,
                            CVorCollection* destination, VorLong to);

  // --- fields ----------------------------------------------------------------
  bool isForward() const { return fForward; }
  bool isScanMode() const { return fScanMode; }
  void setScanMode(bool scan) { fScanMode = scan; }
  bool isValid() const { return fValid; }
  void setValid(bool valid) { fValid = valid; }
  VorUShort getState() const { return fState; }
  void setState(VorUShort state) { fState = state; }
  VorLong getIndex() const { return fIndex; }
  void setIndex(VorLong index) { fIndex = index; }
  VorLong getUserValue() const { return fUserValue; }
  CVorCollection* getNode() const { return fNode; }
  CVorIteratorBase* getNextIterator() const { return fNextIterator; }
  CVorIteratorBase* getPreviousIterator() const { return fPreviousIterator; }
  CVorDatabase* getTargetDatabase() const { return fTarget; }
  // Takes a counted reference to the database (D is CVorDatabase, complete
  // where the database layer sets it); null clears it.
  template <class D>
  void setTargetDatabase(D* database) {
    fTargetHold = database;
    fTarget = database;
  }
  // The same where CVorDatabase is incomplete (the layers below the
  // database): `counted` is that database as a counted object
  // (VorDatabaseOwner, objects/VorDatabaseSeams.h), null with it.
  void setTargetDatabase(CVorDatabase* database, CVorRefCnt* counted) {
    fTargetHold = counted;
    fTarget = database;
  }
  CVorDoDBVerb& getVerb() { return fVerb; }
  const CVorDoDBVerb& getVerb() const { return fVerb; }
  CVorSemaphore* getSemaphore() const { return fSemaphore; }
  void setSemaphore(CVorSemaphore* semaphore) { fSemaphore = semaphore; }
  VorTag getTag() const { return fTag; }
  void setTag(VorTag tag) { fTag = tag; }

  // The last iterator ID given out (0 at start).
  static VorLong FID;
  // Entry steps made by all iterators since start-up (every step of a walk
  // or a search, matching or not): a measure of walking work, which tests
  // read to bound what an operation costs. Never reset by the engine.
  static uint64_t FStepCount;
  // The next iterator ID (FID moves on by one, wrapping round).
  static VorLong NextID();
  // CountObject, set by the start-up step VorIteratorStaticInit.
  static VorEntryFunc CountObjectPtr;
  // Adds 1 to the VorLong behind `data`; answers 0.
  static VorULong CountObject(CVorSwizzler& object, const CVorCollection* node, VorLong index,
                              VorLong userValue, void* data);

 protected:
  // A reset under one counted reference of the iterator's own, given back
  // without destroying it (a constructor's reset now): the base reset, or
  // with `own` the class's own.
  void resetHeld(bool own = false);

 private:
  // Puts the iterator's target database in force for a scope and the one
  // before back on every way out.
  class TargetFocus {
   public:
    explicit TargetFocus(CVorDatabase* target);
    ~TargetFocus();
    TargetFocus(const TargetFocus&) = delete;
    TargetFocus& operator=(const TargetFocus&) = delete;

   private:
    CVorDatabase* fSaved;
  };

  // The last index of a leaf, 0 for an empty one (which holds no entry).
  static VorLong LastIndexOf(const CVorCollection* leaf);
  // The own direction: +1 forward, -1 backward.
  VorLong ownDirection() const { return fForward ? 1 : -1; }
  // The state of a walk that ran off an end in `direction`.
  VorUShort runOffState(VorLong direction) const;
  // Whether the iterator stands on an entry of its node (an empty leaf
  // holds none).
  bool onEntry() const;
  // Whether the key accepts the entry the iterator stands on (no key: yes).
  bool entryMatches() const;
  // One scan-mode advance in `direction`, the mode put back afterwards
  // (also when it throws).
  bool scanAdvance(VorLong direction);
  // The re-entry of nextEntry/previousEntry from the exhausted state.
  EVorEntry* reenter(VorLong direction);
  // Stands on the first entry (forward) or last entry of the tree.
  void placeAtEnd(CVorCollection* root);
  // fastAdvance's descent to the target inside a subtree.
  void descendUp(TVorSwizzler<CVorCollection> node, int64_t remaining);
  void descendDown(TVorSwizzler<CVorCollection> node, int64_t remaining);
  // Out of the node's list (the node is kept).
  void unlink();

  bool fForward;
  bool fScanMode;
  bool fValid;
  VorUShort fState;
  VorLong fIndex;
  VorLong fUserValue;
  TVorSwizzler<CVorKey> fKey;
  CVorSwizzler fTargetHold;  // the count on the target database
  CVorDatabase* fTarget;     // the same database, typed
  CVorDoDBVerb fVerb;
  CVorSemaphore* fSemaphore;  // not owned; kept for the owner
  VorTag fTag;                // kept for the owner
  TVorSwizzler<CVorCollection> fNode;
  CVorIteratorBase* fNextIterator;      // not owned
  CVorIteratorBase* fPreviousIterator;  // not owned
};

// The iterator handed to applications; adds no fields. Its clone is a
// CVorIterator too, so that a copy can be held as one.
class CVorIterator : public CVorIteratorBase {
 public:
  using CVorIteratorBase::CVorIteratorBase;
  ~CVorIterator() noexcept(false) override;

  // A CVorIterator copied from this one with a cloned key.
  CVorIterator* clone() const override;
};

// The start-up step: sets CountObjectPtr when `initialise` is 1 and the
// priority 0xFFFF; the finalising call does nothing.
void VorIteratorStaticInit(int initialise, int priority);

#endif  // VOR_TREES_VORITERATOR_H
