// VorDoInvertVerb.h: CVorDoInvertVerb, the context of one class-index
// operation, or of one value entry an inverted set inserts (values/
// VorSet.h: there the head is the set, the owner the set's owner, the
// database the object's, and the entry index the place of the insertion).
//
// Adding an object to, or taking it out of, one index tree of its class
// passes this context to the tree (it is a CVorDoDBVerb, trees/
// VorDoDBVerb.h) and, for an inverted index, to the callback the object's
// invert calls once per value. The base fields mean here:
//   database      the database whose catalogue holds the index (the one
//                 asked, also when the object lives elsewhere)
//   head          the index's slot in the owner class's entry
//   owner         the catalogue node holding the owner class's entry
//   object class  the owner class's ID, installed while the key is made
//   order, tree class  those of the object's own index slot
// and the three fields of its own tell a callback where the owner's slot
// is, since an invert may run long enough for the catalogue to move it:
//   head valid    false: the callback checks the owner entry's place and
//                 sets the head anew before it uses it
//   entry index   the owner entry's index in its node; -1 until set
//   index number  the slot's number in the owner entry; -1 until set
// A plain record on the caller's stack, never stored.
#ifndef VOR_TREES_VORDOINVERTVERB_H
#define VOR_TREES_VORDOINVERTVERB_H

#include "runtime/VorTypes.h"
#include "trees/VorDoDBVerb.h"

class CVorDoInvertVerb : public CVorDoDBVerb {
 public:
  CVorDoInvertVerb(CVorDatabase* database, EVorHead* head, CVorParent* owner)
      : CVorDoDBVerb(database, head, owner) {}

  bool fHeadValid = false;
  VorLong fEntryIndex = -1;
  VorShort fIndexNumber = -1;
};

#endif  // VOR_TREES_VORDOINVERTVERB_H
