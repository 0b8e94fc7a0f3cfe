// VorIDIndex.h: CVorIDIndex, the leaf of a class extent: objects in
// ascending ID order, owned by the tree.
//
// Each of the up to 32 entries (EVorEntryDirect, trees/VorEntry.h) holds an
// object's ID, the object while it is in memory, and its file mark. The
// objects belong to the leaf: their parent is the leaf that holds them
// while they are held; the leaf adds them to the database, removes,
// commits and reverts them, and drops them from memory under the memory
// budget (purge), to read them back from the mark kept in the entry. The
// metaclass of every application class carries an index of this class
// (0x815A0097, ordered by the object-ID tag) as its first index.
//
// Stored form, written field by field (not through the member list), no
// Identity field (the node's ID is the one ReadCollection gives it):
//
//   field        type                tag         condition
//   flags        unsigned 16-bit     0x54C0666C  not on a filter stream
//   version      unsigned 32-bit     0x58C07672  output format keeps versions
//   Entry Count  signed 16-bit       'VNcn'      always; read: 0 .. 32
//   then Entry Count times:
//     ID         object ID (writeID) 0x5AC10000  always
//     Mark       mark (writeMark)    0xF2C00000  container streams only
//
// Reading clears the flags' bits 0x0003, 0x000C, 0x0030, 0x0200, 0x0400 and
// sets 0x0020; a file of format 0x5FF or older stores each entry's Mark
// before its ID; on other streams than container streams every Mark reads
// as 0; a count outside 0 .. 32 is refused ("OS Error!", -3) before any
// entry is read, and so is an ID of 0 or below, or one below the ID before
// it (lookups search the leaf by ID). The entries' objects are loaded on demand (getObject).
//
// Single entries (readEntry, writeEntry) travel with their objects
// (trees/VorIDLeafEntries.h).
#ifndef VOR_TREES_VORIDINDEX_H
#define VOR_TREES_VORIDINDEX_H

#include "trees/VorIDLeaf.h"
#include "trees/VorIDLeafEntries.h"

class CVorIDIndex : public TVorIDLeaf<EVorIDIndexEntry> {
 public:
  static constexpr VorClassID kClassID = 0x815A0097u;

  CVorIDIndex();
  // Every held object of the used entries loses its parent link; all
  // references are released.
  ~CVorIDIndex() noexcept(false) override;

  static void New(CVorSwizzler& result);
  static CVorRecordMember* CreateMetadata(CVorRecordMember* record, VorClassID classID);
  // 'vgky' an ID key on the object's ID; 'vcsp' see trees/VorIDLeaf.h; any
  // other selector an ID key on the long `a` points to.
  static void KeyManager(void* result, VorULong selector, const void* a, const void* b,
                         const void* c);

  // --- the persistent object ------------------------------------------------------
  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  bool purge(CVorSwizzler& holder, VorLong* budget) const override;
  VorLong staysThrough(VorDesperation level) const override;
  // The first used entry that holds this very object, or -1.
  VorLong getChildOffset(const CVorPersistBase* child) const override;
  bool commit(CVorContainerStream* stream, bool force, bool move, bool deep) override;
  void readObject(CVorStream* stream, VorTag tag) override;
  void writeObject(CVorStream* stream, VorTag tag) override;
  // Releases the entry's object; true (and the entry's Mark cleared) when
  // entry and node are both stored or both not.
  VorLong forgetChildren(VorLong index) const override;
  bool add(CVorDatabase* database) override;
  void remove(CVorDatabase* database) override;
  bool revert(CVorDatabase* database) override;
  VorMark convert(CVorFormat* from, CVorFormat* to) override;

  // --- the collection -------------------------------------------------------------
  void getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const override;
  // A copy of the object (same class, its values) goes into the slot.
  void cloneEntry(VorLong index, const EVorEntry* entry, const CVorPersistBase* object) override;
  void insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) override;
  void updateEntry(VorLong index, const EVorEntry* entry) override;

  static CVorRecordMember* FMembers;

 private:
  friend struct CVorIDLeafOffsets;
};

#endif  // VOR_TREES_VORIDINDEX_H
