// VorComplexMember.h: CVorComplexMember, a member that needs work per
// object besides reading and writing.
//
// Some fields must be constructed after their object is made, or locked and
// unlocked around changes. Their members are complex: each record keeps
// them in a chain of their own (the complex chain, linked through the
// complex link and headed by the record itself, objects/VorRecordMember.h),
// so that a new object's fields are constructed and a record locks its
// fields only when there is something to do.
#ifndef VOR_OBJECTS_VORCOMPLEXMEMBER_H
#define VOR_OBJECTS_VORCOMPLEXMEMBER_H

#include "objects/VorMember.h"

class CVorComplexMember : public CVorMember {
 public:
  CVorComplexMember(VorLong offset, VorTag tag, const char* name)
      : CVorMember(offset, tag, name), fComplexNext(nullptr) {}

  // The member itself.
  CVorComplexMember* getComplex() override;
  // The complex link.
  CVorComplexMember* getComplexMembers() const override;
  // False: complex fields are never compared as a whole.
  bool isEqual(const void* a, const void* b) const override;

  // Called with the new object as both arguments after a class's factory
  // made it; nothing here.
  virtual void construct(const void* object, CVorPersistBase* owner);

  // Appends `member` after the last member of the complex chain that starts
  // here and answers it; the member's own link is left as it is.
  CVorComplexMember* addComplexMember(CVorComplexMember* member);
  // The last member of the complex chain that starts here.
  CVorComplexMember* getLastComplex();
  void setComplexNext(CVorComplexMember* next) { fComplexNext = next; }

 protected:
  CVorComplexMember* fComplexNext;  // next member of the complex chain
};

#endif  // VOR_OBJECTS_VORCOMPLEXMEMBER_H
