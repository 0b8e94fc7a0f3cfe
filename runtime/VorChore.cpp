#include "runtime/VorChore.h"

CVorChore::CVorChore(CVorLaborer* laborer)
    : fBusy(false), fLaborer(laborer), fNext(nullptr), fPrev(nullptr) {}

// The laborer unlinks a chore before it deletes it.
CVorChore::~CVorChore() noexcept(false) {}

VorLong CVorChore::getClassID() const { return 0; }

bool CVorChore::perform(VorLong*) { return true; }

bool CVorChore::operator==(const CVorChore& other) const { return this == &other; }
