// VorMetaClass.cpp: metaclasses, and the registry's static functions.
#include "objects/VorMetaClass.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects/VorComplexMember.h"
#include "objects/VorDatabaseSeams.h"
#include "objects/VorMetaClassSeams.h"
#include "objects/VorMetaSwizzler.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorError.h"
#include "types/VorType.h"
#include "types/VorTypeCodes.h"

// Keeps run-time descriptions of classes: an ID, a name, a factory, a member list and a linked
// chain of indexes per metaclass. Constructing a CVorMetaClass enters it in a table, the
// database's when one is given and the global one otherwise. Object creation, superclass walks and
// key lookups then begin with a search by class ID. The global table is shared state, made by the
// first registration and null again after UnregisterAll, so functions that use it test for null
// first. The member list belongs to whoever supplied it, while the index chain belongs to the
// metaclass.
CVorMetaClassTable* CVorMetaClassBase::FGlobalMetaClassTable = nullptr;
// Bound by reference into the placeholder metaclasses that getSuper makes, which have no member
// list of their own.
CVorRecordMember* CVorMetaClassBase::FNoMembers = nullptr;
CVorOrder CVorMetaClassBase::FSysOrder;
VorClassID CVorMetaClassBase::FObjClassID = 0;

// getKey depends on these rows through ListsTypeCode: a type code without a row leaves the key
// class at its bare family value, so removing a row changes which key class is looked up.
const VorTypeMapPair FVorTypeMap[kVorTypeMapCount] = {
    {0x00, VorFourCC('n', 'u', 'l', 'l')}, {0x98, VorFourCC('b', 's', 't', 'r')},
    {0xE2, VorFourCC('b', 'l', 'o', 'b')}, {0x50, VorFourCC('b', 'o', 'o', 'l')},
    {0x52, VorFourCC('T', 'E', 'X', 'T')}, {0x68, VorFourCC('d', 'o', 'u', 'b')},
    {0x64, VorFourCC('s', 'i', 'n', 'g')}, {0x5A, VorFourCC('l', 'o', 'n', 'g')},
    {0x6C, VorFourCC('e', 'x', 't', 'e')}, {0x5E, VorFourCC('L', 'O', 'N', 'G')},
    {0x9C, VorFourCC('T', 'E', 'X', 'T')}, {0x01, VorFourCC('p', 't', 'r', ' ')},
    {0x56, VorFourCC('s', 'h', 'o', 'r')}, {0x94, VorFourCC('t', 'e', 'x', 't')},
    {0x58, VorFourCC('u', 'l', '~', 'g')}, {0x54, VorFourCC('u', 's', 'h', 'r')},
};

namespace {

// Reported both for a full index chain and for an unknown class ID, so the text alone does not
// tell the two apart.
constexpr const char* kOSError = "OS Error!";

// A NUL-terminated copy from the C allocator.
char* CopyName(const char* name) {
  // The extra byte is for the terminator, which the memcpy below then copies along with the text.
  std::size_t length = std::strlen(name) + 1;
  // Must stay malloc: the destructor and the copy constructor's cleanup release the name with
  // std::free.
  char* copy = static_cast<char*>(std::malloc(length));
  if (copy == nullptr) VorFail("Out of memory!");
  std::memcpy(copy, name, length);
  return copy;
}

bool ListsTypeCode(VorTypeCode type) {
  for (const VorTypeMapPair& pair : FVorTypeMap)
    if (pair.type == type) return true;
  return false;
}

// The database's own table, or the global one without a database.
CVorMetaClassTable* TableOf(const CVorDatabase* database) {
  // Without a database the answer may be null, since the global table does not exist before the
  // first registration or after UnregisterAll.
  return database != nullptr ? VorDatabaseMetaClassTable(database) : CVorMetaClassBase::FGlobalMetaClassTable;
}

// Walks of the superclass chain stop at a class met before: a chain that
// loops is a damaged registry, not an endless walk.
class CVorChainGuard {
 public:
  // The starting class counts as met, so a chain that leads back to it is caught as well as a loop
  // further up.
  explicit CVorChainGuard(VorClassID start) { fSeen.push_back(start); }
  // False when `classID` was met already; otherwise remembers it.
  bool visit(VorClassID classID) {
    for (VorClassID seen : fSeen)
      if (seen == classID) return false;
    fSeen.push_back(classID);
    return true;
  }

 private:
  std::vector<VorClassID> fSeen;
};

}  // namespace

// --- CVorIndex ---------------------------------------------------------------------------------

CVorIndex* CVorIndex::NewIDIndex(VorClassID classID) {
  // An ID index orders by the object ID tag alone. The caller owns the returned index, which is
  // not yet linked into a chain.
  CVorOrder order;
  order.addTag(kVorObjectIDTag);
  return new CVorIndex(kIDIndexClassID, classID, order);
}

// Compares what the index describes and leaves out fNext, so indexes in the chains of two
// different metaclasses can be equal.
bool CVorIndex::sameDescription(const CVorIndex& other) const {
  return fIndexClassID == other.fIndexClassID && fClassID == other.fClassID &&
         fClassCount == other.fClassCount && fOrder == other.fOrder;
}

// --- construction ----------------------------------------------------------------------------

bool CVorMetaClassBase::HasBuiltInIDIndex(VorClassID classID) {
  // IDs with the top bit clear, or with 0xC5 as top byte, pass at once. 0x88000002 has the top bit
  // set and 0x88 as top byte, so it passes only because the switch lists it.
  if ((classID & 0x80000000u) == 0 || (classID >> 24) == 0xC5) return true;
  switch (classID) {
    case kVorPersistID:
    case 0x88000009u:  // CVorQuery
    case 0x88000002u:  // CVorBlob
    case 0x8800000Au:  // CVorSet
    case 0xC6000028u:  // CVorFileLocation
      return true;
    default:
      return false;
  }
}

// The address of the caller's `members` pointer is stored, not the list it points to, so that
// pointer variable must outlive the metaclass. Without `copyName` the name is borrowed too, and
// its text must live as long.
CVorMetaClassBase::CVorMetaClassBase(VorClassID classID, VorClassID parentID, const char* name,
                                     CVorRecordMember*& members, VorFactoryFunc factory,
                                     VorKeyManagerFunc keyManager, bool copyName)
    : fFactory(factory),
      fKeyManager(keyManager),
      fNameOwned(false),
      fIndexCount(0),
      fIndexes(nullptr),
      fMembers(&members),
      fName(name),
      fSuperCount(parentID != 0 ? 1 : 0),
      fSuperID(parentID),
      fTemporary(0) {
  CVorRefCntID::setID(VorLong(classID));
  if (HasBuiltInIDIndex(classID)) {
    fIndexes = CVorIndex::NewIDIndex(classID);
    fIndexCount = 1;
  } else {
    // Such a class starts with no superclass counted even if a parent ID was given. fSuperID still
    // holds the parent, but getSuperID(0) answers 0 and isA does not climb until addSuperclass
    // sets the count.
    fSuperCount = 0;
  }
  if (copyName && name != nullptr) {
    try {
      fName = CopyName(name);
    } catch (...) {
      // A constructor that throws never reaches its own destructor, so the ID index made above has
      // to be released here.
      deleteIndexes();
      throw;
    }
    fNameOwned = true;
  }
}

// The copy shares the member list and the factory with the source, but gets its own index chain
// and, where the source owns its name, its own name.
CVorMetaClassBase::CVorMetaClassBase(const CVorMetaClassBase& other)
    : CVorRefCntID(other),
      fFactory(other.fFactory),
      fKeyManager(other.fKeyManager),
      fNameOwned(false),
      fIndexCount(0),
      fIndexes(nullptr),
      fMembers(other.fMembers),
      fName(other.fName),
      fSuperCount(other.fSuperCount),
      fSuperID(other.fSuperID),
      fTemporary(other.fTemporary) {
  // A borrowed name can be shared as it is. An owned one is freed by the source's destructor, so
  // sharing it would leave this object with a dangling pointer.
  if (other.fNameOwned && other.fName != nullptr) {
    fName = CopyName(other.fName);
    fNameOwned = true;
  }
  try {
    copyIndexes(other.fIndexes);
  } catch (...) {
    // Clears whatever part of the chain was built before the failure; the name copied above goes
    // with it, as the destructor will not run.
    deleteIndexes();
    if (fNameOwned) std::free(const_cast<char*>(fName));
    throw;
  }
  fIndexCount = other.fIndexCount;
}

CVorMetaClassBase::~CVorMetaClassBase() noexcept(false) {
  deleteIndexes();
  if (fNameOwned) std::free(const_cast<char*>(fName));
}

void CVorMetaClassBase::copyIndexes(const CVorIndex* first) {
  // `link` points at the slot to fill next, which keeps the source's order. The chain must be
  // empty on entry, because the first copy overwrites fIndexes without freeing what it held.
  CVorIndex** link = &fIndexes;
  for (const CVorIndex* index = first; index != nullptr; index = index->fNext) {
    *link = new CVorIndex(*index);
    link = &(*link)->fNext;
  }
}

// Empties the chain but leaves fIndexCount as it was. A caller that goes on using the object must
// set the count itself, as update does.
void CVorMetaClassBase::deleteIndexes() {
  while (fIndexes != nullptr) {
    // The successor is read first, because the node is gone after the delete.
    CVorIndex* next = fIndexes->fNext;
    delete fIndexes;
    fIndexes = next;
  }
}

CVorMetaClass::CVorMetaClass(VorClassID classID, VorClassID parentID, const char* name,
                             CVorRecordMember*& members, VorFactoryFunc factory,
                             VorKeyManagerFunc keyManager, const CVorDatabase* database, bool copyName)
    : CVorMetaClassBase(classID, parentID, name, members, factory, keyManager, copyName) {
  // Registered once the object is a whole CVorMetaClass: the tables hold
  // CVorMetaClass references.
  if (database != nullptr) {
    VorTableRegisterMeta(VorDatabaseMetaClassTable(database), this);
  } else {
    // Register creates the global table on demand, so a metaclass can be constructed before
    // anything else has set up the registry.
    Register(this);
  }
}

CVorMetaClass* CVorMetaClass::clone() const { return new CVorMetaClass(*this); }

// --- creating objects --------------------------------------------------------------------------

void VorCallGetOne(CVorMetaClassBase* metaClass, CVorSwizzler& result) {
  // Without a factory the result is left untouched, not emptied. GetObject clears it beforehand
  // for that reason.
  if (metaClass == nullptr || metaClass->getFactory() == nullptr) return;
  metaClass->getFactory()(result);
  CVorRecordMember* members = metaClass->getMemberList();
  // A factory may produce an object that is not a CVorPersistBase; it is still returned, but its
  // members are not constructed.
  auto* object = dynamic_cast<CVorPersistBase*>(result.get());
  if (members == nullptr || object == nullptr) return;
  // The complex members form a chain: the list gives the first, and each member gives the next
  // through the same call. The object is passed both as the storage and as its owner.
  for (CVorComplexMember* member = members->getComplexMembers(); member != nullptr;
       member = member->getComplexMembers())
    member->construct(object, object);
}

void CVorMetaClassBase::GetObject(CVorSwizzler& result, VorClassID classID, const CVorDatabase* database) {
  result = nullptr;
  CVorMetaClassBase* meta = nullptr;
  if (database != nullptr) meta = VorTableFindByID(VorDatabaseMetaClassTable(database), classID);
  // A class missing from the database's table is still looked for in the global one. FindByID and
  // GetMetaClass with a database do not fall back this way.
  if (meta == nullptr && FGlobalMetaClassTable != nullptr)
    meta = VorTableFindByID(FGlobalMetaClassTable, classID);
  if (meta != nullptr) VorCallGetOne(meta, result);
}

// --- superclasses and families -------------------------------------------------------------------

void CVorMetaClassBase::addSuperclass(VorClassID superID) {
  // There is room for one superclass, and the first one counted stays: later calls change nothing.
  if (fSuperCount >= 1) return;
  fSuperID = superID;
  fSuperCount = 1;
}

VorClassID CVorMetaClassBase::getSuperID(VorShort position) const {
  return position >= 0 && position < fSuperCount ? fSuperID : 0;
}

CVorMetaClassBase* CVorMetaClassBase::getSuper(VorShort position) const {
  if (position < 0 || position >= fSuperCount) return nullptr;
  CVorMetaClassBase* meta = FindByID(fSuperID);
  // A superclass known by ID but not registered gets a placeholder, so a valid position never
  // yields null and calcKeyManager can use the answer untested. Its constructor registers it
  // globally, so this const method can change the registry. Its parent ID is 0, which ends an
  // upward walk there.
  if (meta == nullptr)
    meta = new CVorMetaClass(fSuperID, 0, "Unknown", FNoMembers, nullptr, nullptr, nullptr, false);
  return meta;
}

// Climbs with FindByID instead of getSuper, so asking about a class does not register
// placeholders. An unregistered class or a loop in the chain ends the walk with false.
bool CVorMetaClassBase::isA(VorClassID classID) const {
  if (this->classID() == classID) return true;
  CVorChainGuard guard(this->classID());
  for (const CVorMetaClassBase* meta = this; meta->fSuperCount > 0;) {
    VorClassID superID = meta->fSuperID;
    // Compared before the lookup, so a superclass that is not registered still matches by its ID.
    if (superID == classID) return true;
    if (!guard.visit(superID)) return false;
    meta = FindByID(superID);
    if (meta == nullptr) return false;
    // The class found can carry another ID than the one asked for, because FindByID has a
    // substitute for 0x81 classes; this test lets that substitute's ID match too.
    if (meta->classID() == classID) return true;
  }
  return false;
}

// The nearest ancestor with a key manager wins and replaces this class's own. If no ancestor has
// one, the present value is kept and returned.
VorKeyManagerFunc CVorMetaClassBase::calcKeyManager() {
  CVorChainGuard guard(classID());
  for (const CVorMetaClassBase* meta = this; meta->fSuperCount > 0;) {
    if (!guard.visit(meta->fSuperID)) break;
    meta = meta->getSuper(0);
    if (meta->fKeyManager != nullptr) {
      fKeyManager = meta->fKeyManager;
      break;
    }
  }
  return fKeyManager;
}

// --- indexes -----------------------------------------------------------------------------------

void CVorMetaClassBase::addIndex(CVorIndex* index) {
  // The index belongs to this method from here on. If an equivalent is already in the chain the
  // new one is deleted, so the caller must not use its pointer after the call.
  if (getIndex(index) != nullptr) {
    delete index;
    return;
  }
  bool idIndex = index->fIndexClassID == CVorIndex::kIDIndexClassID ||
                 ((index->fIndexClassID >> 24) == 0x81 && index->isIDIndex());
  // An ID index goes to the head of the chain, where removeIndex and the replacement below expect
  // it; other indexes are appended once the chain has a first entry.
  if (idIndex || fIndexes == nullptr) {
    bool replaces = fIndexes != nullptr && fIndexes->isIDIndex();
    // Prepending without replacing adds one: the limit holds here too.
    if (!replaces && fIndexCount >= kMaxIndexes) VorFail(kOSError);
    // Replacing leaves the total unchanged: with 3 indexes the count drops to 2 here and returns
    // to 3 at the end.
    if (replaces) {
      CVorIndex* old = fIndexes;
      fIndexes = old->fNext;
      delete old;
      --fIndexCount;
    }
    index->fNext = fIndexes;
    fIndexes = index;
  } else {
    if (fIndexCount >= kMaxIndexes) VorFail(kOSError);
    CVorIndex** link = &fIndexes;
    while (*link != nullptr) link = &(*link)->fNext;
    index->fNext = nullptr;
    *link = index;
  }
  // Other orders end with the object ID, which separates objects whose earlier tags hold equal
  // values. It is added after the duplicate check, so that check sees the order as the caller gave
  // it.
  if (!index->isIDIndex() && index->fOrder.getTagOffset(kVorObjectIDTag) < 0)
    index->fOrder.addTag(kVorObjectIDTag);
  ++fIndexCount;
}

// A zero index class or class ID in the pattern matches anything. The order test accepts a
// superset, because addIndex extends stored orders: a pattern on tag T must still find the stored
// (T, object ID).
CVorIndex* CVorMetaClassBase::getIndex(const CVorIndex* pattern) const {
  for (CVorIndex* index = fIndexes; index != nullptr; index = index->fNext) {
    if (pattern->fIndexClassID != 0 && index->fIndexClassID != pattern->fIndexClassID) continue;
    if (pattern->fClassID != 0 && index->fClassID != pattern->fClassID) continue;
    if (index->fOrder.isSuperSet(&pattern->fOrder)) return index;
  }
  return nullptr;
}

// Looks at the leading tag alone, so an index on several tags is found by its first. An index
// class of 0 accepts any kind, and the earliest match in the chain wins.
CVorIndex* CVorMetaClassBase::getIndex(VorTag tag, VorClassID indexClassID) const {
  for (CVorIndex* index = fIndexes; index != nullptr; index = index->fNext)
    if (index->firstTag() == tag && (indexClassID == 0 || index->fIndexClassID == indexClassID))
      return index;
  return nullptr;
}

// The orders must be equal here. For an index stored by addIndex the object ID tag must therefore
// be included: (T) does not match (T, object ID).
CVorIndex* CVorMetaClassBase::getIndex(const CVorOrder* order, VorClassID indexClassID) const {
  for (CVorIndex* index = fIndexes; index != nullptr; index = index->fNext)
    if (index->fOrder == *order && (indexClassID == 0 || index->fIndexClassID == indexClassID))
      return index;
  return nullptr;
}

VorLong CVorMetaClassBase::getIndexNum(VorClassID indexClassID, const CVorOrder* order) const {
  return getIndexOffset(getIndex(order, indexClassID));
}

// Compares pointers, not descriptions: an equal index from another metaclass gives -1, as null
// does. Positions count from 0.
VorLong CVorMetaClassBase::getIndexOffset(const CVorIndex* wanted) const {
  if (wanted == nullptr) return -1;
  VorLong position = 0;
  for (CVorIndex* index = fIndexes; index != nullptr; index = index->fNext, ++position)
    if (index == wanted) return position;
  return -1;
}

void CVorMetaClassBase::removeIndex(const CVorIndex* pattern) {
  CVorIndex* found = getIndex(pattern);
  if (found == nullptr) return;
  // The ID index at the head is renewed, not removed, so the class keeps one and the count stays.
  // The fresh index is made before the old one is unlinked, so a failed allocation leaves the
  // chain whole.
  if (found == fIndexes && found->isIDIndex()) {
    CVorIndex* fresh = CVorIndex::NewIDIndex(classID());
    fresh->fNext = found->fNext;
    fIndexes = fresh;
    delete found;
    return;
  }
  // The loop needs no null test, since getIndex took `found` from this same chain.
  CVorIndex** link = &fIndexes;
  while (*link != found) link = &(*link)->fNext;
  *link = found->fNext;
  delete found;
  --fIndexCount;
}

// Removes the first match and stops. The null tag accepts any leading tag, but the index class
// must match exactly. Unlike removeIndex, it puts no fresh ID index in place of one it takes out.
void CVorMetaClassBase::removeIndexByID(VorTag tag, VorClassID indexClassID) {
  for (CVorIndex** link = &fIndexes; *link != nullptr; link = &(*link)->fNext) {
    CVorIndex* index = *link;
    if (index->fIndexClassID != indexClassID) continue;
    if (tag != kVorNullTag && index->firstTag() != tag) continue;
    *link = index->fNext;
    delete index;
    --fIndexCount;
    return;
  }
}

void CVorMetaClassBase::update(const CVorMetaClass* source) {
  // Updating from itself would free the chain before copying it.
  if (source == this) return;
  deleteIndexes();
  copyIndexes(source->fIndexes);
  fIndexCount = source->fIndexCount;
}

// --- attributes and keys --------------------------------------------------------------------------

namespace {

// Stores a value of the attribute's own type when `type` is one of `direct`,
// else converts it from `own`.
template <class T>
bool Answer(T value, VorTypeCode own, VorTypeCode type, VorTypeCode alsoDirect, void* out) {
  // The second direct type covers a type of the same size and bits, such as 0x58 beside 0x5A;
  // callers without one pass their own type twice. Other types go through Convert, whose failure
  // is returned as false.
  if (type == own || type == alsoDirect) {
    std::memcpy(out, &value, sizeof value);
    return true;
  }
  return CVorType::Convert(own, &value, type, out);
}

}  // namespace

bool CVorMetaClassBase::getValue(VorTag tag, VorTypeCode type, void* value) const {
  switch (tag) {
    case kVorMetaClassIDTag:
      return Answer<VorLong>(getID(), 0x5A, type, 0x58, value);
    case kVorMetaNameTag:
      // What is handed out for type 0x95 is the pointer to the name, not a copy of its text, so it
      // must not be freed or used once the metaclass is gone.
      return Answer<const char*>(fName, 0x95, type, 0x95, value);
    case kVorMetaCreatesTag:
      return Answer<uint8_t>(fFactory != nullptr ? 1 : 0, 0x50, type, 0x50, value);
    case kVorMetaTemporaryTag:
      return Answer<uint8_t>(fTemporary != 0 ? 1 : 0, 0x50, type, 0x50, value);
    case kVorMetaSuperCountTag:
    case kVorMetaInTag:
      return Answer<VorShort>(fSuperCount, 0x56, type, 0x56, value);
    default:
      break;
  }
  // Tags count superclasses from 1. With one superclass the first tag gives n = 1 and is answered;
  // the next gives n = 2, exceeds the count and returns false.
  if (tag >= kVorMetaSuperTag1 && tag <= kVorMetaSuperTag1 + 3) {
    VorShort n = VorShort(tag - kVorMetaSuperTag1 + 1);
    if (n > fSuperCount) return false;
    return Answer<VorLong>(VorLong(getSuperID(VorShort(n - 1))), 0x5A, type, 0x58, value);
  }
  if (tag >= kVorMetaIndexTag1 && tag <= kVorMetaIndexTag1 + 3) {
    VorShort n = VorShort(tag - kVorMetaIndexTag1 + 1);
    if (n > fIndexCount) return false;
    const CVorIndex* index = fIndexes;
    // For the third index tag n is 3, so the loop takes two steps from the head and stops at the
    // third index, whose leading tag is the answer.
    for (VorShort i = 1; index != nullptr && i < n; ++i) index = index->fNext;
    if (index == nullptr) return false;
    return Answer<VorULong>(index->firstTag(), 0x58, type, 0x5A, value);
  }
  return false;
}

void CVorMetaClassBase::getKey(CVorSwizzler& result, VorTag tag) const {
  result = nullptr;
  CVorMember* member = getMember(tag);
  if (member == nullptr) return;
  // The type code is the high byte of the data type: 0x5A04 would give 0x5A, which then goes into
  // bits 16 to 23 of the key class.
  VorTypeCode type = VorTypeCode(member->getDataType() >> 8);
  VorClassID keyClass = kVorKeyFamily;
  if (ListsTypeCode(type)) keyClass |= VorClassID(type) << 16;
  // Key classes register without case bits and low bits: the lookup is
  // made with both cleared.
  CVorMetaClassBase* meta = GetMeta(keyClass & 0xFFFF0000u, false);
  if (meta != nullptr) VorCallGetOne(meta, result);
}

// --- members ---------------------------------------------------------------------------------------

CVorMember* CVorMetaClassBase::getMember(VorTag tag) const {
  // A class may have no member list. The lookups in this group then give a null or empty answer
  // instead of failing.
  CVorRecordMember* members = getMemberList();
  return members == nullptr ? nullptr : members->getEmbeddedMemberByTag(tag);
}

CVorMember* CVorMetaClassBase::getMember(const char* name) const {
  CVorRecordMember* members = getMemberList();
  return members == nullptr ? nullptr : members->getEmbeddedMemberByName(name);
}

bool CVorMetaClassBase::getMemberDefaultValue(VorTag tag, VorTypeCode type, void* value) const {
  CVorMember* member = getMember(tag);
  return member != nullptr && member->getDefaultValue(type, value);
}

VorDataType CVorMetaClassBase::getMemberDataType(VorTag tag) const {
  CVorRecordMember* members = getMemberList();
  return members == nullptr ? kVorNullDataType : members->getEmbeddedTagDataType(tag);
}

const char* CVorMetaClassBase::getMemberName(VorTag tag) const {
  CVorRecordMember* members = getMemberList();
  return members == nullptr ? kVorEmptyString : members->getEmbeddedTagName(tag);
}

// Without a member list the index keeps its value; otherwise getEmbeddedTag receives the caller's
// own variable by reference.
VorTag CVorMetaClassBase::getMemberTag(VorULong& index) const {
  CVorRecordMember* members = getMemberList();
  return members == nullptr ? kVorNullTag : members->getEmbeddedTag(index);
}

VorTypeCode CVorMetaClassBase::getMemberType(VorTag tag) const {
  CVorRecordMember* members = getMemberList();
  return members == nullptr ? 0 : members->getEmbeddedTagType(tag);
}

// An unknown class is an error in this and the static lookups below, raised by GetMetaClass, which
// is why its answer is used without a null test. A known class without the member gives the
// instance method's empty answer.
CVorMember* CVorMetaClassBase::GetMember(VorClassID classID, VorTag tag) {
  return GetMetaClass(classID)->getMember(tag);
}

CVorMember* CVorMetaClassBase::GetMember(VorClassID classID, const char* name) {
  return GetMetaClass(classID)->getMember(name);
}

bool CVorMetaClassBase::GetMemberDefaultValue(VorClassID classID, VorTag tag, VorTypeCode type, void* value) {
  return GetMetaClass(classID)->getMemberDefaultValue(tag, type, value);
}

VorDataType CVorMetaClassBase::GetMemberDataType(VorClassID classID, VorTag tag) {
  return GetMetaClass(classID)->getMemberDataType(tag);
}

const char* CVorMetaClassBase::GetMemberName(VorClassID classID, VorTag tag) {
  return GetMetaClass(classID)->getMemberName(tag);
}

VorTypeCode CVorMetaClassBase::GetMemberType(VorClassID classID, VorTag tag) {
  return GetMetaClass(classID)->getMemberType(tag);
}

// --- the registry --------------------------------------------------------------------------------

void CVorMetaClassBase::CreateMetaClassTable() {
  if (FGlobalMetaClassTable == nullptr) FGlobalMetaClassTable = VorNewMetaClassTable();
}

void CVorMetaClassBase::Register(CVorMetaClass* metaClass) {
  CreateMetaClassTable();
  VorTableRegisterMeta(FGlobalMetaClassTable, metaClass);
}

void CVorMetaClassBase::Unregister(CVorMetaClass* metaClass) {
  if (FGlobalMetaClassTable != nullptr) VorTableUnregisterMeta(FGlobalMetaClassTable, metaClass);
}

void CVorMetaClassBase::UnregisterAll() {
  CVorMetaClassTable* table = FGlobalMetaClassTable;
  if (table == nullptr) return;
  // Gone from view before the table goes: nothing destroyed with it can
  // reach it.
  FGlobalMetaClassTable = nullptr;
  VorReleaseMetaClassTable(table);
}

// An ID with top byte 0x81 gets a second try with bits 7 to 9 set to one standard pattern:
// 0x815A0120 is retried as 0x815A00A0. The metaclass returned may thus have a different ID from
// the one requested.
CVorMetaClassBase* CVorMetaClassBase::FindByID(VorClassID classID) {
  if (FGlobalMetaClassTable == nullptr) return nullptr;
  CVorMetaClassBase* meta = VorTableFindByID(FGlobalMetaClassTable, classID);
  if (meta == nullptr && (classID >> 24) == 0x81)
    meta = VorTableFindByID(FGlobalMetaClassTable, (classID & ~VorClassID(0x380)) | 0x80);
  return meta;
}

CVorMetaClassBase* CVorMetaClassBase::FindByID(VorClassID classID, const CVorDatabase* database) {
  // A database's table is searched on its own, with neither the global table nor the 0x81 retry
  // behind it.
  if (database != nullptr) return VorTableFindByID(VorDatabaseMetaClassTable(database), classID);
  return FindByID(classID);
}

CVorMetaClassBase* CVorMetaClassBase::GetMeta(VorClassID classID, bool) { return FindByID(classID); }

CVorMetaClassBase* CVorMetaClassBase::GetMetaClass(VorClassID classID) {
  CVorMetaClassBase* meta = FindByID(classID);
  if (meta == nullptr) VorFail(kOSError);
  return meta;
}

// An unknown class fails with an error when there is no database, but gives null when there is
// one, so callers that pass a database must test the answer.
CVorMetaClassBase* CVorMetaClassBase::GetMetaClass(const CVorDatabase* database, VorClassID classID) {
  if (database == nullptr) return GetMetaClass(classID);
  return VorTableFindByID(VorDatabaseMetaClassTable(database), classID);
}

CVorMetaClassBase* CVorMetaClassBase::FindByName(const char* name) {
  if (FGlobalMetaClassTable == nullptr) return nullptr;
  return VorTableFindByName(FGlobalMetaClassTable, name);
}

void CVorMetaClassBase::SortMetaClasses() {
  if (FGlobalMetaClassTable != nullptr) VorTableSort(FGlobalMetaClassTable);
}

VorTypeCode CVorMetaClassBase::GetTagType(const CVorDatabase* database, VorClassID classID, VorTag tag) {
  // A tag with this bit set carries its type in the top byte: 0x5A800001 gives 0x5A with no class
  // lookup.
  if ((tag & 0x00800000u) != 0) return VorTypeCode(tag >> 24);
  CVorMetaClassBase* meta =
      database != nullptr ? VorTableFindByID(VorDatabaseMetaClassTable(database), classID) : FindByID(classID);
  return meta == nullptr ? 0 : meta->getMemberType(tag);
}

VorClassID CVorMetaClassBase::GetIndexIDByType(VorTypeCode type) {
  if (type == 0) return 0;
  VorClassID id = 0x810000A0u | VorClassID(type) << 16;
  VorLong caseValue = 0;
  // Types in this range take the environment's case setting, placed in bits 14 and 15. Type 0x94
  // with setting 1 becomes 0x819440A0, while type 0x5A keeps 0 there and becomes 0x815A00A0.
  if (type >= 0x80 && type <= 0xBF) {
    CVorEnvironment* environment = CVorEnvironment::FEnvironment;
    caseValue = environment != nullptr ? environment->getDefaultCaseSensitivity() : kVorCaseInitialDefault;
  }
  id = (id & ~VorClassID(0xC000)) | (VorClassID(caseValue) & 3) << 14;
  return id & ~VorClassID(0x2000);
}

VorClassID CVorMetaClassBase::MemberIndexID(const CVorDatabase* database, VorClassID classID, VorTag tag,
                                            VorClassID secondClassID) {
  VorTypeCode type = 0;
  if ((tag & 0x00800000u) != 0) {
    type = VorTypeCode(tag >> 24);
  } else {
    // A class the registry does not know has no members: its lookup answers
    // null here rather than failing, so that index requests for unknown
    // classes change nothing (see AddIndex).
    auto memberOf = [&](VorClassID id) -> CVorMember* {
      CVorMetaClassBase* meta =
          database != nullptr ? VorTableFindByID(VorDatabaseMetaClassTable(database), id) : FindByID(id);
      return meta == nullptr ? nullptr : meta->getMember(tag);
    };
    CVorMember* member = memberOf(classID);
    // The second class is consulted when the first is unknown or lacks the member. If neither has
    // it, the type stays 0 and the result is 0x810000A0.
    if (member == nullptr && secondClassID != 0) member = memberOf(secondClassID);
    if (member != nullptr) type = VorTypeCode(member->getDataType() >> 8);
  }
  // Related types are folded onto one index class. 0x95 loses its low bit and becomes 0x94; 0x9C
  // has 3 in bits 2 and 3 and also becomes 0x94; 0xBC becomes 0xB4, because its bits 4 and 5 are
  // both set. Below, 0x54 joins 0x58 and 0x52 joins 0x56.
  if (type >= 0x80 && type <= 0xBF) {
    type = VorTypeCode(type & ~1);
    if (((type >> 2) & 3) >= 2) type = ((type >> 4) & 3) == 3 ? 0xB4 : 0x94;
  } else if (type == 0x54) {
    type = 0x58;
  } else if (type == 0x52) {
    type = 0x56;
  }
  return 0x810000A0u | VorClassID(type) << 16;
}

void CVorMetaClassBase::AddIndex(VorClassID classID, VorTag tag, VorClassID definingClassID, bool deep,
                                 VorClassID indexClassID) {
  if (tag == kVorNullTag) return;
  // An index class of 0 asks for the one that suits the member's type, looked up in the global
  // registry.
  if (indexClassID == 0) indexClassID = MemberIndexID(nullptr, classID, tag, 0);
  CVorOrder order;
  order.addTag(tag);
  AddIndex(classID, new CVorIndex(indexClassID, definingClassID, order), deep);
}

void CVorMetaClassBase::AddIndex(VorClassID classID, CVorIndex* index, bool deep) {
  if (index->fOrder.getCount() == 0) return;
  if (FGlobalMetaClassTable == nullptr) {
    delete index;  // no table knows the class
    return;
  }
  // The index class is settled from the leading tag before the table sees the index, since its
  // kind decides how addIndex matches and places it.
  if (index->fIndexClassID == 0) index->fIndexClassID = MemberIndexID(nullptr, classID, index->firstTag(), 0);
  VorTableAddIndex(FGlobalMetaClassTable, classID, index, deep);
}

void CVorMetaClassBase::RemoveIndexByID(VorClassID classID, VorTag tag, bool deep, VorClassID indexClassID) {
  if (FGlobalMetaClassTable != nullptr)
    VorTableRemoveIndexByID(FGlobalMetaClassTable, classID, tag, deep, indexClassID);
}

void CVorMetaClassBase::GetIterator(TVorSwizzler<CVorIterator>& result, const CVorKey* key,
                                    const CVorDatabase* database) {
  CVorMetaClassTable* table = TableOf(database);
  if (table == nullptr) {
    // Emptied through the base: the iterator class is not known here.
    static_cast<CVorSwizzler&>(result) = static_cast<CVorRefCnt*>(nullptr);
    return;
  }
  VorTableIterator(table, result, key, true);
}

// --- class iterators --------------------------------------------------------------------------------

void CVorMetaClassBase::GetDomainIterator(TVorSwizzler<CVorIterator>& result, VorClassID classID,
                                          bool subclassesOnly, bool, const CVorDatabase* database) {
  // The unnamed flag has no effect; `subclassesOnly` adds one bit to the domain selection.
  VorULong selection = kVorMetaKeyDomain | (subclassesOnly ? kVorMetaKeySubclassesOnly : 0);
  VorClassIterator(result, database, selection, classID, 0, 0);
}

void CVorMetaClassBase::GetDomainIterator(TVorSwizzler<CVorIterator>& result, const CVorDatabase* database,
                                          VorClassID classID, bool subclassesOnly, bool unused) {
  GetDomainIterator(result, classID, subclassesOnly, unused, database);
}

void CVorMetaClassBase::GetDynaIterator(TVorSwizzler<CVorIterator>& result, const CVorDatabase* database) {
  // The last argument is a class ID's top byte, here the same 0xC5 that HasBuiltInIDIndex tests
  // for. The iterators below differ in this byte and in whether they pass a type code.
  VorClassIterator(result, database, 0, 0, 0, 0xC5);
}

void CVorMetaClassBase::GetIndexIterator(TVorSwizzler<CVorIterator>& result, unsigned char type,
                                         const CVorDatabase* database) {
  // 0x81 is the top byte of the index class IDs that MemberIndexID builds, with the type code in
  // the byte after it.
  VorClassIterator(result, database, 0, 0, type, 0x81);
}

void CVorMetaClassBase::GetKeyIterator(TVorSwizzler<CVorIterator>& result, unsigned char type,
                                       const CVorDatabase* database) {
  VorClassIterator(result, database, 0, 0, type, 0x82);
}

void CVorMetaClassBase::GetIteratorIterator(TVorSwizzler<CVorIterator>& result,
                                            const CVorDatabase* database) {
  VorClassIterator(result, database, 0, 0, 0, 0x83);
}

void CVorMetaClassBase::GetAttributeIterator(TVorSwizzler<CVorIterator>& result, unsigned char type,
                                             const CVorDatabase* database) {
  VorClassIterator(result, database, 0, 0, type, 0x84);
}

// --- holders -----------------------------------------------------------------------------------------

CVorMetaSwizzler::~CVorMetaSwizzler() noexcept(false) {
  if (fMeta == nullptr) return;
  // Unregistering needs the live metaclass, so it comes before the reference is dropped.
  // Unregister does nothing when the global table is already gone, so a holder may outlive
  // UnregisterAll.
  CVorMetaClassBase::Unregister(fMeta.get());
  fMeta = nullptr;
}

// --- start-up -------------------------------------------------------------------------------------

void VorMetaClassStaticInit() {
  // The global table is not reset here, so metaclasses registered before this call stay
  // registered.
  CVorMetaClassBase::FSysOrder = CVorOrder();
  CVorMetaClassBase::FObjClassID = 0;
}
