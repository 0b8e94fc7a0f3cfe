// VorDatabaseOpen_fuzz.cpp: a file of arbitrary bytes opened as a database.
//
// The input: a byte choosing how the file is opened (bit 0: read and write,
// else read only; bit 1: with the create flag; bit 2: probe the version
// first), then the file's bytes. Each input runs in a directory of its own.
// Opening must answer 0, -3 (a file that is no database) or -84 (an old
// file read only, or one whose copy failed), or fail with the engine's
// fatal error; a database that opened holds a version it knows. Whatever
// happens, the file on disk keeps its bytes unless it was too short to hold
// a header and the create flag let the database give it one (its length
// may then grow; the bytes it had stay), or it was opened read and write
// with a header of the current version, whose trees the open converts into
// the output format and commits when the two formats differ, or with a
// header of an old version: its conversion either leaves the file as it
// was, or moves it to ".old" and puts a current file in its place. No
// ".tmp6" copy is left behind.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "database/VorDatabase.h"
#include "database/VorDatabaseHeader.h"
#include "runtime/VorError.h"
#include "storage/VorFileStream.h"
#include "tests/fuzz/VorFuzzModel.h"
#include "text/VorString.h"

namespace {

// A new directory for one input.
std::string FuzzDirectory() {
  char pattern[] = "/tmp/vor-fuzz-open-XXXXXX";
  if (mkdtemp(pattern) == nullptr) VorFuzzCheck(false);
  return pattern;
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

uint32_t VersionOf(const VorBytes& bytes) {
  return VorHeaderVersion(uint32_t(bytes[20]) | uint32_t(bytes[21]) << 8 | uint32_t(bytes[22]) << 16 |
                          uint32_t(bytes[23]) << 24);
}

VorBytes ReadBack(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return VorBytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVorFuzzInput in(data, size);
  uint8_t how = in.byte();
  VorBytes bytes = in.rest();
  const std::string directory = FuzzDirectory();
  const std::string path = directory + "/db";
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  VorLong permission = (how & 1) ? CVorDatabaseBase::kReadWrite : CVorDatabaseBase::kReadOnly;
  bool create = (how & 2) != 0;
  {
    TVorSwizzler<CVorDatabase> db(new CVorDatabase());
    CVorString spec(path.c_str());
    try {
      db->setFileSpec(spec);
      if (how & 4) {
        bool known = db->isVorDB(0, 0);
        VorFuzzCheck(!db->isOpen());
        if (known) VorFuzzCheck(VorIsDatabaseVersion(db->getFileVersion()) || bytes.size() < 256);
      }
      VorLong result = db->open(spec, permission, create);
      VorFuzzCheck(result == 0 || result == kVorFatalError || result == CVorDatabaseBase::kOldFileReadOnly);
      if (result == 0) {
        VorFuzzCheck(db->isOpen());
        VorFuzzCheck(VorIsDatabaseVersion(db->getFileVersion()));
        db->close(false);
      } else {
        VorFuzzCheck(!db->isOpen());
      }
    } catch (VorCode code) {
      VorFuzzCheck(code == kVorFatalError);
      if (db->isOpen()) db->fileStream()->setOpenCount(1);
    }
    // Releasing a database that is still open closes it, and that close
    // meets the same damaged file the open failed on: it may fail alike.
    try {
      db = nullptr;
    } catch (VorCode code) {
      VorFuzzCheck(code == kVorFatalError);
    }
  }
  VorBytes after = ReadBack(path);
  const bool readWrite = (how & 1) != 0 && bytes.size() >= 256;
  const uint32_t version = bytes.size() >= 256 ? VersionOf(bytes) : 0;
  const bool old = readWrite && VorIsDatabaseVersion(version) && version <= 0x5FF;
  VorFuzzCheck(!Exists(path + ".tmp6"));
  if (old && Exists(path + ".old")) {
    VorFuzzCheck(ReadBack(path + ".old") == bytes);
    VorFuzzCheck(after.size() >= 256 && VersionOf(after) == 0x600);
  } else if (readWrite && version == 0x600) {
    VorFuzzCheck(after.size() >= 256);
  } else if (bytes.size() >= 256 || !create) {
    VorFuzzCheck(after == bytes);
  } else {
    VorFuzzCheck(after.size() >= bytes.size());
    VorFuzzCheck(VorBytes(after.begin(), after.begin() + long(bytes.size())) == bytes);
  }
  for (const char* suffix : {"", ".old", ".tmp6"}) std::remove((path + suffix).c_str());
  rmdir(directory.c_str());
  return 0;
}
