// VorPlaceWalk.h: CVorPlaceWalk, the guard of the walks that load every
// stored child of a node.
//
// The walks that load every stored child (convert, remove, removeTemps, a
// deep doUntil, a forced commit) meet each stored node once in a sound
// file. A damaged file whose nodes name one place more than once makes a
// tree of a graph: the walk would read it once per path, so few nodes could
// make it run and fill memory without end (and a removal would free the
// place twice). The places a walk has met, by database, refuse a second
// meeting with the fatal error. The outermost call of a walk keeps the set;
// the calls on the children (and on trees reached through their objects)
// share it through the pointer the walk's kind keeps (one per kind, so that
// a walk started inside another, a commit inside a conversion, keeps its
// own). Inner nodes and hash nodes share the pointers, so a walk through a
// tree of both meets every place once.
#ifndef VOR_TREES_VORPLACEWALK_H
#define VOR_TREES_VORPLACEWALK_H

#include <set>
#include <utility>

#include "runtime/VorError.h"
#include "runtime/VorTypes.h"
#include "trees/VorCollection.h"

class CVorPlaceWalk {
 public:
  using Places = std::set<std::pair<const CVorDatabase*, VorMark>>;

  explicit CVorPlaceWalk(Places*& current) : fCurrent(current), fOwner(current == nullptr) {
    if (fOwner) fCurrent = &fPlaces;
  }
  ~CVorPlaceWalk() {
    if (fOwner) fCurrent = nullptr;
  }
  CVorPlaceWalk(const CVorPlaceWalk&) = delete;
  CVorPlaceWalk& operator=(const CVorPlaceWalk&) = delete;

  // A child the walk is about to descend into.
  void meet(const CVorCollection* node) {
    if (node == nullptr || node->getMark() == 0) return;
    if (!fCurrent->insert({node->getDatabase(), node->getMark()}).second)
      VorFail("Stored tree node named twice!");
  }

  // The current set of each kind of walk.
  static Places*& Convert() { return Current(0); }
  static Places*& Remove() { return Current(1); }
  static Places*& RemoveTemps() { return Current(2); }
  static Places*& DoUntil() { return Current(3); }
  static Places*& Commit() { return Current(4); }

 private:
  static Places*& Current(int kind) {
    thread_local Places* current[5] = {};
    return current[kind];
  }

  Places*& fCurrent;
  bool fOwner;
  Places fPlaces;
};

#endif  // VOR_TREES_VORPLACEWALK_H
