// VorTypeStreamForms.cpp: one stream item per scalar value.
#include "objects/VorTypeStreamForms.h"

#include "storage/VorStream.h"

// Moves one scalar value between memory and a tagged stream, with the unnamed traits argument
// serving only to pick the overload. Seven types share one macro body; Boolean needs a conversion
// and Guid a raw chunk, so those two are written out. The stream pointer is used without a null
// check.
uint8_t VorReadValue(PVorBooleanType, CVorStream* stream, VorTag tag) {
  return stream->readBoolean(tag) ? 1 : 0;
}
void VorWriteValue(PVorBooleanType, CVorStream* stream, const uint8_t& value, VorTag tag) {
  // A byte of 5 goes out as true and so comes back as 1, not 5.
  stream->writeBoolean(value != 0, tag);
}

// The types whose value goes through one typed read and write of its own.
#define VOR_TYPED_STREAM_FORMS(Traits, Value, read, write)                         \
  Value VorReadValue(Traits, CVorStream* stream, VorTag tag) {                     \
    return stream->read(tag);                                                      \
  }                                                                                \
  void VorWriteValue(Traits, CVorStream* stream, const Value& value, VorTag tag) { \
    stream->write(value, tag);                                                     \
  }

// The value type must match the header's declaration: a read form that differed only in its return
// type would not compile.
VOR_TYPED_STREAM_FORMS(PVorShortType, VorShort, readShort, writeShort)
VOR_TYPED_STREAM_FORMS(PVorULongType, VorULong, readULong, writeULong)
VOR_TYPED_STREAM_FORMS(PVorLongType, VorLong, readLong, writeLong)
VOR_TYPED_STREAM_FORMS(PVorLongLongType, EVorLongLong, readLongLong, writeLongLong)
VOR_TYPED_STREAM_FORMS(PVorFloatType, float, readFloat, writeFloat)
VOR_TYPED_STREAM_FORMS(PVorDoubleType, double, readDouble, writeDouble)
VOR_TYPED_STREAM_FORMS(PVorLongDoubleType, VorLongDouble, readLongDouble, writeLongDouble)

#undef VOR_TYPED_STREAM_FORMS

EVorGuid VorReadValue(PVorGuidType, CVorStream* stream, VorTag tag) {
  EVorGuid value;  // 16 zero bytes, filled by the chunk
  stream->readChunk(&value, EVorGuid::kSize, tag);
  return value;
}
void VorWriteValue(PVorGuidType, CVorStream* stream, const EVorGuid& value, VorTag tag) {
  // Same address and length as the read, so the bytes return in their original order.
  stream->writeChunk(&value, EVorGuid::kSize, tag);
}
