// VorSetObject.cpp: set objects, and the sets' share of the start-up.
#include "values/sets/VorSetObject.h"

#include "objects/VorFieldOffset.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelect.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "storage/VorStream.h"
#include "trees/VorCollection.h"
#include "values/sets/VorPseudoSetMember.h"
#include "values/sets/VorSetIterator.h"
#include "values/sets/VorSetMember.h"

// Gives a set an object of its own, wires set support into the library at start-up and takes it
// out at shutdown. The object's work goes almost wholly to its one embedded set and to the
// persistent base class. All instances share one static member record, built at start-up and null
// again after shutdown. Entry export runs through a callback pointer, so its writer is reached
// that way only between those two calls.
CVorRecordMember* CVorSet::FMembers = nullptr;

// The set receives this object's address during construction, when the base part is already built
// but the object itself is not yet complete.
CVorSet::CVorSet(VorClassID elementClassID, VorClassID leafClassID, const CVorOrder* order)
    : fSet(this, elementClassID, leafClassID, order, false, false, true) {}

CVorSet::CVorSet(VorClassID elementClassID, VorClassID leafClassID, VorTag sortTag)
    : fSet(this, elementClassID, leafClassID, sortTag, false, false, true) {}

CVorSet::~CVorSet() noexcept(false) {}

VorClassID CVorSet::getClassID() const { return kClassID; }

VorLong CVorSet::getChildOffset(const CVorPersistBase*) const { return 0; }

// Hands out the address of the shared pointer, not its value, so a caller that keeps it sees the
// record appear at start-up and turn null at shutdown.
CVorRecordMember** CVorSet::getMembers() const { return &FMembers; }

void CVorSet::getIterator(TVorSwizzler<CVorIterator>& iterator, VorTag tag, CVorKey* key,
                          const CVorOrder* order, bool forward, VorLong userValue) const {
  TVorSwizzler<CVorKey> held(key);
  CVorPersistBase::getIterator(iterator, tag, held, order, forward, userValue);
}

void CVorSet::getIterator(TVorSwizzler<CVorIterator>& iterator, VorTag tag, bool forward,
                          VorLong userValue) const {
  CVorPersistBase::getIterator(iterator, tag, forward, userValue);
}

void CVorSet::New(CVorSwizzler& result) {
  result = new CVorSet(kVorPersistID, 0, static_cast<const CVorOrder*>(nullptr));
}

CVorRecordMember* CVorSet::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  // A throwaway set on the stack, needed only to measure where the embedded set lies within the
  // object.
  CVorSet probe(kVorPersistID, 0, static_cast<const CVorOrder*>(nullptr));
  const VorLong offset = VorFieldOffset(probe, &probe.fSet);
  CVorMember* set = CVorMember::GetByDataType(kVorSetDataType, offset, EVorSet::kSetTag, "Set");
  return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(set, record), classID);
}

namespace {

// What the entry walk hands to each entry: the stream first.
struct SetEntriesContext {
  CVorStream* fStream;
  const EVorSet* fSet;
};

// Writes one entry in its leaf's own form and counts it in the open list,
// which is what the reader goes by.
VorULong WriteSetEntries(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  CVorStream* stream = static_cast<SetEntriesContext*>(data)->fStream;
  const_cast<CVorCollection*>(node)->writeEntry(index, stream);
  // Counted after the write, so an entry whose write throws is not included.
  stream->incrementListCount();
  return 0;
}

}  // namespace

void VorWriteSetEntries(const EVorSet* set, CVorStream* stream) {
  if (set == nullptr || stream == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorIterator> iterator(
      new CVorSetIterator(const_cast<EVorSet*>(set), nullptr, true, -1, true));
  SetEntriesContext context{stream, set};
  // Opened outside the try block: if opening fails, no close is attempted.
  stream->openList(EVorSet::kEntriesListTag);
  try {
    CVorSwizzler slot;
    iterator->doUntil(slot, &WriteSetEntries, &context);
  } catch (VorCode) {
    // The list is closed on an error code, so the stream stays whole.
    stream->closeList();
    throw;
  }
  stream->closeList();
}

void VorSetStaticInit(int initialise, int priority) {
  // Any other priority is ignored, so a call with (1, 0) changes nothing.
  if (priority != 0xFFFF) return;
  if (initialise == 1) {
    EVorSet::InstallInvertedCallbacks();
    EVorSet::WriteSetEntriesPtr = &VorWriteSetEntries;
    CVorMember::SetDataTypeMaker(kVorSetDataType, &CVorSetMember::Make);
    CVorMember::SetDataTypeMaker(kVorPseudoSetDataType, &CVorPseudoSetMember::Make);
    // A repeated start-up keeps the record already built; after a shutdown the pointer is null, so
    // the next start-up builds a new one.
    if (CVorSet::FMembers == nullptr) CVorSet::FMembers = CVorSet::CreateMetadata(nullptr, CVorSet::kClassID);
  } else if (initialise == 0) {
    // The record stays with the member-record list until the clean-up.
    CVorSet::FMembers = nullptr;
    CVorMember::SetDataTypeMaker(kVorSetDataType, nullptr);
    CVorMember::SetDataTypeMaker(kVorPseudoSetDataType, nullptr);
    EVorSet::WriteSetEntriesPtr = nullptr;
    EVorSet::AddInvertedToSetPtr = nullptr;
    EVorSet::RemoveInvertedFromSetPtr = nullptr;
  }
}
