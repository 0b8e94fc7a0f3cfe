// VorTransientMember.cpp: fields that live only in memory.
#include "objects/VorTransientMember.h"

#include "objects/VorPersist.h"

// Cuts a wrapped member off from storage by answering zero, false or nothing to the storage calls,
// while the init variant uses the read call to reset the field.
VorLong CVorTransientMember::getFileLength(const void*, const CVorFormat*) const { return 0; }

bool CVorTransientMember::commit(const void*, CVorContainerStream*, bool, bool, bool) { return false; }

void CVorTransientMember::readObject(void*, CVorStream*, CVorPersistBase*) {}

void CVorTransientMember::writeObject(const void*, CVorStream*) {}

void CVorTransientMember::add(void*, CVorDatabase*, CVorPersistBase*) {}

void CVorTransientMember::remove(void*, CVorPersistBase*, CVorDatabase*) {}

void CVorTransientMember::update(void*, CVorParent*, const void*) {}

void CVorTransientMember::convert(void*, CVorFormat*, CVorFormat*) {}

// The stream is left untouched, because writeObject put nothing there; reading even one value
// would shift all that follows.
void CVorTransientInitMember::readObject(void* object, CVorStream*, CVorPersistBase* owner) {
  fWrapped->resetValue(object, owner);
}
