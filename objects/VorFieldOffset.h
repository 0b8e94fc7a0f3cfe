// VorFieldOffset.h: VorFieldOffset, the byte offset a member descriptor
// gives for a field of a persistent class.
//
// Members address their fields from the object's persistent base
// (CVorPersistBase), which need not be the start of the object: a class
// that derives from another base before it puts the persistent base further
// in. The offset is therefore read off an object of the class, measured
// from its persistent base, and not taken with offsetof (which counts from
// the start and is not defined for classes with virtual functions).
//
//   VorFieldOffset(&Book::fYear)          a field named by a member pointer;
//                                         the class must be default-
//                                         constructible (one object is made
//                                         on the stack for the measure)
//   VorFieldOffset(probe, &probe.fYear)   a field (or an element of an
//                                         array field) of an object the
//                                         caller made: for private fields,
//                                         entries reached through accessors
//                                         and classes without a default
//                                         constructor
//
// What a caller must guarantee: `field` lies inside `object`; the class
// derives from CVorPersistBase once (the conversion to it is unambiguous).
#ifndef VOR_OBJECTS_VORFIELDOFFSET_H
#define VOR_OBJECTS_VORFIELDOFFSET_H

#include "runtime/VorTypes.h"

class CVorPersistBase;

// The byte offset of `field` from the persistent base of `object`.
inline VorLong VorFieldOffset(const CVorPersistBase& object, const void* field) {
  return VorLong(static_cast<const char*>(field) - reinterpret_cast<const char*>(&object));
}

// The byte offset of the field `field` of class C from C's persistent base.
template <class C, class F>
VorLong VorFieldOffset(F C::*field) {
  C probe;
  return VorFieldOffset(probe, &(probe.*field));
}

#endif  // VOR_OBJECTS_VORFIELDOFFSET_H
