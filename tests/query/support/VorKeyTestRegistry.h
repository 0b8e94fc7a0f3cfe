// VorKeyTestRegistry.h: a small metaclass registry for the key tests and
// the key fuzz target.
//
// CVorKeyTestRegistry installs itself in the metaclass seams
// (objects/VorMetaClassSeams.h) for its lifetime and puts the previous
// table back afterwards. It starts with every key class of
// query/VorKeyClasses.h; a test adds classes of its own (with a parent, and
// a factory or none). Its metaclasses are its entries: isA walks the
// parents.
#ifndef VOR_TESTS_QUERY_SUPPORT_VORKEYTESTREGISTRY_H
#define VOR_TESTS_QUERY_SUPPORT_VORKEYTESTREGISTRY_H

#include <map>

#include "objects/VorMetaClassSeams.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

class CVorKeyTestRegistry {
 public:
  struct MetaClass {
    VorClassID classID;
    VorClassID parentID;                    // 0: none
    void (*factory)(CVorSwizzler& result);  // null: abstract
  };

  CVorKeyTestRegistry();
  ~CVorKeyTestRegistry();
  CVorKeyTestRegistry(const CVorKeyTestRegistry&) = delete;
  CVorKeyTestRegistry& operator=(const CVorKeyTestRegistry&) = delete;

  void add(VorClassID classID, VorClassID parentID, void (*factory)(CVorSwizzler&) = nullptr);
  void remove(VorClassID classID) { fClasses.erase(classID); }

  // The registry installed now (null when none).
  static CVorKeyTestRegistry* FCurrent;

 private:
  friend struct CVorKeyTestRegistrySeams;
  std::map<VorClassID, MetaClass> fClasses;
  VorMetaClassSeams fSaved;
  CVorKeyTestRegistry* fOuter;
};

#endif  // VOR_TESTS_QUERY_SUPPORT_VORKEYTESTREGISTRY_H
