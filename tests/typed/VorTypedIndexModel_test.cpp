// Typed member indexes against a plain model: a class with a Long, a Double
// and a Guid index (the Long one inherited by a subclass) takes random adds,
// member changes, removes, commits and reopens; after every step each index
// is walked both ways and must hold exactly the (value, ID) pairs of a
// multimap ordered as the index orders them, and a key on each index finds
// an object of its value through that index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "objects/VorOrder.h"
#include "query/VorAndKey.h"
#include "query/VorReverseKey.h"
#include "query/VorStringKey.h"
#include "query/VorTypedKey.h"
#include "runtime/VorRecyclable.h"
#include "support/VorFailure.h"
#include "text/VorString.h"
#include "tests/support/VorLongRun.h"
#include "trees/VorIterator.h"
#include "types/VorGuid.h"
#include "typed/support/VorTypedTestSupport.h"

namespace {

constexpr VorTag kLongTag = VorTypedTag(0x5A);
constexpr VorTag kDoubleTag = VorTypedTag(0x68);
constexpr VorTag kGuidTag = VorTypedTag(0xE0);

// The index orders, as the typed keys order values: NaN above every number
// and equal to itself, -0.0 equal to +0.0; GUIDs by their DCE order.
int Order(VorLong a, VorLong b) { return a < b ? -1 : a > b ? 1 : 0; }
int Order(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) == std::isnan(b) ? 0 : std::isnan(a) ? 1 : -1;
  return a < b ? -1 : a > b ? 1 : 0;
}
int Order(const EVorGuid& a, const EVorGuid& b) {
  const int c = EVorGuid::dceGuidCompare(a, b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

template <class V>
struct ByIndexOrder {
  bool operator()(const std::pair<V, VorObjectID>& a, const std::pair<V, VorObjectID>& b) const {
    const int c = Order(a.first, b.first);
    return c != 0 ? c < 0 : a.second < b.second;
  }
};

template <class V>
using Model = std::multimap<std::pair<V, VorObjectID>, int, ByIndexOrder<V>>;

template <class V>
std::vector<VorObjectID> ModelIDs(const Model<V>& model) {
  std::vector<VorObjectID> ids;
  for (const auto& entry : model) ids.push_back(entry.first.second);
  return ids;
}

// Erases the pair of `id`, found by its value as the index finds it.
template <class V>
void Erase(Model<V>& model, const V& value, VorObjectID id) {
  auto at = model.find({value, id});
  ASSERT_NE(at, model.end()) << "the model lacks object " << id;
  model.erase(at);
}

EVorGuid Guid(unsigned pick) {
  EVorGuid guid;
  guid.Data1 = 0x10000000u * (pick % 3);  // the high field decides first
  guid.Data2 = VorUShort(pick % 5);
  guid.Data4[7] = uint8_t(pick);
  return guid;
}

const double kSpecialDoubles[] = {std::numeric_limits<double>::quiet_NaN(),
                                  -0.0,
                                  0.0,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  -1.5,
                                  2.25,
                                  1e300,
                                  -1e-300};

class VorTypedIndexModelTest : public VorTypedDatabaseTest {
 public:
  ~VorTypedIndexModelTest() noexcept override {}

 protected:
  void SetUp() override {
    VorTypedDatabaseTest::SetUp();
    Index(0x5A, kVorTypedThingID, true);
    Index(0x68, kVorTypedThingID, false);
    Index(0xE0, kVorTypedThingID, false);
    Create();
  }
  // An index of the class on the field of `code`, its subclasses sharing
  // it when `deep`.
  void Index(VorTypeCode code, VorClassID classID, bool deep) {
    CVorOrder order;
    order.addTag(VorTypedTag(code));
    CVorMetaClassBase::AddIndex(classID,
                                new CVorIndex(0x810000A0u | (VorClassID(code) << 16), classID, order), deep);
  }

  // The IDs of the class's objects in the order of `tag`, walked forward,
  // and the IDs walked backward, reversed.
  std::pair<std::vector<VorObjectID>, std::vector<VorObjectID>> WalkBoth(VorTag tag, VorClassID classID,
                                                                          bool deep) {
    std::pair<std::vector<VorObjectID>, std::vector<VorObjectID>> both;
    for (bool forward : {true, false}) {
      CVorOrder order;
      order.addTag(tag);
      TVorSwizzler<CVorIterator> iterator;
      db->getIterator(iterator, classID, deep, nullptr, &order, forward, 0, false);
      std::vector<VorObjectID>& ids = forward ? both.first : both.second;
      if (iterator == nullptr) {
        ADD_FAILURE() << "no iterator";
        return both;
      }
      CVorSwizzler object;
      for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object))
        ids.push_back(dynamic_cast<CVorPersistBase*>(object.get())->getID());
      if (!forward) std::reverse(ids.begin(), ids.end());
    }
    return both;
  }

  TVorSwizzler<VorTypedThing> Load(VorObjectID id) {
    CVorSwizzler slot;
    CVorPersistBase::FindByID(slot, db.get(), kVorTypedThingID, id, true, -1);
    return TVorSwizzler<VorTypedThing>(dynamic_cast<VorTypedThing*>(slot.get()));
  }

  // The object a key of `value` on `tag` finds in the class alone, and
  // whether the index choice took the class's index on `tag` for it.
  template <class T>
  TVorSwizzler<VorTypedThing> FindByKey(VorTag tag, const typename T::ValueType& value, bool* throughIndex) {
    TVorSwizzler<CVorKey> key(new TVorTypeKey<T>(tag, value));
    CVorOrder order;
    VorShort number = -1;
    bool scan = true;
    const VorClassID answer = CVorClass::GetOptimizerInfo(db.get(), kVorTypedThingID, key.get(), &order,
                                                          number, scan);
    *throughIndex = answer == kVorTypedThingID && !scan && number > 0 && order.getTag(0) == tag;
    CVorSwizzler found;
    db->findObject(found, kVorTypedThingID, false, key.get(), -1);
    return TVorSwizzler<VorTypedThing>(dynamic_cast<VorTypedThing*>(found.get()));
  }
};

struct Thing {
  VorClassID classID;
  VorLong longValue;
  double doubleValue;
  EVorGuid guid;
};

TEST_F(VorTypedIndexModelTest, RandomAddsChangesRemovesCommitsAndReopensMatchAMultimapPerIndex) {
  Model<VorLong> longs;  // both classes: the subclass shares the tree
  Model<double> doubles;  // the class's own objects only
  Model<EVorGuid> guids;
  std::map<VorObjectID, Thing> things;
  std::map<VorObjectID, TVorSwizzler<VorTypedThing>> held;
  std::mt19937 random(2025);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto anyDouble = [&]() {
    if (uniform(0, 2) == 0) return double(uniform(-30, 30)) / 4;
    return kSpecialDoubles[uniform(0, int(std::size(kSpecialDoubles)) - 1)];
  };
  auto pick = [&]() {
    auto at = things.begin();
    std::advance(at, uniform(0, int(things.size()) - 1));
    return at->first;
  };
  auto object = [&](VorObjectID id) {
    auto found = held.find(id);
    if (found != held.end()) return found->second;
    TVorSwizzler<VorTypedThing> loaded = Load(id);
    held[id] = loaded;
    return loaded;
  };
  auto enter = [&](VorObjectID id, const Thing& t) {
    longs.emplace(std::make_pair(t.longValue, id), 0);
    if (t.classID != kVorTypedThingID) return;
    doubles.emplace(std::make_pair(t.doubleValue, id), 0);
    guids.emplace(std::make_pair(t.guid, id), 0);
  };
  auto leave = [&](VorObjectID id, const Thing& t) {
    Erase(longs, t.longValue, id);
    if (t.classID != kVorTypedThingID) return;
    Erase(doubles, t.doubleValue, id);
    Erase(guids, t.guid, id);
  };
  std::map<std::string, int> seen;
  bool subclassEntered = false;
  const long steps = VorModelOperations(600);
  for (long step = 0; step < steps; ++step) {
    int op = uniform(0, 99);
    if (op < 45 && things.size() >= 250) op = 45;
    std::string what;
    if (op < 45 || things.empty()) {
      Thing t{uniform(0, 3) == 0 ? kVorTypedSubThingID : kVorTypedThingID, uniform(-25, 25), anyDouble(),
              Guid(unsigned(uniform(0, 40)))};
      TVorSwizzler<VorTypedThing> made(t.classID == kVorTypedSubThingID ? new VorTypedSubThing
                                                                         : new VorTypedThing);
      made->fLong = t.longValue;
      made->fDouble = t.doubleValue;
      made->fGuid = t.guid;
      db->addObject(made.get(), false, nullptr);
      things[made->getID()] = t;
      subclassEntered |= t.classID == kVorTypedSubThingID;
      held[made->getID()] = made;
      enter(made->getID(), t);
      what = "add";
    } else if (op < 75) {
      // A member change: out of the member's indexes, changed, back in;
      // every other change through setValue, which does the same.
      const VorObjectID id = pick();
      TVorSwizzler<VorTypedThing> target = object(id);
      ASSERT_NE(target, nullptr) << "step " << step << ": object " << id;
      Thing& t = things[id];
      leave(id, t);
      const int member = uniform(0, 2);
      const VorTag tag = member == 0 ? kLongTag : member == 1 ? kDoubleTag : kGuidTag;
      const bool explicitly = uniform(0, 1) == 0;
      if (member == 0) t.longValue = uniform(-25, 25);
      if (member == 1) t.doubleValue = anyDouble();
      if (member == 2) t.guid = Guid(unsigned(uniform(0, 40)));
      if (explicitly) {
        db->unindexObject(target.get(), tag);
        target->fLong = t.longValue;
        target->fDouble = t.doubleValue;
        target->fGuid = t.guid;
        target->setDirty(kVorChanged, nullptr);
        db->indexObject(target.get(), tag);
      } else if (member == 0) {
        ASSERT_TRUE(target->setValue(tag, 0x5A, &t.longValue));
      } else if (member == 1) {
        ASSERT_TRUE(target->setValue(tag, 0x68, &t.doubleValue));
      } else {
        ASSERT_TRUE(target->setValue(tag, 0xE0, &t.guid));
      }
      enter(id, t);
      what = explicitly ? "unindex, change, index" : "setValue";
    } else if (op < 90) {
      // A removal, most often of an object with a value that needs care
      // (NaN, a zero, an infinity): its entry must be found by its own key.
      VorObjectID id = pick();
      for (int tries = 0; tries < 4 && std::isfinite(things[id].doubleValue) && things[id].doubleValue != 0;
           ++tries)
        id = pick();
      TVorSwizzler<VorTypedThing> victim = object(id);
      ASSERT_NE(victim, nullptr) << "step " << step << ": object " << id;
      db->removeObject(victim.get(), false);
      leave(id, things[id]);
      const double d = things[id].doubleValue;
      if (things[id].classID == kVorTypedThingID) {
        if (std::isnan(d)) ++seen["NaN removed"];
        if (d == 0 && std::signbit(d)) ++seen["-0.0 removed"];
        if (d == 0 && !std::signbit(d)) ++seen["+0.0 removed"];
        if (std::isinf(d)) ++seen["infinity removed"];
      }
      things.erase(id);
      held.erase(id);
      what = "remove";
    } else if (op < 96) {
      Commit();
      what = "commit";
    } else {
      held.clear();
      Reopen();
      what = "reopen";
    }
    SCOPED_TRACE("step " + std::to_string(step) + " after " + what);

    auto both = WalkBoth(kLongTag, kVorTypedThingID, true);
    ASSERT_EQ(both.first, ModelIDs(longs));
    ASSERT_EQ(both.second, ModelIDs(longs));
    both = WalkBoth(kDoubleTag, kVorTypedThingID, false);
    ASSERT_EQ(both.first, ModelIDs(doubles));
    ASSERT_EQ(both.second, ModelIDs(doubles));
    both = WalkBoth(kGuidTag, kVorTypedThingID, false);
    ASSERT_EQ(both.first, ModelIDs(guids));
    ASSERT_EQ(both.second, ModelIDs(guids));
    // The subclass alone walks its part of the shared Long tree (once the
    // catalogue knows the subclass: a class it lacks has no index).
    if (!subclassEntered) continue;
    Model<VorLong> subOnly;
    for (const auto& [id, t] : things)
      if (t.classID == kVorTypedSubThingID) subOnly.emplace(std::make_pair(t.longValue, id), 0);
    ASSERT_EQ(WalkBoth(kLongTag, kVorTypedSubThingID, false).first, ModelIDs(subOnly));

    // A key of a value the model holds (or, at times, of one it lacks)
    // finds an object of that value through the index on its tag.
    if (step % 3 != 0) continue;
    bool throughIndex = false;
    const VorLong wantedLong = uniform(-26, 26);
    TVorSwizzler<VorTypedThing> found = FindByKey<PVorLongType>(kLongTag, wantedLong, &throughIndex);
    EXPECT_TRUE(throughIndex);
    bool present = false;
    for (const auto& [id, t] : things) present |= t.classID == kVorTypedThingID && t.longValue == wantedLong;
    ASSERT_EQ(found != nullptr, present) << "Long " << wantedLong;
    if (present) {
      EXPECT_EQ(found->fLong, wantedLong);
    }
    const double wantedDouble = anyDouble();
    found = FindByKey<PVorDoubleType>(kDoubleTag, wantedDouble, &throughIndex);
    EXPECT_TRUE(throughIndex);
    auto atDouble = doubles.lower_bound({wantedDouble, 0});
    present = atDouble != doubles.end() && Order(atDouble->first.first, wantedDouble) == 0;
    ASSERT_EQ(found != nullptr, present) << "Double " << wantedDouble;
    if (present) {
      EXPECT_EQ(Order(found->fDouble, wantedDouble), 0) << found->fDouble << " for " << wantedDouble;
    }
    const EVorGuid wantedGuid = Guid(unsigned(uniform(0, 41)));
    found = FindByKey<PVorGuidType>(kGuidTag, wantedGuid, &throughIndex);
    EXPECT_TRUE(throughIndex);
    auto at = guids.lower_bound({wantedGuid, 0});
    present = at != guids.end() && Order(at->first.first, wantedGuid) == 0;
    ASSERT_EQ(found != nullptr, present) << "Guid " << wantedGuid.Data1 << " " << wantedGuid.Data4[7];
    if (present) {
      EXPECT_EQ(std::memcmp(&found->fGuid, &wantedGuid, sizeof wantedGuid), 0);
    }
  }
  EXPECT_GT(longs.size(), 64u) << "the trees grew past two leaves";
  for (const char* kind : {"NaN removed", "-0.0 removed", "+0.0 removed", "infinity removed"})
    EXPECT_GT(seen[kind], 0) << kind;
}

}  // namespace

namespace {

// Every typed index class, the nine scalar ones and the three text ones,
// on one class at once. Each row names a field's type code and a pool of
// values in the order its index keeps them (ULong unsigned, LongLong as the
// unsigned pattern of its words, NaN above every number, texts by their bytes
// or code units); an object holds one pool position per field. After
// every random add, change, remove, commit, give-back of memory and
// reopen, each index walked both ways must hold the objects as a multimap
// of (position, ID) orders them.
struct TypedRow {
  const char* name;
  VorTypeCode code;
  int size;                                         // pool positions
  void (*set)(VorTypedThing& thing, int position);  // puts a pool value in the field
};

template <class T, size_t N>
void SetFrom(const T (&pool)[N], T& field, int position) {
  field = pool[size_t(position) % N];
}

const uint8_t kBooleans[] = {0, 1};
const VorShort kShorts[] = {-32768, -5, 0, 7, 32767};
const VorULong kULongs[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
const VorLong kLongs[] = {std::numeric_limits<VorLong>::min(), -1, 0, 1, std::numeric_limits<VorLong>::max()};
// In the unsigned pattern of the two words: the negative values last.
const EVorLongLong kLongLongs[] = {EVorLongLong(0, 0), EVorLongLong(0, 5), EVorLongLong(3, 1),
                                   EVorLongLong(-5, 0), EVorLongLong(-1, 0x7FFFFFFFu)};
const float kFloats[] = {-std::numeric_limits<float>::infinity(), -1.5f, 0.0f, 2.5f,
                         std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
const double kDoubles[] = {-std::numeric_limits<double>::infinity(), -1e300, 0.0, 1e300,
                           std::numeric_limits<double>::quiet_NaN()};
const VorLongDouble kLongDoubles[] = {-std::numeric_limits<double>::infinity(), -2.0, 0.0, 3.0,
                                      std::numeric_limits<double>::infinity()};
const char* const kTexts[] = {"", "a", "ab", "b", "ba", "qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq", "z"};
const char16_t* const kUnicodes[] = {u"", u"a", u"ab", u"b", u"\u00e9", u"\u4e2d"};

const TypedRow kTypedRows[] = {
    {"Boolean", 0x50, 2, [](VorTypedThing& t, int p) { SetFrom(kBooleans, t.fBoolean, p); }},
    {"Short", 0x56, 5, [](VorTypedThing& t, int p) { SetFrom(kShorts, t.fShort, p); }},
    {"ULong", 0x58, 5, [](VorTypedThing& t, int p) { SetFrom(kULongs, t.fULong, p); }},
    {"Long", 0x5A, 5, [](VorTypedThing& t, int p) { SetFrom(kLongs, t.fLong, p); }},
    {"LongLong", 0x5E, 5, [](VorTypedThing& t, int p) { SetFrom(kLongLongs, t.fLongLong, p); }},
    {"Float", 0x64, 6, [](VorTypedThing& t, int p) { SetFrom(kFloats, t.fFloat, p); }},
    {"Double", 0x68, 5, [](VorTypedThing& t, int p) { SetFrom(kDoubles, t.fDouble, p); }},
    {"LongDouble", 0x6C, 5, [](VorTypedThing& t, int p) { SetFrom(kLongDoubles, t.fLongDouble, p); }},
    {"Guid", 0xE0, 5,
     [](VorTypedThing& t, int p) {
       t.fGuid = EVorGuid();
       t.fGuid.Data1 = 0x01000000u * VorULong(p);
     }},
    {"String", 0x95, 7,
     [](VorTypedThing& t, int p) {
       std::memset(t.fString, 0, sizeof t.fString);
       std::strcpy(t.fString, kTexts[p]);
     }},
    {"Unicode", 0xB5, 6,
     [](VorTypedThing& t, int p) {
       std::memset(t.fUnicode, 0, sizeof t.fUnicode);
       for (int i = 0; kUnicodes[p][i] != 0; ++i) t.fUnicode[i] = kUnicodes[p][i];
     }},
    {"NativeString", 0x9C, 7, [](VorTypedThing& t, int p) { t.fNative = CVorString(kTexts[p]); }},
};
constexpr int kTypedRowCount = int(std::size(kTypedRows));

// A class keeps at most 8 indexes, its ID index among them: the rows run
// in two halves, six indexes at a time.
class VorEveryTypedIndexTest : public VorTypedIndexModelTest, public testing::WithParamInterface<int> {
 public:
  ~VorEveryTypedIndexTest() noexcept override {}

 protected:
  void SetUp() override {
    VorTypedDatabaseTest::SetUp();
    for (int r = first(); r < last(); ++r) VorTypedDatabaseTest::Index(kTypedRows[r].code, kVorTypedThingID);
    Create();
  }
  int first() const { return GetParam() * kTypedRowCount / 2; }
  int last() const { return (GetParam() + 1) * kTypedRowCount / 2; }
};

// An object's pool positions, one per row.
using Positions = std::vector<int>;

TEST_P(VorEveryTypedIndexTest, EachOfTheTwelveIndexesMatchesAModelThroughAddsChangesRemovesAndReopens) {
  std::vector<std::multimap<std::pair<int, VorObjectID>, int>> models(kTypedRowCount);
  std::map<VorObjectID, Positions> things;
  std::map<VorObjectID, TVorSwizzler<VorTypedThing>> held;
  std::mt19937 random(4101);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  auto object = [&](VorObjectID id) {
    auto found = held.find(id);
    if (found != held.end()) return found->second;
    TVorSwizzler<VorTypedThing> loaded = Load(id);
    held[id] = loaded;
    return loaded;
  };
  auto pick = [&]() {
    auto at = things.begin();
    std::advance(at, uniform(0, int(things.size()) - 1));
    return at->first;
  };
  const long steps = VorModelOperations(260);
  for (long step = 0; step < steps; ++step) {
    int op = uniform(0, 99);
    if (op < 50 && things.size() >= 120) op = 50;
    std::string what;
    if (op < 50 || things.empty()) {
      TVorSwizzler<VorTypedThing> made(new VorTypedThing);
      Positions positions;
      for (const TypedRow& row : kTypedRows) {
        positions.push_back(uniform(0, row.size - 1));
        row.set(*made.get(), positions.back());
      }
      db->addObject(made.get(), false, nullptr);
      for (int r = 0; r < kTypedRowCount; ++r) models[r].emplace(std::make_pair(positions[r], made->getID()), 0);
      things[made->getID()] = positions;
      held[made->getID()] = made;
      what = "add";
    } else if (op < 75) {
      const VorObjectID id = pick();
      TVorSwizzler<VorTypedThing> target = object(id);
      ASSERT_NE(target, nullptr) << "step " << step;
      const int r = uniform(0, kTypedRowCount - 1);
      const TypedRow& row = kTypedRows[r];
      const bool indexed = r >= first() && r < last();
      Positions& positions = things[id];
      const auto at = models[r].find({positions[r], id});
      ASSERT_NE(at, models[r].end());
      models[r].erase(at);
      positions[r] = uniform(0, row.size - 1);
      if (indexed) db->unindexObject(target.get(), VorTypedTag(row.code));
      row.set(*target.get(), positions[r]);
      target->setDirty(kVorChanged, nullptr);
      if (indexed) db->indexObject(target.get(), VorTypedTag(row.code));
      models[r].emplace(std::make_pair(positions[r], id), 0);
      what = std::string("change ") + row.name;
    } else if (op < 88) {
      const VorObjectID id = pick();
      TVorSwizzler<VorTypedThing> victim = object(id);
      ASSERT_NE(victim, nullptr) << "step " << step;
      db->removeObject(victim.get(), false);
      for (int r = 0; r < kTypedRowCount; ++r) {
        const auto at = models[r].find({things[id][r], id});
        ASSERT_NE(at, models[r].end());
        models[r].erase(at);
      }
      things.erase(id);
      held.erase(id);
      what = "remove";
    } else if (op < 94) {
      Commit();
      what = "commit";
    } else if (op < 97) {
      // Committed and held by nothing: the nodes are given back to the
      // budget and read again by the next walk.
      Commit();
      held.clear();
      const VorLong size = CVorRecyclable::FCacheSize, reserve = CVorRecyclable::FReserveSize;
      const VorLong before = CVorRecyclable::FCacheUsed;
      CVorRecyclable::SetCacheSize(before + (1 << 20), 0);
      CVorRecyclable::Recycle(before);
      CVorRecyclable::SetCacheSize(size, reserve);
      EXPECT_LT(CVorRecyclable::FCacheUsed, before) << "step " << step;
      what = "give back";
    } else {
      held.clear();
      Reopen();
      what = "reopen";
    }
    SCOPED_TRACE("step " + std::to_string(step) + " after " + what);
    for (int r = first(); r < last(); ++r) {
      std::vector<VorObjectID> want;
      for (const auto& entry : models[r]) want.push_back(entry.first.second);
      const auto both = WalkBoth(VorTypedTag(kTypedRows[r].code), kVorTypedThingID, false);
      ASSERT_EQ(both.first, want) << kTypedRows[r].name;
      ASSERT_EQ(both.second, want) << kTypedRows[r].name;
    }
  }
  EXPECT_GT(things.size(), 40u) << "the trees grew past one leaf";
}

INSTANTIATE_TEST_SUITE_P(Halves, VorEveryTypedIndexTest, testing::Values(0, 1));

}  // namespace

// --- selections, counts and IDs against a plain map -----------------------------------------
//
// A class A with a Long N and a String S, both indexed by A and kept deep,
// and its subclass B, which fills and empties by turns. Random adds (some
// with IDs the test gives: past the counter, a freed one below it, or one
// in use, which must be refused), member changes (through setValue, or
// unindex, change, index, one member or both nested), removes, commits
// and reopens. After every step the object counts and the next ID must be
// the model's, and a random selection (every compare operation and a
// range on N or S, plain or reversed, forward or backward, with no order
// or either index's order, A deep, A alone or B) must yield exactly the
// model's matches; findObject must find one of them.
namespace {

constexpr VorTag kNTag = VorTypedTag(0x5A);
constexpr VorTag kSTag = VorTypedTag(0x95);
const char* const kSelectionTexts[] = {"", "a", "ab", "abc", "b", "ba", "bb", "c", "cab", "z"};
constexpr int kSelectionTextCount = int(sizeof kSelectionTexts / sizeof kSelectionTexts[0]);

class VorSelectionModelTest : public VorTypedDatabaseTest {
 public:
  ~VorSelectionModelTest() noexcept override {}

 protected:
  void SetUp() override {
    VorTypedDatabaseTest::SetUp();
    VorTypedDatabaseTest::Index(0x5A);
    VorTypedDatabaseTest::Index(0x95);
    Create();
  }
};

struct Row {
  VorClassID classID;
  VorLong n;
  std::string s;
};

// How `value` stands to `bound`: -1 below, 0 equal, 1 above.
template <class V>
int Side(const V& value, const V& bound) {
  return value < bound ? -1 : bound < value ? 1 : 0;
}

bool Takes(VorLong operation, int side) { return (operation & (side < 0 ? 1 : side == 0 ? 2 : 4)) != 0; }

// One random selection: a key (a compare, a range of two compares, or
// none), its description, and the model's test of a row.
struct Selection {
  TVorSwizzler<CVorKey> key;
  std::string name;
  std::function<bool(const Row&)> matches;
};

TVorSwizzler<CVorKey> CompareKey(bool onN, VorLong n, const std::string& s, VorLong operation) {
  TVorSwizzler<CVorKey> key(onN ? static_cast<CVorKey*>(new TVorTypeKey<PVorLongType>(kNTag, n))
                                : VorNewStringKey(0x94, kSTag, s.c_str()));
  key->setOperation(operation);
  return key;
}

const char* const kOps[] = {"none", "<", "==", "<=", ">", "!=", ">=", "any"};

template <class Random>
Selection RandomSelection(Random& uniform) {
  Selection selection;
  const int kind = uniform(0, 9);
  if (kind == 0) {
    selection.name = "no key";
    selection.matches = [](const Row&) { return true; };
    return selection;
  }
  const bool onN = uniform(0, 1) == 0;
  const VorLong n = uniform(-12, 12);
  const std::string s = kSelectionTexts[uniform(0, kSelectionTextCount - 1)];
  const std::string bound = onN ? std::to_string(n) : "\"" + s + "\"";
  const char* member = onN ? "N" : "S";
  if (kind <= 2) {
    // A range: inclusive (the range key), or exclusive (an AND of < and >).
    const bool inclusive = kind == 1;
    const VorLong n2 = n + uniform(0, 8);
    const std::string s2 = kSelectionTexts[uniform(0, kSelectionTextCount - 1)];
    const std::string high = std::max(s, s2), low = std::min(s, s2);
    TVorSwizzler<CVorKey> lower = CompareKey(onN, n, low, inclusive ? 6 : 4);
    TVorSwizzler<CVorKey> upper = CompareKey(onN, n2, high, inclusive ? 3 : 1);
    if (inclusive) {
      selection.key = new CVorRangeKey(lower.get(), upper.get());
    } else {
      auto* both = new CVorAndKey;
      selection.key = both;
      both->addTerm(lower.get(), -1);
      both->addTerm(upper.get(), -1);
    }
    selection.name = std::string(member) + (inclusive ? " in [" : " in (") + (onN ? std::to_string(n) : low) +
                     ", " + (onN ? std::to_string(n2) : high) + (inclusive ? "]" : ")");
    selection.matches = [=](const Row& r) {
      const int a = onN ? Side(r.n, n) : Side(r.s, low);
      const int b = onN ? Side(r.n, n2) : Side(r.s, high);
      return inclusive ? a >= 0 && b <= 0 : a > 0 && b < 0;
    };
    return selection;
  }
  const VorLong operation = uniform(1, 6);
  selection.key = CompareKey(onN, n, s, operation);
  const bool reverse = uniform(0, 3) == 0;
  if (reverse) {
    auto* mirror = new CVorReverseKey;
    TVorSwizzler<CVorKey> inner = selection.key;
    selection.key = mirror;
    mirror->setKey(inner.get());
  }
  selection.name = std::string(reverse ? "reverse " : "") + member + " " + kOps[operation] + " " + bound;
  selection.matches = [=](const Row& r) {
    return Takes(operation, onN ? Side(r.n, n) : Side(r.s, s));
  };
  return selection;
}

// What the database should hold; a seed goes on where the last one left.
struct SelectionModel {
  std::map<VorObjectID, Row> rows;
  std::vector<VorObjectID> freed;  // IDs of removed objects
  VorObjectID next = 1;            // the next ID the engine hands out
  std::map<std::string, long> seen;
};

void RunSelectionModel(SelectionModel& model, TVorSwizzler<CVorDatabase>& db, uint32_t seed, long steps,
                       const std::function<void()>& reopen, const std::function<void()>& commit) {
  std::mt19937 random(seed);
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  std::map<VorObjectID, Row>& rows = model.rows;
  std::vector<VorObjectID>& freed = model.freed;
  VorObjectID& next = model.next;
  std::map<std::string, long>& seen = model.seen;
  std::map<VorObjectID, TVorSwizzler<VorTypedThing>> held;
  auto object = [&](VorObjectID id) {
    auto at = held.find(id);
    if (at != held.end()) return at->second;
    CVorSwizzler slot;
    CVorPersistBase::FindByID(slot, db.get(), kVorTypedThingID, id, true, -1);
    TVorSwizzler<VorTypedThing> loaded(dynamic_cast<VorTypedThing*>(slot.get()));
    if (loaded != nullptr) held[id] = loaded;
    return loaded;
  };
  auto pickWhere = [&](const std::function<bool(const Row&)>& fits) -> VorObjectID {
    std::vector<VorObjectID> ids;
    for (const auto& [id, row] : rows)
      if (fits(row)) ids.push_back(id);
    return ids.empty() ? 0 : ids[size_t(uniform(0, int(ids.size()) - 1))];
  };
  auto count = [&](VorClassID classID) {
    VorLong n = 0;
    for (const auto& [id, row] : rows) n += row.classID == classID;
    return n;
  };
  for (long step = 0; step < steps; ++step) {
    // B fills for a while, then empties.
    const bool bFills = (step / 150) % 2 == 0;
    int op = uniform(0, 99);
    if (rows.size() >= 160 && op < 40) op = 60;
    std::string what;
    if (op < 40 || rows.empty()) {
      Row row{(bFills ? uniform(0, 2) == 0 : uniform(0, 9) == 0) ? kVorTypedSubThingID : kVorTypedThingID,
              uniform(-10, 10), kSelectionTexts[uniform(0, kSelectionTextCount - 1)]};
      TVorSwizzler<VorTypedThing> made(row.classID == kVorTypedSubThingID ? new VorTypedSubThing
                                                                           : new VorTypedThing);
      made->fLong = row.n;
      std::snprintf(made->fString, sizeof made->fString, "%s", row.s.c_str());
      const int idKind = uniform(0, 9);
      VorObjectID given = 0;
      if (idKind == 0) given = next + uniform(0, 3);  // at or past the counter
      if (idKind == 1 && !freed.empty()) given = freed[size_t(uniform(0, int(freed.size()) - 1))];
      if (idKind == 2 && !rows.empty()) given = pickWhere([](const Row&) { return true; });
      const bool inUse = given != 0 && rows.count(given) != 0;
      if (given != 0) made->setID(given);
      if (inUse) {
        VorExpectFails([&] { db->addObject(made.get(), false, nullptr); },
                       "An added object has an ID in use already!");
        ASSERT_EQ(made->getMark(), 0u) << "step " << step;
        ++seen["refused"];
        what = "refused add";
      } else {
        db->addObject(made.get(), false, nullptr);
        const VorObjectID id = made->getID();
        if (given == 0) {
          ASSERT_EQ(id, next) << "step " << step << ": the engine's ID";
          ++next;
        } else {
          ASSERT_EQ(id, given);
          if (given >= next) next = given + 1;
          ++seen[idKind == 1 ? "freed ID" : "given ID"];
        }
        freed.erase(std::remove(freed.begin(), freed.end(), id), freed.end());
        rows[id] = row;
        held[id] = made;
        what = "add";
      }
    } else if (op < 65) {
      const VorObjectID id = pickWhere([](const Row&) { return true; });
      TVorSwizzler<VorTypedThing> target = object(id);
      ASSERT_NE(target, nullptr) << "step " << step << ": object " << id;
      Row& row = rows[id];
      const int how = uniform(0, 3);
      const VorLong n = uniform(-10, 10);
      const std::string s = kSelectionTexts[uniform(0, kSelectionTextCount - 1)];
      if (how == 0) {
        ASSERT_TRUE(target->setValue(kNTag, 0x5A, &n));
        row.n = n;
        what = "setValue N";
      } else if (how == 1) {
        ASSERT_TRUE(target->setValue(kSTag, 0x94, s.c_str()));
        row.s = s;
        what = "setValue S";
      } else {
        // Out of both indexes (in either order), both changed, back in.
        const bool both = how == 3;
        const bool sFirst = uniform(0, 1) == 0;
        const VorTag first = sFirst ? kSTag : kNTag, second = sFirst ? kNTag : kSTag;
        db->unindexObject(target.get(), first);
        if (both) db->unindexObject(target.get(), second);
        if (both || !sFirst) target->fLong = row.n = n;
        if (both || sFirst) {
          std::snprintf(target->fString, sizeof target->fString, "%s", s.c_str());
          row.s = s;
        }
        target->setDirty(kVorChanged, nullptr);
        if (both) {
          const bool firstBack = uniform(0, 1) == 0;
          db->indexObject(target.get(), firstBack ? first : second);
          db->indexObject(target.get(), firstBack ? second : first);
        } else {
          db->indexObject(target.get(), first);
        }
        what = both ? "nested unindex, index" : "unindex, index";
      }
    } else if (op < 88) {
      // A remove; while B empties, most often one of B.
      VorObjectID id = 0;
      if (!bFills && uniform(0, 3) != 0) id = pickWhere([](const Row& r) { return r.classID == kVorTypedSubThingID; });
      if (id == 0) id = pickWhere([](const Row&) { return true; });
      TVorSwizzler<VorTypedThing> victim = object(id);
      ASSERT_NE(victim, nullptr) << "step " << step << ": object " << id;
      db->removeObject(victim.get(), false);
      rows.erase(id);
      held.erase(id);
      freed.push_back(id);
      what = "remove";
    } else if (op < 96) {
      commit();
      what = "commit";
    } else {
      held.clear();
      reopen();
      what = "reopen";
      ++seen["reopen"];
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step) + " after " + what);

    const VorLong inA = count(kVorTypedThingID), inB = count(kVorTypedSubThingID);
    ASSERT_EQ(db->getObjectCount(kVorTypedThingID, false), inA);
    ASSERT_EQ(db->getObjectCount(kVorTypedThingID, true), inA + inB);
    ASSERT_EQ(db->getObjectCount(kVorTypedSubThingID, false), inB);
    if (inB == 0) ++seen["B empty"];
    ASSERT_EQ(db->getNextObjectID(), next);

    for (int round = 0; round < 2; ++round) {
      Selection selection = RandomSelection(uniform);
      const int scope = uniform(0, 2);
      const VorClassID classID = scope == 2 ? kVorTypedSubThingID : kVorTypedThingID;
      const bool deep = scope == 0 || (scope == 2 && uniform(0, 1) == 0);
      const int ordered = uniform(0, 2);
      const VorTag orderTag = ordered == 0 ? kVorNullTag : ordered == 1 ? kNTag : kSTag;
      const bool forward = uniform(0, 1) == 0;
      std::vector<std::pair<std::pair<VorLong, std::string>, VorObjectID>> want;
      for (const auto& [id, row] : rows) {
        // B has no subclass: deep or not, it holds its own objects.
        if ((classID == kVorTypedSubThingID || !deep) && row.classID != classID) continue;
        if (selection.matches(row)) want.push_back({{orderTag == kSTag ? 0 : row.n, orderTag == kNTag ? "" : row.s}, id});
      }
      std::vector<VorObjectID> wantIDs;
      if (orderTag != kVorNullTag) std::sort(want.begin(), want.end());
      for (const auto& w : want) wantIDs.push_back(w.second);
      if (!forward) std::reverse(wantIDs.begin(), wantIDs.end());
      CVorOrder order;
      if (orderTag != kVorNullTag) order.addTag(orderTag);
      TVorSwizzler<CVorIterator> iterator;
      db->getIterator(iterator, classID, deep, selection.key.get(), orderTag != kVorNullTag ? &order : nullptr,
                      forward, 0, false);
      ASSERT_NE(iterator, nullptr);
      std::vector<VorObjectID> got;
      CVorSwizzler slot;
      for (iterator->currentObject(slot); slot.get() != nullptr && got.size() <= rows.size(); iterator->nextObject(slot))
        got.push_back(dynamic_cast<CVorPersistBase*>(slot.get())->getID());
      iterator = nullptr;
      const std::string where = selection.name + (classID == kVorTypedSubThingID ? " in B" : deep ? " in A deep" : " in A") +
                                (orderTag == kNTag ? " by N" : orderTag == kSTag ? " by S" : "") +
                                (forward ? " forward" : " backward");
      if (orderTag == kVorNullTag) {
        std::sort(got.begin(), got.end());
        std::sort(wantIDs.begin(), wantIDs.end());
      }
      ASSERT_EQ(got, wantIDs) << where;
      ++seen[wantIDs.empty() ? "empty answer" : "answer"];
      if (round == 1 || selection.key == nullptr) continue;
      CVorSwizzler found;
      db->findObject(found, classID, deep, selection.key.get(), -1);
      auto* hit = dynamic_cast<CVorPersistBase*>(found.get());
      if (wantIDs.empty()) {
        ASSERT_EQ(hit, nullptr) << "findObject " << where;
      } else {
        ASSERT_NE(hit, nullptr) << "findObject " << where;
        ASSERT_NE(std::find(wantIDs.begin(), wantIDs.end(), hit->getID()), wantIDs.end()) << "findObject " << where;
      }
    }
  }
}

TEST_F(VorSelectionModelTest, RandomSelectionsCountsAndIDsMatchAPlainMap) {
  std::vector<uint32_t> seeds = VorModelSeeds(3737);
  if (const char* only = std::getenv("VOR_LONG_SEED"); only != nullptr && *only != '\0')
    seeds = {uint32_t(3737 + std::atoi(only))};
  long steps = VorModelOperations(1500);
  if (const char* ops = std::getenv("VOR_LONG_OPS"); VorLongRun() && ops != nullptr && *ops != '\0')
    steps = std::atol(ops);
  SelectionModel model;
  for (uint32_t seed : seeds) {
    RunSelectionModel(model, db, seed, steps, [this] { Reopen(); }, [this] { Commit(); });
    if (HasFatalFailure()) return;
    std::printf("seed %u: %ld steps, %zu objects at the end\n", seed, steps, model.rows.size());
  }
  for (const char* kind : {"refused", "given ID", "freed ID", "B empty", "reopen", "empty answer", "answer"})
    EXPECT_GT(model.seen[kind], 0) << kind;
}

}  // namespace
