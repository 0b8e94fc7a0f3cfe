// VorFindObject.cpp: finding objects by selection, and choosing the index
// that serves a key or an order.
//
// A search walks the classes of its selection (the class, then with a deep
// selection its subclass tree in pre-order) and searches each through the
// index that scores best for the selection's key (the node class's key
// manager gives the score), or scans the class's extent (index 0) entry by
// entry when none scores. Classes that inherit an index keep their objects
// in the tree of the index's owner: such a shared tree is searched once per
// deep search (the owner list of the selection verb records it), and when
// it is searched for fewer classes than it holds, the search key becomes
// the selection's key AND a class key that limits it to the selection.
//
// The process-wide object class, sort order and target database are set
// for the work that needs them and put back on every way out; the caller's
// key is taken off the combined key before a search returns, also when an
// exception passes.
#include <cstdio>

#include "database/catalogue/VorClass.h"
#include "database/catalogue/VorClassEntry.h"
#include "database/VorDatabase.h"
#include "database/catalogue/VorDoFindVerb.h"
#include "database/extents/VorFindByID.h"
#include "database/extents/VorSearchLevel.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorIDSwizzler.h"
#include "objects/VorMetaClass.h"
#include "objects/VorPersistGate.h"
#include "query/VorAndKey.h"
#include "query/VorClassKey.h"
#include "query/VorKey.h"
#include "runtime/VorError.h"
#include "runtime/VorSavedValue.h"
#include "storage/VorStream.h"

namespace {

// Key-manager classes share one manager for all their variants: the bits
// that tell the variants apart are cleared before the lookup.
constexpr VorClassID kVariantBits = 0xFFFF03DFu;

// Whether `key` is an AND key (tag 0x8200216E) whose terms a manager may
// rearrange.
CVorAndKeyBase* AsAndKey(CVorKey* key) {
  if (key == nullptr || key->getTag() != CVorAndKeyBase::kClassID) return nullptr;
  return dynamic_cast<CVorAndKeyBase*>(key);
}

// The score the key manager of index `slot`'s node class gives `key`, the
// index's order installed as the sort order meanwhile: 0 when the index
// cannot position on the key (or its class has no manager in `database`).
VorLong Score(const CVorDatabase* database, const EVorClassIndex& slot, CVorKey* key) {
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, slot.fOrder);
  CVorMetaClassBase* meta = CVorMetaClassBase::GetMetaClass(database, slot.fClassID & kVariantBits);
  if (meta == nullptr) return 0;
  VorKeyManagerFunc manager = meta->getKeyManager();
  if (manager == nullptr) manager = meta->calcKeyManager();
  if (manager == nullptr) return 0;
  bool served = false;
  manager(&served, kVorCanServeSelector, key, nullptr, nullptr);
  return served ? 1 : 0;
}

// The candidate of a scoring pass.
struct Choice {
  VorLong best = 0;
  VorShort chosen = 0;
  bool found = false;
  VorClassID owner = 0;
};

// One pass over the indexes of `entry` for `key`; ends early once a
// non-zero score reaches `lead` (for a key other than an AND key, lead 0:
// the first index that scores at all).
void ScorePass(const EVorClassEntry& entry, const CVorDatabase* database,
               const CVorIndexOwnerList* owners, CVorKey* key, VorLong lead, Choice& choice) {
  const VorLong count = VorLong(entry.fIndexCount) < EVorClassEntry::kMaxIndexes
                            ? VorLong(entry.fIndexCount)
                            : EVorClassEntry::kMaxIndexes;
  for (VorLong k = 0; k < count; ++k) {
    const EVorClassIndex& slot = entry.fIndices[k];
    if (owners != nullptr && slot.fOwnerID == 0) continue;
    const VorLong score = Score(database, slot, key);
    if (score > 0 && score > choice.best) {
      choice.best = score;
      choice.chosen = VorShort(k);
      choice.owner = slot.fOwnerID;
      choice.found = owners != nullptr || slot.fOwnerID != 0;
    }
    // A score that reaches the leading terms ends the pass; a score of 0
    // never does (else a key that index 0 cannot serve would never reach
    // the index that can).
    if (score > 0 && score >= lead) return;
  }
}

// The verb a search hands to the class walk: the caller's, with the
// per-class step as callback and the caller's verb as data.
CVorDoFindVerb SearchVerb(CVorDoFindVerb& verb) {
  CVorDoFindVerb copy(verb);
  copy.fClassFunc = CVorClass::Callback(CVorClass::ClassFindObjectPtr, "class search");
  copy.fData = &verb;
  return copy;
}

// Takes the selection's key off the front of the combined key, so that the
// combined key, kept for the next search, no longer holds the caller's key.
void ReleaseCallerKey(CVorDoFindVerb& verb) {
  CVorAndKey* combined = verb.fSelect.fWorkingKey;
  if (combined == nullptr) return;
  const CVorKey* own = verb.fSelect.fSelect.getKey();
  if (own != nullptr && combined->getTermAtOffset(0) == own) combined->removeTermAtOffset(0);
}

// Runs the class walk of a search or a key walk and releases the caller's
// key on every way out.
VorULong RunSearch(CVorDoFindVerb& verb) {
  CVorSearchLevel level;
  CVorDoFindVerb copy = SearchVerb(verb);
  VorULong answer = 0;
  try {
    answer = CVorClass::DoUntilClass(copy);
  } catch (VorCode) {
    ReleaseCallerKey(verb);
    throw;
  }
  ReleaseCallerKey(verb);
  return answer;
}

// The key a shared tree is searched with: the selection's key AND a class
// key on `denominator` with the selection's deep flag. Made once per search
// and kept; later classes only change the class term.
CVorKey* CombinedKey(CVorDoFindVerb& verb, VorClassID denominator) {
  CVorSelect& select = verb.fSelect.fSelect;
  CVorAndKey* combined = verb.fSelect.fWorkingKey;
  if (combined == nullptr || combined->hasFlag(kVorKeyNoValue) || combined->getTermCount() == 0) {
    TVorSwizzler<CVorAndKey> made(new CVorAndKey);
    made->addTerm(select.key(), -1);
    made->addTerm(new CVorClassKey(denominator, select.isDeep()), -1);
    verb.fSelect.fWorkingKey = made;
    return made;
  }
  // The caller's key leads again (a finished search took it off).
  if (combined->getTermAtOffset(0) != select.getKey()) combined->addTerm(select.key(), 0);
  const VorShort last = VorShort(combined->getTermCount() - 1);
  combined->removeTermAtOffset(last);
  combined->addTerm(new CVorClassKey(denominator, select.isDeep()), -1);
  return combined;
}

// The entry of a class in `database`, held in `node` at `index`; false when
// it is not in the catalogue.
bool FindEntry(TVorSwizzler<CVorClass>& node, VorLong& index, CVorDatabase* database, VorClassID classID) {
  CVorPersistGate gate(kVorGateFind);
  CVorClass::GetEntry(node, database, classID, index, false, nullptr, &gate);
  return node != nullptr;
}

// A scan of a tree's entries (LinearSearchPtr): an entry matches when the
// verb has no key or the key accepts it (compare 2). A match empties the
// slot and answers the verb's callback, or loads the entry's object.
VorULong LinearSearch(CVorSwizzler& slot, const CVorCollection* node, VorLong index, VorLong,
                      void* data) {
  auto* verb = static_cast<CVorDoFindVerb*>(data);
  const TVorSwizzler<CVorKey>& key = verb->fSelect.fSelect.getKey();
  if (key != nullptr && key->compare(node, index, nullptr) != 2) return 0;
  slot = nullptr;
  if (verb->fEntryFunc != nullptr)
    return verb->fEntryFunc(slot, node, index, verb->fSelect.fValue, verb->fData);
  TVorSwizzler<CVorPersistBase> object;
  node->getObject(object, index);
  slot = object.get();
  return 1;
}

// The search of one class's tree, once the index and owner are settled.
struct ClassSearch {
  CVorDoFindVerb* verb;
  TVorSwizzler<CVorClass> ownerNode;
  VorLong ownerIndex;
  VorShort number;
  bool found;
};

// Searches `search`'s tree with `key`; answers 1 when the verb then holds
// an object.
VorULong SearchTree(ClassSearch& search, CVorCollection* root, CVorKey* key) {
  CVorDoFindVerb& verb = *search.verb;
  CVorSwizzler& result = verb.fSelect.fResult;
  const EVorClassEntry& owner = search.ownerNode->entry(search.ownerIndex);
  if (!search.found) {
    CVorDoFindVerb scan(verb);
    scan.fSelect.fSelect.key() = key;
    CVorCollection::DoUntil(result, root, nullptr,
                            CVorClass::Callback(CVorClass::LinearSearchPtr, "scan"), &scan);
    return result != nullptr ? 1 : 0;
  }
  CVorDatabase* target = search.number == 0 ? owner.targetDatabase() : nullptr;
  TVorSavedValue<CVorDatabase*> savedTarget(VorTargetDatabase(), target);
  TVorSavedValue<CVorOrder> order(CVorMetaClassBase::FSysOrder, owner.fIndices[search.number].fOrder);
  TVorSwizzler<CVorCollection> node;
  VorLong at = 0;
  root->getExactEntry(node, key, at, nullptr);
  if (node == nullptr) return 0;
  node->findObject(result, at, key, verb.fEntryFunc, verb.fData, verb.fSelect.fValue);
  return result != nullptr ? 1 : 0;
}

// The class whose key limits a shared tree: walks the classes of the
// search and keeps the longest common beginning of the paths to the
// classes that hold the index.
struct Denominator {
  CVorDatabase* database;
  VorClassID ownerID;
  VorClassID indexClassID;
  const CVorOrder* order;
  VorUShort counter;
  CVorTraversingInfo result;
  CVorTraversingInfo current;
};

VorULong ClassGetDenominator(CVorClass* node, VorLong index, VorLong parentID, void* data) {
  auto* record = static_cast<Denominator*>(data);
  CVorTraversingInfo& current = record->current;
  if (!current.isEmpty() && current.top() != parentID) current.popTo(parentID);
  const EVorClassEntry& entry = node->entry(index);
  current.push(VorLong(entry.fID));
  const VorLong count = VorLong(entry.fIndexCount) < EVorClassEntry::kMaxIndexes
                            ? VorLong(entry.fIndexCount)
                            : EVorClassEntry::kMaxIndexes;
  for (VorLong k = 1; k < count; ++k) {
    const EVorClassIndex& slot = entry.fIndices[k];
    if (slot.fClassID != record->indexClassID || slot.fOwnerID != record->ownerID) continue;
    CVorTraversingInfo& result = record->result;
    if (result.isEmpty()) {
      result = current;
    } else {
      int u = 0;
      while (u < result.depth() && u < current.depth() && result.at(u + 1) == current.at(u + 1)) ++u;
      result.fCount = uint8_t(u);
      result.fPosition = 0;
    }
    ++record->counter;
    break;
  }
  // Every holder is seen: the walk runs to its end.
  return 0;
}

}  // namespace

// --- the nesting of searches ------------------------------------------------------------

namespace {

// How many searches stand inside each other now.
int gSearchDepth = 0;

}  // namespace

CVorSearchLevel::CVorSearchLevel() {
  if (gSearchDepth >= kVorSearchNestingRoom) {
    std::printf("%s\n", "Searches nested too deeply!");
    std::fflush(stdout);
    throw kVorSearchTooDeep;
  }
  ++gSearchDepth;
}

CVorSearchLevel::~CVorSearchLevel() { --gSearchDepth; }

// --- choosing an index ----------------------------------------------------------------

bool EVorClassEntry::optimize(CVorClass* node, CVorIndexOwnerList* owners, CVorKey* key,
                              VorShort& number, VorClassID& owner) const {
  CVorAndKeyBase* andKey = AsAndKey(key);
  const bool reorder = andKey != nullptr && andKey->hasFlag(kVorKeyReorderable);
  const VorLong lead = andKey != nullptr ? andKey->getLeadingCount() : 0;
  const CVorDatabase* database = node != nullptr ? node->getDatabase() : this->database();
  Choice choice;
  {
    // The first pass takes the terms in their present order.
    if (andKey != nullptr) andKey->setFlag(kVorKeyReorderable, false);
    try {
      ScorePass(*this, database, owners, key, lead, choice);
      if (reorder && ((choice.found && choice.best < lead) || (!choice.found && lead == 0))) {
        andKey->setFlag(kVorKeyReorderable, true);
        ScorePass(*this, database, owners, key, lead, choice);
      }
    } catch (...) {
      if (andKey != nullptr) andKey->setFlag(kVorKeyReorderable, reorder);
      throw;
    }
    if (andKey != nullptr) andKey->setFlag(kVorKeyReorderable, reorder);
  }
  if (!choice.found) {
    // Nothing scored: with a list, the owner of the last index.
    owner = owners != nullptr && fIndexCount > 0
                ? fIndices[VorLong(fIndexCount) < kMaxIndexes ? fIndexCount - 1 : kMaxIndexes - 1].fOwnerID
                : 0;
    return false;
  }
  if (reorder) andKey->setLeadingCount(VorShort(choice.best));
  bool found = true;
  if (owners != nullptr && owners->isOnTheList(VorLong(choice.owner))) found = false;
  number = choice.chosen;
  owner = choice.owner;
  return found;
}

bool EVorClassEntry::optimizeOnOrder(CVorIndexOwnerList* owners, const CVorOrder* order,
                                     VorShort& number, VorClassID& owner) const {
  owner = 0;
  if (order == nullptr || order->getCount() == 0) return false;
  const VorLong count = VorLong(fIndexCount) < kMaxIndexes ? VorLong(fIndexCount) : kMaxIndexes;
  VorLong best = 0;
  Choice choice;
  for (VorLong k = 0; k < count; ++k) {
    const EVorClassIndex& slot = fIndices[k];
    if (owners != nullptr && slot.fOwnerID == 0) continue;
    if (!slot.fOrder.isSuperSet(order)) continue;
    const VorLong match = slot.fOrder.getMatchCount(order);
    if (match <= best) continue;
    best = match;
    choice.chosen = VorShort(k);
    choice.owner = slot.fOwnerID;
    choice.found = owners != nullptr || slot.fOwnerID != 0;
  }
  if (!choice.found) return false;
  number = choice.chosen;
  owner = choice.owner;
  return owners == nullptr || !owners->isOnTheList(VorLong(owner));
}

VorClassID CVorClass::GetOptimizerInfo(CVorDatabase* database, VorClassID classID, CVorKey* key,
                                       CVorOrder* order, VorShort& number, bool& scan) {
  CVorOrder wanted;
  if (order != nullptr) {
    wanted = *order;
    *order = CVorOrder();
  }
  number = 0;
  scan = true;
  if (key == nullptr && wanted.getCount() == 0) return classID;
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  if (!FindEntry(node, index, database, classID)) return 0;
  const EVorClassEntry& entry = node->entry(index);
  VorClassID owner = 0;
  if (wanted.getCount() == 0) {
    if (!entry.optimize(node, nullptr, key, number, owner)) {
      number = 0;
      return 0;
    }
    if (order != nullptr) *order = entry.fIndices[number].fOrder;
    scan = false;
    return owner;
  }
  if (!entry.optimizeOnOrder(nullptr, &wanted, number, owner)) {
    number = 0;
    return 0;
  }
  if (order != nullptr) *order = wanted;
  // The tree delivers the order; whether it can also position the key (and
  // end the walk at the end of its matches) is its key manager's answer: a
  // case-insensitive key on a string index, for one, must test every entry.
  scan = key != nullptr ? Score(database, entry.fIndices[number], key) == 0 : true;
  return owner;
}

VorClassID CVorClass::GetDenominatorID(CVorDatabase* database, VorClassID classID, VorClassID ownerID,
                                       VorClassID indexClassID, const CVorOrder* order,
                                       VorShort useCount) {
  Denominator record{database, ownerID, indexClassID, order, 0, {}, {}};
  if (useCount == -1) {
    TVorSwizzler<CVorClass> node;
    VorLong index = 0;
    if (!FindEntry(node, index, database, ownerID) || order == nullptr) return 0;
    const VorLong number = node->getIndexNum(index, indexClassID, *order);
    if (number < 0) return 0;
    useCount = VorShort(node->getIndexUseCnt(index, number));
  }
  CVorDoFindVerb verb(database, classID, Callback(ClassGetDenominatorPtr, "denominator"), &record,
                      CVorSelectVerb(classID, true, nullptr, -1));
  DoUntilClass(verb);
  // No class of the search holds the index: nothing of the tree belongs to
  // the selection. Otherwise the deepest class above every holder; as the
  // walk starts at the selection's class, that class (or one below it)
  // limits the tree to the selection, never to classes outside it.
  if (record.counter == 0 || useCount == 0) return 0;
  return record.result.isEmpty() ? classID : VorClassID(record.result.top());
}

// --- finding objects ------------------------------------------------------------------

VorULong CVorClass::FindObjectFunc(CVorClass* node, VorLong index, VorLong, void* data) {
  auto* verb = static_cast<CVorDoFindVerb*>(data);
  TVorSwizzler<CVorClass> hold(node);
  const EVorClassEntry& entry = node->entry(index);
  const VorClassID visited = entry.fID;
  CVorDatabase* database = node->getDatabase();
  if (CVorMetaClassBase::GetMetaClass(database, visited) == nullptr &&
      CVorMetaClassBase::FindByID(visited) == nullptr)
    return 0;
  CVorSelect& select = verb->fSelect.fSelect;
  TVorSavedValue<VorClassID> objClass(CVorMetaClassBase::FObjClassID);
  try {
    ClassSearch search{verb, node, index, 0, false};
    VorClassID owner = 0;
    if (select.hasKey()) {
      search.found = entry.optimize(node, &verb->fSelect.fOwners, select.key(), search.number, owner);
      if (!search.found && !verb->fSelect.fOwners.updateTheList(VorLong(owner), true)) return 0;
    }
    if (!search.found) {
      search.number = 0;
      owner = visited;
    }
    if (owner == visited) {
      if (entry.isRebuilding(search.number)) {
        search.number = 0;
        search.found = false;
      }
    } else {
      TVorSwizzler<CVorClass> ownerNode;
      VorLong ownerIndex = 0;
      VorLong number = -1;
      if (FindEntry(ownerNode, ownerIndex, database, owner))
        number = ownerNode->getIndexNum(ownerIndex, entry.fIndices[search.number].fClassID,
                                        entry.fIndices[search.number].fOrder);
      if (number < 0 || ownerNode->entry(ownerIndex).isRebuilding(number)) {
        search.number = 0;
        search.found = false;
        owner = visited;
      } else {
        search.ownerNode = ownerNode;
        search.ownerIndex = ownerIndex;
        search.number = VorShort(number);
      }
    }
    const EVorClassEntry& ownerEntry = search.ownerNode->entry(search.ownerIndex);
    // A class without index slots (entered only as a superclass) has no
    // tree to search.
    if (search.number >= VorShort(ownerEntry.fIndexCount)) return 0;
    TVorSwizzler<CVorCollection> root;
    ownerEntry.getIndexRoot(root, search.number, search.ownerIndex, false, nullptr);
    if (root == nullptr) return 0;
    CVorMetaClassBase::FObjClassID = owner;
    // A tree that several classes share is searched once, limited by a
    // class key to the classes the selection covers.
    VorClassID denominator = 0;
    if (search.number != 0 && search.ownerNode->getIndexUseCnt(search.ownerIndex, search.number) > 1) {
      const EVorClassIndex& shared = ownerEntry.fIndices[search.number];
      if (select.isDeep()) {
        verb->fSelect.fOwners.append(VorLong(owner));
        if (owner != select.getClassID())
          denominator = GetDenominatorID(database, select.getClassID(), owner, shared.fClassID,
                                         &shared.fOrder, -1);
      } else if (owner == visited) {
        denominator = visited;
      } else {
        denominator = GetDenominatorID(database, select.getClassID(), owner, shared.fClassID,
                                       &shared.fOrder, -1);
      }
      if (denominator == 0) denominator = select.getClassID();
    }
    CVorKey* key = denominator == 0 ? select.key().get() : CombinedKey(*verb, denominator);
    VorULong answer = SearchTree(search, root, key);
    // A search that only calls back (data but no callback) goes on.
    if (verb->fEntryFunc == nullptr && verb->fData != nullptr && select.isDeep()) answer = 0;
    return answer;
  } catch (VorCode code) {
    if (code == kVorNotFound) return 0;
    throw;
  }
}

VorULong CVorClass::FindObject(CVorSwizzler& found, CVorDoFindVerb& verb) {
  const VorULong answer = RunSearch(verb);
  found = answer != 0 ? verb.fSelect.fResult.get() : nullptr;
  return answer;
}

VorULong CVorClass::DoUntilKey(CVorDoFindVerb& verb) { return RunSearch(verb); }

void CVorDatabaseBase::findObject(CVorSwizzler& slot, const CVorSelect* select, VorLong value) const {
  auto* database = static_cast<CVorDatabase*>(const_cast<CVorDatabaseBase*>(this));
  const VorClassID classID = select != nullptr ? select->getClassID() : kVorPersistID;
  CVorDoFindVerb verb(database, classID, nullptr, nullptr, CVorSelectVerb(select, value));
  try {
    CVorClass::FindObject(slot, verb);
  } catch (VorCode code) {
    if (code != kVorNotFound) throw;
    slot = nullptr;
  }
}

void CVorDatabaseBase::findObject(CVorSwizzler& slot, VorClassID classID, bool deep, CVorKey* key,
                                  VorLong value) const {
  CVorSelect select(classID, deep, key, static_cast<const CVorOrder*>(nullptr));
  findObject(slot, &select, value);
}

VorULong CVorDatabaseBase::doUntilKey(CVorSelect* select, VorEntryFunc visit, void* data, VorLong value) {
  const VorClassID classID = select != nullptr ? select->getClassID() : kVorPersistID;
  CVorDoFindVerb verb(static_cast<CVorDatabase*>(this), classID, nullptr, data,
                      CVorSelectVerb(select, value));
  verb.fEntryFunc = visit;
  return CVorClass::DoUntilKey(verb);
}

// --- member-tag queries ----------------------------------------------------------------

VorLong CVorDatabaseBase::getTagIndex(VorClassID classID, VorTag tag) const {
  if (classID == 0 || tag == kVorNullTag) return -1;
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  auto* database = static_cast<CVorDatabase*>(const_cast<CVorDatabaseBase*>(this));
  if (!FindEntry(node, index, database, classID)) return -1;
  const EVorClassEntry& entry = node->entry(index);
  for (VorLong k = 0; k < VorLong(entry.fIndexCount) && k < EVorClassEntry::kMaxIndexes; ++k) {
    const CVorOrder& order = entry.fIndices[k].fOrder;
    const VorTag first = order.getCount() > 0 ? order.getTag(0) : kVorNullTag;
    if (first == tag) return k;
  }
  return -1;
}

bool CVorDatabaseBase::isTagKey(VorClassID classID, VorTag tag) const {
  if (classID == 0 || tag == kVorNullTag) return false;
  TVorSwizzler<CVorClass> node;
  VorLong index = 0;
  auto* database = static_cast<CVorDatabase*>(const_cast<CVorDatabaseBase*>(this));
  if (!FindEntry(node, index, database, classID)) return false;
  const EVorClassEntry& entry = node->entry(index);
  for (VorLong k = 0; k < VorLong(entry.fIndexCount) && k < EVorClassEntry::kMaxIndexes; ++k)
    if (entry.fIndices[k].fOrder.getTagOffset(tag) >= 0) return true;
  return false;
}

VorTypeCode CVorDatabaseBase::GetTagType(const CVorDatabase* database, VorClassID classID, VorTag tag) {
  if ((tag & 0x00800000u) != 0) return VorTypeCode(tag >> 24);
  return CVorMetaClassBase::GetTagType(database, classID, tag);
}

// --- start-up ----------------------------------------------------------------------------

namespace {

void SeamFindObject(CVorDatabase* database, CVorSwizzler& result, const CVorSelect* select, VorLong limit) {
  static_cast<CVorDatabaseBase*>(database)->findObject(result, select, limit);
}

// An ID is found directly only while the seam's search is the database's
// own: a search put in its place (a test's double) is asked for IDs too.
bool SeamFindByID(CVorDatabase* database, CVorSwizzler& result, VorClassID classID, VorObjectID id,
                  bool deep) {
  if (VorGetDatabaseSeams().findObject != &SeamFindObject) return false;
  return VorFindObjectByID(database, result, classID, id, deep);
}

bool SeamIsTagKey(CVorDatabase* database, VorClassID classID, VorTag tag) {
  return static_cast<CVorDatabaseBase*>(database)->isTagKey(classID, tag);
}

}  // namespace

void VorFindObjectStaticInit() {
  CVorClass::ClassFindObjectPtr = &CVorClass::FindObjectFunc;
  CVorClass::LinearSearchPtr = &LinearSearch;
  CVorClass::ClassGetDenominatorPtr = &ClassGetDenominator;
  VorDatabaseSeams& seams = VorGetDatabaseSeams();
  seams.findObject = &SeamFindObject;
  seams.findByID = &SeamFindByID;
  seams.isTagKey = &SeamIsTagKey;
}

void VorFindObjectStaticExit() {
  VorDatabaseSeams& seams = VorGetDatabaseSeams();
  seams.findObject = nullptr;
  seams.findByID = nullptr;
  seams.isTagKey = nullptr;
  CVorClass::ClassFindObjectPtr = nullptr;
  CVorClass::LinearSearchPtr = nullptr;
  CVorClass::ClassGetDenominatorPtr = nullptr;
}
