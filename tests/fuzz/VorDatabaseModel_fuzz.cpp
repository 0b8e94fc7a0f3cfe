// VorDatabaseModel_fuzz.cpp: a database's life chosen by the input, checked
// against a plain model after every step.
//
// The input is a sequence of steps, one byte each naming the step and the
// bytes after it its arguments: add an object (class, value, blob length,
// and the ID it brings: none, one past the counter, one a removed object
// left free, or one in use, which must be refused), change one (which,
// value, blob length), remove one, commit, revert, close and open again. The database lives in a fresh folder per input,
// with the three classes of the sweeps' scenario. After every step the
// objects the database's indexes hold (read from the file where they are
// not in memory, blobs included) must be exactly the model's: what was
// committed, plus the changes since unless the step threw them away. No
// step may fail: the file is healthy and every request a proper one. The
// object counts of the classes and the next ID must be the model's too. A
// new file holds its header from its create on, before any commit.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "database/VorDatabase.h"
#include "database/support/VorScenarioSupport.h"
#include "runtime/VorError.h"
#include "tests/fuzz/VorFuzzModel.h"
#include "text/VorString.h"

namespace {

constexpr int kMaxSteps = 48;
constexpr size_t kMaxObjects = 120;
const VorClassID kClasses[] = {kVorScenarioA, kVorScenarioB, kVorScenarioC};

// A blob's length, then the seed of its bytes, from the input.
std::string BlobFrom(CVorFuzzInput& in) {
  const uint32_t length = in.below(5000);
  const uint32_t seed = in.byte();
  std::string blob(length, '\0');
  for (uint32_t i = 0; i < length; ++i) blob[i] = char(seed + i * 13);
  return blob;
}

class ModelRun {
 public:
  explicit ModelRun(const std::string& path) : fPath(path) { open(true); }
  ~ModelRun() {
    fHeld.clear();
    if (fDatabase != nullptr) fDatabase->close(false);
    fDatabase = nullptr;
  }

  void step(CVorFuzzInput& in) {
    switch (in.byte() % 6) {
      case 0: add(in); break;
      case 1: change(in); break;
      case 2: remove(in); break;
      case 3:
        trace("commit");
        VorFuzzCheck(fDatabase->commit(0, false, nullptr) == 1);
        fCommitted = fPending;
        fCommittedNext = fNext;
        break;
      case 4:
        trace("revert");
      {
        fHeld.clear();
        // Without a transaction under way a revert resets the database,
        // its own metaclass table included: the classes are defined anew.
        const bool reset = fDatabase->getCurrentTransaction() == nullptr;
        fDatabase->revert(false, nullptr);
        if (reset) VorDefineScenarioClasses(fDatabase.get());
        fPending = fCommitted;
        fNext = fCommittedNext;
      }
        break;
      case 5:
        trace("close and open");
        fHeld.clear();
        VorFuzzCheck(fDatabase->close(false) == 0);
        fDatabase = nullptr;
        fPending = fCommitted;
        fNext = fCommittedNext;
        open(false);
        break;
    }
    check();
  }

 private:
  void open(bool create) {
    fDatabase = new CVorDatabase();
    CVorString file(fPath.c_str());
    VorFuzzCheck(fDatabase->open(file, CVorDatabaseBase::kReadWrite, create) == 0);
    VorDefineScenarioClasses(fDatabase.get());
    (void)create;
  }

  // The database's objects must be the model's; the objects read become
  // the ones the next steps change.
  void check() {
    for (VorClassID classID : kClasses) {
      VorLong count = 0;
      for (const auto& entry : fPending) count += entry.second.classID == classID;
      if (fDatabase->getObjectCount(classID, false) != count) {
        std::fprintf(stderr, "class %x counts %d objects, the model %d\n", classID,
                     fDatabase->getObjectCount(classID, false), count);
        VorFuzzCheck(!"the object count is the model's");
      }
    }
    VorFuzzCheck(fDatabase->getNextObjectID() == fNext);
    fHeld.clear();
    VorScenarioModel found = VorLoadModel(fDatabase.get(), &fHeld);
    if (!(found == fPending)) {
      std::fprintf(stderr, "the database holds %zu objects, the model %zu\n", found.size(), fPending.size());
      for (const auto& entry : fPending) {
        auto at = found.find(entry.first);
        if (at == found.end()) {
          std::fprintf(stderr, "  object %d missing\n", entry.first);
        } else if (!(at->second == entry.second)) {
          std::fprintf(stderr, "  object %d: value %d blob %zu, model value %d blob %zu\n", entry.first,
                       at->second.value, at->second.blob.size(), entry.second.value, entry.second.blob.size());
        }
      }
      VorFuzzCheck(found == fPending);
    }
  }

  VorScenarioThing* pick(CVorFuzzInput& in, VorObjectID* id) {
    if (fHeld.empty()) return nullptr;
    auto at = fHeld.begin();
    std::advance(at, long(in.below(uint32_t(fHeld.size()))));
    *id = at->first;
    return at->second.get();
  }

  void add(CVorFuzzInput& in) {
    VorClassID classID = kClasses[in.below(3)];
    VorLong value = VorLong(in.number(2));
    std::string blob = BlobFrom(in);
    const uint32_t idKind = in.below(8);
    const uint32_t idPick = in.byte();
    if (fPending.size() >= kMaxObjects) return;
    trace("add");
    TVorSwizzler<VorScenarioThing> thing(new VorScenarioThing(classID));
    thing->fValue = value;
    VorSetScenarioBlob(thing.get(), blob);
    VorObjectID given = 0;
    if (idKind == 1) given = fNext + VorObjectID(idPick % 4);
    if (idKind == 2 && !fFreed.empty()) given = fFreed[idPick % fFreed.size()];
    if (idKind == 3 && !fPending.empty()) {
      auto at = fPending.begin();
      std::advance(at, long(idPick % fPending.size()));
      given = at->first;
    }
    if (given != 0) thing->setID(given);
    if (given != 0 && fPending.count(given) != 0) {
      if (VorFuzzTracing()) std::fprintf(stderr, "  ID %d in use\n", given);
      bool refused = false;
      try {
        fDatabase->addObject(thing.get(), false, nullptr);
      } catch (VorCode code) {
        refused = code == kVorFatalError;
      }
      VorFuzzCheck(refused && thing->getMark() == 0);
      return;
    }
    fDatabase->addObject(thing.get(), false, nullptr);
    if (VorFuzzTracing()) std::fprintf(stderr, "  ID %d, blob of %zu\n", thing->getID(), blob.size());
    VorFuzzCheck(thing->getID() != 0 && fPending.count(thing->getID()) == 0);
    VorFuzzCheck(thing->getID() == (given != 0 ? given : fNext));
    if (thing->getID() >= fNext) fNext = thing->getID() + 1;
    fPending[thing->getID()] = {classID, value, blob};
  }

  void change(CVorFuzzInput& in) {
    VorObjectID id = 0;
    VorScenarioThing* thing = pick(in, &id);
    VorLong value = VorLong(in.number(2));
    std::string blob = BlobFrom(in);
    if (thing == nullptr) return;
    trace("change");
    if (VorFuzzTracing()) std::fprintf(stderr, "  ID %d, blob of %zu\n", id, blob.size());
    thing->fValue = value;
    VorSetScenarioBlob(thing, blob);
    thing->setDirty(kVorChanged, nullptr);
    fPending[id] = {thing->getClassID(), value, blob};
  }

  void remove(CVorFuzzInput& in) {
    VorObjectID id = 0;
    VorScenarioThing* thing = pick(in, &id);
    if (thing == nullptr) return;
    trace("remove");
    if (VorFuzzTracing()) std::fprintf(stderr, "  ID %d\n", id);
    fDatabase->removeObject(thing, false);
    fHeld.erase(id);
    fPending.erase(id);
    if (std::find(fFreed.begin(), fFreed.end(), id) == fFreed.end()) fFreed.push_back(id);
  }

  static void trace(const char* what) {
    if (VorFuzzTracing()) std::fprintf(stderr, "step: %s\n", what);
  }

  std::string fPath;
  TVorSwizzler<CVorDatabase> fDatabase;
  std::map<VorObjectID, TVorSwizzler<VorScenarioThing>> fHeld;
  VorScenarioModel fCommitted;
  VorScenarioModel fPending;
  // The next ID, committed and as it stands; the IDs removed objects had
  // (some may be in use again: an add given one of those is refused).
  VorObjectID fCommittedNext = 1;
  VorObjectID fNext = 1;
  std::vector<VorObjectID> fFreed;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVorFuzzInput in(data, size);
  char folder[] = "/tmp/vor-fuzz-model-XXXXXX";
  VorFuzzCheck(mkdtemp(folder) != nullptr);
  const std::string path = std::string(folder) + "/model.db";
  try {
    ModelRun run(path);
    for (int steps = 0; steps < kMaxSteps && !in.empty(); ++steps) run.step(in);
  } catch (VorCode code) {
    std::fprintf(stderr, "a step failed with code %d\n", code);
    VorFuzzCheck(!"a step of a healthy database failed");
  }
  std::remove(path.c_str());
  rmdir(folder);
  return 0;
}
