// VorContainerStream.cpp: the value encoding of the database file, lists,
// key frames, objects and blobs, and the road of bytes through the cache.
#include "storage/VorContainerStream.h"

#include <cstdlib>
#include <cstring>

#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorSeam.h"
#include "storage/VorContainerStreamSeams.h"
#include "storage/VorLocationSeams.h"
#include "storage/VorStreamSeams.h"
#include "text/VorString.h"
#include "text/VorUnicode.h"
#include "types/VorLongLong.h"
#include "types/VorSwap.h"

namespace {

constexpr bool kHostLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
constexpr uint64_t kMarkLimit = uint64_t(1) << 32;  // marks are 32-bit file offsets

// Little-endian encoding of 16- and 32-bit numbers into / out of bytes.
inline void Put16(uint8_t* out, uint16_t v) {
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
}
inline void Put32(uint8_t* out, uint32_t v) {
  out[0] = uint8_t(v);
  out[1] = uint8_t(v >> 8);
  out[2] = uint8_t(v >> 16);
  out[3] = uint8_t(v >> 24);
}
inline uint16_t Get16(const uint8_t* in) { return uint16_t(in[0] | (in[1] << 8)); }
inline uint32_t Get32(const uint8_t* in) {
  return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) |
         (uint32_t(in[3]) << 24);
}

// An 8-byte IEEE value (double) in little-endian order.
inline void PutDouble(uint8_t* out, const double& v) {
  if (kHostLittleEndian)
    std::memcpy(out, &v, 8);
  else
    VorSwapDouble(&v, out);
}
inline double GetDouble(const uint8_t* in) {
  double v;
  if (kHostLittleEndian)
    std::memcpy(&v, in, 8);
  else
    VorSwapDouble(in, &v);
  return v;
}

VorContainerStreamSeams& Seams() { return VorGetContainerStreamSeams(); }

// Where an object is stored, from the persistent-object layer.
VorMark ObjectMark(const CVorPersistBase* object) {
  return VorSeamEntry(Seams().objectMark, "Persistent objects are not set up!")(object);
}

CVorIOBlockQueue* Queue() {
  if (gVorIOBlockQueue == nullptr) VorFail("No I/O block available!");
  return gVorIOBlockQueue;
}

}  // namespace

// --- construction --------------------------------------------------------------

CVorContainerStream::CVorContainerStream(CVorDatabase* database) : fBlocks(this) {
  if (database != nullptr) {
    VorSeamEntry(Seams().databaseAttributes,
                 "Databases cannot give a stream its attributes until the library is started!")(
        database, &fCreator, &fType, &fLength);
  }
  fRealLength = fLength;
  std::memset(fLevels, 0, sizeof fLevels);
}

CVorContainerStream::~CVorContainerStream() noexcept(false) {
  // A stream that was not closed must not leave blocks pointing at it.
  fBlocks.dropBlocks();
  // Others may still hold the location: it lets go of this stream's
  // database now. (After the shut-down took the table away, the location's
  // own destructor does that when it goes.)
  if (fLocation && VorGetLocationSeams().dropTarget != nullptr)
    VorGetLocationSeams().dropTarget(fLocation.get());
  fLocation = nullptr;
}

// --- attributes ------------------------------------------------------------------

VorULong CVorContainerStream::getCreator() const { return fCreator; }
void CVorContainerStream::setCreator(VorULong creator) { fCreator = creator; }

VorULong CVorContainerStream::getType() const {
  return fLocation ? VorLocations().getType(fLocation.get()) : fType;
}

void CVorContainerStream::setType(VorULong type) {
  fType = type;
  if (fLocation) VorLocations().setType(fLocation.get(), type);
}

bool CVorContainerStream::isContainerStream() const { return true; }
bool CVorContainerStream::isReadOnly() const { return fReadOnly; }
VorULong CVorContainerStream::getRealLength() const { return fRealLength; }

void CVorContainerStream::setLocation(CVorRefCntID* location) {
  if (location == nullptr) {
    fLocation = nullptr;
    return;
  }
  fLocation = VorLocations().clone(location);
}

CVorDatabase* CVorContainerStream::getDatabase() const {
  return fLocation ? VorLocations().getTarget(fLocation.get()) : nullptr;
}

// --- life, length and position ------------------------------------------------------

void CVorContainerStream::close() {
  // What the cache cannot write back now is given up with the file.
  fRecordsEnd = 0;
  if (isOpen()) fBlocks.dumpBlocks(0, 0xFFFFFFFEu);
}

// The flush order: every block but the first, then the first. A database's
// block 0 holds its header, which is what makes the records a commit wrote
// into new space reachable; written last (and, toward the device, after a
// sync of everything else) a commit cut short leaves the header pointing at
// the old state. Records rewritten in place are not covered by this.
void CVorContainerStream::flush(bool toDevice) {
  fBlocks.flush(kVorIOBlockSize);
  if (toDevice) syncToDevice();
  fBlocks.flush(0);
  if (toDevice) syncToDevice();
}

void CVorContainerStream::syncToDevice() {}

void CVorContainerStream::setLength(VorULong length, bool physical) {
  if (length < fLength) fBlocks.dumpBlocks(length, fLength);
  fLength = length;
  if (physical) setRealLength(length);
}

void CVorContainerStream::setRealLength(VorULong length) {
  // What the cache holds past a cut is gone from the file: zeros, as the
  // cache answers for every byte past the real length.
  if (length < fRealLength) fBlocks.clipBlocks(length);
  fRealLength = length;
}

CVorIOState* CVorContainerStream::currentState() const {
  CVorIOState* state = CVorIOState::FIOState;
  if (state == nullptr || state->getStream() != this)
    VorFail("No I/O cursor of this stream is entered!");
  return state;
}

VorMark CVorContainerStream::getMark() const { return currentState()->getMark(); }
void CVorContainerStream::setMark(VorMark mark) { currentState()->setMark(mark); }

CVorIOStateBase* CVorContainerStream::getNewIOState(VorLong permission) {
  VorULong p = VorULong(permission);
  bool readOnly = p == 0x80000000u || p == 0x80000001u;
  return new CVorIOState(this, 0, readOnly ? kVorIORead : kVorIOWrite);
}

// --- blocks for cursors ------------------------------------------------------------

void CVorContainerStream::reallyGetReadBlock(CVorIOState* state) {
  VorULong offset = state->getMark() & ~kVorIOBlockMask;
  CVorIOBlockQueue* queue = Queue();
  CVorIOBlock* block = fBlocks.findBlock(offset);
  if (block != nullptr) {
    if (!block->isWholeValid()) {
      detachIOBlock(block);
      block->fill();
    }
    queue->touchBlock(block);
    state->useIOBlock(block);
    return;
  }
  block = queue->removeLRUBlock();
  block->fOffset = offset;
  block->fStream = this;
  try {
    block->fill();
  } catch (...) {
    // Back in the queue as a free block before the failure passes on.
    block->IVorIOBlock();
    queue->addLRUBlock(block);
    throw;
  }
  fBlocks.addBlock(block);
  state->useIOBlock(block);
  queue->addMRUBlock(block);
}

CVorIOBlock* CVorContainerStream::reallyGetWriteBlock(CVorIOState* state, bool create) {
  VorULong offset = state->getMark() & ~kVorIOBlockMask;
  CVorIOBlockQueue* queue = Queue();
  CVorIOBlock* block = fBlocks.findBlock(offset);
  if (block != nullptr) {
    queue->touchBlock(block);
    state->useIOBlock(block);
    return block;
  }
  if (!create) return nullptr;
  block = queue->removeLRUBlock();
  block->fOffset = offset;
  block->fStream = this;
  // No granule is valid, so nothing is read; clearing the bytes keeps a
  // previous owner's data out of partly written granules of this file.
  std::memset(block->fData, 0, kVorIOBlockSize);
  fBlocks.addBlock(block);
  state->useIOBlock(block);
  queue->addMRUBlock(block);
  return block;
}

void CVorContainerStream::releaseIOBlock(CVorIOBlock* block) {
  detachIOBlock(block);
  block->flush();
  fBlocks.removeBlock(block);
}

void CVorContainerStream::detachIOBlock(CVorIOBlock* block) {
  while (block->getFirstIOState() != nullptr) block->getFirstIOState()->releaseIOBlock();
}

// --- the road of bytes ---------------------------------------------------------------

void CVorContainerStream::readFileClipped(uint8_t* buffer, VorULong fileOffset,
                                          VorULong byteCount) {
  VorULong present = 0;
  if (fRealLength > fileOffset)
    present = fRealLength - fileOffset < byteCount ? fRealLength - fileOffset : byteCount;
  if (present > 0) reallyReadChunk(buffer, fileOffset, VorLong(present));
  if (present < byteCount) std::memset(buffer + present, 0, byteCount - present);
}

void CVorContainerStream::readFromBuffer(CVorIOState* state, uint8_t* data, VorULong byteCount) {
  CVorIOBlock* block = state->getBlock();
  if (block != nullptr && !block->isWholeValid()) {
    // A block written without reading holds only some of the file's bytes:
    // give it up and read it through.
    state->releaseIOBlock();
    block = nullptr;
  }
  if (block == nullptr) {
    reallyGetReadBlock(state);
    block = state->getBlock();
  }
  VorULong p = state->getMark() - block->getOffset();
  std::memcpy(data, block->getData() + p, byteCount);
  state->advance(byteCount);
  if (p + byteCount == kVorIOBlockSize) state->releaseIOBlock();
}

void CVorContainerStream::refreshGranuleHead(CVorIOBlock* block, VorLong p) {
  if ((p & 7) == 0 || block->isValidAtOffset(p)) return;
  // The block knows nothing of the granule, so the block that held it was
  // written back: below the real length the file holds its bytes, newer
  // than the cursor's saved ones when another cursor wrote there meanwhile
  // (closeList's count, an update). Past the real length only the saved
  // bytes (put back by useIOBlock) have them.
  VorULong from = block->getOffset() + VorULong(p & ~VorLong(7));
  VorULong to = block->getOffset() + VorULong(p);
  if (from >= fRealLength) return;
  if (to > fRealLength) to = fRealLength;
  reallyReadChunk(block->getData() + (from - block->getOffset()), from, VorLong(to - from));
}

void CVorContainerStream::readData(void* data, VorULong byteCount) {
  CVorIOState* state = currentState();
  if (byteCount == 0) return;
  if (uint64_t(state->getMark()) + byteCount > kMarkLimit) VorFail("File read failed!");
  uint8_t* out = static_cast<uint8_t*>(data);
  VorULong p = state->getMark() & kVorIOBlockMask;
  VorULong head = byteCount < kVorIOBlockSize - p ? byteCount : kVorIOBlockSize - p;
  if (!(p == 0 && head == kVorIOBlockSize)) {
    readFromBuffer(state, out, head);
    out += head;
    byteCount -= head;
  }
  if (byteCount >= kVorIOBlockSize) {
    VorULong whole = byteCount & ~kVorIOBlockMask;
    VorMark mark = state->getMark();
    fBlocks.dumpBlocks(mark, mark + whole - kVorIOBlockSize);
    // Past the real length the file has nothing: zeros, as through the
    // cache, whatever the size of the read.
    readFileClipped(out, mark, whole);
    state->setMark(mark + whole);
    out += whole;
    byteCount -= whole;
  }
  if (byteCount > 0) readFromBuffer(state, out, byteCount);
}

void CVorContainerStream::writeDataToBuffer(CVorIOState* state, const uint8_t* data,
                                            VorULong byteCount) {
  CVorIOBlock* block = state->getBlock();
  VorLong p;
  if (block == nullptr) {
    block = reallyGetWriteBlock(state, true);
    p = VorLong(state->getMark() - block->getOffset());
    if (state->getType() == kVorIOWrite) refreshGranuleHead(block, p);
  } else {
    p = VorLong(state->getMark() - block->getOffset());
  }
  if (state->getType() == kVorIOUpdate && !block->isWholeValid()) {
    // Bring the partly covered granules at both ends up to date, so that
    // writing whole granules back keeps the bytes around the written range.
    VorLong end = p + VorLong(byteCount);
    VorLong headStart = p & ~VorLong(7);
    bool head = (p & 7) != 0 && !block->isValidAtOffset(p);
    bool tail = (end & 7) != 0 && !block->isValidAtOffset(end);
    VorLong tailEnd = (end + 7) & ~VorLong(7);
    uint8_t* bytes = block->getData();
    VorULong base = block->getOffset();
    if (head && tail && (p & 7) + VorLong(byteCount) <= 16) {
      readFileClipped(bytes + headStart, base + VorULong(headStart), VorULong(tailEnd - headStart));
      block->setValidAtOffset(end);
    } else {
      if (head) readFileClipped(bytes + headStart, base + VorULong(headStart), VorULong(p - headStart));
      if (tail) {
        readFileClipped(bytes + end, base + VorULong(end), VorULong(tailEnd - end));
        block->setValidAtOffset(end);
      }
    }
  }
  std::memcpy(block->getData() + p, data, byteCount);
  state->advance(byteCount);
}

void CVorContainerStream::writeData(const void* data, VorULong byteCount) {
  CVorIOState* state = currentState();
  // Refused before any block is taken: dirty bytes that could never be
  // written back would wait in the shared cache.
  if (fReadOnly) VorFail("Cannot write to a read-only file!");
  if (!state->isWriting()) VorFail("Cannot write through a read cursor!");
  if (byteCount == 0) return;
  if (uint64_t(state->getMark()) + byteCount > kMarkLimit) VorFail("File write failed!");
  if (fLengthBounded && uint64_t(state->getMark()) + byteCount > getLength()) VorFail(kVorPastLengthMessage);
  const uint8_t* in = static_cast<const uint8_t*>(data);
  VorULong p = state->getMark() & kVorIOBlockMask;
  if (p + byteCount < kVorIOBlockSize) {
    writeDataToBuffer(state, in, byteCount);
    return;
  }
  if (p != 0) {
    VorULong head = kVorIOBlockSize - p;
    writeDataToBuffer(state, in, head);
    state->releaseIOBlock();
    in += head;
    byteCount -= head;
  }
  if (byteCount >= kVorIOBlockSize) {
    VorULong whole = byteCount & ~kVorIOBlockMask;
    VorMark mark = state->getMark();
    fBlocks.dumpBlocks(mark, mark + whole - kVorIOBlockSize);
    reallyWriteChunk(in, mark, VorLong(whole));
    state->setMark(mark + whole);
    in += whole;
    byteCount -= whole;
  }
  if (byteCount > 0) writeDataToBuffer(state, in, byteCount);
}

// The small-value path: one move inside the cursor's block, no bookkeeping.
// Anything that reaches the end of the block or needs a block takes the
// full road.
void CVorContainerStream::readSmall(void* data, VorULong byteCount) {
  CVorIOState* state = CVorIOState::FIOState;
  if (state != nullptr && state->getStream() == this) {
    CVorIOBlock* block = state->getBlock();
    if (block != nullptr && block->isWholeValid()) {
      VorULong p = state->getMark() - block->getOffset();
      if (p + byteCount < kVorIOBlockSize) {
        std::memcpy(data, block->getData() + p, byteCount);
        state->advance(byteCount);
        return;
      }
    }
  }
  readData(data, byteCount);
}

void CVorContainerStream::writeSmall(const void* data, VorULong byteCount) {
  CVorIOState* state = CVorIOState::FIOState;
  if (state != nullptr && state->getStream() == this && state->isWriting() && !fReadOnly && !fLengthBounded) {
    CVorIOBlock* block = state->getBlock();
    if (block != nullptr && (block->isWholeValid() || !state->readsExisting())) {
      VorULong p = state->getMark() - block->getOffset();
      if (p + byteCount < kVorIOBlockSize) {
        std::memcpy(block->getData() + p, data, byteCount);
        state->advance(byteCount);
        return;
      }
    }
  }
  writeData(data, byteCount);
}

// --- typed reads -----------------------------------------------------------------------

void CVorContainerStream::readChunk(void* data, VorLong byteCount, VorTag) {
  if (byteCount < 0) VorFail("File read failed!");
  if (byteCount > 0) readSmall(data, VorULong(byteCount));  // data may be null for 0
}

void CVorContainerStream::readBits(void* bits, VorShort byteCount, VorTag tag) {
  readChunk(bits, byteCount, tag);
}

void CVorContainerStream::readString(void* text, VorLong byteCount, VorTag tag) {
  if (byteCount < 0) VorFail("File read failed!");
  if (byteCount > 0) static_cast<char*>(text)[0] = 0;
  readChunk(text, byteCount, tag);
}

void CVorContainerStream::readUnicode(void* text, VorLong unitCount, VorTag) {
  VorLong byteCount = UnicodeByteCount(unitCount, "File read failed!");
  if (unitCount > 0) static_cast<VorWChar*>(text)[0] = 0;
  readData(text, VorULong(byteCount));
}

char CVorContainerStream::readChar(VorTag) {
  char value;
  readSmall(&value, 1);
  return value;
}

VorShort CVorContainerStream::readShort(VorTag) {
  uint8_t b[2];
  readSmall(b, 2);
  return VorShort(Get16(b));
}

VorUShort CVorContainerStream::readUShort(VorTag) {
  uint8_t b[2];
  readSmall(b, 2);
  return Get16(b);
}

VorLong CVorContainerStream::readLong(VorTag) {
  uint8_t b[4];
  readSmall(b, 4);
  return VorLong(Get32(b));
}

VorULong CVorContainerStream::readULong(VorTag) {
  uint8_t b[4];
  readSmall(b, 4);
  return Get32(b);
}

float CVorContainerStream::readFloat(VorTag) {
  uint8_t b[4];
  readSmall(b, 4);
  uint32_t bits = Get32(b);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

double CVorContainerStream::readDouble(VorTag) {
  uint8_t b[8];
  readSmall(b, 8);
  return GetDouble(b);
}

// 10 bytes: the value's 8 bytes in memory order, 2 filler bytes.
VorLongDouble CVorContainerStream::readLongDouble(VorTag) {
  uint8_t b[10];
  readSmall(b, 10);
  VorLongDouble value;
  std::memcpy(&value, b, 8);
  return value;
}

// Low word, then high word.
EVorLongLong CVorContainerStream::readLongLong(VorTag) {
  uint8_t b[8];
  readSmall(b, 8);
  return EVorLongLong(VorLong(Get32(b + 4)), Get32(b));
}

// The low 16 bits in memory order; the high 16 bits become 0.
void CVorContainerStream::readEnum(void* enumeration, VorTag) {
  VorUShort low;
  readSmall(&low, 2);
  uint32_t value = low;
  std::memcpy(enumeration, &value, 4);
}

void CVorContainerStream::readMark(VorMark& mark, VorTag) {
  uint8_t b[8];
  bool wide = fInputFormat != nullptr && fInputFormat->fMarkSize > 4;
  readSmall(b, wide ? 8 : 4);
  mark = Get32(b);
}

void CVorContainerStream::readNativeString(CVorString& text, VorLong capacity, VorTag) {
  char* chars = text;
  chars[0] = 0;
  uint8_t stored;
  readSmall(&stored, 1);
  VorULong keep = stored;
  VorULong room = VorULong(NativeStringCapacity(capacity) - 1);
  if (keep > room) keep = room;
  readSmall(chars, keep);
  chars[keep] = 0;
  // Characters that do not fit are skipped, so the next item is read from
  // where it really starts.
  if (stored > keep) {
    CVorIOState* state = currentState();
    state->setMark(state->getMark() + (stored - keep));
  }
}

void* CVorContainerStream::readBlob(VorMark mark, VorLong& length, bool, VorTag) {
  if (mark == 0 || length <= 0) {
    length = 0;
    return nullptr;
  }
  void* buffer = VorStreamTakeBlobBuffer(mark, length, getLength());
  try {
    CVorIOFocus focus(this, mark, kVorIORead);
    readData(buffer, VorULong(length));
  } catch (...) {
    VorStreamReleaseBlobBuffer(buffer, length);
    throw;
  }
  return buffer;
}

void CVorContainerStream::readObject(CVorPersistBase* object, VorTag tag) {
  const VorMark mark = ObjectMark(object);
  checkRecordMark(mark);
  CVorIOFocus focus(this, mark, kVorIORead);
  VorStreamObjectReads(object, this, tag);
  // A record that starts inside the file and runs past its end was read
  // with zeros for its tail: written back in place, its end would lie where
  // the flush never writes.
  if (focus.getMark() > getLength()) VorFail("Stored record past the end of the file!");
}

void CVorContainerStream::checkRecordMark(VorMark mark) const {
  if (mark >= getLength()) VorFail("Stored record past the end of the file!");
}

void CVorContainerStream::readRange(CVorRangeKey*, VorTag) {}

void CVorContainerStream::readKey(TVorSwizzler<CVorKey>& key, VorTag, bool, VorTag listTag) {
  VorClassID classID = VorClassID(readID(kVorNullTag));
  VorLong compareOp = readLong(kVorNullTag);
  VorTag memberTag = readTag(kVorNullTag);
  VorShort depth = fListDepth;
  openList(listTag);
  try {
    VorStreamKeyReads(key, classID, memberTag, compareOp, this);
  } catch (...) {
    fListDepth = depth;  // also drops lists the key opened and did not close
    throw;
  }
  closeList();
}

// --- typed writes ----------------------------------------------------------------------

void CVorContainerStream::writeChunk(const void* data, VorLong byteCount, VorTag) {
  if (byteCount < 0) VorFail("File write failed!");
  if (byteCount > 0) writeSmall(data, VorULong(byteCount));  // data may be null for 0
}

void CVorContainerStream::writeBits(const void* bits, VorShort byteCount, VorTag tag) {
  writeChunk(bits, byteCount, tag);
}

void CVorContainerStream::writeString(const void* text, VorLong byteCount, VorTag tag) {
  writeChunk(text, byteCount, tag);
}

void CVorContainerStream::writeUnicode(const void* text, VorLong unitCount, VorTag) {
  writeData(text, VorULong(UnicodeByteCount(unitCount, "File write failed!")));
}

void CVorContainerStream::writeChar(char value, VorTag) { writeSmall(&value, 1); }

void CVorContainerStream::writeShort(VorShort value, VorTag) {
  uint8_t b[2];
  Put16(b, uint16_t(value));
  writeSmall(b, 2);
}

void CVorContainerStream::writeUShort(VorUShort value, VorTag) {
  uint8_t b[2];
  Put16(b, value);
  writeSmall(b, 2);
}

void CVorContainerStream::writeLong(VorLong value, VorTag) {
  uint8_t b[4];
  Put32(b, uint32_t(value));
  writeSmall(b, 4);
}

void CVorContainerStream::writeULong(VorULong value, VorTag) {
  uint8_t b[4];
  Put32(b, value);
  writeSmall(b, 4);
}

void CVorContainerStream::writeFloat(const float& value, VorTag) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  uint8_t b[4];
  Put32(b, bits);
  writeSmall(b, 4);
}

void CVorContainerStream::writeDouble(const double& value, VorTag) {
  uint8_t b[8];
  PutDouble(b, value);
  writeSmall(b, 8);
}

// The filler bytes are 0, so the same value always gives the same file.
void CVorContainerStream::writeLongDouble(const VorLongDouble& value, VorTag) {
  uint8_t b[10] = {};
  std::memcpy(b, &value, 8);
  writeSmall(b, 10);
}

void CVorContainerStream::writeLongLong(const EVorLongLong& value, VorTag) {
  uint8_t b[8];
  Put32(b, value.low);
  Put32(b + 4, uint32_t(value.high));
  writeSmall(b, 8);
}

void CVorContainerStream::writeEnum(const void* enumeration, VorTag) {
  uint32_t value;
  std::memcpy(&value, enumeration, 4);
  VorUShort low = VorUShort(value & 0xFFFF);
  writeSmall(&low, 2);
}

void CVorContainerStream::writeMark(VorMark mark, VorTag) {
  uint8_t b[8] = {};
  Put32(b, mark);
  bool wide = fOutputFormat != nullptr && fOutputFormat->fMarkSize > 4;
  writeSmall(b, wide ? 8 : 4);
}

void CVorContainerStream::writeNativeString(const CVorString& text, VorLong capacity, VorTag) {
  uint8_t field[257];
  VorULong length = text.length();
  VorULong room = VorULong(NativeStringCapacity(capacity) - 1);
  if (length > room) length = room;
  field[0] = uint8_t(length);
  std::memcpy(field + 1, static_cast<const char*>(text), length);
  writeSmall(field, length + 1);
}

void CVorContainerStream::writeBlob(const void* data, VorMark mark, VorLong length, VorTag) {
  if (data == nullptr || length <= 0) return;
  CVorIOFocus focus(this, mark, kVorIOWrite);
  writeData(data, VorULong(length));
  noteRecordEnd(mark + VorULong(length));
}

void CVorContainerStream::writeObject(CVorPersistBase* object, VorTag tag) {
  CVorIOFocus focus(this, ObjectMark(object), kVorIOWrite);
  VorStreamObjectWrites(object, this, tag);
  noteRecordEnd(currentState()->getMark());
}

// --- lists -------------------------------------------------------------------------------

CVorContainerStream::ListLevel& CVorContainerStream::openLevel(const char* operation) {
  if (fListDepth < 0) VorFail(operation);
  return fLevels[fListDepth];
}

void CVorContainerStream::openList(VorTag) {
  CVorIOState* state = currentState();
  if (fListDepth + 1 >= kMaxListLevels) VorFail("Too many nested lists!");
  if (state->isWriting()) {
    if (fListDepth >= 0 && fLevels[fListDepth].count >= kMaxListItems)
      VorFail("Too many items in a list!");
    VorMark mark = state->getMark();
    writeShort(0, kVorNullTag);  // the placeholder, overwritten at closeList
    if (fListDepth >= 0) ++fLevels[fListDepth].count;
    ListLevel& level = fLevels[++fListDepth];
    level = ListLevel{0, mark, 0, kListTag};
  } else {
    VorMark mark = state->getMark();
    VorShort count = readShort(kVorNullTag);
    if (count < 0) VorFail("Bad list item count!");
    ListLevel& level = fLevels[++fListDepth];
    level = ListLevel{count, mark, 0, kListTag};
  }
}

void CVorContainerStream::closeList() {
  ListLevel& level = openLevel("No list is open!");
  CVorIOState* state = currentState();
  try {
    if (state->isWriting() && level.count > 0) {
      CVorIOFocus focus(this, level.mark, kVorIOUpdate);
      writeShort(VorShort(level.count & 0xFFFF), kVorNullTag);
    }
  } catch (...) {
    --fListDepth;
    throw;
  }
  --fListDepth;
}

void CVorContainerStream::incrementListCount() {
  ListLevel& level = openLevel("No list is open!");
  if (level.count >= kMaxListItems) VorFail("Too many items in a list!");
  ++level.count;
}

VorLong CVorContainerStream::countItems() { return openLevel("No list is open!").count; }

bool CVorContainerStream::firstItem() { return openLevel("No list is open!").count > 0; }

bool CVorContainerStream::nextItem() {
  ListLevel& level = openLevel("No list is open!");
  ++level.index;
  return level.index < level.count;
}

VorTag CVorContainerStream::getCurrentTag() {
  return fListDepth < 0 ? kVorNullTag : fLevels[fListDepth].tag;
}

VorTag CVorContainerStream::getKeyTag(VorTag tag) {
  CVorIOState* state = currentState();
  VorMark mark = state->getMark();
  VorTag keyTag = readTag(tag);
  state->setMark(mark);
  if (fListDepth >= 0) fLevels[fListDepth].tag = keyTag;
  return keyTag;
}

// --- key frames ----------------------------------------------------------------------------

void CVorContainerStream::openComparision(VorClassID classID, const CVorKey* key, VorTag tag) {
  VorLong compareOp = 0;
  VorTag memberTag = 0;
  bool topFlag = false;
  VorSeamEntry(Seams().keyFrame, "Keys are not set up!")(key, &compareOp, &memberTag, &topFlag);
  if (fOutputFormat != nullptr && fOutputFormat->fFormatVersion < kVorCurrentFormat) {
    classID = VorSeamEntry(Seams().classIDNew2Old, "Class IDs are not set up!")(classID);
  }
  writeID(VorLong(classID), kVorNullTag);
  writeLong(compareOp, kVorNullTag);
  writeLong(VorLong(memberTag), kVorNullTag);
  openList(tag);
  writeBoolean(topFlag || compareOp == 7, kVorNullTag);
}

void CVorContainerStream::closeComparision() { closeList(); }

void CVorContainerStream::openLogical(VorClassID classID, VorTag) {
  writeLong(VorLong(classID), kVorNullTag);
  writeLong(2, kVorNullTag);
  writeLong(VorLong(classID), kVorNullTag);
}

void CVorContainerStream::closeLogical() {}
