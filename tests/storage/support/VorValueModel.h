// VorValueModel.h: a plain model of the value encoding of the database
// file (storage/VorContainerStream.h), for tests and fuzz targets that check
// the typed readers and writers against it.
//
// A value is handled as its canonical bytes, the bytes its writer puts in
// the file: a Boolean as FF or 00, a long double with its two filler bytes
// 0, a wide mark with its upper word 0, a native string as its length byte
// and characters. VorModelReadValue answers the canonical bytes of what a
// typed reader gave back, VorModelWriteValue writes a value given by such
// bytes, and VorModelStoredValue tells from raw file bytes what a reader
// must give back and how many bytes it consumes.
#ifndef VOR_TESTS_STORAGE_SUPPORT_VORVALUEMODEL_H
#define VOR_TESTS_STORAGE_SUPPORT_VORVALUEMODEL_H

#include <cstdint>
#include <cstring>
#include <vector>

#include "runtime/VorFormat.h"
#include "runtime/VorTypes.h"
#include "storage/VorContainerStream.h"
#include "storage/VorStream.h"
#include "text/VorString.h"
#include "types/VorLongLong.h"

using VorBytes = std::vector<uint8_t>;

// The typed values of the tagged stream.
enum VorModelKind : int {
  kModelBoolean, kModelChar, kModelShort, kModelUShort, kModelLong, kModelULong, kModelFloat,
  kModelDouble, kModelLongDouble, kModelLongLong, kModelEnum, kModelID, kModelTag, kModelMark,
  kModelNativeString, kModelString, kModelUnicode, kModelChunk, kModelBits, kModelKindCount
};

// A value of one kind: its parameter (the capacity of a native string, the
// byte count of a string, chunk or bits, the unit count of 16-bit text) and
// its canonical bytes.
struct VorModelValue {
  VorModelKind kind;
  VorLong param;
  VorBytes bytes;
};

inline uint32_t VorModelGet32(const uint8_t* in) {
  return uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24);
}
inline void VorModelPut32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = uint8_t(v >> (8 * i));
}

// The room of a native string field for a capacity (as the stream counts it).
inline VorLong VorModelNativeRoom(VorLong capacity) {
  if (capacity <= 0) return 254;
  return (capacity > 256 ? 256 : capacity) - 1;
}

// Bytes of a fixed-size kind in the file; 0 for the sized kinds.
inline VorLong VorModelFixedSize(VorModelKind kind, bool wideMarks) {
  switch (kind) {
    case kModelBoolean: case kModelChar: return 1;
    case kModelShort: case kModelUShort: case kModelEnum: return 2;
    case kModelLong: case kModelULong: case kModelFloat: case kModelID: case kModelTag: return 4;
    case kModelDouble: case kModelLongLong: return 8;
    case kModelLongDouble: return 10;
    case kModelMark: return wideMarks ? 8 : 4;
    default: return 0;
  }
}

// What a reader of `kind` must give back from the bytes at `at` of a file
// (zeros past its end), as canonical bytes; `consumed` is the bytes it
// moves over.
inline VorBytes VorModelStoredValue(VorModelKind kind, VorLong param, bool wideMarks,
                                   const VorBytes& file, size_t at, size_t& consumed) {
  auto byteAt = [&](size_t i) -> uint8_t { return at + i < file.size() ? file[at + i] : 0; };
  auto take = [&](size_t n) {
    VorBytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = byteAt(i);
    return out;
  };
  switch (kind) {
    case kModelNativeString: {
      VorLong stored = byteAt(0);
      VorLong keep = stored < VorModelNativeRoom(param) ? stored : VorModelNativeRoom(param);
      consumed = size_t(1 + stored);
      VorBytes out = take(size_t(1 + keep));
      out[0] = uint8_t(keep);
      return out;
    }
    case kModelString: case kModelChunk: case kModelBits:
      consumed = size_t(param);
      return take(consumed);
    case kModelUnicode:
      consumed = size_t(param) * 2;
      return take(consumed);
    default: {
      consumed = size_t(VorModelFixedSize(kind, wideMarks));
      VorBytes out = take(consumed);
      if (kind == kModelBoolean) out[0] = out[0] != 0 ? 0xFF : 0x00;
      if (kind == kModelLongDouble) out[8] = out[9] = 0;
      if (kind == kModelMark && wideMarks) std::memset(out.data() + 4, 0, 4);
      return out;
    }
  }
}

// Reads one value of `kind` through `stream` (marks through `container`,
// which holds the cursor) and answers its canonical bytes. For a native
// string, `keep` is how many characters the reader must have kept.
// `clean` tells whether the reader kept to its bounds: nothing written past
// the count, a terminator after a native string's characters, the high
// half of an enumeration 0.
inline VorBytes VorModelReadValue(CVorStream* stream, CVorContainerStream* container,
                                  VorModelKind kind, VorLong param, VorLong keep = 0,
                                  bool* clean = nullptr) {
  VorBytes out;
  bool ok = true;
  auto put32 = [&](uint32_t v) {
    size_t n = out.size();
    out.resize(n + 4);
    VorModelPut32(out.data() + n, v);
  };
  auto raw = [&](const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  switch (kind) {
    case kModelBoolean: out.push_back(stream->readBoolean(kVorNullTag) ? 0xFF : 0x00); break;
    case kModelChar: out.push_back(uint8_t(stream->readChar(kVorNullTag))); break;
    case kModelShort: { uint16_t v = uint16_t(stream->readShort(kVorNullTag)); out = {uint8_t(v), uint8_t(v >> 8)}; break; }
    case kModelUShort: { uint16_t v = stream->readUShort(kVorNullTag); out = {uint8_t(v), uint8_t(v >> 8)}; break; }
    case kModelLong: put32(uint32_t(stream->readLong(kVorNullTag))); break;
    case kModelULong: put32(stream->readULong(kVorNullTag)); break;
    case kModelID: put32(uint32_t(stream->readID(kVorNullTag))); break;
    case kModelTag: put32(stream->readTag(kVorNullTag)); break;
    case kModelFloat: { float v = stream->readFloat(kVorNullTag); uint32_t bits; std::memcpy(&bits, &v, 4); put32(bits); break; }
    case kModelDouble: { double v = stream->readDouble(kVorNullTag); raw(&v, 8); break; }
    case kModelLongDouble: { VorLongDouble v = stream->readLongDouble(kVorNullTag); raw(&v, 8); out.push_back(0); out.push_back(0); break; }
    case kModelLongLong: { EVorLongLong v = stream->readLongLong(kVorNullTag); put32(v.low); put32(uint32_t(v.high)); break; }
    case kModelEnum: { uint32_t v = 0xFFFFFFFFu; stream->readEnum(&v, kVorNullTag); ok = ok && v <= 0xFFFF; out = {uint8_t(v), uint8_t(v >> 8)}; break; }
    case kModelMark: {
      VorMark mark = 0;
      container->readMark(mark, kVorNullTag);
      put32(mark);
      if (container->getInputFormat() != nullptr && container->getInputFormat()->fMarkSize > 4) put32(0);
      break;
    }
    case kModelNativeString: {
      CVorString text;
      stream->readNativeString(text, param, kVorNullTag);
      const char* chars = text;
      ok = ok && chars[keep] == 0;
      out.push_back(uint8_t(keep));
      raw(chars, size_t(keep));
      break;
    }
    case kModelString: case kModelChunk: case kModelBits: {
      VorBytes buffer(size_t(param) + 1, 0xA5);
      if (kind == kModelString) stream->readString(buffer.data(), param, kVorNullTag);
      if (kind == kModelChunk) stream->readChunk(buffer.data(), param, kVorNullTag);
      if (kind == kModelBits) stream->readBits(buffer.data(), VorShort(param), kVorNullTag);
      ok = ok && buffer[size_t(param)] == 0xA5;  // nothing past the count
      buffer.pop_back();
      out = buffer;
      break;
    }
    case kModelUnicode: {
      std::vector<char16_t> units(size_t(param) + 1, 0xA5A5);
      stream->readUnicode(units.data(), param, kVorNullTag);
      ok = ok && units[size_t(param)] == 0xA5A5;
      raw(units.data(), size_t(param) * 2);
      break;
    }
    default: break;
  }
  if (clean != nullptr) *clean = ok;
  return out;
}

// Writes the value whose canonical bytes `value.bytes` are.
inline void VorModelWriteValue(CVorStream* stream, CVorContainerStream* container,
                              const VorModelValue& value) {
  const uint8_t* b = value.bytes.data();
  switch (value.kind) {
    case kModelBoolean: stream->writeBoolean(b[0] != 0, kVorNullTag); break;
    case kModelChar: stream->writeChar(char(b[0]), kVorNullTag); break;
    case kModelShort: stream->writeShort(VorShort(b[0] | (b[1] << 8)), kVorNullTag); break;
    case kModelUShort: stream->writeUShort(VorUShort(b[0] | (b[1] << 8)), kVorNullTag); break;
    case kModelLong: stream->writeLong(VorLong(VorModelGet32(b)), kVorNullTag); break;
    case kModelULong: stream->writeULong(VorModelGet32(b), kVorNullTag); break;
    case kModelID: stream->writeID(VorLong(VorModelGet32(b)), kVorNullTag); break;
    case kModelTag: stream->writeTag(VorModelGet32(b), kVorNullTag); break;
    case kModelFloat: { uint32_t bits = VorModelGet32(b); float v; std::memcpy(&v, &bits, 4); stream->writeFloat(v, kVorNullTag); break; }
    case kModelDouble: { double v; std::memcpy(&v, b, 8); stream->writeDouble(v, kVorNullTag); break; }
    case kModelLongDouble: { VorLongDouble v; std::memcpy(&v, b, 8); stream->writeLongDouble(v, kVorNullTag); break; }
    case kModelLongLong: stream->writeLongLong(EVorLongLong(VorLong(VorModelGet32(b + 4)), VorModelGet32(b)), kVorNullTag); break;
    case kModelEnum: { uint32_t v = uint32_t(b[0] | (b[1] << 8)) | 0xABCD0000u; stream->writeEnum(&v, kVorNullTag); break; }
    case kModelMark: container->writeMark(VorModelGet32(b), kVorNullTag); break;
    case kModelNativeString: {
      char chars[256] = {};
      std::memcpy(chars, b + 1, b[0]);
      CVorString text(chars);
      stream->writeNativeString(text, value.param, kVorNullTag);
      break;
    }
    case kModelString: stream->writeString(b, value.param, kVorNullTag); break;
    case kModelChunk: stream->writeChunk(b, value.param, kVorNullTag); break;
    case kModelBits: stream->writeBits(b, VorShort(value.param), kVorNullTag); break;
    case kModelUnicode: stream->writeUnicode(b, value.param, kVorNullTag); break;
    default: break;
  }
}

// A format with the given mark size, for streams that read and write marks.
struct CVorModelFormat : CVorFormat {
  explicit CVorModelFormat(VorLong markSize) : CVorFormat(0, 0x600, true, true, true, true, 16, 8, markSize, 4, 4) {}
};

#endif  // VOR_TESTS_STORAGE_SUPPORT_VORVALUEMODEL_H
