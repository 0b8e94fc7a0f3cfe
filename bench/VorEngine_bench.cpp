// VorEngine_bench.cpp: the engine beside two other embedded stores (SQLite
// and LMDB) on the same workloads, the same data and the same file system.
//
// A record is an ID, an int key 1..N (inserted in ascending order), a
// second int drawn at random from 0..10N (fixed seed: the "random key",
// which has an index of its own in every store) and a 32-byte string. For
// each N (10^5 and 10^6 unless given on the command line) every store gets
// a fresh file and runs, in order:
//   W1  insert N records in one transaction (the engine's main column:
//       a commit every 10^4), and commit
//   W2  close and reopen the file, then look up N keys drawn at random
//       from 1..N (fixed seed), copying each string found
//   W3  walk every record in key order, copying key and string
//   W3r walk every record in the random key's order (ties by key)
//   W5  100 range selections on the random key, each over 1% of its
//       values (fixed seed), copying what each finds in the key's order
//   W4  remove every second record (the even keys) and commit
// W5 runs before W4 so that it sees all N records.
//
// Each store runs each size in a process of its own (forked), three times
// (--runs), each time on a fresh file; the best time of each workload is
// given, with the process's peak resident size. The files stay in the page
// cache (written just before, never dropped), so every run reads a warm
// cache. Only the store's own work is timed: making the data, and each
// store's check after each workload (counts, the values found, what W4
// left), run outside the timed spans; a failed check ends the run with
// exit status 1.
//
// The engine's key and random key are Long members with a Long index each
// (ordered by the member, then by object ID): W2 and W4 find each record by
// a Long key on the key member, W3 and W3r walk the class through the
// iterator the database hands out for each order, and W5 selects with a
// range key on the random member (its two bounds inclusive), which
// positions the search in that member's index. The string is a string
// member of length 32 (full, so unterminated). Two engine columns: its
// default budget (4 MiB, 1 MiB of it reserve) and block cache with a commit
// every 10^4 records in W1 and W4, the main one; and one transaction with a
// memory budget sized for N (dirty objects stay in memory until commit).
// The engine's memory in use (the budget's figure) is sampled after every
// operation and its peak printed. Each store commits with its own default
// durability (all three make the commit durable with fsync); the settings
// are printed.
//
// W2 stops at a time limit (--limit, 120 s by default): the table marks a
// stopped store's figure with "*" and says how many lookups were done, all
// of which are checked.
//
// A workload in which the engine fails with "Out of memory!" (its budget
// cannot hold what the workload keeps dirty until the next commit) ends
// that engine column's run: the table says "out of memory" there, and
// which workload it was and after how many records; the other stores run
// on.
//
//   VorEngine_bench [N ...] [--dir DIR] [--limit SECONDS] [--blocks COUNT]
//                   [--runs COUNT] [--only NAME]
#include <lmdb.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/VorBenchTimer.h"
#include "database/VorDatabase.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorOrder.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "objects/VorStringMember.h"
#include "objects/VorTypeMember.h"
#include "query/VorAndKey.h"
#include "query/VorTypedKey.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorRecyclable.h"
#include "text/VorString.h"
#include "trees/VorIterator.h"

namespace {

constexpr int kValueSize = 32;
constexpr std::uint32_t kSeed = 20261226;
constexpr long kBatch = 10000;  // the engine's commit interval at its default budget
constexpr int kRangeCount = 100;   // W5's selections, each over 1% of the random key's values
// The block cache of the single transaction (--blocks); 0: one block per
// 50 records (a record and its index entries take about 80 bytes of the
// file), at least the default, so that the whole file stays in the cache as
// the budget keeps every object in memory.
VorLong gBigBlockCount = 0;
constexpr std::size_t kLookupChunk = 4096;  // W2 looks at the clock between chunks
// W2 stops after the chunk that passes this many seconds (--limit).
double gLookupLimit = 120;

// A check of a store that failed: the run stops with exit status 1.
struct CheckFailed {
  std::string what;
};

void Check(bool ok, const std::string& store, const std::string& what) {
  if (!ok) throw CheckFailed{store + ": " + what};
}

// The 32 bytes stored under `key`: printable, different for every key.
std::string ValueOf(long key) {
  char text[64];
  std::snprintf(text, sizeof text, "v%010ld-%020llu", key, static_cast<unsigned long long>(key) * 0x9E3779B97F4A7C15ull);
  return std::string(text, kValueSize);
}

// The data of one size, the same for every store: the random key of each
// record, the keys W2 looks up, W5's ranges, and the records in the random
// key's order (ties by key), which W3r and W5 are checked against.
struct Data {
  long n = 0;
  std::vector<long> random;  // random[key], key 1..N (random[0] unused)
  std::vector<long> lookups;
  std::vector<std::pair<long, long>> ranges;  // inclusive bounds on the random key
  std::vector<long> byRandom;                 // keys in (random, key) order

  explicit Data(long size) : n(size), random(std::size_t(size) + 1) {
    std::mt19937 generator(kSeed);
    std::uniform_int_distribution<long> value(0, 10 * n);
    for (long key = 1; key <= n; ++key) random[std::size_t(key)] = value(generator);
    std::uniform_int_distribution<long> pick(1, n);
    lookups.resize(std::size_t(n));
    for (long& key : lookups) key = pick(generator);
    // 1% of the 10N + 1 values: about 1% of the records.
    const long width = std::max(1L, (10 * n + 1) / 100);
    std::uniform_int_distribution<long> low(0, 10 * n + 1 - width);
    for (int i = 0; i < kRangeCount; ++i) {
      const long from = low(generator);
      ranges.emplace_back(from, from + width - 1);
    }
    byRandom.resize(std::size_t(n));
    for (long key = 1; key <= n; ++key) byRandom[std::size_t(key - 1)] = key;
    std::sort(byRandom.begin(), byRandom.end(), [this](long a, long b) {
      return random[std::size_t(a)] != random[std::size_t(b)] ? random[std::size_t(a)] < random[std::size_t(b)]
                                                              : a < b;
    });
  }
  // The keys of byRandom whose random key lies in [from, to].
  std::pair<std::size_t, std::size_t> span(long from, long to) const {
    auto below = [this](long key, long value) { return random[std::size_t(key)] < value; };
    auto above = [this](long value, long key) { return value < random[std::size_t(key)]; };
    const auto first = std::lower_bound(byRandom.begin(), byRandom.end(), from, below);
    const auto last = std::upper_bound(first, byRandom.end(), to, above);
    return {std::size_t(first - byRandom.begin()), std::size_t(last - byRandom.begin())};
  }
};

// What a lookup, walk or selection copied out of a store, compared after
// the timed span. Its room is taken (and touched) before the store opens,
// so that the process's resident size before opening covers it.
struct Found {
  std::vector<long> keys;
  std::vector<char> values;  // kValueSize bytes a record, zero-padded
  std::size_t count = 0;
  long misses = 0;

  explicit Found(long n) : keys(std::size_t(n) + 1, 0), values((std::size_t(n) + 1) * kValueSize, 1) {}
  void clear() {
    count = 0;
    misses = 0;
  }
  void add(long key, const char* bytes, std::size_t length) {
    if (count == keys.size()) {
      keys.resize(2 * count);
      values.resize(2 * count * kValueSize);
    }
    keys[count] = key;
    char* to = &values[count * kValueSize];
    length = std::min<std::size_t>(length, kValueSize);
    std::memcpy(to, bytes, length);
    std::memset(to + length, 0, kValueSize - length);
    ++count;
  }
  bool valueIs(std::size_t i, long key) const {
    return std::memcmp(&values[i * kValueSize], ValueOf(key).data(), kValueSize) == 0;
  }
};

// One store under test. Each workload is one call, timed by the caller.
class Store {
 public:
  // The engine's handles may throw from their destructors.
  virtual ~Store() noexcept(false) {}
  virtual std::string name() const = 0;
  // Opens a new file in `dir` (which is empty) for N records.
  virtual void open(const std::string& dir, long n) = 0;
  virtual std::string settings() const = 0;
  virtual void insertAll(const Data& data) = 0;
  // Closes the file and opens it again.
  virtual void reopen() = 0;
  // Looks up `count` keys from `keys` on.
  virtual void lookup(const long* keys, std::size_t count, Found& found) = 0;
  virtual void scan(Found& found) = 0;
  virtual void scanByRandom(Found& found) = 0;
  // The records whose random key lies in [from, to], in its order.
  virtual void selectRange(long from, long to, Found& found) = 0;
  virtual void removeEven(const Data& data) = 0;
  // For the checks, outside the timed spans.
  virtual long count() = 0;
  virtual bool get(long key, std::string& value) = 0;
  virtual void close() = 0;
  // What the store measured of itself during the run (bytes; -1: nothing).
  virtual long memoryInUse() const { return -1; }
  // How many records the workload under way had added or removed.
  long progress = 0;
};

// --- the engine ---------------------------------------------------------------

class BenchRecord : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x00BE0001u;
  static constexpr VorTag kKeyTag = 0x5AC00001u;     // Long
  static constexpr VorTag kTextTag = 0x95C00002u;    // string, 32 characters
  static constexpr VorTag kRandomTag = 0x5AC00003u;  // Long

  VorClassID getClassID() const override { return kClassID; }
  CVorRecordMember** getMembers() const override { return &FMembers; }
  static void New(CVorSwizzler& result) { result = new BenchRecord; }

  // Builds the member record and registers the metaclass, once.
  static void Describe() {
    if (FMembers != nullptr) return;
    BenchRecord probe;
    const char* base = reinterpret_cast<const char*>(static_cast<CVorPersistBase*>(&probe));
    auto offset = [&](const void* field) { return VorLong(static_cast<const char*>(field) - base); };
    CVorMember* key = new TVorTypeMember<PVorLongType>(offset(&probe.fKey), kKeyTag, "Key");
    CVorMember* text = new CVorStringMember(offset(&probe.fText), kTextTag, "Text", kValueSize);
    key->setNext(text);
    text->setNext(new TVorTypeMember<PVorLongType>(offset(&probe.fRandom), kRandomTag, "Random"));
    FMembers = CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(key, nullptr), kClassID);
    new CVorMetaClass(kClassID, kVorPersistID, "BenchRecord", FMembers, &New, &CVorPersistBase::KeyManager,
                      nullptr, false);
    CVorMetaClassBase::AddIndex(kClassID, new CVorIndex(0x815A00A0u, kClassID, OrderOf(kKeyTag)), false);
    CVorMetaClassBase::AddIndex(kClassID, new CVorIndex(0x815A00A0u, kClassID, OrderOf(kRandomTag)), false);
  }
  static CVorOrder OrderOf(VorTag tag) {
    CVorOrder order;
    order.addTag(tag);
    return order;
  }

  VorLong fKey = 0;
  char fText[kValueSize] = {};
  VorLong fRandom = 0;
  static CVorRecordMember* FMembers;
};

CVorRecordMember* BenchRecord::FMembers = nullptr;

// Copies the key and string of the record in `slot` into `found`; a miss
// when the slot holds no record.
void Collect(const CVorSwizzler& slot, Found& found) {
  auto* record = dynamic_cast<BenchRecord*>(slot.get());
  if (record == nullptr) {
    ++found.misses;
    return;
  }
  found.add(record->fKey, record->fText, strnlen(record->fText, kValueSize));
}

class Engine : public Store {
 public:
  // `batch` 0: one transaction, with the budget sized for N; otherwise the
  // default budget and cache and a commit every `batch`.
  explicit Engine(long batch) : fBatch(batch) {}

  std::string name() const override { return fBatch == 0 ? "engine, sized" : "engine, commit/10^4"; }

  void open(const std::string& dir, long n) override {
    BenchRecord::Describe();
    // The budget takes its default when the first database is made; 0
    // before then.
    if (CVorRecyclable::FCacheSize == 0) CVorRecyclable::FCacheSize = CVorRecyclable::kDefaultCacheSize;
    if (fBatch == 0) {
      // About 300 bytes of objects and index entries per record are
      // charged; a margin keeps recycling out of the single transaction.
      const long wanted = 768 * n + CVorRecyclable::FCacheSize;
      CVorRecyclable::FCacheSize = VorLong(std::min<long>(wanted, 0x7FFFFFFF));
      CVorEnvironment::FEnvironment->setIOBlockCount(
          gBigBlockCount != 0 ? gBigBlockCount
                              : VorLong(std::max<long>(CVorEnvironment::kDefaultIOBlockCount, n / 50)));
    }
    fPeakUsed = 0;
    fPath = dir + "/engine.vor";
    fDb = new CVorDatabase;
    Check(fDb->open(CVorString(fPath.c_str()), CVorDatabaseBase::kReadWrite, true) == 0, name(), "create failed");
  }

  std::string settings() const override {
    char text[256];
    std::snprintf(text, sizeof text,
                  "memory budget %.1f MiB (reserve %ld KiB), block cache %ld blocks of 4 KiB, "
                  "commit writes through the cache and fsyncs%s",
                  CVorRecyclable::FCacheSize / 1048576.0, long(CVorRecyclable::FReserveSize) >> 10,
                  long(CVorEnvironment::FEnvironment->getIOBlockCount()),
                  fBatch == 0 ? "" : ", one commit every 10^4 records in W1 and W4");
    return text;
  }

  void insertAll(const Data& data) override {
    for (long key = 1; key <= data.n; ++key) {
      TVorSwizzler<BenchRecord> record(new BenchRecord);
      record->fKey = VorLong(key);
      record->fRandom = VorLong(data.random[std::size_t(key)]);
      const std::string value = ValueOf(key);
      std::memcpy(record->fText, value.data(), kValueSize);
      fDb->addObject(record.get(), false, nullptr);
      if (fBatch != 0 && key % fBatch == 0) commit();
      sample();
      progress = key;
    }
    commit();
  }

  void reopen() override {
    fDb->close(false);
    fDb = nullptr;
    fDb = new CVorDatabase;
    Check(fDb->open(CVorString(fPath.c_str()), CVorDatabaseBase::kReadWrite, false) == 0, name(), "reopen failed");
  }

  long memoryInUse() const override { return long(fPeakUsed); }

  void lookup(const long* keys, std::size_t count, Found& found) override {
    for (const long* key = keys; key != keys + count; ++key) {
      CVorSwizzler slot;
      find(slot, *key);
      Collect(slot, found);
      sample();
    }
  }

  void scan(Found& found) override { walk(nullptr, BenchRecord::OrderOf(BenchRecord::kKeyTag), found); }
  void scanByRandom(Found& found) override { walk(nullptr, BenchRecord::OrderOf(BenchRecord::kRandomTag), found); }

  void selectRange(long from, long to, Found& found) override {
    TVorSwizzler<CVorKey> range(new CVorRangeKey(new TVorTypeKey<PVorLongType>(BenchRecord::kRandomTag, VorLong(from)),
                                                 new TVorTypeKey<PVorLongType>(BenchRecord::kRandomTag, VorLong(to))));
    walk(range.get(), BenchRecord::OrderOf(BenchRecord::kRandomTag), found);
  }

  void removeEven(const Data& data) override {
    long removed = 0;
    for (long key = 2; key <= data.n; key += 2) {
      CVorSwizzler slot;
      find(slot, key);
      auto* record = dynamic_cast<CVorPersistBase*>(slot.get());
      Check(record != nullptr, name(), "W4 did not find a record to remove");
      fDb->removeObject(record, false);
      if (fBatch != 0 && ++removed % fBatch == 0) commit();
      sample();
      progress = removed;
    }
    commit();
  }

  long count() override { return fDb->getObjectCount(BenchRecord::kClassID, false); }

  bool get(long key, std::string& value) override {
    CVorSwizzler slot;
    find(slot, key);
    auto* record = dynamic_cast<BenchRecord*>(slot.get());
    if (record == nullptr || record->fKey != key) return false;
    value.assign(record->fText, strnlen(record->fText, kValueSize));
    return true;
  }

  void close() override {
    if (fDb != nullptr) {
      fDb->close(false);
      fDb = nullptr;
    }
  }

 private:
  void commit() { Check(fDb->commit(0, false, nullptr) != 0, name(), "commit refused"); }
  void sample() { fPeakUsed = std::max(fPeakUsed, CVorRecyclable::FCacheUsed); }
  // The record with the key, through the Long index; empty when none.
  void find(CVorSwizzler& slot, long key) {
    TVorSwizzler<CVorKey> byKey(new TVorTypeKey<PVorLongType>(BenchRecord::kKeyTag, VorLong(key)));
    fDb->findObject(slot, BenchRecord::kClassID, false, byKey.get(), -1);
  }
  // Through the iterator the database hands out for the class, the key
  // (null: every record) and the order: the index of the order.
  void walk(CVorKey* key, const CVorOrder& order, Found& found) {
    TVorSwizzler<CVorIterator> iterator;
    fDb->getIterator(iterator, BenchRecord::kClassID, false, key, &order, true, 0, false);
    Check(iterator != nullptr, name(), "got no iterator");
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object)) {
      Collect(object, found);
      sample();
    }
  }

  long fBatch;
  std::string fPath;
  TVorSwizzler<CVorDatabase> fDb;
  VorLong fPeakUsed = 0;
};

// --- SQLite -------------------------------------------------------------------

class Sqlite : public Store {
 public:
  std::string name() const override { return "SQLite"; }

  void open(const std::string& dir, long) override {
    fPath = dir + "/sqlite.db";
    openFile();
    exec("CREATE TABLE t(k INTEGER PRIMARY KEY, r INTEGER NOT NULL, v TEXT NOT NULL)");
    exec("CREATE INDEX t_r ON t(r)");
  }

  std::string settings() const override {
    return "journal_mode " + pragma("journal_mode") + ", synchronous " + pragma("synchronous") +
           " (2 = FULL), page_size " + pragma("page_size") + ", cache_size " + pragma("cache_size") +
           " (negative: KiB); key INTEGER PRIMARY KEY (the rowid), an index on r";
  }

  void insertAll(const Data& data) override {
    exec("BEGIN");
    sqlite3_stmt* insert = prepare("INSERT INTO t(k, r, v) VALUES(?, ?, ?)");
    for (long key = 1; key <= data.n; ++key) {
      const std::string value = ValueOf(key);
      sqlite3_bind_int64(insert, 1, key);
      sqlite3_bind_int64(insert, 2, data.random[std::size_t(key)]);
      sqlite3_bind_text(insert, 3, value.data(), kValueSize, SQLITE_TRANSIENT);
      Check(sqlite3_step(insert) == SQLITE_DONE, name(), "insert failed");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec("COMMIT");
  }

  void reopen() override {
    close();
    openFile();
  }

  void lookup(const long* keys, std::size_t count, Found& found) override {
    sqlite3_stmt* select = prepare("SELECT k, v FROM t WHERE k = ?");
    for (const long* key = keys; key != keys + count; ++key) {
      sqlite3_bind_int64(select, 1, *key);
      if (sqlite3_step(select) == SQLITE_ROW) {
        add(select, found);
      } else {
        ++found.misses;
      }
      sqlite3_reset(select);
    }
    sqlite3_finalize(select);
  }

  void scan(Found& found) override { all("SELECT k, v FROM t ORDER BY k", found); }
  void scanByRandom(Found& found) override { all("SELECT k, v FROM t ORDER BY r, k", found); }

  void selectRange(long from, long to, Found& found) override {
    if (fRange == nullptr) fRange = prepare("SELECT k, v FROM t WHERE r BETWEEN ? AND ? ORDER BY r, k");
    sqlite3_bind_int64(fRange, 1, from);
    sqlite3_bind_int64(fRange, 2, to);
    while (sqlite3_step(fRange) == SQLITE_ROW) add(fRange, found);
    sqlite3_reset(fRange);
  }

  void removeEven(const Data& data) override {
    exec("BEGIN");
    sqlite3_stmt* remove = prepare("DELETE FROM t WHERE k = ?");
    for (long key = 2; key <= data.n; key += 2) {
      sqlite3_bind_int64(remove, 1, key);
      Check(sqlite3_step(remove) == SQLITE_DONE && sqlite3_changes(fDb) == 1, name(), "delete failed");
      sqlite3_reset(remove);
    }
    sqlite3_finalize(remove);
    exec("COMMIT");
  }

  long count() override {
    sqlite3_stmt* select = prepare("SELECT COUNT(*) FROM t");
    Check(sqlite3_step(select) == SQLITE_ROW, name(), "count failed");
    const long result = long(sqlite3_column_int64(select, 0));
    sqlite3_finalize(select);
    return result;
  }

  bool get(long key, std::string& value) override {
    sqlite3_stmt* select = prepare("SELECT v FROM t WHERE k = ?");
    sqlite3_bind_int64(select, 1, key);
    const bool found = sqlite3_step(select) == SQLITE_ROW;
    if (found)
      value.assign(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)),
                   std::size_t(sqlite3_column_bytes(select, 0)));
    sqlite3_finalize(select);
    return found;
  }

  void close() override {
    if (fRange != nullptr) sqlite3_finalize(fRange);
    fRange = nullptr;
    if (fDb != nullptr) sqlite3_close(fDb);
    fDb = nullptr;
  }

 private:
  void openFile() { Check(sqlite3_open(fPath.c_str(), &fDb) == SQLITE_OK, name(), "open failed"); }
  static void add(sqlite3_stmt* row, Found& found) {
    found.add(long(sqlite3_column_int64(row, 0)), reinterpret_cast<const char*>(sqlite3_column_text(row, 1)),
              std::size_t(sqlite3_column_bytes(row, 1)));
  }
  void all(const char* sql, Found& found) {
    sqlite3_stmt* select = prepare(sql);
    while (sqlite3_step(select) == SQLITE_ROW) add(select, found);
    sqlite3_finalize(select);
  }
  void exec(const char* sql) {
    Check(sqlite3_exec(fDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK, name(),
          std::string(sql) + ": " + sqlite3_errmsg(fDb));
  }
  sqlite3_stmt* prepare(const char* sql) const {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(fDb, sql, -1, &statement, nullptr) == SQLITE_OK, name(), sql);
    return statement;
  }
  std::string pragma(const char* which) const {
    sqlite3_stmt* statement = prepare((std::string("PRAGMA ") + which).c_str());
    std::string value = sqlite3_step(statement) == SQLITE_ROW
                            ? reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))
                            : "?";
    sqlite3_finalize(statement);
    return value;
  }

  std::string fPath;
  sqlite3* fDb = nullptr;
  sqlite3_stmt* fRange = nullptr;
};

// --- LMDB ---------------------------------------------------------------------

// Two databases in one environment: the records by key (the random key's
// 4 bytes, then the string), and the random key's index (each random key
// with the sorted keys of its records as duplicates).
class Lmdb : public Store {
 public:
  std::string name() const override { return "LMDB"; }

  void open(const std::string& dir, long n) override {
    // The map must hold every page the store ever uses; generous, since
    // pages freed by W4 come back only after later transactions.
    fMapSize = std::size_t(64 << 20) + std::size_t(n) * 768;
    fPath = dir + "/lmdb";
    openFile(true);
  }

  std::string settings() const override {
    unsigned int flags = 0;
    mdb_env_get_flags(fEnv, &flags);
    char text[256];
    std::snprintf(text, sizeof text,
                  "env flags 0x%x (no MDB_NOSYNC/MDB_NOMETASYNC: commit fsyncs), map size %zu MiB, "
                  "MDB_INTEGERKEY with 32-bit keys; the random key's index MDB_DUPSORT|MDB_INTEGERDUP",
                  flags & ~unsigned(MDB_NOSUBDIR), fMapSize >> 20);
    return text;
  }

  void insertAll(const Data& data) override {
    MDB_txn* txn = begin(0);
    char record[4 + kValueSize];
    for (long key = 1; key <= data.n; ++key) {
      const std::string value = ValueOf(key);
      std::uint32_t k = std::uint32_t(key), r = std::uint32_t(data.random[std::size_t(key)]);
      std::memcpy(record, &r, 4);
      std::memcpy(record + 4, value.data(), kValueSize);
      MDB_val mk{sizeof k, &k}, mv{sizeof record, record};
      ok(mdb_put(txn, fRecords, &mk, &mv, 0), "put");
      MDB_val ik{sizeof r, &r}, iv{sizeof k, &k};
      ok(mdb_put(txn, fByRandom, &ik, &iv, 0), "put index");
    }
    ok(mdb_txn_commit(txn), "commit");
  }

  void reopen() override {
    close();
    openFile(false);
  }

  void lookup(const long* keys, std::size_t count, Found& found) override {
    MDB_txn* txn = begin(MDB_RDONLY);
    for (const long* key = keys; key != keys + count; ++key) {
      std::uint32_t k = std::uint32_t(*key);
      MDB_val mk{sizeof k, &k};
      MDB_val mv;
      if (mdb_get(txn, fRecords, &mk, &mv) == 0)
        add(*key, mv, found);
      else
        ++found.misses;
    }
    mdb_txn_abort(txn);
  }

  void scan(Found& found) override {
    MDB_txn* txn = begin(MDB_RDONLY);
    MDB_cursor* cursor = nullptr;
    ok(mdb_cursor_open(txn, fRecords, &cursor), "cursor");
    MDB_val mk, mv;
    for (int rc = mdb_cursor_get(cursor, &mk, &mv, MDB_FIRST); rc == 0; rc = mdb_cursor_get(cursor, &mk, &mv, MDB_NEXT)) {
      std::uint32_t k = 0;
      std::memcpy(&k, mk.mv_data, sizeof k);
      add(long(k), mv, found);
    }
    mdb_cursor_close(cursor);
    mdb_txn_abort(txn);
  }

  void scanByRandom(Found& found) override { byRandom(0, 0xFFFFFFFFu, found); }
  void selectRange(long from, long to, Found& found) override { byRandom(std::uint32_t(from), std::uint32_t(to), found); }

  void removeEven(const Data& data) override {
    MDB_txn* txn = begin(0);
    for (long key = 2; key <= data.n; key += 2) {
      std::uint32_t k = std::uint32_t(key), r = 0;
      MDB_val mk{sizeof k, &k}, mv;
      ok(mdb_get(txn, fRecords, &mk, &mv), "get");
      std::memcpy(&r, mv.mv_data, 4);
      MDB_val ik{sizeof r, &r}, iv{sizeof k, &k};
      ok(mdb_del(txn, fByRandom, &ik, &iv), "del index");
      ok(mdb_del(txn, fRecords, &mk, nullptr), "del");
    }
    ok(mdb_txn_commit(txn), "commit");
  }

  long count() override {
    MDB_txn* txn = begin(MDB_RDONLY);
    MDB_stat stat;
    ok(mdb_stat(txn, fRecords, &stat), "stat");
    mdb_txn_abort(txn);
    return long(stat.ms_entries);
  }

  bool get(long key, std::string& value) override {
    MDB_txn* txn = begin(MDB_RDONLY);
    std::uint32_t k = std::uint32_t(key);
    MDB_val mk{sizeof k, &k};
    MDB_val mv;
    const bool found = mdb_get(txn, fRecords, &mk, &mv) == 0;
    if (found) value.assign(static_cast<const char*>(mv.mv_data) + 4, mv.mv_size - 4);
    mdb_txn_abort(txn);
    return found;
  }

  void close() override {
    if (fEnv != nullptr) mdb_env_close(fEnv);
    fEnv = nullptr;
  }

 private:
  void openFile(bool create) {
    ok(mdb_env_create(&fEnv), "env create");
    ok(mdb_env_set_mapsize(fEnv, fMapSize), "set mapsize");
    ok(mdb_env_set_maxdbs(fEnv, 2), "set maxdbs");
    ok(mdb_env_open(fEnv, fPath.c_str(), MDB_NOSUBDIR, 0644), "env open");
    MDB_txn* txn = begin(0);
    const unsigned int how = create ? MDB_CREATE : 0;
    ok(mdb_dbi_open(txn, "records", how | MDB_INTEGERKEY, &fRecords), "dbi open");
    ok(mdb_dbi_open(txn, "random", how | MDB_INTEGERKEY | MDB_DUPSORT | MDB_DUPFIXED | MDB_INTEGERDUP, &fByRandom),
       "dbi open");
    ok(mdb_txn_commit(txn), "commit");
  }
  static void add(long key, const MDB_val& record, Found& found) {
    found.add(key, static_cast<const char*>(record.mv_data) + 4, record.mv_size - 4);
  }
  // The records whose random key lies in [from, to], through its index.
  void byRandom(std::uint32_t from, std::uint32_t to, Found& found) {
    MDB_txn* txn = begin(MDB_RDONLY);
    MDB_cursor* cursor = nullptr;
    ok(mdb_cursor_open(txn, fByRandom, &cursor), "cursor");
    MDB_val ik{sizeof from, &from}, iv;
    for (int rc = mdb_cursor_get(cursor, &ik, &iv, MDB_SET_RANGE); rc == 0;
         rc = mdb_cursor_get(cursor, &ik, &iv, MDB_NEXT)) {
      std::uint32_t r = 0, k = 0;
      std::memcpy(&r, ik.mv_data, 4);
      if (r > to) break;
      std::memcpy(&k, iv.mv_data, 4);
      MDB_val mk{sizeof k, &k}, mv;
      ok(mdb_get(txn, fRecords, &mk, &mv), "get");
      add(long(k), mv, found);
    }
    mdb_cursor_close(cursor);
    mdb_txn_abort(txn);
  }
  void ok(int rc, const char* what) const { Check(rc == 0, name(), std::string(what) + ": " + mdb_strerror(rc)); }
  MDB_txn* begin(unsigned int flags) const {
    MDB_txn* txn = nullptr;
    ok(mdb_txn_begin(fEnv, nullptr, flags, &txn), "txn begin");
    return txn;
  }

  std::string fPath;
  MDB_env* fEnv = nullptr;
  MDB_dbi fRecords = 0;
  MDB_dbi fByRandom = 0;
  std::size_t fMapSize = 0;
};

// --- the run ------------------------------------------------------------------

// In the order they run (and are printed).
enum Workload { kInsert, kLookup, kScan, kScanRandom, kRanges, kRemove, kWorkloads };
const char* const kWorkloadNames[kWorkloads] = {"W1 insert+commit",      "W2 reopen+lookups",
                                                "W3 walk, key order",    "W3r walk, random order",
                                                "W5 100 ranges of 1%",   "W4 remove half+commit"};

// The checks after each workload.
// The first `done` keys were looked up.
void CheckLookups(Store& store, const std::vector<long>& keys, std::size_t done, const Found& found) {
  Check(found.misses == 0, store.name(), "W2 missed " + std::to_string(found.misses) + " keys");
  Check(found.count == done, store.name(), "W2 found a wrong number of records");
  for (std::size_t i = 0; i < done; ++i) {
    Check(found.keys[i] == keys[i], store.name(), "W2 found another key for " + std::to_string(keys[i]));
    Check(found.valueIs(i, keys[i]), store.name(), "W2 found a wrong value for " + std::to_string(keys[i]));
  }
}

// `found` holds the keys of `expected` from `first` to `last`, in order,
// from `at` on; answers where they end.
std::size_t CheckSequence(Store& store, const char* what, const std::vector<long>& expected, std::size_t first,
                          std::size_t last, const Found& found, std::size_t at) {
  Check(found.misses == 0 && found.count >= at + (last - first), store.name(),
        std::string(what) + " visited too few records");
  for (std::size_t i = first; i < last; ++i, ++at) {
    Check(found.keys[at] == expected[i], store.name(), std::string(what) + " is out of order at " + std::to_string(i));
    Check(found.valueIs(at, expected[i]), store.name(),
          std::string(what) + " read a wrong value at key " + std::to_string(expected[i]));
  }
  return at;
}

void CheckScan(Store& store, const Data& data, const Found& found) {
  std::vector<long> ascending(std::size_t(data.n));
  for (long key = 1; key <= data.n; ++key) ascending[std::size_t(key - 1)] = key;
  Check(long(found.count) == data.n, store.name(), "W3 visited " + std::to_string(found.count) + " records");
  CheckSequence(store, "W3", ascending, 0, ascending.size(), found, 0);
}

void CheckScanRandom(Store& store, const Data& data, const Found& found) {
  Check(long(found.count) == data.n, store.name(), "W3r visited " + std::to_string(found.count) + " records");
  CheckSequence(store, "W3r", data.byRandom, 0, data.byRandom.size(), found, 0);
}

void CheckRanges(Store& store, const Data& data, const Found& found) {
  std::size_t at = 0;
  for (const auto& range : data.ranges) {
    const auto span = data.span(range.first, range.second);
    at = CheckSequence(store, "W5", data.byRandom, span.first, span.second, found, at);
  }
  Check(at == found.count, store.name(), "W5 found more records than its ranges hold");
}

void CheckRemoval(Store& store, long n) {
  Check(store.count() == n - n / 2, store.name(), "W4 left " + std::to_string(store.count()) + " records");
  std::string value;
  for (long key = 1; key <= n; ++key) {
    const bool kept = store.get(key, value);
    if (key % 2 == 0) {
      Check(!kept, store.name(), "W4 left key " + std::to_string(key));
    } else {
      Check(kept && value == ValueOf(key), store.name(), "W4 lost key " + std::to_string(key));
    }
  }
}

// What one store's run measured; a plain record, sent from the run's
// process to the parent through a pipe.
struct Result {
  double seconds[kWorkloads] = {};
  std::size_t lookups = 0;  // the keys W2 looked up before the limit
  long memoryInUse = -1;    // the engine's peak figure (bytes)
  long rssBeforeKiB = 0;    // the process's resident size before the store opened
  long peakRssKiB = 0;      // filled in by the parent
  bool ok = false;
  // The workload that ended in the engine's "Out of memory!" (-1: none),
  // and how many records it had added or removed by then.
  int outOfMemoryIn = -1;
  long outOfMemoryAt = 0;
};

long ResidentKiB() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr)
    if (std::sscanf(line, "VmRSS: %ld kB", &kib) == 1) break;
  std::fclose(status);
  return kib;
}

// Runs the workloads on a fresh file of `store`, in this process.
Result RunStore(Store& store, const std::string& root, const Data& data, bool print) {
  char pattern[4096];
  std::snprintf(pattern, sizeof pattern, "%s/vor-bench-XXXXXX", root.c_str());
  Check(mkdtemp(pattern) != nullptr, store.name(), "cannot make a directory under " + root);
  const std::string dir = pattern;
  Result result;
  double* seconds = result.seconds;
  Found found(data.n);
  int current = kInsert;
  try {
    result.rssBeforeKiB = ResidentKiB();
    store.open(dir, data.n);
    if (print) std::printf("  %-20s %s\n", store.name().c_str(), store.settings().c_str());

    VorBenchTimer w1;
    store.insertAll(data);
    seconds[kInsert] = w1.seconds();
    Check(store.count() == data.n, store.name(), "W1 stored " + std::to_string(store.count()) + " records");

    // In chunks, so that a store whose lookups crawl stops at the limit.
    const std::vector<long>& keys = data.lookups;
    std::size_t& lookups = result.lookups;
    current = kLookup;
    VorBenchTimer w2;
    store.reopen();
    for (lookups = 0; lookups < keys.size() && w2.seconds() < gLookupLimit;) {
      const std::size_t count = std::min(kLookupChunk, keys.size() - lookups);
      store.lookup(keys.data() + lookups, count, found);
      lookups += count;
    }
    seconds[kLookup] = w2.seconds();
    CheckLookups(store, keys, lookups, found);

    found.clear();
    current = kScan;
    VorBenchTimer w3;
    store.scan(found);
    seconds[kScan] = w3.seconds();
    CheckScan(store, data, found);

    found.clear();
    current = kScanRandom;
    VorBenchTimer w3r;
    store.scanByRandom(found);
    seconds[kScanRandom] = w3r.seconds();
    CheckScanRandom(store, data, found);

    found.clear();
    current = kRanges;
    VorBenchTimer w5;
    for (const auto& range : data.ranges) store.selectRange(range.first, range.second, found);
    seconds[kRanges] = w5.seconds();
    CheckRanges(store, data, found);

    current = kRemove;
    store.progress = 0;
    VorBenchTimer w4;
    store.removeEven(data);
    seconds[kRemove] = w4.seconds();
    CheckRemoval(store, data.n);
    result.memoryInUse = store.memoryInUse();
  } catch (int code) {
    // The engine's "Out of memory!" (printed by the engine) is a result:
    // the budget could not hold what the workload kept dirty. The run
    // stops there; the file is not closed (a close would commit nothing
    // and could need memory again).
    if (code != -3) throw;
    result.outOfMemoryIn = current;
    result.outOfMemoryAt = store.progress;
    result.memoryInUse = store.memoryInUse();
    std::system(("rm -rf '" + dir + "'").c_str());
    result.ok = true;
    return result;
  } catch (...) {
    store.close();
    std::system(("rm -rf '" + dir + "'").c_str());
    throw;
  }
  store.close();
  std::system(("rm -rf '" + dir + "'").c_str());
  result.ok = true;
  return result;
}

// Runs `store` in a forked process of its own and answers what it
// measured, with its peak resident size; a failed check in it fails the
// whole run.
Result RunInProcess(Store& store, const std::string& root, const Data& data, bool print) {
  int channel[2];
  Check(pipe(channel) == 0, store.name(), "no pipe");
  std::fflush(stdout);
  const pid_t child = fork();
  Check(child >= 0, store.name(), "cannot fork");
  if (child == 0) {
    close(channel[0]);
    Result result;
    int status = 0;
    try {
      result = RunStore(store, root, data, print);
    } catch (const CheckFailed& failure) {
      std::printf("CHECK FAILED: %s\n", failure.what.c_str());
      status = 1;
    } catch (int code) {
      std::printf("CHECK FAILED: %s: the engine threw %d\n", store.name().c_str(), code);
      status = 1;
    }
    std::fflush(stdout);
    const ssize_t written = write(channel[1], &result, sizeof result);
    _exit(written == ssize_t(sizeof result) ? status : 1);
  }
  close(channel[1]);
  Result result;
  std::size_t got = 0;
  while (got < sizeof result) {
    const ssize_t r = read(channel[0], reinterpret_cast<char*>(&result) + got, sizeof result - got);
    if (r <= 0) break;
    got += std::size_t(r);
  }
  close(channel[0]);
  int status = 0;
  struct rusage usage {};
  wait4(child, &status, 0, &usage);
  Check(got == sizeof result && WIFEXITED(status) && WEXITSTATUS(status) == 0 && result.ok, store.name(),
        "the run's process failed");
  result.peakRssKiB = long(usage.ru_maxrss);
  return result;
}

int gRuns = 3;
std::string gOnly;  // --only: run the stores whose name starts with it

void RunSize(long n, const std::string& root) {
  std::printf("\nN = %ld: keys 1..N inserted in ascending order, random keys in 0..%ld, %d-byte strings; "
              "best of %d runs, each store in a process of its own, files in the page cache\n",
              n, 10 * n, kValueSize, gRuns);
  const Data data(n);

  Engine batched(kBatch), sized(0);
  Sqlite sqlite;
  Lmdb lmdb;
  std::vector<Store*> stores;
  for (Store* store : std::vector<Store*>{&batched, &sized, &sqlite, &lmdb})
    if (store->name().compare(0, gOnly.size(), gOnly) == 0) stores.push_back(store);
  std::vector<Result> best;
  for (Store* store : stores) {
    Result kept;
    for (int run = 0; run < gRuns; ++run) {
      const Result result = RunInProcess(*store, root, data, run == 0);
      std::printf("  %-20s run %d:", store->name().c_str(), run + 1);
      for (int w = 0; w < kWorkloads && (result.outOfMemoryIn < 0 || w < result.outOfMemoryIn); ++w)
        std::printf(" %.3f", result.seconds[w]);
      if (result.outOfMemoryIn != 0) std::printf(" s");
      if (result.outOfMemoryIn >= 0) std::printf(", out of memory in %s", kWorkloadNames[result.outOfMemoryIn]);
      std::printf(", peak RSS %.1f MiB\n", result.peakRssKiB / 1024.0);
      if (run == 0) {
        kept = result;
        // Running out of memory is no chance event: the other runs would
        // too.
        if (result.outOfMemoryIn >= 0) break;
        continue;
      }
      for (int w = 0; w < kWorkloads; ++w) kept.seconds[w] = std::min(kept.seconds[w], result.seconds[w]);
      kept.lookups = std::max(kept.lookups, result.lookups);
      kept.memoryInUse = std::max(kept.memoryInUse, result.memoryInUse);
      kept.peakRssKiB = std::max(kept.peakRssKiB, result.peakRssKiB);
      kept.rssBeforeKiB = std::max(kept.rssBeforeKiB, result.rssBeforeKiB);
    }
    best.push_back(kept);
  }

  // One row a workload, one column a store.
  auto table = [&](const std::string& title, const std::function<std::string(std::size_t, int)>& cell) {
    std::printf("  %-26s", title.c_str());
    for (Store* store : stores) std::printf(" %20s", store->name().c_str());
    std::printf("\n");
    for (int w = 0; w < kWorkloads; ++w) {
      std::printf("  %-26s", kWorkloadNames[w]);
      for (std::size_t s = 0; s < best.size(); ++s) std::printf(" %20s", cell(s, w).c_str());
      std::printf("\n");
    }
  };
  auto stopped = [&](std::size_t s, int w) { return w == kLookup && best[s].lookups < data.lookups.size(); };
  auto format = [](const char* pattern, double value, const char* mark) {
    char cell[64];
    std::snprintf(cell, sizeof cell, pattern, value, mark);
    return std::string(cell);
  };
  // A workload that ran out of memory, and those it kept from running.
  auto failed = [&](std::size_t s, int w) -> const char* {
    const int at = best[s].outOfMemoryIn;
    return at < 0 || w < at ? nullptr : w == at ? "out of memory" : "-";
  };
  table("seconds, best of the runs", [&](std::size_t s, int w) {
    if (failed(s, w) != nullptr) return std::string(failed(s, w));
    return format("%.3f%s", best[s].seconds[w], stopped(s, w) ? "*" : "");
  });
  table("us per record", [&](std::size_t s, int w) {
    const double count = w == kLookup   ? double(std::max<std::size_t>(best[s].lookups, 1))
                         : w == kRemove ? double(n / 2)
                                        : double(n);
    if (failed(s, w) != nullptr) return std::string(failed(s, w));
    return format("%.2f%s", 1e6 * best[s].seconds[w] / count, "");
  });
  // Every store against the two peers, workload by workload.
  for (const char* peer : {"SQLite", "LMDB"}) {
    std::size_t against = best.size();
    for (std::size_t s = 0; s < stores.size(); ++s)
      if (stores[s]->name() == peer) against = s;
    if (against == best.size()) continue;
    table(std::string("ratio to ") + peer, [&](std::size_t s, int w) {
      if (failed(s, w) != nullptr) return std::string(failed(s, w));
      if (best[against].outOfMemoryIn >= 0 && w >= best[against].outOfMemoryIn) return std::string("-");
      return format(stopped(s, w) ? ">%.2fx%s" : "%.2fx%s", best[s].seconds[w] / best[against].seconds[w], "");
    });
  }
  std::printf("  %-26s", "peak RSS, MiB");
  for (const Result& result : best) std::printf(" %20.1f", result.peakRssKiB / 1024.0);
  std::printf("\n  %-26s", "  of it before opening");
  for (const Result& result : best) std::printf(" %20.1f", result.rssBeforeKiB / 1024.0);
  std::printf("\n  %-26s", "engine memory in use, MiB");
  for (const Result& result : best)
    if (result.memoryInUse < 0)
      std::printf(" %20s", "-");
    else
      std::printf(" %20.1f", result.memoryInUse / 1048576.0);
  std::printf("\n");
  for (std::size_t s = 0; s < best.size(); ++s)
    if (best[s].outOfMemoryIn >= 0)
      std::printf("  %s: \"Out of memory!\" in %s after %ld records (memory in use at most %.1f MiB)\n",
                  stores[s]->name().c_str(), kWorkloadNames[best[s].outOfMemoryIn], best[s].outOfMemoryAt,
                  best[s].memoryInUse / 1048576.0);
  for (std::size_t s = 0; s < best.size(); ++s)
    if (best[s].outOfMemoryIn < 0 && best[s].lookups < data.lookups.size())
      std::printf("  * %s: W2 stopped at the limit of %.0f s after %zu of %zu lookups (%.1f us each)\n",
                  stores[s]->name().c_str(), gLookupLimit, best[s].lookups, data.lookups.size(),
                  1e6 * best[s].seconds[kLookup] / double(std::max<std::size_t>(best[s].lookups, 1)));
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, also into a file
  std::vector<long> sizes;
  std::string root = "/tmp";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
      root = argv[++i];
    } else if (std::strcmp(argv[i], "--limit") == 0 && i + 1 < argc) {
      gLookupLimit = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--blocks") == 0 && i + 1 < argc) {
      gBigBlockCount = VorLong(std::max(1L, std::atol(argv[++i])));
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      gRuns = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      gOnly = argv[++i];
    } else {
      char* end = nullptr;
      const long n = std::strtol(argv[i], &end, 10);
      if (end == argv[i] || *end != 0 || n < 2 || n > 0x7FFFFFF / 10) {
        std::fprintf(stderr,
                     "usage: %s [N ...] [--dir DIR] [--limit SECONDS] [--blocks COUNT] [--runs COUNT] "
                     "[--only NAME]   (2 <= N <= %d)\n",
                     argv[0], 0x7FFFFFF / 10);
        return 2;
      }
      sizes.push_back(n);
    }
  }
  if (sizes.empty()) sizes = {100000, 1000000};
  std::printf("VorEngine_bench: files under %s; SQLite %s, LMDB %s\n", root.c_str(), sqlite3_libversion(),
              mdb_version(nullptr, nullptr, nullptr));
  try {
    for (long n : sizes) RunSize(n, root);
  } catch (const CheckFailed& failure) {
    std::printf("CHECK FAILED: %s\n", failure.what.c_str());
    return 1;
  }
  std::printf("\nall checks passed\n");
  return 0;
}
