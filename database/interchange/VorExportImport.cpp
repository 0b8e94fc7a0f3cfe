// VorExportImport.cpp: exporting objects through a filter stream and
// importing them from one (see database/interchange/VorExportImport.h).
#include "database/interchange/VorExportImport.h"

#include <cstdint>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "database/VorDatabase.h"
#include "objects/VorPersist.h"
#include "runtime/VorError.h"
#include "runtime/VorFocus.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorFilter.h"
#include "trees/VorIterator.h"
#include "types/VorTypeCodes.h"
#include "values/sets/VorSetObject.h"

namespace {

constexpr const char* kIDOutOfRange = "An imported object has an ID out of range!";
constexpr const char* kIDInUse = "An imported object has an ID in use already!";

// The object a swizzler holds when it is an application object, else null.
CVorPersist* AsPersist(const CVorSwizzler& slot) { return dynamic_cast<CVorPersist*>(slot.get()); }

// Hands one object to the filter. An error code of the write passes on
// unless the filter goes on after errors; the fatal error always does.
void WriteOne(CVorFilter* filter, CVorPersist* object) {
  try {
    filter->writeObjectSafely(object, kVorExportSelection, kVorExportParts);
  } catch (VorCode code) {
    if (code == kVorFatalError || !filter->getContinueOnError()) throw;
  }
}

// The next application object of an iterator: the current one when
// `started` is clear (it is set then), else the one after it; other kinds
// of objects are passed over. Null when the iterator has no more.
CVorPersist* NextOf(CVorIterator* iterator, bool& started, CVorSwizzler& slot) {
  for (;;) {
    if (!started) {
      started = true;
      iterator->currentObject(slot);
    } else {
      iterator->nextObject(slot);
    }
    if (slot == nullptr) return nullptr;
    if (CVorPersist* object = AsPersist(slot)) return object;
  }
}

// One object of the subtree walk: its set members are walked one after
// the other, each through an iterator over its elements.
struct ExportFrame {
  TVorSwizzler<CVorPersist> fObject;
  VorULong fNextMember = 0;              // the member to look at next
  TVorSwizzler<CVorIterator> fElements;  // over the set member being walked
  bool fStarted = false;                 // fElements' current object taken
};

// The next element of the frame's object to walk into, or null when every
// set member of it has been walked.
CVorPersist* NextElement(ExportFrame& frame, CVorSwizzler& slot) {
  for (;;) {
    if (frame.fElements != nullptr) {
      if (CVorPersist* element = NextOf(frame.fElements.get(), frame.fStarted, slot)) return element;
      frame.fElements = nullptr;
    }
    VorULong index = frame.fNextMember++;  // getTag uses its argument up
    const VorTag tag = frame.fObject->getTag(index);
    if (tag == kVorNullTag) return nullptr;
    if (frame.fObject->getTagType(tag) != kVorSetType) continue;
    frame.fStarted = false;
    frame.fObject->getIterator(frame.fElements, tag, true, -1);
  }
}

}  // namespace

// --- export ----------------------------------------------------------------------------

void CVorDatabaseBase::exportObjects(CVorFilter* filter, CVorIterator* iterator) {
  if (filter == nullptr) VorFail("OS Error!");
  if (!filter->isOpen()) filter->open(kWriteOnly);
  TVorSwizzler<CVorIterator> all;
  if (iterator == nullptr) {
    createIterator(all, kVorPersistID, true, nullptr, nullptr, true, -1);
    iterator = all.get();
    if (iterator == nullptr) VorFail("OS Error!");
  }
  TVorSwizzler<CVorIterator> hold(iterator);
  bool started = false;
  CVorSwizzler slot;
  while (CVorPersist* object = NextOf(iterator, started, slot)) WriteOne(filter, object);
  filter->close();
}

void CVorDatabaseBase::exportSubtree(CVorFilter* filter, CVorPersist* object, VorULong number,
                                     bool noTracking) {
  if (filter == nullptr || object == nullptr) VorFail("OS Error!");
  if (noTracking) {
    if (!filter->isOpen()) filter->open(kWriteOnly);
    DoExportSubtree(filter, object, number, nullptr);
    filter->close();
    return;
  }
  // The tracking set lives in the object's database for the export: an
  // object in none cannot be tracked, refused before the filter is touched.
  TVorSwizzler<CVorDatabase> database(object->getDatabase());
  if (database == nullptr) throw kVorExportNoDatabase;
  if (!filter->isOpen()) filter->open(kWriteOnly);
  {
    TVorFocus<VorUShort> mode(&database->fMode, database->fMode);
    database->fMode = database->bulkMode();
    TVorSwizzler<CVorSet> tracking(new CVorSet(kVorPersistID, 0, static_cast<const CVorOrder*>(nullptr)));
    database->addObject(tracking.get(), true, nullptr);
    bool failed = false;
    VorCode held = 0;
    try {
      DoExportSubtree(filter, object, number, tracking.get());
    } catch (VorCode code) {
      if (code == kVorFatalError) throw;
      held = code;
      failed = true;
    }
    database->removeObject(tracking.get(), true);
    // The filter stays open after an error, as the walk left it.
    if (failed) throw held;
  }
  filter->close();
}

void CVorDatabaseBase::DoExportSubtree(CVorFilter* filter, CVorPersist* object, VorULong,
                                       CVorSet* tracking) {
  if (filter == nullptr || object == nullptr) VorFail("OS Error!");
  // With a tracking set an object is walked the first time it is reached
  // only: adding it to the set answers 0 when it is there already.
  auto firstTime = [tracking](CVorPersist* reached) {
    return tracking == nullptr || tracking->set().addToSet(reached) == 1;
  };
  if (!firstTime(object)) return;
  // The walk keeps its path on a stack of its own, and the objects on the
  // path in a set: an element already on the path closes a cycle and is
  // not walked into again.
  std::vector<ExportFrame> path;
  std::unordered_set<const CVorPersistBase*> onPath;
  path.emplace_back();
  path.back().fObject = object;
  onPath.insert(object);
  CVorSwizzler slot;
  while (!path.empty()) {
    if (CVorPersist* element = NextElement(path.back(), slot)) {
      if (onPath.count(element) != 0 || !firstTime(element)) continue;
      onPath.insert(element);
      path.emplace_back();
      path.back().fObject = element;
      continue;
    }
    TVorSwizzler<CVorPersist> done = path.back().fObject;
    onPath.erase(done.get());
    path.pop_back();
    WriteOne(filter, done.get());
  }
}

// --- import ----------------------------------------------------------------------------

void CVorDatabaseBase::importObjects(CVorFilter* filter, VorLong number) {
  if (filter == nullptr) VorFail("OS Error!");
  CVorDatabase* self = getDatabase();
  TVorSwizzler<CVorDatabase> hold(self);
  TVorFocus<VorUShort> mode(&fMode, fMode);
  fMode = bulkMode();
  if (!filter->isOpen()) filter->open(kReadOnly);

  // Whether some object of this database has the ID, looked up in every
  // class of the catalogue (class 0), whatever its superclass. The next-ID
  // counter is no proof: an ID below it may have been freed by a remove
  // and given to an object again.
  auto inUse = [&](VorObjectID id) {
    CVorSwizzler found;
    CVorPersistBase::FindByID(found, self, 0, id, false, -1);
    return found != nullptr;
  };

  bool failed = false;
  VorCode held = 0;
  for (;;) {
    TVorSwizzler<CVorPersist> object;
    VorObjectID id = 0;
    try {
      filter->readNextObject(object, self, number, kVorExportSelection, kVorExportParts);
      if (object == nullptr) break;
      id = object->getID();
      if (id < 0 || id == INT32_MAX) VorFail(kIDOutOfRange);
      if (id != 0 && inUse(id)) {
        std::printf("%s\n", kIDInUse);
        throw kVorImportIDInUse;
      }
      addObject(object.get(), true, nullptr);
    } catch (VorCode code) {
      if (code == kVorFatalError) throw;
      held = code;
      failed = true;
      break;
    }
    if (object->getMark() == 0) VorFail("Out of memory!");
    if (id >= fNextObjectID) {
      fNextObjectID = id + 1;
      fHeaderDirty = 1;
    }
  }
  // A close that fails after an error does not hide that error.
  try {
    filter->close();
  } catch (...) {
    if (!failed) throw;
  }
  if (failed) throw held;
}
