// VorVoidMember.cpp: the member that does nothing.
#include "objects/VorVoidMember.h"

// Answers value requests with false or null and leaves the caller's buffer unwritten, so the
// result must be tested before the buffer is used.
bool CVorVoidMember::getDefaultValue(VorTypeCode, void*) const { return false; }

const void* CVorVoidMember::getDefaultValuePtr() const { return nullptr; }

bool CVorVoidMember::getValue(const void*, VorTypeCode, void*) const { return false; }

void* CVorVoidMember::getValuePtr(const void*, VorTypeCode) const { return nullptr; }

// False even for the same address twice.
bool CVorVoidMember::isEqual(const void*, const void*) const { return false; }

bool CVorVoidMember::setValue(void*, VorTypeCode, const void*) { return false; }

void CVorVoidMember::update(void*, CVorParent*, const void*) {}
