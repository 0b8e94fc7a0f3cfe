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
// (CVorKeyBase::canPosition: flag bit 24 clear, and no scattered matches)
// answers 1; one that cannot answers 0. Any other key goes to CVorCollection::KeyManager with the tag
// list (current order tag, object-ID tag or the null tag when the order tag
// is the object-ID tag itself, null tag): an AND key has its terms on the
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

template <class E, class T, class C>
struct TVorKeyManager;

template <class T, class C>
struct TVorKeyManager<PVorIndirectEntry, T, C> {
  typedef TVorTypeEntry<PVorIndirectEntry, T> Entry;
  typedef TVorTypeKey<T> ValueKey;

  static void KeyManager(void* result, VorULong selector, const void* subject, const void*,
                         const void* third) {
    const VorTag orderTag = VorCurrentOrderTag();
    if (selector == kVorCanServeSelector) {
      CanPosition(static_cast<bool*>(result), static_cast<const CVorKey*>(subject), orderTag, third);
      return;
    }
    auto& out = *static_cast<TVorSwizzler<CVorKey>*>(result);
    TVorSwizzler<ValueKey> value(new ValueKey(orderTag, T::FValueDefault));
    void* field = value->getValuePtr(T::FTypeCode);
    VorObjectID id = 0;
    bool found = false;
    if (selector == kVorGetKeySelector && subject != nullptr) {
      const auto* object = static_cast<const CVorPersistBase*>(subject);
      id = object->getID();
      // No value: the object is indexed under the starting value.
      if (!object->getValue(orderTag, T::FTypeCode, field)) value->setValue(T::FTypeCode, &T::FValueDefault);
      found = true;
    } else if (selector == kVorGetEntryKeySelector && subject != nullptr) {
      const auto* entry = static_cast<const Entry*>(subject);
      id = entry->fID;
      found = entry->getValue(orderTag, T::FTypeCode, field);
    }
    if (!found) {
      out = nullptr;
      return;
    }
    CVorAndKey* both = new CVorAndKey;
    out = both;
    both->addTerm(value.get(), -1);
    both->addTerm(new CVorIDKey(id), -1);
    both->setLeadingCount(2);
  }

 private:
  static void CanPosition(bool* answer, const CVorKey* key, VorTag orderTag, const void* third) {
    if (key == nullptr) {
      *answer = true;
      return;
    }
    if (key->getTag() == orderTag) {
      *answer = key->canPosition();
      return;
    }
    const VorTag tags[3] = {orderTag, orderTag == kVorObjectIDTag ? kVorNullTag : kVorObjectIDTag,
                            kVorNullTag};
    CVorCollection::KeyManager(answer, kVorCanServeSelector, key, tags, third);
  }
};

// The key-manager traits of one scalar type: its forwarder is the key
// manager the node class's metaclass holds.
template <class T, class N>
struct TVorIndirectIndexClassTraits {
  typedef T Type;
  typedef N NodeIndexClass;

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
