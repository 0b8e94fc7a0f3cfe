// VorConvertInternal.h: the pieces CVorType::Convert is built from.
//
// Private to types/VorType.cpp, VorConvertNumber.cpp and VorConvertText.cpp.
// The dispatcher (VorType.cpp) looks the (destination, source) pair up in the
// pair matrix; the matrix cell names a rule family; the family's rule writes
// the destination and answers a status. Families whose classes are built by
// later modules (addresses, object references, blob bytes, orders) and the
// blob text sources and destinations answer kVorConvertNotHandled until then.
#ifndef VOR_TYPES_VORCONVERTINTERNAL_H
#define VOR_TYPES_VORCONVERTINTERNAL_H

#include <cstddef>
#include <cstring>
#include <string>

#include "types/VorTypeCodes.h"
#include "runtime/VorTypes.h"

// Status of one conversion. Only the dispatcher sees it; callers get a bool.
typedef VorULong VorConvertStatus;
constexpr VorConvertStatus kVorConvertDone = 0;
constexpr VorConvertStatus kVorConvertNotHandled = VorFourCC('u', 'n', 'k', 'n');
constexpr VorConvertStatus kVorConvertImpossible = VorFourCC('~', 'c', 'p', 's');

// One call of the converter. `capacity` bounds the text written into a
// String, NativeString or Unicode destination (terminator included).
struct VorConvertRequest {
  VorTypeCode sourceType;
  const void* source;
  VorTypeCode destinationType;
  void* destination;
  size_t capacity;
};

// The destinations that are text buffers: String, NativeString, Unicode.
inline bool VorIsTextBuffer(VorTypeCode code) {
  return code == kVorStringType || code == kVorNativeStringType || code == kVorUnicodeType;
}

// The rule families of the pair matrix.
VorConvertStatus VorConvertToBoolean(const VorConvertRequest& request);     // b
VorConvertStatus VorConvertNumberToNumber(const VorConvertRequest& request);  // n
VorConvertStatus VorConvertTextToNumber(const VorConvertRequest& request);  // p
VorConvertStatus VorConvertNumberToText(const VorConvertRequest& request);  // f
VorConvertStatus VorConvertTextToText(const VorConvertRequest& request);    // t

// Values are read and written through memcpy: fields and keys may place
// them at any offset.
template <typename T>
inline T VorLoad(const void* address) {
  T value;
  std::memcpy(&value, address, sizeof(T));
  return value;
}

template <typename T>
inline void VorStore(void* address, T value) {
  std::memcpy(address, &value, sizeof(T));
}

// A text source as found at its address: 8-bit or 16-bit, never null (the
// empty text stands in for null pointers and null addresses).
struct VorTextView {
  const char* narrow = nullptr;   // set for 8-bit text
  const char16_t* wide = nullptr;  // set for 16-bit text
};

// Finds the text of a text source (String, StringPtr, NativeString, Unicode,
// UnicodePtr). Blob sources answer kVorConvertNotHandled until blobs exist.
VorConvertStatus VorFindText(VorTypeCode sourceType, const void* source, VorTextView& text);

// The 8-bit form of a text: the text itself, or its 16-bit units narrowed
// into `scratch` (the low byte of each unit).
const char* VorNarrowText(const VorTextView& text, std::string& scratch);

#endif  // VOR_TYPES_VORCONVERTINTERNAL_H
