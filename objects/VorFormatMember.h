// VorFormatMember.h: CVorFormatMember, a field present only in some file
// formats, or stored differently by format.
//
// A format member wraps a member with a range of user formats (the
// application's data versions) and a range of format versions (the engine's
// layouts), both inclusive and compared as unsigned numbers, and may be
// followed by an alternative: another format member (owned, with its own
// wrapped member and ranges). getMember walks this member and its
// alternatives and answers the wrapped member of the first whose ranges
// enclose the given format, or the no-op member when none does, so a field
// is absent (length 0, neither read nor written) from files outside every
// range.
//
// Seven operations choose by format; all others are the delegate's:
//   getFileLength       the format given
//   readObject          the stream's input format
//   writeObject, commit the stream's output format
//   add, remove         the database's output format; nothing without a
//                       database
//   update              the output format of the parent's database; nothing
//                       without a parent or a database
// A stream without a format counts as user format 0 in the current format
// version (0x600).
#ifndef VOR_OBJECTS_VORFORMATMEMBER_H
#define VOR_OBJECTS_VORFORMATMEMBER_H

#include "objects/VorDelegateMember.h"

class CVorVoidMember;

class CVorFormatMember : public CVorDelegateMember {
 public:
  // Wraps `wrapped` (owned) for the user formats and format versions given;
  // no alternative.
  CVorFormatMember(CVorMember* wrapped, VorULong firstUserFormat, VorULong lastUserFormat,
                   VorULong firstVersion, VorULong lastVersion);
  // Deletes the alternative too (and with it the chain after it).
  ~CVorFormatMember() noexcept(false) override;

  VorLong getFileLength(const void* object, const CVorFormat* format) const override;
  bool commit(const void* object, CVorContainerStream* stream, bool force, bool compact,
              bool flag) override;
  void readObject(void* object, CVorStream* stream, CVorPersistBase* owner) override;
  void writeObject(const void* object, CVorStream* stream) override;
  void add(void* object, CVorDatabase* database, CVorPersistBase* owner) override;
  void remove(void* object, CVorPersistBase* owner, CVorDatabase* database) override;
  void update(void* object, CVorParent* parent, const void* source) override;

  // The member that serves the user format and format version (see above).
  CVorMember* getMember(VorULong userFormat, VorULong formatVersion) const;
  // The member that serves `format` (null: user format 0, current version).
  CVorMember* getMemberFor(const CVorFormat* format) const;
  void setVorFormats(VorULong first, VorULong last);
  void setUserFormats(VorULong first, VorULong last);
  // Appends `alternative` (owned from now on) after the last alternative.
  void addAlternative(CVorFormatMember* alternative);
  CVorFormatMember* getAlternative() const { return fAlternative; }

  // The process-wide member that does nothing (offset 0, the null tag,
  // "NoOp"): made by the ordered start-up (VorMemberStaticInit), or on first
  // use before it.
  static CVorVoidMember* NoOp();
  static CVorVoidMember* FNoOp;

 private:
  VorULong fFirstVersion;
  VorULong fLastVersion;
  VorULong fFirstUserFormat;
  VorULong fLastUserFormat;
  CVorFormatMember* fAlternative;  // owned; null when none
};

// Step 1 of the ordered start-up: the no-op member; the shut-down deletes
// it again.
void VorMemberStaticInit();
void VorMemberStaticExit();

#endif  // VOR_OBJECTS_VORFORMATMEMBER_H
