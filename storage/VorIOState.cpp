// VorIOState.cpp: cursors, their stack and their bookkeeping in blocks.
#include "storage/VorIOState.h"

#include <cstring>

#include "storage/VorContainerStream.h"
#include "storage/VorIOBlock.h"

CVorIOState* CVorIOState::FIOState = nullptr;

namespace {

// Where unrecorded writing starts when a cursor stands at `mark`: its
// offset in the block for a writing cursor, -1 (none) otherwise.
VorLong WriteStartAt(bool writing, VorMark mark) {
  return writing ? VorLong(mark & kVorIOBlockMask) : -1;
}

}  // namespace

CVorIOStateBase::~CVorIOStateBase() noexcept(false) {}
void CVorIOStateBase::enter() {}
void CVorIOStateBase::leave() {}

CVorIOState::CVorIOState(CVorContainerStream* stream, VorMark mark, VorIOType type)
    : fSavedGranule(kNoGranule), fMark(mark), fStream(stream) {
  setType(type);
  fWriteStart = WriteStartAt(fWriting, mark);
}

CVorIOState::~CVorIOState() noexcept(false) {
  if (fEntered)
    leave();
  else
    releaseIOBlock();
}

void CVorIOState::setType(VorIOType type) {
  fWriting = type == kVorIOWrite || type == kVorIOUpdate;
  fReadsExisting = type == kVorIORead || type == kVorIOUpdate;
}

void CVorIOState::enter() {
  fEntered = true;
  fBelow = FIOState;
  FIOState = this;
}

void CVorIOState::leave() {
  if (!fEntered) return;
  fEntered = false;
  // Unlink first, so that the stack is right even when writing back the
  // cursor's bookkeeping throws.
  if (FIOState == this) {
    FIOState = fBelow;
  } else {
    // Left out of order: take it out of the middle of the stack.
    for (CVorIOState* s = FIOState; s != nullptr; s = s->fBelow) {
      if (s->fBelow == this) {
        s->fBelow = fBelow;
        break;
      }
    }
  }
  fBelow = nullptr;
  releaseIOBlock();
}

VorLong CVorIOState::markOffsetInBlock() const {
  VorULong delta = fMark - fBlock->fOffset;
  return delta >= kVorIOBlockSize ? VorLong(kVorIOBlockSize) : VorLong(delta);
}

void CVorIOState::setMark(VorMark mark) {
  // A move within the block keeps it (reading needs all of it valid);
  // any other move gives the block up.
  if (fBlock != nullptr && (mark & ~kVorIOBlockMask) == fBlock->fOffset &&
      (fWriting || fBlock->fWholeValid)) {
    updateDirtyBits();
    if (gVorIOBlockQueue != nullptr) gVorIOBlockQueue->touchBlock(fBlock);
  } else {
    releaseIOBlock();
  }
  fWriteStart = WriteStartAt(fWriting, mark);
  fMark = mark;
}

void CVorIOState::useIOBlock(CVorIOBlock* block) {
  fWriteStart = WriteStartAt(fWriting, fMark);
  fBlock = block;
  block->addIOState(this);
  if (!block->fWholeValid && getType() == kVorIOWrite && (fMark & 7) != 0) {
    // Put the granule's leading bytes back, but only into the granule they
    // were saved from (any other granule would get foreign bytes), and only
    // while the block knows nothing newer of it: a granule that is valid or
    // dirty, or being written by a cursor below, holds what another cursor
    // wrote over these bytes meanwhile (a list count, an update).
    VorMark granule = fMark & ~VorMark(7);
    VorLong offset = VorLong(granule & kVorIOBlockMask);
    if (granule == fSavedGranule && !block->isValidAtOffset(offset))
      std::memcpy(block->fData + offset, fSaved, fMark & 7);
  }
}

void CVorIOState::updateDirtyBits() {
  if (fBlock == nullptr || fWriteStart == -1) return;
  VorLong end = markOffsetInBlock();
  if (fWriteStart < end) fBlock->setDirtyBits(fWriteStart, end - 1);
  fWriteStart = end;
}

void CVorIOState::releaseIOBlock() {
  if (fBlock == nullptr) return;
  updateDirtyBits();
  if (getType() == kVorIOWrite) {
    VorLong end = markOffsetInBlock();
    VorLong partial = VorLong(fMark & 7);
    if (end < VorLong(kVorIOBlockSize) && partial != 0) {
      VorMark granule = fMark & ~VorMark(7);
      std::memcpy(fSaved, fBlock->fData + (granule & kVorIOBlockMask), size_t(partial));
      fSavedGranule = granule;
    } else {
      fSavedGranule = kNoGranule;
    }
  }
  fBlock->removeIOState(this);
  fBlock = nullptr;
  fNextOnBlock = nullptr;
}

bool CVorIOState::isWritingToOffset(const CVorIOBlock* block, VorLong offset) const {
  for (const CVorIOState* s = fBelow; s != nullptr; s = s->fBelow) {
    if (!s->fWriting || s->fBlock != block || s->fWriteStart == -1) continue;
    VorLong low = s->fWriteStart & ~VorLong(7);
    VorLong high = (s->markOffsetInBlock() + 7) & ~VorLong(7);
    if (offset >= low && offset < high) return true;
  }
  return false;
}

CVorIORefocus::CVorIORefocus(CVorIOState* state, VorMark mark, VorIOType type)
    : fState(state),
      fWasEntered(state->isEntered()),
      fReadsExisting(state->readsExisting()),
      fWriting(state->isWriting()),
      fMark(state->getMark()) {
  if (fWasEntered) fState->leave();
  fState->setType(type);
  fState->enter();
  fState->setMark(mark);
}

CVorIORefocus::~CVorIORefocus() noexcept(false) {
  fState->setMark(fMark);
  fState->leave();
  fState->setType(fWriting ? (fReadsExisting ? kVorIOUpdate : kVorIOWrite) : kVorIORead);
  if (fWasEntered) fState->enter();
}
