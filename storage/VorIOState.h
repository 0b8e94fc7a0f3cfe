// VorIOState.h: positioned cursors on a container stream.
//
// A container stream has no position of its own: it reads and writes at the
// mark of the most recently entered cursor, CVorIOState::FIOState, the top
// of a process-wide stack. Code that must work somewhere else (an object at
// its file mark, a blob, the count of a list, the file header) enters a
// cursor at that mark, uses the ordinary stream operations and leaves it;
// CVorIOFocus does both for a scope, also when an exception passes.
//
// A cursor holds at most one cache block (storage/VorIOBlock.h) at a time.
// A writing cursor records the bytes it wrote as dirty granules of that block
// lazily (updateDirtyBits), when it moves, releases the block or the block is
// flushed. A write cursor that stops in the middle of a granule keeps that
// granule's leading bytes (the saved bytes) together with the granule's file
// offset, so that continuing there in a freshly taken block does not write
// stale bytes over them; the saved bytes are only ever put back into the
// granule they came from, and only while the block holds nothing newer of
// that granule (it is neither valid nor dirty nor being written by a cursor
// below): another cursor may have written there meanwhile, as closeList
// does with a list's count. Where the file holds the granule (below the
// real length) the container stream then reads its bytes from the file
// instead, since the saved ones may have been written over since.
//
// What a caller must guarantee: cursors are entered and left in strict
// nesting, and a cursor is left before it is destroyed (the destructor leaves
// a cursor that is still entered). One thread at a time.
#ifndef VOR_STORAGE_VORIOSTATE_H
#define VOR_STORAGE_VORIOSTATE_H

#include <cstdint>

#include "runtime/VorTypes.h"

class CVorContainerStream;
class CVorIOBlock;

// The kind of a cursor.
enum VorIOType : VorLong {
  kVorIORead = 0,    // reads existing data
  kVorIOWrite = 1,   // writes new data
  kVorIOUpdate = 2,  // writes into existing data, keeping the bytes around it
};

// What CVorStream::getNewIOState hands out on streams without cursors.
class CVorIOStateBase {
 public:
  CVorIOStateBase() = default;
  CVorIOStateBase(const CVorIOStateBase&) = delete;
  CVorIOStateBase& operator=(const CVorIOStateBase&) = delete;
  virtual ~CVorIOStateBase() noexcept(false);

  virtual void enter();  // nothing
  virtual void leave();  // nothing
};

class CVorIOState : public CVorIOStateBase {
 public:
  // Not entered, no block; writing for kVorIOWrite and kVorIOUpdate, reads
  // existing data for kVorIORead and kVorIOUpdate.
  CVorIOState(CVorContainerStream* stream, VorMark mark, VorIOType type);
  // Leaves the cursor when it is still entered.
  ~CVorIOState() noexcept(false) override;

  // Makes this cursor the top of the stack (the stream's position).
  void enter() override;
  // Releases the block and makes the cursor below the top again.
  void leave() override;
  // Moves the cursor. Within the held block it keeps the block (for a
  // writing cursor or a whole-valid block); otherwise it gives the block up.
  virtual void setMark(VorMark mark);

  // Starts using `block`: the cursor goes first on the block's cursor list;
  // a write cursor in the middle of a granule of a block that is not
  // whole-valid puts its saved bytes back, when they belong to that granule
  // and the block holds nothing newer of it.
  void useIOBlock(CVorIOBlock* block);
  // Records the dirty range, keeps the saved bytes (write cursors) and gives
  // the block up. Nothing when no block is held.
  void releaseIOBlock();
  // Marks dirty the granules written since the last record.
  void updateDirtyBits();
  // Whether a writing cursor below this one on the stack is using `block`
  // and has written (not yet recorded) into the granule holding `offset`.
  bool isWritingToOffset(const CVorIOBlock* block, VorLong offset) const;

  bool isEntered() const { return fEntered; }
  bool isWriting() const { return fWriting; }
  bool readsExisting() const { return fReadsExisting; }
  VorIOType getType() const {
    return fWriting ? (fReadsExisting ? kVorIOUpdate : kVorIOWrite) : kVorIORead;
  }
  // Gives the cursor the flags of `type` (used by CVorIORefocus).
  void setType(VorIOType type);
  VorMark getMark() const { return fMark; }
  CVorIOBlock* getBlock() const { return fBlock; }
  CVorContainerStream* getStream() const { return fStream; }
  CVorIOState* getBelow() const { return fBelow; }
  CVorIOState* getNextOnBlock() const { return fNextOnBlock; }
  void setNextOnBlock(CVorIOState* next) { fNextOnBlock = next; }

  // The hot path of the container stream moves the mark inside the held
  // block without any bookkeeping: the written range is recorded later from
  // the write start and the mark.
  void advance(VorULong bytes) { fMark += bytes; }

  // Top of the process-wide cursor stack; null when no cursor is entered.
  static CVorIOState* FIOState;

 private:
  // Offset of the mark within the held block, 4096 once it reached the next.
  VorLong markOffsetInBlock() const;

  // --- fields ----------------------------------------------------------------
  bool fEntered = false;
  VorLong fWriteStart;          // start of unrecorded writing in the block, -1 if none
  uint8_t fSaved[8] = {};       // leading bytes of a partly written granule
  VorMark fSavedGranule;        // file offset of that granule; kNoGranule if none
  CVorIOState* fBelow = nullptr;
  CVorIOBlock* fBlock = nullptr;
  CVorIOState* fNextOnBlock = nullptr;
  bool fReadsExisting;
  bool fWriting;
  VorMark fMark;
  CVorContainerStream* fStream;

  static constexpr VorMark kNoGranule = 0xFFFFFFFFu;  // never a multiple of 8
};

// A cursor entered for the length of a scope: constructed and entered,
// left when the scope ends, also when an exception passes.
class CVorIOFocus : public CVorIOState {
 public:
  CVorIOFocus(CVorContainerStream* stream, VorMark mark, VorIOType type)
      : CVorIOState(stream, mark, type) {
    enter();
  }
  ~CVorIOFocus() noexcept(false) override = default;  // the base leaves it
};

// Points an existing cursor at another mark with another type for a scope
// and puts it back afterwards: its mark, its flags and whether it was
// entered. Offered to applications; the engine itself does not use it.
class CVorIORefocus {
 public:
  CVorIORefocus(CVorIOState* state, VorMark mark, VorIOType type);
  ~CVorIORefocus() noexcept(false);
  CVorIORefocus(const CVorIORefocus&) = delete;
  CVorIORefocus& operator=(const CVorIORefocus&) = delete;

 private:
  CVorIOState* fState;
  bool fWasEntered;
  bool fReadsExisting;
  bool fWriting;
  VorMark fMark;
};

#endif  // VOR_STORAGE_VORIOSTATE_H
