// VorLocationFuzz.cpp: reading a stored file location from outside bytes.
#include "tests/fuzz/support/VorLocationFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "database/VorFileLocation.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorFreeListSeams.h"
#include "runtime/VorFormat.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "text/VorString.h"

namespace {

constexpr VorMark kRecordMark = 16;
constexpr size_t kRoom = 512;

struct FuzzFormat : CVorFormat {
  explicit FuzzFormat(uint8_t byte)
      : CVorFormat(0, 0x600, false, true, true, true, 16, 8, (byte & 1) ? 8 : 4, 4, 4) {}
};

// The run's file stream, and file space handed out after gNextSpace (none
// while it is 0).
CVorMemoryContainerStream* gStream = nullptr;
VorMark gNextSpace = 0;

class SeamScope {
 public:
  SeamScope() : fDatabase(VorGetDatabaseSeams()), fFreeList(VorGetFreeListSeams()) {
    VorDatabaseSeams& database = VorGetDatabaseSeams();
    database = VorDatabaseSeams{};
    database.objectChanged = [](CVorDatabase*, CVorPersistBase*, unsigned char) {};
    database.getFileStream = [](CVorDatabase*) -> CVorContainerStream* { return gStream; };
    VorGetFreeListSeams().getSpace = [](CVorDatabase*, VorLong length) -> VorMark {
      if (gNextSpace == 0) return 0;
      VorMark mark = gNextSpace;
      gNextSpace += VorMark((length + 7) & ~7);
      return mark;
    };
    VorGetFreeListSeams().freeSpace = [](CVorDatabase*, VorMark, VorLong) {};
  }
  ~SeamScope() {
    VorGetDatabaseSeams() = fDatabase;
    VorGetFreeListSeams() = fFreeList;
  }

 private:
  VorDatabaseSeams fDatabase;
  VorFreeListSeams fFreeList;
};

void CheckAt(bool invariant, int line) {
  if (invariant) return;
  std::fprintf(stderr, "VorLocationFuzz.cpp:%d: invariant broken\n", line);
  std::abort();
}
#define Check(invariant) CheckAt(invariant, __LINE__)

// Runs `step`; a failure must be the engine's fatal one and leave no
// cursor entered. Answers whether the step ended normally.
template <class Step>
bool Survives(Step step) {
  try {
    step();
  } catch (int code) {
    Check(code == -3);
    Check(CVorIOState::FIOState == nullptr);
    return false;
  }
  return true;
}

CVorFileLocation* NewLocation(TVorSwizzler<CVorFileLocation>& holder, VorTestDatabase& database, VorMark mark) {
  holder = new CVorFileLocation;
  holder->setParent(&database);
  holder->setID(7);
  holder->setMark(mark);
  return holder.get();
}

void Read(CVorContainerStream* stream, CVorFileLocation* location, VorMark mark) {
  CVorIOFocus cursor(stream, mark, kVorIORead);
  location->readObject(stream, kVorObjectStreamTag);
}

void Write(CVorContainerStream* stream, CVorFileLocation* location, VorMark mark) {
  CVorIOFocus cursor(stream, mark, kVorIOWrite);
  location->writeObject(stream, kVorObjectStreamTag);
}

std::string Native(const CVorFileLocation* location) {
  CVorString path;
  location->getPathName(path);
  return static_cast<const char*>(path);
}

}  // namespace

int VorFuzzLocationRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CVorScopedBlockQueue queue(4);
  SeamScope seams;
  gNextSpace = 0;
  VorLong used = CVorRecyclable::FCacheUsed;
  int result = 0;
  {
    FuzzFormat format(data[0]);
    std::vector<uint8_t> file(kRecordMark + size - 1, 0);
    if (size > 1) std::memcpy(file.data() + kRecordMark, data + 1, size - 1);
    CVorMemoryContainerStream stream;
    stream.setFile(file);
    stream.setInputFormat(&format);
    stream.setOutputFormat(&format);
    gStream = &stream;
    VorTestDatabase database;
    TVorSwizzler<CVorFileLocation> holder;
    CVorFileLocation* location = NewLocation(holder, database, kRecordMark);
    std::string native;
    if (Survives([&] { Read(&stream, location, kRecordMark); }) &&
        Survives([&] { native = Native(location); })) {
      result = 1;
      Check(location->isConsistent());
      Check(native.size() <= 254);
      CVorString universal;
      Check(Survives([&] { location->getUniversalPath(universal); }) || native.size() > 254 - 7);
      // The universal path is empty (and so is the native one) or "file://"
      // and the native path.
      const std::string text = static_cast<const char*>(universal);
      if (native.size() <= 254 - 7) Check(text.empty() ? native.empty() : text == "file://" + native);
      // Written back after the file's end (the bytes dirty again, given a
      // new place there) and read again: the same fields, the same path.
      VorMark end = stream.getLength();
      stream.fFile.resize(end + kRoom, 0);
      stream.setLengths(end + kRoom, end + kRoom);
      gNextSpace = end + 64;
      Check(Survives([&] {
        location->setPathName(CVorString(native.c_str()));
        location->setMark(end);
        Write(&stream, location, end);
        stream.flush(false);
      }));
      TVorSwizzler<CVorFileLocation> againHolder;
      CVorFileLocation* again = NewLocation(againHolder, database, end);
      Check(Survives([&] { Read(&stream, again, end); }));
      Check(again->getType() == location->getType());
      Check(again->getMatchDatabaseID() == location->getMatchDatabaseID());
      Check(again->getCloseAction() == location->getCloseAction());
      Check(again->getTargetDatabaseID() == location->getTargetDatabaseID());
      Check(again->getPathType() == location->getPathType());
      std::string reread;
      Check(Survives([&] { reread = Native(again); }));
      Check(reread == native);
    }
    holder = nullptr;
    stream.close();
    gStream = nullptr;
  }
  Check(CVorRecyclable::FCacheUsed == used);
  return result;
}

std::vector<uint8_t> VorFuzzLocationFile(uint8_t formatByte, const char* path) {
  CVorScopedBlockQueue queue(4);
  SeamScope seams;
  FuzzFormat format(formatByte);
  CVorMemoryContainerStream stream;
  stream.setFile(std::vector<uint8_t>(1024, 0));
  stream.setOutputFormat(&format);
  gStream = &stream;
  gNextSpace = 64;
  std::vector<uint8_t> bytes;
  {
    VorTestDatabase database;
    TVorSwizzler<CVorFileLocation> holder;
    CVorFileLocation* location = NewLocation(holder, database, kRecordMark);
    location->setType(0x54595045u);
    location->setCloseAction(2);
    location->setTargetDatabaseID(31);
    location->setPathName(CVorString(path));
    Write(&stream, location, kRecordMark);
    stream.flush(false);
    bytes.assign(1 + gNextSpace - kRecordMark, formatByte);
    std::memcpy(bytes.data() + 1, stream.fFile.data() + kRecordMark, gNextSpace - kRecordMark);
  }
  stream.close();
  gStream = nullptr;
  return bytes;
}
