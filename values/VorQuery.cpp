// VorQuery.cpp: the query: its lists, running its selection into them, its
// settings and its life as a stored object.
#include "values/VorQuery.h"

#include "runtime/VorError.h"

namespace {
// Being [[noreturn]], this lets value-returning methods end in it without a return statement. It
// relies on VorFail never coming back, since returning from here would be undefined behaviour.
[[noreturn]] void Unbuilt() { VorFail("Queries cannot do that yet!"); }
}  // namespace

// Belongs to the class, not to one query, and starts null.
CVorRecordMember* CVorQuery::FMembers = nullptr;

// The initialisers run before the body: unlocked, a count of 0 and four lists with identical
// settings. The count is 0 although four list objects exist, so the array's size does not tell the
// count.
CVorQuery::CVorQuery(const CVorSelect*, bool)
    : fLocked(false), fCount(0),
      fLists{{nullptr, kVorPersistID, EVorSet::kIDListClassID, kVorNullTag, false, false, true},
             {nullptr, kVorPersistID, EVorSet::kIDListClassID, kVorNullTag, false, false, true},
             {nullptr, kVorPersistID, EVorSet::kIDListClassID, kVorNullTag, false, false, true},
             {nullptr, kVorPersistID, EVorSet::kIDListClassID, kVorNullTag, false, false, true}} {
  Unbuilt();
}
// Delegates with a null select and ignores its own arguments, so both constructors share one set
// of initialisers and one outcome.
CVorQuery::CVorQuery(VorClassID, bool, CVorKey*, const CVorOrder*, bool) : CVorQuery(nullptr, true) {}
// Destructors are noexcept by default; noexcept(false) lets an exception leave this one instead of
// ending the program.
CVorQuery::~CVorQuery() noexcept(false) {}
void CVorQuery::New(CVorSwizzler&) { Unbuilt(); }
CVorRecordMember* CVorQuery::CreateMetadata(CVorRecordMember*, VorClassID) { Unbuilt(); }
void CVorQuery::addList(const CVorOrder*, CVorDatabase*) { Unbuilt(); }
void CVorQuery::addList(const CVorOrder*, VorClassID) { Unbuilt(); }
void CVorQuery::addList(VorTag, VorClassID) { Unbuilt(); }
// Passing nullptr as the second argument picks this overload, because nullptr does not convert to
// a tag.
bool CVorQuery::deleteList(VorClassID, const CVorOrder*) { Unbuilt(); }
bool CVorQuery::deleteList(VorClassID, VorTag) { Unbuilt(); }
VorLong CVorQuery::getListOffset(VorClassID, const CVorOrder*) const { Unbuilt(); }
VorLong CVorQuery::getListOffset(VorClassID, VorTag) const { Unbuilt(); }
VorULong CVorQuery::doUntilList(CVorSwizzler&, VorClassID, const CVorOrder*, VorQueryEntryFunc, void*) { Unbuilt(); }
VorULong CVorQuery::doUntilList(CVorSwizzler&, VorClassID, VorTag, VorQueryEntryFunc, void*) { Unbuilt(); }
void CVorQuery::addObject(CVorPersistBase*) { Unbuilt(); }
void CVorQuery::reset() { Unbuilt(); }
void CVorQuery::execute(CVorDatabase*, TVorSwizzler<CVorIterator>&, VorULong) { Unbuilt(); }
void CVorQuery::getIterator(TVorSwizzler<CVorIterator>&, CVorKey*, bool, VorLong) { Unbuilt(); }
void CVorQuery::getIterator(TVorSwizzler<CVorIterator>&, VorShort, CVorKey*, bool, VorLong) { Unbuilt(); }
void CVorQuery::setKey(CVorKey*) { Unbuilt(); }
void CVorQuery::setObjClassID(VorClassID) { Unbuilt(); }
CVorDatabase* CVorQuery::getTargetDatabase() const { Unbuilt(); }
void CVorQuery::setTargetDatabase(CVorDatabase*) { Unbuilt(); }
void CVorQuery::setTargetLocation(CVorContainerLocation*) { Unbuilt(); }
bool CVorQuery::setLocked(bool) { Unbuilt(); }
EVorSet& CVorQuery::list(VorLong) { Unbuilt(); }
const EVorSet& CVorQuery::list(VorLong) const { Unbuilt(); }
// Answers from the class constant and reads nothing of the object.
VorClassID CVorQuery::getClassID() const { return kClassID; }
bool CVorQuery::purge(CVorSwizzler&, VorLong*) const { Unbuilt(); }
void CVorQuery::setID(VorLong) { Unbuilt(); }
bool CVorQuery::commit(CVorContainerStream*, bool, bool, bool) { Unbuilt(); }
bool CVorQuery::add(CVorDatabase*) { Unbuilt(); }
void CVorQuery::remove(CVorDatabase*) { Unbuilt(); }
bool CVorQuery::revert(CVorDatabase*) { Unbuilt(); }
void CVorQuery::update(const CVorPersistBase*) { Unbuilt(); }
VorULong CVorQuery::doUntil(CVorSwizzler&, VorDoUntilFunc, void*, bool, VorLong) { Unbuilt(); }
VorMark CVorQuery::convert(CVorFormat*, CVorFormat*) { Unbuilt(); }
// Gives the address of the static, not its value, so a holder also sees a chain that is set later
// and can set it itself. The const does not prevent this, because FMembers is not part of the
// object.
CVorRecordMember** CVorQuery::getMembers() const { return &FMembers; }
void CVorQuery::IVorQuery(const CVorSelect*, bool) { Unbuilt(); }
void VorQueryStaticInit(int, int) {}
