// VorMetaCacheJXT.h: the metaclass object cache of a metaclass table.
//
// Holds a counted reference to every object in it, in a map ordered by
// ascending ID; one object per ID. Nothing is ever evicted: objects leave
// through forgetObject() or clear().
#ifndef VOR_RUNTIME_VORMETACACHEJXT_H
#define VOR_RUNTIME_VORMETACACHEJXT_H

#include <map>

#include "runtime/VorRefCnt.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorMetaCacheJXT {
 public:
  CVorMetaCacheJXT() = default;
  ~CVorMetaCacheJXT() noexcept(false) { clear(); }

  CVorMetaCacheJXT(const CVorMetaCacheJXT&) = delete;
  CVorMetaCacheJXT& operator=(const CVorMetaCacheJXT&) = delete;

  // The entry under the object's ID holds the object from now on; an object
  // held under that ID before is released. Null is ignored.
  void useObject(CVorRefCntID* object);
  // The object held under the ID, or null; nothing changes.
  CVorRefCntID* findObjectByID(VorLong id) const;
  // Releases and removes the entry under the object's ID, if there is one.
  void forgetObject(CVorRefCntID* object);
  // Releases every reference in ascending ID order, then removes all entries.
  void clear();

  std::size_t size() const { return fObjects.size(); }

 private:
  std::map<VorLong, TVorSwizzler<CVorRefCntID>> fObjects;
};

#endif  // VOR_RUNTIME_VORMETACACHEJXT_H
