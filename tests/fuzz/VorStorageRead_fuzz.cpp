// VorStorageRead_fuzz.cpp: every typed read, list, key frame and blob read
// of the storage layer over random file bytes, through the container, file
// and filter streams and a small block cache.
//
// The input: a byte choosing the arrangement, the cache size and the mark
// size; a byte giving the length of the program (twice that many bytes);
// the program; the file image (the rest). Each step of the program is one
// operation whose outcome a plain model of the encoding predicts: the value
// each reader gives back and where it leaves the position, or the clear
// failure (VorFail) it must end in. Anything else aborts the run.
#include <cstdint>
#include <cstdlib>

#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "runtime/VorSwizzler.h"
#include "storage/VorIOState.h"
#include "tests/fuzz/VorFuzzModel.h"
#include "tests/fuzz/VorFuzzStreams.h"

namespace {

// Runs `step`; answers whether it ended in the engine's fatal error.
template <class Step>
bool Fails(Step&& step) {
  try {
    step();
    return false;
  } catch (VorCode code) {
    VorFuzzCheck(code == kVorFatalError);
    return true;
  }
}

struct Level {
  VorLong count;
  VorLong index;
  VorTag tag;
};

class ReadRun {
 public:
  ReadRun(CVorFuzzInput& program, const VorBytes& file, CVorFuzzStreams& streams, bool wide)
      : fIn(program), fFile(file), fStreams(streams), fWide(wide) {}

  void run() {
    CVorIOFocus cursor(fStreams.container(), 0, kVorIORead);
    while (!fIn.empty()) {
      step();
      VorFuzzCheck(fStreams.container()->getMark() == fPos);
      VorFuzzCheck(fStreams.container()->getListDepth() == VorShort(fLevels.size()) - 1);
    }
  }

 private:
  CVorStream* top() const { return fStreams.top(); }
  CVorContainerStream* container() const { return fStreams.container(); }
  VorMark anyMark() { return fIn.below(uint32_t(fFile.size()) + 64); }
  VorLong sizeParam() { return VorLong(fIn.below(8) == 0 ? fIn.below(3 * 4096 + 100) : fIn.below(40)); }

  // A value of a random kind read at the position, checked against the
  // model; the position moves past it.
  void readValue() {
    VorModelKind kind = VorModelKind(fIn.below(kModelKindCount));
    VorLong param = 0;
    if (kind == kModelNativeString) param = VorLong(fIn.below(300));
    if (kind == kModelString || kind == kModelChunk || kind == kModelBits) param = sizeParam();
    if (kind == kModelUnicode) param = VorLong(fIn.below(2000));
    size_t consumed = 0;
    VorBytes expected = VorModelStoredValue(kind, param, fWide, fFile, fPos, consumed);
    VorLong keep = kind == kModelNativeString ? expected[0] : 0;
    VorFuzzCheck(VorFuzzReadValue(top(), container(), kind, param, keep) == expected);
    fPos += VorMark(consumed);
  }

  VorLong shortAt(VorMark mark) const {
    size_t consumed;
    VorBytes b = VorModelStoredValue(kModelShort, 0, fWide, fFile, mark, consumed);
    return VorShort(b[0] | (b[1] << 8));
  }
  VorULong longAt(VorMark mark) const {
    size_t consumed;
    VorBytes b = VorModelStoredValue(kModelULong, 0, fWide, fFile, mark, consumed);
    return VorModelGet32(b.data());
  }

  void step() {
    bool open = !fLevels.empty();
    switch (fIn.below(14)) {
      case 0:
        fPos = anyMark();
        container()->setMark(fPos);
        break;
      case 1: case 2: case 3:
        readValue();
        break;
      case 4: {  // a list: at most 10 levels, a count of 0 or more
        bool deep = fLevels.size() >= size_t(CVorContainerStream::kMaxListLevels);
        VorLong count = shortAt(fPos);
        bool failed = Fails([&] { top()->openList(kVorNullTag); });
        VorFuzzCheck(failed == (deep || count < 0));
        if (failed) {
          container()->setMark(fPos);
        } else {
          fPos += 2;
          fLevels.push_back({count, 0, CVorContainerStream::kListTag});
        }
        break;
      }
      case 5:
        VorFuzzCheck(Fails([&] { top()->closeList(); }) == !open);
        if (open) fLevels.pop_back();
        break;
      case 6: {
        VorLong count = 0;
        VorFuzzCheck(Fails([&] { count = top()->countItems(); }) == !open);
        if (open) VorFuzzCheck(count == fLevels.back().count);
        break;
      }
      case 7: {
        bool more = false;
        bool first = fIn.byte() & 1;
        VorFuzzCheck(Fails([&] { more = first ? top()->firstItem() : top()->nextItem(); }) == !open);
        if (open) {
          Level& level = fLevels.back();
          if (!first) ++level.index;
          VorFuzzCheck(more == (first ? level.count > 0 : level.index < level.count));
        }
        break;
      }
      case 8: {  // the next tag, without moving
        VorTag tag = top()->getKeyTag(kVorNullTag);
        VorFuzzCheck(tag == longAt(fPos));
        if (open) fLevels.back().tag = tag;
        VorFuzzCheck(top()->getCurrentTag() == (open ? fLevels.back().tag : kVorNullTag));
        break;
      }
      case 9: {  // a key frame: no key class can read itself at this layer
        TVorSwizzler<CVorKey> key;
        if (Fails([&] { top()->readKey(key, kVorNullTag, false, kVorNullTag); })) {
          container()->setMark(fPos);
        } else {
          fPos = container()->getMark();
        }
        break;
      }
      case 10: {  // a blob at its own mark; the position stays
        VorMark mark = anyMark();
        VorLong length = fIn.below(4) == 0 ? VorLong(fIn.number(2)) - 100 : sizeParam();
        VorLong asked = length;
        void* bytes = nullptr;
        bool failed = Fails([&] { bytes = top()->readBlob(mark, length, false, kVorNullTag); });
        bool empty = mark == 0 || asked <= 0;
        bool past = uint64_t(mark) + uint64_t(asked) > fFile.size();
        VorFuzzCheck(failed == (!empty && past));
        if (!failed && empty) VorFuzzCheck(bytes == nullptr && length == 0);
        if (!failed && !empty) {
          VorFuzzCheck(bytes != nullptr && length == asked);
          VorFuzzCheck(std::memcmp(bytes, fFile.data() + mark, size_t(length)) == 0);
          std::free(bytes);
          CVorRecyclable::FCacheUsed -= length;
        }
        break;
      }
      case 11: {  // another cursor reads elsewhere in between
        VorMark saved = fPos;
        {
          fPos = anyMark();
          CVorIOFocus other(container(), fPos, kVorIORead);
          readValue();
        }
        fPos = saved;
        break;
      }
      case 12: {
        char byte;
        VorFuzzCheck(Fails([&] { top()->readChunk(&byte, -1 - VorLong(fIn.byte()), kVorNullTag); }));
        container()->setMark(fPos);
        break;
      }
      case 13: {  // a very long 16-bit text is refused before anything moves
        char16_t unit = 0x4141;
        VorLong count = 0x40000000 + VorLong(fIn.byte());  // 2^31 bytes and more
        VorFuzzCheck(Fails([&] { top()->readUnicode(&unit, count, kVorNullTag); }));
        VorFuzzCheck(unit == 0x4141);
        container()->setMark(fPos);
        break;
      }
    }
  }

  CVorFuzzInput& fIn;
  const VorBytes& fFile;
  CVorFuzzStreams& fStreams;
  bool fWide;
  VorMark fPos = 0;
  std::vector<Level> fLevels;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVorFuzzInput in(data, size);
  VorFuzzSetup setup(in.byte());
  size_t programLength = size_t(in.byte()) * 2;
  VorBytes program;
  for (size_t i = 0; i < programLength && !in.empty(); ++i) program.push_back(in.byte());
  VorBytes file = in.rest();

  CVorFuzzBudget budget;
  CVorFuzzCache cache(setup.blocks);
  CVorFuzzStreams streams(setup.arrangement, file, false, setup.markSize);
  CVorFuzzInput steps(program.data(), program.size());
  ReadRun(steps, file, streams, setup.markSize > 4).run();
  VorFuzzCheck(CVorIOState::FIOState == nullptr);
  streams.close();
  VorFuzzCheck(streams.file() == file);  // reading changed nothing
  return 0;
}
