// VorOrderConvert.h: the converter's rules for sort orders.
//
// CVorType::Convert (types/VorType.h) converts orders through the
// orderPairs entry of types/VorConvertSeams.h, which the ordered start-up
// (Source/Linux/Alone/LinuxMain.cpp) fills with VorOrderPairs:
//   Order from Long  the order of that one tag: the destination's tags are
//                    dropped and the Long appended (CVorOrder::addTag)
//   Long from Order  the order's first tag, the null tag (kVorNullTag) for
//                    an empty order
// The pair matrix sends no other pair here.
#ifndef VOR_OBJECTS_VORORDERCONVERT_H
#define VOR_OBJECTS_VORORDERCONVERT_H

#include "types/VorConvertSeams.h"

VorConvertStatus VorOrderPairs(const VorConvertRequest& request);

#endif  // VOR_OBJECTS_VORORDERCONVERT_H
