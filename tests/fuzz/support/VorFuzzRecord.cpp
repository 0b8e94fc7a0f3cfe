// VorFuzzRecord.cpp: the stored record of an object on a memory file.
#include "tests/fuzz/support/VorFuzzRecord.h"

#include <cstdlib>
#include <cstring>

#include "objects/VorPersist.h"
#include "runtime/VorFormat.h"
#include "storage/VorIOState.h"
#include "tests/storage/support/VorMemoryContainerStream.h"

std::vector<uint8_t> VorFuzzWrittenRecord(CVorPersistBase* object, CVorFormat& format) {
  // The extent is part of the file before the object is written, as the
  // free list makes it: bytes written past a file's length never reach it.
  CVorMemoryContainerStream stream;
  stream.setFile(std::vector<uint8_t>(kVorFuzzRecordMark + size_t(object->getFileLength(&format)), 0));
  stream.setOutputFormat(&format);
  object->setMark(kVorFuzzRecordMark);
  stream.writeObject(object, kVorObjectStreamTag);
  stream.flush(false);
  stream.close();
  return std::vector<uint8_t>(stream.fFile.begin() + kVorFuzzRecordMark, stream.fFile.end());
}

bool VorFuzzReadRecord(CVorPersistBase* object, CVorFormat& format, const uint8_t* record, size_t size) {
  std::vector<uint8_t> file(kVorFuzzRecordMark + size, 0);
  if (size != 0) std::memcpy(file.data() + kVorFuzzRecordMark, record, size);
  CVorMemoryContainerStream stream;
  stream.setFile(file);
  stream.setInputFormat(&format);
  object->setMark(kVorFuzzRecordMark);
  try {
    stream.readObject(object, kVorObjectStreamTag);
  } catch (int code) {
    if (code != -3) std::abort();
    if (CVorIOState::FIOState != nullptr) std::abort();  // the cursor was left
    stream.close();
    return false;
  }
  stream.close();
  return true;
}
