// VorSelectFuzz.cpp: the body of the stored-selection fuzz target.
#include "tests/fuzz/support/VorSelectFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "objects/VorFormatRules.h"
#include "objects/VorSelect.h"
#include "objects/VorSelectMember.h"
#include "query/VorKey.h"
#include "query/VorKeyMember.h"
#include "runtime/VorError.h"
#include "storage/VorIOState.h"
#include "tests/objects/support/VorObjectTestSupport.h"
#include "tests/objects/support/VorTestRegistry.h"
#include "tests/query/support/VorKeyTestFile.h"
#include "tests/query/support/VorStoredKeyKinds.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Check(bool condition, const char* what, int line) {
  if (condition) return;
  std::fprintf(stderr, "VorSelectFuzz.cpp:%d: check failed: %s\n", line, what);
  std::abort();
}
#define CHECK(condition) Check(condition, #condition, __LINE__)

class Holder : public CVorPersist {
 public:
  TVorSwizzler<CVorKey> fKey;
  CVorSelect fSelect;
};

void* At(Holder& holder) { return static_cast<CVorPersistBase*>(&holder); }

// The two members, in the order their fields are read.
struct Members {
  CVorKeyMember key{VorFieldOffset(&Holder::fKey), 0xE8C00031u, "Key"};
  CVorSelectMember select{VorFieldOffset(&Holder::fSelect), 0xECC00032u, "Select"};
  CVorMember& at(size_t i) { return i % 2 == 0 ? static_cast<CVorMember&>(key) : select; }
};

// What a field holds, to see that a failed read changed nothing.
struct Held {
  explicit Held(const Holder& h)
      : key(h.fKey.get()),
        deep(h.fSelect.isDeep()),
        classID(h.fSelect.getClassID()),
        order(h.fSelect.getOrder()),
        selectKey(h.fSelect.getKey().get()) {}
  bool operator==(const Held& o) const {
    return key == o.key && deep == o.deep && classID == o.classID && order == o.order && selectKey == o.selectKey;
  }
  const CVorKey* key;
  bool deep;
  VorClassID classID;
  CVorOrder order;
  const CVorKey* selectKey;
};

struct FuzzFormat : CVorFormat {
  explicit FuzzFormat(VorULong version) : CVorFormat(0, version, false, true, true, true, 16, 8, 4, 4, 4) {}
};

// Reads one field; false when the read ended in the clear failure.
bool ReadField(CVorMember& member, Holder& holder, const CVorKeyTestFile& file) {
  const Held before(holder);
  try {
    member.readObject(At(holder), file.top(), &holder);
  } catch (VorCode code) {
    CHECK(code == kVorFatalError);
    CHECK(file.container()->getListDepth() == -1);
    CHECK(Held(holder) == before);
    return false;
  }
  CHECK(file.container()->getListDepth() == -1);
  return true;
}

Bytes Written(CVorMember& member, Holder& holder, bool throughFilter, CVorFormat* format) {
  CVorKeyTestFile file(Bytes(4096, 0xEE), throughFilter, format);
  VorMark end;
  {
    CVorIOFocus focus(file.container(), 0, kVorIOWrite);
    member.writeObject(At(holder), file.top());
    end = file.container()->getMark();
    CHECK(file.container()->getListDepth() == -1);
  }
  file.container()->flush(false);
  return Bytes(file.container()->fFile.begin(), file.container()->fFile.begin() + end);
}

// The key the field of member `i` holds (null: none).
const CVorKey* KeyOf(size_t i, const Holder& holder) {
  return i % 2 == 0 ? holder.fKey.get() : holder.fSelect.getKey().get();
}

// Where a stored selection holds its key's presence tag.
size_t PresenceOffset(const CVorSelect& select, const CVorFormat* format) {
  return 5 + (VorIsOldFormat(format) ? 4 : 2 + 4 * size_t(select.getOrder().getCount()));
}

// A field read from the file has a stable stored form.
void CheckStoredForm(Members& members, size_t i, Holder& holder, bool throughFilter, CVorFormat* format) {
  CVorMember& member = members.at(i);
  const Bytes first = Written(member, holder, throughFilter, format);
  CHECK(VorLong(first.size()) <= member.getFileLength(At(holder), format));
  const CVorKey* key = KeyOf(i, holder);
  if (key != nullptr && (!VorKeyIsStored(key) || !VorKeyReadsBack(key))) return;
  Holder again;
  {
    CVorKeyTestFile file(first, throughFilter, format);
    CVorIOFocus focus(file.container(), 0, kVorIORead);
    CHECK(ReadField(member, again, file));
    CHECK(file.container()->getMark() == first.size());
  }
  const Bytes second = Written(member, again, throughFilter, format);
  Bytes expected = first;
  if (i % 2 == 1 && again.fSelect.hasKey() && expected.size() == second.size()) {
    // A logical frame stores its class ID in place of the key's tag, so
    // the presence tag of a selection follows the tag its key reads back
    // with.
    const size_t at = PresenceOffset(again.fSelect, format);
    const VorTag tag = again.fSelect.getKey()->getTag();
    const VorTag presence = tag == kVorNullTag ? kVorKeyFrameTag : tag;
    for (int b = 0; b < 4; ++b) expected[at + b] = uint8_t(presence >> (8 * b));
  }
  if (second != expected && std::getenv("VOR_FUZZ_TRACE") != nullptr) {
    std::fprintf(stderr, "field %zu written:", i);
    for (uint8_t b : first) std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, "\nread back and written again:");
    for (uint8_t b : second) std::fprintf(stderr, " %02x", b);
    std::fprintf(stderr, "\n");
  }
  CHECK(second == expected);
}

// Not a key class: the reader must refuse it.
void MakeNotAKey(CVorSwizzler& result) { result = new Holder(); }

}  // namespace

size_t VorFuzzStoredSelections(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool throughFilter = (data[0] & 1) != 0;
  FuzzFormat format((data[0] & 2) != 0 ? 0x501 : 0x600);
  const Bytes bytes(data + 1, data + size);

  VorTestRegistry registry;
  registry.add(0x00C100AAu, kVorPersistID, &MakeNotAKey);
  Members members;
  // Fields that already hold something, so that a failed read shows
  // whether it changed them.
  std::vector<TVorSwizzler<Holder>> read;
  for (int i = 0; i < 8; ++i) {
    TVorSwizzler<Holder> holder(new Holder());
    holder->fKey = VorXKey(kVorEqual, i);
    holder->fSelect = CVorSelect(0x00C10001u, false, VorYKey(kVorLessThan, i), kVorNullTag);
    read.push_back(holder);
  }
  size_t count = 0;
  {
    CVorKeyTestFile file(bytes, throughFilter, &format);
    CVorIOFocus focus(file.container(), 0, kVorIORead);
    while (count < read.size() && ReadField(members.at(count), *read[count].get(), file)) ++count;
  }
  for (size_t i = 0; i < count; ++i) CheckStoredForm(members, i, *read[i].get(), throughFilter, &format);
  return count;
}

std::vector<uint8_t> VorStoredSelectionsInput(
    uint8_t mode, const std::vector<std::pair<TVorSwizzler<CVorKey>, CVorSelect>>& fields) {
  FuzzFormat format((mode & 2) != 0 ? 0x501 : 0x600);
  Members members;
  Bytes input{mode};
  for (const auto& field : fields) {
    TVorSwizzler<Holder> holder(new Holder());
    holder->fKey = field.first;
    holder->fSelect = field.second;
    for (size_t i = 0; i < 2; ++i) {
      const Bytes bytes = Written(members.at(i), *holder.get(), (mode & 1) != 0, &format);
      input.insert(input.end(), bytes.begin(), bytes.end());
    }
  }
  return input;
}
