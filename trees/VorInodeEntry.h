// VorInodeEntry.h: EVorInodeEntry, the child entry of an inner node.
//
// Fields, in order:
//   Mark  unsigned 32-bit file mark of the child node; 0 while the child
//         has never been stored
//   Node  counted reference to the child while it is in memory, else null
//
// Stored through its record (CreateMetadata): "Mark" (mark member, tag
// 0xF2C00000: 4 bytes, or 8 with the upper half 0 at mark level above 4,
// on container streams only) and "Node" (tag 0x01C10000, never stored).
// A child lives in one entry only: the node's updateEntry moves the
// reference out of the source entry. The hash node reuses the record.
//
// In memory only, in the 4 bytes an 8-byte pointer's alignment leaves
// beside the Mark: the first ID of the child's subtree as the ID descent
// last learned it (0: not known). It is a hint: the tree's changes do not
// keep it up to date, so whoever uses one checks the answer it leads to.
// With 4-byte pointers there is no such room and no hint (always 0).
#ifndef VOR_TREES_VORINODEENTRY_H
#define VOR_TREES_VORINODEENTRY_H

#include <cstdint>

#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"
#include "trees/VorEntry.h"

class CVorCollection;
class CVorRecordMember;

struct EVorInodeEntry : EVorEntry {
  static constexpr VorTag kMarkTag = 0xF2C00000u;
  static constexpr VorTag kNodeTag = 0x01C10000u;

  EVorInodeEntry() = default;
  EVorInodeEntry(const EVorInodeEntry&) = delete;
  EVorInodeEntry& operator=(const EVorInodeEntry&) = delete;
  // A loaded child loses its parent link and is released.
  ~EVorInodeEntry() noexcept(false);

  // No child loaded: true. A loaded child with a Mark: the child's purge
  // with this entry's reference. A loaded child never stored (Mark 0) stays
  // loaded, since it could not be read back: false.
  bool purge(VorLong* budget) const;
  // The loaded child, if any, loses its parent link and is released.
  void forget() const;
  // This entry takes the source's Mark and child; the child moves out of
  // the source (a child lives in one entry only). The source may be this
  // entry.
  void take(const EVorInodeEntry& source);

  // "Mark", "Node" in front of the members of `more`.
  static CVorRecordMember* CreateMetadata(VorLong offset, VorTag tag, const char* name,
                                          CVorRecordMember* more);

  VorObjectID getFirstIDHint() const {
#if UINTPTR_MAX > 0xFFFFFFFFu
    return fFirstIDHint;
#else
    return 0;
#endif
  }
  void setFirstIDHint(VorObjectID id) const {
#if UINTPTR_MAX > 0xFFFFFFFFu
    fFirstIDHint = id;
#else
    (void)id;
#endif
  }

  VorMark fMark = 0;
#if UINTPTR_MAX > 0xFFFFFFFFu
  mutable VorObjectID fFirstIDHint = 0;
#endif
  mutable TVorSwizzler<CVorCollection> fNode;
};

// The hint costs no memory: an entry stays the size of a Mark and a
// pointer, which an 8-byte pointer pads to 16 bytes.
static_assert(sizeof(EVorInodeEntry) == (sizeof(void*) > sizeof(VorMark) ? 2 * sizeof(void*) : 8),
              "an inner node's entry is a Mark and a pointer");

#endif  // VOR_TREES_VORINODEENTRY_H
