// VorRecordMember.h: CVorRecordMember, a member made of members.
//
// A record holds a chain of embedded members (linked through their next
// links; the record owns them) and applies every per-object operation to
// each of them, in chain order, at the record's own offset, so records
// nest. The member list of a persistent class is one record (the class
// member record); embedded structures such as tree entries, index
// descriptions and heads are records too.
//
// How a record combines its members' answers:
//   getFileLength                      sum
//   commit                             true when any member answered true
//                                      (all are asked)
//   readObject, writeObject, resetValue, add, fill, update
//                                      each member in turn
//   remove                             each member, then, when the record
//                                      has a relative tag, orphanAll (direct)
//   orphanAll, revert                  true only when all answered true (all
//                                      are asked)
//   convert                            members with a negative offset are
//                                      skipped
//   purge                              false as soon as a member answered
//                                      true and the recycle goal dropped to
//                                      0; else true only when all answered
//                                      true
//   doUntil                            the reference is emptied, then members
//                                      are asked while it stays empty and
//                                      they answer 0; the last answer
//   lock, unlock                       every member, only when the record's
//                                      complex chain holds more than itself
//   getMemberByOffset                  the first member whose own offset
//                                      matches, nested records searched
//                                      through their members
// Its value operations answer false or null; its data type is the upper
// 16 bits of its tag (0x01C0 for the tag 0x000000C0).
//
// Building a class member record, base class first: each class's static
// CreateMetadata makes its own members in field order, chains them, puts
// the chain in front of the record it was given with JoinMembers and hands
// the result to its base class's CreateMetadata; the persistent base ends
// the chain (objects/VorPersist.h), sets the record's tag to the class ID,
// calls validate() once and registers the record. The finished record lists
// the base-most class's members first; stored objects follow that order.
//
// Lookups by tag keep the members found in a valued-member cache (linked
// through the members' next-valued links), so a repeated lookup starts
// there. The cache only grows.
#ifndef VOR_OBJECTS_VORRECORDMEMBER_H
#define VOR_OBJECTS_VORRECORDMEMBER_H

#include "objects/VorComplexMember.h"

class CVorString;

class CVorRecordMember : public CVorComplexMember {
 public:
  // Embedded members (owned from now on), tag, name; offset 0, empty
  // complex chain and cache.
  CVorRecordMember(CVorMember* members, VorTag tag, const char* name);
  // Deletes every embedded member.
  ~CVorRecordMember() noexcept(false) override;

  // Puts `chain` in front of the record's embedded members; with no chain
  // the record is unchanged; with no record a new one is made over the
  // chain with the null tag and no name. Answers the record.
  static CVorRecordMember* JoinMembers(CVorMember* chain, CVorRecordMember* record);
  // Appends every complex embedded member to the record's complex chain.
  // Called once, when the class member record is complete.
  void validate();

  // --- protocol ----------------------------------------------------------------
  VorDataType getDataType() const override;
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  const void* getDefaultValuePtr() const override;
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  void resetValue(void* object, CVorParent* parent) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  bool commit(const void* object, CVorContainerStream* stream, bool force, bool compact,
              bool flag) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  VorULong doUntil(CVorSwizzler& result, void* object, VorDoUntilFunc visit, void* data,
                   bool flag, VorLong value) override;
  bool orphanAll(void* object, CVorPersistBase* owner, bool direct) override;
  void add(void* object, CVorDatabase* database, CVorPersistBase* owner) override;
  void fill(void* object, CVorParent* parent, const void* source) override;
  void remove(void* object, CVorPersistBase* owner, CVorDatabase* database) override;
  bool revert(void* object) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  void convert(void* object, CVorFormat* from, CVorFormat* to) override;
  bool purge(const void* object, VorLong* goal) const override;
  // Every embedded member purges nothing (answered once, the first time a
  // purge asks: the record is complete by then).
  bool purgesNothing() const override;
  CVorMember* getMemberByOffset(VorLong offset) const override;
  void lock(const void* object) override;
  void unlock(const void* object) override;

  // The embedded member with the tag found through the cache (pushed into
  // it when first found) gets setValue at object + the record's offset;
  // false when no embedded member has the tag.
  virtual bool setEmbeddedValue(void* object, VorTag tag, VorTypeCode type, const void* value);
  // The same with getValue.
  bool getEmbeddedValue(const void* object, VorTag tag, VorTypeCode type, void* value) const;

  // --- lookups -------------------------------------------------------------------
  CVorMember* getEmbeddedMembers() const { return fMembers; }
  // The embedded member with the tag / the name; nested records are not
  // searched. Null when none.
  CVorMember* getEmbeddedMemberByTag(VorTag tag) const;
  CVorMember* getEmbeddedMemberByName(const char* name) const;
  // Data type (0x00C0 when none), type code (0 when none) and name (null
  // when none) of the embedded member with the tag.
  VorDataType getEmbeddedTagDataType(VorTag tag) const;
  VorTypeCode getEmbeddedTagType(VorTag tag) const;
  const char* getEmbeddedTagName(VorTag tag) const;
  // Copies the name into `name` and answers true; false when none.
  bool getEmbeddedTagName(VorTag tag, CVorString& name) const;
  // The tag of embedded member number `index` (from 0; a nested record
  // counts as one member), the null tag past the last one. `index` is used
  // up on the way, as CVorMember::getTag does.
  VorTag getEmbeddedTag(VorULong& index) const;
  // The first member of the valued-member cache with the tag, or null.
  CVorMember* getValuedMemberByTag(VorTag tag) const;
  // Unlinks, deletes and answers true for the first embedded member with
  // the tag; false when none. The member must be in neither the complex
  // chain nor the cache.
  bool removeEmbeddedMemberByTag(VorTag tag);
  // Replaces the embedded member with the tag, at its place, by a format
  // member wrapping it with the user format and format version ranges given
  // (inclusive) and no alternative. True, also when no member has the tag.
  bool setMemberFormat(VorTag tag, VorULong firstUserFormat, VorULong lastUserFormat,
                       VorULong firstVersion, VorULong lastVersion);

  // The record's tag (a class member record carries its class ID).
  void setTag(VorTag tag) { fTag = tag; }
  // Places a nested record (an embedded structure) at its offset in the
  // enclosing object; its members' offsets count from there.
  void setOffset(VorLong offset) { fOffset = offset; }
  // The record's name (not copied: the caller's text must outlive it).
  void setName(const char* name) { fName = name; }

  // The record's lock and unlock.
  void lockAll(const void* object) { lock(object); }
  void unlockAll(const void* object) { unlock(object); }

 private:
  // The member with the tag from the cache, else from the embedded chain
  // (then pushed into the cache); null when none.
  CVorMember* valuedMember(VorTag tag) const;

  mutable signed char fPurgesNothing = -1;  // purgesNothing, once known
  CVorMember* fMembers;              // first embedded member; owned
  mutable CVorMember* fValuedCache;  // first member of the valued-member cache
};

#endif  // VOR_OBJECTS_VORRECORDMEMBER_H
