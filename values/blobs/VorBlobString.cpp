// VorBlobString.cpp: blob strings, their stored form and their ordering.
#include "values/blobs/VorBlobString.h"

#include <cstring>
#include <string>

#include "storage/VorFilter.h"
#include "types/VorType.h"
#include "values/blobs/VorBlobFocus.h"
#include "values/blobs/VorBlobText.h"

// Holds the operations of text kept as blob bytes: its stored form, setting it, a widened view,
// comparisons, and the two shared empty strings. One set of templates serves both kinds, with
// KindOf picking the unit type and the compare function. Setters build a new terminated buffer
// first and then pass it to the blob, while comparisons fetch bytes through getBlob under busy
// focuses. Reading and writing depend on whether the stream is a filter. The shared empty strings
// exist only between a starting and a stopping call of their init functions.
const EVorString* kVorEmptyBlobString = nullptr;
const EVorUnicode* kVorEmptyBlobUnicode = nullptr;

namespace {

// What the two kinds differ in.
struct NarrowKind {
  typedef char Unit;
  static int Compare(const char* a, VorLong aLength, const char* b, VorLong bLength) {
    return VorBlobStringCompare(a, aLength, b, bLength);
  }
};

struct WideKind {
  typedef char16_t Unit;
  static int Compare(const char* a, VorLong aLength, const char* b, VorLong bLength) {
    return VorBlobUnicodeCompare(reinterpret_cast<const char16_t*>(a), aLength,
                                 reinterpret_cast<const char16_t*>(b), bLength);
  }
};

// Left undefined in general, so that using the templates below with any other type fails to
// compile.
template <class S>
struct KindOf;
template <>
struct KindOf<EVorString> : NarrowKind {};
template <>
struct KindOf<EVorUnicode> : WideKind {};

// The order of two strings of one kind, both held busy while their bytes
// are fetched and compared.
template <class S>
int Order(const S& a, const S& b) {
  // Both strings are held before the first fetch, so the first is still held while the second
  // one's bytes are brought in. The focuses end, in reverse order, only after the comparison.
  CVorBlobBusyFocus first(&a);
  CVorBlobBusyFocus second(&b);
  const char* x = a.getBlob();
  const char* y = b.getBlob();
  return KindOf<S>::Compare(x, a.getLength(), y, b.getLength());
}

// The length test spares the fetch, but it makes equality stricter than the ordering. The bytes
// "ab", zero (length 3) and "ab", zero, "x" (length 4) are unequal here although Order gives 0, so
// <= and >= both hold for them.
template <class S>
bool Equal(const S& a, const S& b) {
  return a.getLength() == b.getLength() && Order(a, b) == 0;
}

// A string against a C string of `units` units before its terminator.
template <class S>
bool EqualsText(const S& a, const typename KindOf<S>::Unit* text, VorLong units) {
  const VorLong unitSize = VorLong(sizeof(typename KindOf<S>::Unit));
  // Takes the terminator off the stored length: 4 bytes of 8-bit text give 3 units, and 8 bytes of
  // 16-bit text also give (8 - 2) / 2 = 3. An empty string and a lone terminator both count 0 and
  // so equal the empty text.
  VorLong own = a.getLength() > unitSize ? (a.getLength() - unitSize) / unitSize : 0;
  if (own != units) return false;
  CVorBlobBusyFocus focus(&a);
  // With 0 units on both sides the compare answers from the lengths and never reads a pointer,
  // which is what allows a null text to get this far.
  return KindOf<S>::Compare(a.getBlob(), own * unitSize, reinterpret_cast<const char*>(text),
                            units * unitSize) == 0;
}

// The stored form of both kinds: on a filter stream the text goes through
// the filter's own items, on every other stream the blob's form is used.
void ReadText(EVorBlob& string, CVorStream* stream, VorTag tag) {
  if (!stream->isFilterStream()) {
    string.readObject(stream, tag);
    return;
  }
  VorLong length = 0;
  void* bytes = static_cast<CVorFilter*>(stream)->readBlobString(length, string.getStreamFlag(), tag);
  // The buffer is handed over, not copied, so it must not be freed here. A null result leaves the
  // string's present contents in place.
  if (bytes != nullptr) string.adoptBlob(static_cast<char*>(bytes), length);
}

void WriteText(EVorBlob& string, CVorStream* stream, VorTag tag, const void* emptyText) {
  if (!stream->isFilterStream()) {
    string.writeObject(stream, tag);
    return;
  }
  CVorFilter* filter = static_cast<CVorFilter*>(stream);
  const char* bytes = string.getBlob();
  if (bytes == nullptr) {
    // The kind's own empty text is passed, so the filter gets a valid pointer along with the
    // length 0.
    filter->writeBlobString(emptyText, 0, tag);
    return;
  }
  CVorBlobBusyFocus focus(&string);
  filter->writeBlobString(bytes, string.getLength(), tag);
}

}  // namespace

// --- EVorString --------------------------------------------------------------------

void EVorString::readObject(CVorStream* stream, VorTag tag) { ReadText(*this, stream, tag); }

void EVorString::writeObject(CVorStream* stream, VorTag tag) {
  WriteText(*this, stream, tag, kVorEmptyString);
}

// Joining with an empty second part serves as a copy with a terminator. The count that comes back
// leaves the terminator out, so "abc" gives 3 and is stored with length 4. The copy is finished
// before the blob changes, so the text may lie in this string's own bytes.
void EVorString::setText(const char* text, VorLong length) {
  VorLong joined;
  char* buffer = VorConcatStrings(text, length, nullptr, 0, joined);
  if (buffer == nullptr) {
    setBlob(nullptr, 0);
  } else {
    adoptBlob(buffer, joined + 1);
  }
}

EVorString::operator const char16_t*() const {
  if (getLength() <= 0) return kVorEmptyUnicode;
  const char* bytes = getBlob();
  if (bytes == nullptr) return nullptr;
  // Replaced by the next view (construct on first use).
  static std::u16string view;
  VorLong units = VorBlobTextUnits(bytes, getLength());
  view.resize(size_t(units));
  // Going through unsigned char keeps the upper half positive: byte 0xE9 becomes unit 0x00E9,
  // where a signed char would give 0xFFE9.
  for (VorLong i = 0; i < units; ++i) view[size_t(i)] = char16_t(static_cast<unsigned char>(bytes[i]));
  return view.c_str();
}

// --- EVorUnicode ---------------------------------------------------------------------

void EVorUnicode::readObject(CVorStream* stream, VorTag tag) { ReadText(*this, stream, tag); }

void EVorUnicode::writeObject(CVorStream* stream, VorTag tag) {
  WriteText(*this, stream, tag, kVorEmptyUnicode);
}

// Clearing the lowest bit drops half a unit: 7 bytes become 6 and are stored as 8 with the zero
// unit. A byteLength of 1 becomes 0, and a negative one stays negative; both give the empty text.
void EVorUnicode::setText(const char16_t* text, VorLong byteLength) {
  VorLong joined;
  char16_t* buffer = VorConcatUnicode(text, byteLength & ~VorLong(1), nullptr, 0, joined);
  if (buffer == nullptr) {
    setBlob(nullptr, 0);
  } else {
    adoptBlob(reinterpret_cast<char*>(buffer), joined + 2);
  }
}

// --- ordering --------------------------------------------------------------------------

bool operator==(const EVorString& a, const EVorString& b) { return Equal(a, b); }
bool operator!=(const EVorString& a, const EVorString& b) { return !Equal(a, b); }
bool operator<(const EVorString& a, const EVorString& b) { return Order(a, b) < 0; }
bool operator>(const EVorString& a, const EVorString& b) { return Order(a, b) > 0; }
bool operator<=(const EVorString& a, const EVorString& b) { return Order(a, b) <= 0; }
bool operator>=(const EVorString& a, const EVorString& b) { return Order(a, b) >= 0; }
bool operator==(const EVorUnicode& a, const EVorUnicode& b) { return Equal(a, b); }
bool operator!=(const EVorUnicode& a, const EVorUnicode& b) { return !Equal(a, b); }
bool operator<(const EVorUnicode& a, const EVorUnicode& b) { return Order(a, b) < 0; }
bool operator>(const EVorUnicode& a, const EVorUnicode& b) { return Order(a, b) > 0; }
bool operator<=(const EVorUnicode& a, const EVorUnicode& b) { return Order(a, b) <= 0; }
bool operator>=(const EVorUnicode& a, const EVorUnicode& b) { return Order(a, b) >= 0; }

// Null is counted as 0 units before strlen could be called on it.
bool operator==(const EVorString& a, const char* text) {
  return EqualsText(a, text, text == nullptr ? 0 : VorLong(std::strlen(text)));
}

// The length here is in 16-bit units, not bytes; EqualsText does the scaling.
bool operator==(const EVorUnicode& a, const char16_t* text) {
  return EqualsText(a, text, text == nullptr ? 0 : VorLong(std::char_traits<char16_t>::length(text)));
}

// --- the empty strings ---------------------------------------------------------------------

namespace {

// Makes the empty string of a kind when starting (once), destroys it when not.
template <class S>
void EmptyStringInit(const S*& empty, int starting) {
  // A repeated start keeps the first object, so pointers already handed out stay good. Stopping
  // sets the pointer back to null, which makes a second stop harmless and lets a later start
  // create the string again.
  if (starting != 0) {
    if (empty == nullptr) empty = new S(nullptr, false);
  } else {
    delete empty;
    empty = nullptr;
  }
}

}  // namespace

void VorEmptyBlobStringInit(int starting, int) { EmptyStringInit(kVorEmptyBlobString, starting); }

void VorEmptyBlobUnicodeInit(int starting, int) { EmptyStringInit(kVorEmptyBlobUnicode, starting); }
