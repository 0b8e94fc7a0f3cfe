// VorIndexIterator.h: CVorIndexIterator, the iterator over a selection of
// a class and, for a deep selection, of every class below it.
//
// A class keeps its objects in several trees (its extent, its own indexes,
// indexes it inherits, which hold the objects of several classes). The
// iterator walks one tree at a time: for each class of the subtree the
// catalogue (CVorClass::ResetIterator, CVorClass::FindIndexFunc) picks the
// tree that serves the key and order best and stands the iterator on it;
// the base's walk then steps through that tree, and when it runs out the
// iterator crosses to the next class that still has objects to give. The
// traversal path records where the class walk stands, the owner list which
// shared trees were walked already (their other classes are passed over).
// A walk that is not deep never crosses. A class the walk lands on must
// have a metaclass in the iterator's database's table (classes known only
// there, as the old IDs a conversion registers, are walked too) or in the
// global one; otherwise "OS Error!".
//
// The class term. A tree that serves more classes than the one walked is
// narrowed by a class key: the iterator's key becomes an AND key of the
// caller's key (first, when there is one; without one the class term
// stands alone, so that a shared tree still gives only the selection's
// objects) and a CVorClassKey (last), deep as the selection is. The
// AND key is made once and kept; while it is the base's key the class term
// is "in force" and the caller's key is linked into its chain, to be
// unlinked again before the iterator hands it back (getKey, setClassKey(0),
// the destructor). A copy of the iterator gets an AND key of its own (a
// clone): the chain links the terms, so one AND key shared by two
// iterators would link one caller's key into the other's chain.
//
// Process-wide context: the stepping operations run the base's walk with
// CVorMetaClassBase::FObjClassID set to the context's object class (the
// owner of the tree walked), CVorMetaClassBase::FSysOrder to the base's
// order, and for advance, fastAdvance and reset VorTargetDatabase() to the
// target database; the values before are put back on every way out.
//
// Bounds: the path and the owner list hold 32 entries each; a class tree
// deeper than that, or a walk that meets more shared trees, ends with the
// VorCode kVorClassPathTooDeep or kVorOwnerListFull, never a write past
// them.
//
// The iterator is a counted object (count 0 when made), held through
// TVorSwizzler<CVorIterator>. Class ID 0x83690000. The start-up step
// VorIndexIteratorStaticInit sets SubclassResetIteratorPtr.
#ifndef VOR_DATABASE_EXTENTS_VORINDEXITERATOR_H
#define VOR_DATABASE_EXTENTS_VORINDEXITERATOR_H

#include <memory>

#include "database/catalogue/VorClass.h"
#include "objects/VorOrder.h"
#include "query/VorAndKey.h"
#include "query/VorIndexOwnerList.h"
#include "query/VorTraversingInfo.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorIterator.h"

class CVorDatabase;
class CVorKey;
class CVorPersistBase;
class CVorSelect;

class CVorIndexIterator : public CVorIterator {
 public:
  static constexpr VorClassID kClassID = 0x83690000u;

  // Database, selection (null: every object of every class, deep), forward
  // flag, user value, reset now (stand on the first match).
  CVorIndexIterator(CVorDatabase* database, const CVorSelect* select, bool forward, VorLong userValue,
                    bool resetNow);
  // A copy with a new ID standing where the source stands: a cloned key,
  // the same class, deep flag, direction at reset, path and orders, an
  // owner list and a class-term key of its own.
  CVorIndexIterator(const CVorIndexIterator& source);
  CVorIndexIterator& operator=(const CVorIndexIterator&) = delete;
  // The caller's key given back unlinked; owner list and class-term key go.
  ~CVorIndexIterator() noexcept(false) override;

  // --- the virtual operations, in slot order ---------------------------------
  VorClassID getClassID() const override;  // kClassID
  CVorIndexIterator* clone() const override;
  // The caller's key (null when the caller gave none), also while the class
  // term is in force.
  CVorKey* getKey() const override;
  // The class of the selection (kVorPersistID without one).
  VorClassID getObjClassID() const override;
  // Replaces the caller's key; a class term in force stays last.
  void setKey(CVorKey* key) override;
  // addObject, then a reset when the iterator stands on no node.
  void addHere(CVorPersistBase* object, bool flag) override;
  // The database's addObject: the object enters its extent and indexes.
  void addObject(CVorPersistBase* object) override;
  void currentObject(CVorSwizzler& object) override;
  VorULong doUntil(CVorSwizzler& object, VorEntryFunc visit, void* data) override;
  // Without a key the catalogue's count for the class (deep: with its
  // subclasses); with one, the matches of a fresh walk.
  VorLong getCount() const override;
  bool leap(VorLong count) override;
  void nextObject(CVorSwizzler& object) override;
  void previousObject(CVorSwizzler& object) override;
  // Removes the current object from the database and stands on the next
  // match: 1; 0 (nothing removed) without a current object.
  VorLong removeCurrent() override;
  // Stands on the first match from the beginning of the walk.
  void reset() override;
  // Moves the walk to the next class in the direction (true: tree up) that
  // has objects to give; answers whether the walk goes on.
  bool cross(bool up) override;
  // Steps to the next match (> 0: tree up), crossing classes in a deep
  // walk; answers whether the iterator stands on a match.
  bool advance(VorLong direction) override;
  // Moves by `count` entries without key tests, across classes in a deep
  // walk; answers the entries left unmoved.
  VorLong fastAdvance(VorLong count) override;

  // --- what the class catalogue uses ------------------------------------------
  // Puts a class term for `classID` into the key; 0 takes it out. Nothing
  // when the iterator has no key at all.
  void setClassKey(VorClassID classID);
  // The class of the class term in force, else the class the path stands
  // on.
  VorClassID getCurrentClass() const;
  bool isDeep() const { return fDeep; }
  bool getDirectionAtReset() const { return fDirectionAtReset; }
  CVorTraversingInfo& getTraversingInfo() { return fPath; }
  const CVorTraversingInfo& getTraversingInfo() const { return fPath; }
  // Null until a shared tree has been walked in this walk.
  CVorIndexOwnerList* getOwnerList() const { return fOwners.get(); }
  const CVorOrder& getSelectionOrder() const { return fSelectionOrder; }
  // The database the iterator was built on (the context's).
  CVorDatabase* getDatabase() const { return getVerb().fDatabase; }
  // Whether the class-term AND key is the base's key.
  bool isClassTermInForce() const;

  // The per-class callback of a subclass walk (data: the iterator): the
  // visited class pushed on the path above its parent, then
  // CVorClass::ResetIterator's answer.
  static VorULong SubclassResetIterator(CVorClass* node, VorLong index, VorLong parentID, void* data);
  // SubclassResetIterator, set by VorIndexIteratorStaticInit.
  static VorClassFunc SubclassResetIteratorPtr;

 private:
  // The base's key: the caller's, or the class-term AND key.
  CVorKey* baseKey() const { return CVorIteratorBase::getKey(); }
  // Appends the owner of the tree just walked to the owner list.
  void noteSharedTree();
  // The cross's step of a found class.
  void standOnFound(bool up);
  // The cross's end of the class walk.
  void leaveWalk(bool up);
  // Whether a step may cross to another class now (deep, and not inside
  // the base's reset, which crosses itself).
  bool mayCross() const { return fDeep && !fHoldCrossing; }

  VorClassID fClassID;
  bool fDeep;
  bool fDirectionAtReset;
  CVorTraversingInfo fPath;
  std::unique_ptr<CVorIndexOwnerList> fOwners;
  TVorSwizzler<CVorAndKey> fClassTermKey;
  CVorOrder fSelectionOrder;
  // Set while the base's reset runs (it crosses itself) and while a cross
  // looks for the first match in the tree it landed on: a step inside
  // either stays within its tree.
  bool fHoldCrossing = false;
};

// The start-up step (12, after the catalogue's iterator callbacks): sets
// SubclassResetIteratorPtr; the exit clears it.
void VorIndexIteratorStaticInit();
void VorIndexIteratorStaticExit();

#endif  // VOR_DATABASE_EXTENTS_VORINDEXITERATOR_H
