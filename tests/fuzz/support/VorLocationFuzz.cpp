// VorLocationFuzz.cpp: reading a stored file location from outside bytes.
#include "tests/fuzz/support/VorLocationFuzz.h"

#include <cstring>
#include <string>

#include "database/locations/VorFileLocation.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorIOState.h"
#include "tests/fuzz/support/VorFuzzFile.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "text/VorString.h"

namespace {

// Reads a file location from a memory file built from the input, rebuilds its native path, then
// writes the location past the file's end and reads it back to compare. The seams supply the
// stream and the file space: none while the outside bytes are read, then a region after the old
// end for the rewrite. Objects and stream live in an inner block, so the memory count can be
// compared once they are gone. VorFuzzLocationFile uses the same helpers to produce valid input.
constexpr VorMark kRecordMark = 16;
constexpr size_t kRoom = 512;

// `holder` owns the location; the returned pointer is good only while the holder keeps it.
CVorFileLocation* NewLocation(TVorSwizzler<CVorFileLocation>& holder, VorTestDatabase& database, VorMark mark) {
  holder = new CVorFileLocation;
  holder->setParent(&database);
  holder->setID(7);
  holder->setMark(mark);
  return holder.get();
}

// The cursor lasts for this call only. When readObject throws, unwinding destroys it, and
// VorFuzzSurvives then checks that no cursor is left entered.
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
  VorFuzzFileSeams seams;
  VorFuzzFileSeams::FNextSpace = 0;
  // Taken before the inner block and compared after it, so a block still held by the stream, the
  // database or a location shows up as a difference.
  VorLong used = CVorRecyclable::FCacheUsed;
  int result = 0;
  {
    VorFuzzFormat format(data[0]);
    CVorMemoryContainerStream stream;
    VorFuzzFileFromInput(stream, format, data, size);
    VorTestDatabase database;
    TVorSwizzler<CVorFileLocation> holder;
    CVorFileLocation* location = NewLocation(holder, database, kRecordMark);
    std::string native;
    // The path is rebuilt only if the record was read; a failure in either step leaves the result
    // at 0 and skips the checks.
    if (VorFuzzSurvives([&] { Read(&stream, location, kRecordMark); }) &&
        VorFuzzSurvives([&] { native = Native(location); })) {
      result = 1;
      VorFuzzCheck(location->isConsistent());
      VorFuzzCheck(native.size() <= 254);
      CVorString universal;
      // The prefix takes 7 characters, so a native path of up to 247 must give a universal path
      // within 254. From 248 on a failure is accepted, and the text is not compared.
      VorFuzzCheck(VorFuzzSurvives([&] { location->getUniversalPath(universal); }) || native.size() > 254 - 7);
      // The universal path is empty (and so is the native one) or "file://"
      // and the native path.
      const std::string text = static_cast<const char*>(universal);
      if (native.size() <= 254 - 7) VorFuzzCheck(text.empty() ? native.empty() : text == "file://" + native);
      // Written back after the file's end (the bytes dirty again, given a
      // new place there) and read again: the same fields, the same path.
      VorMark end = stream.getLength();
      stream.fFile.resize(end + kRoom, 0);
      // The stream has to know the new length, since bytes written past a file's length never
      // reach it. With an old end of 100, the record goes to 100, the path's bytes start at 164
      // and the file ends at 612.
      stream.setLengths(end + kRoom, end + kRoom);
      VorFuzzFileSeams::FNextSpace = end + 64;
      VorFuzzCheck(VorFuzzSurvives([&] {
        location->setPathName(CVorString(native.c_str()));
        location->setMark(end);
        Write(&stream, location, end);
        stream.flush(false);
      }));
      TVorSwizzler<CVorFileLocation> againHolder;
      CVorFileLocation* again = NewLocation(againHolder, database, end);
      // These bytes were written by the engine, so a failure that was acceptable for the input is
      // a broken invariant here.
      VorFuzzCheck(VorFuzzSurvives([&] { Read(&stream, again, end); }));
      VorFuzzCheck(again->getType() == location->getType());
      VorFuzzCheck(again->getMatchDatabaseID() == location->getMatchDatabaseID());
      VorFuzzCheck(again->getCloseAction() == location->getCloseAction());
      VorFuzzCheck(again->getTargetDatabaseID() == location->getTargetDatabaseID());
      VorFuzzCheck(again->getPathType() == location->getPathType());
      std::string reread;
      VorFuzzCheck(VorFuzzSurvives([&] { reread = Native(again); }));
      VorFuzzCheck(reread == native);
    }
    // The location is released while its stream is still open; `location` must not be used after
    // this.
    holder = nullptr;
    stream.close();
    // The static outlives the block, so it must not keep pointing at a stream that is about to be
    // destroyed.
    VorFuzzFileSeams::FStream = nullptr;
  }
  VorFuzzCheck(CVorRecyclable::FCacheUsed == used);
  return result;
}

std::vector<uint8_t> VorFuzzLocationFile(uint8_t formatByte, const char* path) {
  CVorScopedBlockQueue queue(4);
  VorFuzzFileSeams seams;
  VorFuzzFormat format(formatByte);
  CVorMemoryContainerStream stream;
  stream.setFile(std::vector<uint8_t>(1024, 0));
  stream.setOutputFormat(&format);
  VorFuzzFileSeams::FStream = &stream;
  // The record stands at 16 and the path's bytes are handed out from 64 on, so after the write
  // this value marks the end of what was stored.
  VorFuzzFileSeams::FNextSpace = 64;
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
    // One format byte, then the file from mark 16, the layout VorFuzzFileFromInput expects. If the
    // path takes 24 bytes, the next space is 88 and the result has 1 + 72 bytes. The fill value
    // matters only for the first byte, as the copy overwrites the rest.
    bytes.assign(1 + VorFuzzFileSeams::FNextSpace - kRecordMark, formatByte);
    std::memcpy(bytes.data() + 1, stream.fFile.data() + kRecordMark, VorFuzzFileSeams::FNextSpace - kRecordMark);
  }
  stream.close();
  VorFuzzFileSeams::FStream = nullptr;
  return bytes;
}
