// VorLocationTarget.cpp: a location's target database, found on the ring,
// made for the location, or opened.
//
// A stored location names a file through members the file itself supplies
// (its path, whether to match the database ID, the recorded ID), so a
// damaged or hostile file could otherwise make the engine create files at
// any writable path, take over a small file (opened with the create flag,
// a file shorter than a header counts as a new database and is overwritten
// at the next commit) or convert, and so rename, an older database. So by
// default a location opens only an existing database file of the current
// version, read and write but never with the create flag: a file that is
// missing, too short for a header, of an older version or no database at
// all gives no target, and nothing on disk is created, converted or
// rewritten. The application may allow more for one database
// (CVorDatabaseBase::allowTargetCreation): while that database is open for
// writing, the locations it stores also create a missing target file and
// open an older database file with the create flag, which converts it. A
// file that is there and no database is never taken over. An error of the
// create or of the open passes, the target still held.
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

// Whether the database that stores `location` lets it create and convert
// its target: that database allows it and is open for writing.
bool MayCreateOrConvert(const CVorContainerLocation* location) {
  CVorDatabase* holder = location->getDatabase();
  return holder != nullptr && holder->allowsTargetCreation() && holder->isOpen() && !holder->isReadOnly();
}

// Opens `target` as its location may (see the header comment); answers
// whether it is open afterwards, and sets `created` when its file was
// made here. A code the open answers is thrown on, as the open's own
// failure (its message printed).
bool OpenTarget(CVorDatabase* target, bool mayChange, bool& created) {
  if (target->isOpen()) return true;
  if (!target->existsOnDisk()) {
    if (!mayChange) return false;
    target->create();
    created = true;
  } else {
    const VorULong version = target->probeFileVersion();
    const bool current = version == kVorCurrentFormat;
    const bool older = version != 0 && version < kVorCurrentFormat;
    if (!current && !(older && mayChange)) return false;
  }
  const VorLong code = target->open(CVorDatabaseBase::kReadWrite, mayChange);
  if (code != 0) throw VorCode(code);
  return target->isOpen();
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
    bool created = false;
    if (!OpenTarget(target, MayCreateOrConvert(this), created)) {
      setTargetDatabase(nullptr);
      return nullptr;
    }
    // A file made here is the target: its new ID is the one recorded.
    if (recorded == 0 || created) recorded = target->getID();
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
