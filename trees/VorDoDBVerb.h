// VorDoDBVerb.h: CVorDoDBVerb, the context of one tree operation.
//
// Every insertion into and deletion from a tree passes one context down by
// reference, and every iterator embeds one. It is a plain record made on the
// caller's stack and never stored:
//
//   database      the database the operation works in: new nodes are added
//                 to it when the node that grows is permanent, removed
//                 nodes are removed from it, changed nodes are reported to
//                 it; may be null
//   head          the head of the tree in its owner (trees/VorHead.h); gets
//                 setRoot whenever the root changes
//   owner         the object that embeds the head (counted); becomes the
//                 parent of a new root
//   object class  the class of the objects the tree keeps, kVorPersistID
//                 (any class) unless set; AddObject makes it the process-wide
//                 object class while it builds the object's key
//   order         the sort order of the tree, no tags unless given
//   tree class    the class ID of the tree's leaves with the index flag bits
//                 (trees/VorIndexID.h), 0 unless set; it is also the root's
//                 ID. kVorFreeListTreeID makes splitting nodes stay busy
//
// The owner reference is released when the context ends, also when an
// exception passes.
#ifndef VOR_TREES_VORDODBVERB_H
#define VOR_TREES_VORDODBVERB_H

#include "objects/VorMember.h"
#include "objects/VorOrder.h"
#include "objects/VorParent.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorDatabase;
class EVorHead;

// The tree class ID of a database's free list, whose splitting nodes stay
// busy while the new node takes file space from that very tree.
constexpr VorClassID kVorFreeListTreeID = 0x81000095u;

class CVorDoDBVerb {
 public:
  // Object class kVorPersistID, the order (none: no tags), tree class 0.
  CVorDoDBVerb(CVorDatabase* database, EVorHead* head, CVorParent* owner,
               const CVorOrder* order = nullptr)
      : fDatabase(database), fHead(head), fOwner(owner), fObjClassID(kVorPersistID), fTreeClassID(0) {
    if (order != nullptr) fOrder = *order;
  }
  CVorDoDBVerb(const CVorDoDBVerb& other) = default;
  CVorDoDBVerb& operator=(const CVorDoDBVerb& other) = default;

  CVorDatabase* fDatabase;            // not counted; may be null
  EVorHead* fHead;                    // not owned
  TVorSwizzler<CVorParent> fOwner;    // counted
  VorClassID fObjClassID;
  CVorOrder fOrder;
  VorClassID fTreeClassID;
};

#endif  // VOR_TREES_VORDODBVERB_H
