#include "runtime/VorMetaCacheJXT.h"

#include <utility>

void CVorMetaCacheJXT::useObject(CVorRefCntID* object) {
  if (object == nullptr) return;
  auto found = fObjects.find(object->getID());
  if (found == fObjects.end()) {
    fObjects.emplace(object->getID(), TVorSwizzler<CVorRefCntID>(object));
  } else {
    found->second = object;
  }
}

CVorRefCntID* CVorMetaCacheJXT::findObjectByID(VorLong id) const {
  auto found = fObjects.find(id);
  return found == fObjects.end() ? nullptr : found->second.get();
}

void CVorMetaCacheJXT::forgetObject(CVorRefCntID* object) {
  if (object == nullptr) return;
  auto found = fObjects.find(object->getID());
  if (found == fObjects.end()) return;
  // The map is in order before the reference goes: a destructor it runs may
  // reach this cache again.
  TVorSwizzler<CVorRefCntID> released = found->second;
  fObjects.erase(found);
  released = nullptr;
}

void CVorMetaCacheJXT::clear() {
  // Work on a map of our own, so that a destructor reaching this cache
  // meanwhile finds it empty.
  std::map<VorLong, TVorSwizzler<CVorRefCntID>> objects;
  objects.swap(fObjects);
  for (auto& entry : objects) entry.second = nullptr;
}
