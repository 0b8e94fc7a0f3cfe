// VorDamagedFileSupport.h: damaged database files made from files that the
// public API writes, for the tests of what a damaged file must never do
// (crash, lose a commit silently, hide objects).
//
//   VorWriteSampleFile  a current file of the scenario's classes (A, B below
//                       A, C), objects in each with values and blobs, and a
//                       Long index on C's Value; some objects removed and
//                       committed again, so that the free list holds
//                       extents. Answers what the file holds.
//   VorStoredEntry      where a class entry's items lie in the file's bytes
//                       (the current layout, 4-byte marks): found by its ID,
//                       Object Count, Subclasses Mark and first index Mark,
//                       which the engine reports for the open file
//   VorStoredExtents    the free list's root leaf: its mark and extents
//
// Patch the bytes with VorPatch32 and write them back (VorWriteFile).
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORDAMAGEDFILESUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORDAMAGEDFILESUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "database/support/VorDatabaseTestSupport.h"
#include "database/support/VorScenarioSupport.h"

// The sample file at `path`; `perClass` objects in each class.
VorScenarioModel VorWriteSampleFile(const std::string& path, int perClass);

struct VorStoredEntry {
  size_t at = 0;                 // offset of the entry's ID in the file
  VorMark subclassesMark = 0;
  std::vector<VorMark> indexMarks;
  std::vector<size_t> slotsAt;   // offset of each index slot (its Mark)

  size_t subclassesMarkAt() const { return at + 17; }
  size_t ownerIDAt(size_t slot) const { return slotsAt[slot] + 8; }
};

// The entry of `classID` in the file at `path` (opened read-only here).
VorStoredEntry VorFindStoredEntry(const std::string& path, VorClassID classID);

struct VorStoredExtents {
  VorMark leafMark = 0;
  std::vector<std::pair<VorMark, VorULong>> extents;  // mark, length
  size_t at(const VorHeaderBytes& bytes, size_t extent) const;  // offset of its Mark
};
VorStoredExtents VorFindFreeExtents(const std::string& path);

uint32_t VorGet32(const VorHeaderBytes& bytes, size_t at);
void VorPatch32(VorHeaderBytes& bytes, size_t at, uint32_t value);

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORDAMAGEDFILESUPPORT_H
