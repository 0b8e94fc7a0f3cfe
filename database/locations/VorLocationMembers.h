// VorLocationMembers.h: what the location classes share to build their
// member records (database/locations/VorLocation.h, database/locations/VorFileLocation.h).
//
// A member finds its field at an offset from the persistent base of the
// object. The location classes are not standard-layout (they have virtual
// operations), so the offsets are measured on a probe object, a file
// location (the only concrete kind), by the class that owns the field.
#ifndef VOR_DATABASE_LOCATIONS_VORLOCATIONMEMBERS_H
#define VOR_DATABASE_LOCATIONS_VORLOCATIONMEMBERS_H

#include <initializer_list>

#include "objects/VorMember.h"
#include "objects/VorPersist.h"
#include "runtime/VorTypes.h"

// The offset of `field`, a field of `probe`, from the probe's persistent
// base.
inline VorLong VorFieldOffset(const CVorPersistBase* probe, const void* field) {
  return VorLong(static_cast<const char*>(field) - reinterpret_cast<const char*>(probe));
}

// Links the members in the order given and answers the first.
inline CVorMember* VorLocationChain(std::initializer_list<CVorMember*> members) {
  CVorMember* first = nullptr;
  CVorMember* last = nullptr;
  for (CVorMember* member : members) {
    if (last == nullptr) {
      first = member;
    } else {
      last->setNext(member);
    }
    last = member;
  }
  return first;
}

#endif  // VOR_DATABASE_LOCATIONS_VORLOCATIONMEMBERS_H
