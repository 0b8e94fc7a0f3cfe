// VorMember.h: CVorMember, the descriptor of one field of a persistent class.
//
// A member descriptor says where a field lies (a byte offset from the
// address of the enclosing object, record or entry), under which 32-bit tag
// it is known in streams, keys and queries, its display name, and how to
// read, write, measure, compare, reset, copy, convert, purge, lock and
// relate it. The member list of a persistent class is one record member
// (objects/VorRecordMember.h) whose embedded members are such descriptors;
// a persistent object does everything to its fields by calling the same
// operation on its member list, which forwards it to each field.
//
// Descriptors are shared metadata: built once when a class is described,
// used by every object of the class in every database, left unchanged
// afterwards except through setRelativeInfo, setStringLength, setNext and
// the setters of the member kinds, and deleted at clean-up. They are made
// with the global allocator, are not counted, and are owned by the record
// or list member that holds them. Deleting a plain member only clears its
// next link; a record deletes its embedded members.
//
// Per-object operations take as their first pointer the address of the
// enclosing object, record or entry (the "object") and work on the field at
// object + offset. Where they also take a persistent object (the "owner"),
// that is the object whose database, use count and dirty state are
// affected. Owners are CVorPersistBase, the base of every persistent thing:
// locations and tree nodes derive from it directly, not from CVorPersist.
// The `source` of update and fill is the value base of the object copied
// from, at the same place in its record as `object` (records pass both on
// with their own offset added).
//
// Numbering (types/VorTypeCodes.h): a type code is one byte; a data type is
// the type code << 8 | (0xC0 + variant); a tag with bit 23 set carries its
// data type in its high 16 bits, any other tag (a four-character code)
// takes the type code of the member that has it. The object-ID member
// answers the data type 0x5AC3 (type code 0x5A).
//
// A member with a negative offset has no field of its own in the object.
// Such a member never reads or writes memory through its offset: its
// getValue and isEqual answer false, getValuePtr null, and setValue,
// resetValue and update do nothing; readObject and writeObject still
// consume and write a value of the member's type, so that the stored
// record keeps its layout.
//
// A member that converts a value into a text field of its own passes the
// field's capacity to the bounded form of CVorType::Convert, never the
// unbounded one (which assumes a whole CVorString or CVorUnicode buffer).
//
// Relations by value (getRelative, getRelativeCount, adopt, orphan,
// getIterator; objects/VorMemberRelations.cpp): a member whose relative tag
// is set ties its owner to the object of the relative class whose member
// with the relative tag holds the same value as the field, found through a
// key of the member's type in the owner's database. A member whose relative
// tag is the null tag has no relation: getRelative empties its reference
// and finds nothing, adopt and orphan answer false and leave the field
// alone. Reference members replace these with their own (objects/
// VorSwizzlerMember.h, VorIDSwizzlerMember.h, VorOddIDSwizzlerMember.h).
//
// Single-threaded: the member-record list is changed only while classes are
// registered and at clean-up.
#ifndef VOR_OBJECTS_VORMEMBER_H
#define VOR_OBJECTS_VORMEMBER_H

#include "runtime/VorTypes.h"
#include "types/VorTypeCodes.h"

class CVorComplexMember;
class CVorContainerStream;
class CVorMember;
class CVorDatabase;
class CVorFormat;
class CVorIterator;
class CVorKey;
class CVorParent;
class CVorPersistBase;
class CVorRecordMember;
class CVorSelect;
class CVorStream;
class CVorSwizzler;
template <class T>
class TVorSwizzler;

// The class ID of the root persistent class, and the one it had in files of
// format 0x5FF and below.
constexpr VorClassID kVorPersistID = 0x80000000u;
constexpr VorClassID kVorOldPersistID = 1;

// Fixed tags of the persistent base's members and the flags word.
constexpr VorTag kVorObjectIDTag = 0x5AC10000u;
constexpr VorTag kVorVersionTag = 0x58C07672u;
constexpr VorTag kVorDatabaseMarkTag = 0xF2C00000u;
constexpr VorTag kVorReferenceCountTag = VorFourCC('V', 'P', 'r', 'c');
constexpr VorTag kVorFlagsTag = 0x54C0666Cu;

// The data type of the object-ID member, which has no name of its own.
constexpr VorDataType kVorObjectIDDataType = 0x5AC3;

// A visitor of related objects (doUntil): the reference it may fill, the
// object visited, the caller's data, flag and value; non-zero ends the walk.
typedef VorULong (*VorDoUntilFunc)(CVorSwizzler& result, CVorPersistBase* object, void* data,
                                   VorLong flag, VorLong value);

// Makes a new member for an offset, a tag and a name (a row of
// CVorMember::GetByDataType).
typedef CVorMember* (*VorMemberMaker)(VorLong offset, VorTag tag, const char* name);

class CVorMember {
 public:
  // Offset, tag, name (not copied: it must outlive the member); owning
  // flag false, relative subclasses true, relative class kVorPersistID,
  // inverse and relative tags null, no next members.
  CVorMember(VorLong offset, VorTag tag, const char* name);
  CVorMember(const CVorMember&) = delete;
  CVorMember& operator=(const CVorMember&) = delete;

  // --- the protocol, in slot order ---------------------------------------------
  // 0: the member's data type; 0x00C0 here.
  virtual VorDataType getDataType() const;
  // 1: the default value converted to `type` into `value`; false when it
  // cannot be given in that type.
  virtual bool getDefaultValue(VorTypeCode type, void* value) const = 0;
  // 2: a new key suited to the member's values (reference count 0), or
  // null; null here.
  virtual CVorKey* getKey() const;
  // 3: relative tag, relative class ID and relative subclasses flag.
  virtual void setRelativeInfo(VorTag relativeTag, VorClassID relativeClassID, bool subclasses);
  // 4: the capacity of a text member; nothing here.
  virtual void setStringLength(VorShort length);
  // 5, 6: clears the next-member link and deletes nothing else.
  virtual ~CVorMember() noexcept(false);
  // 7: the address of the member's own default value, null when none.
  virtual const void* getDefaultValuePtr() const = 0;
  // 8: bytes the field takes in a stored object of `format`; 0 here.
  virtual VorLong getFileLength(const void* object, const CVorFormat* format) const;
  // 9: the field's value converted to `type` into `value`; false when it
  // cannot be given in that type.
  virtual bool getValue(const void* object, VorTypeCode type, void* value) const = 0;
  // 10: the address of the field (object + offset) whatever the type.
  virtual void* getValuePtr(const void* object, VorTypeCode type) const = 0;
  // 11: whether `value` (of the member's own type) differs from the field;
  // false here.
  virtual bool isDifferentValue(void* object, VorTypeCode type, const void* value) const;
  // 12: whether the field holds the same value in both objects; false here.
  virtual bool isEqual(const void* a, const void* b) const;
  // 13: the field becomes the default value; nothing here.
  virtual void resetValue(void* object, CVorParent* parent);
  // 14: stores the value and answers true only when the field changed;
  // here setValue's answer.
  virtual bool setDifferentValue(void* object, VorTypeCode type, const void* value);
  // 15: stores the value converted from `type`; false when it cannot.
  virtual bool setValue(void* object, VorTypeCode type, const void* value) = 0;
  // 16: writes data of the field kept outside the object's record; the
  // flags are the owner's commit flags. True makes the owner write itself
  // even when it is clean. False here.
  virtual bool commit(const void* object, CVorContainerStream* stream, bool force, bool compact,
                      bool flag);
  // 17, 18: reads / writes the field under the member's tag; nothing here.
  virtual void readObject(void* object, CVorStream* stream, CVorPersistBase* owner);
  virtual void writeObject(const void* object, CVorStream* stream);
  // 19: ties the field to `related` (copies the value that identifies it).
  virtual bool adopt(void* object, CVorPersistBase* owner, CVorPersistBase* related);
  // 20: visits the objects reachable through the field until `visit`
  // answers non-zero; here empties `result` and answers 0.
  virtual VorULong doUntil(CVorSwizzler& result, void* object, VorDoUntilFunc visit, void* data,
                           bool flag, VorLong value);
  // 21: an iterator over the objects related through the field.
  virtual void getIterator(TVorSwizzler<CVorIterator>& iterator, const void* object,
                           const CVorPersistBase* owner, const CVorSelect* select, bool forward,
                           VorLong limit) const;
  // 22, 23: the related object; the number of related objects.
  virtual void getRelative(CVorSwizzler& result, const void* object, CVorPersistBase* owner) const;
  virtual VorLong getRelativeCount(const void* object, CVorPersistBase* owner) const;
  // 24: unties the field from `related` (null: whatever it is tied to);
  // `direct` resets the field without marking the owner changed.
  virtual bool orphan(void* object, CVorPersistBase* owner, CVorPersistBase* related, bool direct);
  // 25: orphan with no related object.
  virtual bool orphanAll(void* object, CVorPersistBase* owner, bool direct);
  // 26: the owner has been added to `database`: with an inverse tag, the
  // related object adopts the owner through its member with that tag.
  virtual void add(void* object, CVorDatabase* database, CVorPersistBase* owner);
  // 27: copies the field's value from the source; nothing here.
  virtual void fill(void* object, CVorParent* parent, const void* source);
  // 28: the owner is being removed: orphanAll (direct) when the member has
  // a relative tag.
  virtual void remove(void* object, CVorPersistBase* owner, CVorDatabase* database);
  // 29: undoes unsaved changes of data kept by the member; false makes the
  // owner's revert fail. True here.
  virtual bool revert(void* object);
  // 30: copies the field from the source (the owner is updated).
  virtual void update(void* object, CVorParent* parent, const void* source) = 0;
  // 31: converts data kept by the member between file formats; nothing here.
  virtual void convert(void* object, CVorFormat* from, CVorFormat* to);
  // 32: gives back memory held by the field, lowering the recycle goal;
  // false when the owner must stay in memory. True here.
  virtual bool purge(const void* object, VorLong* goal) const;
  // Whether purge is the base's (true, touching nothing) for every object,
  // so that a record made only of such members need not ask them. False
  // here; a class answers true only for its own exact type, so that a
  // class derived from it with a purge of its own is asked as before.
  virtual bool purgesNothing() const;
  // 33: the next member of a complex chain; null here.
  virtual CVorComplexMember* getComplexMembers() const;
  // 34: this member when its offset is `offset`, else the next member's
  // answer; null at the end of the chain.
  virtual CVorMember* getMemberByOffset(VorLong offset) const;
  // 35: sets the next-member link.
  virtual void setNext(CVorMember* next);
  // 36: this member when it needs work per object (construct, lock); null
  // here.
  virtual CVorComplexMember* getComplex();
  // 37, 38: pins / releases data held by the field; nothing here.
  virtual void lock(const void* object);
  virtual void unlock(const void* object);

  // --- the chain -----------------------------------------------------------
  // The last member of the chain that starts here.
  CVorMember* getLast();
  // One step of a tag enumeration: a non-zero index is lowered by one and
  // the null tag answered; at 0 the member's tag is answered.
  VorTag getTag(VorULong& index) const;
  // The first member of the chain, starting here, with the tag; null when
  // none. Records are not looked into.
  CVorMember* getMemberByTag(VorTag tag) const;
  // The first member of the chain whose name is exactly `name` (compared
  // as a short string: at most 254 characters, case-sensitive); null when
  // none.
  CVorMember* getMemberByName(const char* name) const;

  // --- fields ----------------------------------------------------------------
  VorLong getOffset() const { return fOffset; }
  VorTag getTag() const { return fTag; }
  const char* getName() const { return fName; }
  CVorMember* getNext() const { return fNext; }
  CVorMember* getNextValued() const { return fNextValued; }
  void setNextValued(CVorMember* next) { fNextValued = next; }
  VorTag getRelativeTag() const { return fRelativeTag; }
  VorTag getInverseTag() const { return fInverseTag; }
  void setInverseTag(VorTag tag) { fInverseTag = tag; }
  VorClassID getRelativeClassID() const { return fRelativeClassID; }
  bool getRelativeSubclasses() const { return fRelativeSubclasses; }
  bool isOwning() const { return fOwning; }
  void setOwning(bool owning) { fOwning = owning; }
  // Whether the member has a field of its own (offset 0 or more).
  bool hasField() const { return fOffset >= 0; }

  // --- the factory and the member-record list --------------------------------
  // A new member of the kind that serves the data type, made with the
  // global allocator, with the offset, tag and name. Data types without a
  // member kind fail with "OS Error!" (-3). UShort (0x54C0) makes the Short
  // member, as Short (0x56C0) does: the stored form is the same 2 bytes.
  // An ID field (0x5AC1) is a plain Long member. String (0x94C0), Unicode
  // (0xB4C0), NativeString (0x9CC0) and FileSpec (0xE4C0) make the text
  // members of objects/VorStringMember.h of the greatest length, 255.
  static CVorMember* GetByDataType(VorDataType dataType, VorLong offset, VorTag tag,
                                   const char* name);
  // Adds (or, with a null maker, takes away) the row of a data type that
  // the built-in table does not serve, for the member kinds of higher
  // layers; called from the ordered start-up routine. At most
  // kMaxAddedDataTypes rows; more fails with "Too many member kinds!".
  static void SetDataTypeMaker(VorDataType dataType, VorMemberMaker maker);
  static constexpr int kMaxAddedDataTypes = 32;
  // Links the record in front of the member-record list (through its next
  // link), so that Cleanup deletes it.
  static void RegisterClassMembers(CVorRecordMember* record);
  // Empties the member-record list, deleting every record of it.
  static void Cleanup();
  // The most recently registered class member record; null when none.
  static CVorMember* FMemberHead;

 protected:
  // The field of `object`; null for a member without one.
  void* fieldOf(const void* object) const {
    return fOffset < 0 ? nullptr : static_cast<char*>(const_cast<void*>(object)) + fOffset;
  }

  bool fOwning;              // orphaned relatives are removed from their database
  bool fRelativeSubclasses;  // relative lookups also match subclasses
  VorClassID fRelativeClassID;
  VorTag fInverseTag;   // the related object's member that points back
  VorTag fTag;
  VorTag fRelativeTag;  // null: the member has no relation
  VorLong fOffset;      // negative: no field in the object
  const char* fName;
  CVorMember* fNext;
  CVorMember* fNextValued;  // link of the owning record's valued-member cache
};

#endif  // VOR_OBJECTS_VORMEMBER_H
