// VorStream.cpp: the base behaviours of the tagged stream.
#include "storage/VorStream.h"

#include <cstdlib>
#include <cstring>

#include "runtime/VorError.h"
#include "storage/VorIOState.h"
#include "storage/VorStreamSeams.h"
#include "text/VorString.h"
#include "types/VorLongLong.h"

// Supplies the fallback behaviour of a stream: life-cycle, list and key calls are stubs, and typed
// transfers come down to readChunk or writeChunk in the derived class. The blob calls also move
// the mark and put it back. Objects and written ranges go to the seam functions, which are given
// this stream to work on. Reads must follow the order and sizes of the writes, since no type is
// stored and only the native string carries a length.
CVorStream::~CVorStream() noexcept(false) {}

VorULong CVorStream::getCreator() const { return 0; }
VorULong CVorStream::getType() const { return 0; }
void CVorStream::setCreator(VorULong) {}
void CVorStream::setType(VorULong) {}

void CVorStream::close() {}
void CVorStream::create() {}
void CVorStream::flush(bool) {}
void CVorStream::open(VorLong) {}

VorULong CVorStream::getLength() const { return fLength; }
CVorIOStateBase* CVorStream::getNewIOState(VorLong) { return new CVorIOStateBase(); }
bool CVorStream::isContainerStream() const { return false; }
bool CVorStream::isFilterStream() const { return false; }
bool CVorStream::isOpen() const { return true; }
bool CVorStream::isReadOnly() const { return false; }
bool CVorStream::isRPCStream() const { return false; }
void CVorStream::setLength(VorULong length, bool) { fLength = length; }

void CVorStream::closeComparision() {}
void CVorStream::closeList() {}
void CVorStream::closeLogical() {}
VorLong CVorStream::countItems() { return 0; }
bool CVorStream::firstItem() { return false; }
VorLong CVorStream::getCompOpFromOperator(VorLong op) const { return op; }
VorTag CVorStream::getCurrentTag() { return kVorNullTag; }
VorTag CVorStream::getKeyTag(VorTag) { return 0; }
void CVorStream::incrementListCount() {}
bool CVorStream::nextItem() { return false; }
void CVorStream::openComparision(VorClassID, const CVorKey*, VorTag) {}
void CVorStream::openList(VorTag) {}
void CVorStream::openLogical(VorClassID, VorTag) {}

// --- reads ------------------------------------------------------------------

void CVorStream::readBits(void* bits, VorShort byteCount, VorTag tag) {
  readChunk(bits, byteCount, tag);
}

void* CVorStream::readBlob(VorMark mark, VorLong& length, bool, VorTag) {
  if (length <= 0) {
    length = 0;
    return nullptr;
  }
  // Taken before the mark moves, so a failure to get the buffer leaves the position alone.
  void* buffer = VorStreamTakeBlobBuffer(mark, length, getLength());
  VorMark saved = getMark();
  // Until the return the buffer belongs to this call, so a failing seek or read must release it,
  // with the length it was taken for, before the error goes on.
  try {
    setMark(mark);
    // The bytes are read under the null tag, whatever tag the caller gave.
    readChunk(buffer, length, kVorNullTag);
    setMark(saved);
  } catch (...) {
    VorStreamReleaseBlobBuffer(buffer, length);
    throw;
  }
  return buffer;
}

bool CVorStream::readBoolean(VorTag tag) {
  uint8_t byte = 0;
  readChunk(&byte, 1, tag);
  // Any non-zero byte counts as true, not just the 0xFF that writeBoolean stores.
  return byte != 0;
}

char CVorStream::readChar(VorTag tag) {
  char value = 0;
  readChunk(&value, 1, tag);
  return value;
}

double CVorStream::readDouble(VorTag tag) {
  double value = 0;
  readChunk(&value, 8, tag);
  return value;
}

void CVorStream::readEnum(void* enumeration, VorTag tag) {
  VorUShort low = 0;
  readChunk(&low, 2, tag);
  // The two stored bytes are widened without sign, so only values from 0 to 65535 come back as
  // written: -1 is stored as 0xFFFF and read as 65535. All four bytes of the caller's enumeration
  // are set.
  uint32_t value = low;
  std::memcpy(enumeration, &value, 4);
}

float CVorStream::readFloat(VorTag tag) {
  float value = 0;
  readChunk(&value, 4, tag);
  return value;
}

// Goes through the virtual readLong, so a derived class that changes the encoding of longs changes
// IDs with it; readTag, writeID and writeTag lean on their integer calls in the same way.
VorLong CVorStream::readID(VorTag tag) { return readLong(tag); }

// Consumes no bytes and leaves the key as it was.
void CVorStream::readKey(TVorSwizzler<CVorKey>&, VorTag, bool, VorTag) {}

VorLong CVorStream::readLong(VorTag tag) {
  VorLong value = 0;
  readChunk(&value, 4, tag);
  return value;
}

VorLongDouble CVorStream::readLongDouble(VorTag tag) {
  VorLongDouble value = 0;
  readChunk(&value, 8, tag);
  return value;
}

EVorLongLong CVorStream::readLongLong(VorTag tag) {
  EVorLongLong value;
  readChunk(&value, 8, tag);
  return value;
}

void CVorStream::readNativeString(CVorString& text, VorLong capacity, VorTag tag) {
  char* chars = text;
  // Emptied first, so that a failing read leaves an empty string and not the old text.
  chars[0] = 0;
  uint8_t field[256];
  // Capacity 0 gives a 255-byte field with up to 254 characters; 300 is cut to 256 with up to 255.
  // The local buffer of 256 bytes therefore holds the largest field.
  VorLong fieldLength = NativeStringCapacity(capacity);
  readChunk(field, fieldLength, tag);
  VorLong length = field[0];
  if (length > fieldLength - 1) length = fieldLength - 1;  // outside input
  std::memcpy(chars, field + 1, size_t(length));
  chars[length] = 0;
}

void CVorStream::readObject(CVorPersistBase* object, VorTag tag) {
  VorStreamObjectReads(object, this, tag);
}

void CVorStream::readRange(CVorRangeKey*, VorTag) {}

VorShort CVorStream::readShort(VorTag tag) {
  VorShort value = 0;
  readChunk(&value, 2, tag);
  return value;
}

void CVorStream::readString(void* text, VorLong byteCount, VorTag tag) {
  // Leaves an empty text if the read fails. No terminator is added after the bytes read, so the
  // text ends in 0 only where the stored bytes do.
  if (byteCount > 0) static_cast<char*>(text)[0] = 0;  // no room at all for 0
  readChunk(text, byteCount, tag);
}

VorTag CVorStream::readTag(VorTag tag) { return readULong(tag); }

VorULong CVorStream::readULong(VorTag tag) {
  VorULong value = 0;
  readChunk(&value, 4, tag);
  return value;
}

VorUShort CVorStream::readUShort(VorTag tag) {
  VorUShort value = 0;
  readChunk(&value, 2, tag);
  return value;
}

void CVorStream::readUnicode(void* text, VorLong unitCount, VorTag tag) {
  // Worked out before the buffer is touched, so a refused count leaves the caller's text
  // unchanged.
  VorLong byteCount = UnicodeByteCount(unitCount, "File read failed!");
  if (unitCount > 0) static_cast<VorWChar*>(text)[0] = 0;  // no room at all for 0
  readChunk(text, byteCount, tag);
}

// --- writes -----------------------------------------------------------------

void CVorStream::writeBits(const void* bits, VorShort byteCount, VorTag tag) {
  writeChunk(bits, byteCount, tag);
}

void CVorStream::writeBlob(const void* data, VorMark mark, VorLong length, VorTag tag) {
  if (data == nullptr) return;
  VorMark saved = getMark();
  setMark(mark);
  writeChunk(data, length, tag);
  setMark(saved);
}

void CVorStream::writeBoolean(bool value, VorTag tag) {
  uint8_t byte = value ? 0xFF : 0x00;
  writeChunk(&byte, 1, tag);
}

void CVorStream::writeChar(char value, VorTag tag) { writeChunk(&value, 1, tag); }

void CVorStream::writeDouble(const double& value, VorTag tag) { writeChunk(&value, 8, tag); }

void CVorStream::writeEnum(const void* enumeration, VorTag tag) {
  uint32_t value = 0;
  std::memcpy(&value, enumeration, 4);
  // The low half is picked by value and not by address, so the result does not depend on the byte
  // order in memory.
  VorUShort low = VorUShort(value & 0xFFFF);
  writeChunk(&low, 2, tag);
}

void CVorStream::writeFloat(const float& value, VorTag tag) { writeChunk(&value, 4, tag); }

void CVorStream::writeID(VorLong id, VorTag tag) { writeLong(id, tag); }

void CVorStream::writeLong(VorLong value, VorTag tag) { writeChunk(&value, 4, tag); }

void CVorStream::writeLongDouble(const VorLongDouble& value, VorTag tag) {
  writeChunk(&value, 8, tag);
}

void CVorStream::writeLongLong(const EVorLongLong& value, VorTag tag) {
  writeChunk(&value, 8, tag);
}

void CVorStream::writeNativeString(const CVorString& text, VorLong capacity, VorTag tag) {
  uint8_t field[256];
  VorLong fieldLength = NativeStringCapacity(capacity);
  VorLong length = text.length();
  // Longer text is cut without an error: a capacity of 8 keeps the first 7 characters.
  if (length > fieldLength - 1) length = fieldLength - 1;
  // Clears the padding as well, so no leftover stack bytes reach the stream. With capacity 8,
  // "abc" goes out as 3, the three letters and four zeros.
  std::memset(field, 0, sizeof field);
  field[0] = uint8_t(length);
  std::memcpy(field + 1, static_cast<const char*>(text), size_t(length));
  writeChunk(field, fieldLength, tag);
}

void CVorStream::writeObject(CVorPersistBase* object, VorTag tag) {
  VorStreamObjectWrites(object, this, tag);
}

// The low key goes first and the tag is not used; null keys are passed on unchecked.
void CVorStream::writeRange(const CVorKey* low, const CVorKey* high, VorTag) {
  VorStreamKeyWrites(low, this);
  VorStreamKeyWrites(high, this);
}

void CVorStream::writeShort(VorShort value, VorTag tag) { writeChunk(&value, 2, tag); }

void CVorStream::writeString(const void* text, VorLong byteCount, VorTag tag) {
  writeChunk(text, byteCount, tag);
}

void CVorStream::writeTag(VorTag value, VorTag tag) { writeULong(value, tag); }

void CVorStream::writeULong(VorULong value, VorTag tag) { writeChunk(&value, 4, tag); }

void CVorStream::writeUShort(VorUShort value, VorTag tag) { writeChunk(&value, 2, tag); }

void CVorStream::writeUnicode(const void* text, VorLong unitCount, VorTag tag) {
  writeChunk(text, UnicodeByteCount(unitCount, "File write failed!"), tag);
}

VorLong CVorStream::UnicodeByteCount(VorLong unitCount, const char* message) {
  // Tested before doubling, because the product could overflow: the limit of 1073741823 units
  // gives 2147483646 bytes, and one unit more would no longer fit a signed 32-bit count.
  if (unitCount < 0 || unitCount > kMaxUnicodeUnits) VorFail(message);
  return unitCount * 2;
}
