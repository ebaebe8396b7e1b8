// The quote database: a SQLite file (quotes.db) that keeps the history of
// every capture loaded into it, for anything that reads SQL (sqlite3,
// pandas.read_sql, a spreadsheet's database import).
//
//   quotes   (symbol TEXT NOT NULL, date TEXT NOT NULL, high REAL, low REAL,
//             close REAL, volume INTEGER, source TEXT, PRIMARY KEY (symbol, date))
//            one row per symbol and trading day; the date in ISO form
//            ("1984-01-03"); source, the capture the row's figures came from
//   captures (path, size, sha256, symbol, first_date, last_date, days, loaded_at)
//            one row per capture loaded: its name as given, bytes, SHA-256,
//            symbol, first and last date, days, and when (UTC, ISO 8601)
//
// One load (one call of the program, any number of captures) is one
// transaction, BEGIN IMMEDIATE when the store opens and COMMIT at commit():
// a failure, a full disk, an interrupt (the caller calls rollback()) or a
// SIGKILL leaves the database as it was before, and a reader in another
// process sees the state before or the state after, never a part.
//
// A load is a history (quote_history.h) of the captures, merged into the
// database in the order of its key, symbol after symbol: the days the
// database does not have are added; a day it has with the same figures
// stays as it is (its source too); with other figures the capture wins, or
// with keepExisting what is there stays; and each such day is a
// Disagreement for the caller's report (disagreement.h). Within the load
// the captures meet as if each were loaded after the one before it
// (foldVersions: the database's row first, then each capture's version in
// the order given). A capture whose SHA-256 the database has already, or
// this load, is not loaded again.
//
//   std::string failure;
//   std::unique_ptr<QuoteStore> store = QuoteStore::open("quotes.db", {}, failure);
//   if (!store) ... failure: "quotes.db: not a quote database (...)"
//   for each capture:  if (auto earlier = store->loadedAs(capture.facts())) ... skipped
//                      else { store->addCapture(capture); history->add(capture); }
//   std::vector<CaptureLoad> loads = store->load(*history, tell);
//     loads[1]: 20 new, 231 same, 1 replaced; tell(...) was given
//       "IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept"
//   if (!store->commit()) ... store->failure(): "quotes.db: database or disk is full"
//
// The rows are written through a table of the program's own that SQLite
// reads them from (a virtual table), a few thousand at a time in the key's
// order, so that each goes into the b-tree where the last one went, with no
// statement run or value bound per row.
//
// Every failure is one line, the database's name as given and the reason
// (sqlite_connection.h: "quotes.db: Permission denied", "quotes.db:
// database or disk is full", "quotes.db: database is locked"); the load is
// then rolled back, and every later call fails with the same line.
//
// A file that is not a quote database (no quotes table of exactly the shape
// above; a captures table, when there is one, with its columns) is refused and
// left as it was, no journal made. A file that is not there, or empty, is
// made a new quote database; a new file that the load leaves without
// committing is removed again (after a SIGKILL it is empty, and the next
// load takes it as new). The file is made, looked at and removed through the
// host's paths (runtime/platform/host_paths.h); SQLite itself opens it.
//
// A store is used by one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "converter/history/capture_days.h"
#include "converter/history/disagreement.h"
#include "converter/history/quote_history.h"
#include "runtime/platform/host_paths.h"

namespace converter {

class SqliteConnection;
class SqliteStatement;
// The rows of a run of the store's insert, as its virtual table gives them
// (quote_store.cpp).
struct StoreFeed;

// How the load uses SQLite; the defaults are the measured best
// (bench/quote_store_bench.cpp tries the others).
struct StoreTuning {
  // Rows given to one run of the insert statement.
  int rowsPerInsert = 4096;
  // The page size of a new database, in bytes (a power of 2, 512 to 65536):
  // rows written in the key's order fill pages one after another, and a
  // large page takes many at a time.
  int pageSize = 65536;
  // The connection's page cache, in KiB.
  int cacheKib = 8192;
};

struct StoreOptions {
  // A day the database has with other figures keeps them (--keep-existing).
  bool keepExisting = false;
  // The captures' loaded_at; empty: the time of the open, in UTC
  // ("2027-01-04T07:38:12Z").
  std::string loadedAt;
  // How long a load waits for another process's transaction to end before
  // it fails with "database is locked", in milliseconds.
  int busyTimeoutMs = 10000;
  StoreTuning tuning;
};

enum class LoadResult {
  Loaded,         // its days are in the transaction
  AlreadyLoaded,  // a capture of this SHA-256 is in the database: nothing done
  Failed,         // the store failed (failure()); the load is rolled back
};

struct CaptureLoad {
  LoadResult result = LoadResult::Failed;
  long newDays = 0;       // days the database did not have
  long sameDays = 0;      // days it had with the same figures, kept as they were
  long replacedDays = 0;  // days it had with other figures, now this capture's
  long keptDays = 0;      // days it had with other figures, kept (keepExisting)
  // Of load(capture): against the database, in date order (the capture's
  // own are CaptureDays::disagreements()).
  std::vector<Disagreement> disagreements;
  // AlreadyLoaded: the capture of that digest as it was loaded.
  struct Earlier {
    std::string path;
    std::string loadedAt;
  } earlier;
};

class QuoteStore {
 public:
  // Opens (or makes) the database at path and begins the load's
  // transaction; nullptr with failure set where it cannot.
  //   ("quotes.db", {}, failure) -> a store; ("notes.txt", ...) -> nullptr,
  //   failure "notes.txt: file is not a database"
  static std::unique_ptr<QuoteStore> open(
      const std::string& path, const StoreOptions& options, std::string& failure,
      runtime::platform::HostPaths& host = runtime::platform::hostPaths());
  // Rolls back a load that was not committed.
  ~QuoteStore();
  QuoteStore(const QuoteStore&) = delete;
  QuoteStore& operator=(const QuoteStore&) = delete;

  // The capture of this digest in the database or in this load, as it was
  // loaded; nothing for a capture not loaded yet, or one with no digest.
  std::optional<CaptureLoad::Earlier> loadedAs(const CaptureFacts& facts);
  // The capture's row in the captures table, as loaded by this load. False
  // once the store has failed.
  bool addCapture(CaptureDays& capture);
  // Every day of the history merged into the database; for each capture of
  // the history (by its place), what its days came to (Loaded), each
  // disagreement told to takeDisagreement as its day is met (in the key's
  // order), and the history's mergedDays() told to merged now and then, as
  // the rows are written.
  // Empty once the store has failed (failure()).
  std::vector<CaptureLoad> load(QuoteHistory& history,
                                const std::function<void(const Disagreement&)>& takeDisagreement,
                                const std::function<void(long days)>& merged = nullptr);

  // One capture loaded on its own, now: loadedAs, addCapture and a load of
  // a history of it alone, its disagreements in the outcome.
  CaptureLoad load(CaptureDays& capture);
  // Commits the load: true once it is in the database for good (the
  // library syncs it to the disk). The store takes no load after it.
  bool commit();
  // Discards the load (an interrupt, or a failure the caller met): the
  // database stays as it was before the open.
  void rollback();

  // The first failure, "" while there is none.
  const std::string& failure() const { return failure_; }
  // The sentence of a capture not loaded again.
  //   ("B.TXT", "quotes.db", {"A.TXT", "2027-01-04T07:38:12Z"})
  //     -> "B.TXT: already in quotes.db, loaded as A.TXT at 2027-01-04T07:38:12Z; skipped"
  static std::string alreadyLoadedText(const std::string& source, const std::string& path,
                                       const CaptureLoad::Earlier& earlier);

 private:
  QuoteStore(std::string path, StoreOptions options, runtime::platform::HostPaths& host);
  void begin();
  void makeFile();
  void checkOrMakeSchema();
  void prepare();
  // Writes the rows fed so far (one run of the insert statement).
  void writeFed();
  // Notes the failure, rolls back, and discards the file if this load made it.
  void fail(const std::string& line);
  // Rolls back, by reading the database, what a failed write left in its file.
  void settle() noexcept;
  void discardMadeFile() noexcept;
  void finalize() noexcept;

  std::string path_;
  StoreOptions options_;
  runtime::platform::HostPaths& host_;
  // The file this load made (it was not there), to remove again.
  std::optional<runtime::platform::FileIdentity> madeFile_;
  bool committed_ = false;
  // Whether the database had any quote before this load: if not, no day of
  // the load is looked for in it.
  bool hadQuotes_ = false;
  std::string failure_;
  std::unique_ptr<StoreFeed> feed_;
  std::unique_ptr<SqliteConnection> db_;
  std::unique_ptr<SqliteStatement> findCapture_;
  std::unique_ptr<SqliteStatement> daysInRange_;
  std::unique_ptr<SqliteStatement> writeFed_;
  std::unique_ptr<SqliteStatement> addCapture_;
};

}  // namespace converter
