// VorIndexID.h: CVorIndexID, the 32-bit identifier of an index tree.
//
// An index is named by the class ID of its leaf nodes with flag bits:
//
//   bits 16-23  the type code of the indexed value (string types 0x80-0xBF)
//   bits 14-15  the case sensitivity of a string index (VorCaseSensitivity,
//               0 to 3)
//   0x2000      an inverted index (one entry per value of a multi-valued
//               member)
//   0x0020      a member index
//
// The leaf node class of an index is the ID with bits 0xFC20 cleared (ID &
// 0xFFFF03DF); trees, heads and the reading of stored nodes make their
// leaves of that class. Bits 4-6 equal to 1 ((ID >> 4) & 7 == 1) mark the
// node classes whose entries own their objects (the ID index, the class
// catalogue, ...).
#ifndef VOR_TREES_VORINDEXID_H
#define VOR_TREES_VORINDEXID_H

#include "runtime/VorEnvironment.h"
#include "runtime/VorTypes.h"

class CVorDatabase;

class CVorIndexID {
 public:
  static constexpr VorClassID kInvertedFlag = 0x2000;
  static constexpr VorClassID kMemberFlag = 0x0020;
  static constexpr VorClassID kCaseMask = 0xC000;
  static constexpr VorULong kCaseShift = 14;
  // The bits an index ID carries on top of its node class.
  static constexpr VorClassID kFlagBits = 0xFC20;

  explicit CVorIndexID(VorClassID id = 0) : fID(id) {}

  // Bits 14-15 take `value`: 0 for an index of a type that is not a string
  // type whatever is asked; kVorCaseUseDefault (1) takes the current
  // environment's default.
  void setCaseSensitivity(VorCaseSensitivity value);

  VorClassID get() const { return fID; }
  VorClassID getNodeClassID() const { return NodeClass(fID); }

  // The leaf node class of an index ID.
  static constexpr VorClassID NodeClass(VorClassID id) { return id & ~kFlagBits; }
  // Whether the node class's entries own their objects.
  static constexpr bool OwnsObjects(VorClassID id) { return ((id >> 4) & 7) == 1; }
  // The type code in bits 16-23.
  static constexpr VorULong TypeCode(VorClassID id) { return (id >> 16) & 0xFF; }

  // The identifier of the member index over the member that `tag` names:
  // 0x810000A0 | (type code << 16). A tag with bit 23 set carries its type;
  // otherwise the member is looked up in `classID`, then in `secondClassID`
  // when that is not 0, through the database's own metaclass table (null:
  // the global one). Type codes fold: Char to Short, UShort to ULong, the
  // 8-bit string types to String (0x94), the 16-bit ones to Unicode (0xB4).
  // A member that neither class has fails ("No member for an index!").
  static VorClassID GetIDByDBNClassIDNTag(const CVorDatabase* database, VorClassID classID, VorTag tag,
                                          VorClassID secondClassID);
  // The folding of a member's type code into the code of its index.
  static VorULong FoldTypeCode(VorULong code);

 private:
  VorClassID fID;
};

#endif  // VOR_TREES_VORINDEXID_H
