// VorClassIDMap.cpp: the fixed translation of old class IDs.
#include "objects/VorClassIDMap.h"

namespace {

struct IDPair {
  VorLong oldID;
  VorLong newID;
};

constexpr VorLong Code(char a, char b, char c, char d) { return VorLong(VorFourCC(a, b, c, d)); }
constexpr VorLong New(VorULong id) { return VorLong(id); }

// (old, new) in the order the searches walk; the first match wins.
constexpr IDPair kClassIDMap[CVorClassIDMap::kPairCount] = {
    {1, New(0x80000000u)},            // CVorPersist
    {-42, New(0x81988080u)},
    {-34, New(0x81500080u)},          // CVorBooleanIndirectNodeIndex
    {-33, New(0x81560080u)},          // CVorShortIndirectNodeIndex
    {-32, New(0x816C0080u)},          // CVorLongDoubleIndirectNodeIndex
    {-31, New(0x815A2080u)},
    {-24, New(0x81980080u)},
    {-21, New(0x8100009Cu)},
    {-8, New(0x81580080u)},           // CVorULongIndirectNodeIndex
    {-7, New(0x815A0080u)},           // CVorLongIndirectNodeIndex
    {-6, New(0x81940080u)},           // CVorStringIndirectNodeIndex
    {-5, New(0x819C0080u)},           // CVorNativeStringIndirectNodeIndexClass
    {-4, New(0x81640080u)},           // CVorFloatIndirectNodeIndex
    {-3, New(0x81680080u)},           // CVorDoubleIndirectNodeIndex
    {3, New(0x81000093u)},            // CVorClass
    {4, New(0x81000094u)},            // CVorSubclass
    {5, New(0x81000095u)},            // CVorFreeList
    {6, New(0x81000080u)},            // CVorInode
    {7, New(0x815A0097u)},            // CVorIDIndex
    {9, New(0x81560080u)},            // CVorShortIndirectNodeIndex
    {-33, New(0x81560080u)},          // the same pair as row 3
    {11, New(0x815A008Bu)},           // CVorIDList
    {18, New(0x81000098u)},
    {-9, New(0x88000009u)},           // CVorQuery
    {-40, New(0xC6000028u)},          // CVorFileLocation
    {-38, New(0xC6000026u)},          // CVorLocation
    {-39, New(0xC6000027u)},          // CVorContainerLocation
    {Code('d', 'o', 'u', 'b'), New(0x82680000u)},  // CVorDoubleTKey
    {Code('s', 'i', 'n', 'g'), New(0x82640000u)},  // CVorFloatKey
    {Code('l', 'o', 'n', 'g'), New(0x825A0000u)},  // CVorLongKey
    {Code('e', 'x', 't', 'e'), New(0x826C0000u)},  // CVorLongDoubleKey
    {Code('L', 'O', 'N', 'G'), New(0x825E0000u)},  // CVorLongLongKey
    {Code('T', 'E', 'X', 'T'), New(0x829C0000u)},  // CVorNativeStringKey
    {Code('s', 'h', 'o', 'r'), New(0x82560000u)},  // CVorShortKey
    {Code('t', 'e', 'x', 't'), New(0x82940000u)},  // CVorStringKey
    {Code('u', 'l', '~', 'g'), New(0x82580000u)},  // CVorULongKey
};

// The classes a database also registers under their old IDs.
constexpr IDPair kClassIDMetaMap[CVorClassIDMetaMap::kPairCount] = {
    {1, New(0x80000000u)},    // CVorPersist
    {-9, New(0x88000009u)},   // CVorQuery
    {-40, New(0xC6000028u)},  // CVorFileLocation
    {-38, New(0xC6000026u)},  // CVorLocation
    {-39, New(0xC6000027u)},  // CVorContainerLocation
};

}  // namespace

VorLong CVorClassIDMap::Old2New(VorLong id) {
  for (const IDPair& pair : kClassIDMap)
    if (pair.oldID == id) return pair.newID;
  return id;
}

VorLong CVorClassIDMap::New2Old(VorLong id) {
  for (const IDPair& pair : kClassIDMap)
    if (pair.newID == id) return pair.oldID;
  return id;
}

bool CVorClassIDMetaMap::OldAndNew(VorShort index, VorLong& oldID, VorLong& newID) {
  if (index < 0 || index >= kPairCount) return false;
  oldID = kClassIDMetaMap[index].oldID;
  newID = kClassIDMetaMap[index].newID;
  return true;
}

VorClassID VorClassIDNew2Old(VorClassID classID) {
  return VorClassID(CVorClassIDMap::New2Old(VorLong(classID)));
}
