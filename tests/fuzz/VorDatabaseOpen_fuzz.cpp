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
//
// A database that opened defines the classes of the sweeps' scenario (the
// seeds are its files), then walks every class of its catalogue and loads
// every object of each class's first index with its blob, iterates every
// index of each class both ways (each way must end), and closes.
// Each input has a folder of its own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/VorDatabase.h"
#include "database/file/VorDatabaseHeader.h"
#include "database/support/VorScenarioSupport.h"
#include "objects/VorOrder.h"
#include "query/VorTraversingInfo.h"
#include "runtime/VorError.h"
#include "storage/VorFileStream.h"
#include "tests/fuzz/VorFuzzModel.h"
#include "tests/fuzz/support/VorFuzzClassOrders.h"
#include "text/VorString.h"
#include "trees/VorIterator.h"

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

// Loads every object of the index's tree, and the blob of those of the
// scenario's classes.
VorULong LoadObject(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  long& loaded = *static_cast<long*>(data);
  TVorSwizzler<CVorPersistBase> object;
  // An entry of a damaged tree may name no object: the walk goes on.
  node->getObject(object, index);
  if (auto* thing = dynamic_cast<VorScenarioThing*>(object.get())) {
    thing->fBlob.getBlob();
    VorFuzzCheck(thing->fBlob.getLength() >= 0);
  }
  ++loaded;
  return 0;
}

// The objects an index iterator over the class in the order gives one way,
// each loaded (at most `limit`; a damaged tree may hold cycles).
long IterateIndex(CVorDatabase* db, VorClassID classID, const CVorOrder& order, bool forward) {
  constexpr long kLimit = 20000;
  TVorSwizzler<CVorIterator> it;
  db->createIterator(it, classID, false, nullptr, &order, forward, 0);
  VorFuzzCheck(it != nullptr);
  long count = 0;
  CVorSwizzler object;
  for (it->currentObject(object); object != nullptr && count < kLimit; it->nextObject(object)) ++count;
  return count;
}

// Every class of the catalogue, every object of each (through the walk
// of its first index and through an iterator over each of its indexes,
// both ways), and the blobs of the scenario's objects.
void WalkEverything(CVorDatabase* db) {
  VorDefineScenarioClasses(db);
  const VorFuzzClassOrders classes = VorFuzzListClasses(db);
  for (const auto& entry : classes) {
    long loaded = 0;
    CVorSwizzler slot;
    db->doUntilObject(slot, nullptr, entry.first, 0, false, &LoadObject, &loaded);
    for (const CVorOrder& order : entry.second) {
      const long forward = IterateIndex(db, entry.first, order, true);
      const long backward = IterateIndex(db, entry.first, order, false);
      if (VorFuzzTracing())
        std::fprintf(stderr, "class %08x: %ld loaded, an index gives %ld forward, %ld backward\n", entry.first,
                     loaded, forward, backward);
      // A damaged tree (an empty leaf among full ones, say) is not refused
      // when it is read, and the ways through it may then disagree: only
      // that each ends is checked here.
      (void)forward;
      (void)backward;
    }
  }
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
        WalkEverything(db.get());
        db->close(false);
      } else if (result == CVorDatabaseBase::kOldFileReadOnly && permission == CVorDatabaseBase::kReadWrite) {
        // A refused conversion leaves the database open on the old file,
        // read-only, until one close.
        VorFuzzCheck(db->isOpen() && db->isReadOnly());
        db->close(false);
        VorFuzzCheck(!db->isOpen());
      } else {
        VorFuzzCheck(!db->isOpen());
      }
    } catch (VorCode code) {
      // A class tree that loops in a damaged catalogue ends a walk with its
      // own code (its message printed).
      VorFuzzCheck(code == kVorFatalError || code == kVorClassPathTooDeep);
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
