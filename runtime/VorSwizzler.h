// VorSwizzler.h: the counted reference.
//
// A CVorSwizzler holds one pointer to a counted object (runtime/VorRefCnt.h)
// or null. While the pointer is non-null the object's count includes this
// reference; releasing the reference (assigning another object, or
// destroying the swizzler) subtracts 1 and calls the object's destruct() when
// the count is then 0 or below. TVorSwizzler<T> is the same single pointer
// with typed access; T must derive from CVorRefCnt.
//
// assign() takes the new object before it releases the old one, so assigning
// an object to the swizzler that already holds it is harmless.
//
// Swizzlers are plain values with no virtual operations. Their destructor
// may let an exception from the released object's destructor pass.
#ifndef VOR_RUNTIME_VORSWIZZLER_H
#define VOR_RUNTIME_VORSWIZZLER_H

#include <cstddef>

#include "runtime/VorRefCnt.h"

class CVorSwizzler {
 public:
  CVorSwizzler() : fObject(nullptr) {}
  CVorSwizzler(CVorRefCnt* object) : fObject(object) {
    if (object != nullptr) object->incRefCount();
  }
  CVorSwizzler(const CVorSwizzler& other) : CVorSwizzler(other.fObject) {}
  ~CVorSwizzler() noexcept(false) { assign(nullptr); }

  CVorSwizzler& operator=(const CVorSwizzler& other) {
    assign(other.fObject);
    return *this;
  }
  CVorSwizzler& operator=(CVorRefCnt* object) {
    assign(object);
    return *this;
  }

  // Takes `object` (count + 1), stores it, then releases the old object
  // (count - 1, destruct() at 0 or below).
  void assign(CVorRefCnt* object);

  CVorRefCnt* get() const { return fObject; }
  CVorRefCnt* operator->() const { return fObject; }
  operator CVorRefCnt*() const { return fObject; }
  // Lets `if (swizzler)` pick one conversion when a typed form adds its own.
  explicit operator bool() const { return fObject != nullptr; }
  // One overload per pointer form, so that comparing with a pointer never
  // competes with the built-in comparison through the conversion above.
  bool operator==(const CVorRefCnt* object) const { return fObject == object; }
  bool operator==(CVorRefCnt* object) const { return fObject == object; }
  bool operator==(std::nullptr_t) const { return fObject == nullptr; }
  bool operator!=(const CVorRefCnt* object) const { return fObject != object; }
  bool operator!=(CVorRefCnt* object) const { return fObject != object; }
  bool operator!=(std::nullptr_t) const { return fObject != nullptr; }

 protected:
  CVorRefCnt* fObject;  // null when empty
};

template <class T>
class TVorSwizzler : public CVorSwizzler {
 public:
  TVorSwizzler() = default;
  TVorSwizzler(T* object) : CVorSwizzler(object) {}
  TVorSwizzler(const TVorSwizzler& other) = default;

  TVorSwizzler& operator=(const TVorSwizzler& other) {
    assign(other.fObject);
    return *this;
  }
  TVorSwizzler& operator=(T* object) {
    assign(object);
    return *this;
  }

  T* get() const { return static_cast<T*>(fObject); }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }
  bool operator==(const T* object) const { return get() == object; }
  bool operator==(T* object) const { return get() == object; }
  bool operator==(std::nullptr_t) const { return fObject == nullptr; }
  bool operator!=(const T* object) const { return get() != object; }
  bool operator!=(T* object) const { return get() != object; }
  bool operator!=(std::nullptr_t) const { return fObject != nullptr; }
};

inline void CVorSwizzler::assign(CVorRefCnt* object) {
  if (object != nullptr) object->incRefCount();
  CVorRefCnt* old = fObject;
  fObject = object;
  if (old != nullptr && old->decRefCount() <= 0) old->destruct();
}

static_assert(sizeof(CVorSwizzler) == sizeof(void*), "a swizzler is one pointer");

#endif  // VOR_RUNTIME_VORSWIZZLER_H
