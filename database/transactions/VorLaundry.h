// VorLaundry.h: the laundry of a transaction, the in-memory tree of the
// objects waiting to be written, and the state table that decides what a
// change of an object's dirty state does.
//
// Every change of dirty state that reaches a transaction goes through
// CVorLaundry::AddObject, which reads one byte of kVorLaundryTransition:
//
//   row     (dirty state << 2) | laundry bits, the flags word's bits 0-1
//           and 2-3: ((flags & 3) << 2) | ((flags >> 2) & 3)
//   column  the change kind (0 reverted, 1 added, 2 changed, 3 removed in
//           the system's own use; applications may pass up to 7)
//   byte    bits 7-6 the action (1 insert into the laundry, 2 remove from
//           it, 0 and 3 none), bits 5-4 the new dirty state, bits 3-0
//           unused
//
// The new dirty state is stored first, whatever the action; the laundry
// bits never change here. An object that was never stored (no file mark)
// is dealt with only for the kinds 1 and 5. A kind above 7 has no column
// and changes nothing.
//
// Inserting appends at the end of the last leaf, so the laundry keeps its
// objects in the order they entered it, and raises the database's dirty
// count; removing finds the entry by identity and lowers the count, also
// when the laundry does not hold the object.
//
// CVorLaundry is a leaf node (class ID 0x81000092, also the tree class ID)
// of 32 EVorLaundryEntry records, each one counted reference: while an
// object is in a laundry it stays in memory. Laundry nodes are never
// stored (their owner, a transaction, is not permanent), but the class is
// described like every node class: "Entry Count", then "Entry" (tag 'VNet')
// of Entry Count entries, each the swizzler member "Dirty Object" (tag
// 0x01C10000), which writes nothing. A node that is destroyed clears the
// dirty state and laundry bits of every object still in it, without
// touching the dirty count.
//
// What a caller must guarantee: the laundry metaclass is registered (the
// start-up's class list), so that a first root can be made.
#ifndef VOR_DATABASE_TRANSACTIONS_VORLAUNDRY_H
#define VOR_DATABASE_TRANSACTIONS_VORLAUNDRY_H

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorEntry.h"
#include "trees/VorNode.h"

class CVorDatabase;
class CVorParent;
class CVorPersistBase;
class EVorHead;

// 16 rows of 8 change kinds (see the header comment).
extern const unsigned char kVorLaundryTransition[128];

// One object waiting in a laundry.
struct EVorLaundryEntry : EVorEntry {
  static constexpr VorTag kObjectTag = 0x01C10000u;

  mutable TVorSwizzler<CVorPersistBase> fObject;

  // "Dirty Object" in front of the members of `more` (null: a new record),
  // the record given the offset, tag and name, validated.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);
};

class CVorLaundry : public CVorNode {
 public:
  static constexpr VorClassID kClassID = 0x81000092u;
  static constexpr VorLong kCapacity = 32;
  // The head tag of a transaction's laundry head.
  static constexpr VorLong kHeadTag = 20;

  // Every entry empty; the ID field is the tree class ID.
  CVorLaundry();
  // Cleans and releases every object still held (see the header comment).
  ~CVorLaundry() noexcept(false) override;

  // Applies the state table to one change of `object` of `kind`; the
  // laundry is the tree under `head`, owned by `owner`.
  static void AddObject(CVorDatabase* database, EVorHead* head, CVorParent* owner,
                        CVorPersistBase* object, unsigned char kind);
  // Appends `object` to the laundry whatever its state says and raises the
  // dirty count (what the table's insert action does).
  static void Append(CVorDatabase* database, EVorHead* head, CVorParent* owner,
                     CVorPersistBase* object);
  // Whether the laundry holds `object`.
  static bool Holds(EVorHead* head, CVorParent* owner, const CVorPersistBase* object);
  // The laundry under `head` is dropped whole (its root set to none):
  // what it kept beside its tree goes too.
  static void Dropped(EVorHead* head);

  // The metaclass's factory: a new, empty node into `result`.
  static void New(CVorSwizzler& result);
  // The class record: "Entry" of laundry entries after "Entry Count".
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);

  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  // Releases the entry's object; answers 0.
  VorLong forgetChildren(VorLong index) const override;
  void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const override;
  EVorEntry* getEntry(VorLong index) override;
  VorLong getMaxCount() const override { return kCapacity; }
  // The reference moves from `entry` into the slot; `entry` is emptied.
  void updateEntry(VorLong index, const EVorEntry* entry) override;

  // Entry `index` (0 .. 31; "OS Error!" otherwise).
  EVorLaundryEntry& entry(VorLong index) const;

  // The class record, built by the start-up step.
  static CVorRecordMember* FMembers;

 private:
  mutable EVorLaundryEntry fEntries[kCapacity];
};

// The laundry's share of the ordered start-up: with (1, 0xFFFF) its member
// record (built when missing); with (0, 0xFFFF) the record is forgotten
// (it stays in the list of member records until the environment's
// clean-up). Its metaclass is a row of the start-up's class list.
void VorLaundryStaticInit(int initialise, int priority);

#endif  // VOR_DATABASE_TRANSACTIONS_VORLAUNDRY_H
