// VorFilter.cpp: the forwarding filter stream and the letter form of blobs.
#include "storage/VorFilter.h"

#include "runtime/VorError.h"
#include "runtime/VorFormat.h"
#include "runtime/VorFormatMgr.h"
#include "storage/VorFileStream.h"
#include "types/VorLongLong.h"

namespace {

// Both encoded-blob methods fail with this one text, so reading and writing report an encoding
// other than 0 or 1 alike.
const char kUnknownEncoding[] = "Unknown blob encoding!";

// The two letters of every byte value, in byte-value order.
struct LetterTable {
  // Each pair is two bare characters without a terminator, so a row must be read by index and not
  // passed on as a C string.
  char pairs[256][2];
  LetterTable() {
    for (int b = 0; b < 256; ++b) {
      // The high four bits choose the first letter and the low four the second: for 0x2C (44), 44
      // >> 4 is 2, giving 'C', and 44 & 15 is 12, giving 'M'.
      pairs[b][0] = char('A' + (b >> 4));
      pairs[b][1] = char('A' + (b & 15));
    }
  }
};

const LetterTable& Letters() {
  // Built on the first call and shared by every later one; C++ guarantees that a local static is
  // initialised once even when threads arrive together.
  static const LetterTable table;
  return table;
}

// The value 0..15 of a letter "A".."P"; "OS Error!" for anything else.
uint8_t LetterValue(char letter) {
  // The cast wraps letters below 'A' to large values, so the single upper test refuses both sides:
  // '@' gives -1, which becomes 255, 'Q' gives 16, and a lowercase 'a' gives 32.
  uint8_t value = uint8_t(letter - 'A');
  if (value > 15) VorFail("OS Error!");
  return value;
}

}  // namespace

// The pointer is stored untested, and the forwarding methods dereference it without a check.
CVorFilter::CVorFilter(CVorStream* inner) : fInner(inner) {}

// The file stream is made closed, so the user of the filter still has to create or open the file.
// The member stays null until the path has been accepted.
CVorFilter::CVorFilter(CVorString* path) : fInner(nullptr) {
  CVorFileStream* file = new CVorFileStream(nullptr);
  try {
    file->setFileSpec(path);
  } catch (...) {
    delete file;  // no destructor runs for a filter that was never made
    throw;
  }
  // The application sizes the file (setLength) before it writes: a write
  // past that length fails instead of vanishing at the write-back.
  file->setLengthBounded(true);
  // From here on the destructor is responsible for deleting the file stream.
  fInner = file;
}

// The inner stream goes first because setFormats may have installed the owned formats in it, and
// they have to outlive it. Running the delete through the error holder lets the formats be freed
// even when closing the file throws.
CVorFilter::~CVorFilter() noexcept(false) {
  CVorStream* inner = fInner;
  fInner = nullptr;
  CVorFirstError error;
  error.run([inner] { delete inner; });
  releaseFormats();
  error.rethrowUnlessUnwinding();
}

// Clearing the pointers makes a repeated call harmless, since deleting null does nothing. Both
// setFormats and the destructor rely on this. Only formats recorded as owned are freed, not others
// installed in the inner stream by other means.
void CVorFilter::releaseFormats() {
  delete fOwnedOutput;
  delete fOwnedInput;
  fOwnedOutput = nullptr;
  fOwnedInput = nullptr;
}

// --- passed on ----------------------------------------------------------------

VorULong CVorFilter::getCreator() const { return fInner->getCreator(); }
// A filter reports the class ID of its inner stream, so the ID cannot tell the two apart;
// isFilterStream can.
VorClassID CVorFilter::getClassID() const { return fInner->getClassID(); }
VorULong CVorFilter::getType() const { return fInner->getType(); }
void CVorFilter::setCreator(VorULong creator) { fInner->setCreator(creator); }
void CVorFilter::setType(VorULong type) { fInner->setType(type); }
// Closing leaves the inner stream and the formats in place; they are freed only with the filter
// or, for the formats, by the next setFormats.
void CVorFilter::close() { fInner->close(); }
void CVorFilter::create() { fInner->create(); }
void CVorFilter::flush(bool toDevice) { fInner->flush(toDevice); }
void CVorFilter::open(VorLong permission) { fInner->open(permission); }
VorULong CVorFilter::getLength() const { return fInner->getLength(); }
// The filter keeps no position of its own. Work done directly on the stream from getInnerStream
// moves the same mark.
VorMark CVorFilter::getMark() const { return fInner->getMark(); }
// Answered here rather than passed on: even over a file stream, which is a container stream, the
// filter is none and must not be cast to one.
bool CVorFilter::isContainerStream() const { return false; }
bool CVorFilter::isFilterStream() const { return true; }
bool CVorFilter::isOpen() const { return fInner->isOpen(); }
bool CVorFilter::isRPCStream() const { return false; }
void CVorFilter::setLength(VorULong length, bool physical) { fInner->setLength(length, physical); }
void CVorFilter::setMark(VorMark mark) { fInner->setMark(mark); }

void CVorFilter::closeComparision() { fInner->closeComparision(); }
void CVorFilter::closeList() { fInner->closeList(); }
void CVorFilter::closeLogical() { fInner->closeLogical(); }
VorLong CVorFilter::countItems() { return fInner->countItems(); }
bool CVorFilter::firstItem() { return fInner->firstItem(); }
VorLong CVorFilter::getCompOpFromOperator(VorLong op) const {
  return fInner->getCompOpFromOperator(op);
}
VorTag CVorFilter::getCurrentTag() { return fInner->getCurrentTag(); }
VorTag CVorFilter::getKeyTag(VorTag tag) { return fInner->getKeyTag(tag); }
void CVorFilter::incrementListCount() { fInner->incrementListCount(); }
bool CVorFilter::nextItem() { return fInner->nextItem(); }
void CVorFilter::openComparision(VorClassID classID, const CVorKey* key, VorTag tag) {
  fInner->openComparision(classID, key, tag);
}
void CVorFilter::openList(VorTag tag) { fInner->openList(tag); }
void CVorFilter::openLogical(VorClassID classID, VorTag tag) { fInner->openLogical(classID, tag); }

void CVorFilter::readBits(void* bits, VorShort byteCount, VorTag tag) {
  fInner->readBits(bits, byteCount, tag);
}
// The blob encoding plays no part here or in writeBlob; it applies only to the encoded-blob
// methods.
void* CVorFilter::readBlob(VorMark mark, VorLong& length, bool flag, VorTag tag) {
  return fInner->readBlob(mark, length, flag, tag);
}
bool CVorFilter::readBoolean(VorTag tag) { return fInner->readBoolean(tag); }
char CVorFilter::readChar(VorTag tag) { return fInner->readChar(tag); }
void CVorFilter::readChunk(void* data, VorLong byteCount, VorTag tag) {
  fInner->readChunk(data, byteCount, tag);
}
double CVorFilter::readDouble(VorTag tag) { return fInner->readDouble(tag); }
void CVorFilter::readEnum(void* enumeration, VorTag tag) { fInner->readEnum(enumeration, tag); }
float CVorFilter::readFloat(VorTag tag) { return fInner->readFloat(tag); }
void CVorFilter::readKey(TVorSwizzler<CVorKey>& key, VorTag tag, bool flag, VorTag listTag) {
  fInner->readKey(key, tag, flag, listTag);
}
VorLong CVorFilter::readLong(VorTag tag) { return fInner->readLong(tag); }
VorLongDouble CVorFilter::readLongDouble(VorTag tag) { return fInner->readLongDouble(tag); }
EVorLongLong CVorFilter::readLongLong(VorTag tag) { return fInner->readLongLong(tag); }
void CVorFilter::readNativeString(CVorString& text, VorLong capacity, VorTag tag) {
  fInner->readNativeString(text, capacity, tag);
}
// The inner stream does the whole read, so calls it makes on itself do not come back through the
// filter, and a subclass's override of readLong, say, does not see them. The same holds for
// writeObject.
void CVorFilter::readObject(CVorPersistBase* object, VorTag tag) { fInner->readObject(object, tag); }
void CVorFilter::readRange(CVorRangeKey* range, VorTag tag) { fInner->readRange(range, tag); }
VorShort CVorFilter::readShort(VorTag tag) { return fInner->readShort(tag); }
void CVorFilter::readString(void* text, VorLong byteCount, VorTag tag) {
  fInner->readString(text, byteCount, tag);
}
VorULong CVorFilter::readULong(VorTag tag) { return fInner->readULong(tag); }
VorUShort CVorFilter::readUShort(VorTag tag) { return fInner->readUShort(tag); }

void CVorFilter::writeBits(const void* bits, VorShort byteCount, VorTag tag) {
  fInner->writeBits(bits, byteCount, tag);
}
void CVorFilter::writeBlob(const void* data, VorMark mark, VorLong length, VorTag tag) {
  fInner->writeBlob(data, mark, length, tag);
}
void CVorFilter::writeBoolean(bool value, VorTag tag) { fInner->writeBoolean(value, tag); }
void CVorFilter::writeChar(char value, VorTag tag) { fInner->writeChar(value, tag); }
void CVorFilter::writeChunk(const void* data, VorLong byteCount, VorTag tag) {
  fInner->writeChunk(data, byteCount, tag);
}
void CVorFilter::writeDouble(const double& value, VorTag tag) { fInner->writeDouble(value, tag); }
void CVorFilter::writeEnum(const void* enumeration, VorTag tag) {
  fInner->writeEnum(enumeration, tag);
}
void CVorFilter::writeFloat(const float& value, VorTag tag) { fInner->writeFloat(value, tag); }
void CVorFilter::writeLong(VorLong value, VorTag tag) { fInner->writeLong(value, tag); }
void CVorFilter::writeLongDouble(const VorLongDouble& value, VorTag tag) {
  fInner->writeLongDouble(value, tag);
}
void CVorFilter::writeLongLong(const EVorLongLong& value, VorTag tag) {
  fInner->writeLongLong(value, tag);
}
void CVorFilter::writeNativeString(const CVorString& text, VorLong capacity, VorTag tag) {
  fInner->writeNativeString(text, capacity, tag);
}
void CVorFilter::writeObject(CVorPersistBase* object, VorTag tag) {
  fInner->writeObject(object, tag);
}
void CVorFilter::writeRange(const CVorKey* low, const CVorKey* high, VorTag tag) {
  fInner->writeRange(low, high, tag);
}
void CVorFilter::writeShort(VorShort value, VorTag tag) { fInner->writeShort(value, tag); }
void CVorFilter::writeString(const void* text, VorLong byteCount, VorTag tag) {
  fInner->writeString(text, byteCount, tag);
}
void CVorFilter::writeULong(VorULong value, VorTag tag) { fInner->writeULong(value, tag); }
void CVorFilter::writeUShort(VorUShort value, VorTag tag) { fInner->writeUShort(value, tag); }

// --- the filter's own -----------------------------------------------------------

void CVorFilter::setFormats(VorULong formatVersion, VorULong userFormat) {
  CVorFormatMgr* manager = CVorFormatMgr::FFormatMgr;
  // Tested before anything is changed, so a failure leaves the formats in use as they were.
  if (manager == nullptr) VorFail("No format manager is current!");
  CVorFormat* output = manager->getFormat(fInner, true, formatVersion, userFormat);
  CVorFormat* input = nullptr;
  try {
    input = manager->getFormat(fInner, false, formatVersion, userFormat);
  } catch (...) {
    // Nothing has been installed yet, so the new output format has no other owner and the previous
    // pair stays in force.
    delete output;
    throw;
  }
  // The new pair replaces the old in both the inner stream and the filter before the old one is
  // deleted, so neither is left pointing at a freed format.
  fInner->setOutputFormat(output);
  fInner->setInputFormat(input);
  setOutputFormat(output);
  setInputFormat(input);
  // This has to come before the two assignments below, because it deletes whatever the owned
  // fields hold and would otherwise free the new formats.
  releaseFormats();
  fOwnedOutput = output;
  fOwnedInput = input;
}

void CVorFilter::readObjectSafely(CVorPersist*, VorULong, VorULong) {}
void CVorFilter::writeObjectSafely(CVorPersist*, VorULong, VorULong) {}

// The length is left untouched, so a caller that gets null must not rely on it unless it set a
// value beforehand.
void* CVorFilter::readBlobString(VorLong&, bool, VorTag) { return nullptr; }
void CVorFilter::writeBlobString(const void*, VorLong, VorTag) {}

// The length counts raw bytes in either encoding. The encoding is not recorded in the output, so
// the reader must be set to the same one.
void CVorFilter::writeEncodedBlob(const void* data, VorLong length, VorTag tag) {
  switch (fBlobEncoding) {
    case kRawEncoding:
      fInner->writeChunk(data, length, tag);
      return;
    case kLetterEncoding:
      writeASCIIBlob(data, length, tag);
      return;
    default:
      // Reached before any byte is written, so the inner stream has not moved.
      VorFail(kUnknownEncoding);
  }
}

// The length is the number of decoded bytes, and the buffer must have room for them; in letter
// form twice as many characters are consumed.
void CVorFilter::readEncodedBlob(void* buffer, VorLong length, VorTag tag) {
  switch (fBlobEncoding) {
    case kRawEncoding:
      fInner->readChunk(buffer, length, tag);
      return;
    case kLetterEncoding:
      readASCIIBlob(buffer, length, tag);
      return;
    default:
      VorFail(kUnknownEncoding);
  }
}

void CVorFilter::writeASCIIBlob(const void* data, VorLong length, VorTag tag) {
  // The bytes must be unsigned to serve as table indexes; a signed char would turn 0x80 and above
  // into negative ones.
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const LetterTable& letters = Letters();
  // Bytes 0x00 and 0x1F go out as four writeChar calls, "AABP", each with the same tag. A length
  // of zero or less writes nothing.
  for (VorLong i = 0; i < length; ++i) {
    fInner->writeChar(letters.pairs[bytes[i]][0], tag);
    fInner->writeChar(letters.pairs[bytes[i]][1], tag);
  }
}

void CVorFilter::readASCIIBlob(void* buffer, VorLong length, VorTag tag) {
  uint8_t* bytes = static_cast<uint8_t*>(buffer);
  // A bad letter stops the loop with the bytes decoded so far already in the buffer and the rest
  // unchanged.
  for (VorLong i = 0; i < length; ++i) {
    // Two separate statements fix the reading order, high letter first. Within one expression the
    // order of the two reads would be unspecified and the halves could be swapped.
    uint8_t high = LetterValue(fInner->readChar(tag));
    uint8_t low = LetterValue(fInner->readChar(tag));
    // 'C' and 'M' give 2 * 16 + 12 = 44, or 0x2C again; the largest result, 15 * 16 + 15 = 255,
    // still fits a byte.
    bytes[i] = uint8_t(high * 16 + low);
  }
}
