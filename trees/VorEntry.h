// VorEntry.h: the entry records that tree leaves keep, one per object.
//
// A leaf holds its entries in a fixed array of one record type, laid end to
// end (sizeof apart). Three kinds exist, and a leaf class chooses one:
//
//   record             fields in order             what the leaf can do
//   EVorEntryIndirect  ID                          find the object by ID
//                                                  through the database
//   EVorEntrySwizzled  ID, Pointer                 also keep the object
//                                                  loaded (never stored)
//   EVorEntryDirect    ID, Mark, Pointer           also read the object
//                                                  itself at its file mark:
//                                                  the entries of a class
//                                                  extent, which owns its
//                                                  objects
//   EVorEntryRingSwizzled  Pointer                 only purge is defined
//
// ID is the signed 32-bit object ID, Pointer a counted reference to the
// object while it is in memory (null otherwise), Mark the object's file
// mark in the node's database (0: it has no file space there). In memory
// the direct entry keeps Mark beside ID, ahead of Pointer, so that the two
// 32-bit fields share one pointer-sized slot (on a 64-bit host 16 bytes an
// entry instead of 24, 256 bytes less in every class-extent leaf held in
// the memory budget). The stored order is the member records' (below), not
// the field order.
//
// Stored through their member records (CreateMetadata): "ID" (Long, tag
// 0x5AC10000) first, then for the swizzled form "Pointer" (transient:
// never stored), for the direct form "Pointer" (a swizzler member: stores
// nothing and clears the pointer on reading) and "Mark" (a mark member: 4
// bytes, or 8 with the upper half 0 at mark level above 4, on container
// streams only). In a container stream an indirect or swizzled entry takes
// 4 bytes, a direct one the ID and a mark.
//
// The class of the objects is not kept in an entry: operations that make or
// find an object use the class of the tree operation in progress
// (CVorMetaClassBase::FObjClassID) and look objects up in the target
// database (VorTargetDatabase(), objects/VorDatabaseSeams.h) when one is
// set.
//
// The records are plain: no virtual operations, no constructor that does
// more than clear the fields, standard layout (offsetof gives the member
// offsets). What a caller must guarantee: the node and index passed to an
// operation are the node and slot that hold the entry.
#ifndef VOR_TREES_VORENTRY_H
#define VOR_TREES_VORENTRY_H

#include "objects/VorMember.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "types/VorTypeCodes.h"

class CVorCollection;
class CVorContainerStream;
class CVorDatabase;
class CVorFormat;
class CVorPersistBase;
class CVorPersistGate;
class CVorRecordMember;

// The empty base by which nodes pass entries around (const EVorEntry*).
struct EVorEntry {};

struct EVorEntryIndirect : EVorEntry {
  VorObjectID fID = 0;

  // Only the object-ID tag has a value: copied for type 0x5A (Long) or 0x58
  // (ULong), converted from a Long for any other type (the conversion's
  // answer). Any other tag answers false and writes nothing.
  bool getValue(VorTag tag, VorTypeCode type, void* value) const;
  // The object found by ID (class of the tree operation, subclasses
  // included)
  // in the target database when one is set, else in the node's database;
  // ID 0 or no database yields null. The gate is not used.
  void getObject(TVorSwizzler<CVorPersistBase>& object, CVorCollection* node, VorLong index,
                 CVorPersistGate* gate) const;

  // "ID" in front of the members of `more` (null: a new record), the record
  // given the offset, tag and name, validated.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);
};

struct EVorEntrySwizzled : EVorEntry {
  VorObjectID fID = 0;
  mutable TVorSwizzler<CVorPersistBase> fPointer;  // the object while loaded

  bool getValue(VorTag tag, VorTypeCode type, void* value) const;
  // The loaded object while it still has a parent; otherwise it is dropped
  // and found again by ID (as EVorEntryIndirect) and kept. A gate is first
  // offered the loaded object and takes the one found.
  void getObject(TVorSwizzler<CVorPersistBase>& object, CVorCollection* node, VorLong index,
                 CVorPersistGate* gate) const;

  // "ID", then "Pointer" (transient), in front of the members of `more`.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);
};

struct EVorEntryDirect : EVorEntry {
  VorObjectID fID = 0;
  VorMark fMark = 0;                               // the object's file mark
  mutable TVorSwizzler<CVorPersistBase> fPointer;  // the object while loaded

  bool getValue(VorTag tag, VorTypeCode type, void* value) const;
  // With a gate holding the loaded object: that one. Otherwise, with a
  // Mark, a new object of the tree operation's class (unknown: "OS
  // Error!")
  // read at the Mark, the node as its parent and the entry's ID as its ID;
  // without a Mark, the object the target database finds by ID when that
  // is another database than the node's (not found: "OS Error!"), else
  // nothing. A found object is kept in the entry (through the gate when
  // one is given). `converting` makes the new object zero-filled before it
  // is constructed (g_ConvertingVorJXT).
  void getObject(TVorSwizzler<CVorPersistBase>& object, CVorCollection* node, VorLong index,
                 CVorPersistGate* gate, bool converting) const;
  // ID, Pointer and Mark from the object.
  void fill(const CVorPersistBase* object);
  // Drops the loaded object (which loses its parent when the entry has a
  // Mark); answers true.
  bool revert();
  // With `deep` and a Mark: commits the loaded object (read first only with
  // `force`); when its commit answers true the entry takes its mark, the
  // node is marked changed and the answer is true. Otherwise false.
  bool commit(CVorCollection* node, VorLong index, CVorContainerStream* stream, bool force,
              bool move, bool deep);
  // A loaded object without a mark is added to the database and its mark
  // taken.
  void add(CVorDatabase* database);
  // With a Mark: the object (loaded when needed, busy meanwhile) is removed
  // from the database and the Mark cleared.
  void remove(CVorCollection* node, VorLong index, CVorDatabase* database);
  // Nothing loaded: true. With a Mark: the object's own purge with the
  // entry's reference. Without: the ID refreshed from the object, the
  // reference released, true.
  bool purge(VorLong* budget) const;
  // With a Mark: the object (read zero-filled) converts; a new mark is
  // taken and the node marked changed; answers whether the entry changed.
  // A long "notf" ends the entry's conversion with false.
  bool convert(CVorCollection* node, VorLong index, CVorFormat* from, CVorFormat* to);

  // "ID", "Pointer", "Mark" in front of the members of `more`.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);
};

static_assert(sizeof(EVorEntryDirect) ==
                  sizeof(VorObjectID) + sizeof(VorMark) + sizeof(TVorSwizzler<CVorPersistBase>),
              "the direct entry has no padding");

struct EVorEntryRingSwizzled : EVorEntry {
  mutable TVorSwizzler<CVorPersistBase> fPointer;

  // Releases a loaded object that is clean, not busy and held by at most 2
  // references; answers whether it did. The budget is not read.
  bool purge(VorLong* budget) const;
};

#endif  // VOR_TREES_VORENTRY_H
