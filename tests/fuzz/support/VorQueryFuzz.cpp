// VorQueryFuzz.cpp: stored query records read from outside bytes.
#include "tests/fuzz/support/VorQueryFuzz.h"

#include <cstdlib>

#include "query/VorTypedKey.h"
#include "runtime/VorFormat.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorIOState.h"
#include "tests/fuzz/support/VorFuzzRecord.h"
#include "tests/storage/support/VorMemoryContainerStream.h"
#include "values/queries/VorQuery.h"

namespace {

// Reads a stored query in one of two versions, checks its lists, then writes it and reads it back
// to compare both fields and bytes. The seed builder makes a query with a key, a target and some
// lists and writes it behind its format byte, which is the input the reader expects. Unlike a
// round trip in the current version only, both passes here use the format of the input.
struct FuzzFormat : CVorFormat {
  explicit FuzzFormat(uint8_t byte)
      : CVorFormat(0, (byte & 1) != 0 ? 0x501 : 0x600, (byte & 0x10) != 0, true, true, true, 16, 8,
                   (byte & 0x08) ? 8 : 4, 4, 4) {}
};

// Keys are compared only by presence, not by value; a changed value is left to the byte comparison
// in VorFuzzQueryRead.
bool SameQuery(const CVorQuery& a, const CVorQuery& b) {
  if (a.getListCount() != b.getListCount() || a.getSelect().isDeep() != b.getSelect().isDeep() ||
      a.getSelect().getClassID() != b.getSelect().getClassID() ||
      a.getTargetLocation().getStoredID() != b.getTargetLocation().getStoredID() ||
      a.getSelect().hasKey() != b.getSelect().hasKey())
    return false;
  // The list counts were found equal above, so an index valid for one query is valid for the
  // other.
  for (VorShort i = 0; i < a.getListCount(); ++i) {
    const EVorSet& x = a.list(i);
    const EVorSet& y = b.list(i);
    if (x.getLeafClassID() != y.getLeafClassID() || x.getCount() != y.getCount() ||
        x.getMark() != y.getMark() || !(x.getOrder() == y.getOrder()))
      return false;
  }
  return true;
}

}  // namespace

int VorFuzzQueryRead(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(data[0]);
  TVorSwizzler<CVorQuery> query(new CVorQuery(nullptr, true));
  if (!VorFuzzReadRecord(query, format, data + 1, size - 1)) return 0;
  if (query->getListCount() < 0 || query->getListCount() > CVorQuery::kMaxLists) std::abort();
  // Goes over every slot, not just the counted ones, because unused slots must also belong to the
  // query and have no loaded tree.
  for (VorShort i = 0; i < CVorQuery::kMaxLists; ++i) {
    const EVorSet& list = query->list(i);
    if (list.getOwner() != query.get() || list.getLoadedRoot() != nullptr) std::abort();
    if (i < query->getListCount() && list.getCount() < 0) std::abort();
  }
  std::vector<uint8_t> first = VorFuzzWrittenRecord(query, format);
  TVorSwizzler<CVorQuery> again(new CVorQuery(nullptr, true));
  // These bytes came from the query's own writer, so a failed read here is a broken invariant and
  // not bad input.
  if (!VorFuzzReadRecord(again, format, first.data(), first.size())) std::abort();
  if (!SameQuery(*again.get(), *query.get())) std::abort();
  if (VorFuzzWrittenRecord(again, format) != first) std::abort();
  return 1;
}

// The number of lists is used as given, so callers keep it within CVorQuery::kMaxLists.
std::vector<uint8_t> VorFuzzQueryRecord(uint8_t formatByte, int lists) {
  CVorScopedBlockQueue queue(4);
  FuzzFormat format(formatByte);
  TVorSwizzler<CVorKey> key(new TVorTypeKey<PVorLongType>(0x5AC00051u, 12));
  const CVorSelect select(0x7E5E0001u, false, key, static_cast<const CVorOrder*>(nullptr));
  TVorSwizzler<CVorQuery> query(new CVorQuery(&select, true));
  for (int i = 0; i < lists; ++i) {
    // Even lists are ordered by ID and odd ones by the key's own tag. The list is added before its
    // count and mark are filled in: list 2 gets count 5 and mark 0x480.
    query->addList(i % 2 == 0 ? kVorIDTag : VorTag(0x5AC00051u), EVorSet::kIDListClassID);
    query->list(i).fCount = 3 + i;
    query->list(i).setMark(0x400 + 0x40 * VorMark(i));
  }
  query->fTarget.setStoredID(0x2F);
  std::vector<uint8_t> record{formatByte};
  std::vector<uint8_t> body = VorFuzzWrittenRecord(query, format);
  record.insert(record.end(), body.begin(), body.end());
  return record;
}
