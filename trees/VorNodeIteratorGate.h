// VorNodeIteratorGate.h: CVorNodeIteratorGate, the scoped gate taken over a
// node while the iterators standing on it are moved or detached.
//
// The engine runs one thread at a time, so the gate takes nothing: lock()
// and the end of the gate do nothing. It marks in the code the places where
// a node's iterator list changes (deleteEntry, moveEntries, and the
// iterators' setNode), so that a design with real locks knows where to put
// them.
#ifndef VOR_TREES_VORNODEITERATORGATE_H
#define VOR_TREES_VORNODEITERATORGATE_H

class CVorCollection;

class CVorNodeIteratorGate {
 public:
  explicit CVorNodeIteratorGate(const CVorCollection* node) : fNode(node) { lock(); }
  ~CVorNodeIteratorGate() = default;
  CVorNodeIteratorGate(const CVorNodeIteratorGate&) = delete;
  CVorNodeIteratorGate& operator=(const CVorNodeIteratorGate&) = delete;

  void lock() {}
  const CVorCollection* getNode() const { return fNode; }

 private:
  const CVorCollection* fNode;  // not counted
};

#endif  // VOR_TREES_VORNODEITERATORGATE_H
