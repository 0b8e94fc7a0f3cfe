// The metaclass registry seam: an empty registry until the metaclass layer
// installs its entries, and what the double registry answers once set.
#include "objects/VorMetaClassSeams.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

TEST(VorMetaClassSeams, WithoutTheMetaclassLayerNoClassIsRegistered) {
  VorMetaClassSeams saved = VorGetMetaClassSeams();
  VorGetMetaClassSeams() = VorMetaClassSeams{};
  EXPECT_EQ(VorFindMetaClass(kVorPersistID, nullptr), nullptr);
  EXPECT_EQ(VorPersistMetaClass(), nullptr);
  CVorSwizzler object(new CVorPersist);
  VorGetObjectOfClass(object, kVorPersistID, nullptr);
  EXPECT_EQ(object, nullptr);
  VorSetClassMembers(nullptr, nullptr);  // nothing to do
  VorGetMetaClassSeams() = saved;
}

class VorMetaClassSeamsTest : public VorObjectsTest {};

TEST_F(VorMetaClassSeamsTest, LookupsAndMakingObjectsGoThroughTheInstalledRegistry) {
  VorTestRegistry::MetaClass& thing = registry.add(0x1234, [] { return new CVorPersist; });
  registry.add(0x2345);  // no factory
  registry.persist = &thing;
  EXPECT_EQ(VorFindMetaClass(0x1234, nullptr), reinterpret_cast<CVorMetaClassBase*>(&thing));
  EXPECT_EQ(VorFindMetaClass(0x9999, database.handle()), nullptr);
  EXPECT_EQ(VorPersistMetaClass(), reinterpret_cast<CVorMetaClassBase*>(&thing));
  CVorSwizzler object;
  VorGetObjectOfClass(object, 0x1234, nullptr);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->getRefCount(), 1);
  VorGetObjectOfClass(object, 0x2345, nullptr);  // no factory: empty
  EXPECT_EQ(object, nullptr);
}

}  // namespace
