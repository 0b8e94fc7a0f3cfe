// VorDelegateMember.cpp: members that forward to the member they wrap.
#include "objects/VorDelegateMember.h"

// Wraps one member and passes nearly every operation straight to it, so that a derived class can
// change selected operations and inherit the rest. The constructor reads the wrapped member's
// description first, which is why that member may not be null, and keeps copies for the base class
// to work on. The calls are virtual, so delegates nest: each layer passes a call inwards until a
// member does the work itself. Next links are set alike in both members, while complex-member
// queries go to the delegate's own complex link instead.
CVorDelegateMember::CVorDelegateMember(CVorMember* wrapped)
    : CVorComplexMember(wrapped->getOffset(), wrapped->getTag(), wrapped->getName()),
      fWrapped(wrapped) {
  // These copies are snapshots: later changes to the wrapped member do not reach them, so its
  // relative and next-valued information should be in place before it is wrapped.
  fNextValued = wrapped->getNextValued();
  fOwning = wrapped->isOwning();
  fRelativeSubclasses = wrapped->getRelativeSubclasses();
  fRelativeClassID = wrapped->getRelativeClassID();
  fInverseTag = wrapped->getInverseTag();
  fRelativeTag = wrapped->getRelativeTag();
  // Stores the answer, not the wrapped member itself. If the wrapped member is another delegate,
  // the call already follows that one's complex link, so nested delegates are stepped over.
  fComplexNext = wrapped->getComplexMembers();
}

CVorDelegateMember::~CVorDelegateMember() noexcept(false) {
  CVorMember* wrapped = fWrapped;
  // From here on a forwarded operation would go through null, so none may be called on this
  // delegate any more.
  fWrapped = nullptr;
  // The wrapped member carries the same next link as the delegate, set by setNext below. It has to
  // be cut before the delete, while the member can still take the call; a nested delegate passes
  // the null further inwards.
  wrapped->setNext(nullptr);
  delete wrapped;
}

VorDataType CVorDelegateMember::getDataType() const { return fWrapped->getDataType(); }

bool CVorDelegateMember::getDefaultValue(VorTypeCode type, void* value) const {
  return fWrapped->getDefaultValue(type, value);
}

const void* CVorDelegateMember::getDefaultValuePtr() const { return fWrapped->getDefaultValuePtr(); }

VorLong CVorDelegateMember::getFileLength(const void* object, const CVorFormat* format) const {
  return fWrapped->getFileLength(object, format);
}

bool CVorDelegateMember::getValue(const void* object, VorTypeCode type, void* value) const {
  return fWrapped->getValue(object, type, value);
}

void* CVorDelegateMember::getValuePtr(const void* object, VorTypeCode type) const {
  return fWrapped->getValuePtr(object, type);
}

bool CVorDelegateMember::isDifferentValue(void* object, VorTypeCode type, const void* value) const {
  return fWrapped->isDifferentValue(object, type, value);
}

bool CVorDelegateMember::isEqual(const void* a, const void* b) const {
  return fWrapped->isEqual(a, b);
}

void CVorDelegateMember::resetValue(void* object, CVorParent* parent) {
  fWrapped->resetValue(object, parent);
}

// Comparison and store both happen inside the wrapped member, which calls its own setValue. A
// derived delegate that overrides setValue must therefore override this one too if its version is
// to be used here.
bool CVorDelegateMember::setDifferentValue(void* object, VorTypeCode type, const void* value) {
  return fWrapped->setDifferentValue(object, type, value);
}

bool CVorDelegateMember::setValue(void* object, VorTypeCode type, const void* value) {
  return fWrapped->setValue(object, type, value);
}

bool CVorDelegateMember::commit(const void* object, CVorContainerStream* stream, bool force,
                                bool compact, bool flag) {
  return fWrapped->commit(object, stream, force, compact, flag);
}

void CVorDelegateMember::readObject(void* object, CVorStream* stream, CVorPersistBase* owner) {
  fWrapped->readObject(object, stream, owner);
}

void CVorDelegateMember::writeObject(const void* object, CVorStream* stream) {
  fWrapped->writeObject(object, stream);
}

bool CVorDelegateMember::adopt(void* object, CVorPersistBase* owner, CVorPersistBase* related) {
  return fWrapped->adopt(object, owner, related);
}

VorULong CVorDelegateMember::doUntil(CVorSwizzler& result, void* object, VorDoUntilFunc visit,
                                     void* data, bool flag, VorLong value) {
  return fWrapped->doUntil(result, object, visit, data, flag, value);
}

void CVorDelegateMember::getRelative(CVorSwizzler& result, const void* object,
                                     CVorPersistBase* owner) const {
  fWrapped->getRelative(result, object, owner);
}

VorLong CVorDelegateMember::getRelativeCount(const void* object, CVorPersistBase* owner) const {
  return fWrapped->getRelativeCount(object, owner);
}

bool CVorDelegateMember::orphan(void* object, CVorPersistBase* owner, CVorPersistBase* related,
                                bool direct) {
  return fWrapped->orphan(object, owner, related, direct);
}

void CVorDelegateMember::add(void* object, CVorDatabase* database, CVorPersistBase* owner) {
  fWrapped->add(object, database, owner);
}

void CVorDelegateMember::fill(void* object, CVorParent* parent, const void* source) {
  fWrapped->fill(object, parent, source);
}

void CVorDelegateMember::remove(void* object, CVorPersistBase* owner, CVorDatabase* database) {
  fWrapped->remove(object, owner, database);
}

bool CVorDelegateMember::revert(void* object) { return fWrapped->revert(object); }

void CVorDelegateMember::update(void* object, CVorParent* parent, const void* source) {
  fWrapped->update(object, parent, source);
}

void CVorDelegateMember::convert(void* object, CVorFormat* from, CVorFormat* to) {
  fWrapped->convert(object, from, to);
}

bool CVorDelegateMember::purge(const void* object, VorLong* goal) const {
  return fWrapped->purge(object, goal);
}

CVorComplexMember* CVorDelegateMember::getComplexMembers() const {
  return fComplexNext == nullptr ? nullptr : fComplexNext->getComplexMembers();
}

// Both links have to change together, because a walk may continue from either the delegate or the
// wrapped member.
void CVorDelegateMember::setNext(CVorMember* next) {
  CVorComplexMember::setNext(next);
  fWrapped->setNext(next);
}

CVorComplexMember* CVorDelegateMember::getComplex() {
  return fComplexNext == nullptr ? nullptr : fComplexNext->getComplex();
}

void CVorDelegateMember::lock(const void* object) { fWrapped->lock(object); }

void CVorDelegateMember::unlock(const void* object) { fWrapped->unlock(object); }

// Does not reach the wrapped member's construct: the call starts at the complex link, and a null
// link ends it.
void CVorDelegateMember::construct(const void* object, CVorPersistBase* owner) {
  if (fComplexNext != nullptr) fComplexNext->construct(object, owner);
}
