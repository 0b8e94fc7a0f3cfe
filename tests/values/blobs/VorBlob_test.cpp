// Embedded blobs: installing, copying and moving bytes with their extents
// and their charge, reading ranges, the life in a database (add, remove,
// revert, commit with compaction, purge), the budget step and the stored
// form, including the damaged records and the mark-0 writes they must never
// make.
#include "values/blobs/VorBlob.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "runtime/VorRecyclable.h"
#include "tests/support/VorFailure.h"
#include "tests/types/support/VorValueTestStream.h"
#include "tests/values/support/VorBlobTestSupport.h"

namespace {

typedef std::vector<uint8_t> Bytes;
typedef std::vector<std::pair<VorMark, VorLong>> Extents;

// A malloc'ed copy of `text` (its bytes, no terminator added).
char* Malloced(const std::string& text) {
  char* buffer = static_cast<char*>(std::malloc(text.size() + 1));
  std::memcpy(buffer, text.data(), text.size());
  return buffer;
}

class VorBlobTest : public VorBlobsTest {
 protected:
  // The owner's blob stored at `mark` with `bytes` in the file, not loaded.
  EVorBlob& StoredBlob(TVorSwizzler<VorBlobOwner>& holder, VorMark blobMark, const std::string& bytes) {
    VorBlobOwner* owner = NewOwner(holder, 2048);
    PutBytes(blobMark, bytes);
    ReadPlace(owner->fBlob, blobMark, VorLong(bytes.size()));
    return owner->fBlob;
  }
  // Reads a stored place (mark, length) into the blob, as its owner's
  // record would give it.
  void ReadPlace(EVorBlob& blob, VorMark mark, VorLong length) {
    Bytes record(8);
    std::memcpy(record.data(), &mark, 4);
    std::memcpy(record.data() + 4, &length, 4);
    file.read(1000, record, [&](CVorStream* s) { blob.readObject(s, 0); });
  }
  int ChangesOf(const CVorPersistBase* object) const {
    int count = 0;
    for (const auto& change : database.changes) count += change.first == object && change.second == kVorChanged;
    return count;
  }
};

// --- installing bytes -------------------------------------------------------------------

TEST(VorBlob, ANewBlobIsEmptyOwnsItsBytesAndIsClean) {
  EVorBlob blob(nullptr, true);
  EXPECT_EQ(blob.getMark(), 0u);
  EXPECT_EQ(blob.getLength(), 0);
  EXPECT_EQ(blob.getBuffer(), nullptr);
  EXPECT_EQ(blob.getFlags(), EVorBlob::kOwnsBuffer | EVorBlob::kStreamFlag);
  EXPECT_EQ(blob.getBlob(), nullptr);
  EXPECT_EQ(EVorBlob(nullptr, false).getFlags(), EVorBlob::kOwnsBuffer);
}

TEST_F(VorBlobTest, SetBlobWithTheStoredLengthKeepsTheExtentAndAnotherLengthMovesIt) {
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder, 2048);
  EVorBlob& blob = owner->fBlob;
  VorLong used = CVorRecyclable::FCacheUsed;
  blob.setBlob(Malloced("abcd"), 4);  // a stored owner takes an extent at once
  EXPECT_EQ(freeList.taken, (Extents{{4096, 4}}));
  EXPECT_EQ(blob.getMark(), 4096u);
  EXPECT_TRUE(blob.isDirty());
  EXPECT_EQ(ChangesOf(owner), 1);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used + 4);

  blob.setBlob(Malloced("wxyz"), 4);  // same length: same extent, no free-list traffic
  EXPECT_EQ(blob.getMark(), 4096u);
  EXPECT_EQ(freeList.taken.size(), 1u);
  EXPECT_TRUE(freeList.freed.empty());
  EXPECT_EQ(VorLoadedBytes(blob), "wxyz");
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used + 4);

  blob.setBlob(Malloced("longer"), 6);  // another length: given back, a new one taken
  EXPECT_EQ(freeList.freed, (Extents{{4096, 4}}));
  EXPECT_EQ(freeList.taken.back(), (std::pair<VorMark, VorLong>{4104, 6}));
  EXPECT_EQ(blob.getMark(), 4104u);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used + 6);

  blob.setBlob(nullptr, 0);  // empty: no extent, no length, no bytes
  EXPECT_EQ(freeList.freed.back(), (std::pair<VorMark, VorLong>{4104, 6}));
  EXPECT_EQ(blob.getMark(), 0u);
  EXPECT_EQ(blob.getLength(), 0);
  EXPECT_EQ(blob.getBuffer(), nullptr);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used);
  EXPECT_FALSE(owner->isBusy());  // the busy focus ended
  EXPECT_FALSE(blob.isBusy());
}

TEST_F(VorBlobTest, AnUnstoredOwnersBlobTakesItsExtentWhenTheOwnerIsAdded) {
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder);
  owner->fBlob.setBlob(Malloced("bytes"), 5);
  EXPECT_EQ(owner->fBlob.getMark(), 0u);
  EXPECT_TRUE(freeList.taken.empty());
  owner->fBlob.setDirty(false);
  database.changes.clear();
  owner->fBlob.add(database.handle());
  EXPECT_EQ(freeList.taken, (Extents{{4096, 5}}));
  EXPECT_EQ(owner->fBlob.getMark(), 4096u);
  EXPECT_TRUE(owner->fBlob.isDirty());
  EXPECT_TRUE(database.changes.empty());  // the owner is not told

  // A locked blob, or one without loaded bytes, takes nothing at add.
  EVorBlob locked(owner, false);
  locked.createBlob("x", 1);
  locked.setLocked(true);
  locked.add(database.handle());
  EVorBlob unloaded(owner, false);
  unloaded.add(database.handle());
  EXPECT_EQ(locked.getMark(), 0u);
  EXPECT_EQ(unloaded.getMark(), 0u);
  EXPECT_EQ(freeList.taken.size(), 1u);
}

TEST_F(VorBlobTest, NewBytesNeverGoToTheExtentOfARevertedBlob) {
  // A reverted blob keeps its mark with length 0 until its owner's record is
  // read again; the size of that extent is no longer known.
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder);
  owner->fBlob.setBlob(Malloced("old"), 3);
  owner->fBlob.add(database.handle());
  ASSERT_EQ(owner->fBlob.getMark(), 4096u);
  owner->fBlob.revert();
  EXPECT_EQ(owner->fBlob.getMark(), 4096u);
  EXPECT_EQ(owner->fBlob.getLength(), 0);
  owner->fBlob.setBlob(Malloced("much longer"), 11);
  EXPECT_EQ(owner->fBlob.getMark(), 0u);  // the owner's add gives it a fitting one
  owner->fBlob.add(database.handle());
  EXPECT_EQ(freeList.taken.back(), (std::pair<VorMark, VorLong>{4104, 11}));
}

TEST(VorBlob, CreateBlobCopiesAndUpdateReusesTheBufferOfTheSameLength) {
  EVorBlob blob(nullptr, false);
  blob.createBlob("abc", 4);
  EXPECT_EQ(VorLoadedBytes(blob), std::string("abc", 4));
  blob.createBlob(nullptr, 3);  // no bytes given: zeros, never what memory held
  EXPECT_EQ(VorLoadedBytes(blob), std::string(3, '\0'));
  blob.createBlob("", 0);  // an empty buffer
  EXPECT_NE(blob.getBuffer(), nullptr);
  EXPECT_EQ(blob.getLength(), 0);

  EVorBlob source(nullptr, false);
  source.createBlob("wxyz", 4);
  blob.createBlob("abcd", 4);
  const char* own = blob.getBuffer();
  blob.setDirty(false);
  blob.update(&source);
  EXPECT_EQ(blob.getBuffer(), own);
  EXPECT_EQ(VorLoadedBytes(blob), "wxyz");
  EXPECT_TRUE(blob.isDirty());
  source.createBlob("12345", 5);
  blob.update(&source);
  EXPECT_EQ(VorLoadedBytes(blob), "12345");
  blob.update(&blob);  // onto itself
  EXPECT_EQ(VorLoadedBytes(blob), "12345");
  EVorBlob empty(nullptr, false);
  blob.update(&empty);
  EXPECT_EQ(blob.getLength(), 0);
  EXPECT_EQ(blob.getBuffer(), nullptr);
}

TEST_F(VorBlobTest, TheCopyOfAStoredOwnersBlobHasItsOwnExtentAndMarksTheOwnerChanged) {
  TVorSwizzler<VorBlobOwner> holder;
  EVorBlob& stored = StoredBlob(holder, 4000, "stored");
  database.changes.clear();
  EVorBlob copy(stored);
  EXPECT_EQ(copy.getOwner(), holder.get());
  EXPECT_EQ(VorLoadedBytes(copy), "stored");
  EXPECT_EQ(VorLoadedBytes(stored), "stored");  // loaded for the copy
  EXPECT_EQ(copy.getMark(), 4096u);
  EXPECT_NE(copy.getBuffer(), stored.getBuffer());
  EXPECT_TRUE(copy.isDirty());
  EXPECT_EQ(ChangesOf(holder.get()), 1);
}

TEST_F(VorBlobTest, StealMovesBytesExtentAndOwnerAndLeavesTheChargeAlone) {
  TVorSwizzler<VorBlobOwner> holder;
  EVorBlob& source = StoredBlob(holder, 4000, "moved");
  source.getBlob();
  source.setLocked(true);
  const char* bytes = source.getBuffer();
  VorLong used = CVorRecyclable::FCacheUsed;
  EVorBlob slot(nullptr, false);
  slot.setOwnsBuffer(false);
  slot.steal(&source);
  EXPECT_EQ(slot.getOwner(), holder.get());
  EXPECT_EQ(slot.getMark(), 4000u);
  EXPECT_EQ(slot.getBuffer(), bytes);
  EXPECT_TRUE(slot.ownsBuffer());
  EXPECT_TRUE(slot.isLocked());
  EXPECT_TRUE(slot.isDirty());
  EXPECT_EQ(source.getBuffer(), nullptr);
  EXPECT_EQ(source.getMark(), 0u);
  EXPECT_EQ(source.getLength(), 0);
  EXPECT_EQ(source.getOwner(), holder.get());
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used);
}

// --- reading ---------------------------------------------------------------------------------

TEST_F(VorBlobTest, GetBlobLoadsOnFirstUseAndChargesTheBudget) {
  TVorSwizzler<VorBlobOwner> holder;
  EVorBlob& blob = StoredBlob(holder, 4000, "on disk");
  EXPECT_EQ(blob.getBuffer(), nullptr);
  VorLong used = CVorRecyclable::FCacheUsed;
  char* bytes = blob.getBlob();
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(bytes, 7), "on disk");
  EXPECT_EQ(bytes[7], 0);  // the blob's own buffers end in zero bytes
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used + 7);
  EXPECT_EQ(blob.getBlob(), bytes);  // loaded once
  EXPECT_FALSE(holder->isBusy());

  // A reverted blob (mark, length 0) reads nothing.
  blob.revert();
  EXPECT_EQ(blob.getBlob(), nullptr);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used);
  // Without owner the database must be given.
  EVorBlob orphan(nullptr, false);
  ReadPlace(orphan, 4000, 7);
  EXPECT_EQ(orphan.getBlob(), nullptr);
  ASSERT_NE(orphan.getBlob(nullptr, database.handle()), nullptr);
  EXPECT_EQ(VorLoadedBytes(orphan), "on disk");
}

TEST_F(VorBlobTest, GetBlobChunkCopiesWithinTheBlobOnly) {
  TVorSwizzler<VorBlobOwner> holder;
  EVorBlob& stored = StoredBlob(holder, 4000, "0123456789");
  EVorBlob loaded(nullptr, false);
  loaded.createBlob("0123456789", 10);
  struct Case {
    VorLong offset, count;
    bool answer;
    std::string copied;
  };
  const Case kCases[] = {
      {0, 4, true, "0123"},
      {7, 10, true, "789"},    // clipped at the end
      {2, std::numeric_limits<VorLong>::max(), true, "23456789"},  // no overflow
      {10, 1, false, ""},      // at the end
      {12, 1, false, ""},      // past it
      {-1, 3, false, ""},      // negative offset
      {2, -3, false, ""},      // negative count
      {3, 0, true, ""},
  };
  VorLong used = CVorRecyclable::FCacheUsed;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.count));
    for (const EVorBlob* blob : {static_cast<const EVorBlob*>(&stored), static_cast<const EVorBlob*>(&loaded)}) {
      char out[16];
      std::memset(out, '.', sizeof(out));
      EXPECT_EQ(blob->getBlobChunk(c.offset, c.count, out), c.answer);
      EXPECT_EQ(std::string(out, c.copied.size()), c.copied);
      EXPECT_EQ(out[c.copied.size()], '.');
    }
  }
  // Read from the file directly: nothing loaded, nothing charged.
  EXPECT_EQ(stored.getBuffer(), nullptr);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used);
  EXPECT_FALSE(holder->isBusy());

  // Bytes without an extent: true, nothing copied.
  EVorBlob nothing(nullptr, false);
  ReadPlace(nothing, 0, 5);
  char out = '.';
  EXPECT_TRUE(nothing.getBlobChunk(0, 1, &out));
  EXPECT_EQ(out, '.');
}

// --- the life in a database -----------------------------------------------------------------

TEST_F(VorBlobTest, PurgeKeepsDirtyBusyAndLockedBytes) {
  EVorBlob blob(nullptr, false);
  VorLong goal = 100;
  EXPECT_TRUE(blob.purge(&goal));  // nothing loaded
  EXPECT_EQ(goal, 100);

  blob.createBlob("dirty", 5);
  EXPECT_FALSE(blob.purge(&goal));
  EXPECT_EQ(VorLoadedBytes(blob), "dirty");
  blob.setDirty(false);
  blob.setBusy(true);
  EXPECT_FALSE(blob.purge(&goal));
  blob.setBusy(false);
  blob.setLocked(true);
  EXPECT_FALSE(blob.purge(&goal));
  blob.setLocked(false);
  EXPECT_EQ(goal, 100);

  // Freed: the goal drops to 0 only when the memory in use reaches the
  // recycle goal.
  CVorRecyclable::FRecycleGoal = CVorRecyclable::FCacheUsed - 100;
  EXPECT_TRUE(blob.purge(&goal));
  EXPECT_EQ(blob.getBuffer(), nullptr);
  EXPECT_EQ(goal, 100);
  blob.createBlob("clean", 5);
  blob.setDirty(false);
  CVorRecyclable::FRecycleGoal = CVorRecyclable::FCacheUsed;
  EXPECT_TRUE(blob.purge(&goal));
  EXPECT_EQ(goal, 0);
}

TEST_F(VorBlobTest, RevertKeepsTheBytesOfABlobThatNeverHadAnExtent) {
  EVorBlob fresh(nullptr, false);
  fresh.createBlob("kept", 4);
  EXPECT_TRUE(fresh.revert());
  EXPECT_FALSE(fresh.isDirty());
  EXPECT_EQ(VorLoadedBytes(fresh), "kept");

  TVorSwizzler<VorBlobOwner> holder;
  EVorBlob& stored = StoredBlob(holder, 4000, "gone");
  stored.getBlob();
  stored.setDirty(true);
  EXPECT_TRUE(stored.revert());
  EXPECT_FALSE(stored.isDirty());
  EXPECT_EQ(stored.getBuffer(), nullptr);
  EXPECT_EQ(stored.getLength(), 0);
  EXPECT_EQ(stored.getMark(), 4000u);
}

TEST_F(VorBlobTest, RemoveLoadsTheBytesThenGivesTheExtentBack) {
  TVorSwizzler<VorBlobOwner> holder;
  EVorBlob& blob = StoredBlob(holder, 4000, "survive");
  blob.setLocked(true);
  blob.remove(database.handle());
  EXPECT_EQ(blob.getMark(), 4000u);  // locked: nothing
  blob.setLocked(false);
  blob.remove(database.handle());
  EXPECT_EQ(freeList.freed, (Extents{{4000, 7}}));
  EXPECT_EQ(blob.getMark(), 0u);
  EXPECT_EQ(VorLoadedBytes(blob), "survive");
}

TEST_F(VorBlobTest, CommitMovesTheBlobDownOnlyWhenCompactingAndLoadsItFirst) {
  TVorSwizzler<VorBlobOwner> holder;
  EVorBlob& blob = StoredBlob(holder, 4000, "payload");
  // Clean and not forced, busy, or without extent: nothing.
  EXPECT_FALSE(blob.commit(&file.stream, false, true));
  blob.setBusy(true);
  EXPECT_FALSE(blob.commit(&file.stream, true, true));
  blob.setBusy(false);
  EVorBlob unplaced(nullptr, false);
  unplaced.createBlob("x", 1);
  EXPECT_FALSE(unplaced.commit(&file.stream, true, true));
  EXPECT_TRUE(freeList.taken.empty());

  // Forced without compaction: loaded and dirty, not moved.
  EXPECT_FALSE(blob.commit(&file.stream, true, false));
  EXPECT_TRUE(blob.isDirty());
  EXPECT_EQ(VorLoadedBytes(blob), "payload");
  blob.revert();
  ReadPlace(blob, 4000, 7);
  blob.setDirty(true);

  // Compacting with no free extent below: nothing changes.
  freeList.free = {{4040, 8}};
  EXPECT_FALSE(blob.commit(&file.stream, false, true));
  EXPECT_EQ(blob.getMark(), 4000u);

  // With one: the bytes are read from the old extent before it is given back.
  freeList.free = {{3000, 8}};
  EXPECT_TRUE(blob.commit(&file.stream, false, true));
  EXPECT_EQ(blob.getMark(), 3000u);
  EXPECT_EQ(freeList.freed, (Extents{{4000, 7}}));
  EXPECT_EQ(VorLoadedBytes(blob), "payload");
  EXPECT_TRUE(blob.isDirty());
  EXPECT_FALSE(blob.isBusy());
}

TEST_F(VorBlobTest, AStolenBlobCompactsWithItsBytes) {
  TVorSwizzler<VorBlobOwner> holder;
  EVorBlob& source = StoredBlob(holder, 4000, "stolen");
  EVorBlob slot(nullptr, false);
  slot.steal(&source);
  EXPECT_EQ(slot.getBuffer(), nullptr);  // never loaded
  freeList.free = {{2500, 8}};
  EXPECT_TRUE(slot.commit(&file.stream, false, true));
  EXPECT_EQ(slot.getMark(), 2500u);
  EXPECT_EQ(VorLoadedBytes(slot), "stolen");
  // Written at the new place, the bytes are the old ones.
  file.written(100, [&](CVorStream* s) { slot.writeObject(s, 0); });
  EXPECT_EQ(FileBytes(2500, 6), (Bytes{'s', 't', 'o', 'l', 'e', 'n'}));
}

// A recyclable, as a database is, whose recycling runs a test's step.
class StepRecyclable : public CVorRefCnt, public CVorRecyclable {
 public:
  explicit StepRecyclable(std::function<void()> step) : fStep(std::move(step)) {}
  bool recycle(VorLong&) const override {
    fStep();
    return true;
  }
  void getRefCntObj(TVorSwizzler<CVorRefCnt>& holder) const override {
    holder = const_cast<StepRecyclable*>(this);
  }
  std::function<void()> fStep;
};

TEST_F(VorBlobTest, RecyclingDuringALoadLeavesTheBlobsBeingWorkedOnAlone) {
  TVorSwizzler<VorBlobOwner> holder;
  EVorBlob& stored = StoredBlob(holder, 4000, "payload");  // the owner's fBlob
  VorBlobOwner* owner = holder.get();
  owner->fText.createBlob("1234567", 7);
  owner->fText.setDirty(false);
  bool ownerPinned = false, loadingBusy = false, targetPurged = true;
  TVorSwizzler<StepRecyclable> recyclable(new StepRecyclable([&] {
    ownerPinned = owner->isBusy();
    loadingBusy = stored.isBusy();
    VorLong goal = 1;
    targetPurged = owner->fText.purge(&goal);
  }));
  // The next load passes the budget: recycling runs inside it.
  CVorRecyclable::FReserveSize = 0;
  CVorRecyclable::FCacheSize = CVorRecyclable::FCacheUsed + 1;
  owner->fText.update(&stored);  // the same length: its own bytes are the target
  EXPECT_TRUE(ownerPinned);
  EXPECT_TRUE(loadingBusy);
  EXPECT_FALSE(targetPurged);
  EXPECT_EQ(VorLoadedBytes(owner->fText), "payload");
  EXPECT_FALSE(owner->isBusy());
  CVorRecyclable::FCacheSize = 0;
}

// --- the budget step ------------------------------------------------------------------------------

TEST_F(VorBlobTest, TheBudgetStepRecyclesOnlyWithABudgetAndNeverOverflows) {
  // No recyclable is registered in these tests, so a recycling attempt fails.
  CVorRecyclable::FCacheSize = 0;
  CVorRecyclable::FCacheUsed = 0x7FFF0000;
  EVorBlob::ChangeCacheUsed(0x1000);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, 0x7FFF1000);
  EXPECT_EQ(VorFailureMessage([] { EVorBlob::ChangeCacheUsed(0x10000); }), "Out of memory!");
  EXPECT_EQ(CVorRecyclable::FCacheUsed, 0x7FFF1000);  // nothing charged

  CVorRecyclable::FCacheSize = 0x1000;
  CVorRecyclable::FReserveSize = 0x100;
  CVorRecyclable::FCacheUsed = 0xE00;
  EVorBlob::ChangeCacheUsed(0x100);  // up to the budget less the reserve
  EXPECT_EQ(CVorRecyclable::FCacheUsed, 0xF00);
  EXPECT_EQ(VorFailureMessage([] { EVorBlob::ChangeCacheUsed(1); }), "Out of memory!");
  EXPECT_EQ(CVorRecyclable::FCacheUsed, 0xF00);
  EVorBlob::ChangeCacheUsed(-0xF00);  // giving back never recycles
  EXPECT_EQ(CVorRecyclable::FCacheUsed, 0);
  CVorRecyclable::FCacheUsed = std::numeric_limits<VorLong>::min() + 1;
  EVorBlob::ChangeCacheUsed(-2);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, std::numeric_limits<VorLong>::min());
}

// --- the stored form ----------------------------------------------------------------------------

TEST_F(VorBlobTest, ARecordHoldsMarkAndLengthAndTheBytesGoToTheMark) {
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder, 2048);
  EVorBlob& blob = owner->fBlob;
  blob.createBlob("hello", 5);
  ASSERT_EQ(blob.getMark(), 4096u);
  EXPECT_EQ(blob.getFileLength(&format), 8);
  Bytes record = file.written(100, [&](CVorStream* s) { blob.writeObject(s, 0); });
  EXPECT_EQ(record, (Bytes{0x00, 0x10, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(FileBytes(4096, 5), (Bytes{'h', 'e', 'l', 'l', 'o'}));
  EXPECT_FALSE(blob.isDirty());

  // Clean: mark and length only, the flags unchanged.
  PutBytes(4096, "-----");
  VorULong flags = blob.getFlags();
  record = file.written(100, [&](CVorStream* s) { blob.writeObject(s, 0); });
  EXPECT_EQ(record.size(), 8u);
  EXPECT_EQ(FileBytes(4096, 5), (Bytes{'-', '-', '-', '-', '-'}));
  EXPECT_EQ(blob.getFlags(), flags);

  // Wide marks: 8 bytes, the upper half 0.
  VorTestFormat wide(0x600, false, 8);
  file.stream.setOutputFormat(&wide);
  record = file.written(100, [&](CVorStream* s) { blob.writeObject(s, 0); });
  file.stream.setOutputFormat(nullptr);
  EXPECT_EQ(record, (Bytes{0x00, 0x10, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(blob.getFileLength(&wide), 12);
}

TEST_F(VorBlobTest, ALockedBlobAtAddIsNeverWrittenAtMarkZero) {
  const Bytes header = FileBytes(0, 16);
  // With the owner in a database the blob takes its extent before it is
  // written.
  TVorSwizzler<VorBlobOwner> holder;
  VorBlobOwner* owner = NewOwner(holder);
  owner->fBlob.createBlob("locked", 6);
  owner->fBlob.setLocked(true);
  owner->fBlob.add(database.handle());
  EXPECT_EQ(owner->fBlob.getMark(), 0u);
  Bytes record = file.written(100, [&](CVorStream* s) { owner->fBlob.writeObject(s, 0); });
  EXPECT_EQ(owner->fBlob.getMark(), 4096u);
  EXPECT_EQ(record, (Bytes{0x00, 0x10, 0, 0, 6, 0, 0, 0}));
  EXPECT_EQ(FileBytes(4096, 6), (Bytes{'l', 'o', 'c', 'k', 'e', 'd'}));
  EXPECT_FALSE(owner->fBlob.isDirty());

  // Without a database it stays dirty and writes no bytes.
  EVorBlob ownerless(nullptr, false);
  ownerless.createBlob("nowhere", 7);
  record = file.written(100, [&](CVorStream* s) { ownerless.writeObject(s, 0); });
  EXPECT_EQ(record, (Bytes{0, 0, 0, 0, 7, 0, 0, 0}));
  EXPECT_TRUE(ownerless.isDirty());
  EXPECT_EQ(FileBytes(0, 16), header);
}

TEST_F(VorBlobTest, ReadingARecordTakesThePlaceAndDropsBytesOfAnotherPlace) {
  TVorSwizzler<VorBlobOwner> holder;
  EVorBlob& blob = StoredBlob(holder, 4000, "first");
  PutBytes(5000, "second!");
  blob.getBlob();
  VorLong used = CVorRecyclable::FCacheUsed;
  ReadPlace(blob, 4000, 5);  // the same place: the bytes stay
  EXPECT_EQ(VorLoadedBytes(blob), "first");
  ReadPlace(blob, 5000, 7);  // another: the old bytes and their charge go
  EXPECT_EQ(blob.getBuffer(), nullptr);
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used - 5);
  EXPECT_EQ(std::string(blob.getBlob(), 7), "second!");
  EXPECT_EQ(CVorRecyclable::FCacheUsed, used + 2);
}

TEST_F(VorBlobTest, ADamagedPlaceIsABadRecordNeverAGiantRead) {
  struct Case {
    VorMark mark;
    VorLong length;
  };
  const Case kCases[] = {{4000, -1}, {4000, 0x7FFFFFFF}, {8190, 3}, {0xFFFFFFF0u, 0x20}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.mark) + "/" + std::to_string(c.length));
    TVorSwizzler<VorBlobOwner> holder;
    EVorBlob& blob = StoredBlob(holder, 4000, "fine");
    blob.getBlob();
    VorLong used = CVorRecyclable::FCacheUsed;
    EXPECT_EQ(VorFailureMessage([&] { ReadPlace(blob, c.mark, c.length); }), "Bad blob record!");
    EXPECT_EQ(blob.getMark(), 0u);
    EXPECT_EQ(blob.getLength(), 0);
    EXPECT_EQ(blob.getBuffer(), nullptr);
    EXPECT_EQ(CVorRecyclable::FCacheUsed, used - 4);
  }
  // A length without mark is no damage: it reads as no bytes.
  EVorBlob unplaced(nullptr, false);
  ReadPlace(unplaced, 0, 50);
  EXPECT_EQ(unplaced.getBlob(nullptr, database.handle()), nullptr);
}

TEST(VorBlob, OtherStreamsCarryTheBytesThroughTheirBlobItems) {
  VorValueTestStream stream;
  EVorBlob blob(nullptr, false);
  blob.writeObject(&stream, 0x1234);  // no bytes: the stream still hears of it
  EXPECT_TRUE(stream.bytes.empty());
  blob.createBlob("text", 4);
  blob.writeObject(&stream, 0x1234);
  ASSERT_EQ(stream.chunks.size(), 1u);
  EXPECT_EQ(stream.chunks[0].bytes, (Bytes{'t', 'e', 'x', 't'}));
  EXPECT_EQ(stream.chunks[0].tag, 0x1234u);
  EXPECT_TRUE(blob.isDirty());  // only a container stream cleans
  // Read back from such a stream (one that knows its length): the bytes
  // of the blob's own length at its place, taken over in place of what it
  // held.
  struct SizedStream : VorValueTestStream {
    VorULong getLength() const override { return VorULong(bytes.size()); }
  } sized;
  sized.bytes = stream.bytes;
  EVorBlob back(nullptr, false);
  back.createBlob("????", 4);
  back.readObject(&sized, 0x1234);
  EXPECT_EQ(std::string(back.getBlob(), size_t(back.getLength())), "text");
  EXPECT_EQ(back.getMark(), 0u);
  // A blob of no length reads nothing and stays empty.
  EVorBlob empty(nullptr, false);
  empty.readObject(&sized, 0x1234);
  EXPECT_EQ(empty.getLength(), 0);
  EXPECT_EQ(empty.getBuffer(), nullptr);
}

}  // namespace
