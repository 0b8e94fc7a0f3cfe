// VorConvertInternal.h: the pieces CVorType::Convert is built from.
//
// Private to the converter's files in types/. The dispatcher (VorType.cpp)
// looks the (destination, source) pair up in the pair matrix; the matrix
// cell names a rule family; the family's rule writes the destination and
// answers a status. What the families need of blobs, orders and object
// references comes through the seams of types/VorConvertSeams.h, which also
// defines the request, the status codes and the text view.
#ifndef VOR_TYPES_VORCONVERTINTERNAL_H
#define VOR_TYPES_VORCONVERTINTERNAL_H

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "runtime/VorTypes.h"
#include "types/VorConvertSeams.h"
#include "types/VorTypeCodes.h"

// The destinations that are text buffers: String, NativeString, Unicode.
inline bool VorIsTextBuffer(VorTypeCode code) {
  return code == kVorStringType || code == kVorNativeStringType || code == kVorUnicodeType;
}

// The rule families of the pair matrix.
VorConvertStatus VorConvertToBoolean(const VorConvertRequest& request);       // b
VorConvertStatus VorConvertNumberToNumber(const VorConvertRequest& request);  // n
VorConvertStatus VorConvertTextToNumber(const VorConvertRequest& request);    // p
VorConvertStatus VorConvertNumberToText(const VorConvertRequest& request);    // f
VorConvertStatus VorConvertTextToText(const VorConvertRequest& request);      // t
VorConvertStatus VorConvertToAddress(const VorConvertRequest& request);       // a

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

// Finds the text of a text source (String, StringPtr, NativeString, Unicode,
// UnicodePtr). Blob sources are read through VorWithText.
VorConvertStatus VorFindText(VorTypeCode sourceType, const void* source, VorTextView& text);

// Runs `body(text)` on the text of any text source, a blob source's through
// the blobText seam (not handled while it is not installed), and answers
// what `body` answers.
template <class Body>
VorConvertStatus VorWithText(VorTypeCode sourceType, const void* source, Body&& body) {
  if (VorIsBlobType(sourceType)) {
    auto blobText = VorGetConvertSeams().blobText;
    if (blobText == nullptr) return kVorConvertNotHandled;
    typedef std::remove_reference_t<Body> Callable;
    auto use = [](const VorTextView& text, void* context) -> VorConvertStatus {
      return (*static_cast<Callable*>(context))(text);
    };
    return blobText(sourceType, source, use, const_cast<void*>(static_cast<const void*>(&body)));
  }
  VorTextView text;
  VorConvertStatus status = VorFindText(sourceType, source, text);
  if (status != kVorConvertDone) return status;
  return body(text);
}

#endif  // VOR_TYPES_VORCONVERTINTERNAL_H
