// VorBlobStringMember.cpp: members of blob-string fields.
#include "values/blobs/VorBlobStringMember.h"

namespace {

// Connects fields of the two blob-string types to the member operations: data type, equality,
// reset to the default, and streaming. One template does the work, and overloads on the field's
// pointer type choose the data type code and the terminator's size. Streaming goes through the
// string's own stored form, with a temporary string standing in when the member has no field.
VorDataType DataTypeOf(const EVorString*) { return kVorBlobStringDataType; }
VorDataType DataTypeOf(const EVorUnicode*) { return kVorBlobUnicodeDataType; }

// The field takes the default's text, its terminator left out and added
// again.
void TakeText(EVorString* field, const EVorBlob& source) {
  field->setText(source.getBlob(), source.getLength() - 1);
}
// The terminator is two bytes here: a default of 8 bytes passes 6, and setText stores 8 again. An
// empty default passes -2, which setText takes as the empty text.
void TakeText(EVorUnicode* field, const EVorBlob& source) {
  field->setText(reinterpret_cast<const char16_t*>(source.getBlob()), source.getLength() - 2);
}

}  // namespace

template <class S>
VorDataType TVorBlobTextMember<S>::getDataType() const {
  // The null pointer only selects the overload and is never dereferenced.
  return DataTypeOf(static_cast<const S*>(nullptr));
}

template <class S>
bool TVorBlobTextMember<S>::isEqual(const void* a, const void* b) const {
  // hasField comes first because text gives null without a field; such a member answers false.
  return hasField() && *text(a) == *text(b);
}

template <class S>
void TVorBlobTextMember<S>::resetValue(void* object, CVorParent* parent) {
  S* field = text(object);
  if (field == nullptr) return;
  field->setOwner(OwnerOf(parent));
  TakeText(field, fDefault);
}

template <class S>
void TVorBlobTextMember<S>::readObject(void* object, CVorStream* stream, CVorPersistBase*) {
  if (S* field = text(object)) {
    field->readObject(stream, fTag);
  } else {
    // The item must still be consumed, or the next read would start in the wrong place.
    S discarded;
    discarded.readObject(stream, fTag);
  }
}

template <class S>
void TVorBlobTextMember<S>::writeObject(const void* object, CVorStream* stream) {
  if (S* field = text(object)) {
    field->writeObject(stream, fTag);
  } else {
    S empty;
    empty.writeObject(stream, fTag);
  }
}

template class TVorBlobTextMember<EVorString>;
template class TVorBlobTextMember<EVorUnicode>;
