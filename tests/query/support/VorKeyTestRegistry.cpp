// VorKeyTestRegistry.cpp: the registry double of the key tests.
#include "tests/query/support/VorKeyTestRegistry.h"

#include "query/VorKeyClasses.h"

// Swaps the global metaclass seams for functions that answer from a private map of classes, so
// keys can be created and tested for kinship without real metaclasses. The constructor saves the
// seam table and the current registry, then installs its own; the lookups go through FCurrent, and
// the destructor puts both back. Registries may nest, but must be destroyed in reverse order of
// creation.
CVorKeyTestRegistry* CVorKeyTestRegistry::FCurrent = nullptr;

struct CVorKeyTestRegistrySeams {
  static CVorKeyTestRegistry::MetaClass* Find(VorClassID classID) {
    auto& classes = CVorKeyTestRegistry::FCurrent->fClasses;
    auto found = classes.find(classID);
    return found == classes.end() ? nullptr : &found->second;
  }
  // The result is a map entry under another type: IsA casts it back, and nothing may use it as a
  // real CVorMetaClassBase.
  static CVorMetaClassBase* FindByID(VorClassID classID, const CVorDatabase*) {
    return reinterpret_cast<CVorMetaClassBase*>(Find(classID));
  }
  static void GetObject(CVorSwizzler& object, VorClassID classID, const CVorDatabase*) {
    object = nullptr;
    CVorKeyTestRegistry::MetaClass* meta = Find(classID);
    if (meta != nullptr && meta->factory != nullptr) meta->factory(object);
  }
  static bool IsA(const CVorMetaClassBase* metaClass, VorClassID classID) {
    auto* meta = reinterpret_cast<const CVorKeyTestRegistry::MetaClass*>(metaClass);
    // The step limit ends the walk when parents form a loop; a parent that is not in the map ends
    // it as well.
    for (int steps = 0; meta != nullptr && steps < 64; ++steps) {
      if (meta->classID == classID) return true;
      meta = meta->parentID == 0 ? nullptr : Find(meta->parentID);
    }
    return false;
  }
};

CVorKeyTestRegistry::CVorKeyTestRegistry() : fSaved(VorGetMetaClassSeams()), fOuter(FCurrent) {
  std::size_t count = 0;
  const VorKeyClass* classes = VorKeyClasses(&count);
  for (std::size_t i = 0; i < count; ++i) add(classes[i].classID, classes[i].parentID, classes[i].factory);
  FCurrent = this;
  VorMetaClassSeams& seams = VorGetMetaClassSeams();
  seams.findByID = &CVorKeyTestRegistrySeams::FindByID;
  seams.getObject = &CVorKeyTestRegistrySeams::GetObject;
  seams.isA = &CVorKeyTestRegistrySeams::IsA;
  // Its metaclasses are entries, not metaclasses: records made meanwhile
  // are kept by their classes alone, and the persistent base has none here.
  seams.setClassMembers = [](CVorMetaClassBase*, CVorRecordMember*) {};
  seams.persistMetaClass = []() -> CVorMetaClassBase* { return nullptr; };
}

CVorKeyTestRegistry::~CVorKeyTestRegistry() {
  VorGetMetaClassSeams() = fSaved;
  FCurrent = fOuter;
}

void CVorKeyTestRegistry::add(VorClassID classID, VorClassID parentID, void (*factory)(CVorSwizzler&)) {
  // Adding a known ID replaces its entry in place.
  fClasses[classID] = MetaClass{classID, parentID, factory};
}
