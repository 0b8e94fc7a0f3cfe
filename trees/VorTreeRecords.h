// VorTreeRecords.h: what the tree classes share to describe their records
// and to make nodes by class ID.
//
// Entry and head records are built member by member, then finished the
// same way (VorFinishRecord). Pointer fields of entries and heads (a
// counted reference to an object or node in memory) are never stored:
// VorPointerMember describes one that has no file length and reads and
// writes nothing (a swizzler member: it also empties the field when its
// record is read); VorTransientPointerMember one that takes no part in the
// record's life at all. Nodes are made through the metaclass of their class in a
// database's table (the global one without a database); a class the table
// does not know is a damaged or foreign file, refused with the fatal error.
#ifndef VOR_TREES_VORTREERECORDS_H
#define VOR_TREES_VORTREERECORDS_H

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorCollection;
class CVorDatabase;
class CVorMember;
class CVorMetaClassBase;
class CVorRecordMember;

// Puts `chain` in front of the members of `more` (null: a new record),
// gives the record the offset, tag and name, validates it and answers it.
CVorRecordMember* VorFinishRecord(CVorMember* chain, CVorRecordMember* more, VorLong offset,
                                  VorTag tag, const char* name);
// The member of an in-memory pointer field: never stored.
CVorMember* VorPointerMember(VorLong offset, VorTag tag, const char* name);
CVorMember* VorTransientPointerMember(VorLong offset, VorTag tag, const char* name);
// The metaclass of `classID` in the database's table (the global table
// without a database); "OS Error!" (-3) when there is none.
CVorMetaClassBase* VorTreeMetaClass(const CVorDatabase* database, VorClassID classID);
// A new, empty node of `classID` through its metaclass; "OS Error!" when
// the class is unknown or makes no node.
void VorNewNode(TVorSwizzler<CVorCollection>& node, VorClassID classID,
                const CVorDatabase* database);

#endif  // VOR_TREES_VORTREERECORDS_H
