// A program outside the engine's tree: one persistent class with one Long
// field, a database file created, filled, committed, closed, opened again
// and read back. Exits 0 only when every object comes back with its value.
//
// It includes the headers as an application does: the umbrella header, and
// one header of a folder by its path under vor/ (which the umbrella header
// has included already: the second include must be harmless).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <vor/Vor.h>
#include <vor/database/VorDatabase.h>

namespace {

class Counter : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x00C0FFEEu;
  static constexpr VorTag kValueTag = 0x5AC00001u;  // a Long, identifier 1

  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  static void New(CVorSwizzler& result) { result = new Counter; }

  static void Describe() {
    CVorMember* value = new TVorTypeMember<PVorLongType>(VorFieldOffset(&Counter::fValue), kValueTag, "Value");
    FMembers = CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(value, nullptr), kClassID);
    new CVorMetaClass(kClassID, kVorPersistID, "Counter", FMembers, &New, &CVorPersistBase::KeyManager,
                      nullptr, false);
  }

  VorLong fValue = 0;
  static CVorRecordMember* FMembers;
};

CVorRecordMember* Counter::FMembers = nullptr;

int Fail(const char* what) {
  std::printf("consumer: FAILED: %s\n", what);
  return 1;
}

int Run(const std::string& file) {
  Counter::Describe();
  const CVorString path(file.c_str());
  std::vector<VorObjectID> ids;
  {
    TVorSwizzler<CVorDatabase> db(new CVorDatabase);
    if (db->open(path, CVorDatabaseBase::kReadWrite, true) != 0) return Fail("create");
    for (VorLong i = 0; i < 100; ++i) {
      TVorSwizzler<Counter> counter(new Counter);
      counter->fValue = i * 7;
      db->addObject(counter.get(), false, nullptr);
      ids.push_back(counter->getID());
    }
    if (db->commit(0, false, nullptr) == 0) return Fail("commit");
    db->close(false);
  }
  TVorSwizzler<CVorDatabase> db(new CVorDatabase);
  if (db->open(path, CVorDatabaseBase::kReadWrite, false) != 0) return Fail("reopen");
  if (db->getObjectCount(Counter::kClassID, false) != 100) return Fail("object count after reopen");
  for (std::size_t i = 0; i < ids.size(); ++i) {
    CVorSwizzler slot;
    CVorPersistBase::FindByID(slot, db.get(), Counter::kClassID, ids[i], false, -1);
    auto* counter = dynamic_cast<Counter*>(slot.get());
    if (counter == nullptr) return Fail("an object was not found by its ID");
    if (counter->fValue != VorLong(i) * 7) return Fail("an object came back with another value");
  }
  db->close(false);
  std::printf("consumer: 100 objects created, committed, reopened and read back\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string file = argc > 1 ? argv[1] : "consumer.vor";
  std::remove(file.c_str());
  int status = 1;
  try {
    status = Run(file);
  } catch (int code) {
    std::printf("consumer: FAILED: the engine threw %d\n", code);
  }
  std::remove(file.c_str());
  return status;
}
