// VorImportFuzz.cpp: the body of the import fuzz target.
#include "tests/fuzz/support/VorImportFuzz.h"

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "database/VorDatabase.h"
#include "database/interchange/VorExportImport.h"
#include "objects/VorMetaClass.h"
#include "runtime/VorError.h"
#include "tests/database/support/VorClassUseTestSupport.h"
#include "tests/database/support/VorExportTestSupport.h"
#include "tests/fuzz/VorFuzzModel.h"
#include "text/VorString.h"

#include "values/sets/VorSetObject.h"

namespace {

// Imports fuzz bytes into a database file under /tmp and compares the result with `stored`, the
// set of IDs that ought to exist. The filter keeps each yielded object, so that after the import,
// ended or failed, each can be checked and its ID added to the set. The same set is then held
// against an export and, after commit and close, against the reopened file. OpenDatabase defines
// the classes again at each opening.
constexpr VorClassID kPlainClass = 0x7E5A0011u;

void NewPlain(CVorSwizzler& result) { result = new CVorCatalogueThing(kPlainClass); }

// A record filter that keeps every object it yields.
class KeepingFilter : public VorRecordFilter {
 public:
  // The base does the reading; a null result is not kept. The copied swizzler holds the object
  // after the import has let go of it, which the later checks of mark and identity rely on.
  void readNextObject(TVorSwizzler<CVorPersist>& object, CVorDatabase* database, VorLong number,
                      VorULong a, VorULong b) override {
    VorRecordFilter::readNextObject(object, database, number, a, b);
    if (object != nullptr) yielded.push_back(object);
  }
  std::vector<TVorSwizzler<CVorPersist>> yielded;
};

// The process ID keeps fuzz processes running side by side from sharing a file.
std::string FuzzPath() {
  static std::string path = "/tmp/vor-fuzz-import-" + std::to_string(getpid());
  return path;
}

TVorSwizzler<CVorDatabase> OpenDatabase(bool create) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  CVorString spec(FuzzPath().c_str());
  VorFuzzCheck(db->open(spec, CVorDatabaseBase::kReadWrite, create) == 0);
  VorExportThing::Define(db.get());
  new CVorMetaClass(kPlainClass, kVorPersistID, "Plain", CVorPersistBase::FMembers, &NewPlain, nullptr, db.get(),
                    false);
  return db;
}

// Null both when nothing is found and when the object found is not a CVorPersist.
CVorPersist* FindID(CVorDatabase* db, VorObjectID id) {
  CVorSwizzler found;
  CVorPersistBase::FindByID(found, db, 0, id, false, -1);
  return dynamic_cast<CVorPersist*>(found.get());
}

// The sum is compared with the size of `stored`, so an object that was lost, or counted under some
// other class, shows up as a mismatch.
VorLong StoredCount(CVorDatabase* db) {
  return db->getObjectCount(kVorExportThingID, false) + db->getObjectCount(kPlainClass, false) +
         db->getObjectCount(CVorSet::kClassID, false);
}

}  // namespace

void VorFuzzImport(const uint8_t* data, size_t size) {
  CVorFuzzInput in(data, size);
  const uint8_t how = in.byte();
  VorBytes bytes = in.rest();
  // A leftover file of the same name would bring objects that `stored` does not know.
  std::remove(FuzzPath().c_str());
  std::set<VorObjectID> stored;
  {
    TVorSwizzler<CVorDatabase> db = OpenDatabase(true);
    if (how & 1) {
      for (int i = 0; i < 3; ++i) {
        TVorSwizzler<CVorPersist> own(new CVorCatalogueThing(kPlainClass));
        db->addObject(own, false, nullptr);
        stored.insert(own->getID());
      }
    }
    KeepingFilter filter;
    filter.inner().bytes = bytes;
    // Stays false when the import throws; the checks below are looser for the last yielded object
    // in that case.
    bool ended = false;
    try {
      db->importObjects(&filter, 0);
      ended = true;
    } catch (VorCode code) {
      VorFuzzCheck(code == kVorFatalError || code == kVorImportIDInUse);
    }
    // Checked on both paths, since a failed import must also leave the import mode.
    VorFuzzCheck(db->getMode() == 0);
    if (ended) {
      VorFuzzCheck(filter.inner().closes == 1);
      VorFuzzCheck(filter.inner().getMark() == filter.inner().bytes.size());
    }
    for (size_t i = 0; i < filter.yielded.size(); ++i) {
      CVorPersist* object = filter.yielded[i].get();
      // Mark 0 means the object never got a place in the file. That is accepted only for the last
      // object of a failed import, the one being added when it stopped.
      if (object->getMark() == 0) {
        VorFuzzCheck(!ended && i + 1 == filter.yielded.size());
        continue;
      }
      // An add that ended with the fatal error may have given the object
      // its place and left the rest undone: then it is not found by its ID
      // and not counted.
      if (!ended && i + 1 == filter.yielded.size() && FindID(db.get(), object->getID()) != object) continue;
      const VorObjectID id = object->getID();
      VorFuzzCheck(id > 0 && id < db->getNextObjectID());
      // The insert fails on an ID already present: if the database began with objects 1 to 3, an
      // imported object that also has ID 2 aborts here.
      VorFuzzCheck(stored.insert(id).second);
      // Compares pointers: the lookup must give the yielded object itself, not a second copy with
      // the same ID.
      VorFuzzCheck(FindID(db.get(), id) == object);
    }
    VorFuzzCheck(StoredCount(db.get()) == VorLong(stored.size()));
    // Lets go of the filter's references before the database is exported, committed and closed.
    filter.yielded.clear();
    // An export of every object writes each stored one once.
    VorRecordFilter out;
    db->exportObjects(&out, nullptr);
    // Multisets keep repeats: with 1 and 2 stored, an export of 1, 2, 2 differs here, while plain
    // sets would compare equal.
    VorFuzzCheck(std::multiset<VorObjectID>(out.written.begin(), out.written.end()) ==
                 std::multiset<VorObjectID>(stored.begin(), stored.end()));
    // Commit reports success with a nonzero value, unlike open, where 0 is success.
    VorFuzzCheck(db->commit(0, false, nullptr) != 0);
    db->close(false);
  }
  {
    // A new database object over the same file, so what is found now has to come from what was
    // committed.
    TVorSwizzler<CVorDatabase> db = OpenDatabase(false);
    VorFuzzCheck(StoredCount(db.get()) == VorLong(stored.size()));
    for (VorObjectID id : stored) {
      VorFuzzCheck(id < db->getNextObjectID());
      VorFuzzCheck(FindID(db.get(), id) != nullptr);
    }
    db->close(false);
  }
  std::remove(FuzzPath().c_str());
}
