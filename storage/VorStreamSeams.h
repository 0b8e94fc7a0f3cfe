// VorStreamSeams.h: the calls the streams make into layers built above them,
// and the one list of what in the stream classes waits for those layers.
//
// A stream hands a whole object, a key or the budget charge of blob bytes
// to code of other subsystems: persistent objects write and read
// themselves, keys write themselves, and loaded blob bytes count against the
// memory budget. The functions below are the only places the tagged stream,
// the file stream and the file location reach up.
//
// An object reads and writes itself through the objectReads and
// objectWrites entries of the table below, which the persistent-object layer
// installs from the ordered start-up routine (Source/Linux/Alone/
// LinuxMain.cpp); called before that, VorStreamObjectReads and
// VorStreamObjectWrites fail with "Persistent objects are not set up!". Keys
// read and write themselves through keyReads and keyWrites, which the keys
// layer installs the same way; before that VorStreamKeyReads
// (CVorContainerStream::readKey) and VorStreamKeyWrites
// (CVorStream::writeRange) fail with "Keys are not set up!".
//
// VorStreamTargetTakesCodes does nothing: a database keeps no creator or
// type codes. Until the database layer installs its container-stream
// entries (storage/VorContainerStreamSeams.h), these fail with a clear
// message (VorFail, -3) instead of silently moving nothing:
//   CVorFileStream::getCreator/getType with a target database:
//                          "Databases cannot give a stream its attributes until the library is started!"
//                          until the database layer installs the
//                          databaseAttributes entry of
//                          storage/VorContainerStreamSeams.h.
// Loaded blob bytes are charged to the memory budget, and their buffers
// made, by the blob layer's chargeBlobBytes and allocateBlobBuffer
// (EVorBlob::ChangeCacheUsed and EVorBlob::AllocateBuffer, values/
// VorBlob.h), which it installs the same way; before that, reading blob
// bytes fails with "Blobs are not set up!".
// The container stream's own entries (object marks, key frames, old class
// IDs, location copies) are listed in storage/VorContainerStreamSeams.h.
#ifndef VOR_STORAGE_VORSTREAMSEAMS_H
#define VOR_STORAGE_VORSTREAMSEAMS_H

#include "runtime/VorTypes.h"

class CVorKey;
class CVorPersistBase;
class CVorStream;
template <class T>
class TVorSwizzler;

// The entries the layers above install; null until then. Tests install
// doubles and put the table back afterwards.
struct VorStreamSeams {
  // The object's own readObject(stream, tag) / writeObject(stream, tag).
  void (*objectReads)(CVorPersistBase* object, CVorStream* stream, VorTag tag);
  void (*objectWrites)(CVorPersistBase* object, CVorStream* stream, VorTag tag);
  // VorStreamKeyReads and VorStreamKeyWrites below.
  void (*keyReads)(TVorSwizzler<CVorKey>& key, VorClassID classID, VorTag memberTag,
                   VorLong compareOp, CVorStream* stream);
  void (*keyWrites)(const CVorKey* key, CVorStream* stream);
  // The budget step of loaded blob bytes (a negative amount gives back),
  // and a blob buffer of `length` bytes (null when the system has none).
  void (*chargeBlobBytes)(VorLong bytes);
  char* (*allocateBlobBuffer)(VorLong length, bool zeroed);
};

// The process-wide table, every entry null until installed.
VorStreamSeams& VorGetStreamSeams();

// The object's own readObject(stream, tag) / writeObject(stream, tag).
void VorStreamObjectReads(CVorPersistBase* object, CVorStream* stream, VorTag tag);
void VorStreamObjectWrites(CVorPersistBase* object, CVorStream* stream, VorTag tag);

// A key of a range frame: its member tag with writeLong and kVorNullTag,
// then the key's own writeObject(stream, kVorNullTag).
void VorStreamKeyWrites(const CVorKey* key, CVorStream* stream);

// Reads a key frame's body: makes a key of `classID` through the metaclass
// registry into `key` and lets it read itself with the member tag and the
// compare operation. The container stream's readKey calls it.
void VorStreamKeyReads(TVorSwizzler<CVorKey>& key, VorClassID classID, VorTag memberTag,
                       VorLong compareOp, CVorStream* stream);

// A location's target database is asked to take the stream's creator or
// type code (CVorFileStream::setCreator / setType).
void VorStreamTargetTakesCodes();

// Memory-budget charge of loaded blob bytes: a positive amount is charged
// (recycling first when it would pass the budget), a negative one given
// back; a total past the 32-bit figures fails with "Out of memory!" and
// charges nothing. The chargeBlobBytes entry (EVorBlob::ChangeCacheUsed).
void VorStreamChargeBlobBytes(VorLong bytes);

// The buffer of a blob read of `length` bytes (above 0) at `mark` of a
// stream `streamLength` bytes long. Mark and length come from the file, so
// a range past the end fails with "File read failed!" before anything is
// charged or allocated; the buffer is the blob layer's (allocateBlobBuffer),
// charged to the memory budget, and fails with "Out of memory!" when the
// system has none. The caller owns it
// and gives it back with VorStreamReleaseBlobBuffer when its read fails.
void* VorStreamTakeBlobBuffer(VorMark mark, VorLong length, VorULong streamLength);
void VorStreamReleaseBlobBuffer(void* buffer, VorLong length);

#endif  // VOR_STORAGE_VORSTREAMSEAMS_H
