// VorFormatMember.cpp: fields that differ by file format, and the no-op
// member.
#include "objects/VorFormatMember.h"

#include "objects/VorDatabaseSeams.h"
#include "objects/VorFormatRules.h"
#include "objects/VorParent.h"
#include "objects/VorVoidMember.h"
#include "storage/VorContainerStream.h"
#include "storage/VorStream.h"

// Lets one field have several stored forms, each with its own range of user formats and format
// versions. Operations that depend on a file find the format of the stream or database, let
// getMember pick the first matching form, and call that form's wrapped member. Operations not
// overridden here still go to this first form's wrapped member, whichever form serves the file.
// The shared no-op member stands in when no form matches, so callers need no null check.
CVorVoidMember* CVorFormatMember::FNoOp = nullptr;

// User formats come before format versions here, and all four limits have the same type, so
// swapped arguments would compile unnoticed.
CVorFormatMember::CVorFormatMember(CVorMember* wrapped, VorULong firstUserFormat,
                                   VorULong lastUserFormat, VorULong firstVersion,
                                   VorULong lastVersion)
    : CVorDelegateMember(wrapped),
      fFirstVersion(firstVersion),
      fLastVersion(lastVersion),
      fFirstUserFormat(firstUserFormat),
      fLastUserFormat(lastUserFormat),
      fAlternative(nullptr) {}

// Deleting the alternative runs this same destructor on it, so the chain is freed recursively;
// each form's wrapped member goes with its delegate base.
CVorFormatMember::~CVorFormatMember() noexcept(false) {
  CVorFormatMember* alternative = fAlternative;
  fAlternative = nullptr;
  delete alternative;
}

CVorMember* CVorFormatMember::getMember(VorULong userFormat, VorULong formatVersion) const {
  // Order decides where ranges overlap: the earlier form wins. With user formats 1 to 2 here and 3
  // to 9 in the alternative, user format 3 fails the first test and gets the alternative's wrapped
  // member, provided the version fits too; user format 10 falls through to the no-op.
  for (const CVorFormatMember* form = this; form != nullptr; form = form->fAlternative) {
    if (userFormat >= form->fFirstUserFormat && userFormat <= form->fLastUserFormat &&
        formatVersion >= form->fFirstVersion && formatVersion <= form->fLastVersion)
      return form->fWrapped;
  }
  return NoOp();
}

CVorMember* CVorFormatMember::getMemberFor(const CVorFormat* format) const {
  return getMember(VorUserFormatOf(format), VorFormatVersionOf(format));
}

// Changes this form only; alternatives keep their own ranges.
void CVorFormatMember::setVorFormats(VorULong first, VorULong last) {
  fFirstVersion = first;
  fLastVersion = last;
}

void CVorFormatMember::setUserFormats(VorULong first, VorULong last) {
  fFirstUserFormat = first;
  fLastUserFormat = last;
}

// Appending keeps earlier forms preferred. The new form must not already be in this chain: the
// list would become a loop, and a search that matches nothing would not end.
void CVorFormatMember::addAlternative(CVorFormatMember* alternative) {
  CVorFormatMember* last = this;
  while (last->fAlternative != nullptr) last = last->fAlternative;
  last->fAlternative = alternative;
}

VorLong CVorFormatMember::getFileLength(const void* object, const CVorFormat* format) const {
  return getMemberFor(format)->getFileLength(object, format);
}

bool CVorFormatMember::commit(const void* object, CVorContainerStream* stream, bool force,
                              bool compact, bool flag) {
  return getMemberFor(stream->getOutputFormat())->commit(object, stream, force, compact, flag);
}

// Reading goes by the input format and writing by the output format, so one object can be read in
// one form and written in another.
void CVorFormatMember::readObject(void* object, CVorStream* stream, CVorPersistBase* owner) {
  getMemberFor(stream->getInputFormat())->readObject(object, stream, owner);
}

void CVorFormatMember::writeObject(const void* object, CVorStream* stream) {
  getMemberFor(stream->getOutputFormat())->writeObject(object, stream);
}

void CVorFormatMember::add(void* object, CVorDatabase* database, CVorPersistBase* owner) {
  if (database == nullptr) return;
  getMemberFor(VorDatabaseOutputFormat(database))->add(object, database, owner);
}

void CVorFormatMember::remove(void* object, CVorPersistBase* owner, CVorDatabase* database) {
  if (database == nullptr) return;
  getMemberFor(VorDatabaseOutputFormat(database))->remove(object, owner, database);
}

// With no database there is no output format to choose by, so the field is left as it is.
void CVorFormatMember::update(void* object, CVorParent* parent, const void* source) {
  CVorDatabase* database = parent == nullptr ? nullptr : parent->getDatabase();
  if (database == nullptr) return;
  getMemberFor(VorDatabaseOutputFormat(database))->update(object, parent, source);
}

CVorVoidMember* CVorFormatMember::NoOp() {
  if (FNoOp == nullptr) FNoOp = new CVorVoidMember(0, kVorNullTag, "NoOp");
  return FNoOp;
}

void VorMemberStaticInit() { CVorFormatMember::NoOp(); }

void VorMemberStaticExit() {
  CVorVoidMember* noOp = CVorFormatMember::FNoOp;
  // Cleared before the delete, so a later NoOp call makes a new member instead of answering the
  // deleted one.
  CVorFormatMember::FNoOp = nullptr;
  delete noOp;
}
