// VorSubclass.cpp: the subclass-list leaf and the list's append, removal
// and walks.
#include "database/catalogue/VorSubclass.h"

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorListMember.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorError.h"

CVorRecordMember* CVorSubclass::FMembers = nullptr;

namespace {

// The ID list of a leaf: refuses a stored count above the 8 entries a leaf
// has, while reserving in the file the room of 32 that the stored layout
// declares.
class CSubclassListMember : public TVorListMember<EVorEntryIndirect> {
 public:
  using TVorListMember<EVorEntryIndirect>::TVorListMember;

  VorLong getFileLength(const void* object, const CVorFormat* format) const override {
    return getEntryMember()->getFileLength(entryAddress(object, 0), format) * CVorSubclass::kStoredRoom;
  }
};

VorLong EntriesOffset() {
  static const VorLong offset = [] {
    CVorSubclass probe;
    return VorFieldOffset(probe, &probe.entry(0));
  }();
  return offset;
}

// A leaf of a subclass list; anything else there is a damaged file.
CVorSubclass* AsSubclassLeaf(CVorCollection* node) {
  auto* leaf = dynamic_cast<CVorSubclass*>(node);
  if (leaf == nullptr) VorFail("OS Error!");
  return leaf;
}

// The class whose subclass list `root` is: the entry of the catalogue node
// above it that holds it as its loaded root; `fallback` when none does.
// A walk over the whole catalogue carries class ID 0 in its verb, so the
// verb alone cannot tell the subclasses their parent.
VorClassID OwnerOf(CVorCollection* root, VorClassID fallback) {
  auto* node = dynamic_cast<CVorClass*>(root->getParent());
  const VorClassID owner = node == nullptr ? 0 : node->getIDOfSubclass(root);
  return owner != 0 ? owner : fallback;
}

}  // namespace

CVorSubclass::CVorSubclass() = default;

CVorSubclass::~CVorSubclass() noexcept(false) {}

void CVorSubclass::New(CVorSwizzler& result) {
  CVorSubclass* node = new CVorSubclass;
  if (result.get() != node) result = node;
}

CVorRecordMember* CVorSubclass::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  auto* list = new CSubclassListMember(EntriesOffset(), kCapacity, kVorEntryListTag, "Entry",
                                       EVorEntryIndirect::CreateMetadata(0, 0, "", nullptr));
  record = CVorRecordMember::JoinMembers(list, record);
  record = CVorNode::CreateMetadata(record, classID);
  if (classID == kClassID) record->setName("CVorSubclass");
  list->setCountMember(record->getEmbeddedMemberByTag(kEntryCountTag));
  return record;
}

void CVorSubclass::readObject(CVorStream* stream, VorTag tag) {
  CVorNode::readObject(stream, tag);
  // Every root holds its tree class ID; one that does not is put right and
  // written back so.
  if (isRoot() && VorClassID(getID()) != kClassID) {
    CVorCollection::setID(VorLong(kClassID));
    setDirty(kVorChanged, nullptr);
  }
}

EVorEntryIndirect& CVorSubclass::entry(VorLong index) {
  if (index < 0 || index >= kCapacity) VorFail("OS Error!");
  return fEntries[index];
}

const EVorEntryIndirect& CVorSubclass::entry(VorLong index) const {
  return const_cast<CVorSubclass*>(this)->entry(index);
}

EVorEntry* CVorSubclass::getEntry(VorLong index) { return &entry(index); }

void CVorSubclass::updateEntry(VorLong index, const EVorEntry* source) {
  entry(index).fID = static_cast<const EVorEntryIndirect*>(source)->fID;
}

// --- the list operations -------------------------------------------------------------------

void CVorSubclass::AddSubclass(CVorDoDBVerb& verb, CVorCollection* root, VorClassID classID) {
  TVorSwizzler<CVorCollection> leaf;
  root->getLastLeaf(leaf);
  if (leaf == nullptr) leaf = root;
  // The entry inserted is a subclass entry: a damaged file's list may lead
  // to a node of another kind, whose entries are larger.
  CVorSubclass* last = AsSubclassLeaf(leaf);
  CVorPersistGate gate(last, kVorGateChange);
  EVorEntryIndirect added;
  added.fID = VorObjectID(classID);
  last->insertEntry(verb, last->getCount(), &added, nullptr);
}

bool CVorSubclass::RemoveSubclass(CVorDoDBVerb& verb, CVorCollection* root, VorClassID classID) {
  TVorSwizzler<CVorCollection> node;
  root->getFirstLeaf(node);
  while (node != nullptr) {
    CVorSubclass* leaf = AsSubclassLeaf(node);
    for (VorLong i = 0; i < leaf->getCount(); ++i) {
      if (VorClassID(leaf->entry(i).fID) != classID) continue;
      CVorPersistGate gate(leaf, kVorGateChange);
      leaf->deleteEntry(verb, i);
      return true;
    }
    CVorCollection::StepLeaf(node, true);
  }
  return false;
}

// The list parts of the class and object walks over a class and its
// subclasses (database/catalogue/VorClassWalks.cpp).

VorULong CVorSubclass::EachSubclass(CVorCollection* root, bool forward, VorClassID skip,
                                    const std::function<VorULong(VorClassID)>& visit) {
  if (root == nullptr) return 0;
  TVorSwizzler<CVorCollection> node;
  root->getEndLeaf(node, forward);
  while (node != nullptr) {
    CVorSubclass* leaf = AsSubclassLeaf(node);
    const VorLong count = leaf->getCount();
    for (VorLong i = 0; i < count; ++i) {
      const VorClassID subclassID = VorClassID(leaf->entry(forward ? i : count - 1 - i).fID);
      if (skip != 0) {  // passed over up to and including the entry equal to skip
        if (subclassID == skip) skip = 0;
        continue;
      }
      const VorULong answer = visit(subclassID);
      if (answer != 0) return answer;
    }
    CVorCollection::StepLeaf(node, forward);
  }
  return 0;
}

VorULong CVorSubclass::DoUntilClass(CVorDoFindVerb& verb, CVorCollection* root, VorClassID skip) {
  if (root == nullptr) return 0;
  const VorClassID owner = OwnerOf(root, verb.fObjClassID);
  return EachSubclass(root, verb.fDirection != 0, skip, [&](VorClassID subclassID) {
    CVorDoFindVerb subclass = verb.subclassVerb(subclassID, owner);
    return CVorClass::DoUntilClass(subclass);
  });
}

VorULong CVorSubclass::DoUntilObject(CVorSwizzler& slot, CVorDatabase* database, CVorCollection* root,
                                     VorShort indexNumber, VorEntryFunc callback, void* data) {
  slot = nullptr;
  if (root == nullptr) return 0;
  TVorSwizzler<CVorCollection> node;
  root->getFirstLeaf(node);
  while (node != nullptr) {
    CVorSubclass* leaf = AsSubclassLeaf(node);
    for (VorLong i = 0; i < leaf->getCount(); ++i) {
      const VorClassID subclassID = VorClassID(leaf->entry(i).fID);
      const VorULong answer =
          CVorClass::DoUntilObject(slot, nullptr, database, subclassID, indexNumber, true, callback, data);
      if (answer != 0) return answer;
    }
    CVorCollection::StepLeaf(node, true);
  }
  return 0;
}
