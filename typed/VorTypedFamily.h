// VorTypedFamily.h: the registration of a typed index family at start-up.
//
// The engine makes typed index nodes by class ID (a new root, the sibling
// of a split, a node read back from the file), so every node class must be
// registered in the global metaclass table before the application's code
// runs. Each type file (typed/Vor<T>.cpp) holds one row of its per-type
// values, made from its key-manager traits by VorTypedFamilyRowOf, and an
// initialiser Vor<T>StaticInit(start, priority) that hands the row to
// VorTypedFamilyStaticInit; the ordered start-up (Source/Linux/Alone/
// LinuxMain.cpp) calls the nine initialisers with (1, 0xFFFF) and its
// shut-down with (0, 0xFFFF) in reverse order. Any other pair of arguments
// does nothing.
//
// Start, in order:
//   1. the Long key pool (TVorTypeKey<PVorLongType>::FPool, from which every
//      family draws its ID keys): its use count is raised
//      (query/VorKeyPool.h)
//   2. the node class: its record (FMembers) is built when it has none,
//      then its metaclass (the node class ID, parent kVorPersistID, the
//      traits' FIndexClassName, the record, the factory New, the traits'
//      key-manager forwarder) is registered and held by the class's FMeta
//   3. the pool the family shares with another, when it has one (the
//      NativeString family draws its case and pattern keys from the 8-bit
//      string keys' pool), then its own value-key pool, when it is not the
//      Long pool: their use counts are raised
// Exit is the exact reverse: the own and shared pools' use counts lowered, the holder
// destroyed (which takes the metaclass out of the global table and
// releases it), FMembers forgotten (the environment's clean-up deletes the
// record; a later start-up builds a new one), the Long pool's count
// lowered. A pool whose count falls to 0 is cleared, never destroyed.
//
// The typed key classes themselves are registered by the keys' list
// (query/VorKeyClasses.h), once; the families register only their node
// classes. The values that are not constants in the row's types (the
// LongLong and Guid starting values) are constants here: nothing to set.
#ifndef VOR_TYPED_VORTYPEDFAMILY_H
#define VOR_TYPED_VORTYPEDFAMILY_H

#include <type_traits>

#include "objects/VorMetaClass.h"
#include "objects/VorMetaSwizzler.h"
#include "query/VorKeyPool.h"
#include "query/VorTypedKey.h"
#include "typed/VorTypedKeyManager.h"
#include "typed/VorTypedNode.h"

// The per-type values of one family.
struct VorTypedFamilyRow {
  VorClassID nodeClassID;
  const char* const* nodeName;  // the traits' writable name pointer
  CVorRecordMember** members;   // the node class's FMembers
  CVorRecordMember* (*createMetadata)(CVorRecordMember* record, VorClassID classID);
  VorFactoryFunc factory;
  VorKeyManagerFunc keyManager;
  CVorMetaSwizzler** holder;    // the node class's FMeta
  CVorKeyPool* ownPool;         // null: the Long pool is the family's own
  CVorKeyPool* sharedPool;      // another family's pool this one draws from, or null
};

// The node class of the family of key-manager traits C.
template <class C>
using TVorTypedNodeOf = TVorNode<PVorIndirectEntry, typename C::EntryValueType, typename C::NodeIndexClass>;

// The row of the family of key-manager traits C; `sharedPool` is a pool
// of another family's keys that this one uses too.
template <class C>
constexpr VorTypedFamilyRow VorTypedFamilyRowOf(CVorKeyPool* sharedPool = nullptr) {
  typedef TVorTypedNodeOf<C> Node;
  typedef typename TVorIndexKeyValue<typename C::Type>::Key Key;
  return {Node::kClassID,
          &C::NodeIndexClass::FIndexClassName,
          &Node::FMembers,
          &Node::CreateMetadata,
          &Node::New,
          &C::KeyManager,
          &Node::FMeta,
          std::is_same<typename C::Type, PVorLongType>::value ? nullptr : &Key::FPool,
          sharedPool};
}

// Starts (1, 0xFFFF) or ends (0, 0xFFFF) the family of `row`.
void VorTypedFamilyStaticInit(const VorTypedFamilyRow& row, int start, int priority);

#endif  // VOR_TYPED_VORTYPEDFAMILY_H
