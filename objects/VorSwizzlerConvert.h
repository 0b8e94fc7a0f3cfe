// VorSwizzlerConvert.h: the converter's rules for object references, and
// the swizzlers' share of the ordered start-up.
//
// CVorType::Convert (types/VorType.h) converts object references through
// the swizzlerPairs entry of types/VorConvertSeams.h, filled with
// VorSwizzlerPairs:
//   Swizzler from IDSwizzler  the ID swizzler's object (loaded by ID first
//                             when it holds none); the swizzler takes it
//                             with a count of its own (nothing changes when
//                             it already holds it) or is emptied
//   IDSwizzler from Swizzler  the ID swizzler holds the swizzler's object by
//                             pointer only, with a count of its own; its ID
//                             and owner become 0
// The pair matrix sends no other pair here. Exceptions of a load pass on;
// the destination then keeps what it held.
//
// VorSwizzlersStaticInit (a step of Source/Linux/Alone/LinuxMain.cpp)
// installs that entry and the member factory's rows for the data types
// 0x10C0 (CVorSwizzlerMember) and 0x20C0 (CVorIDSwizzlerMember referring to
// any persistent class); VorSwizzlersStaticExit takes them away again.
#ifndef VOR_OBJECTS_VORSWIZZLERCONVERT_H
#define VOR_OBJECTS_VORSWIZZLERCONVERT_H

#include "types/VorConvertSeams.h"

VorConvertStatus VorSwizzlerPairs(const VorConvertRequest& request);

void VorSwizzlersStaticInit();
void VorSwizzlersStaticExit();

#endif  // VOR_OBJECTS_VORSWIZZLERCONVERT_H
