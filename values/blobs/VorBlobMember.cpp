// VorBlobMember.cpp: members of blob fields.
#include "values/blobs/VorBlobMember.h"

#include "objects/VorPersist.h"
#include "types/VorType.h"
#include "values/blobs/VorBlobString.h"

namespace {

// Puts the field's locked state back when the scope ends.
class LockedStep {
 public:
  // Carries each operation on a blob member over to the EVorBlob found at the member's offset, so
  // the blob keeps its own bytes, place and state. Values leave as an address, as text or through
  // the general conversion, depending on the type code. The default blob is the source for resets
  // and also the one measured for the stored length. Where the member has no field, revert and
  // purge answer true, while commit, getValue and setValue answer false.
  explicit LockedStep(EVorBlob* blob) : fBlob(blob), fSaved(blob->setLocked(true)) {}
  ~LockedStep() { fBlob->setLocked(fSaved); }

 private:
  EVorBlob* fBlob;
  bool fSaved;
};

}  // namespace

CVorBlobMember::CVorBlobMember(VorLong offset, VorTag tag, const char* name)
    : CVorComplexMember(offset, tag, name), fSavedLocked(false), fDefault(nullptr, false) {}

CVorBlobMember::CVorBlobMember(VorLong offset, VorTag tag, const char* name, const char* bytes,
                               VorLong length, bool streamFlag, bool copy)
    : CVorComplexMember(offset, tag, name), fSavedLocked(false), fDefault(nullptr, streamFlag) {
  if (copy) {
    fDefault.createBlob(bytes, length);
  } else {
    fDefault.setBlob(bytes, length);
  }
}

CVorBlobMember::~CVorBlobMember() noexcept(false) {}

VorDataType CVorBlobMember::getDataType() const { return kVorBlobDataType; }

bool CVorBlobMember::getDefaultValue(VorTypeCode type, void* value) const {
  if (type == kVorBlobType) {
    static_cast<EVorBlob*>(value)->createBlob(fDefault.getBlob(), fDefault.getLength());
    return true;
  }
  // Unlike the branch above, where value is the blob itself, Convert takes the blob side as the
  // address of a word holding the blob's address, hence this local and &blob.
  const EVorBlob* blob = &fDefault;
  return CVorType::Convert(kVorBlobType, &blob, type, value);
}

const void* CVorBlobMember::getDefaultValuePtr() const { return &fDefault; }

// The object is ignored: the length comes from the default blob and the format alone, so it does
// not grow with the bytes a field holds.
VorLong CVorBlobMember::getFileLength(const void*, const CVorFormat* format) const {
  return fDefault.getFileLength(format);
}

bool CVorBlobMember::getValue(const void* object, VorTypeCode type, void* value) const {
  EVorBlob* blob = field(object);
  if (blob == nullptr) return false;
  switch (type) {
    case kVorBlobStringType: {
      const char* bytes = blob->getBlob();
      // The terminator is counted in the blob's length but not in the text's: a field of 6 bytes
      // holding "hello" and its zero gives 5.
      static_cast<EVorString*>(value)->setText(bytes, blob->getLength() - 1);
      return true;
    }
    case kVorBlobUnicodeType: {
      const char* bytes = blob->getBlob();
      // The length passed is still in bytes, not in units: a field of 12 bytes, five units and a
      // two-byte terminator, gives 10.
      static_cast<EVorUnicode*>(value)->setText(reinterpret_cast<const char16_t*>(bytes),
                                                blob->getLength() - 2);
      return true;
    }
    case kVorPointerType:
    case kVorStringPtrType:
      *static_cast<char**>(value) = blob->getBlob();
      return true;
    case kVorBlobType:
      *static_cast<EVorBlob**>(value) = blob;
      return true;
    default:
      return CVorType::Convert(kVorBlobType, &blob, type, value);
  }
}

void* CVorBlobMember::getValuePtr(const void* object, VorTypeCode) const { return field(object); }

CVorPersistBase* CVorBlobMember::OwnerOf(CVorParent* parent) {
  // The cast is valid only once isPersistObject has answered true; a null parent or one of another
  // kind leaves the blob without an owner.
  return parent != nullptr && parent->isPersistObject() ? static_cast<CVorPersistBase*>(parent)
                                                        : nullptr;
}

void CVorBlobMember::resetValue(void* object, CVorParent* parent) {
  EVorBlob* blob = field(object);
  if (blob == nullptr) return;
  // Taken before the owner and the bytes change, and undone on each way out, exceptions included.
  // A field that was already locked stays locked, since the earlier state is what comes back.
  LockedStep locked(blob);
  blob->setOwner(OwnerOf(parent));
  blob->createBlob(fDefault.getBlob(), fDefault.getLength());
}

bool CVorBlobMember::setValue(void* object, VorTypeCode type, const void* value) {
  EVorBlob* blob = field(object);
  if (blob == nullptr) return false;
  if (type == kVorBlobType) {
    // The word is read as a blob's address, not as the blob, which mirrors what getValue hands out
    // for this type.
    const EVorBlob* source = *static_cast<const EVorBlob* const*>(value);
    if (source == nullptr) return false;
    blob->update(source);
    return true;
  }
  return CVorType::Convert(type, value, kVorBlobType, &blob);
}

bool CVorBlobMember::commit(const void* object, CVorContainerStream* stream, bool force,
                            bool compact, bool) {
  EVorBlob* blob = field(object);
  return blob != nullptr && blob->commit(stream, force, compact);
}

void CVorBlobMember::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  if (EVorBlob* blob = field(object)) {
    blob->readObject(stream, fTag);
  } else {
    EVorBlob discarded(nullptr, false);
    // The stored blob must still be read, or the stream would stand at its record when the next
    // member begins reading.
    discarded.readObject(stream, fTag);
  }
}

void CVorBlobMember::writeObject(const void* object, CVorStream* stream) {
  if (EVorBlob* blob = field(object)) {
    blob->writeObject(stream, fTag);
  } else {
    EVorBlob empty(nullptr, false);
    // Writing an empty record keeps the layout the same for objects with and without the field, as
    // readObject expects one in both cases.
    empty.writeObject(stream, fTag);
  }
}

void CVorBlobMember::add(void* object, CVorDatabase* database, CVorPersistBase*) {
  if (EVorBlob* blob = field(object)) blob->add(database);
}

void CVorBlobMember::remove(void* object, CVorPersistBase* owner, CVorDatabase* database) {
  if (EVorBlob* blob = field(object)) blob->remove(database);
  // Runs even without a field, and after the blob has left the database, so the general removal
  // step is never skipped.
  CVorMember::remove(object, owner, database);
}

bool CVorBlobMember::revert(void* object) {
  EVorBlob* blob = field(object);
  return blob == nullptr || blob->revert();
}

void CVorBlobMember::update(void* object, CVorParent*, const void* source) {
  EVorBlob* blob = field(object);
  if (blob != nullptr) blob->update(field(source));
}

bool CVorBlobMember::purge(const void* object, VorLong* goal) const {
  EVorBlob* blob = field(object);
  return blob == nullptr || blob->purge(goal);
}

void CVorBlobMember::lock(const void* object) {
  // The condition must stay the same as in unlock, which would otherwise put back a state that was
  // never saved. A second lock before the unlock would save true over the first state, and the
  // field would then stay locked.
  if (fOffset != 0 && hasField()) fSavedLocked = field(object)->setLocked(true);
}

void CVorBlobMember::unlock(const void* object) {
  if (fOffset != 0 && hasField()) field(object)->setLocked(fSavedLocked);
}

void CVorBlobMember::construct(const void* object, CVorPersistBase* owner) {
  if (EVorBlob* blob = field(object)) blob->setOwner(owner);
}
