// VorTypedTestSupport.cpp: the typed test class and its database fixture.
#include "typed/support/VorTypedTestSupport.h"

#include <cstdlib>

#include "objects/VorFieldOffset.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorOrder.h"
#include "objects/VorRecordMember.h"
#include "objects/VorStringMember.h"
#include "objects/VorTypeMember.h"
#include "text/VorString.h"
#include "trees/VorIterator.h"

// Builds the member chains that describe the typed classes and runs the fixture that registers
// those classes and opens a database in a temporary directory. Both static chains start null, are
// filled by the first SetUp that finds them so, and stay for later tests in the same process.
// SetUp registers the metaclasses, Index adds to them, and Create opens the file afterwards; Add,
// Walk and Reopen then work through the shared `db`. TearDown goes the other way: database,
// metaclass holders, directory.
CVorRecordMember* VorTypedThing::FMembers = nullptr;
CVorRecordMember* VorTypedSubThing::FMembers = nullptr;

namespace {

// T supplies the type code for the tag, F is deduced from the member pointer. The new member goes
// in front of `next`, so callers build a chain from its tail.
template <class T, class F>
CVorMember* Field(F VorTypedThing::*field, const char* name, CVorMember* next) {
  CVorMember* member = new TVorTypeMember<T>(VorFieldOffset(field), VorTypedTag(T::FTypeCode), name);
  member->setNext(next);
  return member;
}

}  // namespace

CVorRecordMember* VorTypedThing::CreateMetadata(CVorRecordMember* record, VorClassID classID) {
  // The text members take a length argument that Field has no parameter for, so they are linked by
  // hand. Native is the tail and Boolean, added last, becomes the head.
  CVorMember* chain = new CVorNativeStringMember(VorFieldOffset(&VorTypedThing::fNative), VorTypedTag(0x9C), "Native", 255);
  CVorMember* text = new CVorUnicodeMember(VorFieldOffset(&VorTypedThing::fUnicode), VorTypedTag(0xB5), "Unicode", 255);
  text->setNext(chain);
  chain = new CVorStringMember(VorFieldOffset(&VorTypedThing::fString), VorTypedTag(0x95), "String", 255);
  chain->setNext(text);
  chain = Field<PVorGuidType>(&VorTypedThing::fGuid, "Guid", chain);
  chain = Field<PVorLongDoubleType>(&VorTypedThing::fLongDouble, "LongDouble", chain);
  chain = Field<PVorDoubleType>(&VorTypedThing::fDouble, "Double", chain);
  chain = Field<PVorFloatType>(&VorTypedThing::fFloat, "Float", chain);
  chain = Field<PVorLongLongType>(&VorTypedThing::fLongLong, "LongLong", chain);
  chain = Field<PVorLongType>(&VorTypedThing::fLong, "Long", chain);
  chain = Field<PVorULongType>(&VorTypedThing::fULong, "ULong", chain);
  chain = Field<PVorShortType>(&VorTypedThing::fShort, "Short", chain);
  chain = Field<PVorBooleanType>(&VorTypedThing::fBoolean, "Boolean", chain);
  return CVorPersist::CreateMetadata(CVorRecordMember::JoinMembers(chain, record), classID);
}

void* VorTypedThing::field(VorTypeCode code) {
  switch (code) {
    case 0x50: return &fBoolean;
    case 0x56: return &fShort;
    case 0x58: return &fULong;
    case 0x5A: return &fLong;
    case 0x5E: return &fLongLong;
    case 0x64: return &fFloat;
    case 0x68: return &fDouble;
    case 0x6C: return &fLongDouble;
    case 0xE0: return &fGuid;
    // The two arrays decay to their first character, while fNative below yields the address of the
    // CVorString object.
    case 0x95: return fString;
    case 0xB5: return fUnicode;
    case 0x9C: return &fNative;
    default: return nullptr;
  }
}

void VorTypedDatabaseTest::SetUp() {
  char pattern[] = "/tmp/vor-typed-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  // mkdtemp has replaced the X's in `pattern` in place, so the copy must come after it.
  fDir = pattern;
  fPath = fDir + "/typed.vor";
  if (VorTypedThing::FMembers == nullptr)
    VorTypedThing::FMembers = VorTypedThing::CreateMetadata(nullptr, kVorTypedThingID);
  // The subclass gets its own chain under its own class ID, although the offsets are those of the
  // inherited fields.
  if (VorTypedSubThing::FMembers == nullptr)
    VorTypedSubThing::FMembers = VorTypedThing::CreateMetadata(nullptr, kVorTypedSubThingID);
  auto hold = [this](CVorMetaClass* meta) {
    auto* holder = new CVorMetaSwizzler;
    holder->setObject2(meta);
    fHolders.push_back(holder);
  };
  hold(new CVorMetaClass(kVorTypedThingID, kVorPersistID, "VorTypedThing", VorTypedThing::FMembers,
                         &VorTypedThing::New, &CVorPersistBase::KeyManager, nullptr, false));
  hold(new CVorMetaClass(kVorTypedSubThingID, kVorTypedThingID, "VorTypedSubThing",
                         VorTypedSubThing::FMembers, &VorTypedSubThing::New, &CVorPersistBase::KeyManager,
                         nullptr, false));
}

void VorTypedDatabaseTest::TearDown() {
  // `db` is still null when a test did not open a database.
  if (db != nullptr) db->close(true);
  db = nullptr;
  // Holders go last in, first out, so the subclass is dropped before the class it names as parent.
  while (!fHolders.empty()) {
    delete fHolders.back();
    fHolders.pop_back();
  }
  const std::string command = "rm -rf '" + fDir + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

void VorTypedDatabaseTest::Index(VorTypeCode code, VorClassID classID) {
  CVorOrder order;
  order.addTag(VorTypedTag(code));
  // For code 0x5A the order tag is 0x5AC07401 and the index ID 0x815A00A0; for 0x95 the ID uses
  // 0x94, giving 0x819400A0.
  CVorMetaClassBase::AddIndex(classID, new CVorIndex(VorTypedIndexID(code), classID, order), true);
}

void VorTypedDatabaseTest::Open(bool create) {
  db = new CVorDatabase;
  // Zero means success here, whereas Commit expects a nonzero result.
  ASSERT_EQ(db->open(CVorString(fPath.c_str()), CVorDatabaseBase::kReadWrite, create), 0);
}

void VorTypedDatabaseTest::Create() { Open(true); }

TVorSwizzler<VorTypedThing> VorTypedDatabaseTest::Add(VorLong value, VorClassID classID) {
  TVorSwizzler<VorTypedThing> thing(classID == kVorTypedSubThingID ? new VorTypedSubThing : new VorTypedThing);
  thing->fLong = value;
  thing->fDouble = value;
  // Only the lowest bit is kept, so 7 stores 1 and 6 stores 0. Fields not set here keep their
  // defaults.
  thing->fBoolean = uint8_t(value & 1);
  db->addObject(thing.get(), false, nullptr);
  return thing;
}

std::vector<VorObjectID> VorTypedDatabaseTest::Walk(VorTypeCode code) {
  CVorOrder order;
  order.addTag(VorTypedTag(code));
  TVorSwizzler<CVorIterator> iterator;
  db->getIterator(iterator, kVorTypedThingID, true, nullptr, &order, true, 0, false);
  std::vector<VorObjectID> ids;
  // A null iterator yields an empty list, which a caller cannot tell from a walk that met no
  // objects.
  if (iterator == nullptr) return ids;
  CVorSwizzler object;
  for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object))
    ids.push_back(dynamic_cast<CVorPersistBase*>(object.get())->getID());
  return ids;
}

void VorTypedDatabaseTest::Commit() { ASSERT_NE(db->commit(0, false, nullptr), 0); }

void VorTypedDatabaseTest::Reopen() {
  Commit();
  db->close(false);
  // The old database object is let go before Open assigns a new one, which opens the existing file
  // because `create` is false.
  db = nullptr;
  Open(false);
}
