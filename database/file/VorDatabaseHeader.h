// VorDatabaseHeader.h: the file header of a database, in every format
// version, and the rules its reader applies to what it finds.
//
// Every database file begins with its header at mark 0, inside a header
// area of 256 bytes (the format's header length). The items are written one
// after another with the container stream's typed writers under the null
// tag, so no tag bytes are stored; numbers are little-endian. The reader and
// the writer are CVorDatabaseBase::readHeader and updateHeader
// (database/file/VorDatabaseHeader.cpp).
//
// Versions 0x200, 0x300, 0x301 and 0x400 (24 bytes):
//
//   offset size item
//        0    4 user format                      ULong
//        4    4 free-list root mark (0 = none)    ULong, always 4 bytes
//        8    4 class-catalogue root mark         ULong, always 4 bytes
//       12    4 class count                      ULong
//       16    4 next object ID                   ID
//       20    4 format version                   ULong
//
// Versions 0x500, 0x501 and 0x600 go on (offsets for a mark size of 4):
//
//       24    2 mark size                        UShort; above 4: marks of
//                                                the file take 8 bytes, and
//                                                8 zero bytes follow here
//       26    4 database ID                      ID
//       30   14 the format's own block (runtime/VorFormat.h): header length,
//               versions-stored flag, indexes per class, ID size, tag size,
//               class entries per node, three flags; 20 bytes in 0x500 and
//               0x501, where two of the flags are 4-byte IDs
//
// So a 0x600 header is 44 bytes with 4-byte marks and 52 with 8-byte ones;
// a 0x500 header ends at offset 50.
//
// A file shorter than the header area has no header. A version word whose
// upper 16 bits are 0x0301 reads as 0x301. Anything else the reader cannot
// take is a header error ("OS Error!", -3): a version that is none of the
// seven, a mark size the input format does not read (8-byte marks under a
// format of 4-byte ones, or the other way round), a format block that runs
// past the header area.
#ifndef VOR_DATABASE_FILE_VORDATABASEHEADER_H
#define VOR_DATABASE_FILE_VORDATABASEHEADER_H

#include "runtime/VorTypes.h"

// Bytes of the items every version has.
constexpr VorMark kVorShortHeaderLength = 24;
// The first version with the extended items.
constexpr VorULong kVorFirstExtendedHeader = 0x500;

// The version a stored version word stands for (the 0x0301 rule).
VorULong VorHeaderVersion(VorULong stored);
// Whether `version` is one of the seven database versions.
bool VorIsDatabaseVersion(VorULong version);

#endif  // VOR_DATABASE_FILE_VORDATABASEHEADER_H
