// VorFreeListFuzz.cpp: a free-space leaf read from outside bytes and used.
#include "tests/fuzz/support/VorFreeListFuzz.h"

#include <algorithm>

#include "runtime/VorError.h"
#include "tests/fuzz/VorFuzzModel.h"
#include "tests/trees/support/VorFreeListTestSupport.h"

namespace {

// Runs `step`; a failure may only be the engine's clear one.
template <class Step>
void Guarded(Step step) {
  // Only a VorCode is caught; another exception type passes through. A failure skips the rest of
  // the step, so an extent is not noted as taken when its allocation failed, and the caller goes
  // on.
  try {
    step();
  } catch (VorCode code) {
    VorFuzzCheck(code == kVorFatalError);
  }
}

bool ReadLeaf(CVorContainerStream* stream, CVorFreeList* leaf) {
  try {
    stream->readObject(leaf, kVorObjectStreamTag);
  } catch (VorCode code) {
    VorFuzzCheck(code == kVorFatalError);
    return false;
  }
  VorFuzzCheck(leaf->getCount() >= 0 && leaf->getCount() <= CVorFreeList::kCapacity);
  return true;
}

}  // namespace

int VorFuzzFreeListRead(const uint8_t* data, size_t size) {
  CVorFuzzInput input(data, size);
  const uint8_t options = input.byte();
  // At most 15 operations. They are taken before rest(), which leaves the remainder as the file.
  const int count = input.byte() % 16;
  std::vector<std::pair<uint8_t, uint32_t>> operations;
  for (int i = 0; i < count; ++i) {
    const uint8_t kind = input.byte();
    operations.push_back({kind, input.number(4)});
  }
  const VorBytes file = input.rest();

  VorFreeListDatabase database;
  VorFreeListScope scope(database);
  database.format.fMarkSize = (options & 1) != 0 ? 8 : 4;
  database.stream.setFile(file);
  database.stream.setInputFormat(&database.format);
  database.stream.setOutputFormat(&database.format);

  TVorSwizzler<CVorFreeList> leaf = new CVorFreeList;
  if (!ReadLeaf(&database.stream, leaf)) return 0;
  // Its stored form is stable.
  TVorSwizzler<CVorFreeList> again = new CVorFreeList;
  database.stream.setFile(VorBytes(size_t(leaf->getFileLength(&database.format)) + 16, 0));
  database.stream.writeObject(leaf, kVorObjectStreamTag);
  VorFuzzCheck(ReadLeaf(&database.stream, again));
  VorFuzzCheck(again->getCount() == leaf->getCount());
  uint64_t top = 0;
  for (VorLong i = 0; i < leaf->getCount(); ++i) {
    VorFuzzCheck(again->entry(i).fMark == leaf->entry(i).fMark);
    VorFuzzCheck(again->entry(i).fLength == leaf->entry(i).fLength);
    top = std::max(top, leaf->entry(i).end());
  }

  // The leaf as the database's whole list, in a file a little longer than
  // what it lists.
  database.length = VorMark(std::min<uint64_t>(top + 4096, 0xFFFF0000u));
  // Set whatever the record said, since this one leaf now stands for the whole tree, and set
  // before it becomes the root.
  leaf->setFlags(VorUShort(leaf->getFlags() | CVorPersistBase::kRootFlag | CVorPersistBase::kLeafFlag));
  Guarded([&] { database.head.setRoot(leaf, CVorFreeList::kClassID, &database, CVorFreeList::kHeadTag); });
  std::vector<std::pair<VorMark, VorLong>> taken;
  for (const auto& operation : operations) {
    const uint32_t value = operation.second;
    // Gives -8 to 503, so negative, zero and unaligned lengths come up: value 3 makes -5, value
    // 520 makes 0.
    const VorLong length = VorLong(value % 512) - 8;
    switch (operation.first % 4) {
      case 0:
        Guarded([&] {
          const VorMark mark = CVorFreeList::GetSpace(database.handle(), length);
          // Mark 0 is not recorded as an extent. The requested length is kept so that the later
          // free passes the same one.
          if (mark != 0) taken.push_back({mark, length});
        });
        break;
      case 1:
        Guarded([&] {
          // One value does three jobs: 41 asks for length 33, is the third argument and, being
          // odd, sets the flag.
          const VorMark mark = CVorFreeList::GetSpaceBefore(database.handle(), length, value, (value & 1) != 0);
          if (mark != 0) taken.push_back({mark, length});
        });
        break;
      case 2:
        if (!taken.empty()) {
          // Copied, because the erase below removes the element, and erased before the free, so
          // that a recorded extent is given back only once even if the free fails.
          const auto extent = taken[value % taken.size()];
          taken.erase(taken.begin() + (value % taken.size()));
          Guarded([&] { CVorFreeList::FreeSpace(database.handle(), extent.first, extent.second); });
        }
        break;
      default:
        // This place need not have been handed out. The mark is rounded down to a multiple of 8,
        // 0x1235 to 0x1230, but the length is not.
        Guarded([&] { CVorFreeList::FreeSpace(database.handle(), value & ~7u, length); });
        break;
    }
  }
  VorFuzzCheck(database.deferredFrees >= 0);
  return 1;
}

std::vector<uint8_t> VorFuzzFreeListInput(uint8_t options, int count,
                                          const std::vector<std::pair<uint8_t, uint32_t>>& operations) {
  // The reader takes the count modulo 16, so pass at most 15 operations; 16 would read as none.
  std::vector<uint8_t> out = {options, uint8_t(operations.size())};
  for (const auto& operation : operations) {
    out.push_back(operation.first);
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(operation.second >> (8 * i)));
  }
  auto put = [&out](uint32_t value, int bytes) {
    // Bytes from the fifth on are zero without a shift, since shifting a 32-bit value by 32 or
    // more is undefined.
    for (int i = 0; i < bytes; ++i) out.push_back(i < 4 ? uint8_t(value >> (8 * i)) : 0);
  };
  const int markSize = (options & 1) != 0 ? 8 : 4;
  put(0xC020, 2);  // the flags word: leaf and root
  put(uint32_t(count), 2);
  for (int i = 0; i < count; ++i) {
    // Starts lie 64 apart and lengths repeat 8, 16, 24, 32, so the extents ascend with gaps
    // between them. Entry 5 is mark 4416, length 16.
    put(uint32_t(4096 + 64 * i), markSize);
    put(uint32_t(8 + 8 * (i % 4)), markSize);
  }
  return out;
}
