// VorLocationSwizzlerMember.cpp: the location-typed references and the
// container-location member's fill.
#include "database/locations/VorLocationSwizzlerMember.h"

#include "database/VorDatabase.h"
#include "runtime/VorError.h"
#include "runtime/VorSwizzler.h"

// Instantiates the container-location reference templates that the header declares extern, and
// fills a one-word location field from the database the source object lives in, not from the
// source's own field value.
template class TVorIDSwizzler<CVorContainerLocation>;
template class TVorOddIDSwizzler<CVorContainerLocation>;
template class TVorOddIDSwizzlerMember<CVorContainerLocation>;

TVorContainerLocationSwizzlerMember::~TVorContainerLocationSwizzlerMember() noexcept(false) {}

void TVorContainerLocationSwizzlerMember::fill(void* object, CVorParent* parent, const void* source) {
  Field* field = valueAddress(object);
  if (field == nullptr) return;
  CVorDatabase* target = parent != nullptr ? parent->getDatabase() : nullptr;
  const auto* from = static_cast<const CVorPersistBase*>(source);
  CVorDatabase* origin = from != nullptr ? from->getDatabase() : nullptr;
  // A source in no database has no location to point at.
  if (origin == target || origin == nullptr) {
    // Two null databases also compare equal and end here; past this point origin is set, but
    // target may still be null.
    field->setObject(VorObjectID(0), nullptr);
    return;
  }
  TVorSwizzler<CVorContainerLocation> location;
  origin->getLocation(location);
  if (location == nullptr) VorFail("OS Error!");
  TVorSwizzler<CVorLocation> local;
  // May add a clone to target under an odd ID, so a fill can change the parent's database; without
  // a target it just answers a clone.
  location->getLocalEquivalent(local, target);
  // The cast also gives null for an empty result, so both cases fail before the field is touched.
  auto* container = dynamic_cast<CVorContainerLocation*>(local.get());
  if (container == nullptr) VorFail("OS Error!");
  field->setObject(container, target);
}
