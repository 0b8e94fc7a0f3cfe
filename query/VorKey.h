// VorKey.h: CVorKeyBase and CVorKey, the selection key and its comparison
// rules.
//
// A key says which persistent objects match. Every key answers one
// question: where does a given object, or entry N of a given index node,
// stand relative to the key? compare() answers with a match code and stores
// a side code:
//
//   2  the entry matches
//   1  the entry lies below the matching range (a walk upward goes on)
//   4  the entry lies above the matching range
//   0  no order: no match, and nothing said about where matches lie
//
// The side code is the answer of the part of the key that an index's order
// covers (AND keys take it from their leading terms, OR keys from their
// first term, reverse keys mirror it); index searches steer by it and
// key-bounded walks end at the first entry whose side code is not 2.
//
// Value keys first order the tested value against their own (1 below, 2
// equal, 4 above: the raw ordering) and then map it through their compare
// operation, a mask of the orderings they accept (compareOperation):
//
//   mask              below  equal  above        raw 0 (unordered)
//   1 less than         2      4      4             4
//   2 equal             1      2      4             0
//   3 less or equal     2      2      4             0
//   4 greater than      1      1      2             1
//   5 not equal         2      4      2             4
//   6 greater or equal  1      2      2             0
//   7 any               2      2      2             0
//   0 none              1      1      1             1
//
// The mask is a plain field that an operation may change for a while and
// put back: CVorKeyOperationGuard does that on every way out.
//
// The key record (the base of every key) after the counted-object count:
//   flags      bits 31..24 only (the low 24 bits are never set or copied):
//     31 no value: value and object keys skip their test (raw ordering 2),
//        class keys answer 2; stored as the frame's no-value Boolean
//     30 case sensitive (string keys); set by construction
//     29 a string-key attribute; 28 set by construction, read by nothing
//     27 the key owns a heap copy of its string value
//     26 complex keys: terms may be reordered to follow an index order;
//        string keys: the value is 16-bit text
//     25 wildcard key
//     24 the value cannot position an index search
//   tag        the member tag tested; keys that test no member hold their
//              own class ID here (AND, OR, object and class keys)
//   operation  the compare-operation mask, 2 after construction
//   hash       the cached hash of the value, 0 = not computed
//   next       the following term when the key is a term of a complex key
//              (a counted reference); a key is a term of one chain at most
//
// Targets: with an index below 0 the target is the object under test and
// value keys read the member through its getValue (tag, type); with an index
// of 0 or more the target is an index node and the key tests its entry N
// through the node seam (query/VorKeyNodeSeams.h). What a caller must
// guarantee: the target is not null, and an index names an entry of the
// node.
//
// Keys are counted objects: made with count 0, held through
// TVorSwizzler<CVorKey>, destroyed at the last release. Key classes are made
// by class ID through the metaclass registry (GetByClassID, and the stream's
// readKey); query/VorKeyClasses.h lists them. getClassID() answers 0 for
// every key but those that select by class (the class key and the two keys
// of the metaclass tables), which answer the class they select: a key's own
// class ID stands in its metaclass, in its stored frame and, for keys that
// test no member, in its tag.
//
// Stored forms: each kind writes its own frame inside its owner's record
// (query/VorStoredKeys.h has the frames and the reader). The base writes
// nothing and reads nothing but the frame head it is given.
//
// Single-threaded; keys are not changed while walks use them, except by the
// key managers and index iterators that reorder or replace terms of AND
// keys they built.
#ifndef VOR_QUERY_VORKEY_H
#define VOR_QUERY_VORKEY_H

#include "runtime/VorEnvironment.h"
#include "runtime/VorRefCnt.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "storage/VorStream.h"
#include "types/VorTypeCodes.h"

class CVorDatabase;
class CVorFormat;
class CVorKey;
class CVorOrder;
class CVorPersistBase;
class CVorStream;

// Key flag bits.
constexpr VorULong kVorKeyNoValue = 0x80000000u;
constexpr VorULong kVorKeyCaseSensitive = 0x40000000u;
constexpr VorULong kVorKeyStringAttribute = 0x20000000u;
constexpr VorULong kVorKeyBit28 = 0x10000000u;
constexpr VorULong kVorKeyOwnsString = 0x08000000u;
constexpr VorULong kVorKeyReorderable = 0x04000000u;  // complex keys
constexpr VorULong kVorKeyWideString = 0x04000000u;   // string keys
constexpr VorULong kVorKeyWildcard = 0x02000000u;
constexpr VorULong kVorKeyCannotPosition = 0x01000000u;
constexpr VorULong kVorKeyFlagMask = 0xFF000000u;

// The tag of a stored key's value item ('obj2'), and of the Boolean that
// typed keys read their no-value flag from.
constexpr VorTag kVorKeyValueTag = VorFourCC('o', 'b', 'j', '2');
constexpr VorTag kVorKeyNoValueTag = 0x50C06D61u;

// Compare-operation masks.
constexpr VorLong kVorLessThan = 1;
constexpr VorLong kVorEqual = 2;
constexpr VorLong kVorGreaterThan = 4;
constexpr VorLong kVorLessOrEqual = 3;
constexpr VorLong kVorNotEqual = 5;
constexpr VorLong kVorGreaterOrEqual = 6;
constexpr VorLong kVorAny = 7;

// The key class-ID word: 0x82000000 | type code << 16 | low bits, with a
// case sensitivity (0 to 3) in bits 14-15.
class CVorKeyID {
 public:
  explicit CVorKeyID(VorClassID id) : fID(id) {}
  // Clears bits 14-15 and stores `value` there; kVorCaseUseDefault (1) is
  // first replaced by the current environment's default.
  void setCaseSensitivity(VorCaseSensitivity value);
  VorClassID get() const { return fID; }

 private:
  VorClassID fID;
};

class CVorKeyBase : public CVorRefCnt {
 public:
  // Count 0, operation 2, hash 0, no next term, flags 30 and 28 set; the
  // tag is each kind's to set.
  CVorKeyBase();
  // Tag, operation, hash and the eight flag bits; count 0 and no next term
  // (a copy never joins the source's chain).
  CVorKeyBase(const CVorKeyBase& other);
  CVorKeyBase& operator=(const CVorKeyBase&) = delete;
  // Releases the next term (which may release the rest of a chain).
  ~CVorKeyBase() noexcept(false) override;

  // --- the operations of every key kind ------------------------------------
  // A new copy with count 0; terms and inner keys are cloned too.
  virtual CVorKey* clone() const = 0;
  // Value keys copy their value out, converted to `type`; false here.
  virtual bool getValue(VorTypeCode type, void* value) const;
  virtual void setTag(VorTag tag);
  // Value keys store the value (converted from `type`) and clear the hash;
  // false here.
  virtual bool setValue(VorTypeCode type, const void* value);
  // A new, empty key of the same class with count 0; null here.
  virtual CVorKey* getAnother() const;
  // The key itself; complex keys answer their first term's first leaf term.
  virtual CVorKey* getFirstLeafTerm() = 0;
  // The hash field as stored.
  virtual VorULong getHashValue();
  // Appends the tag to `order`: 1, or 0 when the order is full.
  virtual VorLong getOrder(CVorOrder* order) const;
  // The address of the key's value.
  virtual void* getValuePtr(VorTypeCode type) = 0;
  virtual bool isOrderReversed() const;  // false
  // Whether a search of an index ordered on the key's tag can be positioned
  // by the key, its matches lying together in the index's order: here when
  // flag 24 is clear and the operation is not `!=` (whose matches lie on
  // both sides of its value). Keys whose matches are scattered over that
  // order (a pattern with a wildcard inside, a compare that ignores case)
  // say no, whatever their flag 24 says.
  virtual bool canPosition() const;
  virtual VorLong getFileLength(const CVorFormat* format) const;  // 13
  // Called by the stream's readKey inside the frame's list: stores the tag
  // and the operation; the kinds read their own items after.
  virtual void readObject(CVorStream* stream, VorTag tag, VorLong operation, VorTag listTag);
  // Writes the key's frame; nothing here (object and class keys are never
  // stored).
  virtual void writeObject(CVorStream* stream, VorTag tag) const;
  // The match code for entry `index` of node `target`, or for the object
  // `target` when `index` is below 0; the side code goes to `side` (which
  // may be null when the caller does not want it).
  virtual VorLong compare(const CVorPersistBase* target, VorLong index, VorLong* side) const = 0;
  virtual void convert(CVorFormat* from, CVorFormat* to);

  // Maps a raw ordering (1 below, 2 equal, 4 above, 0 unordered) through
  // the operation mask (see the table above).
  VorLong compareOperation(VorLong ordering) const;
  // compareOperation of the ordering, stored as the side code (when wanted)
  // and answered: the end of a single key's compare.
  VorLong answerOrdering(VorLong ordering, VorLong* side) const;

  // --- fields ---------------------------------------------------------------
  VorULong getFlags() const { return fFlags; }
  bool hasFlag(VorULong flag) const { return (fFlags & flag) != 0; }
  void setFlag(VorULong flag, bool on);
  VorTag getTag() const { return fTag; }
  VorLong getOperation() const { return fOperation; }
  void setOperation(VorLong operation) { fOperation = operation; }
  CVorKey* getNextTerm() const { return fNext; }
  // The frame's no-value Boolean: flag 31 set, or operation 7.
  bool storesNoValue() const { return hasFlag(kVorKeyNoValue) || fOperation == kVorAny; }

  // --- factories ------------------------------------------------------------------
  // Makes a key of `classID` through the metaclass registry into `result`
  // (emptied first; left empty when the class has no metaclass, no factory
  // or makes no key), sets the tag and the operation, and, when a value is
  // given, answers the key's setValue with type (classID >> 16) & 0xFF.
  // Answers false when no key was made or no value given.
  static bool GetByClassID(TVorSwizzler<CVorKey>& result, VorClassID classID, VorTag tag,
                           const void* value, VorLong operation);
  // The typed key for the member `tag` of class `classID`: of the member's
  // type code, then, when made and given a value, the key's setValue with
  // `type`, whose answer it answers; else false. The member's type is the
  // tag's own when the tag carries one (bit 23 set), else the type of the
  // class's member with that tag (CVorMetaClassBase::GetTagType: the
  // database's table, or the global one without a database); a class or
  // member the registry does not know gives no key.
  static bool GetKey(TVorSwizzler<CVorKey>& result, CVorDatabase* database, VorClassID classID,
                     VorTag tag, VorTypeCode type, const void* value, VorLong operation);

 protected:
  // The kinds set their tag and hash directly.
  void storeTag(VorTag tag) { fTag = tag; }
  void clearHash() { fHash = 0; }
  void storeHash(VorULong hash) { fHash = hash; }
  VorULong cachedHash() const { return fHash; }

 private:
  friend class CVorComplexKeyBase;

  VorULong fFlags;
  VorTag fTag;
  VorLong fOperation;
  VorULong fHash;
  TVorSwizzler<CVorKey> fNext;
};

// The root key class (class ID 0x82000000, metaclass "CVorKey", no
// factory).
class CVorKey : public CVorKeyBase {
 public:
  static constexpr VorClassID kClassID = 0x82000000u;

  CVorKey() = default;
  CVorKey(const CVorKey& other) = default;

  CVorKey* getFirstLeafTerm() override { return this; }
};

// Puts a temporary compare operation into a key for a scope and puts the
// old one back on every way out (an exception included).
class CVorKeyOperationGuard {
 public:
  CVorKeyOperationGuard(CVorKeyBase* key, VorLong operation)
      : fKey(key), fSaved(key->getOperation()) {
    key->setOperation(operation);
  }
  ~CVorKeyOperationGuard() { fKey->setOperation(fSaved); }
  CVorKeyOperationGuard(const CVorKeyOperationGuard&) = delete;
  CVorKeyOperationGuard& operator=(const CVorKeyOperationGuard&) = delete;

 private:
  CVorKeyBase* fKey;
  VorLong fSaved;
};

#endif  // VOR_QUERY_VORKEY_H
