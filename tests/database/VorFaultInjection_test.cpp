// The file-call sweep: a database's whole life (create, add objects of
// three classes with blobs, commit, close, open, load, change and remove
// some, commit, close) is run once to count its file calls, then once more
// for every call k with call k failing. Each run must report the failure
// with the message of the call that failed, let the application retry the
// step once the fault is gone and end with the file holding everything the
// process committed, and leave no descriptor, cache block or database
// behind. The file as the failure left it on disk is then opened and
// classified; one that neither reads nor is refused with a clear error
// fails the sweep. VOR_SWEEP_CALL=k runs only the failure of call k
// (VOR_TRACE_CALLS=1 prints the calls).
//
// The torn commits: the writes of a commit are recorded, and the file is
// rebuilt as every prefix of them (and every prefix with its last write
// half done) would leave it, as a crash would. The header's block is
// written last, after a sync of everything else; every prefix before it
// opens and holds every old object none of whose records (its own, its
// blob's, the index nodes and catalogue node above it) the prefix changed.
// VOR_TRACE_TORN=1 prints the recorded changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "database/support/VorScenarioSupport.h"
#include "objects/VorParent.h"
#include "storage/VorIOBlock.h"
#include "storage/support/VorFaultyPosix.h"
#include "storage/support/VorFileTestSupport.h"
#include "text/VorString.h"
#include "trees/VorCollection.h"

namespace {

int FailureCount() {
  return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

VorSweepFault FileCallFault() {
  VorSweepFault fault;
  fault.arm = [](long failing) { VorFaultyPosix::Arm(failing); };
  fault.count = [] { return VorFaultyPosix::Calls(); };
  fault.tripped = [] { return VorFaultyPosix::Tripped(); };
  fault.trippedName = [] { return std::string(VorFaultyPosix::CallName(VorFaultyPosix::TrippedCall())); };
  fault.expected = [](const std::string& message) {
    const auto& allowed = VorFaultyPosix::Messages(VorFaultyPosix::TrippedCall());
    return std::find(allowed.begin(), allowed.end(), message) != allowed.end();
  };
  fault.mayBeAbsorbed = [] { return false; };
  fault.counting = [](bool) {};
  return fault;
}

class VorFileCallSweep : public VorFileTest {
 protected:
  void SetUp() override {
    VorFileTest::SetUp();
    VorFaultyPosix::Install();
  }
  void TearDown() override {
    VorFaultyPosix::Restore();
    VorFileTest::TearDown();
  }
};

TEST_F(VorFileCallSweep, EveryFailingCallIsReportedRetriedAndLeavesAReadableFile) {
  const VorSweepFault fault = FileCallFault();
  VorSweepOutcome clean;
  const long total = VorSweepRun(fDir, 0, fault, &clean);
  ASSERT_FALSE(clean.failed);
  ASSERT_FALSE(HasFailure());
  ASSERT_GT(total, 0);
  const char* only = std::getenv("VOR_SWEEP_CALL");
  const long first = only ? std::atol(only) : 1;
  const long last = only ? first : total;
  VorSweepTally tally;
  int failedRuns = 0;
  for (long k = first; k <= last; ++k) {
    VorSweepOutcome outcome;
    const int before = FailureCount();
    VorSweepRun(fDir, k, fault, &outcome);
    tally.add(outcome);
    if (FailureCount() != before && ++failedRuns == 10) {
      ADD_FAILURE() << "stopped at call " << k << " of " << total << " after ten failed runs";
      break;
    }
  }
  tally.print(("file-call sweep over " + std::to_string(total) + " calls").c_str(), last - first + 1);
}

// --- torn commits -------------------------------------------------------------------

using Bytes = std::string;

Bytes ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), std::streamsize(bytes.size()));
}

struct Extent {
  uint64_t at;
  uint64_t length;
};

// Where the records an old object is read through lie: its own, its
// blob's bytes, and every stored node above it (index nodes, the
// catalogue node), by ID.
using ObjectPaths = std::map<VorObjectID, std::vector<Extent>>;

struct PathWalk {
  CVorDatabase* db;
  ObjectPaths* paths;
};

VorULong CollectPath(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  PathWalk& walk = *static_cast<PathWalk*>(data);
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  auto* thing = dynamic_cast<VorScenarioThing*>(object.get());
  if (thing == nullptr) return 0;
  CVorFormat* format = walk.db->getInputFormat();
  std::vector<Extent>& path = (*walk.paths)[thing->getID()];
  path.push_back({thing->getMark(), uint64_t(thing->getFileLength(format))});
  if (thing->fBlob.getLength() > 0) path.push_back({thing->fBlob.getMark(), uint64_t(thing->fBlob.getLength())});
  for (CVorParent* up = thing->getParent(); up != nullptr; up = up->getParent()) {
    auto* stored = dynamic_cast<CVorPersistBase*>(up);
    if (stored != nullptr && stored->getMark() != 0)
      path.push_back({stored->getMark(), uint64_t(stored->getFileLength(format))});
  }
  return 0;
}

ObjectPaths ReadPaths(const std::string& path) {
  ObjectPaths paths;
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  EXPECT_EQ(db->open(CVorString(path.c_str()), CVorDatabaseBase::kReadOnly, false), 0);
  VorDefineScenarioClasses(db.get());
  PathWalk walk{db.get(), &paths};
  for (VorClassID classID : {kVorScenarioA, kVorScenarioB, kVorScenarioC}) {
    CVorSwizzler slot;
    db->doUntilObject(slot, nullptr, classID, 0, false, &CollectPath, &walk);
  }
  db->close(false);
  return paths;
}

// The old file as the first `count` recorded changes leave it, the last of
// them only half written when `half`.
Bytes Prefix(const Bytes& old, const std::vector<VorRecordedWrite>& changes, size_t count, bool half) {
  Bytes file = old;
  for (size_t i = 0; i < count; ++i) {
    const VorRecordedWrite& change = changes[i];
    if (change.kind == VorRecordedWrite::kCut) {
      file.resize(size_t(change.length), '\0');
    } else if (change.kind == VorRecordedWrite::kWrite) {
      const size_t length = half && i + 1 == count ? change.bytes.size() / 2 : change.bytes.size();
      if (file.size() < change.offset + length) file.resize(size_t(change.offset + length), '\0');
      std::copy(change.bytes.begin(), change.bytes.begin() + long(length), file.begin() + long(change.offset));
    }
  }
  return file;
}

bool Changed(const Bytes& old, const Bytes& now, const Extent& extent) {
  for (uint64_t at = extent.at; at < extent.at + extent.length && at < old.size(); ++at)
    if (at >= now.size() || now[size_t(at)] != old[size_t(at)]) return true;
  return false;
}

struct TornTally {
  int prefixes = 0, old = 0, oldAndNew = 0, mixed = 0, refused = 0, touchedObjects = 0, lostObjects = 0;
};

// Replays the recorded commit over the old file prefix by prefix.
void CheckTornCommit(const std::string& dir, const char* name, const Bytes& old, const VorScenarioModel& oldModel,
                     const std::vector<VorRecordedWrite>& changes) {
  SCOPED_TRACE(name);
  if (std::getenv("VOR_TRACE_TORN") != nullptr) {
    for (const VorRecordedWrite& c : changes) {
      const bool cut = c.kind == VorRecordedWrite::kCut;
      const char* kind = c.kind == VorRecordedWrite::kWrite ? "write" : cut ? "cut" : "sync";
      std::printf("%s %llu %zu\n", kind, static_cast<unsigned long long>(cut ? c.length : c.offset), c.bytes.size());
    }
  }
  // The header's block comes last, after a sync of all the others.
  size_t head = changes.size();
  for (size_t i = 0; i < changes.size(); ++i)
    if (changes[i].kind == VorRecordedWrite::kWrite && changes[i].offset < kVorIOBlockSize) {
      head = i;
      break;
    }
  ASSERT_LT(head, changes.size()) << "the commit did not write its header";
  bool synced = false;
  for (size_t i = 0; i < head; ++i) synced = changes[i].kind == VorRecordedWrite::kSync;
  EXPECT_TRUE(synced) << "the other blocks were not synced just before the header's";
  for (size_t i = head; i < changes.size(); ++i) {
    if (changes[i].kind == VorRecordedWrite::kWrite) {
      EXPECT_LE(changes[i].offset + changes[i].bytes.size(), kVorIOBlockSize)
          << "change " << i << " of " << changes.size() << " lies past the header's block, which change " << head
          << " wrote";
    }
  }
  EXPECT_EQ(changes.back().kind, VorRecordedWrite::kSync) << "the header is not synced";

  const std::string path = dir + "/torn.db";
  WriteBytes(path, old);
  const ObjectPaths paths = ReadPaths(path);
  ASSERT_EQ(paths.size(), oldModel.size());
  TornTally tally;
  for (size_t count = 0; count <= head; ++count) {
    for (bool half : {false, true}) {
      if (half && (count == 0 || changes[count - 1].kind != VorRecordedWrite::kWrite ||
                   changes[count - 1].bytes.size() < 2))
        continue;
      SCOPED_TRACE("the first " + std::to_string(count) + " changes" + (half ? ", the last half written" : ""));
      const Bytes file = Prefix(old, changes, count, half);
      WriteBytes(path, file);
      std::vector<VorObjectID> untouched;
      for (const auto& entry : paths) {
        bool touched = false;
        for (const Extent& extent : entry.second) touched = touched || Changed(old, file, extent);
        if (!touched) untouched.push_back(entry.first);
      }
      ++tally.prefixes;
      tally.touchedObjects += int(paths.size() - untouched.size());
      testing::internal::CaptureStdout();
      VorScenarioModel model;
      bool refused = false;
      try {
        model = VorReadModel(path);
      } catch (VorCode code) {
        EXPECT_EQ(code, kVorFatalError);
        refused = true;
      }
      const std::string printed = testing::internal::GetCapturedStdout();
      if (refused) {
        ++tally.refused;
        EXPECT_LT(untouched.size(), paths.size()) << "a file whose old records are all intact is refused: " << printed;
        continue;
      }
      if (model == oldModel) {
        ++tally.old;
      } else {
        EXPECT_LT(untouched.size(), paths.size()) << "a file whose old records are all intact reads otherwise";
        int kept = 0;
        for (const auto& entry : oldModel) {
          const auto at = model.find(entry.first);
          kept += at != model.end() && at->second == entry.second ? 1 : 0;
        }
        if (kept == int(oldModel.size())) {
          ++tally.oldAndNew;
        } else {
          ++tally.mixed;
          tally.lostObjects += int(oldModel.size()) - kept;
        }
      }
      for (VorObjectID id : untouched) {
        const auto at = model.find(id);
        EXPECT_TRUE(at != model.end() && at->second == oldModel.at(id)) << "object " << id << " is lost";
      }
    }
  }
  std::printf("torn commit (%s): %zu changes, the header's block at %zu; %d prefixes before it: %d old, "
              "%d old with new objects, %d with old objects lost or changed (%.1f on average), %d refused; "
              "the records of %.1f old objects of %zu touched on average\n",
              name, changes.size(), head, tally.prefixes, tally.old, tally.oldAndNew, tally.mixed,
              tally.mixed ? double(tally.lostObjects) / tally.mixed : 0.0, tally.refused,
              double(tally.touchedObjects) / tally.prefixes, paths.size());
  std::remove(path.c_str());
}

// Keeps the changes made to the database's file while `body` runs.
std::vector<VorRecordedWrite> Recorded(const std::function<void()>& body) {
  VorFaultyPosix::Record(true);
  body();
  VorFaultyPosix::Record(false);
  return VorFaultyPosix::Recorded();
}

TEST_F(VorFileCallSweep, ATornCommitLeavesTheOldStateReadableUpToTheHeadersBlock) {
  const std::string path = fDir + "/scenario.db";
  VorScenario scenario(path, kVorSweepObjects);
  for (int s = VorScenario::kCreate; s <= VorScenario::kCloseAdded; ++s) scenario.run(VorScenario::Step(s));
  ASSERT_TRUE(scenario.takeProblems().empty());
  const Bytes added = ReadBytes(path);
  const VorScenarioModel addedModel = scenario.committed();

  // A commit that adds a few hundred objects: new leaves, splits of the
  // ID indexes, new blobs. On a cache of one block the adds themselves
  // write blocks back, and a fill or a reuse of the header's block once
  // wrote it among them: there the adds are recorded with the commit.
  for (bool oneBlock : {false, true}) {
    const std::string copy = fDir + "/more.db";
    WriteBytes(copy, added);
    TVorSwizzler<CVorDatabase> db(new CVorDatabase());
    ASSERT_EQ(db->open(CVorString(copy.c_str()), CVorDatabaseBase::kReadWrite, false), 0);
    VorDefineScenarioClasses(db.get());
    const VorLong blocks = gVorIOBlockQueue->getBlockCount();
    if (oneBlock) gVorIOBlockQueue->deallocateBlocks(blocks - 1);
    std::vector<TVorSwizzler<VorScenarioThing>> held;
    auto add = [&] {
      for (int i = 0; i < 300; ++i) {
        const VorClassID classes[] = {kVorScenarioA, kVorScenarioB, kVorScenarioC};
        held.emplace_back(new VorScenarioThing(classes[i % 3]));
        held.back()->fValue = 100000 + i;
        VorSetScenarioBlob(held.back().get(), std::string(size_t(i * 29 % 900 + (i % 13 == 0 ? 6000 : 0)), 'n'));
        db->addObject(held.back().get(), false, nullptr);
      }
    };
    if (!oneBlock) add();
    const auto changes = Recorded([&] {
      if (oneBlock) add();
      ASSERT_EQ(db->commit(0, false, nullptr), 1);
    });
    held.clear();
    db->close(false);
    db = nullptr;
    const VorLong now = gVorIOBlockQueue->getBlockCount();
    if (now < blocks) gVorIOBlockQueue->allocateBlocks(blocks - now);
    if (now > blocks) gVorIOBlockQueue->deallocateBlocks(now - blocks);
    CheckTornCommit(fDir, oneBlock ? "adding 300 on a cache of one block" : "adding 300", added, addedModel, changes);
  }
  // The scenario's own second commit: changes with new blobs and removals.
  scenario.run(VorScenario::kOpen);
  scenario.run(VorScenario::kLoad);
  scenario.run(VorScenario::kChange);
  const auto changes = Recorded([&] { scenario.run(VorScenario::kCommitChanged); });
  scenario.run(VorScenario::kCloseChanged);
  ASSERT_TRUE(scenario.takeProblems().empty());
  CheckTornCommit(fDir, "changing and removing", added, addedModel, changes);
}

}  // namespace
