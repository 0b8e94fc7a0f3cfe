// Tests of the counted reference: counts follow the holders, the last
// release destroys, and assign() takes the new object before it lets the old
// one go.
#include "runtime/VorSwizzler.h"

#include <gtest/gtest.h>

namespace {

class Counted : public CVorRefCnt {
 public:
  explicit Counted(int* deleted = nullptr) : fDeleted(deleted) {}
  ~Counted() override {
    if (fDeleted != nullptr) ++*fDeleted;
  }
  int* fDeleted;
  TVorSwizzler<Counted> fChild;
  int fValue = 42;
};

// CVorRefCnt is not the first base: typed access must adjust the pointer.
// (Its destructor lets exceptions pass, as a base of counted classes must.)
struct Padding {
  virtual ~Padding() noexcept(false) {}
  long fPad[3] = {1, 2, 3};
};
class Mixed : public Padding, public Counted {
 public:
  using Counted::Counted;
};

// A class that keeps its objects alive and counts destruct() calls, as
// pooled classes replace destruct().
class Recorded : public CVorRefCnt {
 public:
  void destruct() const override { ++fDestructs; }
  mutable int fDestructs = 0;
};

TEST(SwizzlerTest, IsOnePointer) {
  EXPECT_EQ(sizeof(CVorSwizzler), sizeof(void*));
  EXPECT_EQ(sizeof(TVorSwizzler<Counted>), sizeof(void*));
}

TEST(SwizzlerTest, ConstructionCopyAndDestructionFollowTheCount) {
  int deleted = 0;
  Counted* object = new Counted(&deleted);
  {
    TVorSwizzler<Counted> empty;
    EXPECT_EQ(empty.get(), nullptr);
    EXPECT_FALSE(empty);
    TVorSwizzler<Counted> first(object);
    EXPECT_EQ(object->getRefCount(), 1);
    {
      TVorSwizzler<Counted> copy(first);
      CVorSwizzler untyped(object);
      EXPECT_EQ(object->getRefCount(), 3);
      EXPECT_EQ(copy.get(), object);
      EXPECT_EQ(untyped.get(), object);
    }
    EXPECT_EQ(object->getRefCount(), 1);
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 1) << "the last release destroys";
}

TEST(SwizzlerTest, AssigningTheHeldObjectChangesNothing) {
  int deleted = 0;
  TVorSwizzler<Counted> holder(new Counted(&deleted));
  Counted* object = holder;
  holder = object;
  holder.assign(object);
  holder = holder;
  EXPECT_EQ(object->getRefCount(), 1);
  EXPECT_EQ(deleted, 0);
}

TEST(SwizzlerTest, AssignTakesTheNewObjectBeforeReleasingTheOld) {
  int deleted = 0;
  TVorSwizzler<Counted> holder(new Counted(&deleted));
  holder->fChild = new Counted(&deleted);
  Counted* child = holder->fChild;
  // The child's only holder is the parent, which this assignment destroys.
  holder = child;
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(holder.get(), child);
  EXPECT_EQ(child->getRefCount(), 1);
  EXPECT_EQ(holder->fValue, 42);
}

TEST(SwizzlerTest, ReleaseCallsDestructAtZeroOrBelow) {
  Recorded object;
  {
    CVorSwizzler holder(&object);
    TVorSwizzler<Recorded> other(&object);
    other = nullptr;
    EXPECT_EQ(object.fDestructs, 0);
  }
  EXPECT_EQ(object.fDestructs, 1);
  EXPECT_EQ(object.getRefCount(), 0);
  object.setRefCount(-1);  // a count already below zero
  {
    CVorSwizzler holder(&object);  // -1 + 1 = 0
  }
  EXPECT_EQ(object.fDestructs, 2) << "released to -1: still destructed";
}

TEST(SwizzlerTest, TypedAccessAndComparisons) {
  int deleted = 0;
  Mixed* object = new Mixed(&deleted);
  TVorSwizzler<Mixed> holder(object);
  Mixed* raw = holder;
  EXPECT_EQ(raw, object);
  EXPECT_EQ(holder.get(), object);
  EXPECT_EQ(holder->fValue, 42);
  EXPECT_EQ(holder->fPad[2], 3);
  EXPECT_TRUE(holder == object);
  EXPECT_FALSE(holder != object);
  EXPECT_TRUE(holder != nullptr);
  EXPECT_TRUE(holder);
  EXPECT_FALSE(!holder);

  // The untyped view points at the counted part of the same object.
  const CVorSwizzler& untyped = holder;
  EXPECT_EQ(untyped.get(), static_cast<CVorRefCnt*>(object));
  TVorSwizzler<Counted> asBase(object);
  EXPECT_EQ(asBase.get(), static_cast<Counted*>(object));
  EXPECT_EQ(object->getRefCount(), 2);

  TVorSwizzler<Mixed> other;
  other = holder;
  EXPECT_EQ(object->getRefCount(), 3);
  other = nullptr;
  asBase = nullptr;
  holder = nullptr;
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(holder == nullptr);
  const Mixed* constObject = nullptr;
  EXPECT_TRUE(holder == constObject);
  EXPECT_FALSE(holder != constObject);
}

}  // namespace
