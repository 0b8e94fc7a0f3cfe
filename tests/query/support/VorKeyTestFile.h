// VorKeyTestFile.h: a memory file for stored keys, seen through its
// container stream or through a filter over it. Used by the key tests and
// the key fuzz target (so it needs no test framework).
#ifndef VOR_TESTS_QUERY_SUPPORT_VORKEYTESTFILE_H
#define VOR_TESTS_QUERY_SUPPORT_VORKEYTESTFILE_H

#include <memory>
#include <vector>

#include "runtime/VorFormat.h"
#include "storage/VorFilter.h"
#include "tests/storage/support/VorMemoryContainerStream.h"

// A filter that imports nothing.
class CVorKeyTestFilter : public CVorFilter {
 public:
  using CVorFilter::CVorFilter;
  void readNextObject(TVorSwizzler<CVorPersist>&, CVorDatabase*, VorLong, VorULong, VorULong) override {}
};

// The file holds `bytes`; it has its own block queue of 4 blocks while it
// lives (files nest like scopes). `format` (null: none) is both formats of
// both streams.
class CVorKeyTestFile {
 public:
  CVorKeyTestFile(const std::vector<uint8_t>& bytes, bool throughFilter, CVorFormat* format)
      : fContainer(new CVorMemoryContainerStream()) {
    fContainer->setFile(bytes);
    if (throughFilter) {
      fTop.reset(new CVorKeyTestFilter(fContainer));
    } else {
      fTop.reset(fContainer);
    }
    for (CVorStream* s : {static_cast<CVorStream*>(fContainer), fTop.get()}) {
      s->setInputFormat(format);
      s->setOutputFormat(format);
    }
  }
  // Where keys are read and written.
  CVorStream* top() const { return fTop.get(); }
  // Where the cursors are entered and the bytes lie.
  CVorMemoryContainerStream* container() const { return fContainer; }

 private:
  CVorScopedBlockQueue fQueue{4};
  CVorMemoryContainerStream* fContainer;  // owned by fTop, or by the filter in it
  std::unique_ptr<CVorStream> fTop;
};

#endif  // VOR_TESTS_QUERY_SUPPORT_VORKEYTESTFILE_H
