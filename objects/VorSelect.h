// VorSelect.h: CVorSelect, a selection: which objects a caller wants and in
// which order.
//
// A selection names a class (kVorPersistID: every persistent class),
// whether objects of its subclasses count (deep), a key the objects must
// match (null: every object of the class) and the order wanted for the
// results (empty: no wish). The database finds objects and hands out
// iterators for a selection; references find their objects by a selection
// of an ID key, relations by one of a value key.
//
// A plain value without virtual operations, fields in this order: deep
// flag, class ID, order (objects/VorOrder.h, copied by value), key (a
// counted reference). Copies share the key; the copy made with cloneKey
// true holds a clone of it instead (a deep copy, terms and all), made by the
// keys layer through objects/VorTypedKeySeams.h. This layer never sees a
// key's class: it passes keys on held in TVorSwizzler<CVorKey>; layers that
// see CVorKey hand a CVorKey* to the constructor directly.
//
// Stored form (inside its owner's record: a select member, a query), every
// item under the caller's tag; container stream bytes:
//   Boolean  deep flag                                              1
//   ID       class ID                                               4
//   order    objects/VorOrder.h: a tag list, counted as 20, or in
//            formats up to 0x5FF its first tag alone                2 + 4n | 4
//   Tag      presence of a key: the null tag when there is none; else
//            the key's member tag, or kVorKeyFrameTag for a key whose
//            tag is the null tag (the reader must see that a frame
//            follows, and the frame carries the key's own tag)      4
//   the key's own frame (query/VorStoredKeys.h) under
//   kVorKeyFrameTag, only when there is a key
// The stored length is 9, the order's and the key's. Reading a stored
// selection with no key leaves the key held before; a read that fails (a
// bad list count, a frame of a class that is unknown or no key) fails
// clearly and leaves the selection as it was. The presence tag is not
// used beyond telling whether a key follows.
//
// The constructors that take a tag build an order of that one tag, even of
// the null tag (an order of count 1). Pass the tag as a VorTag: a literal 0
// would name both an order pointer and a tag.
#ifndef VOR_OBJECTS_VORSELECT_H
#define VOR_OBJECTS_VORSELECT_H

#include <cstddef>
#include <type_traits>

#include "objects/VorMember.h"
#include "objects/VorOrder.h"
#include "runtime/VorSwizzler.h"

class CVorFormat;
class CVorKey;
class CVorStream;

// The list tag of a stored key frame (the Key data type), and the presence
// tag of a stored selection's key whose own tag is the null tag.
constexpr VorTag kVorKeyFrameTag = 0xE8C00000u;

class CVorSelect {
 public:
  // Any class, deep, no key, no order.
  CVorSelect() : fDeep(true), fClassID(kVorPersistID) {}
  // Class ID, deep flag, the key held in `key` (shared), the order copied
  // when given, else empty.
  CVorSelect(VorClassID classID, bool deep, const TVorSwizzler<CVorKey>& key,
             const CVorOrder* order)
      : fDeep(deep), fClassID(classID), fKey(key) {
    if (order != nullptr) fOrder = *order;
  }
  CVorSelect(VorClassID classID, bool deep, std::nullptr_t, const CVorOrder* order)
      : fDeep(deep), fClassID(classID) {
    if (order != nullptr) fOrder = *order;
  }
  // The same from a key pointer (a counted reference is taken), for the
  // layers that see the key's class.
  template <class K, class = std::enable_if_t<std::is_base_of<CVorRefCnt, K>::value>>
  CVorSelect(VorClassID classID, bool deep, K* key, const CVorOrder* order)
      : fDeep(deep), fClassID(classID) {
    fKey.assign(key);
    if (order != nullptr) fOrder = *order;
  }
  // The same with an order of the one tag `orderTag`.
  CVorSelect(VorClassID classID, bool deep, const TVorSwizzler<CVorKey>& key, VorTag orderTag)
      : fDeep(deep), fClassID(classID), fKey(key) {
    fOrder.addTag(orderTag);
  }
  CVorSelect(VorClassID classID, bool deep, std::nullptr_t, VorTag orderTag)
      : fDeep(deep), fClassID(classID) {
    fOrder.addTag(orderTag);
  }
  template <class K, class = std::enable_if_t<std::is_base_of<CVorRefCnt, K>::value>>
  CVorSelect(VorClassID classID, bool deep, K* key, VorTag orderTag)
      : fDeep(deep), fClassID(classID) {
    fKey.assign(key);
    fOrder.addTag(orderTag);
  }
  CVorSelect(const CVorSelect& other) = default;
  // Deep flag, class ID and order copied; the key shared, or with
  // `cloneKey` (and a key to clone) a clone of it. Cloning fails clearly
  // while the keys layer is not installed.
  CVorSelect(const CVorSelect& other, bool cloneKey);
  CVorSelect& operator=(const CVorSelect& other) = default;

  bool isDeep() const { return fDeep; }
  void setDeep(bool deep) { fDeep = deep; }
  VorClassID getClassID() const { return fClassID; }
  void setClassID(VorClassID classID) { fClassID = classID; }
  const CVorOrder& getOrder() const { return fOrder; }
  void setOrder(const CVorOrder& order) { fOrder = order; }
  const TVorSwizzler<CVorKey>& getKey() const { return fKey; }
  TVorSwizzler<CVorKey>& key() { return fKey; }
  bool hasKey() const { return fKey != nullptr; }

  // --- stored form (see the layout above) ------------------------------------
  // 9, plus the order's stored length in `format`, plus the key's when
  // there is one.
  VorLong getFileLength(const CVorFormat* format) const;
  void readObject(CVorStream* stream, VorTag tag);
  void writeObject(CVorStream* stream, VorTag tag) const;

 private:
  bool fDeep;
  VorClassID fClassID;
  CVorOrder fOrder;
  TVorSwizzler<CVorKey> fKey;
};

#endif  // VOR_OBJECTS_VORSELECT_H
