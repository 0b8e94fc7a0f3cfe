// VorTypedTreeFixtureSupport.h: a fixture of one tree of real typed leaves
// under the real tree code, its objects VorTypedThing.
//
//   VorTypedTreeFixture  the tree-layer fixture (tests/trees/support/
//                     VorTreeTestSupport.h) with a tree of the typed index
//                     class a test names, ordered on one tag (installed as
//                     the current order for the whole test); `things` holds
//                     the objects the test made, `reload` commits the tree
//                     and drops it from memory.
#ifndef VOR_TESTS_TYPED_SUPPORT_VORTYPEDTREETESTSUPPORT_H
#define VOR_TESTS_TYPED_SUPPORT_VORTYPEDTREETESTSUPPORT_H

#include <map>
#include <memory>
#include <vector>

#include "objects/VorMetaClass.h"
#include "tests/trees/support/VorTreeTestSupport.h"
#include "typed/support/VorTypedTestSupport.h"

class VorTypedTreeFixture : public VorTreesTest {
 public:
  ~VorTypedTreeFixture() noexcept override {}

 protected:
  // Builds the fixture for a tree of `treeClassID` ordered on `tag`.
  void SetUpTree(VorClassID treeClassID, VorTag tag) {
    VorTreesTest::SetUp();
    installKeys();
    if (VorTypedThing::FMembers == nullptr)
      VorTypedThing::FMembers = VorTypedThing::CreateMetadata(nullptr, kVorTypedThingID);
    CVorOrder order;
    order.addTag(tag);
    fSaved = CVorMetaClassBase::FSysOrder;
    CVorMetaClassBase::FSysOrder = order;
    file.stream.setFile(std::vector<uint8_t>(size_t(8) << 20, 0xEE));
    file.stream.setLengths(freeList.end, freeList.end);
    harness = std::make_unique<VorTreeHarness>(&database, database.handle(), treeClassID);
  }
  void TearDown() override {
    harness.reset();
    things.clear();
    CVorMetaClassBase::FSysOrder = fSaved;
    VorTreesTest::TearDown();
  }
  void reload() {
    ASSERT_LT(freeList.end, VorMark(8) << 20);
    file.stream.setLengths(freeList.end, freeList.end);
    harness->commit(&file.stream);
    harness->drop();
  }

  std::unique_ptr<VorTreeHarness> harness;
  std::map<VorObjectID, TVorSwizzler<VorTypedThing>> things;

 private:
  CVorOrder fSaved;
};

#endif  // VOR_TESTS_TYPED_SUPPORT_VORTYPEDTREETESTSUPPORT_H
