// VorListMember.h: CVorListMember and TVorListMember<E>, a fixed array of
// entries inside an object.
//
// An object such as a tree node holds an array of `maximum count` entries
// of one type, `entry length` bytes apart in memory, each described by one
// entry member (normally a record) at offset 0 of the entry. Only the
// first n entries are in use, n being the value of a count member of the
// same class record (for tree nodes "Entry Count", which must come before
// the list in the record, since it is read first). Every per-object
// operation walks the used entries only, at entryAddress(object, i):
//   readObject, writeObject, resetValue, convert, lock, unlock, orphanAll
//                   the entry member's operation on each used entry
//                   (orphanAll: true only when all answered true)
//   getFileLength   the entry member's length of entry 0 times the maximum
//                   count: file space is kept for every slot, although only
//                   the used entries are written
//   getValue        type 0x01 (Pointer) or 0xD0 (List): the address of
//                   entry 0; other types false
//   getValuePtr     the address of entry 0
//   commit, getDefaultValue, setValue: false; getDefaultValuePtr: null;
//   doUntil: 0, the reference unchanged; add, fill, remove, update:
//   nothing; revert, purge: true
// Without a count member every slot is in use (and getCount answers false).
//
// The count comes from the object, and for a stored object from the file:
// a count below 0 or above the maximum count is refused with the fatal
// error ("OS Error!", -3) before any entry is touched, and so is an entry
// index outside 0 .. maximum count - 1 given to readEntry, writeEntry,
// getEntryValue or setEntryValue. No operation ever reaches past the array.
//
// The list owns its entry member, not its count member.
#ifndef VOR_OBJECTS_VORLISTMEMBER_H
#define VOR_OBJECTS_VORLISTMEMBER_H

#include <cstdint>

#include "objects/VorComplexMember.h"

class CVorDoDBVerb;

class CVorListMember : public CVorComplexMember {
 public:
  // A list's purge is the base's: its entries keep nothing to give back
  // (a list class that does overrides this too).
  bool purgesNothing() const override { return true; }
  // Offset, entry length (bytes from one entry to the next), maximum count,
  // tag, name, entry member (owned from now on); no count member.
  CVorListMember(VorLong offset, VorLong entryLength, VorLong maxCount, VorTag tag,
                 const char* name, CVorMember* entryMember);
  // Deletes the entry member.
  ~CVorListMember() noexcept(false) override;

  // --- protocol ----------------------------------------------------------------
  VorDataType getDataType() const override;  // 0xD0C0
  bool getDefaultValue(VorTypeCode type, void* value) const override;
  const void* getDefaultValuePtr() const override;
  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool getValue(const void* object, VorTypeCode type, void* value) const override;
  void* getValuePtr(const void* object, VorTypeCode type) const override;
  void resetValue(void* object, CVorParent* parent) override;
  bool setValue(void* object, VorTypeCode type, const void* value) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  VorULong doUntil(CVorSwizzler& result, void* object, VorDoUntilFunc visit, void* data,
                   bool flag, VorLong value) override;
  bool orphanAll(void* object, CVorPersistBase* owner, bool direct) override;
  void add(void* object, CVorDatabase* database, CVorPersistBase* owner) override;
  void remove(void* object, CVorPersistBase* owner, CVorDatabase* database) override;
  void update(void* object, CVorParent* parent, const void* source) override;
  void convert(void* object, CVorFormat* from, CVorFormat* to) override;
  void lock(const void* object) override;
  void unlock(const void* object) override;

  // --- the list's own operations, in slot order ----------------------------------
  // With a count member, its Long value into `count` and its answer;
  // without one, the maximum count and false.
  virtual bool getCount(const void* object, VorLong* count) const;
  // The entry member reads entry `index` from the stream with `collection`
  // as the owner; the context and the flag are not used.
  virtual void readEntry(void* object, CVorPersistBase* collection, CVorDoDBVerb& verb,
                         VorLong index, CVorStream* stream, uint8_t flag);
  // The entry member writes entry `index`.
  virtual void writeEntry(void* object, CVorPersistBase* collection, VorLong index,
                          CVorStream* stream);
  // object + offset + index * entry length.
  virtual void* entryAddress(const void* object, VorLong index) const;

  // The value of the entry record's member with the tag, in entry `index`;
  // false when the entry record has no such member (the caller then asks
  // the entry's object).
  bool getEntryValue(const void* object, VorLong index, VorTag tag, VorTypeCode type,
                     void* value) const;
  bool setEntryValue(const void* object, VorLong index, VorTag tag, VorTypeCode type,
                     const void* value) const;

  VorLong getEntryLength() const { return fEntryLength; }
  VorLong getMaxCount() const { return fMaxCount; }
  CVorMember* getEntryMember() const { return fEntryMember; }
  CVorMember* getCountMember() const { return fCountMember; }
  // Links the count member (a member of the same class record, not owned).
  void setCountMember(CVorMember* member) { fCountMember = member; }

 private:
  // The number of used entries, refused as the header comment says when it
  // lies outside 0 .. maximum count.
  VorLong usedCount(const void* object) const;
  // Refuses an index outside 0 .. maximum count - 1.
  void checkIndex(VorLong index) const;

  VorLong fEntryLength;
  VorLong fMaxCount;
  CVorMember* fEntryMember;  // owned
  CVorMember* fCountMember;  // not owned; null when none
};

// The list of one entry type: the same array walk; each entry type has its
// own class, as each needs its own instance.
template <class E>
class TVorListMember : public CVorListMember {
 public:
  TVorListMember(VorLong offset, VorLong maxCount, VorTag tag, const char* name,
                 CVorMember* entryMember)
      : CVorListMember(offset, VorLong(sizeof(E)), maxCount, tag, name, entryMember) {}

  void* entryAddress(const void* object, VorLong index) const override {
    return CVorListMember::entryAddress(object, index);
  }
};

#endif  // VOR_OBJECTS_VORLISTMEMBER_H
