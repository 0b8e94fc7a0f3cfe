// VorTransientMember.h: CVorTransientMember and CVorTransientInitMember,
// fields that live only in memory.
//
// A transient member wraps the member of a field that is never stored and
// takes no part in the object's life in a database: its file length is 0,
// commit answers false, and readObject, writeObject, add, remove, update and
// convert do nothing. Value, comparison, reset and relation operations still
// reach the wrapped member. The persistent base's "Database Mark" and
// "Reference Count" are transient.
//
// A transient-init member is also reset to its default (the wrapped
// member's resetValue, with the owner as parent) each time its object is
// read, so the field starts afresh whenever the object is loaded.
#ifndef VOR_OBJECTS_VORTRANSIENTMEMBER_H
#define VOR_OBJECTS_VORTRANSIENTMEMBER_H

#include <typeinfo>

#include "objects/VorDelegateMember.h"

class CVorTransientMember : public CVorDelegateMember {
 public:
  explicit CVorTransientMember(CVorMember* wrapped) : CVorDelegateMember(wrapped) {}
  bool purgesNothing() const override {
    return typeid(*this) == typeid(CVorTransientMember) && getWrapped()->purgesNothing();
  }

  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool commit(const void* object, CVorContainerStream* stream, bool force, bool compact,
              bool flag) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  void add(void* object, CVorDatabase* database, CVorPersistBase* owner) override;
  void remove(void* object, CVorPersistBase* owner, CVorDatabase* database) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  void convert(void* object, CVorFormat* from, CVorFormat* to) override;
};

class CVorTransientInitMember : public CVorTransientMember {
 public:
  explicit CVorTransientInitMember(CVorMember* wrapped) : CVorTransientMember(wrapped) {}

  // Resets the field instead of reading it.
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
};

#endif  // VOR_OBJECTS_VORTRANSIENTMEMBER_H
