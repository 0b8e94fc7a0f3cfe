// VorLocationSwizzlerMember.h: the references to locations, and
// TVorContainerLocationSwizzlerMember, the member of a one-word location
// field that fill points at the source's database.
//
// Locations are referred to by ID (TVorIDSwizzler<CVorContainerLocation>,
// loading with class ID 0xC6000027 and its subclasses) or by one word
// (TVorOddIDSwizzler<CVorContainerLocation>: a location kept in a database
// has an odd ID). Their members are TVorOddIDSwizzlerMember<
// CVorContainerLocation> (objects/VorOddIDSwizzlerMember.h) and
// TVorContainerLocationSwizzlerMember, which differs from it only in fill:
// the field becomes the location of the database the source object lives
// in, as seen from the parent's database.
//
//   same database (or a source in no database)  the field is emptied
//   another database                             the field takes that
//                                                database's location's
//                                                local equivalent in the
//                                                parent's database
// (database/locations/VorLocalEquivalents.cpp), which a location the parent's
// database does not store yet is added to it as.
//
// What a caller must guarantee: the member sits in the record of a
// persistent class itself (not in an embedded record or an entry), so that
// the source value base fill is given is the source object.
#ifndef VOR_DATABASE_LOCATIONS_VORLOCATIONSWIZZLERMEMBER_H
#define VOR_DATABASE_LOCATIONS_VORLOCATIONSWIZZLERMEMBER_H

#include "database/locations/VorLocation.h"
#include "objects/VorIDSwizzler.h"
#include "objects/VorOddIDSwizzler.h"
#include "objects/VorOddIDSwizzlerMember.h"

extern template class TVorIDSwizzler<CVorContainerLocation>;
extern template class TVorOddIDSwizzler<CVorContainerLocation>;
extern template class TVorOddIDSwizzlerMember<CVorContainerLocation>;

class TVorContainerLocationSwizzlerMember : public TVorOddIDSwizzlerMember<CVorContainerLocation> {
 public:
  TVorContainerLocationSwizzlerMember(VorLong offset, VorTag tag, const char* name)
      : TVorOddIDSwizzlerMember<CVorContainerLocation>(offset, tag, name) {}
  ~TVorContainerLocationSwizzlerMember() noexcept(false) override;

  // See the header comment; `source` is the source object.
  void fill(void* object, CVorParent* parent, const void* source) override;
};

#endif  // VOR_DATABASE_LOCATIONS_VORLOCATIONSWIZZLERMEMBER_H
