// VorScenarioSupport.cpp: the scenario of the failure sweeps.
#include "database/support/VorScenarioSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "storage/VorIOBlock.h"
#include "storage/support/VorFileTestSupport.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "text/VorString.h"
#include "trees/VorCollection.h"
#include "values/blobs/VorBlobMember.h"

namespace {

// The creator handed to a metaclass is a plain function that is told no class ID, so each class
// gets its own instance with the ID built in.
template <VorClassID kClass>
void NewThing(CVorSwizzler& result) {
  result = new VorScenarioThing(kClass);
}

// The add step deals objects out over this list by index, and VorLoadModel walks it to find them
// again, so a class missing here would be neither made nor read.
const VorClassID kClasses[] = {kVorScenarioA, kVorScenarioB, kVorScenarioC};

// What Collect needs, passed through the untyped data pointer of doUntilObject. The model is
// shared by the walks over the three classes; held may be null.
struct Walk {
  VorClassID classID;
  VorScenarioModel* model;
  std::map<VorObjectID, TVorSwizzler<VorScenarioThing>>* held;
};

// Loads the entry's object and its blob into the walk's model.
VorULong Collect(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  Walk& walk = *static_cast<Walk*>(data);
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  auto* thing = dynamic_cast<VorScenarioThing*>(object.get());
  if (thing == nullptr) VorFail("scenario: an entry holds no object of the scenario's classes");
  // The room for the bytes comes first: taking it may recycle the blob's
  // loaded bytes, so they are copied only after.
  std::string blob(size_t(std::max<VorLong>(thing->fBlob.getLength(), 0)), '\0');
  // The blob is read in two ways: copied out as a chunk for the model, then loaded whole, where
  // only a null result counts as a failure. An empty blob skips both.
  if (!blob.empty() && !thing->fBlob.getBlobChunk(0, VorLong(blob.size()), &blob[0]))
    VorFail("scenario: a blob could not be read");
  if (!blob.empty() && thing->fBlob.getBlob() == nullptr) VorFail("scenario: a blob does not load");
  VorObjectID id = thing->getID();
  // The model gathers all three classes, so this also catches an ID that turns up under two of
  // them.
  if (walk.model->count(id) != 0) VorFail("scenario: an ID is filed twice");
  (*walk.model)[id] = {thing->getClassID(), thing->fValue, blob};
  // B lies below A, so this fails as well if the walk over A hands out an object of B.
  if (thing->getClassID() != walk.classID) VorFail("scenario: an object is filed under another class");
  if (walk.held != nullptr) (*walk.held)[id] = TVorSwizzler<VorScenarioThing>(thing);
  return 0;
}

// The first object in which two models differ, described.
std::string Difference(const VorScenarioModel& got, const VorScenarioModel& wanted) {
  // The mask shortens a class ID to its last digit: 0x7E5C0002 is shown as 2. Blobs are shown by
  // size only, so two that differ just in their bytes read alike.
  auto describe = [](const VorScenarioObject& o) {
    return "class " + std::to_string(o.classID & 0xF) + " value " + std::to_string(o.value) + " blob of " +
           std::to_string(o.blob.size());
  };
  // Wanted objects are checked first, in ID order, so a missing or changed object is named before
  // an extra one.
  for (const auto& entry : wanted) {
    auto at = got.find(entry.first);
    if (at == got.end()) return "object " + std::to_string(entry.first) + " is missing";
    if (!(at->second == entry.second))
      return "object " + std::to_string(entry.first) + " has " + describe(at->second) + " for " +
             describe(entry.second);
  }
  for (const auto& entry : got)
    if (wanted.count(entry.first) == 0) return "object " + std::to_string(entry.first) + " is new";
  return "none";
}

}  // namespace

// The member record is built once, on the first call, and shared by all objects whatever their
// class. The address of the static is returned, so it outlives the object asked.
CVorRecordMember** VorScenarioThing::getMembers() const {
  static CVorRecordMember* record = [] {
    CVorMember* chain = VorChain(
        {new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorScenarioThing::fValue), kValueTag, "Value"),
         new CVorBlobMember(VorFieldOffset(&VorScenarioThing::fBlob), kBlobTag, "Blob")});
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), kVorScenarioA);
  }();
  return &record;
}

void VorSetScenarioBlob(VorScenarioThing* thing, const std::string& bytes) {
  // Empty bytes take their own path, so createBlob is never given a length of zero.
  if (bytes.empty()) {
    thing->fBlob.setBlob(nullptr, 0);
  } else {
    thing->fBlob.createBlob(bytes.data(), VorLong(bytes.size()));
  }
}

// Must run after each open and before objects are loaded, as the classes are defined for the one
// database passed in. A comes before B, which names it as its parent.
void VorDefineScenarioClasses(CVorDatabase* database) {
  // The temporary object is gone after this line, but the reference stays valid because it refers
  // to the static inside getMembers.
  CVorRecordMember*& members = *VorScenarioThing().getMembers();
  new CVorMetaClass(kVorScenarioA, 0, "ScenarioA", members, &NewThing<kVorScenarioA>, nullptr, database,
                    false);
  new CVorMetaClass(kVorScenarioB, kVorScenarioA, "ScenarioB", members, &NewThing<kVorScenarioB>, nullptr,
                    database, false);
  new CVorMetaClass(kVorScenarioC, 0, "ScenarioC", members, &NewThing<kVorScenarioC>, nullptr, database,
                    false);
}

VorScenarioModel VorLoadModel(CVorDatabase* database,
                              std::map<VorObjectID, TVorSwizzler<VorScenarioThing>>* held) {
  VorScenarioModel model;
  for (VorClassID classID : kClasses) {
    Walk walk{classID, &model, held};
    CVorSwizzler slot;
    database->doUntilObject(slot, nullptr, classID, 0, false, &Collect, &walk);
  }
  return model;
}

VorScenarioModel VorReadModel(const std::string& path) {
  TVorSwizzler<CVorDatabase> database(new CVorDatabase());
  CVorString file(path.c_str());
  VorScenarioModel model;
  try {
    VorLong result = database->open(file, CVorDatabaseBase::kReadOnly, false);
    // An error answered as a code is turned into a throw, so callers meet one kind of failure.
    if (result != 0) throw VorCode(result);
    VorDefineScenarioClasses(database.get());
    model = VorLoadModel(database.get());
    database->close(false);
  } catch (...) {
    // Cleaning up may fail too. Those codes are swallowed one by one, so the final rethrow passes
    // on the first failure.
    if (database->isOpen()) {
      try {
        database->close(true);
      } catch (VorCode) {
      }
    }
    try {
      database = nullptr;
    } catch (VorCode) {
    }
    throw;
  }
  database = nullptr;
  return model;
}

const char* VorFileStateName(VorFileState state) {
  switch (state) {
    case kVorFileOld: return "last committed state";
    case kVorFileNew: return "new state";
    case kVorFileRefused: return "refused with a clear error";
    case kVorFileMixed: return "mixed";
  }
  return "?";
}

VorFileState VorClassifyFile(const std::string& path, const VorScenarioModel& oldModel,
                             const VorScenarioModel& newModel, std::string* message) {
  // The text the engine prints for a fatal error becomes the message. Google Test allows one
  // capture of stdout at a time, so each return below has to end it first.
  testing::internal::CaptureStdout();
  VorScenarioModel model;
  bool refused = false;
  try {
    model = VorReadModel(path);
  } catch (VorCode code) {
    refused = true;
    // For any other code the printed text is dropped and the number is reported instead.
    if (code != kVorFatalError) {
      testing::internal::GetCapturedStdout();
      *message = "code " + std::to_string(code);
      return kVorFileRefused;
    }
  }
  std::string printed = testing::internal::GetCapturedStdout();
  if (refused) {
    if (!printed.empty() && printed.back() == '\n') printed.pop_back();
    *message = printed;
    return kVorFileRefused;
  }
  // When both models are equal the answer is the old state, since it is compared first.
  if (model == oldModel) return kVorFileOld;
  if (model == newModel) return kVorFileNew;
  return kVorFileMixed;
}

// --- the scenario ---------------------------------------------------------------------

const char* VorScenario::StepName(Step step) {
  // Indexed by Step, so the names must stay in the order of the enum.
  static const char* const names[] = {"create", "add", "commit the added objects", "close",
                                      "open", "load", "change and remove", "commit the changes",
                                      "close after the changes"};
  return step < kStepCount ? names[step] : "?";
}

VorScenario::VorScenario(std::string path, int objects) : fPath(std::move(path)), fObjects(objects) {}

// A destructor must not throw, and abandon swallows the engine's codes.
VorScenario::~VorScenario() { abandon(); }

// The result depends on the arguments alone, so the expected bytes can be made again at any time
// instead of being kept.
std::string VorScenario::blobFor(int i, int generation) const {
  // Empty blobs, blobs inside a block and blobs over several blocks.
  if (i % 11 == 0 && generation == 0) return "";
  // For generation 0, i = 1 gives 37 + 1 = 38 bytes and i = 17 gives 629 + 5000 = 5629. The added
  // 1 keeps every length reached here above zero.
  size_t length = size_t((i * 37 + generation * 101) % 700 + (i % 17 == 0 ? 5000 : 1));
  std::string blob(length, '\0');
  // The letter depends on the position as well as on i and the generation, so shifted bytes or
  // another object's blob show up in a comparison.
  for (size_t n = 0; n < length; ++n) blob[n] = char('a' + (n * 7 + size_t(i) + size_t(generation)) % 26);
  return blob;
}

void VorScenario::openDatabase(bool create) {
  // After a failed open the database object is still here, and a retry goes on with it.
  if (fDatabase == nullptr) fDatabase = new CVorDatabase();
  CVorString file(fPath.c_str());
  VorLong result = fDatabase->open(file, CVorDatabaseBase::kReadWrite, create);
  if (result != 0) throw VorCode(result);
  VorDefineScenarioClasses(fDatabase.get());
}

void VorScenario::close() {
  // The objects are let go before their database closes. If close throws, fDatabase stays set and
  // the step can be run again; an error that is only answered is kept as a problem and the
  // database is released.
  fHeld.clear();
  fUnstored.clear();
  VorLong result = fDatabase->close(false);
  if (result != 0) fProblems.push_back("close answered " + std::to_string(result));
  fDatabase = nullptr;
}

// Removed objects are in fDirty but no longer in fHeld, so the lookup drops them. The pointers are
// borrowed from fHeld and last only as long as its entries.
std::vector<VorScenarioThing*> VorScenario::changedObjects() const {
  std::vector<VorScenarioThing*> things;
  for (VorObjectID id : fDirty) {
    auto at = fHeld.find(id);
    if (at != fHeld.end()) things.push_back(at->second.get());
  }
  return things;
}

// Progress is kept in members and moves on only after the engine's call has returned. A step that
// throws therefore leaves them at the item that failed, where the next run resumes.
void VorScenario::run(Step step) {
  switch (step) {
    case kCreate:
      openDatabase(true);
      return;
    case kAdd:
      for (; fAdded < fObjects; ++fAdded) {
        const int i = fAdded;
        // A retry takes up the object whose adding failed.
        if (fUnstored.empty()) {
          // The classes take turns: object 0 is an A, 1 a B, 2 a C, 3 an A again.
          TVorSwizzler<VorScenarioThing> thing(new VorScenarioThing(kClasses[i % 3]));
          thing->fValue = i * 10;
          std::string blob = blobFor(i, 0);
          VorSetScenarioBlob(thing.get(), blob);
          // Kept only once value and blob are set. If making the blob fails, the half-made object
          // is dropped and a retry makes a new one.
          fUnstored.push_back(thing);
        }
        VorScenarioThing* thing = fUnstored.back().get();
        fDatabase->addObject(thing, false, nullptr);
        // Recorded only after addObject has returned, so an object whose adding failed is missing
        // from the pending model.
        fHeld[thing->getID()] = fUnstored.back();
        fPending[thing->getID()] = {thing->getClassID(), thing->fValue, blobFor(i, 0)};
        fDirty.push_back(thing->getID());
        fUnstored.clear();
      }
      return;
    case kCommitAdded:
    case kCommitChanged: {
      // If commit throws, the lines below do not run: committed() still gives the previous model
      // and the changed objects stay listed.
      VorLong result = fDatabase->commit(0, false, nullptr);
      if (result != 1) fProblems.push_back("the commit was refused");
      fCommitted = fPending;
      fDirty.clear();
      return;
    }
    case kCloseAdded:
    case kCloseChanged:
      close();
      return;
    case kOpen:
      openDatabase(false);
      return;
    case kLoad: {
      // A failed load may have filled part of the map, so each run starts again from an empty one.
      // The objects collected here are those the change step works on.
      fHeld.clear();
      VorScenarioModel loaded = VorLoadModel(fDatabase.get(), &fHeld);
      if (!(loaded == fCommitted))
        fProblems.push_back("the objects read back differ from those committed: " + Difference(loaded, fCommitted));
      return;
    }
    case kChange: {
      // The plan is made once, from the objects as loaded. A retry that planned again would take
      // up objects already changed. The separate list also lets the loop below erase from fHeld.
      if (!fChangePlanned) {
        for (const auto& held : fHeld)
          if (held.first % 7 == 0 || held.first % 3 == 0) fChangeList.push_back(held.first);
        fChangePlanned = true;
      }
      while (!fChangeList.empty()) {
        VorObjectID id = fChangeList.front();
        VorScenarioThing* thing = fHeld.at(id).get();
        // Seven is tested first, so ID 21 is removed although 3 divides it too. ID 9 is changed
        // and ID 10 is left alone.
        if (id % 7 == 0) {
          // The object stays in fHeld until the call returns, because thing is only a borrowed
          // pointer.
          fDatabase->removeObject(thing, false);
          fHeld.erase(id);
          fPending.erase(id);
        } else {
          // Computed from the committed value, so a repeat gives the same result: 50 becomes -51
          // each time, where negating the current value would turn it back to 50. A committed 0
          // becomes -1, so the value does change.
          thing->fValue = -fCommitted.at(id).value - 1;
          std::string blob = blobFor(int(id), 1);
          VorSetScenarioBlob(thing, blob);
          thing->setDirty(kVorChanged, nullptr);
          fPending[id] = {thing->getClassID(), thing->fValue, blob};
        }
        fDirty.push_back(id);
        // Crossed off last, so a failure anywhere above leaves this ID at the front for the retry.
        fChangeList.erase(fChangeList.begin());
      }
      return;
    }
    case kStepCount:
      break;
  }
}

// Objects go before the database, as in close. Closing and releasing have separate handlers, so a
// failed close does not stop the release.
void VorScenario::abandon() {
  fHeld.clear();
  fUnstored.clear();
  if (fDatabase == nullptr) return;
  try {
    if (fDatabase->isOpen()) fDatabase->close(true);
  } catch (VorCode) {
  }
  try {
    fDatabase = nullptr;
  } catch (VorCode) {
  }
}

// --- the sweep ------------------------------------------------------------------------

namespace {

// A file that cannot be opened gives an empty string, which VorSweepRun takes to mean that there
// is no file.
std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), std::streamsize(bytes.size()));
}

// A step run with its printed failure captured: the message, or "" when it
// succeeded. Only the step's own events are counted.
std::string RunStep(VorScenario& scenario, VorScenario::Step step, const VorSweepFault& fault) {
  std::string message = VorFailureMessage([&] {
    // Counting is switched off on both ways out, before the error is passed on, so what follows
    // the step adds no events.
    fault.counting(true);
    try {
      scenario.run(step);
    } catch (...) {
      fault.counting(false);
      throw;
    }
    fault.counting(false);
  });
  return message == "<no failure>" ? "" : message;
}

}  // namespace

// The first failing step is recorded and run once more without a fault, then the remaining steps
// follow. The file is checked against the committed model, and leftovers are looked for once the
// scenario is gone. The outcome must come in fresh, because failed is only ever set to true here.
long VorSweepRun(const std::string& dir, long failing, const VorSweepFault& fault, VorSweepOutcome* outcome) {
  SCOPED_TRACE("failing event " + std::to_string(failing));
  const std::string file = dir + "/sweep.db";
  const std::string left = dir + "/left.db";
  // Taken before the scenario exists and compared after its scope has ended, so whatever it opened
  // or cached has to be given back by then.
  const int descriptors = VorOpenDescriptorCount();
  const VorLong blocks = gVorIOBlockQueue->getBlockCount();
  long count = 0;
  std::string snapshot;
  VorScenarioModel oldModel, newModel;
  {
    VorScenario scenario(file, kVorSweepObjects);
    fault.arm(failing);
    for (int s = 0; s < VorScenario::kStepCount; ++s) {
      const auto step = VorScenario::Step(s);
      // Compared before and after the step, so a fault that happened in an earlier step is not put
      // down to this one.
      const bool trippedBefore = fault.tripped();
      std::string message = RunStep(scenario, step, fault);
      const bool trippedNow = fault.tripped() && !trippedBefore;
      for (const std::string& problem : scenario.takeProblems())
        ADD_FAILURE() << "step " << VorScenario::StepName(step) << ": " << problem;
      if (message.empty()) {
        // A failure must not pass as a success, unless the engine could
        // do without what failed.
        if (trippedNow && !fault.mayBeAbsorbed())
          ADD_FAILURE() << "event " << failing << " (" << fault.trippedName() << ") failed silently in step "
                        << VorScenario::StepName(step);
        continue;
      }
      EXPECT_TRUE(trippedNow) << "step " << VorScenario::StepName(step) << " failed with no fault: " << message;
      EXPECT_TRUE(fault.expected(message)) << "event " << failing << " (" << fault.trippedName() << ") in step "
                                           << VorScenario::StepName(step) << " reported \"" << message << "\"";
      outcome->failed = true;
      outcome->step = step;
      outcome->message = message;
      // The count, the file's bytes and both models are taken before the retry: arming again
      // restarts the count, and the retry may change the file and the models.
      count = fault.count();
      snapshot = ReadAll(file);
      oldModel = scenario.committed();
      newModel = scenario.pending();
      if (VorScenario::IsCommit(step)) {
        // What the commit did not finish is not taken for written.
        EXPECT_TRUE(scenario.database()->isDirty() || !scenario.changedObjects().empty())
            << "a failed commit left the database clean";
      }
      // Disarmed for the retry and for the steps after it, so any further failure is a real one.
      fault.arm(0);
      EXPECT_EQ(RunStep(scenario, step, fault), "") << "the retry of " << VorScenario::StepName(step) << " failed";
      for (const std::string& problem : scenario.takeProblems())
        ADD_FAILURE() << "the retry of " << VorScenario::StepName(step) << ": " << problem;
    }
    // After a failure the count was already saved above; reading it here would give only the
    // events since the fault was disarmed.
    if (!outcome->failed) count = fault.count();
    fault.arm(0);
    // Whatever failed on the way, the file holds all that was committed.
    VorScenarioModel final;
    EXPECT_EQ(VorFailureMessage([&] { final = VorReadModel(file); }), "<no failure>");
    EXPECT_TRUE(final == scenario.committed())
        << "the file lost what was committed: it holds " << final.size() << " objects of "
        << scenario.committed().size();
    // The last change is followed by a commit, so nothing may be pending at the end.
    EXPECT_TRUE(scenario.committed() == scenario.pending());
  }
  EXPECT_EQ(VorOpenDescriptorCount(), descriptors) << "a descriptor leaked";
  EXPECT_EQ(gVorIOBlockQueue->getBlockCount(), blocks) << "a block left the queue";
  EXPECT_EQ(CVorDatabaseBase::FDatabaseList(), nullptr) << "a database was kept";
  if (outcome->failed && !snapshot.empty()) {
    // The failure's snapshot is judged from a copy, since the retry and later steps have moved the
    // real file on.
    WriteAll(left, snapshot);
    outcome->state = VorClassifyFile(left, oldModel, newModel, &outcome->refusal);
  } else if (outcome->failed) {
    // With no bytes to read, the old state holds only if nothing had been committed yet.
    outcome->state = oldModel.empty() ? kVorFileOld : kVorFileRefused;
    outcome->refusal = "no file";
  }
  // Both names are used again by the next run in this folder, which must start without a file.
  // Removing one that was never made does no harm.
  std::remove(file.c_str());
  std::remove(left.c_str());
  return count;
}

// Each outcome raises exactly one line of fCounts, so those lines add up to the number of outcomes
// added. A run without a fault counts as absorbed too.
void VorSweepTally::add(const VorSweepOutcome& outcome) {
  if (!outcome.failed) {
    ++fCounts["absorbed (no error, nothing lost)"];
    return;
  }
  ++fCounts[std::string(VorFileStateName(outcome.state)) + " after a failure in " +
            VorScenario::StepName(outcome.step)];
  ++fMessages["reported \"" + outcome.message + "\""];
  if (outcome.state == kVorFileRefused) ++fMessages["file refused with \"" + outcome.refusal + "\""];
}

// The number of runs is the caller's and is not checked against the counts. Lines come out in the
// alphabetical order of their text, as the maps keep them.
void VorSweepTally::print(const char* title, long runs) const {
  std::printf("%s: %ld runs\n", title, runs);
  for (const auto& count : fCounts) std::printf("  %6d  %s\n", count.second, count.first.c_str());
  for (const auto& message : fMessages) std::printf("  %6d  %s\n", message.second, message.first.c_str());
}
