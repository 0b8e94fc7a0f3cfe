// Gates: a change gate keeps its object busy for its scope and reports it
// changed at the end; other gates only remember what a search showed them.
#include "objects/VorPersistGate.h"

#include <gtest/gtest.h>

#include "tests/objects/support/VorObjectTestSupport.h"

namespace {

class VorPersistGateTest : public VorObjectsTest {
 protected:
  // A stored, held object of the test database.
  CVorPersist* Stored(TVorSwizzler<CVorPersist>& holder) {
    holder = new CVorPersist;
    holder->setParent(&database);
    holder->setMark(64);
    return holder.get();
  }
  size_t Reports() const { return database.changes.size(); }
};

TEST_F(VorPersistGateTest, AChangeGateHoldsTheObjectBusyAndReportsItChangedOnce) {
  TVorSwizzler<CVorPersist> holder;
  CVorPersist* object = Stored(holder);
  {
    CVorPersistGate gate(object, kVorGateChange);
    EXPECT_TRUE(object->isBusy());
    EXPECT_EQ(Reports(), 0u);
  }
  EXPECT_FALSE(object->isBusy());
  ASSERT_EQ(Reports(), 1u);
  EXPECT_EQ(database.changes[0].second, kVorChanged);
}

TEST_F(VorPersistGateTest, NestedChangeGatesLeaveTheOuterBusyMarkAlone) {
  TVorSwizzler<CVorPersist> holder;
  CVorPersist* object = Stored(holder);
  object->setBusy(true);
  {
    CVorPersistGate gate(object, kVorGateChange);
  }
  EXPECT_TRUE(object->isBusy());
  EXPECT_EQ(Reports(), 1u);  // reported all the same
  object->setBusy(false);
  {
    CVorPersistGate outer(object, kVorGateChange);
    {
      CVorPersistGate inner(object, kVorGateChange);
    }
    EXPECT_TRUE(object->isBusy());
  }
  EXPECT_FALSE(object->isBusy());
}

TEST_F(VorPersistGateTest, SearchGatesNeverTouchFlagsOrReportChanges) {
  TVorSwizzler<CVorPersist> holder;
  CVorPersist* object = Stored(holder);
  VorUShort flags = object->getFlags();
  for (VorLong type : {VorLong(kVorGateFind), VorLong(kVorGateSearch)}) {
    CVorPersistGate gate(object, type);
    EXPECT_EQ(gate.getObject(), object);
    EXPECT_EQ(object->getFlags(), flags);
  }
  EXPECT_EQ(object->getFlags(), flags);
  EXPECT_EQ(Reports(), 0u);
}

TEST_F(VorPersistGateTest, TestAndReadTakeWhatTheSearchHolds) {
  TVorSwizzler<CVorPersist> holder;
  CVorPersist* object = Stored(holder);
  CVorPersistGate gate(kVorGateSearch);
  CVorSwizzler empty;
  EXPECT_FALSE(gate.test(nullptr, 0, empty));
  EXPECT_EQ(gate.getObject(), nullptr);
  EXPECT_FALSE(gate.needsPurging(nullptr, 0, empty));
  CVorSwizzler candidate(object);
  EXPECT_TRUE(gate.test(nullptr, 3, candidate));
  EXPECT_EQ(gate.getObject(), object);
  EXPECT_TRUE(gate.needsPurging(nullptr, 0, candidate));

  CVorSwizzler result;
  gate.read(result, object);
  EXPECT_EQ(result.get(), object);
  EXPECT_EQ(object->getRefCount(), 3);
  gate.read(result, object);  // already held: the count stays
  EXPECT_EQ(object->getRefCount(), 3);
  gate.read(result, nullptr);  // null empties the reference, keeps the gate's object
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(gate.getObject(), object);
}

TEST_F(VorPersistGateTest, ARetakenChangeGateFirstEndsTheBusyMarkOfItsFormerObject) {
  TVorSwizzler<CVorPersist> first, second;
  CVorPersist* a = Stored(first);
  CVorPersist* b = Stored(second);
  {
    CVorPersistGate gate(kVorGateChange);
    CVorSwizzler candidate(a);
    gate.test(nullptr, 0, candidate);
    EXPECT_TRUE(a->isBusy());
    gate.test(nullptr, 0, candidate);  // the same one again changes nothing
    EXPECT_TRUE(a->isBusy());
    candidate = b;
    gate.test(nullptr, 0, candidate);
    EXPECT_FALSE(a->isBusy());  // no longer the gate's object
    EXPECT_TRUE(b->isBusy());
  }
  EXPECT_FALSE(a->isBusy());
  EXPECT_FALSE(b->isBusy());
  // Only the object the gate held at its end is reported.
  ASSERT_EQ(Reports(), 1u);
  EXPECT_EQ(database.changes[0].first, b);
}

TEST_F(VorPersistGateTest, AGateEndsAlsoWhenAnExceptionPasses) {
  database.applyChanges = false;  // every end reaches the database
  TVorSwizzler<CVorPersist> holder;
  CVorPersist* object = Stored(holder);
  try {
    CVorPersistGate gate(object, kVorGateChange);
    throw int(-3);
  } catch (int) {
  }
  EXPECT_FALSE(object->isBusy());
  EXPECT_EQ(Reports(), 1u);

  // A report that fails while an exception passes is dropped, not thrown
  // a second time.
  VorGetDatabaseSeams().objectChanged = [](CVorDatabase*, CVorPersistBase*, unsigned char) {
    throw int(-3);
  };
  bool caught = false;
  try {
    CVorPersistGate gate(object, kVorGateChange);
    throw int(-3);
  } catch (int) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  EXPECT_FALSE(object->isBusy());
  // Without an exception in flight the report's failure reaches the caller.
  EXPECT_THROW({ CVorPersistGate gate(object, kVorGateChange); }, int);
  EXPECT_FALSE(object->isBusy());

  // A change gate counts the exceptions in flight from when it takes its
  // object: one made empty and given its object later drops the failing
  // report of an exception that passes afterwards...
  caught = false;
  try {
    CVorPersistGate gate(kVorGateChange);
    gate.take(object);
    throw int(-3);
  } catch (int) {
    caught = true;
  }
  EXPECT_TRUE(caught);
  EXPECT_FALSE(object->isBusy());
  // ...while one that works inside a destructor run by a passing exception
  // lets its own report's failure reach that destructor's code.
  struct Cleanup {
    CVorPersist* object;
    bool* reached;
    ~Cleanup() {
      try {
        CVorPersistGate gate(kVorGateChange);
        gate.take(object);
      } catch (int) {
        *reached = true;
      }
    }
  };
  bool reached = false;
  try {
    Cleanup cleanup{object, &reached};
    throw int(-3);
  } catch (int) {
  }
  EXPECT_TRUE(reached);
  EXPECT_FALSE(object->isBusy());
}

}  // namespace
