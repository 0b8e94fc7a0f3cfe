// VorMetaClass.h: CVorMetaClassBase and CVorMetaClass, the description of a
// class, and the static functions that form the process-wide class registry.
//
// Every persistent class, and every counted class the engine makes by class
// ID (tree node and index classes, key classes), is described by one
// metaclass: its class ID (the counted object's ID), at most one superclass,
// its name, the variable that holds its member list, a factory that makes an
// empty object of the class, the key-manager function of its trees, and up
// to 8 index descriptions (objects/VorIndex.h). Fields after CVorRefCntID,
// in order:
//
//   factory            VorFactoryFunc; null for abstract classes
//   key manager        VorKeyManagerFunc; null when the class has none
//   name owned         the name was copied and is freed with the metaclass
//   index count        signed 16-bit
//   index list         first description, null when none
//   member-list var    address of the variable holding the class's record
//                      (classes without members share FNoMembers)
//   name               NUL-terminated
//   superclass count   0 or 1, and the superclass ID
//   temporary          attribute "te"; 0 after construction
//
// The built-in ID index rule: a class gets the built-in ID index as its only
// index when it is an application class (top bit clear, or top byte 0xC5)
// or one of CVorPersist 0x80000000, CVorBlob 0x88000002, CVorQuery
// 0x88000009, CVorSet 0x8800000A, CVorFileLocation 0xC6000028. Every other
// class starts without indexes and without a superclass, whatever parent it
// was given.
//
// Registry: metaclasses not bound to one database are registered in the
// global metaclass table, which the first registration creates; each
// database has its own copy. The tables live in database/, above this
// layer: the static functions below reach them through the table entries
// of the metaclass seams (objects/VorMetaClassSeams.h) that the start-up
// installs. Persistent objects, keys and the layers above them find
// classes and make objects through these static functions directly.
// Lookups by class ID are reliable only on a sorted table; the start-up
// sorts the global table once every library class is registered.
//
// Ownership: a metaclass owns its index descriptions and, when the
// name-owned flag is set, its name; not its member list nor its functions.
// Tables, holders (CVorMetaSwizzler) and callers hold metaclasses through
// counted references; the last release destroys one.
//
// Process-wide context (one thread at a time): FSysOrder, the sort order of
// the index operation in progress, and FObjClassID, the class of the
// objects of the tree or set being walked; their users save, set and
// restore them around their work.
#ifndef VOR_OBJECTS_VORMETACLASS_H
#define VOR_OBJECTS_VORMETACLASS_H

#include "objects/VorIndex.h"
#include "objects/VorOrder.h"
#include "runtime/VorRefCnt.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "types/VorTypeCodes.h"

class CVorDatabase;
class CVorIterator;
class CVorKey;
class CVorMember;
class CVorMetaClass;
class CVorMetaClassBase;
class CVorMetaClassTable;
class CVorRecordMember;

// Makes a new, empty object of a class and puts it into `result`.
typedef void (*VorFactoryFunc)(CVorSwizzler& result);
// The key-manager function of a node class: (result, selector, subject, a,
// b). Selectors: 'vgky' the key of an object, 'vgek' the key of an entry,
// 'vcsp' whether an index order serves the leading terms of an AND key.
typedef void (*VorKeyManagerFunc)(void* result, VorULong selector, const void* subject, const void* a,
                                  const void* b);

constexpr VorULong kVorGetKeySelector = VorFourCC('v', 'g', 'k', 'y');
constexpr VorULong kVorGetEntryKeySelector = VorFourCC('v', 'g', 'e', 'k');
constexpr VorULong kVorCanServeSelector = VorFourCC('v', 'c', 's', 'p');

// Notification codes of failed registry lookups (the class ID, or the name,
// is the data pointer).
constexpr VorULong kVorNotifyClassNotFound = 0x02000001u;
constexpr VorULong kVorNotifyNameNotFound = 0x02000003u;

// The tag under which a metaclass table's entry answers its metaclass (as a
// pointer, type 0x01) and on which the keys over metaclass tables compare.
constexpr VorTag kVorMetaEntryTag = VorFourCC('m', 'e', 't', 'e');

// Attribute tags of getValue.
constexpr VorTag kVorMetaClassIDTag = 0x5AC26D74u;     // "mt"
constexpr VorTag kVorMetaNameTag = 0x95C06D6Eu;        // "mn"
constexpr VorTag kVorMetaCreatesTag = 0x50C0636Fu;     // "co"
constexpr VorTag kVorMetaTemporaryTag = 0x50C07465u;   // "te"
constexpr VorTag kVorMetaSuperCountTag = 0x56C0736Eu;  // "sn"
constexpr VorTag kVorMetaInTag = 0x56C0696Eu;          // "in"
constexpr VorTag kVorMetaSuperTag1 = 0x5AC27331u;      // "s1" .. "s4"
constexpr VorTag kVorMetaIndexTag1 = 0x58C16931u;      // "i1" .. "i4"

// Selection flags of the class-selection key (query/VorMetaKey.h) that the
// class iterators build.
constexpr VorULong kVorMetaKeySubclassesOnly = 0x80000000u;
constexpr VorULong kVorMetaKeyDomain = 0x40000000u;
constexpr VorULong kVorMetaKeyFactoryRule = 0x20000000u;
constexpr VorULong kVorMetaKeyNoApplication = 0x10000000u;

// The family of key class IDs: 0x82000000 with a type code in bits 16-23.
constexpr VorClassID kVorKeyFamily = 0x82000000u;

// The type codes getKey makes typed keys for, each with its four-character
// code (the rest get the plain key class 0x82000000).
struct VorTypeMapPair {
  VorTypeCode type;
  VorULong code;
};
constexpr int kVorTypeMapCount = 16;
extern const VorTypeMapPair FVorTypeMap[kVorTypeMapCount];

// Makes a new object through the metaclass's factory into `result`, then
// constructs each complex member of the new object (the member list's
// complex chain). A metaclass without a factory leaves `result` unchanged.
void VorCallGetOne(CVorMetaClassBase* metaClass, CVorSwizzler& result);

class CVorMetaClassBase : public CVorRefCntID {
 public:
  static constexpr VorShort kMaxIndexes = 8;

  CVorMetaClassBase& operator=(const CVorMetaClassBase&) = delete;
  // Deletes the index list, and the name when owned.
  ~CVorMetaClassBase() noexcept(false) override;

  // The class ID this metaclass describes (the counted object's ID).
  VorClassID classID() const { return VorClassID(getID()); }
  const char* getName() const { return fName; }
  VorFactoryFunc getFactory() const { return fFactory; }
  VorKeyManagerFunc getKeyManager() const { return fKeyManager; }
  CVorRecordMember** getMemberListVariable() const { return fMembers; }
  // The class's member list, null when it has none (yet).
  CVorRecordMember* getMemberList() const { return fMembers == nullptr ? nullptr : *fMembers; }
  bool isTemporary() const { return fTemporary != 0; }
  void setTemporary(bool temporary) { fTemporary = temporary ? 1 : 0; }

  // --- superclasses and families -------------------------------------------
  // Stores the ID as superclass when there is none yet.
  void addSuperclass(VorClassID superID);
  VorShort getSuperCount() const { return fSuperCount; }
  // The superclass ID at the position, 0 past the count.
  VorClassID getSuperID(VorShort position) const;
  // The superclass's metaclass from the global registry; an unregistered
  // one is registered as an "Unknown" placeholder and answered.
  CVorMetaClassBase* getSuper(VorShort position) const;
  // Whether the class is `classID` or derives from it (global registry).
  // A chain that comes back to a class already met answers false.
  bool isA(VorClassID classID) const;
  // Takes the first key manager met on the chain of first superclasses;
  // answers the key-manager field.
  VorKeyManagerFunc calcKeyManager();

  // --- indexes ---------------------------------------------------------------
  // Takes ownership of `index` (see VorMetaClass.cpp for the rules); a ninth
  // appended index fails with "OS Error!" and leaves the caller owning it.
  void addIndex(CVorIndex* index);
  // The first description matching the pattern (index class ID and class ID
  // equal or 0 in the pattern, order a superset of the pattern's).
  CVorIndex* getIndex(const CVorIndex* pattern) const;
  // The first description whose first tag is `tag` and whose index class ID
  // is `indexClassID` (any when 0).
  CVorIndex* getIndex(VorTag tag, VorClassID indexClassID) const;
  // The first description whose order equals `order`, index class ID as
  // above.
  CVorIndex* getIndex(const CVorOrder* order, VorClassID indexClassID) const;
  // Position of what getIndex(order, indexClassID) answers; -1 when none.
  VorLong getIndexNum(VorClassID indexClassID, const CVorOrder* order) const;
  // Position of that very description in the list; -1 when not there.
  VorLong getIndexOffset(const CVorIndex* index) const;
  CVorIndex* getIndexList() const { return fIndexes; }
  VorShort getIndexCount() const { return fIndexCount; }
  // Removes the description matching the pattern (which stays the
  // caller's); an ID index at the head is replaced by the built-in one.
  void removeIndex(const CVorIndex* pattern);
  // Removes the first description of that index class ID whose first tag is
  // `tag` (any first tag for kVorNullTag).
  void removeIndexByID(VorTag tag, VorClassID indexClassID);
  void setIndexCount(VorShort count) { fIndexCount = count; }
  // The index list becomes a copy of the source's.
  void update(const CVorMetaClass* source);

  // --- attributes and keys ---------------------------------------------------
  // An attribute of the class by tag ("mt", "mn", "co", "te", "sn", "in",
  // "s1".."s4", "i1".."i4") in the requested type; false for others.
  bool getValue(VorTag tag, VorTypeCode type, void* value) const;
  // A new, empty key for the member with that tag, of the key class of the
  // member's type; `result` stays empty without one.
  void getKey(CVorSwizzler& result, VorTag tag) const;

  // --- members -----------------------------------------------------------------
  CVorMember* getMember(VorTag tag) const;
  CVorMember* getMember(const char* name) const;
  bool getMemberDefaultValue(VorTag tag, VorTypeCode type, void* value) const;
  VorDataType getMemberDataType(VorTag tag) const;
  const char* getMemberName(VorTag tag) const;
  VorTag getMemberTag(VorULong& index) const;
  VorTypeCode getMemberType(VorTag tag) const;

  // --- the registry (static) ---------------------------------------------------
  static void CreateMetaClassTable();
  static void Register(CVorMetaClass* metaClass);
  static void Unregister(CVorMetaClass* metaClass);
  static void UnregisterAll();
  static CVorMetaClassTable* GetGlobalMetaClassTable() { return FGlobalMetaClassTable; }
  // The global table's lookup; for a 0x81 class ID that is not found, a
  // second lookup of the ID with bits 0x380 cleared and 0x80 set.
  static CVorMetaClassBase* FindByID(VorClassID classID);
  // With a database its own table alone (null for a class it does not
  // know); without, FindByID(classID).
  static CVorMetaClassBase* FindByID(VorClassID classID, const CVorDatabase* database);
  static CVorMetaClassBase* GetMeta(VorClassID classID, bool unused);
  // FindByID; "OS Error!" (-3) when the class is not registered.
  static CVorMetaClassBase* GetMetaClass(VorClassID classID);
  // With a database its own table (null for an unknown class); without,
  // GetMetaClass(classID).
  static CVorMetaClassBase* GetMetaClass(const CVorDatabase* database, VorClassID classID);
  static CVorMetaClassBase* FindByName(const char* name);
  static void SortMetaClasses();
  static void GetObject(CVorSwizzler& result, VorClassID classID, const CVorDatabase* database);
  // The type code of the tag's member: the tag's own when its bit 23 is set.
  static VorTypeCode GetTagType(const CVorDatabase* database, VorClassID classID, VorTag tag);
  static VorClassID GetIndexIDByType(VorTypeCode type);
  // The index class ID of the member index over the member `tag` of
  // `classID` (or of `secondClassID` when the first has no such member):
  // 0x810000A0 with the member's folded type code in bits 16-23.
  static VorClassID MemberIndexID(const CVorDatabase* database, VorClassID classID, VorTag tag,
                                  VorClassID secondClassID);
  static void AddIndex(VorClassID classID, VorTag tag, VorClassID definingClassID, bool deep,
                       VorClassID indexClassID);
  static void AddIndex(VorClassID classID, CVorIndex* index, bool deep);
  static void RemoveIndexByID(VorClassID classID, VorTag tag, bool deep, VorClassID indexClassID);
  static void GetIterator(TVorSwizzler<CVorIterator>& result, const CVorKey* key,
                          const CVorDatabase* database);

  // --- class iterators (static) ------------------------------------------------
  static void GetDomainIterator(TVorSwizzler<CVorIterator>& result, VorClassID classID,
                                bool subclassesOnly, bool unused, const CVorDatabase* database);
  static void GetDomainIterator(TVorSwizzler<CVorIterator>& result, const CVorDatabase* database,
                                VorClassID classID, bool subclassesOnly, bool unused);
  static void GetDynaIterator(TVorSwizzler<CVorIterator>& result, const CVorDatabase* database);
  static void GetIndexIterator(TVorSwizzler<CVorIterator>& result, unsigned char type,
                               const CVorDatabase* database);
  static void GetKeyIterator(TVorSwizzler<CVorIterator>& result, unsigned char type,
                             const CVorDatabase* database);
  static void GetIteratorIterator(TVorSwizzler<CVorIterator>& result, const CVorDatabase* database);
  static void GetAttributeIterator(TVorSwizzler<CVorIterator>& result, unsigned char type,
                                   const CVorDatabase* database);

  // --- static member queries (GetMetaClass, then the member form) -------------
  static CVorMember* GetMember(VorClassID classID, VorTag tag);
  static CVorMember* GetMember(VorClassID classID, const char* name);
  static bool GetMemberDefaultValue(VorClassID classID, VorTag tag, VorTypeCode type, void* value);
  static VorDataType GetMemberDataType(VorClassID classID, VorTag tag);
  static const char* GetMemberName(VorClassID classID, VorTag tag);
  static VorTypeCode GetMemberType(VorClassID classID, VorTag tag);

  // --- process-wide state --------------------------------------------------------
  static CVorMetaClassTable* FGlobalMetaClassTable;  // null until the first registration
  static CVorRecordMember* FNoMembers;               // shared by classes without members
  static CVorOrder FSysOrder;                        // order of the index operation in progress
  static VorClassID FObjClassID;                     // class of the objects walked

 protected:
  // (class ID, parent ID or 0, name, member-list variable, factory, key
  // manager, copy the name): applies the built-in ID index rule. The
  // concrete class registers the finished metaclass (CVorMetaClass).
  CVorMetaClassBase(VorClassID classID, VorClassID parentID, const char* name,
                    CVorRecordMember*& members, VorFactoryFunc factory, VorKeyManagerFunc keyManager,
                    bool copyName);
  // A deep copy (name copied again when owned, index list copied); count 0;
  // not registered.
  CVorMetaClassBase(const CVorMetaClassBase& other);

 private:
  // Whether `classID` gets the built-in ID index (and keeps its superclass).
  static bool HasBuiltInIDIndex(VorClassID classID);
  void copyIndexes(const CVorIndex* first);
  void deleteIndexes();

  VorFactoryFunc fFactory;
  VorKeyManagerFunc fKeyManager;
  bool fNameOwned;
  VorShort fIndexCount;
  CVorIndex* fIndexes;
  CVorRecordMember** fMembers;
  const char* fName;
  VorShort fSuperCount;
  VorClassID fSuperID;
  unsigned char fTemporary;
};

// The concrete metaclass: every metaclass the library makes is one.
class CVorMetaClass : public CVorMetaClassBase {
 public:
  // (class ID, parent ID or 0, name, member-list variable, factory, key
  // manager, database or null, copy the name): the new metaclass (count 0)
  // is registered at once in the database's table, or in the global table
  // without a database; the table takes a counted reference.
  CVorMetaClass(VorClassID classID, VorClassID parentID, const char* name, CVorRecordMember*& members,
                VorFactoryFunc factory, VorKeyManagerFunc keyManager, const CVorDatabase* database,
                bool copyName);
  // A deep copy, not registered.
  CVorMetaClass(const CVorMetaClass& other) = default;

  // A new copy (count 0, not registered).
  virtual CVorMetaClass* clone() const;
};

// The metaclasses' share of the ordered start-up: the process-wide context
// (FSysOrder, FObjClassID) starts empty. There is nothing to undo at exit.
void VorMetaClassStaticInit();

#endif  // VOR_OBJECTS_VORMETACLASS_H
