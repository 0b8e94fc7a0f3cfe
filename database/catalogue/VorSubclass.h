// VorSubclass.h: CVorSubclass, a leaf of a class's subclass list.
//
// Every class in a catalogue keeps the class IDs of its direct subclasses in
// a small persistent tree reached through the Subclasses head of its entry
// (database/catalogue/VorClassEntry.h; tree class 0x81000094, owner the catalogue
// node, head tag the entry's index). Its leaves are CVorSubclass nodes of at
// most 8 entries (EVorEntryIndirect, whose ID holds a subclass ID); a longer
// list grows inner nodes as every tree does. Entries stand in the order they
// were appended: nothing sorts them and nothing keeps an ID from being
// appended twice. The count beside the head is kept by the callers.
//
// The list operations are static and take the list's root:
//   AddSubclass     appends after the last entry of the last leaf (a full
//                   leaf splits, the new entry starting the new leaf)
//   RemoveSubclass  removes the first entry with the ID; false when none
//   DoUntilClass    the list part of a class walk: each subclass (in list
//                   order, or reversed for a backward walk) walked with its
//                   own subclasses, after passing over the entries up to
//                   and including `skip` when that is non-zero
//   DoUntilObject   the list part of an object walk: each subclass's index
//                   tree, always forward and deep
// Exceptions of the tree operations and walks pass through; every gate
// taken puts its leaf's busy bit back and marks the leaf changed.
//
// Stored form (the member list FMembers): the persistent-object part,
// "Entry Count" (Short, tag 'VNcn'), then "Entry" (tag 'VNet'): Entry Count
// IDs of 4 bytes. The list reserves room for 32 entries (128 bytes),
// although a leaf holds at most 8: a stored Entry Count above 8 is refused
// ("OS Error!") before any entry is read. Reading repairs a root whose ID
// field is not the tree class 0x81000094: it takes that ID and is marked
// changed, to be written back so.
//
// The metaclass (0x81000094, superclass 0x80000000, "CVorSubclass",
// factory New, key manager CVorCollection::KeyManager) is a row of the
// start-up's registration list; VorClassStaticInit builds FMembers.
#ifndef VOR_DATABASE_CATALOGUE_VORSUBCLASS_H
#define VOR_DATABASE_CATALOGUE_VORSUBCLASS_H

#include <functional>

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorCollection.h"
#include "trees/VorEntry.h"
#include "trees/VorNode.h"

class CVorDatabase;
class CVorDoFindVerb;

class CVorSubclass : public CVorNode {
 public:
  static constexpr VorClassID kClassID = 0x81000094u;
  static constexpr VorLong kCapacity = 8;
  // The room the stored list declares.
  static constexpr VorLong kStoredRoom = 32;

  CVorSubclass();
  ~CVorSubclass() noexcept(false) override;

  // The factory of the metaclass: a new, empty leaf into `result`.
  static void New(CVorSwizzler& result);
  // The class record: the ID list after "Entry Count".
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);

  // --- the list operations -------------------------------------------------------
  // `verb` is the caller's context of the list (database, the entry's
  // Subclasses head, the catalogue node, tree class 0x81000094), handed on
  // to the leaf's insertion or deletion unchanged.
  static void AddSubclass(CVorDoDBVerb& verb, CVorCollection* root, VorClassID classID);
  static bool RemoveSubclass(CVorDoDBVerb& verb, CVorCollection* root, VorClassID classID);
  // No root: 0. Otherwise the first non-zero answer of the subclasses'
  // walks, else 0.
  static VorULong DoUntilClass(CVorDoFindVerb& verb, CVorCollection* root, VorClassID skip);
  // Calls `visit` with each subclass ID of the list (no root: none), in
  // list order or, not `forward`, reversed, after passing over the entries
  // up to and including `skip` when that is non-zero; answers the first
  // non-zero answer, else 0.
  static VorULong EachSubclass(CVorCollection* root, bool forward, VorClassID skip,
                               const std::function<VorULong(VorClassID)>& visit);
  // Empties the slot; no root: 0. Otherwise the first non-zero answer of
  // the subclasses' object walks, else 0.
  static VorULong DoUntilObject(CVorSwizzler& slot, CVorDatabase* database, CVorCollection* root,
                                VorShort indexNumber, VorEntryFunc callback, void* data);

  // --- the persistent object and the collection ------------------------------------
  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  // The persistent object's reading, then the root repair.
  void readObject(CVorStream* stream, VorTag tag) override;
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override { return kCapacity; }
  // Copies the ID of `entry` into entry `index`.
  void updateEntry(VorLong index, const EVorEntry* entry) override;

  // Entry `index` (0 .. 7; "OS Error!" otherwise).
  EVorEntryIndirect& entry(VorLong index);
  const EVorEntryIndirect& entry(VorLong index) const;

  // The class record, built by VorClassStaticInit (database/catalogue/VorClass.h).
  static CVorRecordMember* FMembers;

 private:
  EVorEntryIndirect fEntries[kCapacity];
};

#endif  // VOR_DATABASE_CATALOGUE_VORSUBCLASS_H
