// The metaclass tables' seam: clear failures while an entry is missing.
#include "objects/VorMetaClassSeams.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "storage/VorStream.h"
#include "tests/support/VorFailure.h"

namespace {

// Empties the metaclass seam entries, calls the wrappers one after another expecting the same
// message from each, and then puts the saved entries back.
TEST(VorMetaClassSeams, MissingEntriesFailClearlyInsteadOfGuessing) {
  VorMetaClassSeams saved = VorGetMetaClassSeams();
  // The function returns a reference, so this assignment clears the entries the wrappers
  // themselves use. The copy taken above is what makes the restore possible.
  VorGetMetaClassSeams() = VorMetaClassSeams{};
  TVorSwizzler<CVorIterator> iterator;
  const char* tables = "The metaclass tables are not started!";
  const std::vector<std::pair<std::function<void()>, const char*>> calls = {
      {[] { VorNewMetaClassTable(); }, tables},
      {[] { VorReleaseMetaClassTable(nullptr); }, tables},
      {[] { VorTableRegisterMeta(nullptr, nullptr); }, tables},
      {[] { VorTableUnregisterMeta(nullptr, nullptr); }, tables},
      {[] { VorTableFindByID(nullptr, 1); }, tables},
      {[] { VorTableFindByName(nullptr, "x"); }, tables},
      {[] { VorTableSort(nullptr); }, tables},
      {[] { VorTableAddIndex(nullptr, 1, nullptr, false); }, tables},
      {[] { VorTableRemoveIndexByID(nullptr, 1, kVorNullTag, false, 0); }, tables},
      {[&] { VorTableIterator(nullptr, iterator, nullptr, true); }, tables},
      {[&] { VorClassIterator(iterator, nullptr, 0, 0, 0, 0x82); }, tables},
  };
  for (const auto& call : calls) EXPECT_EQ(VorFailureMessage(call.first), call.second);
  // The entries outlive this test, so without the restore later tests in the same process would
  // fail with the same message.
  VorGetMetaClassSeams() = saved;
}

}  // namespace
