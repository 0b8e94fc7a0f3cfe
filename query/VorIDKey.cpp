// VorIDKey.cpp: keys by object ID.
#include "query/VorIDKey.h"

#include "runtime/VorSwizzler.h"
#include "storage/VorStream.h"

VOR_POOL_SHARED_BY(TVorTypeKey<PVorLongType>, CVorIDKey);

CVorIDKey::CVorIDKey(VorObjectID id) : TVorTypeKey<PVorLongType>(kVorIDTag, id) {
  if (id == 0) setFlag(kVorKeyNoValue, true);
}

CVorKey* CVorIDKey::clone() const { return new CVorIDKey(*this); }

// The default ID 0 goes through the constructor's test, so the new key starts with the no-value
// bit set.
CVorKey* CVorIDKey::getAnother() const { return new CVorIDKey(); }

void CVorIDKey::writeObject(CVorStream* stream, VorTag tag) const {
  writeComparison(stream, tag, kClassID);
}

// The value is written as an ID item, although the key holds it as a Long.
void CVorIDKey::writeValue(CVorStream* stream) const { stream->writeID(fValue, kVorKeyValueTag); }

void CVorIDKey::New(CVorSwizzler& result) { result = new CVorIDKey(); }
