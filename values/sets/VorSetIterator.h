// VorSetIterator.h: CVorSetIterator, the iterator over the members of an
// embedded set (values/sets/VorSet.h).
//
// A set's tree is an ordinary index tree, but its entries are compared and
// their objects found in the set's own context: the set's sort order, its
// element class and the database its members live in. Every operation
// that touches the tree therefore puts that context into the process-wide
// statics for the length of the call and the values before back on every
// way out (innermost first):
//
//   CVorMetaClassBase::FObjClassID  the set's element class
//   CVorMetaClassBase::FSysOrder    the iterator's copy of the set's order
//   VorTargetDatabase()             the set's target database (the base
//                                   walk puts it in force on its own;
//                                   reset puts it there for the key
//                                   manager's question and the search too)
//
// Apart from that the set iterator is the tree iterator of
// trees/VorIterator.h: the set (whose record begins with its heavy head)
// is the tree's head, the set's owner the tree's owner, the leaf class the
// tree class, the element class the verb's object class.
//
// Missing members: an entry whose object no longer exists (removed from
// its database while the set still held it) is stepped over: currentObject
// (so also the first answer after a reset), nextObject and previousObject
// answer the next live member in their direction, or nothing at the end,
// never an empty answer before the walk's end. removeCurrent still takes
// out the entry the iterator stands on, and the count counts every entry.
//
// Mode: reset seeks by the key (key-bounded) when the set is sorted and
// its node class's key manager says it can position on the key ('vcsp');
// for a random set, or without a key, it scans. A node class without a
// metaclass fails reset with "OS Error!".
//
// Changes through the iterator keep the set's count and use counts:
// removeCurrent goes through the set's deleteFromSet (inverted sets: all of
// the object's value entries go) or deleteEntry (also for an inverted
// set's entry whose object cannot be loaded: that entry goes where it
// stands), addObject through addToSet, addHere through insertEntry (random
// sets only; a sorted set takes nothing that way; without a node the entry
// goes into the first leaf, never into an inner root).
//
// What a caller must guarantee: the set outlives the iterator's use of it
// (the iterator holds the set's owner, not the set); an iterator made
// without a set is only walked, never reset or changed. Counted object,
// made with count 0 and held through TVorSwizzler<CVorIterator>. Class ID
// 0x83730000.
#ifndef VOR_VALUES_SETS_VORSETITERATOR_H
#define VOR_VALUES_SETS_VORSETITERATOR_H

#include "runtime/VorTypes.h"
#include "trees/VorIterator.h"

class EVorSet;

class CVorSetIterator : public CVorIterator {
 public:
  static constexpr VorClassID kClassID = 0x83730000u;

  // Set (may be null), key, forward, user value, reset now. With a set
  // whose tree has a root the iterator stands on its first entry
  // (forward) or last entry, untested, until reset.
  CVorSetIterator(EVorSet* set, CVorKey* key, bool forward, VorLong userValue, bool resetNow);
  CVorSetIterator(const CVorSetIterator& source);
  CVorSetIterator& operator=(const CVorSetIterator&) = delete;
  // Drops the set (owner and target database released), then leaves the
  // node.
  ~CVorSetIterator() noexcept(false) override;

  // Takes the set's head, owner, tag, semaphore and target database and
  // stands on the first (forward) or last entry of its tree, or on no node
  // when the set has none; null drops the set and keeps the node. The
  // verb's class IDs and order are left as they are.
  void setHead(EVorSet* set);
  EVorSet* getSet() const;

  // --- the virtual operations, in slot order ---------------------------------
  VorClassID getClassID() const override;  // kClassID
  CVorSetIterator* clone() const override;
  // The set's element class (the verb's object class).
  VorClassID getObjClassID() const override;
  // Inserts the object before (`before`) or after the current entry of a
  // random set; into the root's first leaf when the iterator has no node.
  // Nothing for a sorted set.
  void addHere(CVorPersistBase* object, bool before) override;
  // Adds the object by the set's own rule (addToSet).
  void addObject(CVorPersistBase* object) override;
  void currentObject(CVorSwizzler& object) override;
  VorULong doUntil(CVorSwizzler& object, VorEntryFunc visit, void* data) override;
  // The number of members the key accepts (the set's count without one).
  VorLong getCount() const override;
  bool leap(VorLong count) override;
  void nextObject(CVorSwizzler& object) override;
  void previousObject(CVorSwizzler& object) override;
  // Removes the current member from the set: 1, or 0 on no match.
  VorLong removeCurrent() override;
  void reset() override;
  // Without a node: state 3 and false, no reset tried.
  bool advance(VorLong direction) override;

 private:
  // The set this iterator walks: the verb's head.
  EVorSet* set() const;
  // From an entry whose object no longer exists, steps on (`ahead`: in the
  // walk's direction, else back) to the next entry whose object loads;
  // `object` is that object, or empty when the walk ran out.
  void passMissing(CVorSwizzler& object, bool ahead);
};

#endif  // VOR_VALUES_SETS_VORSETITERATOR_H
