// VorSetTestSupport.cpp: the set owner, its elements, the inverted leaf and
// the set fixture.
#include "tests/values/support/VorSetTestSupport.h"

#include "objects/VorFieldOffset.h"
#include "objects/VorListMember.h"
#include "objects/VorMetaClass.h"
#include "objects/VorRecordMember.h"
#include "objects/VorTypeMember.h"
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorTypedKey.h"
#include "runtime/VorError.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "trees/VorCollection.h"
#include "trees/VorDoInvertVerb.h"
#include "trees/VorIDLeaf.h"
#include "types/VorType.h"
#include "values/sets/VorSetMember.h"

// --- VorSetElement -----------------------------------------------------------

CVorRecordMember** VorSetElement::getMembers() const {
  // Built on the first call and then shared by all elements, since the field offsets are the same
  // in each of them.
  static CVorRecordMember* record = [] {
    CVorMember* chain = VorChain(
        {new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorSetElement::fValue), kVorSetValueTag, "Value"),
         new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorSetElement::fUses), kVorSetUsesTag, "Uses")});
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), kVorSetElementID);
  }();
  return &record;
}

// Calls the function once for each held value, in list order and with repeats kept; an element
// with an empty list makes no call and so gets no entry.
void VorSetElement::invert(VorInvertFunc function, const CVorOrder*, void* data) {
  for (VorLong value : fInverted) function(this, &value, PVorLongType::FTypeCode, data);
}

// The count is stored: a stored element is written again when it changes.
VorLong VorSetElement::decrementUseCnt() {
  ++fUseCalls;
  --fUses;
  if (isPermanent()) setDirty(2, nullptr);
  return fUses;
}

// Both use count methods change the count before marking the element dirty, and mark it only when
// it is permanent. Each call also adds to fUseCalls, so a test can tell one increment and one
// decrement (count unchanged, two calls) from no call.
VorLong VorSetElement::incrementUseCnt() {
  ++fUseCalls;
  ++fUses;
  if (isPermanent()) setDirty(2, nullptr);
  return fUses;
}

// --- VorSetHolder ------------------------------------------------------------

VorSetHolder::VorSetHolder(const VorSetSettings& s)
    : fSet(this, s.elementClassID, s.leafClassID, s.sortTag, s.duplicates, s.random, s.useCounting) {}

// One static object handed out by reference, so a change made by one test would reach the next;
// VorSetTest::SetUp puts the defaults back.
VorSetSettings& VorSetHolder::FactorySettings() {
  static VorSetSettings settings;
  return settings;
}

CVorRecordMember** VorSetHolder::getMembers() const {
  static CVorRecordMember* record = [] {
    auto* set = new CVorSetMember(VorFieldOffset(&VorSetHolder::fSet), kVorSetFieldTag, "Set");
    // No relative tag: removing a holder leaves its set's members alone.
    set->setRelativeInfo(kVorNullTag, kVorSetElementID, true);
    CVorMember* chain = VorChain({set});
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), kVorSetHolderID);
  }();
  return &record;
}

// --- CVorTestInvertedLeaf ----------------------------------------------------

namespace {

// Null until InvertedRecord fills it. It stands outside that function because getMembers returns
// its address, not just its value.
CVorRecordMember* gInvertedMembers = nullptr;

CVorRecordMember* InvertedRecord() {
  if (gInvertedMembers != nullptr) return gInvertedMembers;
  // The offsets are measured on a real leaf. The value's offset is taken from the start of its own
  // entry, not of the leaf, because the same entry record describes each slot of the list.
  CVorTestInvertedLeaf probe;
  const VorLong entries = VorFieldOffset(probe, probe.fEntries);
  const VorLong value = VorLong(reinterpret_cast<const char*>(&probe.fEntries[0].fValue) -
                                reinterpret_cast<const char*>(&probe.fEntries[0]));
  CVorRecordMember* entry = EVorEntryIndirect::CreateMetadata(
      0, 0, "", CVorRecordMember::JoinMembers(new TVorTypeMember<PVorLongType>(value, kVorSetValueTag, "Value"),
                                              nullptr));
  auto* list = new TVorListMember<EVorTestInvertedEntry>(entries, CVorTestInvertedLeaf::kCapacity,
                                                         kVorEntryListTag, "Entry", entry);
  gInvertedMembers = VorIDLeafRecord(nullptr, kVorTestInvertedNodeID, kVorTestInvertedNodeID,
                                     "CVorTestInvertedLeaf", list);
  return gInvertedMembers;
}

}  // namespace

CVorRecordMember** CVorTestInvertedLeaf::getMembers() const {
  InvertedRecord();
  return &gInvertedMembers;
}

// The bound is the capacity, not the current count, so a slot after the last used entry can still
// be reached.
EVorTestInvertedEntry& CVorTestInvertedLeaf::entry(VorLong index) const {
  if (index < 0 || index >= kCapacity) VorFail("OS Error!");
  return fEntries[index];
}

EVorEntry* CVorTestInvertedLeaf::getEntry(VorLong index) { return &entry(index); }

// Answers in three stages: the Value tag from the entry's own field, converted if the caller asks
// for another type; then the tags the entry itself knows, such as its ID; then whatever the base
// node can answer.
bool CVorTestInvertedLeaf::getEntryValue(VorLong index, VorTag tag, VorTypeCode type, void* value) const {
  if (tag == kVorSetValueTag) {
    VorLong held = entry(index).fValue;
    if (type == PVorLongType::FTypeCode) {
      *static_cast<VorLong*>(value) = held;
      return true;
    }
    return CVorType::Convert(PVorLongType::FTypeCode, &held, type, value);
  }
  if (entry(index).getValue(tag, type, value)) return true;
  return CVorNode::getEntryValue(index, tag, type, value);
}

void CVorTestInvertedLeaf::getObject(TVorSwizzler<CVorPersistBase>& object, VorLong index) const {
  entry(index).getObject(object, const_cast<CVorTestInvertedLeaf*>(this), index, nullptr);
}

// The cast is unchecked, so the source must be an EVorTestInvertedEntry. Only the ID and the value
// are copied.
void CVorTestInvertedLeaf::updateEntry(VorLong index, const EVorEntry* source) {
  const auto* from = static_cast<const EVorTestInvertedEntry*>(source);
  entry(index).fID = from->fID;
  entry(index).fValue = from->fValue;
}

namespace {

// Lets a test make an insertion fail on demand: the element's nonzero fThrowOnInsert is itself the
// value thrown. Both insert methods call this first, so the leaf is still unchanged when it
// throws. Objects of other classes pass through.
void ThrowIfAsked(const CVorPersistBase* object) {
  const auto* element = dynamic_cast<const VorSetElement*>(object);
  if (element != nullptr && element->fThrowOnInsert != 0) throw element->fThrowOnInsert;
}

}  // namespace

void CVorTestInvertedLeaf::insertObject(CVorDoDBVerb& verb, VorLong index, CVorPersistBase* object) {
  ThrowIfAsked(object);
  EVorTestInvertedEntry fresh;
  fresh.fID = object->getID();
  object->getValue(kVorSetValueTag, PVorLongType::FTypeCode, &fresh.fValue);
  insertEntry(verb, index, &fresh, nullptr);
}

// The value comes from the caller, not from the object's Value member, so one object can have
// several entries with the same ID. An element inverted to 3 and 8 is inserted twice, once with
// each. The counter rises after the conversion succeeds but before insertEntry runs, so it counts
// attempts that got that far.
void CVorTestInvertedLeaf::insertInvertedObject(CVorDoInvertVerb& verb, VorLong index,
                                                CVorPersistBase* object, const void* value,
                                                VorTypeCode type) {
  ThrowIfAsked(object);
  EVorTestInvertedEntry fresh;
  fresh.fID = object->getID();
  if (!CVorType::Convert(type, value, PVorLongType::FTypeCode, &fresh.fValue)) VorFail("OS Error!");
  ++Insertions();
  insertEntry(verb, index, &fresh, nullptr);
}

int& CVorTestInvertedLeaf::Insertions() {
  static int count = 0;
  return count;
}

// The selector decides what result points to. For a key request, a is the object, b an optional
// value and c the type code of b, taken as Long when null. An object with Value 5 and ID 9 gives
// the key "Value 5 and ID 9"; with b pointing to 8 the key uses 8 instead.
void CVorTestInvertedLeaf::KeyManager(void* result, VorULong selector, const void* a, const void* b,
                                      const void* c) {
  if (selector == kVorGetKeySelector) {
    auto& key = *static_cast<TVorSwizzler<CVorKey>*>(result);
    // Cleared first, so each early return below leaves a null key, meaning that no key could be
    // made.
    key = nullptr;
    const auto* object = static_cast<const CVorPersistBase*>(a);
    if (object == nullptr) return;
    const auto* element = dynamic_cast<const VorSetElement*>(object);
    if (element != nullptr && element->fNoKey) return;
    VorLong value = 0;
    if (b != nullptr) {
      VorTypeCode type = c != nullptr ? *static_cast<const VorTypeCode*>(c) : PVorLongType::FTypeCode;
      if (!CVorType::Convert(type, b, PVorLongType::FTypeCode, &value)) return;
    } else if (!object->getValue(kVorSetValueTag, PVorLongType::FTypeCode, &value)) {
      return;  // no such member: no key
    }
    TVorSwizzler<CVorAndKey> both(new CVorAndKey);
    both->addTerm(new TVorTypeKey<PVorLongType>(kVorSetValueTag, value), -1);
    both->addTerm(new CVorIDKey(object->getID()), -1);
    both->setLeadingCount(2);  // the leaf is ordered by both
    key = both.get();
    return;
  }
  if (selector == kVorCanServeSelector) {
    // The tags name the leaf's order, value before ID, and end with the null tag. They replace the
    // caller's b, and must agree with the order of the terms in the key built above.
    VorTag tags[3] = {kVorSetValueTag, kVorObjectIDTag, kVorNullTag};
    CVorCollection::KeyManager(result, selector, a, tags, c);
  }
}

// The null database makes this metaclass global, unlike those of DefineSetClasses. The caller owns
// the returned swizzler. The temporary leaf is used only to reach the record, which is static and
// outlives it.
CVorMetaSwizzler* CVorTestInvertedLeaf::Register() {
  auto* swizzler = new CVorMetaSwizzler;
  swizzler->setObject2(new CVorMetaClass(kVorTestInvertedNodeID, kVorPersistID, "CVorTestInvertedLeaf",
                                         *CVorTestInvertedLeaf().getMembers(), &New, &KeyManager, nullptr,
                                         false));
  return swizzler;
}

// --- VorSetTest --------------------------------------------------------------

void VorSetTest::DefineSetClasses(CVorDatabase* database) {
  // The pointers are not kept here: each metaclass enters the table of the database passed to it,
  // where SetUp looks it up by class ID.
  new CVorMetaClass(kVorSetElementID, kVorPersistID, "SetElement", *VorSetElement().getMembers(), &VorSetElement::New,
                    nullptr, database, false);
  new CVorMetaClass(kVorSetHolderID, kVorPersistID, "SetHolder", *VorSetHolder().getMembers(), &VorSetHolder::New,
                    nullptr, database, false);
  new CVorMetaClass(kVorTestInvertedNodeID, kVorPersistID, "CVorTestInvertedLeaf",
                    *CVorTestInvertedLeaf().getMembers(), &CVorTestInvertedLeaf::New,
                    &CVorTestInvertedLeaf::KeyManager, database, false);
}

void VorSetTest::SetUp() {
  VorTwoDatabaseTest::SetUp();
  // The factory settings and the insertion counter are static and outlive a test, so both are
  // reset here.
  VorSetHolder::FactorySettings() = VorSetSettings();
  fInvertedMeta = CVorTestInvertedLeaf::Register();
  CVorTestInvertedLeaf::Insertions() = 0;
  for (CVorDatabase* database : {db.get(), second.get()}) DefineSetClasses(database);
  // Runs only after the classes are defined, since getMetaClass must find them. The inverted leaf
  // is defined but not added, as it is a node class and not a class of stored objects.
  for (CVorDatabase* database : {db.get(), second.get()}) {
    for (VorClassID classID : {kVorSetElementID, kVorSetHolderID})
      ASSERT_TRUE(database->addClass(database->getMetaClass(classID)));
  }
}

// Releases the global metaclass before the base fixture is torn down, the reverse of the order in
// SetUp.
void VorSetTest::TearDown() {
  delete fInvertedMeta;
  fInvertedMeta = nullptr;
  VorTwoDatabaseTest::TearDown();
}

// Without add the holder belongs to no database and the database argument is ignored; with add, a
// null database means the fixture's first one. Element follows the same rule.
TVorSwizzler<VorSetHolder> VorSetTest::Holder(const VorSetSettings& settings, bool add,
                                              CVorDatabase* database) {
  TVorSwizzler<VorSetHolder> holder(new VorSetHolder(settings));
  if (add) (database != nullptr ? database : db.get())->addObject(holder, false, nullptr);
  return holder;
}

TVorSwizzler<VorSetElement> VorSetTest::Element(VorLong value, bool add, CVorDatabase* database) {
  TVorSwizzler<VorSetElement> element(new VorSetElement(value));
  if (add) (database != nullptr ? database : db.get())->addObject(element, false, nullptr);
  return element;
}

namespace {

// Visits the entries leaf by leaf, from the first leaf along the getNext chain, so they come in
// the set's own order. A set without a root makes no call. The callback must not insert or remove
// entries, since the count and the chain are read as the walk goes on.
template <class F>
void EachEntry(const EVorSet& set, F each) {
  TVorSwizzler<CVorCollection> root;
  set.getSetRoot(root, false, nullptr);
  if (root == nullptr) return;
  TVorSwizzler<CVorCollection> leaf;
  root->getFirstLeaf(leaf);
  while (leaf != nullptr) {
    for (VorLong i = 0; i < leaf->getCount(); ++i) each(leaf.get(), i);
    // A fresh swizzler for each step holds the next leaf before the current one is let go.
    TVorSwizzler<CVorCollection> next;
    leaf->getNext(next);
    leaf = next;
  }
}

}  // namespace

// Gives one ID for each entry, not for each object: an object inverted to two values appears
// twice.
std::vector<VorObjectID> VorSetTest::EntryIDs(const EVorSet& set) {
  std::vector<VorObjectID> ids;
  EachEntry(set, [&](CVorCollection* leaf, VorLong i) {
    VorObjectID id = 0;
    leaf->getEntryValue(i, kVorObjectIDTag, PVorLongType::FTypeCode, &id);
    ids.push_back(id);
  });
  return ids;
}

// The values come from the entries, not from the objects, so a test can compare what the leaf
// stored with what the elements hold now.
std::vector<VorLong> VorSetTest::EntryValues(const EVorSet& set) {
  std::vector<VorLong> values;
  EachEntry(set, [&](CVorCollection* leaf, VorLong i) {
    VorLong value = 0;
    leaf->getEntryValue(i, kVorSetValueTag, PVorLongType::FTypeCode, &value);
    values.push_back(value);
  });
  return values;
}
