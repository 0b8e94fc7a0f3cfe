// VorTypeStreamForms.h: the stream operation of each scalar value type.
//
// A value of one of the nine scalar types (objects/VorTypeTraits.h) is one
// item of the tagged stream: the typed members write their fields with
// these, the typed keys their values. The overload is chosen by the type's
// traits class:
//
//   Boolean      readBoolean / writeBoolean (one byte; any non-zero byte
//                reads as 1, the value 1 is written as true)
//   Short ... LongDouble
//                the stream's typed operation of the type (readShort /
//                writeShort, ..., readLongDouble / writeLongDouble)
//   Guid         readChunk / writeChunk of the 16 bytes as they lie in
//                memory, read into a GUID of 16 zero bytes first
#ifndef VOR_OBJECTS_VORTYPESTREAMFORMS_H
#define VOR_OBJECTS_VORTYPESTREAMFORMS_H

#include "objects/VorTypeTraits.h"
#include "runtime/VorTypes.h"

class CVorStream;

uint8_t VorReadValue(PVorBooleanType, CVorStream* stream, VorTag tag);
VorShort VorReadValue(PVorShortType, CVorStream* stream, VorTag tag);
VorULong VorReadValue(PVorULongType, CVorStream* stream, VorTag tag);
VorLong VorReadValue(PVorLongType, CVorStream* stream, VorTag tag);
EVorLongLong VorReadValue(PVorLongLongType, CVorStream* stream, VorTag tag);
float VorReadValue(PVorFloatType, CVorStream* stream, VorTag tag);
double VorReadValue(PVorDoubleType, CVorStream* stream, VorTag tag);
VorLongDouble VorReadValue(PVorLongDoubleType, CVorStream* stream, VorTag tag);
EVorGuid VorReadValue(PVorGuidType, CVorStream* stream, VorTag tag);

void VorWriteValue(PVorBooleanType, CVorStream* stream, const uint8_t& value, VorTag tag);
void VorWriteValue(PVorShortType, CVorStream* stream, const VorShort& value, VorTag tag);
void VorWriteValue(PVorULongType, CVorStream* stream, const VorULong& value, VorTag tag);
void VorWriteValue(PVorLongType, CVorStream* stream, const VorLong& value, VorTag tag);
void VorWriteValue(PVorLongLongType, CVorStream* stream, const EVorLongLong& value, VorTag tag);
void VorWriteValue(PVorFloatType, CVorStream* stream, const float& value, VorTag tag);
void VorWriteValue(PVorDoubleType, CVorStream* stream, const double& value, VorTag tag);
void VorWriteValue(PVorLongDoubleType, CVorStream* stream, const VorLongDouble& value, VorTag tag);
void VorWriteValue(PVorGuidType, CVorStream* stream, const EVorGuid& value, VorTag tag);

#endif  // VOR_OBJECTS_VORTYPESTREAMFORMS_H
