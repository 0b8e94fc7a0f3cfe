// Tests of the container-location member's fill: the field follows the
// database the source object lives in, seen from the parent's database.
#include "database/locations/VorLocationSwizzlerMember.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

// An owner of one one-word location field.
class Holder : public CVorPersist {
 public:
  TVorOddIDSwizzler<CVorContainerLocation> fWhere;
};

TEST(VorLocationSwizzlerMember, FillEmptiesTheFieldForTheSameDatabaseOrNone) {
  VorTestDatabase here;
  TVorContainerLocationSwizzlerMember member(VorFieldOffset(&Holder::fWhere), 0x30C06C63u, "Where");
  EXPECT_EQ(member.getDataType(), 0x30C0);

  struct Case {
    const char* name;
    VorTestDatabase* sourceDatabase;  // null: the source is in no database
  };
  for (const Case& c : {Case{"same database", &here}, Case{"source in no database", nullptr}}) {
    SCOPED_TRACE(c.name);
    TVorSwizzler<Holder> owner(new Holder);
    owner->setParent(&here);
    owner->fWhere.setObject(VorObjectID(41), nullptr);
    TVorSwizzler<Holder> source(new Holder);
    if (c.sourceDatabase != nullptr) source->setParent(c.sourceDatabase);
    member.fill(owner.get(), owner.get(), static_cast<CVorPersistBase*>(source.get()));
    EXPECT_TRUE(!owner->fWhere);
    EXPECT_EQ(owner->fWhere.getID(), 0);
  }
  // Another database: its location's local equivalent, tested with real
  // database files (database/VorLocalEquivalents_test.cpp).
}

}  // namespace
