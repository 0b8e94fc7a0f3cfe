// VorTypedTypes.cpp: what each scalar family is expected to be.
#include "typed/support/VorTypedTypes.h"

namespace {

// Holds the expected node class, key class and stored length of each scalar type, found by a
// linear search on the type code. The code also sits in the third byte of the node class ID: 0x5A
// gives 0x815A0080.
constexpr VorTypedExpected kRows[] = {
    {0x50, 0x81500080u, "CVorBooleanIndirectNodeIndex", "CVorBooleanKey", 1},
    {0x56, 0x81560080u, "CVorShortIndirectNodeIndex", "CVorShortKey", 2},
    {0x58, 0x81580080u, "CVorULongIndirectNodeIndex", "CVorULongKey", 4},
    {0x5A, 0x815A0080u, "CVorLongIndirectNodeIndex", "CVorLongKey", 4},
    {0x5E, 0x815E0080u, "CVorLongLongIndirectNodeIndex", "CVorLongLongKey", 8},
    {0x64, 0x81640080u, "CVorFloatIndirectNodeIndex", "CVorFloatKey", 4},
    {0x68, 0x81680080u, "CVorDoubleIndirectNodeIndex", "CVorDoubleTKey", 8},
    {0x6C, 0x816C0080u, "CVorLongDoubleIndirectNodeIndex", "CVorLongDoubleKey", 10},
    {0xE0, 0x81E00080u, "CVorGuidIndirectNodeIndex", "CVorGuidKey", 16},
};

}  // namespace

const VorTypedExpected* VorTypedExpectedOf(VorTypeCode code) {
  for (const VorTypedExpected& row : kRows)
    if (row.code == code) return &row;
  return nullptr;
}
