// VorDelegateMember.h: CVorDelegateMember, a member that forwards to a
// member it wraps.
//
// Class descriptions change how a field is treated without changing the
// field itself by wrapping its member: the transient and format members
// derive from this one. The delegate owns the wrapped member and copies
// from it, when made, the offset, tag, name, next-valued link, owning flag,
// relative subclasses flag, relative class ID, inverse tag and relative tag;
// its own complex link is the wrapped member's getComplexMembers() of that
// moment.
//
// Every operation is forwarded to the wrapped member with the same
// arguments, except: getKey, setRelativeInfo, setStringLength, getIterator,
// orphanAll and getMemberByOffset are the protocol's base ones working on
// the delegate's own copies (orphanAll reaches the wrapped member through
// the forwarded orphan); setNext sets the delegate's and the wrapped
// member's next links alike; getComplex, getComplexMembers and construct go
// to the member in the delegate's complex link (null and nothing without
// one).
#ifndef VOR_OBJECTS_VORDELEGATEMEMBER_H
#define VOR_OBJECTS_VORDELEGATEMEMBER_H

#include "objects/VorComplexMember.h"

class CVorDelegateMember : public CVorComplexMember {
 public:
  // Takes `wrapped` (owned from now on; not null).
  explicit CVorDelegateMember(CVorMember* wrapped);
  // Clears the wrapped member's next link and deletes it.
  ~CVorDelegateMember() noexcept(false) override;

  VorDataType getDataType() const override;
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  const void* getDefaultValuePtr() const override;
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  bool isDifferentValue(void* object, VorTypeCode type, const void* value) const override;
  bool isEqual(const void* a, const void* b) const override;
  void resetValue(void* object, CVorParent* parent) override;
  bool setDifferentValue(void* object, VorTypeCode type, const void* value) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  bool commit(const void* object, CVorContainerStream* stream, bool force, bool compact,
              bool flag) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  bool adopt(void* object, CVorPersistBase* owner, CVorPersistBase* related) override;
  VorULong doUntil(CVorSwizzler& result, void* object, VorDoUntilFunc visit, void* data,
                   bool flag, VorLong value) override;
  void getRelative(CVorSwizzler& result, const void* object, CVorPersistBase* owner) const override;
  VorLong getRelativeCount(const void* object, CVorPersistBase* owner) const override;
  bool orphan(void* object, CVorPersistBase* owner, CVorPersistBase* related, bool direct) override;
  void add(void* object, CVorDatabase* database, CVorPersistBase* owner) override;
  void fill(void* object, CVorParent* parent, const void* source) override;
  void remove(void* object, CVorPersistBase* owner, CVorDatabase* database) override;
  bool revert(void* object) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  void convert(void* object, CVorFormat* from, CVorFormat* to) override;
  bool purge(const void* object, VorLong* goal) const override;
  CVorComplexMember* getComplexMembers() const override;
  void setNext(CVorMember* next) override;
  CVorComplexMember* getComplex() override;
  void lock(const void* object) override;
  void unlock(const void* object) override;
  void construct(const void* object, CVorPersistBase* owner) override;

  CVorMember* getWrapped() const { return fWrapped; }

 protected:
  CVorMember* fWrapped;  // owned
};

#endif  // VOR_OBJECTS_VORDELEGATEMEMBER_H
