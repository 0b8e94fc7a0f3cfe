// VorObjectTestSupport.cpp: the seam doubles of the persistent-object tests.
#include "tests/objects/support/VorObjectTestSupport.h"

#include <initializer_list>

#include "objects/VorMember.h"
#include "objects/VorRecordMember.h"
#include "query/VorKey.h"
#include "query/VorKeyClasses.h"
#include "runtime/VorError.h"

VorTestFreeList* VorObjectsTest::FFreeList = nullptr;
VorTestRegistry* VorObjectsTest::FRegistry = nullptr;

namespace {

std::string TagText(VorTag tag) { return std::to_string(tag); }

VorTestRegistry::MetaClass* AsMeta(CVorMetaClassBase* meta) {
  return reinterpret_cast<VorTestRegistry::MetaClass*>(meta);
}

void InstallDatabase() {
  VorDatabaseSeams& seams = VorGetDatabaseSeams();
  seams.objectChanged = [](CVorDatabase* db, CVorPersistBase* object, unsigned char kind) {
    VorTestDatabase* database = VorTestDatabase::From(db);
    database->changes.push_back({object, kind});
    if (!database->applyChanges) return;
    VorUShort dirty = kind == kVorRemoved ? 0 : VorUShort(kind & 3);
    if (object->getDirtyState() == 0 && dirty != 0) ++database->dirtyCount;
    if (object->getDirtyState() != 0 && dirty == 0) --database->dirtyCount;
    object->setFlags(VorUShort((object->getFlags() & 0xFFFC) | dirty));
  };
  seams.getOutputFormat = [](CVorDatabase* db) { return VorTestDatabase::From(db)->format; };
  seams.getUniqueID = [](CVorDatabase* db, VorLong count) {
    VorTestDatabase* database = VorTestDatabase::From(db);
    VorObjectID id = database->nextID;
    database->nextID += count;
    return id;
  };
  seams.addObject = [](CVorDatabase* db, CVorPersistBase* object, bool, CVorDatabase*) {
    VorTestDatabase* database = VorTestDatabase::From(db);
    if (database->addFailures > 0) {
      --database->addFailures;
      throw int(-3);
    }
    database->log.push_back("add " + std::to_string(object->getID()));
  };
  seams.removeObject = [](CVorDatabase* db, CVorPersistBase* object, bool) {
    VorTestDatabase::From(db)->log.push_back("remove " + std::to_string(object->getID()));
  };
  seams.getFileStream = [](CVorDatabase* db) { return VorTestDatabase::From(db)->stream; };
  seams.lowerDirtyCount = [](CVorDatabase* db) { --VorTestDatabase::From(db)->dirtyCount; };
  seams.flush = [](CVorDatabase* db, bool) { ++VorTestDatabase::From(db)->flushes; };
  seams.isTagKey = [](CVorDatabase* db, VorClassID, VorTag tag) {
    return VorTestDatabase::From(db)->indexedTags.count(tag) != 0;
  };
  seams.indexObject = [](CVorDatabase* db, CVorPersistBase*, VorTag tag) {
    VorTestDatabase::From(db)->log.push_back("index " + TagText(tag));
  };
  seams.unindexObject = [](CVorDatabase* db, CVorPersistBase*, VorTag tag) {
    VorTestDatabase::From(db)->log.push_back("unindex " + TagText(tag));
  };
  seams.findObject = [](CVorDatabase* db, CVorSwizzler& result, const CVorSelect* select, VorLong) {
    VorTestDatabase* database = VorTestDatabase::From(db);
    database->searches.push_back(select->getClassID());
    CVorKey* key = select->getKey().get();
    for (auto& entry : database->objects) {
      bool classMatches =
          select->getClassID() == kVorPersistID || entry.second.classID == select->getClassID();
      CVorPersistBase* object = entry.second.object;
      if (classMatches && (key == nullptr || key->compare(object, -1, nullptr) == 2)) {
        result = object;
        return;
      }
    }
    result = nullptr;
  };
  seams.getIterator = [](CVorDatabase* db, TVorSwizzler<CVorIterator>& iterator,
                         const CVorSelect* select, bool, VorLong, bool) {
    VorTestDatabase::From(db)->iteratorSelections.push_back(*select);
    iterator.assign(nullptr);
  };
  seams.fileVersion = [](CVorDatabase* db) { return VorTestDatabase::From(db)->fileVersion; };
}

VorLong Rounded(VorLong length) { return (length + 7) & ~VorLong(7); }

void InstallFreeList() {
  VorFreeListSeams& seams = VorGetFreeListSeams();
  seams.getSpace = [](CVorDatabase*, VorLong length) -> VorMark {
    if (length < 1) return 0;
    VorTestFreeList* list = VorObjectsTest::FFreeList;
    VorMark mark = list->end;
    list->end += VorMark(Rounded(length));
    list->taken.push_back({mark, length});
    return mark;
  };
  seams.getSpaceBefore = [](CVorDatabase*, VorLong length, VorMark limit, bool exactOnly) -> VorMark {
    VorTestFreeList* list = VorObjectsTest::FFreeList;
    for (auto it = list->free.begin(); it != list->free.end(); ++it) {
      bool fits = exactOnly ? it->second == Rounded(length) : it->second >= Rounded(length);
      if ((limit == 0 || it->first <= limit) && fits) {
        VorMark mark = it->first;
        list->free.erase(it);
        list->taken.push_back({mark, length});
        return mark;
      }
    }
    return 0;
  };
  seams.freeSpace = [](CVorDatabase*, VorMark mark, VorLong length) {
    VorObjectsTest::FFreeList->freed.push_back({mark, length});
  };
}

void InstallRegistry() {
  VorMetaClassSeams& seams = VorGetMetaClassSeams();
  seams.findByID = [](VorClassID classID, const CVorDatabase*) -> CVorMetaClassBase* {
    auto found = VorObjectsTest::FRegistry->classes.find(classID);
    if (found == VorObjectsTest::FRegistry->classes.end()) return nullptr;
    return reinterpret_cast<CVorMetaClassBase*>(&found->second);
  };
  seams.getObject = [](CVorSwizzler& object, VorClassID classID, const CVorDatabase*) {
    object = nullptr;
    auto found = VorObjectsTest::FRegistry->classes.find(classID);
    if (found != VorObjectsTest::FRegistry->classes.end() && found->second.factory)
      object = found->second.factory();
  };
  seams.persistMetaClass = []() -> CVorMetaClassBase* {
    return reinterpret_cast<CVorMetaClassBase*>(VorObjectsTest::FRegistry->persist);
  };
  seams.setClassMembers = [](CVorMetaClassBase* meta, CVorRecordMember* record) {
    AsMeta(meta)->members = record;
  };
  seams.memberDataType = [](const CVorMetaClassBase* meta, VorTag tag) -> VorDataType {
    auto& info = AsMeta(const_cast<CVorMetaClassBase*>(meta))->memberInfo;
    auto found = info.find(tag);
    return found == info.end() ? kVorNullDataType : found->second.first;
  };
  seams.memberName = [](const CVorMetaClassBase* meta, VorTag tag) -> const char* {
    auto& info = AsMeta(const_cast<CVorMetaClassBase*>(meta))->memberInfo;
    auto found = info.find(tag);
    return found == info.end() ? nullptr : found->second.second.c_str();
  };
  seams.className = [](const CVorMetaClassBase* meta) -> const char* {
    return AsMeta(const_cast<CVorMetaClassBase*>(meta))->name.c_str();
  };
  seams.firstIndexID = [](const CVorMetaClassBase* meta) {
    return AsMeta(const_cast<CVorMetaClassBase*>(meta))->firstIndex;
  };
  seams.keyManager = [](const CVorMetaClassBase* meta) {
    return AsMeta(const_cast<CVorMetaClassBase*>(meta))->keyManager;
  };
  // The double's metaclasses know no superclasses.
  seams.isA = [](const CVorMetaClassBase* meta, VorClassID classID) {
    return reinterpret_cast<const VorTestRegistry::MetaClass*>(meta)->classID == classID;
  };
}

}  // namespace

void VorObjectsTest::SetUp() {
  fSavedDatabase = VorGetDatabaseSeams();
  fSavedFreeList = VorGetFreeListSeams();
  fSavedMetaClass = VorGetMetaClassSeams();
  fSavedTypedKey = VorGetTypedKeySeams();
  FFreeList = &freeList;
  FRegistry = &registry;
  database.format = &format;
  InstallDatabase();
  InstallFreeList();
  InstallRegistry();
  VorGetTypedKeySeams() = VorTypedKeySeams{};
}

void VorObjectsTest::installKeys() {
  VorGetTypedKeySeams() = fSavedTypedKey;
  registry.addKeyClasses();
}

void VorTestRegistry::addKeyClasses() {
  std::size_t count = 0;
  const VorKeyClass* classes = VorKeyClasses(&count);
  for (std::size_t i = 0; i < count; ++i) {
    auto factory = classes[i].factory;
    if (factory == nullptr) continue;
    MetaClass& meta = add(classes[i].classID, [factory]() -> CVorRefCnt* {
      // The registry's factories answer objects nobody holds yet.
      CVorSwizzler made;
      factory(made);
      CVorRefCnt* key = made.get();
      key->incRefCount();
      made = nullptr;
      key->decRefCount();
      return key;
    });
    meta.name = classes[i].name;
  }
}

void VorObjectsTest::TearDown() {
  VorGetDatabaseSeams() = fSavedDatabase;
  VorGetFreeListSeams() = fSavedFreeList;
  VorGetMetaClassSeams() = fSavedMetaClass;
  VorGetTypedKeySeams() = fSavedTypedKey;
  FFreeList = nullptr;
  FRegistry = nullptr;
}

CVorMember* VorChain(std::initializer_list<CVorMember*> members) {
  CVorMember* first = nullptr;
  CVorMember* last = nullptr;
  for (CVorMember* member : members) {
    if (first == nullptr) {
      first = member;
    } else {
      last->setNext(member);
    }
    last = member;
  }
  return first;
}
