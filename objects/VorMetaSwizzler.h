// VorMetaSwizzler.h: CVorMetaSwizzler, the holder that keeps a library
// class's metaclass alive.
//
// Each class registered at start-up keeps its metaclass in one holder, so
// that the holder and the table entry each hold a counted reference. When
// the holder goes, it takes the metaclass out of the global table first,
// then releases it. A plain value without virtual operations; not copyable.
#ifndef VOR_OBJECTS_VORMETASWIZZLER_H
#define VOR_OBJECTS_VORMETASWIZZLER_H

#include "objects/VorMetaClass.h"
#include "runtime/VorSwizzler.h"

class CVorMetaSwizzler {
 public:
  CVorMetaSwizzler() = default;
  CVorMetaSwizzler(const CVorMetaSwizzler&) = delete;
  CVorMetaSwizzler& operator=(const CVorMetaSwizzler&) = delete;
  // Unregisters the held metaclass from the global table (when there is
  // one), then releases it.
  ~CVorMetaSwizzler() noexcept(false);

  // The holder takes a counted reference to `metaClass` (null allowed) and
  // releases the one it held; storing the one held keeps it alive.
  void setObject2(CVorMetaClass* metaClass) { fMeta = metaClass; }
  void setObject(CVorMetaClass* metaClass) { fMeta = metaClass; }
  CVorMetaClass* get() const { return fMeta.get(); }
  CVorMetaClass* operator->() const { return fMeta.get(); }

 private:
  TVorSwizzler<CVorMetaClass> fMeta;
};

#endif  // VOR_OBJECTS_VORMETASWIZZLER_H
