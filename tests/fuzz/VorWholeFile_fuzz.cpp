// VorWholeFile_fuzz.cpp: a whole database file, damaged, used as an
// application uses it (support/VorWholeFileFuzz.h holds its classes).
//
// The input: a plan byte, then the file's bytes. The file is opened read
// only: every class of its catalogue is walked, every object of each is
// loaded with its texts, blobs and set entries, and each index of each
// class is iterated both ways. Then it is opened for reading and writing:
// some objects found through the class extents are removed, new ones of
// the three classes are added (how many and which from the plan byte), and
// the database commits. When the commit answers 1, the file is opened again
// read only and every object the commit added must be found by its ID with
// its values and every removed one must be gone.
//
// A thrown error code before the commit reported success is a clean
// refusal; a crash, a sanitizer report or a commit that said it kept what
// the reopened file lacks is a finding. Each input has a folder of its own.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "database/VorDatabase.h"
#include "objects/VorOrder.h"
#include "objects/VorParent.h"
#include "runtime/VorError.h"
#include "storage/VorFileStream.h"
#include "tests/fuzz/VorFuzzModel.h"
#include "tests/fuzz/support/VorFuzzClassOrders.h"
#include "tests/fuzz/support/VorWholeFileFuzz.h"
#include "text/VorString.h"
#include "trees/VorIterator.h"
#include "values/sets/VorSetObject.h"

namespace {

// A damaged tree may hold cycles: no walk goes on past this.
constexpr long kWalkLimit = 20000;

std::string FuzzDirectory() {
  char pattern[] = "/tmp/vor-fuzz-whole-XXXXXX";
  if (mkdtemp(pattern) == nullptr) VorFuzzCheck(false);
  return pattern;
}

// The IDs of every object the read-only walk met.
std::set<VorObjectID> gStoredIDs;

// Loads what the object holds beyond its record.
void LoadMembers(CVorPersistBase* object) {
  if (object == nullptr) return;
  gStoredIDs.insert(object->getID());
  (void)VorFileValuesOf(object);
  if (auto* set = dynamic_cast<CVorSet*>(object)) {
    TVorSwizzler<CVorIterator> it;
    set->getIterator(it, EVorSet::kSetTag, true, 0);
    if (it == nullptr) return;
    CVorSwizzler member;
    long n = 0;
    for (it->currentObject(member); member != nullptr && n < kWalkLimit; it->nextObject(member)) {
      LoadMembers(dynamic_cast<CVorPersistBase*>(member.get()) == object
                      ? nullptr
                      : dynamic_cast<CVorPersistBase*>(member.get()));
      ++n;
    }
  }
}

struct ObjectWalk {
  CVorDatabase* db;
  long loaded = 0;
};

VorULong LoadObject(CVorSwizzler&, const CVorCollection* node, VorLong index, VorLong, void* data) {
  ObjectWalk& walk = *static_cast<ObjectWalk*>(data);
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  LoadMembers(object.get());
  return ++walk.loaded < kWalkLimit ? 0 : 1;
}

void Iterate(CVorDatabase* db, VorClassID classID, const CVorOrder& order, bool forward) {
  TVorSwizzler<CVorIterator> it;
  db->createIterator(it, classID, false, nullptr, &order, forward, 0);
  VorFuzzCheck(it != nullptr);
  CVorSwizzler object;
  long n = 0;
  for (it->currentObject(object); object != nullptr && n < kWalkLimit; it->nextObject(object)) {
    LoadMembers(dynamic_cast<CVorPersistBase*>(object.get()));
    ++n;
  }
}

// Every class of the catalogue, every object of each with what it holds,
// every index both ways.
void WalkEverything(CVorDatabase* db) {
  const VorFuzzClassOrders classes = VorFuzzListClasses(db);
  for (const auto& entry : classes) {
    ObjectWalk walk{db};
    CVorSwizzler slot;
    db->doUntilObject(slot, nullptr, entry.first, 0, false, &LoadObject, &walk);
    for (const CVorOrder& order : entry.second) {
      Iterate(db, entry.first, order, true);
      Iterate(db, entry.first, order, false);
    }
  }
}

// Closes a database whatever state a failure left it in; a close that meets
// the same damage may fail alike.
void Abandon(TVorSwizzler<CVorDatabase>& db) {
  try {
    if (db->isOpen()) db->close(true);
  } catch (VorCode) {
    if (db->isOpen()) db->fileStream()->setOpenCount(1);
  }
  try {
    db = nullptr;
  } catch (VorCode) {
  }
}

struct Plan {
  std::map<VorObjectID, VorFileValues> added;
  std::map<VorObjectID, VorClassID> removed;
};

VorFileValues NewValues(uint8_t plan, int i) {
  VorFileValues v;
  const int kind = (plan + i) % 3;
  v.classID = kind == 0 ? kVorFileItemID : kind == 1 ? kVorFileSpecialID : kVorFileOtherID;
  v.number = VorLong(plan) * 31 - i * 977;
  v.extra = kind == 1 ? i + 1 : 0;
  if (kind != 2) v.name = "added " + std::to_string((plan ^ i) % 23);
  v.text = std::string(size_t((plan * 13 + i * 101) % ((plan & 0x40) ? 6000 : 120)), char('A' + i % 26));
  return v;
}

// The objects of the extents the plan removes: every `stride`-th one met
// in ID order, at most four.
std::vector<TVorSwizzler<CVorPersistBase>> ToRemove(CVorDatabase* db, uint8_t plan) {
  std::vector<TVorSwizzler<CVorPersistBase>> chosen;
  const long stride = 1 + (plan >> 4);
  for (VorClassID classID : {kVorFileItemID, kVorFileOtherID}) {
    TVorSwizzler<CVorIterator> it;
    db->getIterator(it, classID, true, nullptr, nullptr, true, 0, false);
    if (it == nullptr) continue;
    CVorSwizzler object;
    long n = 0;
    for (it->currentObject(object); object != nullptr && n < kWalkLimit && chosen.size() < 4;
         it->nextObject(object), ++n) {
      auto* persist = dynamic_cast<CVorPersistBase*>(object.get());
      if (persist != nullptr && n % stride == 0) chosen.emplace_back(persist);
    }
  }
  return chosen;
}

// Opens for reading and writing, removes and adds, commits; answers
// whether the commit said it kept the changes, with the plan's record of
// them.
bool ChangeAndCommit(const CVorString& spec, uint8_t plan, Plan* done) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  try {
    if (db->open(spec, CVorDatabaseBase::kReadWrite, false) != 0) {
      Abandon(db);
      return false;
    }
    std::map<VorObjectID, VorClassID> removed;
    for (TVorSwizzler<CVorPersistBase>& object : ToRemove(db.get(), plan)) {
      const VorObjectID id = object->getID();
      const VorClassID classID = object->getClassID();
      db->removeObject(object.get(), false);
      removed[id] = classID;
    }
    std::map<VorObjectID, VorFileValues> added;
    const int count = 1 + (plan & 7);
    for (int i = 0; i < count; ++i) {
      const VorFileValues values = NewValues(plan, i);
      TVorSwizzler<CVorPersistBase> object(VorNewFileObject(values));
      db->addObject(object.get(), false, nullptr);
      VorFuzzCheck(object->getID() != 0);
      // A stored next object ID at or below the IDs in use hands them out
      // again. The rule that raises it reads the last ID of each extent,
      // which a damaged tree (an inner node out of order) can put below
      // IDs it holds elsewhere; such a file is not judged here (see also
      // UsedBefore).
      if (gStoredIDs.count(object->getID()) != 0 && removed.count(object->getID()) == 0) {
        if (VorFuzzTracing()) std::fprintf(stderr, "ID %d handed out again: not judged\n", int(object->getID()));
        Abandon(db);
        return false;
      }
      // An ID handed out twice in one run is a wrong answer of its own.
      VorFuzzCheck(added.count(object->getID()) == 0);
      added[object->getID()] = values;
      removed.erase(object->getID());
    }
    std::vector<TVorSwizzler<CVorPersistBase>> kept;  // with VOR_FUZZ_TRACE, to print where they went
    for (const auto& entry : added) {
      if (!VorFuzzTracing()) break;
      CVorSwizzler found;
      CVorPersistBase::FindByID(found, db.get(), entry.second.classID, entry.first, false, -1);
      kept.emplace_back(dynamic_cast<CVorPersistBase*>(found.get()));
    }
    if (db->commit(0, false, nullptr) == 0) {
      Abandon(db);
      return false;
    }
    done->added = added;
    done->removed = removed;
    if (VorFuzzTracing()) {
      std::fprintf(stderr, "committed: the file is %u bytes long\n", unsigned(db->getLength()));
      for (const auto& object : kept)
        if (object != nullptr)
          std::fprintf(stderr, "object %d at mark %u\n", int(object->getID()), unsigned(object->getMark()));
    }
    kept.clear();
    db->close(false);
    db = nullptr;
    return true;
  } catch (VorCode) {
    Abandon(db);
    return !done->added.empty();
  }
}

// Whether the original file (at `original`) already holds an object under
// an ID the commit added: a damaged file can hide it from the walk and
// from the rule that raises the stored next object ID past each extent's
// last ID, which then hands it out again; such a file is not judged.
bool UsedBefore(const std::string& original, const Plan& plan) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  bool used = false;
  try {
    if (db->open(CVorString(original.c_str()), CVorDatabaseBase::kReadOnly, false) == 0) {
      for (const auto& entry : plan.added) {
        for (VorClassID classID : {kVorFileItemID, kVorFileOtherID}) {
          CVorSwizzler found;
          CVorPersistBase::FindByID(found, db.get(), classID, entry.first, true, -1);
          used = used || found != nullptr;
        }
      }
    }
  } catch (VorCode) {
  }
  Abandon(db);
  if (used && VorFuzzTracing()) std::fprintf(stderr, "an ID the file held was handed out again: not judged\n");
  return used;
}

// The reopened file holds what the commit said it kept.
void CheckKept(const CVorString& spec, const Plan& plan) {
  TVorSwizzler<CVorDatabase> db(new CVorDatabase());
  VorLong opened = -1;
  try {
    opened = db->open(spec, CVorDatabaseBase::kReadOnly, false);
  } catch (VorCode code) {
    std::fprintf(stderr, "the file a commit kept is refused (%d)\n", int(code));
    VorFuzzCheck(false);
  }
  VorFuzzCheck(opened == 0);
  try {
    for (const auto& entry : plan.added) {
      CVorSwizzler found;
      CVorPersistBase::FindByID(found, db.get(), entry.second.classID, entry.first, false, -1);
      auto* object = dynamic_cast<CVorPersistBase*>(found.get());
      if (object == nullptr) std::fprintf(stderr, "object %d the commit added is missing\n", int(entry.first));
      VorFuzzCheck(object != nullptr);
      VorFuzzCheck(object->getID() == entry.first);
      const VorFileValues got = VorFileValuesOf(object);
      if (!(got == entry.second))
        std::fprintf(stderr, "object %d came back as class %08x, %d, %d, \"%s\", %zu bytes for %08x, %d, %d, "
                     "\"%s\", %zu\n",
                     int(entry.first), got.classID, int(got.number), int(got.extra), got.name.c_str(), got.text.size(),
                     entry.second.classID, int(entry.second.number), int(entry.second.extra),
                     entry.second.name.c_str(), entry.second.text.size());
      VorFuzzCheck(got == entry.second);
    }
    for (const auto& entry : plan.removed) {
      CVorSwizzler found;
      CVorPersistBase::FindByID(found, db.get(), entry.second, entry.first, false, -1);
      if (found != nullptr) std::fprintf(stderr, "object %d the commit removed is there\n", int(entry.first));
      VorFuzzCheck(found == nullptr);
    }
  } catch (VorCode code) {
    std::fprintf(stderr, "what a commit kept cannot be read (%d)\n", int(code));
    VorFuzzCheck(false);
  }
  Abandon(db);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VorRegisterFileClasses();
  CVorFuzzInput in(data, size);
  const uint8_t plan = in.byte();
  VorBytes bytes = in.rest();
  const std::string directory = FuzzDirectory();
  const std::string path = directory + "/db";
  const std::string original = directory + "/original";
  for (const std::string& name : {path, original}) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  const CVorString spec(path.c_str());
  bool walked = false;
  gStoredIDs.clear();
  VorSetFileLimit(bytes.size());
  if (VorFuzzTracing()) std::fprintf(stderr, "a file of %zu bytes\n", bytes.size());
  {
    TVorSwizzler<CVorDatabase> db(new CVorDatabase());
    try {
      if (db->open(spec, CVorDatabaseBase::kReadOnly, false) == 0) {
        WalkEverything(db.get());
        walked = true;
      }
    } catch (VorCode) {
    }
    Abandon(db);
  }
  Plan done;
  if (walked && ChangeAndCommit(spec, plan, &done)) {
    std::ifstream committed(path, std::ios::binary | std::ios::ate);
    VorSetFileLimit(uint64_t(committed.tellg()));
    if (!UsedBefore(original, done)) CheckKept(spec, done);
  }
  for (const char* suffix : {"", ".old", ".tmp6"}) std::remove((path + suffix).c_str());
  std::remove(original.c_str());
  rmdir(directory.c_str());
  return 0;
}
