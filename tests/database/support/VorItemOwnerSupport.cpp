// VorItemOwnerSupport.cpp: the item and owner classes, their database and
// the filter that carries blob strings.
#include "database/support/VorItemOwnerSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "database/VorDatabase.h"
#include "objects/VorFieldOffset.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorOrder.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelect.h"
#include "objects/VorTypeMember.h"
#include "runtime/VorError.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "text/VorString.h"
#include "trees/VorIterator.h"
#include "values/blobs/VorBlobObject.h"
#include "values/blobs/VorBlobStringMember.h"
#include "values/queries/VorQuery.h"
#include "values/sets/VorSetMember.h"
#include "values/sets/VorSetObject.h"

// Registers two persistent classes, opens and reopens a database file that holds them, and
// compares such a database with a plain in-memory model. The comparison runs from coarse to fine:
// object counts per class, the ID lists of the extents and of the N index, then the contents of
// single objects. It stops at the first difference and returns that as text, so later checks can
// build on earlier ones having passed. The record filter stands apart from this and carries blob
// strings as a length followed by the bytes.
CVorRecordMember** VorItem::getMembers() const {
  // The lambda runs on the first call only. Every item then hands out the address of the same
  // static pointer, so all items share one member record.
  static CVorRecordMember* record = [] {
    CVorMember* chain = VorChain({new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorItem::fN), kVorItemNTag, "N"),
                                  new TVorTypeMember<PVorLongType>(VorFieldOffset(&VorItem::fM), kVorItemMTag, "M")});
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), kVorItemID);
  }();
  return &record;
}

// Both sets belong to this owner and hold items. The sorted one is given the tag of N as its
// order, the random one the null tag.
VorOwner::VorOwner()
    : fSorted(this, kVorItemID, 0, kVorItemNTag, false, false, false),
      fRandom(this, kVorItemID, 0, kVorNullTag, false, true, false),
      fText(this) {}

CVorRecordMember** VorOwner::getMembers() const {
  static CVorRecordMember* record = [] {
    auto* sorted = new CVorSetMember(VorFieldOffset(&VorOwner::fSorted), kVorOwnerSortedTag, "Sorted");
    sorted->setRelativeInfo(kVorNullTag, kVorItemID, false);
    auto* random = new CVorSetMember(VorFieldOffset(&VorOwner::fRandom), kVorOwnerRandomTag, "Random");
    random->setRelativeInfo(kVorNullTag, kVorItemID, false);
    CVorMember* chain =
        VorChain({sorted, random, new CVorBlobStringMember(VorFieldOffset(&VorOwner::fText), kVorOwnerTextTag, "Text")});
    return CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(chain, nullptr), kVorOwnerID);
  }();
  return &record;
}

std::string VorOwner::text() const {
  // strnlen stops at the first zero byte or at the stored length, whichever comes first, so a blob
  // without a terminator is not read past its end. A text with a zero inside comes back cut: the
  // five bytes a, b, 0, c, d give "ab".
  const char* bytes = fText.getBlob();
  return bytes == nullptr ? std::string() : std::string(bytes, strnlen(bytes, size_t(fText.getLength())));
}

// The length handed over counts the characters alone, without a terminating zero, so text() must
// not depend on finding one.
void VorOwner::setText(const std::string& text) { fText.setText(text.data(), VorLong(text.size())); }

void VorDefineItemOwnerClasses() {
  // The static initializer makes the registration happen once per process, however many databases
  // call for it.
  static const bool defined = [] {
    // The temporary item is there only to reach the virtual getMembers. The record it leads to is
    // static and outlives it.
    new CVorMetaClass(kVorItemID, kVorPersistID, "Item", *VorItem().getMembers(), &VorItem::New,
                      &CVorPersistBase::KeyManager, nullptr, false);
    new CVorMetaClass(kVorOwnerID, kVorPersistID, "Owner", *VorOwner().getMembers(), &VorOwner::New,
                      &CVorPersistBase::KeyManager, nullptr, false);
    CVorOrder byN;
    byN.addTag(kVorItemNTag);
    // The index names the item class by its ID, so it is added after that class has been defined.
    CVorMetaClassBase::AddIndex(kVorItemID, new CVorIndex(kVorLongIndexClassID, kVorItemID, byN), true);
    return true;
  }();
  (void)defined;
}

// --- the database -----------------------------------------------------------------

VorItemOwnerDatabase::VorItemOwnerDatabase(const std::string& path, bool create) : fPath(path) {
  // Has to come before the open below, so that the classes and the N index are already registered
  // by then.
  VorDefineItemOwnerClasses();
  fDatabase = new CVorDatabase();
  const CVorString file(path.c_str());
  if (fDatabase->open(file, CVorDatabaseBase::kReadWrite, create) != 0) VorFail("The test's database did not open!");
}

VorItemOwnerDatabase::~VorItemOwnerDatabase() { Close(); }

// Can be called repeatedly: once the pointer is null it returns at once, so the destructor may
// follow an explicit Close. A database object that never opened is let go without being closed.
void VorItemOwnerDatabase::Close() {
  if (fDatabase == nullptr) return;
  if (fDatabase->isOpen()) fDatabase->close(false);
  fDatabase = nullptr;
}

void VorItemOwnerDatabase::Reopen() {
  // The old database object is closed and released before the new one opens the same file. Changes
  // not committed by now are lost, so a check after Reopen sees what the file really holds.
  Close();
  fDatabase = new CVorDatabase();
  const CVorString file(fPath.c_str());
  // The create argument is false here whatever the constructor was given, because the file must be
  // kept, not made anew.
  if (fDatabase->open(file, CVorDatabaseBase::kReadWrite, false) != 0) VorFail("The test's database did not open!");
}

// --- the filter -------------------------------------------------------------------

void VorTextRecordFilter::writeBlobString(const void* data, VorLong length, VorTag) {
  // The length goes first, because the reader needs it to size its buffer. An empty string is the
  // length 0 alone, and data is not touched then.
  writeLong(length, kVorNullTag);
  if (length > 0) writeChunk(data, length, kVorNullTag);
}

// Hands back a buffer from malloc that the caller then owns, or null with a length of 0 for an
// empty string.
void* VorTextRecordFilter::readBlobString(VorLong& length, bool, VorTag) {
  length = readLong(kVorNullTag);
  // Checked before anything is allocated. The sign test comes first because the cast would turn a
  // negative length into a huge unsigned one. With 12 bytes left in the record, a length of 12
  // passes and 13 fails.
  if (length < 0 || VorULong(length) > getLength() - getMark()) VorFail("A blob string runs past its record!");
  if (length == 0) return nullptr;
  void* bytes = std::malloc(size_t(length));
  if (bytes == nullptr) VorFail("Out of memory!");
  // Until the return nobody else knows the buffer, so a read that throws must free it here.
  try {
    readChunk(bytes, length, kVorNullTag);
  } catch (...) {
    std::free(bytes);
    throw;
  }
  return bytes;
}

// --- the model's check ------------------------------------------------------------

TVorSwizzler<CVorPersistBase> VorFindItemOwnerObject(CVorDatabase* database, VorClassID classID,
                                                    VorObjectID id) {
  CVorSwizzler found;
  CVorPersistBase::FindByID(found, database, classID, id, false, -1);
  // The cast of an empty slot gives null, so an object that is not found comes back as a null
  // result.
  return TVorSwizzler<CVorPersistBase>(dynamic_cast<CVorPersistBase*>(found.get()));
}

std::vector<VorObjectID> VorSetWalkIDs(EVorSet& set, bool forward) {
  std::vector<VorObjectID> ids;
  TVorSwizzler<CVorIterator> it;
  set.getIterator(it, nullptr, forward, 0);
  // No iterator is treated like a walk without entries.
  if (it == nullptr) return ids;
  CVorSwizzler slot;
  it->currentObject(slot);
  // A walk that circles stops at 100000 IDs, so it comes back as an overlong list instead of
  // hanging the test.
  for (; slot != nullptr && ids.size() < 100000; it->nextObject(slot))
    ids.push_back(dynamic_cast<CVorPersistBase*>(slot.get())->getID());
  return ids;
}

namespace {

template <class T>
std::string Show(const std::vector<T>& values) {
  // Values 3 and 7 give "[3 7]", and an empty vector gives "[]".
  std::ostringstream out;
  out << "[";
  for (size_t i = 0; i < values.size(); ++i) out << (i ? " " : "") << values[i];
  out << "]";
  return out.str();
}

// A set's walks both ways against the IDs wanted in forward order.
std::string CheckWalks(EVorSet& set, const std::vector<VorObjectID>& wanted, VorLong entries,
                       const std::string& what) {
  const std::vector<VorObjectID> forward = VorSetWalkIDs(set, true);
  if (forward != wanted) return what + " walks " + Show(forward) + ", not " + Show(wanted);
  std::vector<VorObjectID> backward = VorSetWalkIDs(set, false);
  // Turned round so that one wanted list serves both directions: a backward walk of 7 5 3 becomes
  // 3 5 7.
  std::reverse(backward.begin(), backward.end());
  if (backward != wanted) return what + " walks back " + Show(backward) + ", not " + Show(wanted);
  // The count is held against the entries, not against the IDs walked. A set of three items of
  // which one was removed walks two IDs and still counts 3.
  if (set.getCount() != entries)
    return what + " counts " + std::to_string(set.getCount()) + ", not " + std::to_string(entries);
  return "";
}

// The IDs of a class's extent in ID order, and the Ns of the items in the
// order of their N index.
std::vector<VorObjectID> ExtentIDs(CVorDatabase* database, VorClassID classID, const CVorOrder* order,
                                   std::vector<VorLong>* ns) {
  std::vector<VorObjectID> ids;
  TVorSwizzler<CVorIterator> it;
  database->getIterator(it, classID, false, nullptr, order, true, 0, false);
  if (it == nullptr) return ids;
  CVorSwizzler slot;
  it->currentObject(slot);
  for (; slot != nullptr; it->nextObject(slot)) {
    auto* object = dynamic_cast<CVorPersistBase*>(slot.get());
    ids.push_back(object->getID());
    // The cast is unchecked, so a caller may pass ns only together with the item class.
    if (ns != nullptr) ns->push_back(static_cast<VorItem*>(object)->fN);
  }
  return ids;
}

// The maps iterate by ascending key, so the result is already in the ID order that the extents are
// compared in.
template <class M>
std::vector<VorObjectID> Keys(const M& map) {
  std::vector<VorObjectID> ids;
  for (const auto& entry : map) ids.push_back(entry.first);
  return ids;
}

// Whether the key accepts an item of N.
bool Accepts(CVorKey* key, VorLong n) {
  // The probe is a loose item that is never added to a database. Its M is 0, since only N matters
  // to the question.
  TVorSwizzler<VorItem> probe(new VorItem(n, 0));
  return key->compare(probe.get(), -1, nullptr) == kVorEqual;
}

}  // namespace

std::string VorCheckItemOwnerModel(CVorDatabase* db, const VorItemOwnerModel& model) {
  const std::pair<VorClassID, size_t> counts[] = {{kVorItemID, model.items.size()},
                                                  {kVorOwnerID, model.owners.size()},
                                                  {CVorSet::kClassID, model.setObjects.size()},
                                                  {CVorBlob::kClassID, model.blobs.size()},
                                                  {CVorQuery::kClassID, model.query != 0 ? 1u : 0u}};
  for (const auto& count : counts) {
    // Queries are not among the extents walked below, so this count is what reveals a surplus one.
    const VorLong held = db->getObjectCount(count.first, false);
    if (held != VorLong(count.second)) {
      std::ostringstream out;
      out << "class " << std::hex << count.first << std::dec << " counts " << held << ", not " << count.second;
      return out.str();
    }
  }
  // The extents in ID order, the items also in the order of their N index.
  const std::pair<VorClassID, std::vector<VorObjectID>> extents[] = {
      {kVorItemID, Keys(model.items)}, {kVorOwnerID, Keys(model.owners)},
      {CVorSet::kClassID, Keys(model.setObjects)}, {CVorBlob::kClassID, Keys(model.blobs)}};
  for (const auto& extent : extents) {
    const std::vector<VorObjectID> ids = ExtentIDs(db, extent.first, nullptr, nullptr);
    if (ids != extent.second) return "the extent of " + std::to_string(extent.first) + " is " + Show(ids);
  }
  CVorOrder byN;
  byN.addTag(kVorItemNTag);
  std::vector<VorLong> ns;
  std::vector<VorObjectID> byIndex = ExtentIDs(db, kVorItemID, &byN, &ns);
  // Equal Ns may stand side by side, so 2 5 5 9 passes.
  if (!std::is_sorted(ns.begin(), ns.end())) return "the N index walks " + Show(ns);
  // The order of items with equal N is not checked, so the IDs are sorted before the comparison. A
  // missing ID or one listed twice still shows.
  std::sort(byIndex.begin(), byIndex.end());
  if (byIndex != Keys(model.items)) return "the N index holds " + Show(byIndex);

  for (const auto& entry : model.items) {
    auto found = VorFindItemOwnerObject(db, kVorItemID, entry.first);
    auto* item = dynamic_cast<VorItem*>(found.get());
    if (item == nullptr) return "item " + std::to_string(entry.first) + " is missing";
    if (item->fN != entry.second.n || item->fM != entry.second.m)
      return "item " + std::to_string(entry.first) + " reads N " + std::to_string(item->fN) + " M " +
             std::to_string(item->fM);
  }
  // Removed items stay entries in the model's sets while the walks step over them, so each wanted
  // list is filtered through this.
  auto live = [&](VorObjectID id) { return model.items.count(id) != 0; };
  for (const auto& entry : model.owners) {
    const std::string name = "owner " + std::to_string(entry.first);
    auto found = VorFindItemOwnerObject(db, kVorOwnerID, entry.first);
    auto* owner = dynamic_cast<VorOwner*>(found.get());
    if (owner == nullptr) return name + " is missing";
    if (owner->text() != entry.second.text)
      return name + " has a text of " + std::to_string(owner->text().size()) + " bytes, not " +
             std::to_string(entry.second.text.size());
    std::vector<VorObjectID> sorted;
    // The pairs iterate by N and then by ID, so entries (5, 12), (5, 9) and (3, 20) are wanted as
    // 20, 9, 12.
    for (const auto& e : entry.second.sorted)
      if (live(e.second)) sorted.push_back(e.second);
    std::string problem = CheckWalks(owner->fSorted, sorted, VorLong(entry.second.sorted.size()), name + "'s sorted set");
    if (!problem.empty()) return problem;
    std::vector<VorObjectID> random;
    for (VorObjectID id : entry.second.random)
      if (live(id)) random.push_back(id);
    problem = CheckWalks(owner->fRandom, random, VorLong(entry.second.random.size()), name + "'s random set");
    if (!problem.empty()) return problem;
  }
  for (const auto& entry : model.setObjects) {
    auto found = VorFindItemOwnerObject(db, CVorSet::kClassID, entry.first);
    auto* set = dynamic_cast<CVorSet*>(found.get());
    if (set == nullptr) return "set object " + std::to_string(entry.first) + " is missing";
    std::vector<VorObjectID> wanted;
    for (VorObjectID id : entry.second)
      if (live(id)) wanted.push_back(id);
    const std::string problem =
        CheckWalks(set->set(), wanted, VorLong(entry.second.size()), "set object " + std::to_string(entry.first));
    if (!problem.empty()) return problem;
  }
  for (const auto& entry : model.blobs) {
    auto found = VorFindItemOwnerObject(db, CVorBlob::kClassID, entry.first);
    auto* blob = dynamic_cast<CVorBlob*>(found.get());
    if (blob == nullptr) return "blob " + std::to_string(entry.first) + " is missing";
    const char* bytes = blob->blob().getBlob();
    // A blob without bytes or with a negative length counts as empty and matches an empty vector.
    // The length test below then keeps memcmp away from a null pointer.
    const VorLong length = bytes == nullptr ? 0 : std::max<VorLong>(blob->blob().getLength(), 0);
    if (size_t(length) != entry.second.size() ||
        (length > 0 && std::memcmp(bytes, entry.second.data(), size_t(length)) != 0))
      return "blob " + std::to_string(entry.first) + " holds other bytes (" + std::to_string(length) + ")";
  }
  if (model.query != 0) {
    auto found = VorFindItemOwnerObject(db, CVorQuery::kClassID, model.query);
    auto* query = dynamic_cast<CVorQuery*>(found.get());
    if (query == nullptr) return "the query is missing";
    CVorKey* key = query->getSelect().getKey().get();
    // Both sides must agree on whether there is a key. Without one, the bounds in the model are
    // not looked at.
    if ((key != nullptr) != model.hasKey) return "the query's key is there when it should not be, or not";
    if (key != nullptr) {
      // Probes both ends of the range from inside and outside. For 10 to 20 the key must refuse 9
      // and 21 and accept 10 and 20. The model's bounds must leave room for the step of one on
      // either side.
      const VorLong probes[] = {model.low - 1, model.low, model.high, model.high + 1};
      for (VorLong n : probes) {
        const bool wanted = n >= model.low && n <= model.high;
        if (Accepts(key, n) != wanted) return "the query's key takes N " + std::to_string(n) + " wrongly";
      }
    }
  }
  return "";
}
