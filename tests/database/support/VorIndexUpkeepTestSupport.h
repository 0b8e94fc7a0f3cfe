// VorIndexUpkeepTestSupport.h: the object fixture with index descriptions
// that a test changes, and a recorder of the notifications of index upkeep.
//
//   VorIndexUpkeepTest   the object fixture (database/support/
//                        VorObjectTestSupport.h); Describe makes the
//                        descriptions of a class past its first one ID-list
//                        indexes on the tags given, in that order, without
//                        touching what the catalogue stores; StoredTags
//                        answers the first order tag of each stored index
//                        slot of the class; Slot one stored slot
//   VorUpkeepNotices     while it lives, the current environment's
//                        notifications 0x200 and 0x201 are recorded (code,
//                        the class ID 0x200 points to, the database's mode
//                        at that moment); the function and cookie it
//                        replaced come back when it ends
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORINDEXUPKEEPTESTSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORINDEXUPKEEPTESTSUPPORT_H

#include <vector>

#include "database/support/VorNotifyTestSupport.h"
#include "database/support/VorObjectTestSupport.h"

constexpr VorTag kVorUpkeepX = 0x5AC00001u;
constexpr VorTag kVorUpkeepY = 0x5AC00002u;
constexpr VorTag kVorUpkeepZ = 0x5AC00003u;
constexpr VorTag kVorUpkeepW = 0x5AC00004u;

class VorIndexUpkeepTest : public VorObjectTest {
 public:
  ~VorIndexUpkeepTest() noexcept override {}

 protected:
  // The class's descriptions after the first: ID-list indexes on `tags`,
  // owned by `ownerID` (0: the class itself).
  void Describe(VorClassID classID, const std::vector<VorTag>& tags, VorClassID ownerID = 0);
  std::vector<VorTag> StoredTags(VorClassID classID);
  EVorClassIndex& Slot(VorClassID classID, VorLong position);
};

struct VorUpkeepNotice {
  VorULong code;
  VorLong classID;  // 0 when the notice carries no data
  VorUShort mode;
};

class VorUpkeepNotices {
 public:
  VorUpkeepNotices();
  ~VorUpkeepNotices();
  VorUpkeepNotices(const VorUpkeepNotices&) = delete;
  VorUpkeepNotices& operator=(const VorUpkeepNotices&) = delete;

  std::vector<VorUpkeepNotice> fNotices;

 private:
  static bool Record(VorULong code, const CVorDatabase* database, void* data, void* cookie);

  VorNotifyHook fHook;
};

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORINDEXUPKEEPTESTSUPPORT_H
