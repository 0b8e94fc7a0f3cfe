// VorTypedKeyManager.h: TVorKeyManager<PVorIndirectEntry, T, C>, the key
// manager of the typed index classes, and the key-manager traits
// PVor<T>IndirectIndexClassTraits whose forwarders the node metaclasses
// hold.
//
// Code that keeps or searches an index does not know its value type; it
// asks the index's node class through the key manager its metaclass holds
// (objects/VorMetaClass.h, VorKeyManagerFunc). Every answer depends on the
// current order tag (VorCurrentOrderTag, typed/VorTypedEntry.h): callers
// install the index's order as CVorMetaClassBase::FSysOrder around the call;
// the manager reads it afresh each time and never changes it.
//
//   selector  result                    subject      answer
//   'vcsp'    bool*                     CVorKey*     1 when the index can
//                                       (may be      position a search with
//                                       null)        the key, else 0
//   'vgky'    TVorSwizzler<CVorKey>*    the object   its entry key
//   'vgek'    TVorSwizzler<CVorKey>*    an entry of  its entry key
//                                       a node of
//                                       the class
//   other     TVorSwizzler<CVorKey>*                 emptied
// The fourth argument is never read; 'vcsp' hands the fifth on to
// CVorCollection::KeyManager.
//
// 'vcsp': a null key, or a key on the current order tag that can position
// (CVorKeyBase::canPosition: flag bit 24 clear, and no scattered matches;
// and the value type's own rule) answers 1; one that cannot answers 0. Any
// other key goes to CVorCollection::KeyManager with the tag list (current
// order tag, object-ID tag or the null tag when the order tag is the
// object-ID tag itself, null tag): an AND key has its terms on the
// order tag moved to the front, then those on the object-ID tag, and its
// leading-term count set to how many lead; every other key answers 0.
//
// The entry key: an AND key (CVorAndKey::FPool) of the value key, a
// TVorTypeKey<T> from its own pool on the current order tag (operation 2,
// equal) holding the value, and the ID key, a CVorIDKey from the Long key
// pool on the object ID, with leading-term count 2: a tree search steers by
// value, then by ID, and lands on exactly that object's entry. 'vgky' reads
// the object's value of the order tag in T's code straight into the value
// key. An object that gives none (its class lacks the member, or the value
// cannot be had in T's code) is indexed as the entries are filled: with T's
// starting value, so the key keeps the starting value it was made with and
// the object still has its one entry (an index walk and a scan then answer
// alike for the starting value). 'vgek' reads the entry's own value; an
// entry that gives none empties the result. Whatever the result held before
// is released.
//
// The value key class, the entry struct and how the value key is made and
// filled are the hook TVorIndexKeyValue<T>; the text families specialise it
// (typed/VorTextIndex.h: string keys owning a copy of the text, and only
// case-sensitive keys positioning).
//
// Failures: an exception while a key is built (allocation, the object's
// getValue) passes on; the keys made so far go back to their pools.
#ifndef VOR_TYPED_VORTYPEDKEYMANAGER_H
#define VOR_TYPED_VORTYPEDKEYMANAGER_H

#include "objects/VorMetaClass.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "runtime/VorSwizzler.h"
#include "trees/VorCollection.h"
#include "typed/VorTypedEntry.h"

// What the key manager of an index over T makes its keys of: the value key
// class, the index's entry struct, and how the value key is made and takes
// its value. The text types specialise it (typed/VorTextIndex.h).
template <class T>
struct TVorIndexKeyValue {
  typedef TVorTypeEntry<PVorIndirectEntry, T> Entry;
  typedef TVorTypeKey<T> Key;

  // A value key on `tag` holding T's starting value.
  static Key* NewKey(VorTag tag) { return new Key(tag, T::FValueDefault); }
  // The starting value, in T's code.
  static const void* Start() { return &T::FValueDefault; }
  // The object's value of `tag` into `key`; false when it gives none.
  static bool FromObject(const CVorPersistBase* object, VorTag tag, Key* key) {
    return object->getValue(tag, T::FTypeCode, key->getValuePtr(T::FTypeCode));
  }
  // The entry's value of `tag` into `key`; false when it gives none.
  static bool FromEntry(const Entry* entry, VorTag tag, Key* key) {
    return entry->getValue(tag, T::FTypeCode, key->getValuePtr(T::FTypeCode));
  }
  // Whether a key on the order tag may position a search: any that is no
  // wildcard pattern beginning with a wildcard.
  static bool CanPosition(const CVorKey* key) { return (key->getFlags() & kVorKeyCannotPosition) == 0; }
  // An AND key whose terms lead after CVorCollection::KeyManager: nothing
  // more to check.
  static bool AfterLeading(CVorKey*, VorTag) { return true; }
  // Called with the order tag before an object's key is made.
  static void CheckOrder(VorTag) {}
  // An object's value key of another class than Key, for orders whose
  // member holds its value in another form: true when it answered, `key`
  // then holding the value key (never null). False here: Key serves.
  static bool OtherObjectKey(const CVorPersistBase*, VorTag, TVorSwizzler<CVorKey>&) { return false; }
};

template <class E, class T, class C>
struct TVorKeyManager;

template <class T, class C>
struct TVorKeyManager<PVorIndirectEntry, T, C> {
  typedef TVorIndexKeyValue<T> Value;
  typedef typename Value::Entry Entry;
  typedef typename Value::Key ValueKey;

  static void KeyManager(void* result, VorULong selector, const void* subject, const void*,
                         const void* third) {
    const VorTag orderTag = VorCurrentOrderTag();
    if (selector == kVorCanServeSelector) {
      CanPosition(static_cast<bool*>(result), static_cast<const CVorKey*>(subject), orderTag, third);
      return;
    }
    auto& out = *static_cast<TVorSwizzler<CVorKey>*>(result);
    if (selector == kVorGetKeySelector && subject != nullptr) {
      const auto* object = static_cast<const CVorPersistBase*>(subject);
      Value::CheckOrder(orderTag);
      TVorSwizzler<CVorKey> other;
      if (Value::OtherObjectKey(object, orderTag, other)) {
        EntryKey(out, other.get(), object->getID());
        return;
      }
    }
    TVorSwizzler<ValueKey> value(Value::NewKey(orderTag));
    VorObjectID id = 0;
    bool found = false;
    if (selector == kVorGetKeySelector && subject != nullptr) {
      const auto* object = static_cast<const CVorPersistBase*>(subject);
      id = object->getID();
      // No value: the object is indexed under the starting value.
      if (!Value::FromObject(object, orderTag, value.get())) value->setValue(T::FTypeCode, Value::Start());
      found = true;
    } else if (selector == kVorGetEntryKeySelector && subject != nullptr) {
      const auto* entry = static_cast<const Entry*>(subject);
      id = entry->fID;
      found = Value::FromEntry(entry, orderTag, value.get());
    }
    if (!found) {
      out = nullptr;
      return;
    }
    EntryKey(out, value.get(), id);
  }

 private:
  // The entry key of `value` and the object ID `id` into `out`.
  static void EntryKey(TVorSwizzler<CVorKey>& out, CVorKey* value, VorObjectID id) {
    CVorAndKey* both = new CVorAndKey;
    out = both;
    both->addTerm(value, -1);
    both->addTerm(new CVorIDKey(id), -1);
    both->setLeadingCount(2);
  }

  static void CanPosition(bool* answer, const CVorKey* key, VorTag orderTag, const void* third) {
    if (key == nullptr) {
      *answer = true;
      return;
    }
    if (key->getTag() == orderTag) {
      *answer = key->canPosition() && Value::CanPosition(key);
      return;
    }
    const VorTag tags[3] = {orderTag, orderTag == kVorObjectIDTag ? kVorNullTag : kVorObjectIDTag,
                            kVorNullTag};
    CVorCollection::KeyManager(answer, kVorCanServeSelector, key, tags, third);
    if (*answer) *answer = Value::AfterLeading(const_cast<CVorKey*>(key), orderTag);
  }
};

// The key-manager traits of one scalar type: its forwarder is the key
// manager the node class's metaclass holds.
// V is the value type of the node's entries: T itself for the scalar
// types; the String and Unicode indexes key on the pointer types over the
// entries' arrays (typed/VorTextIndex.h).
template <class T, class N, class V = T>
struct TVorIndirectIndexClassTraits {
  typedef T Type;
  typedef N NodeIndexClass;
  typedef V EntryValueType;

  static void KeyManager(void* result, VorULong selector, const void* subject, const void* second,
                         const void* third) {
    TVorKeyManager<PVorIndirectEntry, T, TVorIndirectIndexClassTraits>::KeyManager(result, selector, subject,
                                                                                    second, third);
  }
};

typedef TVorIndirectIndexClassTraits<PVorBooleanType, PVorBooleanIndirectNodeIndexClass>
    PVorBooleanIndirectIndexClassTraits;
typedef TVorIndirectIndexClassTraits<PVorShortType, PVorShortIndirectNodeIndexClass>
    PVorShortIndirectIndexClassTraits;
typedef TVorIndirectIndexClassTraits<PVorULongType, PVorULongIndirectNodeIndexClass>
    PVorULongIndirectIndexClassTraits;
typedef TVorIndirectIndexClassTraits<PVorLongType, PVorLongIndirectNodeIndexClass>
    PVorLongIndirectIndexClassTraits;
typedef TVorIndirectIndexClassTraits<PVorLongLongType, PVorLongLongIndirectNodeIndexClass>
    PVorLongLongIndirectIndexClassTraits;
typedef TVorIndirectIndexClassTraits<PVorFloatType, PVorFloatIndirectNodeIndexClass>
    PVorFloatIndirectIndexClassTraits;
typedef TVorIndirectIndexClassTraits<PVorDoubleType, PVorDoubleIndirectNodeIndexClass>
    PVorDoubleIndirectIndexClassTraits;
typedef TVorIndirectIndexClassTraits<PVorLongDoubleType, PVorLongDoubleIndirectNodeIndexClass>
    PVorLongDoubleIndirectIndexClassTraits;
typedef TVorIndirectIndexClassTraits<PVorGuidType, PVorGuidIndirectNodeIndexClass>
    PVorGuidIndirectIndexClassTraits;

#endif  // VOR_TYPED_VORTYPEDKEYMANAGER_H
