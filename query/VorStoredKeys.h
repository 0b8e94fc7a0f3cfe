// VorStoredKeys.h: keys in streams - the two frames, the reader of stored
// keys and the calls the storage layer makes into this layer.
//
// Keys are written inside the stored form of their owner (a key member, a
// selection, an enclosing complex or reverse key). Both frames start with
// the same three values, so the stream's readKey reads either:
//
//   comparison frame (value keys: typed, string and ID keys), container
//   stream bytes:
//     ID    key class ID (old numbering when the output format is 0x5FF or
//           below)                                            4
//     Long  compare operation                                 4
//     Long  member tag                                        4
//     list under the caller's tag: its 16-bit count (0)       2
//       Boolean  no value: flag 31 set or operation 7         1
//       the value under 'obj2', only when the Boolean is false
//
//   logical frame (AND, OR, range and reverse keys):
//     Long class ID, Long 2, Long class ID                   12
//     the kind's body (query/VorComplexKey.h, VorReverseKey.h); its list
//     is the one readKey opens, so reading sees operation 2 and the class
//     ID as the tag
//
// Object and class keys are never stored: they write nothing, and a
// complex key holding them reads back without them.
//
// Reading (the stream's readKey reads the three values, opens the list and
// hands the rest to VorReadStoredKey): a class ID read from a file of format
// 0x5FF or below is first translated to the current numbering
// (CVorClassIDMap::Old2New), as writers number classes the old way for such
// files. The class must be registered (the metaclass registry,
// objects/VorMetaClass.h), be made by its factory, and be a key class;
// otherwise reading fails clearly instead of calling a missing or foreign
// object. Stored keys nest at most kVorMaxKeyNesting deep (a frame is a list
// level, and no stream holds more). The result reference receives the key
// only once it has read itself.
#ifndef VOR_QUERY_VORSTOREDKEYS_H
#define VOR_QUERY_VORSTOREDKEYS_H

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorKey;
class CVorStream;

constexpr VorLong kVorMaxKeyNesting = 10;

// The body of readKey (storage/VorStreamSeams.h, keyReads): makes the key of
// `classID` and lets it read itself with the member tag and the operation.
void VorReadStoredKey(TVorSwizzler<CVorKey>& key, VorClassID classID, VorTag memberTag,
                      VorLong compareOp, CVorStream* stream);
// One bound of a range frame on a remote-procedure stream
// (storage/VorStreamSeams.h, keyWrites): the key's member tag as a Long,
// then its own frame; a missing bound writes the null tag alone.
void VorWriteRangeBound(const CVorKey* key, CVorStream* stream);
// What the container stream's openComparision writes of a key
// (storage/VorContainerStreamSeams.h, keyFrame).
void VorKeyFrameOf(const CVorKey* key, VorLong* compareOp, VorTag* memberTag, bool* noValue);

#endif  // VOR_QUERY_VORSTOREDKEYS_H
