// VorHead.cpp: the heads of trees embedded in their owners.
#include "trees/VorHead.h"

#include <cstddef>

#include "objects/VorBusyGuard.h"
#include "objects/VorClassIDMap.h"
#include "objects/VorClassIDMember.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorMarkMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "storage/VorContainerStream.h"
#include "trees/VorCollection.h"
#include "trees/VorTreeRecords.h"

namespace {

// Byte offsets of the head fields, from a head on the stack.
struct HeadOffsets {
  VorLong mark, root, classID;
};

// Worked out once, on the first call. The probe is a heavy head, so one table serves the metadata
// of both kinds of head: the plain head is its base part and supplies Mark and Root.
const HeadOffsets& Offsets() {
  static const HeadOffsets offsets = [] {
    EVorHeadHeavy probe;
    const char* base = reinterpret_cast<const char*>(&probe);
    auto at = [base](const void* field) { return VorLong(reinterpret_cast<const char*>(field) - base); };
    return HeadOffsets{at(&probe.fMark), at(&probe.fRoot), at(&probe.fClassID)};
  }();
  return offsets;
}

// Puts the head's Mark to 0 when the scope ends, also when an exception
// passes (a dismantled or removed tree has no stored root left).
class MarkReset {
 public:
  explicit MarkReset(EVorHead* head) : fHead(head) {}
  // The destructor writes through the pointer, so the head has to outlive the guard.
  ~MarkReset() { fHead->fMark = 0; }
  MarkReset(const MarkReset&) = delete;
  MarkReset& operator=(const MarkReset&) = delete;

 private:
  EVorHead* fHead;
};

// The owner is marked changed, held busy meanwhile when it is a
// persistent object (its gate marks it once more when it ends).
void OwnerChanged(CVorParent* owner) {
  if (owner == nullptr) return;
  auto* object = owner->isPersistObject() ? static_cast<CVorPersistBase*>(owner) : nullptr;
  CVorPersistGate gate(object, kVorGateChange);
  owner->setDirty(kVorChanged, nullptr);
}

}  // namespace

void EVorHead::getRoot(TVorSwizzler<CVorCollection>& root, VorClassID treeClassID, CVorParent* owner,
                       bool create, VorLong headTag, CVorPersistGate* gate) const {
  // Without an owner there is no database to read from and no parent for a new root, so an
  // unloaded tree yields null here even when Mark is set.
  if (owner == nullptr) {
    root = fRoot;
    return;
  }
  if (gate != nullptr) gate->test(owner, headTag, fRoot);
  if (fRoot != nullptr) {
    root = fRoot;
    return;
  }
  CVorDatabase* database = owner->getDatabase();
  // A stored root takes precedence over create: while Mark is not 0 no fresh root is made, even if
  // the read leaves the node null.
  if (fMark != 0) {
    TVorSwizzler<CVorCollection> node;
    CVorCollection::ReadCollection(node, VorDatabaseFileStream(database), treeClassID, fMark, owner,
                                   VorLong(treeClassID));
    if (gate != nullptr) {
      gate->read(fRoot, node);
    } else {
      fRoot = node;
    }
  } else if (create) {
    const VorClassID nodeClass = CVorIndexID::NodeClass(treeClassID);
    // The database's own metaclass for the node class is preferred; the lookup by ID serves an
    // owner without a database and a database that has none.
    CVorMetaClassBase* meta =
        database != nullptr ? CVorMetaClassBase::GetMetaClass(database, nodeClass) : nullptr;
    if (meta == nullptr) meta = CVorMetaClassBase::FindByID(nodeClass);
    CVorSwizzler made;
    if (meta != nullptr) VorCallGetOne(meta, made);
    // A missing metaclass, an empty result and an object that is not a collection all end as null
    // here and share the one error.
    auto* node = dynamic_cast<CVorCollection*>(made.get());
    if (node == nullptr) VorFail("Out of memory!");
    node->setFlags(VorUShort(node->getFlags() | CVorPersistBase::kLeafFlag));
    // Head tag 0 does no harm: Mark is 0 on this path, so setRoot skips the branch that would hand
    // the tag to a gate. Creating a root also marks the owner changed, although getRoot is const.
    const_cast<EVorHead*>(this)->setRoot(node, treeClassID, owner, 0);
  }
  root = fRoot;
}

void EVorHead::setRoot(CVorCollection* root, VorClassID treeClassID, CVorParent* owner,
                       VorLong headTag) {
  // Installing the loaded root again changes nothing. A null root returns early only when Mark is
  // 0 too; with a Mark but no loaded root, the stored tree still has to be dismantled below.
  if (root == fRoot.get() && (root != nullptr || fMark == 0)) return;
  // Holds the new root through the dismantling, since it may be a node that only the old tree
  // still references.
  TVorSwizzler<CVorCollection> newRoot(root);
  if (fMark != 0) {
    CVorPersistGate gate(kVorGateChange);
    TVorSwizzler<CVorCollection> previous;
    // A stored root that is not in memory is read first, because the walk needs its nodes. With a
    // null owner getRoot cannot read it, and the dismantling is skipped.
    if (fRoot == nullptr) {
      getRoot(previous, treeClassID, owner, false, headTag, &gate);
    } else {
      previous = fRoot;
    }
    // The root flag decides the old tree's fate. When a tree grows at the top, the caller clears
    // the old root's flag first, so the node lives on below the new root instead of being removed.
    if (previous != nullptr && previous != root && previous->isRoot()) {
      MarkReset reset(this);
      CVorSwizzler slot;
      previous->doUntil(slot, &RemoveNode, previous->getDatabase(), true, -1);
    }
  }
  if (newRoot != nullptr) {
    newRoot->setID(VorLong(treeClassID));
    // Only a permanent owner gives its root file space, and a node that already has a mark keeps
    // it. Mark is copied further down, after this step, so that it picks up a mark assigned here.
    if (owner != nullptr && owner->isPermanent() && newRoot->getMark() == 0)
      newRoot->add(owner->getDatabase());
    newRoot->setParent(owner);
    fRoot = newRoot;
    fMark = newRoot->getMark();
  } else {
    // The old root may still be referenced elsewhere, so its link to the owner is cut before the
    // head lets go of it.
    if (fRoot != nullptr) fRoot->setParent(nullptr);
    fRoot = nullptr;
    fMark = 0;
  }
  // Mark is part of the owner's stored record, so a new root means the owner must be written
  // again.
  if (owner != nullptr) owner->setDirty(kVorChanged, nullptr);
}

VorULong EVorHead::RemoveNode(CVorSwizzler&, CVorPersistBase* object, void* data, VorLong, VorLong) {
  // forgetChildren may drop the parent's reference to the object, which is used until the end of
  // this function.
  TVorSwizzler<CVorPersistBase> hold(object);
  auto* database = static_cast<CVorDatabase*>(data);
  // A root's parent is the tree's owner, not a node, so there is no child slot to clear. For other
  // objects the ID names the slot in the parent.
  if ((object->getFlags() & CVorPersistBase::kRootFlag) == 0) {
    CVorParent* parent = object->getParent();
    if (parent != nullptr && parent->isPersistObject()) {
      CVorPersistGate gate(object, kVorGateChange);
      static_cast<CVorPersistBase*>(parent)->forgetChildren(object->getID());
    }
  }
  CVorBusyGuard busy(object);
  // Tree nodes have 0x81 as the top byte of their class ID, for example 0x81000480 >> 24 = 0x81.
  // They are told to drop their count before removal; an owned object of another class goes
  // straight to remove.
  if ((object->getClassID() >> 24) == 0x81) {
    if (auto* node = dynamic_cast<CVorCollection*>(object)) node->setCount(0);
  }
  object->remove(database);
  return 0;
}

void EVorHead::insertEntry(CVorParent* owner, CVorPersistBase* object, CVorCollection* node,
                           VorLong index, VorClassID treeClassID) {
  CVorDoDBVerb verb(owner != nullptr ? owner->getDatabase() : nullptr, this, owner);
  // Has to be set before the insertion, which gets the tree's class only through this context.
  verb.fTreeClassID = treeClassID;
  node->insertObject(verb, index, object);
}

void EVorHead::add(CVorDatabase* database) {
  // A stored root that is not loaded is left alone; nothing is read here.
  if (fRoot == nullptr) return;
  fRoot->add(database);
  fMark = fRoot->getMark();
}

bool EVorHead::commit(CVorContainerStream* stream, VorClassID treeClassID, CVorParent* owner,
                      VorLong headTag, bool force, bool move, bool deep) {
  CVorPersistGate gate(kVorGateSearch);
  TVorSwizzler<CVorCollection> root = fRoot;
  // A root that is not in memory has no pending changes, so without force it is not read and the
  // answer is false.
  if (root == nullptr && force) getRoot(root, treeClassID, owner, false, headTag, &gate);
  if (root == nullptr) return false;
  bool result = root->commit(stream, force, move, deep);
  // The owner's record still names the old place of a moved root. The answer becomes true even if
  // the root's own commit said false, because the head has changed.
  if (move && root->getMark() != fMark) {
    fMark = root->getMark();
    OwnerChanged(owner);
    result = true;
  }
  return result;
}

bool EVorHead::convert(CVorFormat* from, CVorFormat* to, VorClassID treeClassID, CVorParent* owner,
                       VorLong headTag) {
  CVorPersistGate gate(kVorGateSearch);
  TVorSwizzler<CVorCollection> root;
  getRoot(root, treeClassID, owner, false, headTag, &gate);
  if (root == nullptr) return false;
  // Conversion loads the root when needed. A result of 0 leaves Mark as it was and the owner
  // unmarked.
  const VorMark mark = root->convert(from, to);
  if (mark == 0) return false;
  fMark = mark;
  OwnerChanged(owner);
  return true;
}

void EVorHead::remove(CVorDatabase* database, VorClassID treeClassID, CVorParent* owner,
                      VorLong headTag) {
  CVorPersistGate gate(kVorGateChange);
  TVorSwizzler<CVorCollection> root;
  getRoot(root, treeClassID, owner, false, headTag, &gate);
  if (root == nullptr) return;
  // Set up only once the root is at hand: if reading it throws, Mark survives, whereas an
  // exception from the removal itself still leaves Mark 0.
  MarkReset reset(this);
  root->remove(database);
}

bool EVorHead::purge(VorLong* budget) const {
  if (fRoot == nullptr) return true;
  CVorCollection* root = fRoot.get();
  if (root->getMark() == 0) return false;
  // The head's own reference is passed as the holder, so the root can release itself through it.
  // The plain pointer must not be used after this call.
  return root->purge(fRoot, budget);
}

void EVorHead::fill(EVorHead* other) {
  fMark = other->fMark;
  fRoot = other->fRoot;
  // Filling a head from itself must not lose the root. The other head keeps its Mark, so until
  // that is changed both name the same stored root.
  if (other != this) other->fRoot = nullptr;
}

void EVorHead::update(CVorParent* parent, const EVorHead* other) {
  // The const is cast away because fill takes the root out of the other head.
  fill(const_cast<EVorHead*>(other));
  // A moved root still points to its former owner. A root not yet loaded needs nothing here, as
  // getRoot passes the owner when it reads the node.
  if (fRoot != nullptr) fRoot->setParent(parent);
}

void EVorHead::readObject(CVorStream* stream) {
  if (stream->isContainerStream())
    static_cast<CVorContainerStream*>(stream)->readMark(fMark, kVorNullTag);
}

void EVorHead::writeObject(CVorStream* stream) const {
  if (stream->isContainerStream())
    static_cast<CVorContainerStream*>(stream)->writeMark(fMark, kVorNullTag);
}

CVorRecordMember* EVorHead::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                           CVorRecordMember* more) {
  // The member offsets count from the start of the head; the head's own offset is passed
  // separately to VorFinishRecord.
  CVorMember* mark = new CVorMarkMember(Offsets().mark, kMarkTag, "Mark");
  mark->setNext(VorPointerMember(Offsets().root, kRootTag, "Root"));
  return VorFinishRecord(mark, more, offset, tag, name);
}

// --- the heavy head --------------------------------------------------------------------

void EVorHeadHeavy::insertEntry(CVorParent* owner, CVorPersistBase* object, CVorCollection* node,
                                VorLong index) {
  // The base name is needed: this overload hides the base's five-argument form.
  EVorHead::insertEntry(owner, object, node, index, fClassID);
}

bool EVorHeadHeavy::commit(CVorContainerStream* stream, CVorParent* owner, VorLong headTag, bool force,
                           bool move, bool deep) {
  return EVorHead::commit(stream, fClassID, owner, headTag, force, move, deep);
}

bool EVorHeadHeavy::convert(CVorFormat* from, CVorFormat* to, CVorParent* owner, VorLong headTag) {
  return EVorHead::convert(from, to, fClassID, owner, headTag);
}

void EVorHeadHeavy::fill(EVorHeadHeavy* other) {
  EVorHead::fill(other);
  // The class ID is copied, so the other head keeps its own while losing its root.
  fClassID = other->fClassID;
}

void EVorHeadHeavy::update(CVorParent* parent, const EVorHeadHeavy* other) {
  EVorHead::update(parent, other);
  fClassID = other->fClassID;
}

VorLong EVorHeadHeavy::getFileLength(const CVorFormat* format) {
  return format->fMarkSize + format->fIDSize;
}

void EVorHeadHeavy::readObject(CVorStream* stream, VorClassID classID) {
  EVorHead::readObject(stream);
  // A given class ID means none is read from the stream, so this must agree with the writeClassID
  // used when writing; otherwise the following fields are read from the wrong place.
  if (classID != 0) {
    fClassID = classID;
    return;
  }
  VorLong id = stream->readID(kVorNullTag);
  const CVorFormat* format = stream->getInputFormat();
  // Format 0x5FF is the last one mapped: an ID from 0x600 is taken as stored, and so is one from a
  // stream without an input format.
  if (format != nullptr && format->fFormatVersion <= 0x5FF) id = CVorClassIDMap::Old2New(id);
  fClassID = VorClassID(id);
}

void EVorHeadHeavy::writeObject(CVorStream* stream, bool writeClassID) const {
  EVorHead::writeObject(stream);
  if (writeClassID) stream->writeID(VorLong(fClassID), kVorNullTag);
}

CVorRecordMember* EVorHeadHeavy::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                CVorRecordMember* more) {
  CVorMember* mark = new CVorMarkMember(Offsets().mark, kMarkTag, "Mark");
  CVorMember* root = VorPointerMember(Offsets().root, kRootTag, "Root");
  CVorMember* classID = new CVorClassIDMember(Offsets().classID, kClassIDTag, "Class ID");
  // The chain fixes the member order as Mark, Root, Class ID; with Root not stored, this matches
  // the order in which writeObject writes.
  mark->setNext(root);
  root->setNext(classID);
  return VorFinishRecord(mark, more, offset, tag, name);
}
