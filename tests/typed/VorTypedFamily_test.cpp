// The typed families after start-up: their node classes registered with
// their key managers, the pools they count, and a class with a Long index
// that adds, finds, walks and removes its objects through it.
#include "typed/VorTypedFamily.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <utility>

#include "query/VorTypedKey.h"
#include "typed/VorTypedFamilies.h"
#include "typed/support/VorTypedTestSupport.h"

namespace {

class VorTypedLongIndexTest : public VorTypedDatabaseTest {
 public:
  ~VorTypedLongIndexTest() noexcept override {}
};

// (value, ID) in the index's order.
std::vector<VorObjectID> Expected(const std::multimap<std::pair<VorLong, VorObjectID>, int>& model) {
  std::vector<VorObjectID> ids;
  for (const auto& entry : model) ids.push_back(entry.first.second);
  return ids;
}

TEST_F(VorTypedLongIndexTest, ObjectsAreAddedFoundWalkedAndRemovedThroughALongIndex) {
  Index(0x5A);
  Create();
  std::mt19937 random(25);
  std::multimap<std::pair<VorLong, VorObjectID>, int> model;
  std::map<VorObjectID, TVorSwizzler<VorTypedThing>> things;
  for (int i = 0; i < 150; ++i) {
    const VorLong value = VorLong(random() % 40) - 20;
    TVorSwizzler<VorTypedThing> thing = Add(value, i % 3 == 0 ? kVorTypedSubThingID : kVorTypedThingID);
    model.emplace(std::make_pair(value, thing->getID()), 0);
    things[thing->getID()] = thing;
  }
  EXPECT_EQ(Walk(0x5A), Expected(model));
  // A key on the Long member finds an object with that value.
  for (VorLong value : {-20, 0, 7, 19}) {
    TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(VorTypedTag(0x5A), value));
    CVorSwizzler found;
    db->findObject(found, kVorTypedThingID, true, key.get(), -1);
    const bool present = model.lower_bound({value, 0}) != model.end() && model.lower_bound({value, 0})->first.first == value;
    ASSERT_EQ(found.get() != nullptr, present) << value;
    if (present) {
      EXPECT_EQ(dynamic_cast<VorTypedThing*>(found.get())->fLong, value);
    }
  }
  // Half of them go.
  for (auto it = model.begin(); it != model.end();) {
    if (it->first.second % 2 == 0) {
      db->removeObject(things[it->first.second].get(), false);
      it = model.erase(it);
    } else {
      ++it;
    }
  }
  EXPECT_EQ(Walk(0x5A), Expected(model));
  things.clear();
  Reopen();
  EXPECT_EQ(Walk(0x5A), Expected(model));
}

}  // namespace
