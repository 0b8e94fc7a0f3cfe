// VorFuzzModel.h: what the storage fuzz targets share besides the model
// of the encoding (tests/storage/support/VorValueModel.h): a reader of the
// fuzz input, values made from it and the check that ends a run.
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

#include "tests/storage/support/VorValueModel.h"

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

// A typed read through the model that must keep to its bounds.
inline VorBytes VorFuzzReadValue(CVorStream* stream, CVorContainerStream* container,
                                 VorModelKind kind, VorLong param, VorLong keep) {
  bool clean = false;
  VorBytes bytes = VorModelReadValue(stream, container, kind, param, keep, &clean);
  VorFuzzCheck(clean);
  return bytes;
}

// Whether to print each step of a run on stderr (VOR_FUZZ_TRACE set), for
// reading what a kept input does.
inline bool VorFuzzTracing() {
  static const bool tracing = std::getenv("VOR_FUZZ_TRACE") != nullptr;
  return tracing;
}

// A value of a random kind made from the input, whose canonical bytes are
// what its writer stores: at most `room` of them.
inline VorModelValue VorFuzzMakeValue(CVorFuzzInput& in, bool wideMarks, VorLong room) {
  VorModelValue value{VorModelKind(in.below(kModelKindCount)), 0, {}};
  VorLong size = VorModelFixedSize(value.kind, wideMarks);
  switch (value.kind) {
    case kModelNativeString: {
      value.param = VorLong(in.below(300));
      VorLong length = VorLong(in.below(CVorString::kMaxLength + 1));  // what a text holds
      if (length > VorModelNativeRoom(value.param)) length = VorModelNativeRoom(value.param);
      size = 1 + length;
      break;
    }
    case kModelString: case kModelChunk: case kModelBits:
      // Now and then long enough to pass whole blocks straight to the file.
      value.param = VorLong(in.below(8) == 0 ? in.below(10000) : in.below(40));
      size = value.param;
      break;
    case kModelUnicode:
      value.param = VorLong(in.below(24));
      size = 2 * value.param;
      break;
    default: break;
  }
  if (size > room) {
    value.kind = kModelChar;
    value.param = 0;
    size = 1;
  }
  value.bytes.resize(size_t(size));
  for (uint8_t& byte : value.bytes) byte = in.byte();
  switch (value.kind) {
    case kModelBoolean: value.bytes[0] = value.bytes[0] & 1 ? 0xFF : 0x00; break;
    case kModelLongDouble: value.bytes[8] = value.bytes[9] = 0; break;
    case kModelMark: if (wideMarks) std::memset(value.bytes.data() + 4, 0, 4); break;
    case kModelNativeString:
      value.bytes[0] = uint8_t(size - 1);
      for (size_t i = 1; i < value.bytes.size(); ++i) value.bytes[i] |= 1;  // no NUL inside
      break;
    default: break;
  }
  return value;
}

#endif  // VOR_TESTS_FUZZ_VORFUZZMODEL_H
