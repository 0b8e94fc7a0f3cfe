// VorGuid.h: EVorGuid, the 16-byte globally unique identifier value.
//
// Layout (16 bytes, stored exactly as they lie in memory, no byte reversal):
//   Data1 u32 | Data2 u16 | Data3 u16 | Data4 8 bytes
// A new GUID is 16 zero bytes. GUIDs have no text form: get() writes
// nothing and set() only clears the GUID when given a null text.
// The stream forms are defined on the storage side, in
// storage/VorValueStreams.cpp, so that this layer never includes storage/.
#ifndef VOR_TYPES_VORGUID_H
#define VOR_TYPES_VORGUID_H

#include <cstddef>
#include <cstdint>

#include "runtime/VorTypes.h"

class CVorStream;

struct EVorGuid {
  static constexpr int kSize = 16;

  VorULong Data1 = 0;
  VorUShort Data2 = 0;
  VorUShort Data3 = 0;
  uint8_t Data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};

  // One chunk of the 16 bytes under `tag` on every kind of stream; the
  // version argument is not used.
  void writeObject(CVorStream* stream, VorShort version, VorTag tag) const;
  void readObject(CVorStream* stream, VorShort version, VorTag tag);

  // No text form: leaves `buffer` untouched.
  void get(char* buffer) const;
  // A null text makes the GUID 16 zero bytes; any other text changes nothing.
  void set(const char* text);

  // Compares Data1, Data2, Data3, then Data4 byte by byte, all unsigned;
  // answers -1, 0 or 1.
  static int dceGuidCompare(const EVorGuid& a, const EVorGuid& b);
};

static_assert(sizeof(EVorGuid) == EVorGuid::kSize, "a GUID is 16 bytes");
static_assert(offsetof(EVorGuid, Data2) == 4 && offsetof(EVorGuid, Data3) == 6 &&
                  offsetof(EVorGuid, Data4) == 8,
              "the stored GUID is its fields as they lie in memory");

#endif  // VOR_TYPES_VORGUID_H
