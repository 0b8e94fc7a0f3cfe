// VorBlobKeyText.cpp: blob entries compared by the string keys.
#include "values/blobs/VorBlobKeyText.h"

#include <string>

#include "values/blobs/VorBlob.h"
#include "values/blobs/VorBlobFocus.h"
#include "values/blobs/VorBlobText.h"

// Compares a blob's text with a key through the caller's compare function, under a busy focus
// taken before the bytes are fetched. When the answer is false, result is left as it was.
bool VorBlobKeyTextCompare(const void* entry, bool wide, VorStringCompareFunc compare,
                           const void* keyText, int& result) {
  const EVorBlob* blob = static_cast<const EVorBlob*>(entry);
  CVorBlobBusyFocus focus(blob);
  const char* bytes = blob->getBlob();
  if (bytes == nullptr) return false;
  // Both strings outlive the branch below because the views receive them as storage for the text
  // that compare reads.
  std::string narrow;
  std::u16string units;
  const void* text = wide ? static_cast<const void*>(VorBlobUnicodeView(bytes, blob->getLength(), units))
                          : static_cast<const void*>(VorBlobTextView(bytes, blob->getLength(), narrow));
  result = compare(text, keyText, CVorTypeKey::kUnbounded);
  return true;
}
