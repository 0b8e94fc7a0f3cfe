// VorTypes.h: the fixed-width vocabulary of the engine.
//
// The engine's stored layouts were designed around 32-bit integers. These
// names pin every such number to its width on every host, so that an ID,
// class ID, tag, mark, count or error code read from a file means the same
// thing in memory. Conventions that all modules follow:
//
//  * Every 32-bit number of the design (IDs, class IDs, tags, marks, counts,
//    codes) is VorLong / VorULong, never `long`, which is 64 bits here.
//    Class IDs are unsigned; ordering rules that say "as unsigned" rely on it.
//  * 16-bit text units are char16_t (VorWChar).
//  * A long double value is held in memory as a double (VorLongDouble); its
//    stored item keeps the 10-byte layout.
//  * In-memory sizes use the platform's own sizeof/alignof; only stored byte
//    layouts are fixed.
//  * Fatal errors go through VorFail() (runtime/VorError.h): the message is
//    printed with "%s\n" and the int -3 is thrown. Tree, catalogue and
//    database codes are thrown and caught as VorCode, one 32-bit type.
//  * Start-up runs from one ordered routine in the platform file
//    (Source/Linux/Alone/LinuxMain.cpp); no module relies on the order in
//    which the linker places static initialisers.
#ifndef VOR_RUNTIME_VORTYPES_H
#define VOR_RUNTIME_VORTYPES_H

#include <cstdint>

typedef int32_t VorLong;
typedef uint32_t VorULong;
typedef int16_t VorShort;
typedef uint16_t VorUShort;
typedef int64_t VorLongLongValue;
typedef double VorLongDouble;
typedef char16_t VorWChar;

typedef VorULong VorClassID;  // class IDs compare as unsigned numbers
typedef VorULong VorTag;      // member and stream item tags
typedef VorULong VorMark;     // file offsets of stored items
typedef VorLong VorObjectID;  // object IDs are signed; 0 means unassigned
typedef int32_t VorCode;      // error codes thrown by trees, catalogue, database

static_assert(sizeof(int) == sizeof(VorCode), "the fatal -3 and the codes share one type");

// Builds a four-character code such as 'notf' from its characters, the first
// in the highest byte, independent of the compiler's multi-char literals.
constexpr VorULong VorFourCC(char a, char b, char c, char d) {
  return (VorULong(uint8_t(a)) << 24) | (VorULong(uint8_t(b)) << 16) |
         (VorULong(uint8_t(c)) << 8) | VorULong(uint8_t(d));
}

#endif  // VOR_RUNTIME_VORTYPES_H
