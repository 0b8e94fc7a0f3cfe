// VorBlob.cpp: embedded blobs.
#include "values/blobs/VorBlob.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "objects/VorDatabaseSeams.h"
#include "objects/VorFormatRules.h"
#include "objects/VorFreeListSeams.h"
#include "objects/VorMarkMember.h"
#include "objects/VorPersist.h"
#include "objects/VorTransientMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorContainerStream.h"
#include "storage/VorIOState.h"
#include "values/blobs/VorBlobFocus.h"
#include "values/blobs/VorBlobRecordMember.h"

// The gate's default hooks do nothing, so a gate overrides just the ones it needs.
void CVorBlobGate::blobLoaded(const EVorBlob*) {}
void CVorBlobGate::lockBlob(EVorBlob*, VorULong) {}

// Starts with no extent (mark 0), no bytes and a clean state. Passing false to setDirty leaves the
// owner untold.
EVorBlob::EVorBlob(CVorPersistBase* owner, bool streamFlag)
    : fOwner(owner), fFlags(kOwnsBuffer), fMark(0), fLength(0), fBuffer(nullptr) {
  setFlag(kStreamFlag, streamFlag);
  setDirty(false);
}

// The copy shares the owner but not the extent, which belongs to the other blob; its mark and
// length start at 0 until createBlob fills them. Busy and dirty are not carried over. The other
// blob's bytes are loaded if they were not yet in memory.
EVorBlob::EVorBlob(const EVorBlob& other)
    : fOwner(other.fOwner),
      fFlags(other.fFlags & (kOwnsBuffer | kLocked | kStreamFlag)),
      fMark(0),
      fLength(0),
      fBuffer(nullptr) {
  const char* bytes = other.getBlob();
  createBlob(bytes, other.fLength);
}

EVorBlob::~EVorBlob() {
  if (ownsBuffer()) freeBlob();
  fOwner = nullptr;
}

// --- the bytes -----------------------------------------------------------------------

char* EVorBlob::getBlob(CVorBlobGate*, CVorDatabase* database) const {
  // Loaded bytes are returned as they are. Without an extent or a length there is nothing to load,
  // and the result is null.
  if (fBuffer != nullptr || fMark == 0 || fLength == 0) return fBuffer;
  if (database == nullptr) database = ownerDatabase();
  if (database == nullptr) return nullptr;
  CVorContainerStream* stream = VorDatabaseFileStream(database);
  if (stream == nullptr) return nullptr;
  // Reading charges the budget, which may recycle: the owner stays.
  CVorBlobBusyFocus focus(this);
  VorLong length = fLength;
  // The read charges the cache budget itself, so ChangeCacheUsed is not called here as it is in
  // setBlob.
  char* bytes = static_cast<char*>(stream->readBlob(fMark, length, getStreamFlag(), kVorNullTag));
  fBuffer = bytes;
  fLength = length;
  return fBuffer;
}

// Copies part of the bytes without loading the whole blob. The count is cut at the end: with
// length 100, offset 90 and count 20, 10 bytes are copied. An offset at or past the end gives
// false.
bool EVorBlob::getBlobChunk(VorLong offset, VorLong count, void* destination) const {
  if (offset < 0 || count < 0 || fLength <= 0 || fLength <= offset) return false;
  // In 64 bits: offset + count may pass 2^31.
  VorLong n = int64_t(offset) + count > fLength ? fLength - offset : count;
  if (fBuffer != nullptr) {
    std::memmove(destination, fBuffer + offset, size_t(n));
    return true;
  }
  if (fMark == 0) return true;
  CVorDatabase* database = ownerDatabase();
  CVorContainerStream* stream = database ? VorDatabaseFileStream(database) : nullptr;
  if (stream == nullptr) return false;
  CVorBlobBusyFocus focus(this);
  VorMark start = fMark + VorMark(offset);
  // Summed in 64 bits and checked before reading, so a range that passes the end of the file fails
  // before the destination is written.
  if (uint64_t(fMark) + uint64_t(offset) + uint64_t(n) > stream->getLength())
    VorFail("File read failed!");
  CVorIOFocus cursor(stream, start, kVorIORead);
  stream->readChunk(destination, n, kVorNullTag);
  return true;
}

// Takes over the bytes without copying them; they must come from malloc, since dropBuffer frees
// them. An extent of the same length is reused: 100 bytes over 100 stay in place, while 80 over
// 100 give the extent back and ask for a new one.
void EVorBlob::setBlob(const char* bytes, VorLong length) {
  CVorBlobBusyFocus focus(this);
  // Must run before fLength changes, because the old charge is taken back by the old length.
  // Passing the bytes lets a caller set the buffer already held without having it freed.
  if (fBuffer != nullptr) dropBuffer(bytes);
  bool keep = false;
  if (fMark != 0) {
    // An extent of another length cannot take the bytes. One with length 0
    // (a reverted blob) is not given back, but not kept either: its size is
    // not known, so new bytes must not be written there.
    keep = fLength != 0 && fLength == length;
    if (!keep) {
      giveBackPlace(ownerDatabase());
      fLength = 0;
      setDirty(true);
    }
  }
  // Charged before the buffer is stored, so a failure here leaves the buffer with the caller.
  ChangeCacheUsed(length);
  setDirty(true);
  fBuffer = const_cast<char*>(bytes);
  fLength = length;
  // Only a permanent owner gets an extent now; otherwise the mark stays 0 until add or takePlace
  // asks for one.
  if (fOwner != nullptr && fOwner->isPermanent() && !keep && length > 0) {
    CVorDatabase* database = ownerDatabase();
    if (database != nullptr) fMark = VorFreeListGetSpace(database, length);
  }
}

// Ownership of the buffer passes in on every path. If the space request fails after the blob has
// taken it, the blob keeps it; on an earlier failure it is freed here.
void EVorBlob::adoptBlob(char* buffer, VorLong length) {
  try {
    setBlob(buffer, length);
  } catch (...) {
    // setBlob takes the buffer only at its end, after its last failure.
    if (fBuffer != buffer) std::free(buffer);
    throw;
  }
}

// Copies the bytes into a fresh buffer. Null bytes give a zeroed blob of that length, and a
// negative length counts as 0.
void EVorBlob::createBlob(const char* bytes, VorLong length, bool) {
  if (length < 0) length = 0;
  char* buffer = AllocateBuffer(length, bytes == nullptr);
  if (buffer == nullptr) VorFail("Out of memory!");
  if (bytes != nullptr) std::memcpy(buffer, bytes, size_t(length));
  adoptBlob(buffer, length);
}

void EVorBlob::update(const EVorBlob* source) {
  // The own bytes must survive the source's load, which may recycle.
  CVorBlobBusyFocus focus(this);
  VorLong length = source->fLength;
  bool differ = length != fLength;
  // Another length empties the blob first, which also gives back its extent. With equal lengths
  // the own buffer is overwritten in place and the extent is kept.
  if (differ) setBlob(nullptr, 0);
  if (length <= 0) return;
  char* target = differ ? nullptr : getBlob();
  bool fresh = target == nullptr;
  if (fresh) target = AllocateBuffer(length);
  if (target == nullptr) VorFail("Out of memory!");
  const char* bytes;
  try {
    bytes = source->getBlob();
  } catch (...) {
    // Only a fresh buffer is freed: any other target is still held by this blob.
    if (fresh) std::free(target);
    throw;
  }
  // A source without bytes reads as zeros, never as what the buffer held.
  if (bytes != nullptr) {
    std::memmove(target, bytes, size_t(length));
  } else {
    std::memset(target, 0, size_t(length));
  }
  if (fresh) {
    adoptBlob(target, length);
  } else {
    setDirty(true);
  }
}

// Moves owner, extent, bytes and length over without copying. The cache charge stays as it is,
// because the same bytes remain in memory. The receiver must hold no buffer or extent of its own,
// as both fields are overwritten.
void EVorBlob::steal(EVorBlob* source) {
  fOwner = source->fOwner;
  fMark = source->fMark;
  fLength = source->fLength;
  fBuffer = source->fBuffer;
  const VorULong carried = kOwnsBuffer | kLocked | kStreamFlag;
  fFlags = (fFlags & ~(carried | kBusy)) | (source->fFlags & carried);
  // Cleared so that the source's destructor does not free the buffer that was handed over.
  source->fBuffer = nullptr;
  source->fMark = 0;
  source->fLength = 0;
  setDirty(true);
}

// --- flags ----------------------------------------------------------------------------

void EVorBlob::setDirty(bool dirty) {
  setFlag(kDirty, dirty);
  // Only a change to dirty is passed on; clearing the flag never touches the owner.
  if (dirty && fOwner != nullptr) fOwner->setDirty(kVorChanged, nullptr);
}

bool EVorBlob::setLocked(bool locked) {
  bool before = isLocked();
  setFlag(kLocked, locked);
  return before;
}

// --- the life in a database ------------------------------------------------------------

void EVorBlob::add(CVorDatabase* database) {
  // A blob whose bytes are not in memory is left alone, as is a locked one.
  if (isLocked() || fBuffer == nullptr) return;
  CVorBlobBusyFocus focus(this);
  if (fMark == 0) fMark = VorFreeListGetSpace(database, fLength);
  // The owner is being added anyway: it is not told.
  setFlag(kDirty, true);
}

void EVorBlob::remove(CVorDatabase* database) {
  if (fMark == 0 || isLocked()) return;
  // The bytes are loaded while the extent still belongs to the blob, so the content outlives its
  // place in the file.
  getBlob(nullptr, database);
  giveBackPlace(database);
}

// A blob with an extent drops its bytes and its length but keeps the mark; that is the length 0
// case setBlob allows for. One without an extent keeps its bytes, as they exist nowhere else.
bool EVorBlob::revert() {
  setFlag(kDirty, false);
  if (fMark != 0) {
    // Before the length is cleared, since the charge is taken back by it.
    freeBlob();
    fLength = 0;
  }
  return true;
}

// Returns true only when the blob has moved to a lower extent, so that its record changes. The
// bytes are not written here; writeObject does that for a dirty blob.
bool EVorBlob::commit(CVorContainerStream* stream, bool force, bool compact) {
  if (isBusy() || fMark == 0 || (!isDirty() && !force)) return false;
  if (force) {
    getBlob();
    setDirty(true);
  }
  CVorBlobBusyFocus focus(this);
  if (!compact || fLength <= 0) return false;
  CVorDatabase* database = stream->getDatabase();
  if (database == nullptr) database = ownerDatabase();
  if (database == nullptr) return false;
  VorMark lower = VorFreeListGetSpaceBefore(database, fLength, fMark, false);
  if (lower == 0) return false;
  // The bytes come from the old extent before it is given back.
  try {
    getBlob(nullptr, database);
  } catch (...) {
    VorFreeListFreeSpace(database, lower, fLength);
    throw;
  }
  // The new extent is already reserved and the bytes are loaded, so the old one can go. The mark
  // must still be the old one at this point.
  VorFreeListFreeSpace(database, fMark, fLength);
  fMark = lower;
  setDirty(true);
  return true;
}

// Dirty bytes are not dropped, as the file may not hold them. The goal is set to 0 once cache use
// is down to the recycle goal, and the result tells whether no buffer is left.
bool EVorBlob::purge(VorLong* goal) const {
  if (fBuffer != nullptr && !isDirty() && !isBusy() && !isLocked()) {
    freeBlob();
    if (CVorRecyclable::FCacheUsed <= CVorRecyclable::GetRecycleGoal()) *goal = 0;
  }
  return fBuffer == nullptr;
}

void EVorBlob::freeBlob() const {
  if (fBuffer != nullptr) dropBuffer(nullptr);
}

// Expects fLength to be the length that was charged for the buffer. A buffer equal to keep is let
// go without being freed.
void EVorBlob::dropBuffer(const char* keep) const {
  char* buffer = fBuffer;
  fBuffer = nullptr;
  if (buffer != keep) std::free(buffer);
  ChangeCacheUsed(-fLength);
}

// With length 0 the extent's size is unknown, so only the mark is forgotten.
void EVorBlob::giveBackPlace(CVorDatabase* database) {
  if (database != nullptr && fLength > 0) VorFreeListFreeSpace(database, fMark, fLength);
  fMark = 0;
}

CVorDatabase* EVorBlob::ownerDatabase() const {
  return fOwner == nullptr ? nullptr : fOwner->getDatabase();
}

// --- the stored form --------------------------------------------------------------------

VorLong EVorBlob::getFileLength(const CVorFormat* format) const {
  // Counts the mark and the 4-byte length, not the bytes: 12 with wide marks, otherwise 8.
  return (VorMarksAreWide(format) ? 8 : 4) + 4;
}

// A container stream holds just mark and length here, and the bytes wait for getBlob. Other
// streams carry the bytes in line, and they are adopted at once.
void EVorBlob::readObject(CVorStream* stream, VorTag tag) {
  if (stream->isContainerStream()) {
    VorMark oldMark = fMark;
    VorLong oldLength = fLength;
    static_cast<CVorContainerStream*>(stream)->readMark(fMark, kMarkTag);
    fLength = stream->readLong(kLengthTag);
    placeRead(stream, oldMark, oldLength);
    return;
  }
  VorLong length = fLength;
  char* bytes = static_cast<char*>(stream->readBlob(fMark, length, getStreamFlag(), tag));
  if (bytes != nullptr) adoptBlob(bytes, length);
}

void EVorBlob::placeRead(CVorStream* stream, VorMark oldMark, VorLong oldLength) {
  bool damaged = false;
  if (stream->isContainerStream()) {
    // For example, mark 1000 with length 50 in a stream of 1040 bytes ends at 1050 and is damaged.
    damaged = fLength < 0 ||
              (fMark != 0 && uint64_t(fMark) + uint64_t(fLength) > stream->getLength());
  }
  if (fBuffer != nullptr && (damaged || fMark != oldMark || fLength != oldLength)) {
    // The loaded bytes belong to the old place: dropped with their charge.
    VorLong newLength = fLength;
    // The old length is put back for a moment so that freeBlob takes back the charge that was
    // made.
    fLength = oldLength;
    freeBlob();
    fLength = newLength;
  }
  if (damaged) {
    // Cleared before failing, so that a later getBlob does not follow a bad mark.
    fMark = 0;
    fLength = 0;
    VorFail("Bad blob record!");
  }
}

bool EVorBlob::takePlace() {
  if (fMark == 0 && fBuffer != nullptr && fLength > 0) {
    CVorDatabase* database = ownerDatabase();
    if (database != nullptr) fMark = VorFreeListGetSpace(database, fLength);
  }
  return fMark != 0;
}

void EVorBlob::writeObject(CVorStream* stream, VorTag tag) {
  bool container = stream->isContainerStream();
  if (container) {
    // An extent is requested before the record is written, because the record must hold the final
    // mark. A clean or busy blob writes its record alone.
    bool placed = !isDirty() || isBusy() || takePlace();
    static_cast<CVorContainerStream*>(stream)->writeMark(fMark, kMarkTag);
    stream->writeLong(fLength, kLengthTag);
    if (!isDirty() || isBusy()) return;
    // Bytes without an extent stay dirty: nothing is written at mark 0.
    if (!placed && fBuffer != nullptr) return;
  }
  char* bytes = getBlob();
  if (bytes != nullptr) {
    CVorBlobBusyFocus focus(this);
    stream->writeBlob(bytes, fMark, fLength, tag);
  } else if (!container) {
    // Without bytes, other streams still get a blob entry, so the reader finds one in its place.
    stream->writeBlob(nullptr, fMark, fLength, tag);
  }
  // Writing to another kind of stream is a copy and leaves the blob dirty for its database.
  if (container) setDirty(false);
}

// --- statics ---------------------------------------------------------------------------------

void EVorBlob::ChangeCacheUsed(VorLong delta) {
  // The sums are taken in 64 bits: the figures are 32-bit and one blob may
  // be nearly 2 GiB.
  CVorRecyclable::MakeRoomFor(delta);
  int64_t used = int64_t(CVorRecyclable::FCacheUsed) + delta;
  // Too high a sum fails, but too low a sum is clamped.
  if (used > std::numeric_limits<VorLong>::max()) VorFail("Out of memory!");
  if (used < std::numeric_limits<VorLong>::min()) used = std::numeric_limits<VorLong>::min();
  CVorRecyclable::FCacheUsed = VorLong(used);
}

// The padding after the bytes is zeroed in both cases; zeroed clears the bytes as well. A negative
// length gives null, as does a failed malloc.
char* EVorBlob::AllocateBuffer(VorLong length, bool zeroed) {
  if (length < 0) return nullptr;
  size_t size = size_t(length);
  char* buffer = static_cast<char*>(std::malloc(size + kBufferPadding));
  if (buffer == nullptr) return nullptr;
  std::memset(zeroed ? buffer : buffer + size, 0, zeroed ? size + kBufferPadding : kBufferPadding);
  return buffer;
}

// Measured on a real object, as the distance in bytes from its start; the probe has no owner or
// buffer, so destroying it frees nothing.
VorLong EVorBlob::MarkOffset() {
  EVorBlob probe(nullptr, false);
  return VorLong(reinterpret_cast<char*>(&probe.fMark) - reinterpret_cast<char*>(&probe));
}

VorLong EVorBlob::LengthOffset() {
  EVorBlob probe(nullptr, false);
  return VorLong(reinterpret_cast<char*>(&probe.fLength) - reinterpret_cast<char*>(&probe));
}

VorLong EVorBlob::BufferOffset() {
  EVorBlob probe(nullptr, false);
  return VorLong(reinterpret_cast<char*>(&probe.fBuffer) - reinterpret_cast<char*>(&probe));
}

// Describes a blob as a record chained mark, length, data. The mark and length use the tags that
// readObject and writeObject pass.
CVorRecordMember* EVorBlob::CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                           CVorRecordMember* extra) {
  CVorMember* mark = new CVorMarkMember(MarkOffset(), kMarkTag, "Blob Mark");
  CVorMember* length = new TVorTypeMember<PVorLongType>(LengthOffset(), kLengthTag, "Blob Length");
  CVorMember* data = new CVorTransientMember(new CVorBlobDataMember(BufferOffset(), kDataTag,
                                                                    "Blob Data"));
  mark->setNext(length);
  length->setNext(data);
  CVorBlobRecordMember* record = static_cast<CVorBlobRecordMember*>(JoinMembers(mark, extra));
  record->setOffset(offset);
  record->setTag(tag);
  record->setName(name);
  record->setDataMember(data);
  // Comes last, when offset, tag, name and data member are all set.
  record->validate();
  return record;
}

CVorRecordMember* EVorBlob::JoinMembers(CVorMember* chain, CVorRecordMember* record) {
  return CVorBlobRecordMember::JoinMembers(chain, record);
}
