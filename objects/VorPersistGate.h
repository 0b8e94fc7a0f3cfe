// VorPersistGate.h: CVorPersistGate, the scoped companion of one piece of
// work on one persistent object.
//
// A gate remembers the object a piece of work is about: a change, or the
// hand-over of an object a tree search found. A gate of type 3 (a change
// gate) also keeps the object busy (flag 0x0200) while the work runs and
// reports it changed (setDirty with kind 2 and no database) when it ends,
// so a commit or purge reached meanwhile leaves the object alone: it is
// never written half-changed nor dropped under the changing code. Gates of
// any other type (the searches of the database and the free list use 1 and
// 2) only remember the object.
//
// Nested change gates on one object work: the inner one finds the busy bit
// set and leaves it set; only the outermost clears it. A change gate that
// takes another object first ends the busy mark it put on the one it held.
//
// A gate lives on the stack of one operation and ends with it, also when an
// exception passes; what its end reports while an exception is already
// passing cannot throw a second one out of it (such a failure is dropped).
// The gate holds no count: the caller keeps its objects alive.
#ifndef VOR_OBJECTS_VORPERSISTGATE_H
#define VOR_OBJECTS_VORPERSISTGATE_H

#include "runtime/VorTypes.h"

class CVorParent;
class CVorPersistBase;
class CVorSwizzler;

// The kinds of gate; the database's mightBlock is asked about them.
enum VorGateType : VorLong {
  kVorGateFind = 1,
  kVorGateSearch = 2,
  kVorGateChange = 3,
};

class CVorPersistGate {
 public:
  // A gate that holds no object yet.
  explicit CVorPersistGate(VorLong type);
  // A gate on `object` (taken as `take` does; may be null).
  CVorPersistGate(CVorPersistBase* object, VorLong type);
  // Ends the gate (see the header comment).
  ~CVorPersistGate() noexcept(false);
  CVorPersistGate(const CVorPersistGate&) = delete;
  CVorPersistGate& operator=(const CVorPersistGate&) = delete;

  // Makes `object` the gate's object; a change gate saves its busy bit and
  // sets it, after ending the busy mark of the object it held before.
  void take(CVorPersistBase* object);
  // A search's candidate in `reference` (which holds persistent objects
  // only): taken when there is one; answers whether there is. The parent
  // and the index are not used.
  bool test(const CVorParent* parent, VorLong index, const CVorSwizzler& reference);
  // A search hands `object` over: a non-null object is taken, then put
  // into `reference` unless it already holds it (a null object empties it).
  void read(CVorSwizzler& reference, CVorPersistBase* object);
  // Ends the gate's work now, as its end would (a change gate restores the
  // busy bit and reports the object changed), and leaves it holding no
  // object.
  void release();
  // Whether `reference` holds a loaded object worth offering to purge.
  bool needsPurging(const CVorParent* parent, VorLong index, const CVorSwizzler& reference) const;

  CVorPersistBase* getObject() const { return fObject; }
  VorLong getType() const { return fType; }

 private:
  // Clears the busy bit a change gate set on its object, when it was clear
  // before.
  void endBusyMark();

  CVorPersistBase* fObject;  // not counted; null until one is known
  VorLong fType;
  bool fSavedBusy;           // the object's busy bit when taken (type 3)
  int fUncaught;             // exceptions in flight when a change gate took its object
};

#endif  // VOR_OBJECTS_VORPERSISTGATE_H
