#include "runtime/VorLaborer.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "runtime/VorRing.h"

CVorLaborer* CVorLaborer::FLaborerList = nullptr;

namespace {

// Work budget handed to every chore; no chore of the library reads it.
constexpr VorLong kChoreBudget = 10;

bool Matches(const CVorChore* chore, VorLong classID) {
  return !chore->isBusy() && (classID == 0 || chore->getClassID() == classID);
}

// True when every chore on the ring that could be handed out for `classID`
// is among `declined`.
bool AllDeclined(const CVorLaborer& laborer, VorLong classID,
                 const std::vector<const CVorChore*>& declined) {
  const CVorChore* first = laborer.getFirstChore();
  if (first == nullptr) return true;
  const CVorChore* chore = first;
  do {
    if (Matches(chore, classID) &&
        std::find(declined.begin(), declined.end(), chore) == declined.end()) {
      return false;
    }
    chore = chore->getNextChore();
  } while (chore != first);
  return true;
}

}  // namespace

CVorLaborer::CVorLaborer() : fFirstChore(nullptr), fNextLaborer(nullptr) {
  VorRingJoin(FLaborerList, this, &CVorLaborer::fNextLaborer);
}

CVorLaborer::~CVorLaborer() {
  VorRingLeave(FLaborerList, this, &CVorLaborer::fNextLaborer);
  try {
    removeAllChores();
  } catch (...) {
    // Every chore is gone; a destructor's failure has nobody to go to.
  }
}

void CVorLaborer::leaveLaborerRing() { VorRingLeave(FLaborerList, this, &CVorLaborer::fNextLaborer); }

void CVorLaborer::addChore(CVorChore* chore) { linkChore(chore); }

void CVorLaborer::linkChore(CVorChore* chore) {
  chore->fLaborer = this;
  if (fFirstChore == nullptr) {
    chore->fNext = chore;
    chore->fPrev = chore;
    fFirstChore = chore;
  } else {
    CVorChore* last = fFirstChore->fPrev;
    chore->fNext = fFirstChore;
    chore->fPrev = last;
    last->fNext = chore;
    fFirstChore->fPrev = chore;
  }
}

void CVorLaborer::removeChore(CVorChore* chore) { unlinkChore(chore); }

void CVorLaborer::unlinkChore(CVorChore* chore) {
  if (chore == fFirstChore) {
    fFirstChore = (chore->fNext == chore) ? nullptr : chore->fNext;
  }
  if (chore->fNext != chore) {
    chore->fPrev->fNext = chore->fNext;
    chore->fNext->fPrev = chore->fPrev;
  }
}

void CVorLaborer::removeAllChores() {
  std::exception_ptr failure;
  while (fFirstChore != nullptr) {
    CVorChore* chore = fFirstChore;
    unlinkChore(chore);
    try {
      delete chore;
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

CVorChore* CVorLaborer::getChore(VorLong classID, TVorFocus<bool>& focus) {
  CVorChore* chore = fFirstChore;
  if (chore == nullptr) return nullptr;
  do {
    if (Matches(chore, classID)) {
      focus.setFocus(&chore->fBusy, false);
      chore->fBusy = true;
      unlinkChore(chore);
      return chore;
    }
    chore = chore->fNext;
  } while (chore != fFirstChore);
  return nullptr;
}

// A chore that declines goes back to the tail only after the next matching
// chore has been taken, so it is never handed out twice in a row. The call
// ends when every matching chore left on the ring has declined since the last
// one finished: the chores of the library decline only while an operation in
// progress lasts, so trying them again at once would never end.
void CVorLaborer::doChores(VorLong classID) {
  if (fFirstChore == nullptr) return;
  CVorChore* prefetched = nullptr;
  std::vector<const CVorChore*> declined;  // since a chore last finished
  bool done = false;
  do {
    bool localFlag = false;
    TVorFocus<bool> focus(&localFlag, false);
    CVorChore* chore = prefetched;
    if (chore != nullptr) {
      // Out of the ring already; busy again while it is performed.
      focus.setFocus(&chore->fBusy, false);
      chore->fBusy = true;
    } else {
      chore = getChore(classID, focus);
    }
    if (chore == nullptr) {
      done = true;
    } else {
      VorLong budget = kChoreBudget;
      bool finished = false;
      try {
        finished = chore->perform(&budget);
      } catch (...) {
        finished = false;
      }
      if (finished) {
        focus.setFocus(&localFlag, false);
        prefetched = nullptr;
        declined.clear();
        delete chore;
      } else {
        focus.restore();
        bool noted = true;
        try {
          declined.push_back(chore);
        } catch (...) {
          // Out of memory: the chore goes back to the ring below and the
          // round ends here, so it is tried again at the next call.
          noted = false;
        }
        if (!noted || AllDeclined(*this, classID, declined)) {
          prefetched = nullptr;
          done = true;
        } else {
          prefetched = getChore(classID, focus);
          if (prefetched == nullptr) done = true;
        }
        addChore(chore);
      }
    }
  } while (!done && fFirstChore != nullptr);
}

void CVorLaborer::DoChores(VorLong classID) {
  CVorLaborer* head = FLaborerList;
  if (head == nullptr) return;
  CVorLaborer* laborer = head;
  do {
    laborer->doChores(classID);
    laborer = laborer->fNextLaborer;
  } while (laborer != nullptr && laborer != head);
}

void CVorLaborer::takeChoresFrom(CVorLaborer& other) {
  if (&other == this) return;
  while (other.fFirstChore != nullptr) {
    CVorChore* chore = other.fFirstChore;
    other.unlinkChore(chore);
    linkChore(chore);
  }
}
