// Class iterators: walks over a metaclass table that hand out metaclasses,
// the family iterators over the registered library classes, and a domain
// iterator over a database's own table.
#include "database/catalogue/VorClassIterator.h"

#include <gtest/gtest.h>

#include <vector>

#include "database/catalogue/VorMetaClassTable.h"
#include "objects/VorMetaClass.h"
#include "query/VorMetaKey.h"
#include "tests/database/support/VorTestMetaTable.h"

namespace {

void Make(CVorSwizzler& result) { result = new CVorRefCnt; }

// The class IDs an iterator hands out, in its order.
std::vector<VorClassID> Walk(CVorIterator* iterator) {
  std::vector<VorClassID> ids;
  CVorSwizzler object;
  for (iterator->currentObject(object); object != nullptr; iterator->nextObject(object)) {
    auto* meta = dynamic_cast<CVorMetaClass*>(object.get());
    EXPECT_NE(meta, nullptr);
    if (meta == nullptr) break;
    ids.push_back(meta->classID());
  }
  return ids;
}

class VorClassIteratorTest : public ::testing::Test {
 public:
  // Counted references may throw from their release, as every one may.
  ~VorClassIteratorTest() noexcept override {}

 protected:
  void SetUp() override {
    own.make(0x300, kVorPersistID, "Three", &Make);
    own.make(0x100, kVorPersistID, "One", &Make);
    own.make(0x200, 0x100, "Two");
    own.make(0xC5000001u, kVorPersistID, "Dynamic", &Make);
    own.make(kVorPersistID, 0, "CVorPersist");
    own.make(0x81000080u, kVorPersistID, "CVorInode", &Make);
    own.make(0x825A0000u, 0x82000000u, "CVorLongKey", &Make);
    own.table->sortMetaClasses();
  }
  CVorTestMetaTable own;
};

TEST_F(VorClassIteratorTest, ATableWalksBothWaysOverTheMatches) {
  TVorSwizzler<CVorIterator> iterator;
  own.table->getIterator(iterator, nullptr, true);
  ASSERT_NE(iterator, nullptr);
  EXPECT_EQ(Walk(iterator), (std::vector<VorClassID>{0x100, 0x200, 0x300, kVorPersistID, 0x81000080u,
                                                      0x825A0000u, 0xC5000001u}));
  // Keys are counted: the iterator holds the one it is given.
  TVorSwizzler<CVorMetaKey> family(new CVorMetaKey(0));
  family->setFlag(kVorKeyNoValue, false);
  family->setSelection(0);
  family->setFamily(0x81);
  own.table->getIterator(iterator, family, true);
  EXPECT_EQ(Walk(iterator), (std::vector<VorClassID>{0x81000080u}));
  TVorSwizzler<CVorMetaKey> domain(new CVorMetaKey(0));
  domain->setFlag(kVorKeyNoValue, false);
  own.table->getIterator(iterator, domain, false);
  EXPECT_EQ(Walk(iterator), (std::vector<VorClassID>{0xC5000001u, 0x300, 0x200, 0x100}));
  iterator = nullptr;
  EXPECT_EQ(own.table->getFirstIterator(), nullptr);  // it left the table's list
}

TEST_F(VorClassIteratorTest, TheDomainIteratorOfADatabaseVisitsItsApplicationClasses) {
  TVorSwizzler<CVorIterator> iterator;
  CVorMetaClassBase::GetDomainIterator(iterator, 0, false, false, own.database());
  EXPECT_EQ(Walk(iterator), (std::vector<VorClassID>{0x100, 0x200, 0x300, 0xC5000001u}));
  CVorMetaClassBase::GetDomainIterator(iterator, own.database(), 0x100, true, false);
  EXPECT_EQ(Walk(iterator), (std::vector<VorClassID>{0x100, 0x200}));
  CVorMetaClassBase::GetDynaIterator(iterator, own.database());
  EXPECT_EQ(Walk(iterator), (std::vector<VorClassID>{0xC5000001u}));
  CVorMetaClassBase::GetIndexIterator(iterator, 0, own.database());
  EXPECT_EQ(Walk(iterator), (std::vector<VorClassID>{0x81000080u}));
}

TEST(VorClassIterators, TheFamiliesOfTheLibraryClasses) {
  TVorSwizzler<CVorIterator> iterator;
  CVorMetaClassBase::GetKeyIterator(iterator, 0x5A, nullptr);
  EXPECT_EQ(Walk(iterator), (std::vector<VorClassID>{0x825A0000u, 0x825A236Cu, 0x825A2964u, 0x825E0000u}));
  CVorMetaClassBase::GetAttributeIterator(iterator, 0, nullptr);
  EXPECT_TRUE(Walk(iterator).empty());
  CVorMetaClassBase::GetDomainIterator(iterator, 0, false, false, nullptr);
  // The library registers no application class; only the case-insensitive
  // string key has an ID ('strc') in that range.
  EXPECT_EQ(Walk(iterator), (std::vector<VorClassID>{0x73747263u}));
  CVorMetaClassBase::GetKeyIterator(iterator, 0, nullptr);
  std::vector<VorClassID> keys = Walk(iterator);
  EXPECT_EQ(keys.size(), 26u);  // with the wildcard key and the two blob string keys
  for (VorClassID id : keys) EXPECT_EQ(id >> 24, 0x82u);
}

}  // namespace
