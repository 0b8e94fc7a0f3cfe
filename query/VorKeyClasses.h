// VorKeyClasses.h: the key classes of this layer, and its share of the
// ordered start-up.
//
// Keys are made by class ID through the metaclass registry: GetByClassID,
// and the stream's readKey for stored keys. VorKeyClasses() is the one list
// of the key classes the metaclass layer registers at start-up (class ID,
// parent class ID, metaclass name, factory), in registration order:
//
//   0x82000000 "CVorKey"            no parent   abstract (no factory)
//   0x82003276 "CVorReverseKey"     0x82000000
//   0x82002F72 "CVorOrKey"          0x82000000
//   0x8200216E "CVorAndKey"         0x82000000
//   0x82003261 "CVorRangeKey"       0x8200216E
//   0x82002F62 "CVorObjectKey"      0x82000000
//   0x825A236C "CVorClassKey"       0x82000000
//   0x82003479 "CVorTypeKey"        0x82000000  abstract (no factory)
//   the typed keys 0x82000000 | code << 16, parent 0x82000000:
//     "CVorBooleanKey" 0x82500000, "CVorShortKey" 0x82560000,
//     "CVorULongKey" 0x82580000, "CVorLongKey" 0x825A0000,
//     "CVorLongLongKey" 0x825E0000, "CVorFloatKey" 0x82640000,
//     "CVorDoubleTKey" 0x82680000, "CVorLongDoubleKey" 0x826C0000,
//     "CVorGuidKey" 0x82E00000
//   0x825A2964 "CVorIDKey"          0x825A0000
//   the string keys, parent 0x82000000 (query/VorStringKey.h):
//     "CVorStringKey" 0x82940000 and "CVorStringPtrKey" 0x82950000 (one
//     class), "CVorNativeStringKey" 0x829C0000, "CVorUnicodeKey"
//     0x82B40000 and "CVorUnicodePtrKey" 0x82B50000 (one class)
//
// Start-up (VorKeysStaticInit, a step of Source/Linux/Alone/LinuxMain.cpp)
// installs the seams through which the lower layers reach keys: the
// stream's key reads and range writes (storage/VorStreamSeams.h), the
// container stream's key frames (storage/VorContainerStreamSeams.h) and the
// keys the persistent objects make and fill: typed, ID and AND keys, a key
// by class ID, its value area and tag (objects/VorTypedKeySeams.h). The key
// pools are made on first use (query/VorKeyPool.h). Shut-down
// (VorKeysStaticExit) is the mirror: it removes those seams and clears the
// pools.
#ifndef VOR_QUERY_VORKEYCLASSES_H
#define VOR_QUERY_VORKEYCLASSES_H

#include <cstddef>

#include "runtime/VorTypes.h"

class CVorSwizzler;

struct VorKeyClass {
  VorClassID classID;
  VorClassID parentID;                      // 0: none
  const char* name;
  void (*factory)(CVorSwizzler& result);  // null: abstract
};

// The list above; `count` receives its length.
const VorKeyClass* VorKeyClasses(std::size_t* count);

void VorKeysStaticInit();
void VorKeysStaticExit();

#endif  // VOR_QUERY_VORKEYCLASSES_H
