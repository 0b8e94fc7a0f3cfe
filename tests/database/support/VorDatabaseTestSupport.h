// VorDatabaseTestSupport.h: database files written byte by byte, and a
// database that counts its destructions.
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORDATABASETESTSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORDATABASETESTSUPPORT_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/VorDatabase.h"
#include "runtime/VorFormat.h"
#include "storage/VorContainerStream.h"

using VorHeaderBytes = std::vector<uint8_t>;

inline void VorPut16(VorHeaderBytes& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void VorPut32(VorHeaderBytes& out, uint32_t v) {
  VorPut16(out, v & 0xFFFF);
  VorPut16(out, v >> 16);
}

// What a header holds, written the way the file keeps it.
struct VorHeaderFields {
  uint32_t userFormat = 0;
  uint32_t freeListMark = 0;
  uint32_t catalogueMark = 0;
  uint32_t classCount = 0;
  int32_t nextID = 1;
  uint32_t version = 0x600;
  uint16_t markSize = 4;
  int32_t databaseID = 0;
};

// The header bytes: six items, then for 0x500 and later the mark size, the
// wide-mark filler, the database ID and the format block of the default
// format (20 bytes in 0x500/0x501, 14 from 0x600 on).
inline VorHeaderBytes VorHeaderOf(const VorHeaderFields& f) {
  VorHeaderBytes out;
  VorPut32(out, f.userFormat);
  VorPut32(out, f.freeListMark);
  VorPut32(out, f.catalogueMark);
  VorPut32(out, f.classCount);
  VorPut32(out, uint32_t(f.nextID));
  VorPut32(out, f.version);
  uint32_t version = (f.version >> 16) == 0x0301 ? 0x301 : f.version;
  if (version < 0x500) return out;
  VorPut16(out, f.markSize);
  if (f.markSize > 4) {
    VorPut32(out, 0);
    VorPut32(out, 0);
  }
  VorPut32(out, uint32_t(f.databaseID));
  bool old = version < 0x600;
  VorPut16(out, 256);  // header length
  out.push_back(0xFF);  // versions stored
  VorPut16(out, 8);     // indexes per class
  VorPut16(out, 4);     // ID size
  VorPut16(out, 4);     // tag size
  VorPut16(out, 16);    // class entries per node
  if (old) VorPut32(out, 1); else out.push_back(0xFF);
  out.push_back(0xFF);
  if (old) VorPut32(out, 1); else out.push_back(0xFF);
  return out;
}

// Writes `bytes` to `path`, padded with zeros to `length` bytes.
inline void VorWriteFile(const std::string& path, VorHeaderBytes bytes, size_t length) {
  if (bytes.size() < length) bytes.resize(length, 0);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline VorHeaderBytes VorReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return VorHeaderBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A database that counts how often it was destroyed.
class CVorCountedDatabase : public CVorDatabase {
 public:
  explicit CVorCountedDatabase(int* destroyed) : fDestroyed(destroyed) {}
  ~CVorCountedDatabase() noexcept(false) override { ++*fDestroyed; }

 private:
  int* fDestroyed;
};

// Gives the database's file stream a copy of its output format whose
// objects keep no version (every node is then written again by a convert)
// and converts the file into it.
inline void VorConvertToUnversionedObjects(CVorDatabase* db) {
  CVorContainerStream* stream = db->getFileStream();
  CVorFormat* before = stream->getOutputFormat();
  auto* out = new CVorFormat(*before);
  out->fObjectsHaveVersion = false;
  stream->setOutputFormat(out);
  if (before != stream->getInputFormat()) delete before;
  db->convert();
}

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORDATABASETESTSUPPORT_H
