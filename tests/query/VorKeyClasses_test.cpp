// The list of key classes the metaclass layer registers, and the keys'
// share of the start-up and shut-down.
#include "query/VorKeyClasses.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>

#include "Source/Linux/Alone/LinuxMain.h"
#include "objects/VorTypedKeySeams.h"
#include "query/VorAndKey.h"
#include "query/VorClassKey.h"
#include "query/VorIDKey.h"
#include "query/VorWildKey.h"
#include "query/VorObjectKey.h"
#include "query/VorOrKey.h"
#include "query/VorReverseKey.h"
#include "query/VorStoredKeys.h"
#include "query/VorStringKey.h"
#include "storage/VorContainerStreamSeams.h"
#include "storage/VorStreamSeams.h"

namespace {

// Both tables are walked by the same index, so the position in the registered list counts as much
// as its content: a class added there needs a row at the same place here. In the rows below, a
// parent stands before the classes that name it, as 0x825A0000 does before 0x825A2964.
TEST(VorKeyClasses, EveryKeyClassIsListedWithItsParentNameAndFactory) {
  struct Expected {
    VorClassID classID, parentID;
    // Two class IDs can share one C++ type, as 0x82940000 and 0x82950000 do, so the type alone
    // cannot tell such rows apart and the ID and name are checked as well.
    const char* name;
    const std::type_info* made;  // null: abstract
  };
  const Expected expected[] = {
      {0x82000000u, 0, "CVorKey", nullptr},
      {0x82003276u, 0x82000000u, "CVorReverseKey", &typeid(CVorReverseKey)},
      {0x82002F72u, 0x82000000u, "CVorOrKey", &typeid(CVorOrKey)},
      {0x8200216Eu, 0x82000000u, "CVorAndKey", &typeid(CVorAndKey)},
      {0x82003261u, 0x8200216Eu, "CVorRangeKey", &typeid(CVorRangeKey)},
      {0x82002F62u, 0x82000000u, "CVorObjectKey", &typeid(CVorObjectKey)},
      {0x825A236Cu, 0x82000000u, "CVorClassKey", &typeid(CVorClassKey)},
      {0x82003479u, 0x82000000u, "CVorTypeKey", nullptr},
      {0x82500000u, 0x82000000u, "CVorBooleanKey", &typeid(TVorTypeKey<PVorBooleanType>)},
      {0x82560000u, 0x82000000u, "CVorShortKey", &typeid(TVorTypeKey<PVorShortType>)},
      {0x82580000u, 0x82000000u, "CVorULongKey", &typeid(TVorTypeKey<PVorULongType>)},
      {0x825A0000u, 0x82000000u, "CVorLongKey", &typeid(TVorTypeKey<PVorLongType>)},
      {0x825E0000u, 0x82000000u, "CVorLongLongKey", &typeid(TVorTypeKey<PVorLongLongType>)},
      {0x82640000u, 0x82000000u, "CVorFloatKey", &typeid(TVorTypeKey<PVorFloatType>)},
      {0x82680000u, 0x82000000u, "CVorDoubleTKey", &typeid(TVorTypeKey<PVorDoubleType>)},
      {0x826C0000u, 0x82000000u, "CVorLongDoubleKey", &typeid(TVorTypeKey<PVorLongDoubleType>)},
      {0x82E00000u, 0x82000000u, "CVorGuidKey", &typeid(TVorTypeKey<PVorGuidType>)},
      {0x825A2964u, 0x825A0000u, "CVorIDKey", &typeid(CVorIDKey)},
      {0x82940000u, 0x82000000u, "CVorStringKey", &typeid(TVorKey<PVorStringPtrType>)},
      {0x82950000u, 0x82000000u, "CVorStringPtrKey", &typeid(TVorKey<PVorStringPtrType>)},
      {0x829C0000u, 0x82000000u, "CVorNativeStringKey", &typeid(TVorKey<PVorNativeStringType>)},
      {0x82B40000u, 0x82000000u, "CVorUnicodeKey", &typeid(TVorKey<PVorUnicodePtrType>)},
      {0x82B50000u, 0x82000000u, "CVorUnicodePtrKey", &typeid(TVorKey<PVorUnicodePtrType>)},
      {0x73747263u, 0x82940000u, "CVorStringCaseKey", &typeid(CVorStringCaseKey)},
      {0x82F00000u, 0x82940000u, "CVorWildKey", &typeid(CVorWildKey)},
  };
  size_t count = 0;
  const VorKeyClass* classes = VorKeyClasses(&count);
  // The count must match before the loop starts, because the loop runs to the registry's count and
  // would read past the end of the expected rows if that were larger.
  ASSERT_EQ(count, sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(classes[i].classID, expected[i].classID);
    EXPECT_EQ(classes[i].parentID, expected[i].parentID);
    EXPECT_EQ(std::string(classes[i].name), expected[i].name);
    // Either both sides have no factory or both have one. It has to be an assertion that ends the
    // test, since the lines below call the factory and dereference the expected type.
    ASSERT_EQ(classes[i].factory == nullptr, expected[i].made == nullptr);
    // The abstract classes 0x82000000 and 0x82003479 are done here, as there is nothing to make.
    if (classes[i].factory == nullptr) continue;
    // A factory puts a new, empty key of its class into the reference.
    CVorSwizzler made;
    classes[i].factory(made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made.get()), *expected[i].made);
    // The one reference is the local holder's own, so the key dies with it at the end of the pass.
    EXPECT_EQ(made->getRefCount(), 1);
    CVorKey* key = dynamic_cast<CVorKey*>(made.get());
    ASSERT_NE(key, nullptr);
    // Keys that do not derive from CVorTypeKey give null here and have no tag check.
    if (auto* typed = dynamic_cast<CVorTypeKey*>(key)) {
      // A typed key leaves its factory without a tag, and the caller has to set one. The ID key is
      // the exception and starts with kVorIDTag.
      EXPECT_EQ(typed->getTag(), expected[i].classID == CVorIDKey::kClassID ? kVorIDTag : kVorNullTag);
    }
  }
}

// The exit and start-up calls change state shared by the whole process, so the start-up call at
// the end must be reached for later tests to find the seams installed. The checks in between are
// EXPECTs for that reason too: a failed one does not leave the test early.
TEST(VorKeyClasses, ShutDownRemovesTheSeamsAndStartUpPutsThemBack) {
  // Keys released by earlier tests in the same process may have left blocks in these pools.
  // Emptying them first is what makes the counts of 1 below exact.
  TVorTypeKey<PVorLongType>::FPool.clear();
  TVorKey<PVorUnicodePtrType>::FPool.clear();
  { TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>()); }
  { TVorSwizzler<CVorKey> key(new TVorKey<PVorUnicodePtrType>()); }
  // The key made in the block above has died and its memory stayed in the pool, which gives the
  // shut-down something to hand back.
  EXPECT_EQ(TVorTypeKey<PVorLongType>::FPool.getCount(), 1);
  EXPECT_EQ(TVorKey<PVorUnicodePtrType>::FPool.getCount(), 1);
  VorLinuxMainStaticExit();
  EXPECT_EQ(VorGetStreamSeams().keyReads, nullptr);
  EXPECT_EQ(VorGetStreamSeams().keyWrites, nullptr);
  EXPECT_EQ(VorGetContainerStreamSeams().keyFrame, nullptr);
  EXPECT_EQ(VorGetTypedKeySeams().makeTypedKey, nullptr);
  EXPECT_EQ(TVorTypeKey<PVorLongType>::FPool.getCount(), 0);  // kept blocks given back
  EXPECT_EQ(TVorKey<PVorUnicodePtrType>::FPool.getCount(), 0);
  // A key released after the shut-down still gives its block back safely.
  { TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>()); }
  VorLinuxMainStaticInit();
  // Comparing with the functions themselves, and not just with null, shows that start-up put the
  // right function into each of the four seams.
  EXPECT_EQ(VorGetStreamSeams().keyReads, &VorReadStoredKey);
  EXPECT_EQ(VorGetStreamSeams().keyWrites, &VorWriteRangeBound);
  EXPECT_EQ(VorGetContainerStreamSeams().keyFrame, &VorKeyFrameOf);
  EXPECT_EQ(VorGetTypedKeySeams().makeTypedKey, &VorNewTypedKey);
}

}  // namespace
