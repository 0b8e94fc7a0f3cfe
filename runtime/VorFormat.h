// VorFormat.h: the description of one layout of a database file.
//
// Code that reads or writes stored records never tests version numbers by
// hand; it asks the stream's input or output CVorFormat. A format says which
// engine layout version and which application user format apply, how many
// bytes marks, IDs and tags take in the file and which optional items stored
// records carry. Formats are made by the current format manager
// (runtime/VorFormatMgr.h); whoever asks for one owns it.
//
// The format's own block, stored at the end of the file header, holds nine
// items, each written through the stream's typed writer under kVorNullTag.
// In a database file (little-endian numbers, no tag bytes) it is 14 bytes:
//
//   offset size item
//        0    2 header length (low 16 bits)          UShort
//        2    1 objects have version                 Boolean (0xFF / 0)
//        3    2 indexes per class                    UShort
//        5    2 ID size (low 16 bits)                UShort
//        7    2 tag size (low 16 bits)               UShort
//        9    2 class entries per node (low 16 bits) UShort
//       11    1 sets have element class              Boolean
//       12    1 sets have order                      Boolean
//       13    1 sets have node class                 Boolean
//
// Files of format version 0x5FF and below hold items 7 and 9 as 4-byte IDs
// (non-zero = true), which makes their block 20 bytes long. The user format,
// the format version, the mark size, the entries per tree node and the
// use-fruit-count flag are not part of the block. readObject/writeObject are
// defined on the storage side (storage/VorValueStreams.cpp), so that this
// layer never includes storage/.
#ifndef VOR_RUNTIME_VORFORMAT_H
#define VOR_RUNTIME_VORFORMAT_H

#include "runtime/VorTypes.h"

class CVorStream;
class CVorTagMap;

// Format versions of database files. Every version up to kVorLastOldFormat is
// an old layout that is converted on open; kVorCurrentFormat is the only one
// written.
constexpr VorULong kVorCurrentFormat = 0x600;
constexpr VorULong kVorLastOldFormat = 0x5FF;

class CVorFormat {
 public:
  // Arguments in this order: user format, format version, objects have
  // version, sets have element class, sets have order, sets have node class,
  // class entries per node, indexes per class, mark size, ID size, tag size.
  // Tags per order become 4, entries per tree node 32, header length 256, the
  // tag map null, and use-fruit-count is copied from FUseFruitCount.
  CVorFormat(VorULong userFormat, VorULong formatVersion, bool objectsHaveVersion,
             bool setsHaveElementClass, bool setsHaveOrder, bool setsHaveNodeClass,
             VorULong classEntriesPerNode, VorUShort indexesPerClass, VorLong markSize,
             VorLong idSize, VorLong tagSize);
  // Virtual so that callers may delete a format a manager subclass made.
  virtual ~CVorFormat() = default;

  // Reads the format block into this format. Which items are 4-byte IDs
  // depends on fFormatVersion, which the caller sets before reading.
  // Errors of the stream pass through.
  virtual void readObject(CVorStream* stream);
  // Writes the 14-byte format block (see the layout above).
  virtual void writeObject(CVorStream* stream);
  // Compares the (format version, user format) pairs, both unsigned: 6 when
  // this format's version or user format is greater than the other's, 2 when
  // both are equal, otherwise 1.
  virtual VorLong compareClasses(CVorFormat* other) const;
  // Index layouts never differ between formats: always 2.
  virtual VorLong compareIndices(CVorFormat* other) const;

  // Set by the application before formats are made: tree nodes of files of
  // versions 0x500 to 0x5FF then carry a stored fruit count.
  static bool FUseFruitCount;

  VorULong fUserFormat;          // the application's own data version
  VorULong fFormatVersion;       // engine layout version, 0x200 .. 0x600
  bool fUseFruitCount;           // copy of FUseFruitCount when made
  bool fSetsHaveElementClass;    // a stored set carries its element class ID
  bool fSetsHaveOrder;           // a stored set carries its sort order
  bool fSetsHaveNodeClass;       // a stored set carries its node class ID
  bool fObjectsHaveVersion;      // the version member takes 4 bytes (else 0)
  VorULong fClassEntriesPerNode; // class-catalogue entries per node (16)
  VorUShort fIndexesPerClass;    // index descriptions per class entry (8)
  VorLong fTagsPerOrder;         // member tags stored per sort order (4)
  VorLong fMarkSize;             // bytes of a mark; above 4 marks take 8
  VorLong fIDSize;               // bytes of an object or class ID reference
  VorLong fTagSize;              // bytes of a member tag
  // Entries per tree node of the layout (32 in every format the manager
  // makes). Only compared when the database decides whether its trees need
  // converting; it is not stored in the format block.
  VorLong fEntriesPerNode;
  VorLong fHeaderLength;         // bytes reserved for the file header (256)
  CVorTagMap* fTagMap;           // the file's own tag translation, or null
};

#endif  // VOR_RUNTIME_VORFORMAT_H
