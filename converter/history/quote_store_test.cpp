#include "converter/history/quote_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "converter/history/sqlite_connection.h"
#include "converter/history/sqlite_library.h"
#include "converter/history/testing/captures.h"
#include "converter/history/testing/small_file_system.h"
#include "runtime/testing/child_process.h"

namespace converter {
namespace {

namespace fs = std::filesystem;
using runtime::testing::ChildRun;
using runtime::testing::ChildStart;
using runtime::testing::HostFolder;
using runtime::testing::runChild;
using testing::answerOf;
using testing::captureOf;
using testing::manyCaptures;
using testing::named;
using testing::rowsOf;
using testing::SmallFileSystem;

constexpr const char* kLoadedAt = "2027-01-04T07:38:12Z";

StoreOptions options(bool keepExisting = false) {
  StoreOptions options;
  options.keepExisting = keepExisting;
  options.loadedAt = kLoadedAt;
  return options;
}

// IBM's first week of 1984 as capture A has it.
CaptureDays captureA() {
  return captureOf(named("A.TXT", "IBM"), {{"1984-01-03", "24", "23", "23.5", "6214"},
                                           {"1984-01-04", "24", "23", "23.375", "5198"},
                                           {"1984-01-05", "24.5", "23.5", "24", "7000"}});
}

// Its second week, from the 4th, with the close of the 4th corrected.
CaptureDays captureB() {
  return captureOf(named("B.TXT", "IBM"), {{"1984-01-04", "24", "23", "23.25", "5198"},
                                           {"1984-01-05", "24.5", "23.5", "24.000", "7000"},
                                           {"1984-01-06", "25", "24", "24.5", "8100"},
                                           {"1984-01-09", "25", "24", "24.25", "6000"}});
}

// Loads the captures in one call, committed; the loads' outcomes.
std::vector<CaptureLoad> loadAll(const std::string& database, std::vector<CaptureDays> captures,
                                 const StoreOptions& with = options()) {
  std::string failure;
  std::unique_ptr<QuoteStore> store = QuoteStore::open(database, with, failure);
  EXPECT_TRUE(store) << failure;
  if (!store) return {};
  std::vector<CaptureLoad> loads;
  for (CaptureDays& capture : captures) loads.push_back(store->load(capture));
  EXPECT_TRUE(store->commit()) << store->failure();
  return loads;
}

std::vector<std::string> sentencesOf(const CaptureLoad& load) {
  std::vector<std::string> sentences;
  for (const Disagreement& d : load.disagreements) sentences.push_back(disagreementText(d));
  return sentences;
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(QuoteStore, ANewDatabaseHoldsTheDaysAndTheCapturesLoaded) {
  HostFolder folder;
  const std::string database = (folder.root() / "quotes.db").string();
  CaptureDays qvx = captureOf(
      named("q/QVX.TXT", "QVX"),
      {{"1984-01-03", "2", "1.5", "1.75", "12.5"}, {"1984-01-04", "2", "1", "1", "1E+20"}});
  const std::string qvxDigest = qvx.facts().sha256;
  std::vector<CaptureDays> captures;
  captures.push_back(captureA());
  captures.push_back(std::move(qvx));
  const std::vector<CaptureLoad> loads = loadAll(database, std::move(captures));
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(loads[0].result, LoadResult::Loaded);
  EXPECT_EQ(loads[0].newDays, 3);
  EXPECT_EQ(loads[1].newDays, 2);
  // A volume that is no whole number is kept as the real it is.
  EXPECT_EQ(rowsOf(database), (std::vector<std::string>{
                                  "IBM 1984-01-03 24.0 23.0 23.5 6214:integer A.TXT",
                                  "IBM 1984-01-04 24.0 23.0 23.375 5198:integer A.TXT",
                                  "IBM 1984-01-05 24.5 23.5 24.0 7000:integer A.TXT",
                                  "QVX 1984-01-03 2.0 1.5 1.75 12.5:real q/QVX.TXT",
                                  "QVX 1984-01-04 2.0 1.0 1.0 1.0e+20:real q/QVX.TXT",
                              }));
  EXPECT_EQ(answerOf(database,
                     "SELECT path || ' ' || size || ' ' || symbol || ' ' || first_date || ' ' || "
                     "last_date || ' ' || days || ' ' || loaded_at FROM captures ORDER BY rowid"),
            "A.TXT 0 IBM 1984-01-03 1984-01-05 3 2027-01-04T07:38:12Z,"
            "q/QVX.TXT 0 QVX 1984-01-03 1984-01-04 2 2027-01-04T07:38:12Z");
  EXPECT_EQ(answerOf(database, "SELECT sha256 FROM captures WHERE symbol = 'QVX'"), qvxDigest);
  EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"quotes.db"});
}

TEST(QuoteStore, ALaterCaptureAddsItsNewDaysAndWinsADisagreementUnlessTheOldAreKept) {
  struct Case {
    const char* what;
    bool keepExisting;
    std::vector<std::string> rows;
    long same, replaced, kept;
    std::vector<std::string> disagreements;
  };
  const Case cases[] = {
      {"the later capture wins",
       false,
       {"IBM 1984-01-03 24.0 23.0 23.5 6214:integer A.TXT",
        "IBM 1984-01-04 24.0 23.0 23.25 5198:integer B.TXT",
        "IBM 1984-01-05 24.5 23.5 24.0 7000:integer A.TXT",
        "IBM 1984-01-06 25.0 24.0 24.5 8100:integer B.TXT",
        "IBM 1984-01-09 25.0 24.0 24.25 6000:integer B.TXT"},
       1,
       1,
       0,
       {"IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept"}},
      {"keep-existing keeps what is there",
       true,
       {"IBM 1984-01-03 24.0 23.0 23.5 6214:integer A.TXT",
        "IBM 1984-01-04 24.0 23.0 23.375 5198:integer A.TXT",
        "IBM 1984-01-05 24.5 23.5 24.0 7000:integer A.TXT",
        "IBM 1984-01-06 25.0 24.0 24.5 8100:integer B.TXT",
        "IBM 1984-01-09 25.0 24.0 24.25 6000:integer B.TXT"},
       1,
       0,
       1,
       {"IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; A.TXT kept"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    const std::string database = (folder.root() / "quotes.db").string();
    std::vector<CaptureDays> first;
    first.push_back(captureA());
    loadAll(database, std::move(first));
    std::vector<CaptureDays> second;
    second.push_back(captureB());
    const std::vector<CaptureLoad> loads =
        loadAll(database, std::move(second), options(c.keepExisting));
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].result, LoadResult::Loaded);
    EXPECT_EQ(loads[0].newDays, 2);
    EXPECT_EQ(loads[0].sameDays, c.same);
    EXPECT_EQ(loads[0].replacedDays, c.replaced);
    EXPECT_EQ(loads[0].keptDays, c.kept);
    EXPECT_EQ(sentencesOf(loads[0]), c.disagreements);
    EXPECT_EQ(rowsOf(database), c.rows);
    EXPECT_EQ(answerOf(database, "SELECT path FROM captures ORDER BY rowid"), "A.TXT,B.TXT");
  }
}

TEST(QuoteStore, TheSameRuleHoldsBetweenCapturesOfOneLoad) {
  HostFolder folder;
  const std::string database = (folder.root() / "quotes.db").string();
  // B's 4th twice: its later line is B's figure, which then meets A's.
  CaptureDays b = captureOf(named("B.TXT", "IBM"), {{"1984-01-04", "24", "23", "23.125", "5198"},
                                                    {"1984-01-06", "25", "24", "24.5", "8100"},
                                                    {"1984-01-04", "24", "23", "23.25", "5198"}});
  std::vector<CaptureDays> captures;
  captures.push_back(captureA());
  captures.push_back(std::move(b));
  const std::vector<CaptureLoad> loads = loadAll(database, std::move(captures));
  ASSERT_EQ(loads.size(), 2u);
  EXPECT_EQ(sentencesOf(loads[1]),
            std::vector<std::string>{"IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; "
                                     "B.TXT kept"});
  EXPECT_EQ(
      answerOf(database, "SELECT close || ' ' || source FROM quotes WHERE date = '1984-01-04'"),
      "23.25 B.TXT");
}

TEST(QuoteStore, ACaptureAlreadyLoadedIsSkipped) {
  HostFolder folder;
  const std::string database = (folder.root() / "quotes.db").string();
  // The same bytes under another name, in the same call and in a later one.
  CaptureDays again = captureA();
  CaptureFacts renamed = again.facts();
  renamed.source = "copy/A.TXT";
  CaptureDays copy(renamed);
  std::vector<CaptureDays> captures;
  captures.push_back(captureA());
  captures.push_back(std::move(copy));
  const std::vector<CaptureLoad> first = loadAll(database, std::move(captures));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].result, LoadResult::AlreadyLoaded);
  EXPECT_EQ(first[1].earlier.path, "A.TXT");
  EXPECT_EQ(first[1].earlier.loadedAt, kLoadedAt);
  std::vector<CaptureDays> later;
  later.push_back(captureA());
  later.push_back(captureB());
  const std::vector<CaptureLoad> second = loadAll(database, std::move(later));
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].result, LoadResult::AlreadyLoaded);
  EXPECT_EQ(QuoteStore::alreadyLoadedText("A.TXT", "quotes.db", second[0].earlier),
            "A.TXT: already in quotes.db, loaded as A.TXT at 2027-01-04T07:38:12Z; skipped");
  EXPECT_EQ(second[1].result, LoadResult::Loaded);
  EXPECT_EQ(answerOf(database, "SELECT path FROM captures ORDER BY rowid"), "A.TXT,B.TXT");
  EXPECT_EQ(answerOf(database, "SELECT count(*) FROM quotes"), "5");
}

// A database of another program's, made by SQL.
void makeDatabase(const std::string& path, const char* sql) {
  std::string why;
  const SqliteLibrary* library = sqliteLibrary(&why);
  ASSERT_NE(library, nullptr) << why;
  SqliteConnection db(*library, path, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  db.exec(sql);
}

TEST(QuoteStore, AFileThatIsNotAQuoteDatabaseIsRefusedAndLeftAsItWas) {
  const std::string notOurs =
      ": not a quote database (it has no table quotes (symbol TEXT NOT NULL, date TEXT NOT NULL, "
      "high REAL, low REAL, close REAL, volume INTEGER, source TEXT, PRIMARY KEY (symbol, date)))";
  struct Case {
    const char* what;
    const char* sql;  // nullptr: the file is text
    std::string failure;
  };
  const Case cases[] = {
      {"a text file", nullptr, ": file is not a database"},
      {"a database of other tables", "CREATE TABLE prices (day TEXT, price REAL);", notOurs},
      {"quotes with no key",
       "CREATE TABLE quotes (symbol TEXT NOT NULL, date TEXT NOT NULL, high REAL, low REAL, "
       "close REAL, volume INTEGER, source TEXT)",
       notOurs},
      {"quotes with a column more",
       "CREATE TABLE quotes (symbol TEXT NOT NULL, date TEXT NOT NULL, high REAL, low REAL, "
       "close REAL, volume INTEGER, source TEXT, note TEXT, PRIMARY KEY (symbol, date))",
       notOurs},
      {"quotes with a volume of another type",
       "CREATE TABLE quotes (symbol TEXT NOT NULL, date TEXT NOT NULL, high REAL, low REAL, "
       "close REAL, volume REAL, source TEXT, PRIMARY KEY (symbol, date))",
       notOurs},
      {"a view called quotes",
       "CREATE TABLE q (symbol TEXT NOT NULL, date TEXT NOT NULL, high REAL, low REAL, "
       "close REAL, volume INTEGER, source TEXT, PRIMARY KEY (symbol, date));"
       "CREATE VIEW quotes AS SELECT * FROM q",
       notOurs},
      {"our quotes beside another captures",
       "CREATE TABLE quotes (symbol TEXT NOT NULL, date TEXT NOT NULL, high REAL, low REAL, "
       "close REAL, volume INTEGER, source TEXT, PRIMARY KEY (symbol, date)) WITHOUT ROWID;"
       "CREATE TABLE captures (name TEXT)",
       notOurs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    const std::string database = (folder.root() / "quotes.db").string();
    if (c.sql == nullptr) {
      folder.writeFile("quotes.db", std::string(5000, 'x'));
    } else {
      makeDatabase(database, c.sql);
    }
    const std::string before = bytesOf(database);
    std::string failure;
    EXPECT_EQ(QuoteStore::open(database, options(), failure), nullptr);
    EXPECT_EQ(failure, database + c.failure);
    EXPECT_EQ(bytesOf(database), before);
    EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"quotes.db"});
  }
}

TEST(QuoteStore, AQuoteDatabaseOfOtherMakingIsTaken) {
  // The table as the README's SQL makes it (a rowid table, names in
  // capitals), with no captures table yet: it is made.
  HostFolder folder;
  const std::string database = (folder.root() / "quotes.db").string();
  makeDatabase(
      database,
      "CREATE TABLE Quotes (Symbol text NOT NULL, Date text NOT NULL, High real, Low real, "
      "Close real, Volume integer, Source text, PRIMARY KEY (Symbol, Date))");
  std::vector<CaptureDays> captures;
  captures.push_back(captureA());
  EXPECT_EQ(loadAll(database, std::move(captures)).at(0).newDays, 3);
  EXPECT_EQ(answerOf(database, "SELECT count(*) FROM quotes"), "3");
  EXPECT_EQ(answerOf(database, "SELECT path FROM captures"), "A.TXT");
}

TEST(QuoteStore, AnEmptyFileIsMadeANewDatabase) {
  HostFolder folder;
  folder.writeFile("quotes.db", "");
  const std::string database = (folder.root() / "quotes.db").string();
  std::vector<CaptureDays> captures;
  captures.push_back(captureA());
  EXPECT_EQ(loadAll(database, std::move(captures)).at(0).newDays, 3);
  EXPECT_EQ(rowsOf(database).size(), 3u);
}

TEST(QuoteStore, ALoadRolledBackOrNotCommittedLeavesTheDatabaseAsItWas) {
  for (const bool byRollback : {true, false}) {
    SCOPED_TRACE(byRollback ? "rollback()" : "dropped without commit()");
    HostFolder folder;
    const std::string database = (folder.root() / "quotes.db").string();
    const std::string fresh = (folder.root() / "new.db").string();
    std::vector<CaptureDays> first;
    first.push_back(captureA());
    loadAll(database, std::move(first));
    const std::vector<std::string> before = rowsOf(database);
    for (const std::string& path : {database, fresh}) {
      std::string failure;
      std::unique_ptr<QuoteStore> store = QuoteStore::open(path, options(), failure);
      ASSERT_TRUE(store) << failure;
      CaptureDays b = captureB();
      EXPECT_EQ(store->load(b).result, LoadResult::Loaded);
      if (byRollback) store->rollback();
      store.reset();
    }
    EXPECT_EQ(rowsOf(database), before);
    // The new database this load made is gone with it.
    EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"quotes.db"});
  }
}

TEST(QuoteStore, FailuresAreOneLineWithThePathAndTheReason) {
  // As a user who is not root, for whom permissions hold.
  HostFolder folder;
  fs::permissions(folder.root(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
  fs::create_directory(folder.root() / "folder.db");
  fs::create_directory(folder.root() / "locked");
  fs::create_directory(folder.root() / "open");
  fs::permissions(folder.root() / "open", fs::perms::all);
  for (const char* name : {"locked/quotes.db", "open/readonly.db", "open/busy.db"}) {
    std::vector<CaptureDays> captures;
    captures.push_back(captureA());
    loadAll((folder.root() / name).string(), std::move(captures));
  }
  fs::permissions(folder.root() / "locked/quotes.db", fs::perms::all);
  fs::permissions(folder.root() / "locked", fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
  fs::permissions(folder.root() / "open/readonly.db",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder.root() / "open/busy.db", fs::perms::all);
  // Another program's load of busy.db, under way.
  std::string why;
  const SqliteLibrary* library = sqliteLibrary(&why);
  ASSERT_NE(library, nullptr) << why;
  const std::string busy = (folder.root() / "open/busy.db").string();
  SqliteConnection other(*library, busy, busy, SQLITE_OPEN_READWRITE);
  other.exec("BEGIN IMMEDIATE; DELETE FROM quotes");
  struct Case {
    const char* what;
    std::string path;
    std::string failure;
  };
  const Case cases[] = {
      {"a folder that is not there", "missing/quotes.db",
       "missing/quotes.db: No such file or directory"},
      {"a folder", "folder.db", "folder.db: Is a directory"},
      {"a new database in a folder that may not be written", "locked/new.db",
       "locked/new.db: Permission denied"},
      {"a database whose journal may not be made", "locked/quotes.db",
       "locked/quotes.db: Permission denied"},
      {"a database that may not be written", "open/readonly.db",
       "open/readonly.db: attempt to write a readonly database"},
      {"a database another load holds", "open/busy.db", "open/busy.db: database is locked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildStart start;
    start.folder = folder.root();
    start.unprivileged = true;
    start.function = [&] {
      StoreOptions with = options();
      with.busyTimeoutMs = 100;
      std::string failure;
      std::unique_ptr<QuoteStore> store = QuoteStore::open(c.path, with, failure);
      if (store) {
        CaptureDays b = captureB();
        store->load(b);
        if (store->commit()) return 0;
        failure = store->failure();
      }
      std::fputs(failure.c_str(), stderr);
      return 1;
    };
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.failure);
  }
}

// A SIGKILL while a large load is under way, its changes partly written to
// the database's file: after it the database is whole, with the rows it had
// before. Meanwhile a reader in another process sees those rows, or waits.
TEST(QuoteStore, ASigkillInTheMiddleOfALargeLoadLeavesTheRowsOfBefore) {
  HostFolder folder;
  const std::string database = (folder.root() / "quotes.db").string();
  std::vector<CaptureDays> first;
  first.push_back(captureA());
  first.push_back(captureB());
  loadAll(database, std::move(first));
  const std::vector<std::string> before = rowsOf(database);
  ChildStart start;
  start.function = [&] {
    StoreOptions with = options();
    // A small cache, so that the load writes pages into the file as it goes.
    with.tuning.cacheKib = 64;
    std::string failure;
    std::unique_ptr<QuoteStore> store = QuoteStore::open(database, with, failure);
    if (!store) return 1;
    std::vector<CaptureDays> captures = manyCaptures(300, 300);
    for (std::size_t c = 0; c < captures.size(); ++c) {
      if (store->load(captures[c]).result != LoadResult::Loaded) return 1;
      if (c == 150) {
        std::fputs("half way\n", stdout);
        std::fflush(stdout);
        ::pause();
      }
    }
    return store->commit() ? 0 : 1;
  };
  std::optional<std::string> seen;
  start.signalWhen = [&](const ChildRun& sofar) {
    if (sofar.out.find("half way") == std::string::npos) return false;
    // The load has written into the file: a journal of what it changed.
    EXPECT_TRUE(fs::exists(database + "-journal"));
    try {
      seen = rowsOf(database) == before ? "the rows of before" : "other rows";
    } catch (const SqliteFailed& failed) {
      seen = failed.line();
    }
    return true;
  };
  start.signal = SIGKILL;
  start.timeout = std::chrono::seconds(60);
  const ChildRun run = runChild(start);
  EXPECT_EQ(run.status, 128 + SIGKILL);
  EXPECT_FALSE(run.timedOut);
  ASSERT_TRUE(seen.has_value());
  EXPECT_TRUE(*seen == "the rows of before" || *seen == database + ": database is locked") << *seen;
  EXPECT_EQ(answerOf(database, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(rowsOf(database), before);
  EXPECT_EQ(answerOf(database, "SELECT path FROM captures ORDER BY rowid"), "A.TXT,B.TXT");
  EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"quotes.db"});
}

TEST(QuoteStore, AFullFileSystemFailsTheLoadAndLeavesTheDatabaseAsItWas) {
  struct Case {
    const char* what;
    bool existing;  // a database with two captures before the load
    int cacheKib;   // 8192: the load fails at the commit; 64: as it goes
  };
  const Case cases[] = {
      {"a new database, full at the commit", false, 8192},
      {"a new database, full during the load", false, 64},
      {"a database of two captures, full at the commit", true, 8192},
      {"a database of two captures, full during the load", true, 64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    const SmallFileSystem small(folder.root() / "small");
    if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
    const std::string database = (folder.root() / "small/quotes.db").string();
    // Pages of 4 KB, so that the small file system holds a database of two
    // captures and the journal of a load.
    StoreOptions with = options();
    with.tuning.pageSize = 4096;
    std::vector<std::string> before;
    if (c.existing) {
      std::vector<CaptureDays> first;
      first.push_back(captureA());
      first.push_back(captureB());
      loadAll(database, std::move(first), with);
      before = rowsOf(database);
    }
    with.tuning.cacheKib = c.cacheKib;
    std::string failure;
    std::unique_ptr<QuoteStore> store = QuoteStore::open(database, with, failure);
    ASSERT_TRUE(store) << failure;
    std::vector<CaptureDays> captures = manyCaptures(100, 200);
    bool loaded = true;
    for (CaptureDays& capture : captures) {
      loaded = loaded && store->load(capture).result == LoadResult::Loaded;
    }
    EXPECT_FALSE(store->commit());
    EXPECT_EQ(loaded, c.cacheKib == 8192);
    EXPECT_EQ(store->failure(), database + ": database or disk is full");
    store.reset();
    if (c.existing) {
      EXPECT_EQ(answerOf(database, "PRAGMA integrity_check"), "ok");
      EXPECT_EQ(rowsOf(database), before);
      EXPECT_EQ(folder.namesIn("small"), std::vector<std::string>{"quotes.db"});
    } else {
      EXPECT_EQ(folder.namesIn("small"), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace converter
