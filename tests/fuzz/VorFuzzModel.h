// VorFuzzModel.h: what the storage fuzz targets share: a reader of the fuzz
// input, the typed values of the tagged stream and a plain model of their
// encoding in the database file (storage/VorContainerStream.h).
//
// A value is handled as its canonical bytes, the bytes its writer puts in
// the file: a Boolean as FF or 00, a long double with its two filler bytes
// 0, a wide mark with its upper word 0, a native string as its length byte
// and characters. ReadValue answers the canonical bytes of what a typed
// reader gave back, WriteValue writes a value given by such bytes, and
// StoredValue tells from raw file bytes what a reader must give back and
// how many bytes it consumes.
//
// A failure that must not happen ends the run through VorFuzzCheck, which
// prints what went wrong and aborts, so that the fuzzer keeps the input.
#ifndef VOR_TESTS_FUZZ_VORFUZZMODEL_H
#define VOR_TESTS_FUZZ_VORFUZZMODEL_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/VorFormat.h"
#include "runtime/VorTypes.h"
#include "storage/VorContainerStream.h"
#include "storage/VorStream.h"
#include "text/VorString.h"
#include "types/VorLongLong.h"

using VorBytes = std::vector<uint8_t>;

#define VorFuzzCheck(condition)                                                      \
  do {                                                                               \
    if (!(condition)) {                                                              \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

// The fuzz input, taken from the front; past its end every number is 0.
class CVorFuzzInput {
 public:
  CVorFuzzInput(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
  bool empty() const { return fAt >= fSize; }
  size_t remaining() const { return empty() ? 0 : fSize - fAt; }
  uint8_t byte() { return empty() ? 0 : fData[fAt++]; }
  uint32_t number(int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= uint32_t(byte()) << (8 * i);
    return value;
  }
  // A number from 0 to `limit` - 1 (0 for a limit of 0).
  uint32_t below(uint32_t limit) {
    if (limit <= 1) return 0;
    int bytes = limit <= 0x100 ? 1 : limit <= 0x10000 ? 2 : 4;
    return number(bytes) % limit;
  }
  // The rest of the input.
  VorBytes rest() {
    VorBytes out(fData + (empty() ? fSize : fAt), fData + fSize);
    fAt = fSize;
    return out;
  }

 private:
  const uint8_t* fData;
  size_t fSize;
  size_t fAt = 0;
};

// The typed values of the tagged stream.
enum VorFuzzKind : int {
  kFuzzBoolean, kFuzzChar, kFuzzShort, kFuzzUShort, kFuzzLong, kFuzzULong, kFuzzFloat,
  kFuzzDouble, kFuzzLongDouble, kFuzzLongLong, kFuzzEnum, kFuzzID, kFuzzTag, kFuzzMark,
  kFuzzNativeString, kFuzzString, kFuzzUnicode, kFuzzChunk, kFuzzBits, kFuzzKindCount
};

// A value of one kind: its parameter (the capacity of a native string, the
// byte count of a string, chunk or bits, the unit count of 16-bit text) and
// its canonical bytes.
struct VorFuzzValue {
  VorFuzzKind kind;
  VorLong param;
  VorBytes bytes;
};

inline uint32_t VorFuzzGet32(const uint8_t* in) {
  return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}
inline void VorFuzzPut32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}

// The room of a native string field for a capacity (as the stream counts it).
inline VorLong VorFuzzNativeRoom(VorLong capacity) {
  if (capacity <= 0) return 254;
  return (capacity > 256 ? 256 : capacity) - 1;
}

// Bytes of a fixed-size kind in the file; 0 for the sized kinds.
inline VorLong VorFuzzFixedSize(VorFuzzKind kind, bool wideMarks) {
  switch (kind) {
    case kFuzzBoolean: case kFuzzChar: return 1;
    case kFuzzShort: case kFuzzUShort: case kFuzzEnum: return 2;
    case kFuzzLong: case kFuzzULong: case kFuzzFloat: case kFuzzID: case kFuzzTag: return 4;
    case kFuzzDouble: case kFuzzLongLong: return 8;
    case kFuzzLongDouble: return 10;
    case kFuzzMark: return wideMarks ? 8 : 4;
    default: return 0;
  }
}

// What a reader of `kind` must give back from the bytes at `at` of a file
// (zeros past its end), as canonical bytes; `consumed` is the bytes it
// moves over.
inline VorBytes VorFuzzStoredValue(VorFuzzKind kind, VorLong param, bool wideMarks,
                                   const VorBytes& file, size_t at, size_t& consumed) {
  auto byteAt = [&](size_t i) -> uint8_t { return at + i < file.size() ? file[at + i] : 0; };
  auto take = [&](size_t n) {
    VorBytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = byteAt(i);
    return out;
  };
  switch (kind) {
    case kFuzzNativeString: {
      VorLong stored = byteAt(0);
      VorLong keep = stored < VorFuzzNativeRoom(param) ? stored : VorFuzzNativeRoom(param);
      consumed = size_t(1 + stored);
      VorBytes out = take(size_t(1 + keep));
      out[0] = uint8_t(keep);
      return out;
    }
    case kFuzzString: case kFuzzChunk: case kFuzzBits:
      consumed = size_t(param);
      return take(consumed);
    case kFuzzUnicode:
      consumed = size_t(param) * 2;
      return take(consumed);
    default: {
      consumed = size_t(VorFuzzFixedSize(kind, wideMarks));
      VorBytes out = take(consumed);
      if (kind == kFuzzBoolean) out[0] = out[0] != 0 ? 0xFF : 0x00;
      if (kind == kFuzzLongDouble) out[8] = out[9] = 0;
      if (kind == kFuzzMark && wideMarks) std::memset(out.data() + 4, 0, 4);
      return out;
    }
  }
}

// Reads one value of `kind` through `stream` (marks through `container`,
// which holds the cursor) and answers its canonical bytes. For a native
// string, `keep` is how many characters the reader must have kept.
inline VorBytes VorFuzzReadValue(CVorStream* stream, CVorContainerStream* container,
                                 VorFuzzKind kind, VorLong param, VorLong keep = 0) {
  VorBytes out;
  auto put32 = [&](uint32_t v) {
    size_t n = out.size();
    out.resize(n + 4);
    VorFuzzPut32(out.data() + n, v);
  };
  auto raw = [&](const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  switch (kind) {
    case kFuzzBoolean: out.push_back(stream->readBoolean(kVorNullTag) ? 0xFF : 0x00); break;
    case kFuzzChar: out.push_back(uint8_t(stream->readChar(kVorNullTag))); break;
    case kFuzzShort: { uint16_t v = uint16_t(stream->readShort(kVorNullTag)); out = {uint8_t(v), uint8_t(v >> 8)}; break; }
    case kFuzzUShort: { uint16_t v = stream->readUShort(kVorNullTag); out = {uint8_t(v), uint8_t(v >> 8)}; break; }
    case kFuzzLong: put32(uint32_t(stream->readLong(kVorNullTag))); break;
    case kFuzzULong: put32(stream->readULong(kVorNullTag)); break;
    case kFuzzID: put32(uint32_t(stream->readID(kVorNullTag))); break;
    case kFuzzTag: put32(stream->readTag(kVorNullTag)); break;
    case kFuzzFloat: { float v = stream->readFloat(kVorNullTag); uint32_t bits; std::memcpy(&bits, &v, 4); put32(bits); break; }
    case kFuzzDouble: { double v = stream->readDouble(kVorNullTag); raw(&v, 8); break; }
    case kFuzzLongDouble: { VorLongDouble v = stream->readLongDouble(kVorNullTag); raw(&v, 8); out.push_back(0); out.push_back(0); break; }
    case kFuzzLongLong: { EVorLongLong v = stream->readLongLong(kVorNullTag); put32(v.low); put32(uint32_t(v.high)); break; }
    case kFuzzEnum: { uint32_t v = 0xFFFFFFFFu; stream->readEnum(&v, kVorNullTag); VorFuzzCheck(v <= 0xFFFF); out = {uint8_t(v), uint8_t(v >> 8)}; break; }
    case kFuzzMark: {
      VorMark mark = 0;
      container->readMark(mark, kVorNullTag);
      put32(mark);
      if (container->getInputFormat() != nullptr && container->getInputFormat()->fMarkSize > 4) put32(0);
      break;
    }
    case kFuzzNativeString: {
      CVorString text;
      stream->readNativeString(text, param, kVorNullTag);
      const char* chars = text;
      VorFuzzCheck(chars[keep] == 0);
      out.push_back(uint8_t(keep));
      raw(chars, size_t(keep));
      break;
    }
    case kFuzzString: case kFuzzChunk: case kFuzzBits: {
      VorBytes buffer(size_t(param) + 1, 0xA5);
      if (kind == kFuzzString) stream->readString(buffer.data(), param, kVorNullTag);
      if (kind == kFuzzChunk) stream->readChunk(buffer.data(), param, kVorNullTag);
      if (kind == kFuzzBits) stream->readBits(buffer.data(), VorShort(param), kVorNullTag);
      VorFuzzCheck(buffer[size_t(param)] == 0xA5);  // nothing past the count
      buffer.pop_back();
      out = buffer;
      break;
    }
    case kFuzzUnicode: {
      std::vector<char16_t> units(size_t(param) + 1, 0xA5A5);
      stream->readUnicode(units.data(), param, kVorNullTag);
      VorFuzzCheck(units[size_t(param)] == 0xA5A5);
      raw(units.data(), size_t(param) * 2);
      break;
    }
    default: break;
  }
  return out;
}

// Writes the value whose canonical bytes `value.bytes` are.
inline void VorFuzzWriteValue(CVorStream* stream, CVorContainerStream* container,
                              const VorFuzzValue& value) {
  const uint8_t* b = value.bytes.data();
  switch (value.kind) {
    case kFuzzBoolean: stream->writeBoolean(b[0] != 0, kVorNullTag); break;
    case kFuzzChar: stream->writeChar(char(b[0]), kVorNullTag); break;
    case kFuzzShort: stream->writeShort(VorShort(b[0] | (b[1] << 8)), kVorNullTag); break;
    case kFuzzUShort: stream->writeUShort(VorUShort(b[0] | (b[1] << 8)), kVorNullTag); break;
    case kFuzzLong: stream->writeLong(VorLong(VorFuzzGet32(b)), kVorNullTag); break;
    case kFuzzULong: stream->writeULong(VorFuzzGet32(b), kVorNullTag); break;
    case kFuzzID: stream->writeID(VorLong(VorFuzzGet32(b)), kVorNullTag); break;
    case kFuzzTag: stream->writeTag(VorFuzzGet32(b), kVorNullTag); break;
    case kFuzzFloat: { uint32_t bits = VorFuzzGet32(b); float v; std::memcpy(&v, &bits, 4); stream->writeFloat(v, kVorNullTag); break; }
    case kFuzzDouble: { double v; std::memcpy(&v, b, 8); stream->writeDouble(v, kVorNullTag); break; }
    case kFuzzLongDouble: { VorLongDouble v; std::memcpy(&v, b, 8); stream->writeLongDouble(v, kVorNullTag); break; }
    case kFuzzLongLong: stream->writeLongLong(EVorLongLong(VorLong(VorFuzzGet32(b + 4)), VorFuzzGet32(b)), kVorNullTag); break;
    case kFuzzEnum: { uint32_t v = uint32_t(b[0] | (b[1] << 8)) | 0xABCD0000u; stream->writeEnum(&v, kVorNullTag); break; }
    case kFuzzMark: container->writeMark(VorFuzzGet32(b), kVorNullTag); break;
    case kFuzzNativeString: {
      char chars[256] = {};
      std::memcpy(chars, b + 1, b[0]);
      CVorString text(chars);
      stream->writeNativeString(text, value.param, kVorNullTag);
      break;
    }
    case kFuzzString: stream->writeString(b, value.param, kVorNullTag); break;
    case kFuzzChunk: stream->writeChunk(b, value.param, kVorNullTag); break;
    case kFuzzBits: stream->writeBits(b, VorShort(value.param), kVorNullTag); break;
    case kFuzzUnicode: stream->writeUnicode(b, value.param, kVorNullTag); break;
    default: break;
  }
}

// A value of a random kind made from the input, whose canonical bytes are
// what its writer stores: at most `room` of them.
inline VorFuzzValue VorFuzzMakeValue(CVorFuzzInput& in, bool wideMarks, VorLong room) {
  VorFuzzValue value{VorFuzzKind(in.below(kFuzzKindCount)), 0, {}};
  VorLong size = VorFuzzFixedSize(value.kind, wideMarks);
  switch (value.kind) {
    case kFuzzNativeString: {
      value.param = VorLong(in.below(300));
      VorLong length = VorLong(in.below(CVorString::kMaxLength + 1));  // what a text holds
      if (length > VorFuzzNativeRoom(value.param)) length = VorFuzzNativeRoom(value.param);
      size = 1 + length;
      break;
    }
    case kFuzzString: case kFuzzChunk: case kFuzzBits:
      // Now and then long enough to pass whole blocks straight to the file.
      value.param = VorLong(in.below(8) == 0 ? in.below(10000) : in.below(40));
      size = value.param;
      break;
    case kFuzzUnicode:
      value.param = VorLong(in.below(24));
      size = 2 * value.param;
      break;
    default: break;
  }
  if (size > room) {
    value.kind = kFuzzChar;
    value.param = 0;
    size = 1;
  }
  value.bytes.resize(size_t(size));
  for (uint8_t& byte : value.bytes) byte = in.byte();
  switch (value.kind) {
    case kFuzzBoolean: value.bytes[0] = value.bytes[0] & 1 ? 0xFF : 0x00; break;
    case kFuzzLongDouble: value.bytes[8] = value.bytes[9] = 0; break;
    case kFuzzMark: if (wideMarks) std::memset(value.bytes.data() + 4, 0, 4); break;
    case kFuzzNativeString:
      value.bytes[0] = uint8_t(size - 1);
      for (size_t i = 1; i < value.bytes.size(); ++i) value.bytes[i] |= 1;  // no NUL inside
      break;
    default: break;
  }
  return value;
}

// A format with the given mark size, for streams that read and write marks.
struct CVorFuzzFormat : CVorFormat {
  explicit CVorFuzzFormat(VorLong markSize) : CVorFormat(0, 0x600, true, true, true, true, 16, 8, markSize, 4, 4) {}
};

#endif  // VOR_TESTS_FUZZ_VORFUZZMODEL_H
