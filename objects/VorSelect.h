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

class CVorKey;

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

 private:
  bool fDeep;
  VorClassID fClassID;
  CVorOrder fOrder;
  TVorSwizzler<CVorKey> fKey;
};

#endif  // VOR_OBJECTS_VORSELECT_H
