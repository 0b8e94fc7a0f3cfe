// VorOldFormatFiles.h: database files of the old format versions (0x200 to
// 0x501), laid down byte by byte.
//
// The engine writes only the current version, so a test that needs an old
// file builds it here from the stored layouts of those versions:
//
//   header        24 bytes (0x200 .. 0x400), or the extended header of
//                 0x500/0x501 (VorHeaderOf); the catalogue root at 256
//   catalogue     one leaf: flags (2), version (4), Entry Count (2), then
//                 per class entry, in class-ID order:
//                   Temporary (1), [0x501: Target and Add Location IDs
//                   (4 + 4)], Subclass Count (1), Index Count (1), ID (4),
//                   Object Count (4), Subclass Mark (4), Locks Mark (4),
//                   then per index slot: Class ID (4, old numbering),
//                   Mark (4), [0x301 and later: Owner ID (4)], one order
//                   tag (4)
//   subclasses    one leaf per class with subclasses: flags, version,
//                 Entry Count, the subclass IDs (4 each)
//   ID index      one leaf per class with objects: flags, version, Entry
//                 Count, then per entry Mark (4) before ID (4)
//   objects       flags (2), version (4) and the fields of the class
//                 (objectFields), each at a multiple of 8
//
// Each class has its built-in ID index (old class ID 7), and a class that
// names a Long member (longIndexTag) a second slot: a Long index (class
// 0x815A00A0, which old files number as today) on that member, one root
// leaf of (ID, value) entries in value-then-ID order, each entry the ID (4)
// then the value (4); its objects' fields are then their Long values. A
// class that names a string member (stringIndexTag) has instead a String
// index (class 0x819400A0, numbered as today) on it: one root leaf of
// entries in text-then-ID order (bytes compared as unsigned), each the ID
// (4) then the text's first 32 characters (32, zeros after a shorter text,
// none after a full one); its objects' fields are then their texts, each
// the member's `stringLength` bytes (zeros after a shorter text).
// Class IDs are in the old numbering: the root persistent class is 1.
// Marks are 4 bytes; every item is little-endian; the free list is empty.
#ifndef VOR_TESTS_DATABASE_SUPPORT_VOROLDFORMATFILES_H
#define VOR_TESTS_DATABASE_SUPPORT_VOROLDFORMATFILES_H

#include <string>
#include <vector>

#include "database/support/VorDatabaseTestSupport.h"

struct VorOldClass {
  VorClassID id = 0;                  // old numbering
  std::vector<VorObjectID> objects;   // the IDs of its objects, ascending
  std::vector<VorClassID> subclasses; // its direct subclasses
  VorClassID indexOwner = 0;          // 0: the class itself (stored from 0x301 on)
  int32_t storedCount = -1;           // the Entry Count its ID-index leaf stores (-1: the true one)
  int32_t storedObjectCount = -1;     // the Object Count its entry stores (-1: the true one)
  uint32_t firstObjectMark = 0;       // not 0: the mark its first ID-index entry stores
  std::vector<uint8_t> objectFields;  // the stored fields of its class, after flags and version
  VorTag longIndexTag = 0;            // not 0: a Long index on this member
  std::vector<int32_t> longValues;    // then each object's value, as `objects` (at most 32)
  VorTag stringIndexTag = 0;          // not 0: a String index on this string member
  uint32_t stringLength = 32;         // that member's length, 1..255
  std::vector<std::string> stringValues;  // then each object's text, as `objects` (at most 32)
};

struct VorOldFile {
  uint32_t version = 0x400;
  int32_t nextID = 1;
  int32_t databaseID = 0;             // stored from 0x500 on
  uint16_t markSize = 4;              // stored from 0x500 on (above 4: 8 zero bytes follow)
  int32_t classCount = -1;            // the header's class count (-1: the true one)
  int32_t catalogueCount = -1;        // the Entry Count the catalogue leaf stores (-1: the true one)
  std::vector<VorOldClass> classes;   // in any order
};

// The bytes of the whole file.
VorHeaderBytes VorOldFileBytes(const VorOldFile& file);

// The old ID of the ID-index class, as a slot of an old file holds it.
constexpr VorLong kVorOldIDIndexClassID = 7;
// The index class of a Long member index.
constexpr VorClassID kVorOldLongIndexClassID = 0x815A00A0u;
// The index class of a String member index.
constexpr VorClassID kVorOldStringIndexClassID = 0x819400A0u;

#endif  // VOR_TESTS_DATABASE_SUPPORT_VOROLDFORMATFILES_H
