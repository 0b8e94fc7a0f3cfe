// VorTypeNames.h: printable names of type codes, data types and tags.
//
// For an application's diagnostics and displays; the engine itself never
// calls them. Each replaces the string's text with the name alone.
#ifndef VOR_TYPES_VORTYPENAMES_H
#define VOR_TYPES_VORTYPENAMES_H

#include <cstdint>

#include "runtime/VorTypes.h"
#include "text/VorString.h"

// The constant name of a type code ("kVorLongType"), else "kVorUnknownType".
void VorType2String(uint8_t typeCode, CVorString& name);
// The short name of a type code ("Long"), else "Unknown " (trailing blank).
void VorBaseType2String(uint8_t typeCode, CVorString& name);
// The constant name of a data type ("kVorIDDataType"), else "kVorUnknownDataType".
void VorDataType2String(VorUShort dataType, CVorString& name);
// The name of a tag made of a named data type and identifier 0
// ("pVorIDType"), else "pVorUnknownTag". The null tag has no name.
void VorTag2String(VorTag tag, CVorString& name);
// The tag's four bytes, most significant first, as characters ending at the
// first blank; its "%#lx" hexadecimal form when a byte is not printable.
void VorTag2AsciiString(VorTag tag, CVorString& name);

#endif  // VOR_TYPES_VORTYPENAMES_H
