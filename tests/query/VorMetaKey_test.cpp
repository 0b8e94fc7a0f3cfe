// The class-selection key: its relation to the metaclasses of a table,
// for each selection rule, and its copies.
#include "query/VorMetaKey.h"

#include <gtest/gtest.h>

#include <set>

#include "objects/VorMetaClass.h"
#include "tests/database/support/VorTestMetaTable.h"

namespace {

void Make(CVorSwizzler& result) { result = new CVorRefCnt; }

class VorMetaKeyTest : public ::testing::Test {
 public:
  // Counted references may throw from their release, as every one may.
  ~VorMetaKeyTest() noexcept override {}

 protected:
  void SetUp() override {
    own.make(0x100, kVorPersistID, "App", &Make);
    own.make(0x200, 0x100, "AppChild");  // no factory
    own.make(0x300, kVorPersistID, "Other", &Make);
    own.make(0xC5000001u, kVorPersistID, "Dynamic", &Make);
    own.make(kVorPersistID, 0, "CVorPersist");
    own.make(0x81000080u, kVorPersistID, "CVorInode", &Make);
    own.make(0x815A0097u, kVorPersistID, "CVorIDIndex", &Make);
    own.make(0x82000000u, 0, "CVorKey");
    own.make(0x825A0000u, 0x82000000u, "CVorLongKey", &Make);
    own.make(0x825A236Cu, 0x82000000u, "CVorClassKey", &Make);
    own.make(0x825A2964u, 0x825A0000u, "CVorIDKey", &Make);
    own.make(0x825E0000u, 0x82000000u, "CVorLongLongKey", &Make);
    own.make(0x82580000u, 0x82000000u, "CVorULongKey", &Make);
    own.make(0x83000001u, 0, "AnIterator", &Make);
    own.table->sortMetaClasses();
  }
  // The class IDs whose entries the key matches.
  std::set<VorClassID> matches(const CVorMetaKey& key) const {
    std::set<VorClassID> found;
    const CVorMetaClassTable* table = own.table.get();
    for (VorLong i = 0; i < table->getCount(); ++i) {
      VorLong side = -1;
      VorLong answer = key.compare(table, i, &side);
      EXPECT_EQ(answer, side);
      if (answer == 2) found.insert(table->entry(i).fMeta->classID());
    }
    return found;
  }
  static CVorMetaKey Key(VorULong selection, VorClassID classID, VorULong mask, VorULong family) {
    CVorMetaKey key(classID);
    key.setFlag(kVorKeyNoValue, false);
    key.setSelection(selection);
    key.setTypeMask(mask);
    key.setFamily(family);
    return key;
  }

  CVorTestMetaTable own;
};

const std::set<VorClassID> kApplication = {0x100, 0x200, 0x300, 0xC5000001u};

TEST_F(VorMetaKeyTest, ANewKeyMatchesEveryCandidate) {
  CVorMetaKey key(0);
  EXPECT_TRUE(key.hasFlag(kVorKeyNoValue));
  EXPECT_EQ(key.getTag(), kVorMetaEntryTag);
  EXPECT_EQ(key.getSelection(), kVorMetaKeyDomain);
  EXPECT_EQ(matches(key).size(), std::size_t(own.table->getCount()));
}

TEST_F(VorMetaKeyTest, TheApplicationDomainSelectsApplicationClasses) {
  EXPECT_EQ(matches(Key(kVorMetaKeyDomain, 0, 0, 0)), kApplication);
  // A class given without subclasses-only: still every application class.
  EXPECT_EQ(matches(Key(kVorMetaKeyDomain, 0x100, 0, 0)), kApplication);
  // Subclasses only: the class and those that derive from it.
  EXPECT_EQ(matches(Key(kVorMetaKeyDomain | kVorMetaKeySubclassesOnly, 0x100, 0, 0)),
            (std::set<VorClassID>{0x100, 0x200}));
  // The factory rule leaves out application classes without a factory.
  EXPECT_EQ(matches(Key(kVorMetaKeyDomain | kVorMetaKeyFactoryRule, 0, 0, 0)),
            (std::set<VorClassID>{0x100, 0x300, 0xC5000001u, 0x81000080u, 0x815A0097u, 0x825A0000u,
                                  0x825A236Cu, 0x825A2964u, 0x825E0000u, 0x82580000u, 0x83000001u}));
  // No application classes: only the key's own class.
  EXPECT_EQ(matches(Key(kVorMetaKeyDomain | kVorMetaKeyNoApplication, 0x300, 0, 0)),
            (std::set<VorClassID>{0x300}));
}

TEST_F(VorMetaKeyTest, FamiliesAreSelectedByTopByteAndTypeMask) {
  EXPECT_EQ(matches(Key(0, 0, 0x5A, 0x82)),
            (std::set<VorClassID>{0x825A0000u, 0x825A236Cu, 0x825A2964u, 0x825E0000u}));
  EXPECT_EQ(matches(Key(0, 0, 0, 0x81)), (std::set<VorClassID>{0x81000080u, 0x815A0097u}));
  EXPECT_EQ(matches(Key(0, 0, 0, 0x83)), (std::set<VorClassID>{0x83000001u}));
  EXPECT_EQ(matches(Key(0, 0, 0, 0xC5)), (std::set<VorClassID>{0xC5000001u}));
  EXPECT_EQ(matches(Key(0, 0, 0x5A, 0x84)), (std::set<VorClassID>{}));
  // No family outside the domain: nothing but the key's own class.
  EXPECT_EQ(matches(Key(0, 0x200, 0, 0)), (std::set<VorClassID>{0x200}));
  // An application class never belongs to a family, even with its top byte.
  EXPECT_EQ(matches(Key(0, 0, 0, 0x00)), (std::set<VorClassID>{}));
}

TEST_F(VorMetaKeyTest, CopiesKeepTheSelection) {
  CVorMetaKey key = Key(kVorMetaKeyDomain | kVorMetaKeySubclassesOnly, 0x100, 0x5A, 0x82);
  TVorSwizzler<CVorKey> copy(key.clone());
  auto* same = dynamic_cast<CVorMetaKey*>(copy.get());
  ASSERT_NE(same, nullptr);
  EXPECT_EQ(same->getSelection(), key.getSelection());
  EXPECT_EQ(same->getClassID(), 0x100u);
  EXPECT_EQ(same->getTypeMask(), 0x5Au);
  EXPECT_EQ(same->getFamily(), 0x82u);
  EXPECT_EQ(same->getTag(), kVorMetaEntryTag);
  EXPECT_EQ(matches(*same), matches(key));
  TVorSwizzler<CVorKey> another(key.getAnother());
  auto* fresh = dynamic_cast<CVorMetaKey*>(another.get());
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->getClassID(), 0u);
  EXPECT_TRUE(fresh->hasFlag(kVorKeyNoValue));
  EXPECT_EQ(key.getValuePtr(0x5A), nullptr);
}

TEST_F(VorMetaKeyTest, AnObjectIsNoCandidate) {
  CVorMetaKey key = Key(kVorMetaKeyDomain, 0, 0, 0);
  CVorPersist object;
  VorLong side = -1;
  EXPECT_EQ(key.compare(&object, -1, &side), 0);
  EXPECT_EQ(side, 0);
}

}  // namespace
