// VorType.h: CVorType, the one converter of values between type codes.
//
// Every place that reads or writes a value in a type other than its own
// passes the value's type code and address and the wanted type code and
// destination to CVorType::Convert. The converter answers true when it
// handles the pair and false when the pair is not handled or impossible;
// on false it has written nothing.
//
// What an address designates depends on its type code (types/VorTypeCodes.h):
//   Boolean      one byte, 0 false, anything else true
//   UShort/Short 16-bit integer;  ULong/Long 32-bit integer
//   LongLong     an EVorLongLong (types/VorLongLong.h)
//   Float/Double IEEE single/double;  LongDouble a double
//   String       NUL-terminated 8-bit text in a caller's buffer
//   StringPtr    a word holding a pointer to 8-bit text (may be null)
//   NativeString a CVorString (at most 254 characters)
//   Unicode      zero-terminated 16-bit text in a caller's buffer
//   UnicodePtr   a word holding a pointer to 16-bit text (may be null)
//   Pointer      a word holding an untyped address
//   BlobString   an EVorString itself;  BlobUnicode an EVorUnicode itself
//   Blob         a word holding the address of an EVorBlob (values/)
//   Order        a CVorOrder
//   Swizzler, IDSwizzler  a CVorSwizzler, a CVorIDSwizzler
// A text source whose own address is null, and a null StringPtr or
// UnicodePtr, count as the empty text. Text is converted between widths
// without a code page: narrowing keeps the low byte of each unit, widening
// gives each byte the unit of the same value.
//
// A text that does not parse as the wanted number still answers true and
// leaves the destination as it was.
//
// The pairs with a blob, order or object-reference side are converted by
// the rules their layers install (types/VorConvertSeams.h); until a layer
// has installed its rules, its pairs answer false.
//
// Not converted (false): Long and ULong from LongLong, whose one-word rule
// would give wrong values for negative numbers, and UnicodePtr from
// BlobString, whose only address is that of 8-bit text.
//
// Text destinations: the four-argument form takes a String destination to
// be a whole CVorString buffer and a Unicode destination a whole CVorUnicode
// buffer, and cuts the text at 254 (8-bit) or 255 (16-bit) characters. A
// caller whose buffer is smaller (a fixed-length field or key) passes its
// capacity to the five-argument form.
#ifndef VOR_TYPES_VORTYPE_H
#define VOR_TYPES_VORTYPE_H

#include <cstddef>

// The empty 8-bit and 16-bit texts, standing in for a blob without bytes.
extern const char kVorEmptyString[1];
extern const char16_t kVorEmptyUnicode[1];

class CVorType {
 public:
  CVorType() = delete;

  // Converts the value at `source` (of type `sourceType`) into `destination`
  // (of type `destinationType`); answers whether the pair is handled.
  static bool Convert(unsigned char sourceType, const void* source, unsigned char destinationType,
                      void* destination);

  // The same, for a text destination (String, NativeString, Unicode) whose
  // buffer holds `capacity` units (bytes for 8-bit text, 16-bit units for
  // Unicode) including the terminator: at most capacity - 1 units and the
  // terminator are written. A capacity of 0 writes nothing and answers false.
  // Other destinations ignore the capacity.
  static bool Convert(unsigned char sourceType, const void* source, unsigned char destinationType,
                      void* destination, size_t capacity);
};

#endif  // VOR_TYPES_VORTYPE_H
