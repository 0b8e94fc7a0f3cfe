// The library's classes registered at start-up: each once, sorted, found
// by ID and by name, and gone again at shut-down.
#include "Source/Linux/Alone/LinuxClasses.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Source/Linux/Alone/LinuxMain.h"
#include "database/catalogue/VorMetaClassTable.h"
#include "objects/VorPersist.h"
#include "query/VorKeyClasses.h"
#include "runtime/VorEnvironmentSeams.h"
#include "values/blobs/VorBlobStringKey.h"

namespace {

// Fetches the pointer anew on each call, because shut-down turns it into null and a copy kept
// across a restart would be stale.
const CVorMetaClassTable* Global() { return CVorMetaClassBase::GetGlobalMetaClassTable(); }

// The node classes the typed index families register beside the list.
constexpr VorClassID kTypedNodeClasses[] = {0x81500080u, 0x81560080u, 0x81580080u, 0x815A0080u, 0x815E0080u,
                                            0x81640080u, 0x81680080u, 0x816C0080u, 0x81E00080u, 0x81940080u,
                                            0x819C0080u, 0x81B40080u};
// Comes to 12, taken from the array itself, so a node class added there also raises the totals
// expected below.
constexpr std::size_t kTypedNodeCount = sizeof kTypedNodeClasses / sizeof kTypedNodeClasses[0];

TEST(LinuxClasses, EveryLibraryClassIsRegisteredOnceInASortedTable) {
  const CVorMetaClassTable* table = Global();
  ASSERT_NE(table, nullptr);
  EXPECT_FALSE(table->isPending());
  std::vector<VorLibraryClass> rows = VorLibraryClasses();
  // A multiset keeps duplicates, so a class registered twice gives a count of 2 below, where a
  // plain set would hide it.
  std::multiset<VorClassID> registered;
  for (VorLong i = 0; i < table->getCount(); ++i) {
    registered.insert(table->entry(i).fMeta->classID());
    // Entry 0 has no predecessor. The strict comparison rejects an equal neighbour as well as a
    // wrong order.
    if (i > 0) {
      EXPECT_LT(table->entry(i - 1).fMeta->classID(), table->entry(i).fMeta->classID());
    }
  }
  // An exact total also catches a class that no list names: 100 rows, for example, must give 100 +
  // 1 + 12 = 113 entries.
  EXPECT_EQ(registered.size(), rows.size() + 1 + kTypedNodeCount);  // and the persistent base
  for (VorClassID id : kTypedNodeClasses) EXPECT_EQ(registered.count(id), 1u) << std::hex << id;
  EXPECT_EQ(registered.count(kVorPersistID), 1u);
  for (const VorLibraryClass& row : rows) {
    EXPECT_EQ(registered.count(row.classID), 1u) << row.name;
    CVorMetaClassBase* meta = CVorMetaClassBase::FindByID(row.classID);
    ASSERT_NE(meta, nullptr) << row.name;
    EXPECT_STREQ(meta->getName(), row.name);
    // Compares record addresses, so both lookups must reach the very same record and not just one
    // with an equal name.
    EXPECT_EQ(CVorMetaClassBase::FindByName(row.name), meta);
    EXPECT_EQ(meta->getFactory(), row.factory) << row.name;
  }
  // Every key class of the keys' own list is among them.
  std::size_t keyCount = 0;
  const VorKeyClass* keys = VorKeyClasses(&keyCount);
  for (std::size_t i = 0; i < keyCount; ++i) EXPECT_EQ(registered.count(keys[i].classID), 1u) << keys[i].name;
  // And so is every blob string key, under its parent.
  const VorKeyClass* blobKeys = VorBlobKeyClasses(&keyCount);
  // Fatal because the loop below knows just two expected IDs, picked by position; a third key
  // would be checked against the second ID.
  ASSERT_EQ(keyCount, 2u);
  for (std::size_t i = 0; i < keyCount; ++i) {
    EXPECT_EQ(registered.count(blobKeys[i].classID), 1u) << blobKeys[i].name;
    CVorMetaClassBase* meta = CVorMetaClassBase::FindByName(blobKeys[i].name);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->classID(), i == 0 ? 0x82980000u : 0x82B80000u);
  }
}

TEST(LinuxClasses, ThePersistentBaseSharesItsRecordWithClassesWithoutMembers) {
  CVorMetaClassBase* persist = CVorMetaClassBase::GetMetaClass(kVorPersistID);
  EXPECT_STREQ(persist->getName(), "CVorPersist");
  EXPECT_EQ(persist->getFactory(), nullptr);
  EXPECT_EQ(persist->getIndexCount(), 1);
  EXPECT_EQ(persist->getMemberListVariable(), &CVorMetaClassBase::FNoMembers);
  // Without this check the next comparison would also pass if both pointers were null.
  ASSERT_NE(CVorPersistBase::FMembers, nullptr);
  EXPECT_EQ(CVorMetaClassBase::FNoMembers, CVorPersistBase::FMembers);
  EXPECT_NE(persist->getMember(0x5AC10000u), nullptr);  // "Identity"
  CVorMetaClassBase* longKey = CVorMetaClassBase::FindByName("CVorLongKey");
  ASSERT_NE(longKey, nullptr);
  EXPECT_EQ(longKey->classID(), 0x825A0000u);
  EXPECT_EQ(longKey->getSuperCount(), 0);  // a key class keeps no superclass
  CVorMetaClassBase* file = CVorMetaClassBase::FindByName("CVorFileLocation");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->isA(0xC6000027u));
  EXPECT_EQ(file->getKeyManager(), &CVorPersistBase::KeyManager);
  CVorSwizzler made;
  // The new object comes back through the swizzler passed in, which is why the result is read from
  // there.
  CVorMetaClassBase::GetObject(made, 0xC6000028u, nullptr);
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(VorGetEnvironmentSeams().unregisterAllMetaClasses, &CVorMetaClassBase::UnregisterAll);
}

// The restart comes before the first fatal assertion, so even a failing run leaves the registry to
// be built again for later tests in this process.
TEST(LinuxClasses, ShutDownEndsTheRegistryAndStartUpBuildsItAgain) {
  VorLinuxMainStaticExit();
  EXPECT_EQ(Global(), nullptr);
  EXPECT_EQ(VorGetEnvironmentSeams().unregisterAllMetaClasses, nullptr);
  VorLinuxMainStaticInit();
  ASSERT_NE(Global(), nullptr);
  // The same sum as in the first test: entries left over from before the shut-down, or registered
  // twice, would make the count too high.
  EXPECT_EQ(Global()->getCount(), VorLong(VorLibraryClasses().size() + 1 + kTypedNodeCount));
  EXPECT_NE(CVorMetaClassBase::FindByID(0x825A2964u), nullptr);
  // This ID is from kTypedNodeClasses, so the restart must also bring back classes that are
  // registered outside the library list.
  EXPECT_NE(CVorMetaClassBase::FindByID(0x815A0080u), nullptr);
}

}  // namespace
