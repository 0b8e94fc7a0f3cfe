// The metaclass registry seam: clear failures while an entry is missing,
// and what the double registry answers once set.
#include "objects/VorMetaClassSeams.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/support/VorFailure.h"

namespace {

TEST(VorMetaClassSeams, MissingEntriesFailClearlyInsteadOfGuessing) {
  VorMetaClassSeams saved = VorGetMetaClassSeams();
  VorGetMetaClassSeams() = VorMetaClassSeams{};
  CVorSwizzler object;
  TVorSwizzler<CVorIterator> iterator;
  const char* registry = "Metaclasses cannot be found yet!";
  const char* tables = "Metaclass tables cannot be used yet!";
  const std::vector<std::pair<std::function<void()>, const char*>> calls = {
      {[] { VorFindMetaClass(kVorPersistID, nullptr); }, registry},
      {[] { VorPersistMetaClass(); }, registry},
      {[&] { VorGetObjectOfClass(object, kVorPersistID, nullptr); }, registry},
      {[] { VorSetClassMembers(nullptr, nullptr); }, registry},
      {[] { VorMetaClassIsA(nullptr, kVorPersistID); }, registry},
      {[] { VorNewMetaClassTable(); }, tables},
      {[] { VorReleaseMetaClassTable(nullptr); }, tables},
      {[] { VorTableRegisterMeta(nullptr, nullptr); }, tables},
      {[] { VorTableUnregisterMeta(nullptr, nullptr); }, tables},
      {[] { VorTableFindByID(nullptr, 1); }, tables},
      {[] { VorTableFindByName(nullptr, "x"); }, tables},
      {[] { VorTableSort(nullptr); }, tables},
      {[] { VorTableAddIndex(nullptr, 1, nullptr, false); }, tables},
      {[] { VorTableRemoveIndexByID(nullptr, 1, kVorNullTag, false, 0); }, tables},
      {[&] { VorTableIterator(nullptr, iterator, nullptr, true); }, tables},
      {[&] { VorClassIterator(iterator, nullptr, 0, 0, 0, 0x82); }, tables},
  };
  for (const auto& call : calls) EXPECT_EQ(VorFailureMessage(call.first), call.second);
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
