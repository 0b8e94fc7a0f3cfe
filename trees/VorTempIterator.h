// VorTempIterator.h: CVorTempIterator, the iterator a tree update keeps on
// its own stack as a marker.
//
// A node's deleteEntry stands one on the entry it is about to delete, so
// that when the other iterators standing there move off it and shift
// entries meanwhile, the marker is carried along with the doomed entry and
// says where it now is. It is an ordinary iterator in every way but its
// life: it lives in automatic storage, its creator raises its count while
// it lives so that no counted reference released during the update can
// destroy it, and its destructor sets the count back to 0 before the base
// destructor runs (it is never given back through its count).
//
// What a caller must guarantee: the object is a local, never deleted
// through a counted reference; clone() makes an ordinary counted copy.
#ifndef VOR_TREES_VORTEMPITERATOR_H
#define VOR_TREES_VORTEMPITERATOR_H

#include "trees/VorIterator.h"

class CVorTempIterator : public CVorIterator {
 public:
  using CVorIterator::CVorIterator;
  ~CVorTempIterator() noexcept(false) override;

  // A CVorTempIterator copied from this one with a cloned key.
  CVorTempIterator* clone() const override;
};

#endif  // VOR_TREES_VORTEMPITERATOR_H
