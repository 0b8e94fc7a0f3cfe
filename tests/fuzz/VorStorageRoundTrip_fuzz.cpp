// VorStorageRoundTrip_fuzz.cpp: a random sequence of typed writes through
// the storage layer, read back through the cache and again after
// reopening, against a plain model of the encoding.
//
// The input: a byte choosing the arrangement, the cache size (1 to 4
// blocks) and the mark size; then the program. One write cursor writes a
// record from an aligned mark of the first four blocks: values of every
// kind, lists nested up to ten levels (the count patched at closeList),
// and between them, through other cursors: update cursors that rewrite a
// value already written, blobs written and read back in the last two
// blocks, reads of the record and of another stream's blocks that take the
// cache's blocks away, and flushes. The model is the file's bytes; only
// the last partial granule of a blob is not known (a write cursor writes
// whole granules). Every read must answer the model, the record must read
// back value by value with its list counts, and the file must hold the
// model after closing, and read back the same once reopened.
#include <cstdint>
#include <cstdlib>

#include "runtime/VorError.h"
#include "runtime/VorRecyclable.h"
#include "storage/VorIOState.h"
#include "tests/fuzz/VorFuzzModel.h"
#include "tests/fuzz/VorFuzzStreams.h"

namespace {

constexpr VorULong kFileSize = 6 * 4096;
constexpr VorULong kRecordEnd = 4 * 4096;  // records below, blobs above

// One step of the record as written: a value, or a list's start or end.
struct Event {
  enum What { kValue, kOpen, kClose } what;
  VorModelValue value;  // kValue
  VorMark at;          // where the value or the count is
  VorLong count;       // kOpen: the items of the list
};

struct Blob {
  VorMark mark;
  VorLong length;
};

class RoundTrip {
 public:
  RoundTrip(CVorFuzzInput& in, VorFuzzArrangement arrangement, bool wide)
      : fIn(in), fArrangement(arrangement), fWide(wide), fModel(kFileSize, 0), fKnown(kFileSize, true) {}

  void run() {
    VorMark start = 8 * fIn.below(kRecordEnd / 16);
    {
      CVorFuzzStreams streams(fArrangement, fModel, true, fWide ? 8 : 4);
      fOther.setFile(VorBytes(4 * 4096, 0x5A));
      write(streams, start);
      readRecord(streams, start);
      readBlobs(streams);
      streams.close();
      expectModel(streams.file());
      fImage = streams.file();
    }
    // Reopened over what the file holds, for reading only.
    CVorFuzzStreams again(fArrangement, fImage, false, fWide ? 8 : 4);
    readRecord(again, start);
    readBlobs(again);
    again.close();
    fOther.close();
  }

 private:
  void put(VorMark at, const VorBytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), fModel.begin() + at);
    std::fill(fKnown.begin() + at, fKnown.begin() + at + bytes.size(), true);
  }

  // Bytes read at `at` must be the model's where it knows them.
  void expectBytes(VorMark at, const VorBytes& bytes) const {
    for (size_t i = 0; i < bytes.size(); ++i)
      if (fKnown[at + i]) VorFuzzCheck(bytes[i] == fModel[at + i]);
  }
  void expectModel(const VorBytes& file) const {
    VorFuzzCheck(file.size() == kFileSize);
    expectBytes(0, file);
  }

  void write(CVorFuzzStreams& streams, VorMark start) {
    CVorStream* top = streams.top();
    CVorContainerStream* container = streams.container();
    VorMark pos = start;
    std::vector<size_t> open;  // events of the lists still open
    CVorIOFocus writer(container, start, kVorIOWrite);
    while (!fIn.empty()) {
      uint32_t op = fIn.below(16);
      if (VorFuzzTracing()) std::fprintf(stderr, "op %u at %u\n", op, pos);
      switch (op) {
        default: {  // a value of the record
          VorLong room = VorLong(kRecordEnd - pos);
          if (room <= 0) break;
          VorModelValue value = VorFuzzMakeValue(fIn, fWide, room);
          VorModelWriteValue(top, container, value);
          put(pos, value.bytes);
          fEvents.push_back({Event::kValue, value, pos, 0});
          pos += VorMark(value.bytes.size());
          if (!open.empty()) {
            top->incrementListCount();
            ++fEvents[open.back()].count;
          }
          break;
        }
        case 8: {
          if (open.size() >= size_t(CVorContainerStream::kMaxListLevels) || pos + 2 > kRecordEnd) break;
          top->openList(kVorNullTag);
          if (!open.empty()) ++fEvents[open.back()].count;  // a list in a list is one item
          put(pos, {0, 0});
          open.push_back(fEvents.size());
          fEvents.push_back({Event::kOpen, {}, pos, 0});
          pos += 2;
          break;
        }
        case 9: {
          if (open.empty()) break;
          top->closeList();
          const Event& list = fEvents[open.back()];
          put(list.at, {uint8_t(list.count), uint8_t(list.count >> 8)});
          fEvents.push_back({Event::kClose, {}, 0, 0});
          open.pop_back();
          break;
        }
        case 10:
          rewriteValue(top, container);
          break;
        case 11:
          writeBlob(top);
          break;
        case 12: {  // another cursor reads what is written so far, or anything
          VorMark at = fIn.byte() & 1 ? start + fIn.below(pos - start + 1) : fIn.below(kFileSize);
          VorULong length = fIn.below(8) == 0 ? fIn.below(9000) : fIn.below(64);
          if (length > kFileSize - at) length = kFileSize - at;
          VorBytes back(length);
          CVorIOFocus reader(container, at, kVorIORead);
          top->readChunk(back.data(), VorLong(length), kVorNullTag);
          expectBytes(at, back);
          break;
        }
        case 13: {  // another stream takes the cache's blocks
          CVorIOFocus reader(&fOther, 0, kVorIORead);
          for (VorMark m = 0; m < 4 * 4096; m += 4096) {
            fOther.setMark(m + fIn.below(4096));
            VorFuzzCheck(fOther.readChar(kVorNullTag) == 0x5A);
          }
          break;
        }
        case 14:
          top->flush(false);
          break;
        case 15:
          readBlobs(streams);
          break;
      }
      VorFuzzCheck(container->getMark() == pos);
      VorFuzzCheck(CVorIOState::FIOState == &writer);
    }
    while (!open.empty()) {
      top->closeList();
      const Event& list = fEvents[open.back()];
      put(list.at, {uint8_t(list.count), uint8_t(list.count >> 8)});
      fEvents.push_back({Event::kClose, {}, 0, 0});
      open.pop_back();
    }
  }

  // An update cursor writes a new value of the same kind and size over one
  // already written, as a record's field is changed in place.
  void rewriteValue(CVorStream* top, CVorContainerStream* container) {
    std::vector<size_t> values;
    for (size_t i = 0; i < fEvents.size(); ++i)
      if (fEvents[i].what == Event::kValue) values.push_back(i);
    if (values.empty()) return;
    Event& event = fEvents[values[fIn.below(uint32_t(values.size()))]];
    VorModelValue& value = event.value;
    for (size_t i = 0; i < value.bytes.size(); ++i) value.bytes[i] = fIn.byte();
    switch (value.kind) {
      case kModelBoolean: value.bytes[0] = value.bytes[0] & 1 ? 0xFF : 0x00; break;
      case kModelLongDouble: value.bytes[8] = value.bytes[9] = 0; break;
      case kModelMark: if (fWide) std::memset(value.bytes.data() + 4, 0, 4); break;
      case kModelNativeString:
        value.bytes[0] = uint8_t(value.bytes.size() - 1);
        for (size_t i = 1; i < value.bytes.size(); ++i) value.bytes[i] |= 1;
        break;
      default: break;
    }
    if (VorFuzzTracing()) std::fprintf(stderr, "rewrite at %u kind %d\n", event.at, value.kind);
    CVorIOFocus update(container, event.at, kVorIOUpdate);
    VorModelWriteValue(top, container, value);
    VorFuzzCheck(container->getMark() == event.at + value.bytes.size());
    put(event.at, value.bytes);
  }

  void writeBlob(CVorStream* top) {
    VorMark mark = kRecordEnd + 8 * fIn.below((kFileSize - kRecordEnd) / 8);
    VorLong length = VorLong(fIn.below(8) == 0 ? fIn.below(6000) : fIn.below(100));
    if (length > VorLong(kFileSize - mark)) length = VorLong(kFileSize - mark);
    VorBytes bytes(static_cast<size_t>(length));
    for (uint8_t& b : bytes) b = fIn.byte();
    top->writeBlob(bytes.data(), mark, length, kVorNullTag);
    if (length <= 0) return;
    put(mark, bytes);
    // The rest of the last granule is whatever the block held.
    VorMark end = mark + VorMark(length);
    for (VorMark m = end; m < ((end + 7) & ~VorMark(7)) && m < kFileSize; ++m) fKnown[m] = false;
    fBlobs.push_back({mark, length});
  }

  void readBlobs(CVorFuzzStreams& streams) {
    for (const Blob& blob : fBlobs) {
      VorLong length = blob.length;
      void* bytes = streams.top()->readBlob(blob.mark, length, false, kVorNullTag);
      VorFuzzCheck(bytes != nullptr && length == blob.length);
      const uint8_t* b = static_cast<const uint8_t*>(bytes);
      expectBytes(blob.mark, VorBytes(b, b + length));
      std::free(bytes);
      CVorRecyclable::FCacheUsed -= length;
    }
  }

  // The record value by value, with its list counts.
  void readRecord(CVorFuzzStreams& streams, VorMark start) {
    CVorStream* top = streams.top();
    CVorContainerStream* container = streams.container();
    CVorIOFocus reader(container, start, kVorIORead);
    for (const Event& event : fEvents) {
      switch (event.what) {
        case Event::kValue: {
          VorFuzzCheck(container->getMark() == event.at);
          VorLong keep = event.value.kind == kModelNativeString ? event.value.bytes[0] : 0;
          VorBytes got = VorFuzzReadValue(top, container, event.value.kind, event.value.param, keep);
          if (got != event.value.bytes) {
            std::fprintf(stderr, "value at %u kind %d param %d:", event.at, event.value.kind, event.value.param);
            for (size_t i = 0; i < got.size(); ++i) std::fprintf(stderr, " %02x/%02x", got[i], event.value.bytes[i]);
            std::fprintf(stderr, "\n");
          }
          VorFuzzCheck(got == event.value.bytes);
          break;
        }
        case Event::kOpen:
          VorFuzzCheck(container->getMark() == event.at);
          top->openList(kVorNullTag);
          VorFuzzCheck(top->countItems() == event.count);
          break;
        case Event::kClose:
          top->closeList();
          break;
      }
    }
    VorFuzzCheck(container->getListDepth() == -1);
  }

  CVorFuzzInput& fIn;
  VorFuzzArrangement fArrangement;
  bool fWide;
  VorBytes fModel;
  std::vector<bool> fKnown;
  VorBytes fImage;
  std::vector<Event> fEvents;
  std::vector<Blob> fBlobs;
  CVorMemoryContainerStream fOther;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CVorFuzzInput in(data, size);
  VorFuzzSetup setup(in.byte());
  CVorFuzzBudget budget;
  CVorFuzzCache cache(setup.blocks);
  RoundTrip(in, setup.arrangement, setup.markSize > 4).run();
  VorFuzzCheck(CVorIOState::FIOState == nullptr);
  return 0;
}
