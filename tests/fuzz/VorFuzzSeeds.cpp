// VorFuzzSeeds.cpp: writes the seed inputs of the database targets with the
// engine itself, so that the fuzzers start from real files:
//   VorDatabaseOpen/   the scenario's files after its first and its second
//                      commit, each once for reading only and once for
//                      reading and writing (the first byte of an input)
//   VorDatabaseModel/  step sequences that add, change, remove, commit,
//                      revert and reopen
//   VorWholeFile/      files of classes with Long and String indexes, a
//                      subclass, texts, blobs and sets after one and after
//                      two commits, and one with its next ID below its IDs
// Usage: VorFuzzSeeds <corpus folder>   (tests/fuzz/corpus)
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "database/support/VorScenarioSupport.h"
#include "tests/fuzz/support/VorWholeFileFuzz.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Write(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The scenario's file after its steps up to and including `last`.
Bytes ScenarioFile(const std::string& folder, int objects, VorScenario::Step last) {
  const std::string path = folder + "/seed.db";
  std::remove(path.c_str());
  {
    VorScenario scenario(path, objects);
    for (int s = 0; s <= last; ++s) scenario.run(VorScenario::Step(s));
  }
  Bytes bytes = Read(path);
  std::remove(path.c_str());
  return bytes;
}

void WriteOpenSeeds(const std::string& corpus) {
  const std::string folder = corpus + "/VorDatabaseOpen";
  mkdir(folder.c_str(), 0777);
  char scratch[] = "/tmp/vor-seeds-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return;
  struct Seed {
    const char* name;
    VorScenario::Step last;
  } seeds[] = {{"added", VorScenario::kCloseAdded}, {"changed", VorScenario::kCloseChanged}};
  for (const Seed& seed : seeds) {
    Bytes file = ScenarioFile(scratch, 3, seed.last);
    for (uint8_t how : {0, 1}) {
      Bytes input{how};
      input.insert(input.end(), file.begin(), file.end());
      Write(folder + "/scenario-" + seed.name + (how ? "-readwrite" : "-readonly"), input);
    }
  }
  rmdir(scratch);
}

void WriteModelSeeds(const std::string& corpus) {
  const std::string folder = corpus + "/VorDatabaseModel";
  mkdir(folder.c_str(), 0777);
  // Steps: 0 add (class, value 2 bytes, blob length 2 bytes, seed), 1 change
  // (which, value, blob length, seed), 2 remove (which), 3 commit,
  // 4 revert, 5 close and open.
  const Bytes addCommitReopen{0, 0, 1, 0, 10, 0, 7, 0, 1, 2, 0, 0, 200, 19, 9, 0, 2, 3, 0, 0, 0, 0,
                              3, 5};
  const Bytes changeRemoveRevert{0, 0, 5, 0, 40, 0, 1, 0, 1, 6, 0, 80, 0, 2, 3, 1, 0, 9, 0, 44, 1, 3,
                                 2, 1, 4, 1, 1, 7, 0, 0, 0, 0, 3, 5, 2, 0, 3, 5};
  const Bytes manyAdds{0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 2, 0, 2, 0, 2, 0, 2, 2, 0, 3, 0, 3, 0, 3,
                       0, 0, 4, 0, 4, 0, 4, 3, 0, 1, 5, 0, 5, 0, 5, 4, 0, 2, 6, 0, 6, 0, 6, 3, 5};
  Write(folder + "/add-commit-reopen", addCommitReopen);
  Write(folder + "/change-remove-revert", changeRemoveRevert);
  Write(folder + "/many-adds", manyAdds);
}

void WriteWholeFileSeeds(const std::string& corpus) {
  const std::string folder = corpus + "/VorWholeFile";
  mkdir(folder.c_str(), 0777);
  char scratch[] = "/tmp/vor-seeds-XXXXXX";
  if (mkdtemp(scratch) == nullptr) return;
  VorWriteWholeFileSeeds(folder, scratch);
  rmdir(scratch);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  WriteOpenSeeds(argv[1]);
  WriteModelSeeds(argv[1]);
  WriteWholeFileSeeds(argv[1]);
  return 0;
}
