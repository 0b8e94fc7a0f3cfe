// The metaclass registry seam: an empty registry until the metaclass layer
// installs its entries, and what the double registry answers once set.
#include "objects/VorMetaClassSeams.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"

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

TEST(VorMetaClassSeams, AskingAMetaclassAboutItselfFailsClearlyUntilInstalled) {
  VorMetaClassSeams saved = VorGetMetaClassSeams();
  VorGetMetaClassSeams() = VorMetaClassSeams{};
  int standIn = 0;
  auto* meta = reinterpret_cast<const CVorMetaClassBase*>(&standIn);
  EXPECT_EQ(VorFailureMessage([&] { VorMetaClassMemberDataType(meta, 1); }),
            "Metaclasses cannot give the types of their members yet!");
  EXPECT_EQ(VorFailureMessage([&] { VorMetaClassMemberName(meta, 1); }),
            "Metaclasses cannot give the names of their members yet!");
  EXPECT_EQ(VorFailureMessage([&] { VorMetaClassName(meta); }),
            "Metaclasses cannot give their names yet!");
  EXPECT_EQ(VorFailureMessage([&] { VorMetaClassFirstIndexID(meta); }),
            "Metaclasses cannot give their indexes yet!");
  EXPECT_EQ(VorFailureMessage([&] { VorMetaClassKeyManager(meta); }),
            "Metaclasses cannot give their key managers yet!");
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
