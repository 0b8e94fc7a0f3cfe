// VorFormatRules.h: how members read the format of a stream or database.
//
// Members choose their stored form by the stream's input format (reading)
// or output format (writing), and by the formats a database writes in. A
// stream may have no format (tests, streams not tied to a file); it then
// counts as the current layout, version 0x600, user format 0, without the
// optional items (objects have no version, no use-fruit-count, marks of 4
// bytes).
#ifndef VOR_OBJECTS_VORFORMATRULES_H
#define VOR_OBJECTS_VORFORMATRULES_H

#include "runtime/VorFormat.h"

inline VorULong VorFormatVersionOf(const CVorFormat* format) {
  return format == nullptr ? kVorCurrentFormat : format->fFormatVersion;
}
inline VorULong VorUserFormatOf(const CVorFormat* format) {
  return format == nullptr ? 0 : format->fUserFormat;
}
// Files of format 0x5FF and below: old class IDs, old tags, one-tag orders.
inline bool VorIsOldFormat(const CVorFormat* format) {
  return VorFormatVersionOf(format) <= kVorLastOldFormat;
}
inline bool VorObjectsHaveVersion(const CVorFormat* format) {
  return format != nullptr && format->fObjectsHaveVersion;
}
inline bool VorMarksAreWide(const CVorFormat* format) {
  return format != nullptr && format->fMarkSize > 4;
}

#endif  // VOR_OBJECTS_VORFORMATRULES_H
