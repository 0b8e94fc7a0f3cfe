// VorHead.h: EVorHead and EVorHeadHeavy, the head of a tree embedded in
// the record of its owner.
//
// Every persistent tree (a class extent, an index, a subclass list, the
// class catalogue and free list of a database, a laundry, an embedded
// set's tree) is reached through a head inside its owner. The head holds
// the root node's file mark and, while it is loaded, the root itself. It
// reads the root on demand, creates a first root when asked, installs a new
// root when the tree grows or shrinks at the top, dismantles a tree that is
// dropped, and passes commit, conversion, removal and purge on to the root.
//
// Fields (a plain record: no virtual operations; both zero at the start):
//   Mark      unsigned 32-bit file mark of the root; 0 = no stored root
//   Root      counted reference to the root in memory, or null
// EVorHeadHeavy adds
//   Class ID  signed 32-bit tree class ID of the root (0 until set)
//
// Owners call a head with the tree class ID (the leaf class with its index
// flag bits), the owner and a head tag, a number naming the head within its
// owner that is handed to search gates and read nowhere else.
//
// Invariants: the root's ID is the tree class ID, its parent the owner, it
// carries the root flag 0x4000; while a loaded root has a mark, Mark equals
// it after every operation that installs, adds, commits or converts it; a
// first root is of the tree class ID's node class (ID & 0xFFFF03DF).
//
// Stored form (writeObject, or the members of CreateMetadata), no tags:
//   Mark      on a container stream: 4 bytes, or 8 with the upper half 0
//             when the format's mark size is above 4; nothing on any other
//             stream (readObject leaves the Mark then; the member sets 0)
//   Class ID  heavy heads only, when asked: 4 bytes, written as an ID;
//             mapped through the old class-ID numbering when read from a
//             file of format 0x5FF or older
// A heavy head's file length in a format is the mark size plus the ID
// size: 8 bytes by default, 12 with 8-byte marks. Root is never stored.
#ifndef VOR_TREES_VORHEAD_H
#define VOR_TREES_VORHEAD_H

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorCollection;
class CVorContainerStream;
class CVorDatabase;
class CVorFormat;
class CVorParent;
class CVorPersistBase;
class CVorPersistGate;
class CVorRecordMember;
class CVorStream;

class EVorHead {
 public:
  static constexpr VorTag kMarkTag = 0xF2C00000u;
  static constexpr VorTag kRootTag = 0x50C07274u;

  // The root node: the one in memory (offered to the gate first), else the
  // one read at Mark, else, with `create`, a new leaf root of the tree
  // class's node class ("Out of memory!" when none can be made). Without an
  // owner only the root in memory.
  void getRoot(TVorSwizzler<CVorCollection>& root, VorClassID treeClassID, CVorParent* owner,
               bool create, VorLong headTag, CVorPersistGate* gate) const;
  // Installs `root` (null: empties the head). A stored previous root that
  // still carries the root flag is dismantled: every node under it (and,
  // in trees that own their objects, those objects) leaves the database.
  // The owner is marked changed.
  void setRoot(CVorCollection* root, VorClassID treeClassID, CVorParent* owner, VorLong headTag);
  // Inserts the object at `index` of `node` with a context of the owner's
  // database, this head, the owner and tree class `treeClassID`, so that a
  // node the insertion splits off gets file space and is written.
  void insertEntry(CVorParent* owner, CVorPersistBase* object, CVorCollection* node, VorLong index,
                   VorClassID treeClassID);
  // A loaded root is added to the database and its mark taken.
  void add(CVorDatabase* database);
  // The root's commit (read first only with `force`); with `move`, a root
  // that moved leaves its new mark here and the owner is marked changed.
  bool commit(CVorContainerStream* stream, VorClassID treeClassID, CVorParent* owner,
              VorLong headTag, bool force, bool move, bool deep);
  // The root's conversion; a new mark is taken and the owner marked
  // changed.
  bool convert(CVorFormat* from, CVorFormat* to, VorClassID treeClassID, CVorParent* owner,
               VorLong headTag);
  // The tree leaves the database; Mark 0 afterwards, Root stays.
  void remove(CVorDatabase* database, VorClassID treeClassID, CVorParent* owner, VorLong headTag);
  // The loaded root's purge; true without one. A root that was never
  // stored stays (it could not be read back): false.
  bool purge(VorLong* budget) const;
  // Takes the other head's Mark and root (the other loses its root);
  // update also makes the root's parent `parent`.
  void fill(EVorHead* other);
  void update(CVorParent* parent, const EVorHead* other);

  // The Mark in the stored form.
  void readObject(CVorStream* stream);
  void writeObject(CVorStream* stream) const;

  // "Mark", "Root" in front of the members of `more`.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);
  // The walk callback that dismantles a dropped tree: the visited object
  // (a node, or an object a node owns) leaves its parent and the database
  // given as `data`; answers 0.
  static VorULong RemoveNode(CVorSwizzler& slot, CVorPersistBase* object, void* data, VorLong flag,
                             VorLong value);

  VorMark getMark() const { return fMark; }
  void setMark(VorMark mark) { fMark = mark; }
  CVorCollection* getLoadedRoot() const { return fRoot.get(); }

  VorMark fMark = 0;
  mutable TVorSwizzler<CVorCollection> fRoot;
};

class EVorHeadHeavy : public EVorHead {
 public:
  static constexpr VorTag kClassIDTag = 0x5AC20000u;

  void insertEntry(CVorParent* owner, CVorPersistBase* object, CVorCollection* node, VorLong index);
  bool commit(CVorContainerStream* stream, CVorParent* owner, VorLong headTag, bool force, bool move,
              bool deep);
  bool convert(CVorFormat* from, CVorFormat* to, CVorParent* owner, VorLong headTag);
  void fill(EVorHeadHeavy* other);
  void update(CVorParent* parent, const EVorHeadHeavy* other);
  // The mark size plus the ID size of the format.
  static VorLong getFileLength(const CVorFormat* format);

  // The Mark; then the class ID is read when `classID` is 0, else taken.
  void readObject(CVorStream* stream, VorClassID classID);
  // The Mark; then the class ID when `writeClassID`.
  void writeObject(CVorStream* stream, bool writeClassID) const;

  // "Mark", "Root", "Class ID" in front of the members of `more`.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);

  VorClassID fClassID = 0;
};

#endif  // VOR_TREES_VORHEAD_H
