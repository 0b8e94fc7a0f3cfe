// VorBlobIndex.cpp: the blob index leaf and its entries.
#include "values/blobs/VorBlobIndex.h"

#include <cstring>

#include "objects/VorFieldOffset.h"
#include "objects/VorListMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "objects/VorRecordMember.h"
#include "query/VorIDKey.h"
#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "types/VorType.h"
#include "values/blobs/VorBlobMember.h"

namespace {

constexpr VorTypeCode kPointerType = 0x01;
constexpr VorTypeCode kBlobType = 0xE2;

// The first tag of the order of the index operation in progress.
VorTag OrderTag() {
  // The order is shared static state, so the answer holds only for the operation that has set it;
  // an empty order gives the null tag.
  const CVorOrder& order = CVorMetaClassBase::FSysOrder;
  return order.getCount() > 0 ? order.getTag(0) : kVorNullTag;
}

// A buffer holding a copy of `length` bytes (zeros where `bytes` is null).
char* CopyBytes(const char* bytes, VorLong length) {
  // The caller owns the returned buffer and passes it on to adoptBlob.
  char* buffer = EVorBlob::AllocateBuffer(length, bytes == nullptr);
  if (buffer == nullptr) VorFail("Out of memory!");
  if (bytes != nullptr) std::memcpy(buffer, bytes, size_t(length));
  return buffer;
}

}  // namespace

// --- the entry -------------------------------------------------------------------------

bool EVorBlobEntry::getValue(VorTag tag, VorTypeCode type, void* value) const {
  // Only tags in the current order are answered from the blob; a negative offset means the tag is
  // not in it, and the base entry answers.
  if (CVorMetaClassBase::FSysOrder.getTagOffset(tag) < 0) return EVorEntryIndirect::getValue(tag, type, value);
  if (type == kPointerType) {
    *static_cast<char**>(value) = fValue.getBlob();
    return true;
  }
  // The converter expects a Blob source to be a word holding the blob's address, hence the pointer
  // to a local pointer.
  const EVorBlob* address = &fValue;
  if (type == kBlobType) {
    *static_cast<const EVorBlob**>(value) = address;
    return true;
  }
  return CVorType::Convert(kBlobType, &address, type, value);
}

CVorRecordMember* EVorBlobEntry::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                                CVorRecordMember* extra) {
  EVorBlobEntry probe;
  const VorLong valueOffset =
      VorLong(reinterpret_cast<const char*>(&probe.fValue) - reinterpret_cast<const char*>(&probe));
  auto* value = new CVorBlobMember(valueOffset, kValueTag, "Value");
  return EVorEntryIndirect::CreateMetadata(offset, tag, name, CVorRecordMember::JoinMembers(value, extra));
}

// --- the node --------------------------------------------------------------------------

CVorBlobIndex::CVorBlobIndex() {
  // Each slot's blob is told not to own its bytes, so its destructor leaves them alone and the
  // node's destructor has to free them.
  for (EVorBlobEntry& entry : fEntries) {
    entry.fValue.setOwner(this);
    entry.fValue.setOwnsBuffer(false);
  }
}

CVorBlobIndex::~CVorBlobIndex() noexcept(false) {
  const VorLong count = getCount();
  // The loop is bounded by the capacity as well as the count and bypasses slot(), so an excessive
  // count neither runs past the array nor raises an error here.
  for (VorLong i = 0; i < count && i < kCapacity; ++i) fEntries[i].fValue.freeBlob();
}

EVorBlobEntry& CVorBlobIndex::slot(VorLong index) const {
  if (index < 0 || index >= kCapacity) VorFail("OS Error!");
  return fEntries[index];
}

VorLong CVorBlobIndex::EntriesOffset() {
  // The offset is measured once, on a temporary node, and kept for later calls.
  static const VorLong offset = [] {
    CVorBlobIndex probe;
    return VorFieldOffset(probe, &probe.fEntries[0]);
  }();
  return offset;
}

CVorRecordMember* CVorBlobIndex::CreateMetadata(CVorRecordMember* extra, VorClassID classID) {
  CVorRecordMember* entry = EVorBlobEntry::CreateMetadata(0, 0, "", nullptr);
  auto* list = new TVorListMember<EVorBlobEntry>(EntriesOffset(), kCapacity, kVorEntryListTag, "Entry", entry);
  CVorRecordMember* record = CVorNode::CreateMetadata(CVorRecordMember::JoinMembers(list, extra), classID);
  // The count member can be looked up only after the node's record has been built, so the list is
  // linked to it last.
  list->setCountMember(record->getEmbeddedMemberByTag(CVorNode::kEntryCountTag));
  return record;
}

// Two selectors are answered; for others the result is left untouched.
void CVorBlobIndex::KeyManager(void* result, VorULong selector, const void* a, const void*, const void* c) {
  if (selector == kVorGetKeySelector) {
    // Every object is keyed on its plain ID: the tree keeps the entries in
    // ID order and never compares blob bytes.
    const auto* object = static_cast<const CVorPersistBase*>(a);
    *static_cast<TVorSwizzler<CVorKey>*>(result) = object != nullptr ? new CVorIDKey(object->getID()) : nullptr;
    return;
  }
  if (selector != kVorCanServeSelector) return;
  const auto* key = static_cast<const CVorKey*>(a);
  // Neither the order nor a key on its blob values can be served: the
  // entries are not in that order.
  if (key == nullptr || key->getTag() == OrderTag()) {
    *static_cast<bool*>(result) = false;
    return;
  }
  if (key->getTag() == kVorObjectIDTag) {
    *static_cast<bool*>(result) = key->canPosition();
    return;
  }
  // Any other key goes to the general check with the object ID as the only tag on offer, the null
  // tag ending the list.
  VorTag tags[2] = {kVorObjectIDTag, kVorNullTag};
  CVorCollection::KeyManager(result, kVorCanServeSelector, key, tags, c);
}

bool CVorBlobIndex::commit(CVorContainerStream* stream, bool force, bool compact, bool flag) {
  bool moved = false;
  const VorLong count = getCount();
  // The commit call stands left of the || so that it runs for every value, even after one has
  // moved. The values go before the node because a move changes the mark that the node's record
  // stores.
  for (VorLong i = 0; i < count; ++i) moved = slot(i).fValue.commit(stream, force, compact) || moved;
  const bool written = CVorPersistBase::commit(stream, force, compact, flag);
  return written || moved;
}

bool CVorBlobIndex::add(CVorDatabase* database) {
  const bool added = CVorNode::add(database);
  const VorLong count = getCount();
  for (VorLong i = 0; i < count; ++i) slot(i).fValue.add(database);
  return added;
}

void CVorBlobIndex::remove(CVorDatabase* database) {
  // The reverse of add: the values load their bytes and give back their extents before the node
  // itself is removed.
  const VorLong count = getCount();
  for (VorLong i = 0; i < count; ++i) slot(i).fValue.remove(database);
  CVorNode::remove(database);
}

bool CVorBlobIndex::revert(CVorDatabase* database) {
  bool all = true;
  const VorLong count = getCount();
  // The revert call comes before the && so that a false answer does not skip the remaining values.
  for (VorLong i = 0; i < count; ++i) all = slot(i).fValue.revert() && all;
  if (!all) return false;
  return CVorNode::revert(database);
}

bool CVorBlobIndex::purge(CVorSwizzler& holder, VorLong* goal) const {
  if (isBusy()) return false;
  // The callback answers whether entry i is left without loaded bytes; dirty, busy or locked
  // values keep theirs and so keep the node in memory.
  const bool allFreed = purgeEntriesFromCursor(goal, [this, goal](VorLong i) {
    const EVorBlob& value = slot(i).fValue;
    return value.getBuffer() == nullptr || value.purge(goal);
  });
  // The node leaves memory only once no value of it holds loaded bytes,
  // and not during recycling's gentlest pass.
  if (!allFreed || CVorRecyclable::GetDesperation() < 1) return false;
  return CVorPersistBase::purge(holder, goal);
}

bool CVorBlobIndex::getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const {
  if (slot(index).getValue(tag, type, value)) return true;
  return CVorNode::getEntryValue(index, tag, type, value);
}

void CVorBlobIndex::getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const {
  // Held meanwhile, so that recycling set off by loading the object
  // cannot destroy the node.
  TVorSwizzler<CVorCollection> hold(const_cast<CVorBlobIndex*>(this));
  CVorPersistGate gate(kVorGateSearch);
  slot(index).getObject(object, hold, index, &gate);
}

void CVorBlobIndex::cloneEntry(VorLong index, const EVorEntry* source, const CVorPersistBase*) {
  const auto* from = static_cast<const EVorBlobEntry*>(source);
  EVorBlobEntry& to = slot(index);
  to.fID = from->fID;
  to.fValue.setOwnsBuffer(from->fValue.ownsBuffer());
  // The owner is set before the bytes are adopted, because adopting marks the owner changed and
  // may take an extent from its database.
  to.fValue.setOwner(this);
  const VorLong length = from->fValue.getLength();
  if (length > 0) to.fValue.adoptBlob(CopyBytes(from->fValue.getBlob(), length), length);
}

void CVorBlobIndex::deleteEntry(CVorDoDBVerb& verb, VorLong index) {
  // The value is emptied first, while the entry still holds the mark needed to give its extent
  // back.
  slot(index).fValue.setBlob(nullptr, 0);
  CVorNode::deleteEntry(verb, index);
}

void CVorBlobIndex::insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) {
  const EVorBlob* blob = nullptr;
  VorLong length = 0;
  const char* bytes = nullptr;
  bool flag = false;
  // This yields the address of the object's own blob, not a copy, which is why insertBlob is told
  // to copy. An object without such a value still gets an entry, with an empty blob.
  if (object != nullptr && object->getValue(OrderTag(), kBlobType, &blob) && blob != nullptr) {
    length = blob->getLength();
    bytes = blob->getBlob();
    flag = blob->getStreamFlag();
    // Without this, CopyBytes would turn the null bytes into a zeroed buffer of the full length.
    if (bytes == nullptr) length = 0;
  }
  insertBlob(verb, index, object != nullptr ? object->getID() : 0, length, bytes, true, flag);
}

void CVorBlobIndex::insertBlob(CVorDoDBVerb& verb, VorLong index, VorObjectID id, VorLong length,
                               const char* bytes, bool copy, bool) {
  char* buffer = nullptr;
  if (copy) {
    if (length > 0) buffer = CopyBytes(bytes, length);
  } else {
    // Without copying, the entry takes over the caller's buffer, which must come from malloc and
    // must not be used or freed by the caller afterwards.
    buffer = const_cast<char*>(bytes);
  }
  EVorBlobEntry fresh;
  fresh.fID = id;
  fresh.fValue.setOwner(this);
  fresh.fValue.adoptBlob(buffer, buffer != nullptr ? length : 0);
  insertEntry(verb, index, &fresh, nullptr);
}

void CVorBlobIndex::updateEntry(VorLong index, const EVorEntry* source) {
  // The const is cast away because steal empties the source entry, so a source can serve only
  // once.
  auto* from = const_cast<EVorBlobEntry*>(static_cast<const EVorBlobEntry*>(source));
  EVorBlobEntry& to = slot(index);
  to.fID = from->fID;
  // The slot should hold no bytes of its own here, since steal does not release them. It also
  // brings the source's owner along, so the owner is set to this node afterwards.
  to.fValue.steal(&from->fValue);
  to.fValue.setOwner(this);
}
