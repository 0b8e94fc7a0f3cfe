// VorScenarioSupport.h: a fixed life of a database file, run step by step,
// for the sweeps that make one file call or one allocation fail at a time.
//
//   VorScenarioThing  an object of one of three test classes (A, B below A,
//                     C) with a Long "Value" and a "Blob"
//   VorScenarioModel  what the file should hold: ID -> class, value, blob
//   VorScenario       the life: create, add objects over the classes with
//                     blobs of varied lengths, commit, close, open, load
//                     every object and its blob, change and remove some,
//                     commit, close. Each step may be run again after it
//                     failed (the retry of an application that saw the
//                     error): a retry does what the failed run left undone.
//   VorReadModel      every object of the three classes read from a file
//                     into a model (the engine's fatal error passes)
//   VorClassifyFile   where a file stands against two models
//
// The scenario owns a database while it runs; Abandon releases it however
// the run ended. Single-threaded; uses the start-up's global state only.
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORSCENARIOSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORSCENARIOSUPPORT_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "database/VorDatabase.h"
#include "objects/VorPersist.h"
#include "runtime/VorSwizzler.h"
#include "values/blobs/VorBlob.h"

constexpr VorClassID kVorScenarioA = 0x7E5C0001u;
constexpr VorClassID kVorScenarioB = 0x7E5C0002u;  // below A
constexpr VorClassID kVorScenarioC = 0x7E5C0003u;

class VorScenarioThing : public CVorPersist {
 public:
  static constexpr VorTag kValueTag = 0x5AC20001u;
  static constexpr VorTag kBlobTag = 0xE2C20002u;

  explicit VorScenarioThing(VorClassID classID = kVorScenarioA) : fClass(classID) {}
  VorClassID getClassID() const override { return fClass; }
  CVorRecordMember** getMembers() const override;

  VorClassID fClass;
  VorLong fValue = 0;
  EVorBlob fBlob{this, false};
};

struct VorScenarioObject {
  VorClassID classID;
  VorLong value;
  std::string blob;
  bool operator==(const VorScenarioObject& o) const {
    return classID == o.classID && value == o.value && blob == o.blob;
  }
};
using VorScenarioModel = std::map<VorObjectID, VorScenarioObject>;

// The object's blob takes a copy of the bytes (none for an empty blob).
void VorSetScenarioBlob(VorScenarioThing* thing, const std::string& bytes);

// The three classes in the database's own metaclass table.
void VorDefineScenarioClasses(CVorDatabase* database);

// Every object of the scenario's classes in the open database, each loaded
// with its blob; `held` (when given) receives the objects.
VorScenarioModel VorLoadModel(CVorDatabase* database,
                              std::map<VorObjectID, TVorSwizzler<VorScenarioThing>>* held = nullptr);

// Opens `path` read only in a new database and loads its model.
VorScenarioModel VorReadModel(const std::string& path);

enum VorFileState { kVorFileOld, kVorFileNew, kVorFileRefused, kVorFileMixed };
const char* VorFileStateName(VorFileState state);
// Where the file at `path` stands: the old or the new model, refused with
// the engine's fatal error (its message in `message`), or neither.
VorFileState VorClassifyFile(const std::string& path, const VorScenarioModel& oldModel,
                             const VorScenarioModel& newModel, std::string* message);

class VorScenario {
 public:
  enum Step { kCreate, kAdd, kCommitAdded, kCloseAdded, kOpen, kLoad, kChange, kCommitChanged,
              kCloseChanged, kStepCount };
  static const char* StepName(Step step);
  static bool IsCommit(Step step) { return step == kCommitAdded || step == kCommitChanged; }

  // `objects` objects are added over the three classes.
  VorScenario(std::string path, int objects);
  ~VorScenario();

  // Runs the step (again after a failure: what is left of it). The
  // engine's fatal error passes. What goes wrong without an error (a
  // commit refused, a load that reads other objects than were committed)
  // is kept as a problem.
  void run(Step step);
  // The problems since the last call.
  std::vector<std::string> takeProblems() { return std::move(fProblems); }
  // Closes and releases the database whatever state it is in, without
  // committing; failures on the way are swallowed.
  void abandon();

  CVorDatabase* database() const { return fDatabase.get(); }
  // The model of the last commit that succeeded, and of what the process
  // holds now.
  const VorScenarioModel& committed() const { return fCommitted; }
  const VorScenarioModel& pending() const { return fPending; }
  // Objects that the process changed, added or removed since the last
  // commit, still held in memory (removed ones are not).
  std::vector<VorScenarioThing*> changedObjects() const;

 private:
  std::string blobFor(int i, int generation) const;
  void openDatabase(bool create);
  void close();

  std::string fPath;
  int fObjects;
  TVorSwizzler<CVorDatabase> fDatabase;
  std::map<VorObjectID, TVorSwizzler<VorScenarioThing>> fHeld;
  std::vector<TVorSwizzler<VorScenarioThing>> fUnstored;  // made, not yet added
  int fAdded = 0;
  std::vector<VorObjectID> fChangeList;  // what the change step still has to do
  bool fChangePlanned = false;
  VorScenarioModel fCommitted;
  VorScenarioModel fPending;
  std::vector<VorObjectID> fDirty;
  std::vector<std::string> fProblems;
};

// Objects the sweeps' scenario adds.
constexpr int kVorSweepObjects = 300;

// A fault that a sweep makes happen once per run of the scenario.
struct VorSweepFault {
  // Restarts the count; event `failing` (0: none) fails.
  std::function<void(long failing)> arm;
  // Events counted since the last arm, whether the failure happened, and
  // what it hit.
  std::function<long()> count;
  std::function<bool()> tripped;
  std::function<std::string()> trippedName;
  // Whether `message` is what the failure that happened may end in.
  std::function<bool(const std::string& message)> expected;
  // Whether the failure that happened may pass unreported (the engine can
  // do without what failed).
  std::function<bool()> mayBeAbsorbed;
  // Around each step: the events of the test's own checks are not counted.
  std::function<void(bool inStep)> counting;
};

struct VorSweepOutcome {
  bool failed = false;  // a step reported the failure
  VorScenario::Step step = VorScenario::kCreate;
  std::string message;
  VorFileState state = kVorFileOld;  // of the file as the failure left it
  std::string refusal;
};

// Runs the scenario in the folder `dir` with event `failing` of `fault`
// failing (0: none) and checks what every run must guarantee (the failure
// reported with an expected message, the retry of the failed step
// working, the file holding what was committed, no descriptor, cache
// block or database left over); answers the events the run counted up to
// the failure (all of them when nothing failed).
long VorSweepRun(const std::string& dir, long failing, const VorSweepFault& fault, VorSweepOutcome* outcome);

// The outcomes of a sweep, counted by what they say.
class VorSweepTally {
 public:
  void add(const VorSweepOutcome& outcome);
  void print(const char* title, long runs) const;

 private:
  std::map<std::string, int> fCounts;
  std::map<std::string, int> fMessages;
};

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORSCENARIOSUPPORT_H
