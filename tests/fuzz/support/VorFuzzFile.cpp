// VorFuzzFile.cpp: the fuzz bodies' file seams and checks.
#include "tests/fuzz/support/VorFuzzFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/storage/support/VorMemoryContainerStream.h"

// Replaces the database and free-list seams for a fuzz body's scope and supplies its memory file
// and its aborting check. The installed lambdas reach the stream and the next free mark through
// these two statics, so nested scopes would share both. The destructor restores the seams but not
// the statics, so a caller resets them itself.
CVorMemoryContainerStream* VorFuzzFileSeams::FStream = nullptr;
VorMark VorFuzzFileSeams::FNextSpace = 0;

VorFuzzFileSeams::VorFuzzFileSeams() : fDatabase(VorGetDatabaseSeams()), fFreeList(VorGetFreeListSeams()) {
  VorDatabaseSeams& database = VorGetDatabaseSeams();
  // The initialisers above have already copied the old table. Emptying it here leaves only the two
  // seams set below, whereas the free list keeps its other seams.
  database = VorDatabaseSeams{};
  database.objectChanged = [](CVorDatabase*, CVorPersistBase*, unsigned char) {};
  database.getFileStream = [](CVorDatabase*) -> CVorContainerStream* { return FStream; };
  VorFreeListSeams& freeList = VorGetFreeListSeams();
  freeList.getSpace = [](CVorDatabase*, VorLong length) -> VorMark {
    if (FNextSpace == 0) return 0;
    VorMark mark = FNextSpace;
    // Rounds up to a multiple of 8: a length of 20 at mark 64 moves the next mark to 88.
    FNextSpace += VorMark((length + 7) & ~7);
    return mark;
  };
  freeList.freeSpace = [](CVorDatabase*, VorMark, VorLong) {};
}

VorFuzzFileSeams::~VorFuzzFileSeams() {
  VorGetDatabaseSeams() = fDatabase;
  VorGetFreeListSeams() = fFreeList;
}

void VorFuzzFileFromInput(CVorMemoryContainerStream& stream, CVorFormat& format, const uint8_t* data,
                          size_t size) {
  constexpr size_t kFrom = 16;
  // The guard keeps size - 1 from wrapping at size 0; sizes 0 and 1 both give 16 zero bytes.
  std::vector<uint8_t> file(kFrom + (size > 0 ? size - 1 : 0), 0);
  if (size > 1) std::memcpy(file.data() + kFrom, data + 1, size - 1);
  stream.setFile(file);
  stream.setInputFormat(&format);
  stream.setOutputFormat(&format);
  VorFuzzFileSeams::FStream = &stream;
}

void VorFuzzCheckAt(bool invariant, const char* file, int line) {
  if (invariant) return;
  std::fprintf(stderr, "%s:%d: invariant broken\n", file, line);
  std::abort();
}
