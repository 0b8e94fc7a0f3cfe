// VorIndexUpkeepTestSupport.cpp: descriptions a test changes, and the
// recorder of upkeep notifications.
#include "database/support/VorIndexUpkeepTestSupport.h"

#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"

// Changes a class's index descriptions in memory, reads the index slots in its catalogue entry,
// and logs upkeep notifications. Describe touches only the metaclass, while StoredTags and Slot
// read the entry, so a test can see the two differ until upkeep runs. VorUpkeepNotices passes
// itself to its hook as the cookie, through which the static Record finds the list to append to.
void VorIndexUpkeepTest::Describe(VorClassID classID, const std::vector<VorTag>& tags, VorClassID ownerID) {
  CVorMetaClass* meta = db->getMetaClass(classID);
  ASSERT_NE(meta, nullptr);
  while (meta->getIndexCount() > 1) {
    // A copy names the index to remove, so the argument does not lie in the list being changed.
    CVorIndex second(*meta->getIndexList()->fNext);
    meta->removeIndex(&second);
  }
  for (VorTag tag : tags) AddIDListIndex(classID, ownerID == 0 ? classID : ownerID, {tag});
}

std::vector<VorTag> VorIndexUpkeepTest::StoredTags(VorClassID classID) {
  std::vector<VorTag> tags;
  const EVorClassEntry* entry = Entry(classID);
  if (entry == nullptr) return tags;
  for (VorLong j = 0; j < entry->fIndexCount; ++j) tags.push_back(entry->fIndices[j].fOrder.getTag(0));
  return tags;
}

EVorClassIndex& VorIndexUpkeepTest::Slot(VorClassID classID, VorLong position) {
  EVorClassEntry* entry = Entry(classID);
  if (entry == nullptr) {
    ADD_FAILURE() << "class " << classID << " is not entered";
    // The failure is only recorded and the test goes on, so the reference returned needs an object
    // that outlives the call.
    static EVorClassIndex none;
    return none;
  }
  return entry->fIndices[position];
}

VorUpkeepNotices::VorUpkeepNotices() : fHook(&Record, this) {}

VorUpkeepNotices::~VorUpkeepNotices() = default;

bool VorUpkeepNotices::Record(VorULong code, const CVorDatabase* database, void* data, void* cookie) {
  if (code != 0x200 && code != 0x201) return false;
  auto* self = static_cast<VorUpkeepNotices*>(cookie);
  const VorLong classID = data == nullptr ? 0 : *static_cast<const VorLong*>(data);
  const VorUShort mode = database == nullptr ? 0 : static_cast<const CVorDatabaseBase*>(database)->getMode();
  self->fNotices.push_back({code, classID, mode});
  return false;
}
