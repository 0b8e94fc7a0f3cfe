// VorEngine_bench.cpp: the engine beside two other embedded stores (SQLite
// and LMDB) on the same workloads, the same data and the same file system.
//
// For each N (10^5 and 10^6 unless given on the command line) every store
// gets a fresh file and runs, in order:
//   W1  insert N records (an int key 1..N in ascending order and a 32-byte
//       string) in one transaction, and commit
//   W2  look up N keys drawn at random from 1..N (fixed seed), copying each
//       string found
//   W3  iterate every record in key order, copying each key and string
//   W4  remove every second record (the even keys) and commit
// Only the store's own work is timed: set-up, key generation and each
// store's check (counts, the values found, what W4 left) run outside the
// timed spans, and a failed check ends the run with exit status 1.
//
// The engine's key is a Long member with a Long index on it (index class
// 0x815A00A0, ordered by the key and then by object ID): W2 and W4 find each
// record by a Long key on that member, which the database's index choice
// serves from the Long index, and W3 walks the class in the key's order
// through that index. The string is a string member of length 32, the
// fixed array of 32 characters in the object (full, so unterminated). Dirty
// objects stay in memory until commit, so the single transaction runs with
// a memory budget sized for N; the engine also runs at its
// default budget and cache with a commit every 10^4 records in W1 and W4.
// Each store commits with its own default durability (all three make the
// commit durable with fsync); the settings are printed.
//
// Random lookups at the engine's default budget over more records than its
// memory holds slow down steeply (recycling runs on almost every load), so
// W2 stops at a time limit (--limit, 120 s by default); the table marks a
// stopped store's figure with "*" and its ratio as a lower bound, and says
// how many lookups were done, all of which are checked.
//
// The single transaction's block cache holds the whole file (one block per
// 50 records, at least the default 16) unless --blocks gives another count.
//
//   VorEngine_bench [N ...] [--dir DIR] [--limit SECONDS] [--blocks COUNT]
#include <lmdb.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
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
#include "query/VorTypedKey.h"
#include "runtime/VorEnvironment.h"
#include "runtime/VorRecyclable.h"
#include "text/VorString.h"
#include "trees/VorIterator.h"

namespace {

constexpr int kValueSize = 32;
constexpr std::uint32_t kSeed = 20261226;
constexpr long kBatch = 10000;  // the engine's commit interval at its default budget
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

// What a lookup or a scan copied out of a store; compared after the timed span.
struct Found {
  std::vector<long> keys;
  std::vector<std::string> values;
  long misses = 0;

  void reserve(long n) {
    keys.clear();
    values.clear();
    keys.reserve(std::size_t(n));
    values.reserve(std::size_t(n));
    misses = 0;
  }
  void add(long key, const char* bytes, std::size_t length) {
    keys.push_back(key);
    values.emplace_back(bytes, length);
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
  virtual void insertAll(long n) = 0;
  // Looks up `count` keys from `keys` on.
  virtual void lookup(const long* keys, std::size_t count, Found& found) = 0;
  virtual void scan(Found& found) = 0;
  virtual void removeEven(long n) = 0;
  // For the checks, outside the timed spans.
  virtual long count() = 0;
  virtual bool get(long key, std::string& value) = 0;
  virtual void close() = 0;
  // What the store measured of itself during the run, printed after it.
  virtual std::string report() const { return ""; }
};

// --- the engine ---------------------------------------------------------------

class BenchRecord : public CVorPersist {
 public:
  static constexpr VorClassID kClassID = 0x00BE0001u;
  static constexpr VorTag kKeyTag = 0x5AC00001u;   // Long
  static constexpr VorTag kTextTag = 0x95C00002u;  // string, 32 characters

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
    key->setNext(new CVorStringMember(offset(&probe.fText), kTextTag, "Text", kValueSize));
    FMembers = CVorPersistBase::CreateMetadata(CVorRecordMember::JoinMembers(key, nullptr), kClassID);
    new CVorMetaClass(kClassID, kVorPersistID, "BenchRecord", FMembers, &New, &CVorPersistBase::KeyManager,
                      nullptr, false);
    CVorMetaClassBase::AddIndex(kClassID, new CVorIndex(0x815A00A0u, kClassID, KeyOrder()), false);
  }
  static CVorOrder KeyOrder() {
    CVorOrder order;
    order.addTag(kKeyTag);
    return order;
  }

  VorLong fKey = 0;
  char fText[kValueSize] = {};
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
  // `batch` 0: one transaction, with the budget and cache sized for N;
  // otherwise the default budget and cache and a commit every `batch`.
  explicit Engine(long batch) : fBatch(batch) {}

  std::string name() const override { return fBatch == 0 ? "engine" : "engine, commit/10^4"; }

  void open(const std::string& dir, long n) override {
    BenchRecord::Describe();
    // The budget takes its default when the first database is made; 0
    // before then.
    fSavedBudget = CVorRecyclable::FCacheSize != 0 ? CVorRecyclable::FCacheSize
                                                   : CVorRecyclable::kDefaultCacheSize;
    fSavedBlocks = CVorEnvironment::FEnvironment->getIOBlockCount();
    CVorRecyclable::FCacheSize = fSavedBudget;
    if (fBatch == 0) {
      // About 200 bytes of objects and index entries per record
      // are charged; a margin keeps recycling out of the single transaction.
      const long wanted = 512 * n + fSavedBudget;
      CVorRecyclable::FCacheSize = VorLong(std::min<long>(wanted, 0x7FFFFFFF));
      CVorEnvironment::FEnvironment->setIOBlockCount(
          gBigBlockCount != 0 ? gBigBlockCount
                              : VorLong(std::max<long>(CVorEnvironment::kDefaultIOBlockCount, n / 50)));
    }
    fBudget = CVorRecyclable::FCacheSize;
    fPeakUsed = 0;
    fDb = new CVorDatabase;
    const CVorString path((dir + "/engine.vor").c_str());
    Check(fDb->open(path, CVorDatabaseBase::kReadWrite, true) == 0, name(), "create failed");
  }

  std::string settings() const override {
    char text[256];
    std::snprintf(text, sizeof text,
                  "memory budget %ld MiB (reserve %ld KiB), block cache %ld blocks of 4 KiB, "
                  "commit writes through the cache and fsyncs%s",
                  long(CVorRecyclable::FCacheSize) >> 20, long(CVorRecyclable::FReserveSize) >> 10,
                  long(CVorEnvironment::FEnvironment->getIOBlockCount()),
                  fBatch == 0 ? "" : ", one commit every 10^4 records in W1 and W4");
    return text;
  }

  void insertAll(long n) override {
    for (long key = 1; key <= n; ++key) {
      TVorSwizzler<BenchRecord> record(new BenchRecord);
      record->fKey = VorLong(key);
      const std::string value = ValueOf(key);
      std::memcpy(record->fText, value.data(), kValueSize);
      fDb->addObject(record.get(), false, nullptr);
      if (fBatch != 0 && key % fBatch == 0) commit();
      fPeakUsed = std::max(fPeakUsed, CVorRecyclable::FCacheUsed);
    }
    commit();
  }

  std::string report() const override {
    char text[128];
    std::snprintf(text, sizeof text, "memory in use at most %.1f MiB during W1 (budget %.1f MiB)",
                  fPeakUsed / 1048576.0, fBudget / 1048576.0);
    return text;
  }

  void lookup(const long* keys, std::size_t count, Found& found) override {
    for (const long* key = keys; key != keys + count; ++key) {
      CVorSwizzler slot;
      find(slot, *key);
      Collect(slot, found);
    }
  }

  // Through the iterator the database hands out for the class in the
  // key's order: the Long index.
  void scan(Found& found) override {
    TVorSwizzler<CVorIterator> iterator;
    const CVorOrder order = BenchRecord::KeyOrder();
    fDb->getIterator(iterator, BenchRecord::kClassID, false, nullptr, &order, true, 0, false);
    Check(iterator != nullptr, name(), "W3 got no iterator");
    CVorSwizzler object;
    for (iterator->currentObject(object); object.get() != nullptr; iterator->nextObject(object))
      Collect(object, found);
  }

  void removeEven(long n) override {
    long removed = 0;
    for (long key = 2; key <= n; key += 2) {
      CVorSwizzler slot;
      find(slot, key);
      auto* record = dynamic_cast<CVorPersistBase*>(slot.get());
      Check(record != nullptr, name(), "W4 did not find a record to remove");
      fDb->removeObject(record, false);
      if (fBatch != 0 && ++removed % fBatch == 0) commit();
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
    CVorRecyclable::FCacheSize = fSavedBudget;
    CVorEnvironment::FEnvironment->setIOBlockCount(fSavedBlocks);
  }

 private:
  void commit() { Check(fDb->commit(0, false, nullptr) != 0, name(), "commit refused"); }
  // The record with the key, through the Long index; empty when none.
  void find(CVorSwizzler& slot, long key) {
    TVorSwizzler<CVorKey> byKey(new TVorTypeKey<PVorLongType>(BenchRecord::kKeyTag, VorLong(key)));
    fDb->findObject(slot, BenchRecord::kClassID, false, byKey.get(), -1);
  }

  long fBatch;
  TVorSwizzler<CVorDatabase> fDb;
  VorLong fSavedBudget = 0;
  VorLong fSavedBlocks = 0;
  VorLong fBudget = 0;
  VorLong fPeakUsed = 0;
};

// --- SQLite -------------------------------------------------------------------

class Sqlite : public Store {
 public:
  std::string name() const override { return "SQLite"; }

  void open(const std::string& dir, long) override {
    Check(sqlite3_open((dir + "/sqlite.db").c_str(), &fDb) == SQLITE_OK, name(), "open failed");
    exec("CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT NOT NULL)");
  }

  std::string settings() const override {
    return "journal_mode " + pragma("journal_mode") + ", synchronous " + pragma("synchronous") +
           " (2 = FULL), page_size " + pragma("page_size") + ", cache_size " + pragma("cache_size") +
           " (negative: KiB); key INTEGER PRIMARY KEY (the rowid)";
  }

  void insertAll(long n) override {
    exec("BEGIN");
    sqlite3_stmt* insert = prepare("INSERT INTO t(k, v) VALUES(?, ?)");
    for (long key = 1; key <= n; ++key) {
      const std::string value = ValueOf(key);
      sqlite3_bind_int64(insert, 1, key);
      sqlite3_bind_text(insert, 2, value.data(), kValueSize, SQLITE_TRANSIENT);
      Check(sqlite3_step(insert) == SQLITE_DONE, name(), "insert failed");
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec("COMMIT");
  }

  void lookup(const long* keys, std::size_t count, Found& found) override {
    sqlite3_stmt* select = prepare("SELECT k, v FROM t WHERE k = ?");
    for (const long* key = keys; key != keys + count; ++key) {
      sqlite3_bind_int64(select, 1, *key);
      if (sqlite3_step(select) == SQLITE_ROW) {
        found.add(long(sqlite3_column_int64(select, 0)),
                  reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                  std::size_t(sqlite3_column_bytes(select, 1)));
      } else {
        ++found.misses;
      }
      sqlite3_reset(select);
    }
    sqlite3_finalize(select);
  }

  void scan(Found& found) override {
    sqlite3_stmt* select = prepare("SELECT k, v FROM t ORDER BY k");
    while (sqlite3_step(select) == SQLITE_ROW)
      found.add(long(sqlite3_column_int64(select, 0)), reinterpret_cast<const char*>(sqlite3_column_text(select, 1)),
                std::size_t(sqlite3_column_bytes(select, 1)));
    sqlite3_finalize(select);
  }

  void removeEven(long n) override {
    exec("BEGIN");
    sqlite3_stmt* remove = prepare("DELETE FROM t WHERE k = ?");
    for (long key = 2; key <= n; key += 2) {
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
    if (fDb != nullptr) sqlite3_close(fDb);
    fDb = nullptr;
  }

 private:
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

  sqlite3* fDb = nullptr;
};

// --- LMDB ---------------------------------------------------------------------

class Lmdb : public Store {
 public:
  std::string name() const override { return "LMDB"; }

  void open(const std::string& dir, long n) override {
    // The map must hold every page the store ever uses; generous, since
    // pages freed by W4 come back only after later transactions.
    fMapSize = std::size_t(64 << 20) + std::size_t(n) * 512;
    ok(mdb_env_create(&fEnv), "env create");
    ok(mdb_env_set_mapsize(fEnv, fMapSize), "set mapsize");
    ok(mdb_env_open(fEnv, (dir + "/lmdb").c_str(), MDB_NOSUBDIR, 0644), "env open");
    MDB_txn* txn = begin(0);
    ok(mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &fDbi), "dbi open");
    ok(mdb_txn_commit(txn), "commit");
  }

  std::string settings() const override {
    unsigned int flags = 0;
    mdb_env_get_flags(fEnv, &flags);
    char text[200];
    std::snprintf(text, sizeof text,
                  "env flags 0x%x (no MDB_NOSYNC/MDB_NOMETASYNC: commit fsyncs), map size %zu MiB, "
                  "MDB_INTEGERKEY with 32-bit keys",
                  flags & ~unsigned(MDB_NOSUBDIR), fMapSize >> 20);
    return text;
  }

  void insertAll(long n) override {
    MDB_txn* txn = begin(0);
    for (long key = 1; key <= n; ++key) {
      const std::string value = ValueOf(key);
      std::uint32_t k = std::uint32_t(key);
      MDB_val mk{sizeof k, &k};
      MDB_val mv{std::size_t(kValueSize), const_cast<char*>(value.data())};
      ok(mdb_put(txn, fDbi, &mk, &mv, 0), "put");
    }
    ok(mdb_txn_commit(txn), "commit");
  }

  void lookup(const long* keys, std::size_t count, Found& found) override {
    MDB_txn* txn = begin(MDB_RDONLY);
    for (const long* key = keys; key != keys + count; ++key) {
      std::uint32_t k = std::uint32_t(*key);
      MDB_val mk{sizeof k, &k};
      MDB_val mv;
      if (mdb_get(txn, fDbi, &mk, &mv) == 0)
        found.add(*key, static_cast<const char*>(mv.mv_data), mv.mv_size);
      else
        ++found.misses;
    }
    mdb_txn_abort(txn);
  }

  void scan(Found& found) override {
    MDB_txn* txn = begin(MDB_RDONLY);
    MDB_cursor* cursor = nullptr;
    ok(mdb_cursor_open(txn, fDbi, &cursor), "cursor");
    MDB_val mk, mv;
    for (int rc = mdb_cursor_get(cursor, &mk, &mv, MDB_FIRST); rc == 0; rc = mdb_cursor_get(cursor, &mk, &mv, MDB_NEXT)) {
      std::uint32_t k = 0;
      std::memcpy(&k, mk.mv_data, sizeof k);
      found.add(long(k), static_cast<const char*>(mv.mv_data), mv.mv_size);
    }
    mdb_cursor_close(cursor);
    mdb_txn_abort(txn);
  }

  void removeEven(long n) override {
    MDB_txn* txn = begin(0);
    for (long key = 2; key <= n; key += 2) {
      std::uint32_t k = std::uint32_t(key);
      MDB_val mk{sizeof k, &k};
      ok(mdb_del(txn, fDbi, &mk, nullptr), "del");
    }
    ok(mdb_txn_commit(txn), "commit");
  }

  long count() override {
    MDB_txn* txn = begin(MDB_RDONLY);
    MDB_stat stat;
    ok(mdb_stat(txn, fDbi, &stat), "stat");
    mdb_txn_abort(txn);
    return long(stat.ms_entries);
  }

  bool get(long key, std::string& value) override {
    MDB_txn* txn = begin(MDB_RDONLY);
    std::uint32_t k = std::uint32_t(key);
    MDB_val mk{sizeof k, &k};
    MDB_val mv;
    const bool found = mdb_get(txn, fDbi, &mk, &mv) == 0;
    if (found) value.assign(static_cast<const char*>(mv.mv_data), mv.mv_size);
    mdb_txn_abort(txn);
    return found;
  }

  void close() override {
    if (fEnv != nullptr) mdb_env_close(fEnv);
    fEnv = nullptr;
  }

 private:
  void ok(int rc, const char* what) const { Check(rc == 0, name(), std::string(what) + ": " + mdb_strerror(rc)); }
  MDB_txn* begin(unsigned int flags) const {
    MDB_txn* txn = nullptr;
    ok(mdb_txn_begin(fEnv, nullptr, flags, &txn), "txn begin");
    return txn;
  }

  MDB_env* fEnv = nullptr;
  MDB_dbi fDbi = 0;
  std::size_t fMapSize = 0;
};

// --- the run ------------------------------------------------------------------

constexpr int kWorkloads = 4;
const char* const kWorkloadNames[kWorkloads] = {"W1 insert+commit", "W2 random lookups", "W3 scan in key order",
                                                "W4 remove half+commit"};

// The checks after each workload.
// The first `done` keys were looked up.
void CheckLookups(Store& store, const std::vector<long>& keys, std::size_t done, const Found& found) {
  Check(found.misses == 0, store.name(), "W2 missed " + std::to_string(found.misses) + " keys");
  Check(found.keys.size() == done, store.name(), "W2 found a wrong number of records");
  for (std::size_t i = 0; i < done; ++i) {
    Check(found.keys[i] == keys[i], store.name(), "W2 found another key for " + std::to_string(keys[i]));
    Check(found.values[i] == ValueOf(keys[i]), store.name(), "W2 found a wrong value for " + std::to_string(keys[i]));
  }
}

void CheckScan(Store& store, long n, const Found& found) {
  Check(found.misses == 0 && long(found.keys.size()) == n, store.name(),
        "W3 visited " + std::to_string(found.keys.size()) + " records of " + std::to_string(n));
  for (long i = 0; i < n; ++i) {
    Check(found.keys[std::size_t(i)] == i + 1, store.name(), "W3 is out of key order at " + std::to_string(i));
    Check(found.values[std::size_t(i)] == ValueOf(i + 1), store.name(), "W3 read a wrong value at key " + std::to_string(i + 1));
  }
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

// What one store's run measured: the seconds of each workload, and how many
// of the keys W2 looked up before the limit.
struct Result {
  std::vector<double> seconds = std::vector<double>(kWorkloads, 0.0);
  std::size_t lookups = 0;
};

// Runs the four workloads on a fresh file of `store`.
Result RunStore(Store& store, const std::string& root, long n, const std::vector<long>& keys) {
  char pattern[4096];
  std::snprintf(pattern, sizeof pattern, "%s/vor-bench-XXXXXX", root.c_str());
  Check(mkdtemp(pattern) != nullptr, store.name(), "cannot make a directory under " + root);
  const std::string dir = pattern;
  Result result;
  std::vector<double>& seconds = result.seconds;
  std::size_t& lookups = result.lookups;
  Found found;
  try {
    store.open(dir, n);
    std::printf("  %-20s %s\n", store.name().c_str(), store.settings().c_str());

    VorBenchTimer w1;
    store.insertAll(n);
    seconds[0] = w1.seconds();
    Check(store.count() == n, store.name(), "W1 stored " + std::to_string(store.count()) + " records");

    found.reserve(n);
    // In chunks, so that a store whose lookups crawl stops at the limit.
    VorBenchTimer w2;
    for (lookups = 0; lookups < keys.size() && w2.seconds() < gLookupLimit;) {
      const std::size_t count = std::min(kLookupChunk, keys.size() - lookups);
      store.lookup(keys.data() + lookups, count, found);
      lookups += count;
    }
    seconds[1] = w2.seconds();
    CheckLookups(store, keys, lookups, found);

    found.reserve(n);
    VorBenchTimer w3;
    store.scan(found);
    seconds[2] = w3.seconds();
    CheckScan(store, n, found);

    VorBenchTimer w4;
    store.removeEven(n);
    seconds[3] = w4.seconds();
    CheckRemoval(store, n);
  } catch (...) {
    store.close();
    std::system(("rm -rf '" + dir + "'").c_str());
    throw;
  }
  store.close();
  std::system(("rm -rf '" + dir + "'").c_str());
  std::printf("  %-20s done:", store.name().c_str());
  for (int w = 0; w < kWorkloads; ++w) std::printf(" W%d %.3f s", w + 1, seconds[std::size_t(w)]);
  std::printf("\n");
  return result;
}

void RunSize(long n, const std::string& root) {
  std::printf("\nN = %ld: keys 1..N inserted in ascending order, %d-byte strings; the engine's key is the "
              "int key through a Long index and its string a string member of length 32\n",
              n, kValueSize);
  std::mt19937 random(kSeed);
  std::uniform_int_distribution<long> pick(1, n);
  std::vector<long> keys(static_cast<std::size_t>(n));
  for (long& key : keys) key = pick(random);

  Engine engine(0), batched(kBatch);
  Sqlite sqlite;
  Lmdb lmdb;
  Store* stores[] = {&engine, &batched, &sqlite, &lmdb};
  std::vector<Result> results;
  for (Store* store : stores) results.push_back(RunStore(*store, root, n, keys));

  std::printf("  %-24s", "seconds (ratio to engine)");
  for (Store* store : stores) std::printf(" %24s", store->name().c_str());
  std::printf("\n");
  for (int w = 0; w < kWorkloads; ++w) {
    std::printf("  %-24s", kWorkloadNames[w]);
    for (const Result& result : results) {
      const double time = result.seconds[std::size_t(w)];
      const bool stopped = w == 1 && result.lookups < keys.size();
      char cell[64];
      std::snprintf(cell, sizeof cell, "%.3f%s (%s%.2fx)", time, stopped ? "*" : "", stopped ? ">" : "",
                    time / results[0].seconds[std::size_t(w)]);
      std::printf(" %24s", cell);
    }
    std::printf("\n");
  }
  for (std::size_t s = 0; s < results.size(); ++s)
    if (results[s].lookups < keys.size())
      std::printf("  * %s: W2 stopped at the limit of %.0f s after %zu of %zu lookups (%.1f us each)\n",
                  stores[s]->name().c_str(), gLookupLimit, results[s].lookups, keys.size(),
                  1e6 * results[s].seconds[1] / double(std::max<std::size_t>(results[s].lookups, 1)));
  for (Store* store : stores)
    if (!store->report().empty()) std::printf("  %-20s %s\n", store->name().c_str(), store->report().c_str());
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
    } else {
      char* end = nullptr;
      const long n = std::strtol(argv[i], &end, 10);
      if (end == argv[i] || *end != 0 || n < 2 || n > 0x7FFFFFF) {
        std::fprintf(stderr, "usage: %s [N ...] [--dir DIR] [--limit SECONDS] [--blocks COUNT]   (2 <= N <= %d)\n", argv[0], 0x7FFFFFF);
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
  } catch (int code) {
    std::printf("CHECK FAILED: the engine threw %d\n", code);
    return 1;
  }
  std::printf("\nall checks passed\n");
  return 0;
}
