// Typed member indexes against a plain model: a class with a Long, a Double
// and a Guid index (the Long one inherited by a subclass) takes random adds,
// member changes, removes, commits and reopens; after every step each index
// is walked both ways and must hold exactly the (value, ID) pairs of a
// multimap ordered as the index orders them, and a key on each index finds
// an object of its value through that index.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "database/catalogue/VorClass.h"
#include "objects/VorOrder.h"
#include "query/VorTypedKey.h"
#include "runtime/VorRecyclable.h"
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
