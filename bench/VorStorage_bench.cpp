// VorStorage_bench.cpp: throughput of the container stream and file stream
// against raw write/read of the same bytes on the same file system.
//
// Each case moves 64 MiB: (a) small typed values (a record of a Long, a
// Double and a short native string, 25 bytes) and (b) blobs of 64 KiB. The
// raw cases write and read the same byte image with write/read of 64 KiB.
// Writing includes the stream's flush to the file (no fsync on either side,
// so both measure the page cache); reading reads what was just written.
// After the run the ratios of each stream case to its raw twin are printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/VorBenchTimer.h"
#include "storage/VorFileStream.h"
#include "storage/VorIOBlock.h"
#include "storage/VorIOState.h"
#include "storage/VorStreamSeams.h"
#include "text/VorString.h"

namespace {

constexpr VorULong kTotal = 64u << 20;
constexpr VorLong kBlobSize = 64 << 10;
// Blobs start after the first 64 KiB, as in a database whose header is at 0
// (mark 0 names no blob).
constexpr VorULong kBlobBase = VorULong(kBlobSize);
constexpr VorULong kRecordSize = 4 + 8 + 13;  // Long, Double, 12-character native string
constexpr VorULong kRecords = kTotal / kRecordSize;
constexpr VorLong kStringCapacity = 32;
constexpr VorULong kReadWrite = 0xC0000000u;

std::string gDir;
std::map<std::string, double> gBestMBps;  // best throughput of each case

std::string FilePath(const char* name) { return gDir + "/" + name; }

void Record(const char* name, double seconds, double bytes) {
  double mbps = bytes / seconds / (1 << 20);
  double& best = gBestMBps[name];
  if (mbps > best) best = mbps;
}

// A file stream on `name`, created empty and opened for reading and writing.
void OpenStream(CVorFileStream& stream, const char* name, bool fresh) {
  CVorString spec(FilePath(name).c_str());
  stream.setFileSpec(&spec);
  if (fresh) stream.create();
  stream.open(VorLong(kReadWrite));
}

// --- (a) small typed values ---------------------------------------------------

const CVorString& ShortText() {
  static const CVorString text("hello world!");
  return text;
}

void BM_StreamSmallWrite(benchmark::State& state) {
  for (auto _ : state) {
    VorBenchTimer timer;
    CVorFileStream stream(nullptr);
    OpenStream(stream, "small.db", true);
    stream.setLength(kTotal, true);
    {
      CVorIOFocus focus(&stream, 0, kVorIOWrite);
      double d = 0.5;
      for (VorULong i = 0; i < kRecords; ++i) {
        stream.writeLong(VorLong(i), kVorNullTag);
        stream.writeDouble(d, kVorNullTag);
        stream.writeNativeString(ShortText(), kStringCapacity, kVorNullTag);
        d += 1.0;
      }
    }
    stream.close();
    Record("small write: stream", timer.seconds(), double(kRecords) * kRecordSize);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kRecords * kRecordSize);
}

void BM_StreamSmallRead(benchmark::State& state) {
  for (auto _ : state) {
    VorBenchTimer timer;
    CVorFileStream stream(nullptr);
    OpenStream(stream, "small.db", false);
    int64_t sum = 0;
    {
      CVorIOFocus focus(&stream, 0, kVorIORead);
      CVorString text;
      for (VorULong i = 0; i < kRecords; ++i) {
        sum += stream.readLong(kVorNullTag);
        sum += int64_t(stream.readDouble(kVorNullTag));
        stream.readNativeString(text, kStringCapacity, kVorNullTag);
        sum += text.length();
      }
    }
    benchmark::DoNotOptimize(sum);
    stream.close();
    Record("small read: stream", timer.seconds(), double(kRecords) * kRecordSize);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kRecords * kRecordSize);
}

// The byte image the small-value stream writes, made once.
const std::vector<uint8_t>& SmallImage() {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> bytes(size_t(kRecords) * kRecordSize);
    uint8_t* at = bytes.data();
    double d = 0.5;
    for (VorULong i = 0; i < kRecords; ++i) {
      VorLong l = VorLong(i);
      std::memcpy(at, &l, 4);
      std::memcpy(at + 4, &d, 8);
      at[12] = 12;
      std::memcpy(at + 13, "hello world!", 12);
      at += kRecordSize;
      d += 1.0;
    }
    return bytes;
  }();
  return image;
}

// Like the stream's create, the old file is deleted before the new one is
// written, so neither side pays for truncating a full file.
void RawWrite(const char* name, const uint8_t* data, size_t length) {
  unlink(FilePath(name).c_str());
  int fd = open(FilePath(name).c_str(), O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) std::abort();
  for (size_t at = 0; at < length; at += size_t(kBlobSize)) {
    size_t n = length - at < size_t(kBlobSize) ? length - at : size_t(kBlobSize);
    if (write(fd, data + at, n) != ssize_t(n)) std::abort();
  }
  close(fd);
}

void RawRead(const char* name, uint8_t* data, size_t length) {
  int fd = open(FilePath(name).c_str(), O_RDONLY);
  if (fd < 0) std::abort();
  for (size_t at = 0; at < length; at += size_t(kBlobSize)) {
    size_t n = length - at < size_t(kBlobSize) ? length - at : size_t(kBlobSize);
    if (read(fd, data + at, n) != ssize_t(n)) std::abort();
  }
  close(fd);
}

void BM_RawSmallWrite(benchmark::State& state) {
  const std::vector<uint8_t>& image = SmallImage();
  for (auto _ : state) {
    VorBenchTimer timer;
    RawWrite("raw-small.db", image.data(), image.size());
    Record("small write: raw", timer.seconds(), double(image.size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}

void BM_RawSmallRead(benchmark::State& state) {
  std::vector<uint8_t> buffer(SmallImage().size());
  for (auto _ : state) {
    VorBenchTimer timer;
    RawRead("raw-small.db", buffer.data(), buffer.size());
    benchmark::DoNotOptimize(buffer.data());
    Record("small read: raw", timer.seconds(), double(buffer.size()));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

// --- (b) blobs of 64 KiB --------------------------------------------------------

const std::vector<uint8_t>& BlobImage() {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> bytes(kTotal);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + (i >> 12));
    return bytes;
  }();
  return image;
}

void BM_StreamBlobWrite(benchmark::State& state) {
  const std::vector<uint8_t>& image = BlobImage();
  for (auto _ : state) {
    VorBenchTimer timer;
    CVorFileStream stream(nullptr);
    OpenStream(stream, "blob.db", true);
    stream.setLength(kBlobBase + kTotal, true);
    for (VorULong at = 0; at < kTotal; at += VorULong(kBlobSize))
      stream.writeBlob(image.data() + at, kBlobBase + at, kBlobSize, kVorNullTag);
    stream.close();
    Record("blob write: stream", timer.seconds(), double(kTotal));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}

void BM_StreamBlobRead(benchmark::State& state) {
  for (auto _ : state) {
    VorBenchTimer timer;
    CVorFileStream stream(nullptr);
    OpenStream(stream, "blob.db", false);
    uint64_t sum = 0;
    for (VorULong at = 0; at < kTotal; at += VorULong(kBlobSize)) {
      VorLong length = kBlobSize;
      void* blob = stream.readBlob(kBlobBase + at, length, false, kVorNullTag);
      if (blob == nullptr || length != kBlobSize) std::abort();
      sum += static_cast<uint8_t*>(blob)[length - 1];
      std::free(blob);
      VorStreamChargeBlobBytes(-length);  // the blob gives its charge back
    }
    benchmark::DoNotOptimize(sum);
    stream.close();
    Record("blob read: stream", timer.seconds(), double(kTotal));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}

void BM_RawBlobWrite(benchmark::State& state) {
  const std::vector<uint8_t>& image = BlobImage();
  for (auto _ : state) {
    VorBenchTimer timer;
    RawWrite("raw-blob.db", image.data(), image.size());
    Record("blob write: raw", timer.seconds(), double(kTotal));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}

void BM_RawBlobRead(benchmark::State& state) {
  // Like readBlob, each blob gets a buffer of its own.
  for (auto _ : state) {
    VorBenchTimer timer;
    int fd = open(FilePath("raw-blob.db").c_str(), O_RDONLY);
    if (fd < 0) std::abort();
    uint64_t sum = 0;
    for (VorULong mark = 0; mark < kTotal; mark += VorULong(kBlobSize)) {
      uint8_t* blob = static_cast<uint8_t*>(std::malloc(size_t(kBlobSize)));
      if (read(fd, blob, size_t(kBlobSize)) != kBlobSize) std::abort();
      sum += blob[kBlobSize - 1];
      std::free(blob);
    }
    close(fd);
    benchmark::DoNotOptimize(sum);
    Record("blob read: raw", timer.seconds(), double(kTotal));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kTotal);
}

void Register() {
  // Each write precedes its read, which reads the file the write made.
  const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
      {"raw/small_write", BM_RawSmallWrite},     {"raw/small_read", BM_RawSmallRead},
      {"stream/small_write", BM_StreamSmallWrite}, {"stream/small_read", BM_StreamSmallRead},
      {"raw/blob_write", BM_RawBlobWrite},       {"raw/blob_read", BM_RawBlobRead},
      {"stream/blob_write", BM_StreamBlobWrite},   {"stream/blob_read", BM_StreamBlobRead},
  };
  for (const auto& c : cases)
    benchmark::RegisterBenchmark(c.first, c.second)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
}

void PrintRatios() {
  std::printf("\n%-22s %12s %12s %8s\n", "case (64 MiB)", "stream MB/s", "raw MB/s", "ratio");
  for (const char* kind : {"small write", "small read", "blob write", "blob read"}) {
    double stream = gBestMBps[std::string(kind) + ": stream"];
    double raw = gBestMBps[std::string(kind) + ": raw"];
    if (stream == 0 || raw == 0) continue;
    std::printf("%-22s %12.0f %12.0f %8.2f\n", kind, stream, raw, stream / raw);
  }
}

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/vor-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  gDir = pattern;
  if (gVorIOBlockQueue == nullptr) VorCreateIOBlockQueue(16);

  benchmark::Initialize(&argc, argv);
  Register();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintRatios();

  std::string command = "rm -rf '" + gDir + "'";
  return std::system(command.c_str()) == 0 ? 0 : 1;
}
