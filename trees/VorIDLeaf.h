// VorIDLeaf.h: what the three ID leaves (CVorIDIndex, CVorIDList,
// CVorIDSwizzledIndex) share: their key-manager scheme and the building of
// their class records.
//
// Key managers: 'vgky' makes a CVorIDKey (from the Long key pool) on the
// object's ID. 'vcsp' (is the current index order good for the key?): the
// order tag is the first tag of CVorMetaClassBase::FSysOrder, or the
// object-ID tag when that order has none (or the null tag first); without a
// key, or for a key on the order tag, the answer is true unless the key
// cannot position a search (flag bit 24); otherwise the key goes to the
// collection key manager with the list (order tag, object-ID tag, null
// tag), or (object-ID tag, null tag) when the order tag is the object-ID
// tag.
//
// Class record: the persistent base members, "Entry Count", then "Entry"
// (tag 'VNet', up to 32 entries of the leaf's entry record, as many as the
// count says), then the members given.
#ifndef VOR_TREES_VORIDLEAF_H
#define VOR_TREES_VORIDLEAF_H

#include "runtime/VorTypes.h"

class CVorListMember;
class CVorRecordMember;

// 'vgky' and 'vcsp' as above; answers whether the selector was one of them.
bool VorIDLeafKeyManager(void* result, VorULong selector, const void* a, const void* b,
                         const void* c);
// The class record over the "Entry" list `list` (tag 'VNet', owned by the
// record from now on), whose count member becomes "Entry Count"; the
// record takes the class's `name` when `classID` is `ownClassID`.
CVorRecordMember* VorIDLeafRecord(CVorRecordMember* record, VorClassID classID, VorClassID ownClassID,
                                  const char* name, CVorListMember* list);

#endif  // VOR_TREES_VORIDLEAF_H
