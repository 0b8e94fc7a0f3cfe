// VorLocationTarget.cpp: a location's target database, found on the ring,
// made for the location, or opened.
//
// A stored location names a file that some other program may have put
// there, so opening its target is done defensively: the header is probed
// read-only first, and only an existing file of the current version is
// opened, read and write but never with the create flag. A file that is
// missing, too short for a header, of an older version or no database at
// all gives no target, and nothing on disk is created, converted or
// rewritten. Creating a file is only for databases the application makes
// itself.
#include "database/VorDatabase.h"
#include "database/locations/VorLocation.h"
#include "objects/VorSelect.h"
#include "query/VorIDKey.h"
#include "runtime/VorFormat.h"
#include "text/VorUnicode.h"

namespace {

// The text offered when the database found has the wrong ID: the
// location's name, cut so that the message fits in 255 units.
void PromptText(const CVorContainerLocation* location, CVorUnicode& text) {
  CVorUnicode name;
  location->getName(name);
  int messageLength = 0;
  while (CVorLocation::FChooseMessage[messageLength] != 0) ++messageLength;
  const int room = CVorUnicode::kSize - 1;
  int nameLength = name.length();
  if (nameLength + messageLength > room) nameLength = room - messageLength;
  if (nameLength < 0) nameLength = 0;
  int at = 0;
  for (int i = 0; i < nameLength; ++i) text.text()[at++] = name.text()[i];
  for (int i = 0; i < messageLength && at < room; ++i) text.text()[at++] = CVorLocation::FChooseMessage[i];
  text.text()[at] = 0;
}

// Opens `target` when it is an existing database file of the current
// version; answers whether it is open afterwards.
bool OpenExisting(CVorDatabase* target) {
  if (target->isOpen()) return true;
  if (!target->existsOnDisk()) return false;
  if (!target->isVorDB(0, kVorCurrentFormat)) return false;
  return target->open(CVorDatabaseBase::kReadWrite, false) == 0 && target->isOpen();
}

}  // namespace

CVorDatabase* CVorContainerLocation::openTargetDatabase() {
  for (;;) {
    CVorDatabase* target = getTargetDatabase(true);
    if (target == nullptr) return nullptr;
    // The recorded ID, as the location knew it before the file was read.
    VorLong recorded = getTargetDatabaseID();
    TVorSwizzler<CVorDatabase> hold(target);
    bool wasOpen = target->isOpen();
    if (!OpenExisting(target)) {
      setTargetDatabase(nullptr);
      return nullptr;
    }
    if (recorded == 0) recorded = target->getID();
    if (!getMatchDatabaseID() || recorded == target->getID()) {
      setTargetDatabaseID(target->getID());
      return target;
    }
    // Not the database the location stands for: what this call opened it
    // closes again.
    if (!wasOpen) target->close(false);
    setTargetDatabase(nullptr);
    if (!getPromptOnMismatch()) return nullptr;
    // The user may point the location at another container; when nothing
    // is chosen there is no target.
    CVorUnicode prompt;
    PromptText(this, prompt);
    if (!chooseLocation(&prompt)) return nullptr;
    setTargetDatabaseID(recorded);
  }
}

void CVorContainerLocation::findObject(CVorSwizzler& result, CVorSelect* select, VorLong value) {
  CVorDatabase* target = openTargetDatabase();
  if (target == nullptr) {
    result = nullptr;
    return;
  }
  target->findObject(result, select, value);
}

void CVorContainerLocation::getObject(CVorSwizzler& result, VorClassID classID, VorObjectID objectID,
                                      bool deep) {
  // ID 0 names no object; as a key it would match every one.
  if (objectID == 0) {
    result = nullptr;
    return;
  }
  TVorSwizzler<CVorKey> key(new CVorIDKey(objectID));
  CVorSelect select(classID, deep, key, static_cast<const CVorOrder*>(nullptr));
  findObject(result, &select, -1);
}
