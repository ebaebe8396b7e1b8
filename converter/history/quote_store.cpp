#include "converter/history/quote_store.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "converter/history/sqlite_connection.h"
#include "converter/history/sqlite_library.h"
#include "runtime/text/shown_name.h"

namespace converter {
namespace {

namespace fs = std::filesystem;

// The quotes table is clustered on its key (WITHOUT ROWID): a day is one
// record in one b-tree, found and ordered by symbol and date, with no
// second index to keep.
constexpr const char* kQuotesTable =
    "CREATE TABLE quotes (symbol TEXT NOT NULL, date TEXT NOT NULL, high REAL, low REAL, "
    "close REAL, volume INTEGER, source TEXT, PRIMARY KEY (symbol, date)) WITHOUT ROWID";
constexpr const char* kCapturesTable =
    "CREATE TABLE captures (path TEXT NOT NULL, size INTEGER NOT NULL, sha256 TEXT UNIQUE, "
    "symbol TEXT, first_date TEXT, last_date TEXT, days INTEGER NOT NULL, loaded_at TEXT NOT NULL)";

struct Column {
  const char* name;
  const char* type;
  bool notNull;
  int keyPosition;  // in the primary key, from 1; 0: not in it
};

constexpr Column kQuotesColumns[] = {
    {"symbol", "TEXT", true, 1},  {"date", "TEXT", true, 2},   {"high", "REAL", false, 0},
    {"low", "REAL", false, 0},    {"close", "REAL", false, 0}, {"volume", "INTEGER", false, 0},
    {"source", "TEXT", false, 0},
};

constexpr const char* kCapturesColumns[] = {"path",       "size",      "sha256", "symbol",
                                            "first_date", "last_date", "days",   "loaded_at"};

// "not a quote database (it has no table quotes (symbol TEXT NOT NULL, ...,
// PRIMARY KEY (symbol, date)))": the shape above, in SQL's words.
std::string notOurs() {
  std::string shape;
  std::string key;
  for (const Column& column : kQuotesColumns) {
    shape +=
        std::string(column.name) + " " + column.type + (column.notNull ? " NOT NULL" : "") + ", ";
    if (column.keyPosition != 0) key += (key.empty() ? "" : ", ") + std::string(column.name);
  }
  return "not a quote database (it has no table quotes (" + shape + "PRIMARY KEY (" + key + ")))";
}

bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Whether the database has a table of this name (in any case, as SQL names
// are).
bool hasTable(SqliteConnection& db, const char* name) {
  SqliteStatement find(db,
                       "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?1 "
                       "COLLATE NOCASE");
  find.bindText(0, name);
  const bool found = find.step();
  find.reset();
  return found;
}

// Whether the table's columns are exactly these (names, declared types,
// NOT NULL, place in the primary key).
bool quotesIsOurs(SqliteConnection& db) {
  if (!hasTable(db, "quotes")) return false;
  SqliteStatement columns(db,
                          "SELECT name, type, \"notnull\", pk FROM pragma_table_info('quotes')");
  std::size_t count = 0;
  bool same = true;
  while (columns.step()) {
    if (count < std::size(kQuotesColumns)) {
      const Column& want = kQuotesColumns[count];
      same = same && sameName(columns.text(0), want.name) && sameName(columns.text(1), want.type) &&
             (columns.integer(2) != 0) == want.notNull && columns.integer(3) == want.keyPosition;
    }
    ++count;
  }
  return same && count == std::size(kQuotesColumns);
}

bool capturesIsOurs(SqliteConnection& db) {
  if (!hasTable(db, "captures")) return true;  // made where it is missing
  SqliteStatement columns(db, "SELECT name FROM pragma_table_info('captures')");
  std::size_t count = 0;
  bool same = true;
  while (columns.step()) {
    same = same && count < std::size(kCapturesColumns) &&
           sameName(columns.text(0), kCapturesColumns[count]);
    ++count;
  }
  return same && count == std::size(kCapturesColumns);
}

// The text of a figure the database holds, for a report: the shortest
// decimal that reads back as the value ("23.375", "6214"); a figure that is
// not there is "NULL".
std::string storedText(const SqliteStatement& row, int column) {
  if (row.isNull(column)) return "NULL";
  const double value = row.real(column);
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, end);
}

double storedValue(const SqliteStatement& row, int column) {
  return row.isNull(column) ? std::numeric_limits<double>::quiet_NaN() : row.real(column);
}

// A volume is stored as an integer where it is one (the column's
// declared type), else as the real it is.
void bindVolume(SqliteStatement& statement, int index, double value) {
  if (value == std::trunc(value) && std::fabs(value) < 0x1p63) {
    statement.bindInteger(index, static_cast<std::int64_t>(value));
  } else {
    statement.bindReal(index, value);
  }
}

// The statement that writes `rows` days of one capture: ?1 the symbol, ?2
// the source, then each row's date and four figures. A day the database
// has already gets the figures (the load has found that they win).
std::string writeSql(int rows) {
  std::string sql = "INSERT INTO quotes (symbol, date, high, low, close, volume, source) VALUES ";
  for (int row = 0; row < rows; ++row) {
    const int first = 3 + 5 * row;
    if (row > 0) sql += ",";
    sql += "(?1";
    for (int parameter = first; parameter < first + 5; ++parameter) {
      sql += ",?" + std::to_string(parameter);
    }
    sql += ",?2)";
  }
  return sql +
         " ON CONFLICT (symbol, date) DO UPDATE SET high = excluded.high, low = excluded.low, "
         "close = excluded.close, volume = excluded.volume, source = excluded.source";
}

// The library's own names: "" opens a temporary database, ":memory:" one in
// memory; either is a file of that name here.
std::string fileOf(const std::string& path) {
  return path.empty() || path == ":memory:" ? "./" + path : path;
}

}  // namespace

QuoteStore::QuoteStore(std::string path, StoreOptions options)
    : path_(std::move(path)), options_(std::move(options)) {}

std::unique_ptr<QuoteStore> QuoteStore::open(const std::string& path, const StoreOptions& options,
                                             std::string& failure) {
  std::unique_ptr<QuoteStore> store(new QuoteStore(path, options));
  store->begin();
  if (!store->failure_.empty()) {
    failure = store->failure_;
    return nullptr;
  }
  return store;
}

void QuoteStore::begin() {
  std::string why;
  const SqliteLibrary* library = sqliteLibrary(&why);
  if (library == nullptr) {
    failure_ = runtime::shownName(path_) + ": " + why;
    return;
  }
  const std::string file = fileOf(path_);
  // A new database's file is made here, not by the library, which on a
  // refusal tries again to read the file and then gives the reason of that
  // ("No such file or directory" for a folder that may not be written). Made
  // exclusively, it is known to be this load's own, to remove again.
  std::error_code unknown;
  if (!fs::exists(fs::symlink_status(file, unknown))) {
    std::FILE* made = std::fopen(file.c_str(), "wx");
    if (made == nullptr) {
      failure_ = runtime::shownName(path_) + ": " + std::strerror(errno);
      return;
    }
    std::fclose(made);
    madeFile_ = true;
  }
  try {
    db_ = std::make_unique<SqliteConnection>(*library, file, runtime::shownName(path_),
                                             SQLITE_OPEN_READWRITE);
    library->busy_timeout(db_->handle(), options_.busyTimeoutMs);
    if (library->db_readonly(db_->handle(), "main") == 1) {
      db_->fail(library->errstr(SQLITE_READONLY));
    }
    const std::string cache = "PRAGMA cache_size = -" + std::to_string(options_.tuning.cacheKib);
    db_->exec(cache.c_str());
    // Taken by a database with no page yet only: a new one.
    const std::string pageSize = "PRAGMA page_size = " + std::to_string(options_.tuning.pageSize);
    db_->exec(pageSize.c_str());
    // IMMEDIATE: the write lock now, so that no other writer comes between
    // what this load reads of the database and what it writes.
    db_->exec("BEGIN IMMEDIATE");
    checkOrMakeSchema();
    if (options_.loadedAt.empty()) {
      SqliteStatement now(*db_, "SELECT strftime('%Y-%m-%dT%H:%M:%SZ', 'now')");
      now.step();
      options_.loadedAt = now.text(0);
      now.reset();
    }
    prepare();
  } catch (const SqliteFailed& failed) {
    fail(failed.line());
  }
}

void QuoteStore::checkOrMakeSchema() {
  SqliteStatement objects(*db_, "SELECT count(*) FROM sqlite_schema");
  objects.step();
  const bool empty = objects.integer(0) == 0;
  objects.reset();
  if (empty) {
    db_->exec(kQuotesTable);
    db_->exec(kCapturesTable);
    return;
  }
  // Not ours: refused before anything is written (no journal is made
  // before the first change).
  if (!quotesIsOurs(*db_) || !capturesIsOurs(*db_)) db_->fail(notOurs());
  if (!hasTable(*db_, "captures")) db_->exec(kCapturesTable);
}

void QuoteStore::prepare() {
  findCapture_ = std::make_unique<SqliteStatement>(
      *db_, "SELECT path, loaded_at FROM captures WHERE sha256 = ?1 LIMIT 1");
  daysInRange_ = std::make_unique<SqliteStatement>(
      *db_,
      "SELECT date, high, low, close, volume, source FROM quotes "
      "WHERE symbol = ?1 AND date BETWEEN ?2 AND ?3 ORDER BY date");
  writeMany_ =
      std::make_unique<SqliteStatement>(*db_, writeSql(std::max(1, options_.tuning.rowsPerInsert)));
  writeOne_ = std::make_unique<SqliteStatement>(*db_, writeSql(1));
  addCapture_ = std::make_unique<SqliteStatement>(
      *db_,
      "INSERT INTO captures (path, size, sha256, symbol, first_date, last_date, days, loaded_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
}

QuoteStore::~QuoteStore() {
  if (!committed_) rollback();
}

CaptureLoad QuoteStore::load(CaptureDays& capture) {
  CaptureLoad outcome;
  if (!failure_.empty() || committed_) {
    if (failure_.empty()) failure_ = runtime::shownName(path_) + ": the load was committed already";
    return outcome;
  }
  try {
    const CaptureFacts& facts = capture.facts();
    if (!facts.sha256.empty()) {
      findCapture_->bindText(0, facts.sha256);
      if (findCapture_->step()) {
        outcome.result = LoadResult::AlreadyLoaded;
        outcome.earlier = {std::string(findCapture_->text(0)), std::string(findCapture_->text(1))};
        findCapture_->reset();
        return outcome;
      }
    }
    loadDays(capture, outcome);
    outcome.result = LoadResult::Loaded;
  } catch (const SqliteFailed& failed) {
    fail(failed.line());
    outcome = {};
  }
  return outcome;
}

void QuoteStore::loadDays(CaptureDays& capture, CaptureLoad& outcome) {
  const CaptureFacts& facts = capture.facts();
  const std::span<const CaptureDay> days = capture.days();
  std::vector<std::string> dates;
  dates.reserve(days.size());
  for (const CaptureDay& day : days) dates.push_back(isoDate(day.date));

  // What the database has of the capture's symbol from its first date to
  // its last, beside the capture's days, both in date order: one range of
  // the key, and nothing at all where the capture is new to it.
  // What the capture writes: its new days, and those whose figures win.
  std::vector<bool> written(days.size(), true);
  if (!days.empty()) {
    daysInRange_->bindText(0, facts.symbol);
    daysInRange_->bindText(1, dates.front());
    daysInRange_->bindText(2, dates.back());
    std::size_t at = 0;
    while (daysInRange_->step()) {
      const std::string_view date = daysInRange_->text(0);
      while (at < days.size() && dates[at] < date) ++at;
      if (at == days.size()) {
        daysInRange_->reset();
        break;
      }
      if (dates[at] != date) continue;
      std::array<std::string, kFigureCount> texts;
      DayVersion stored{.source = daysInRange_->text(5), .line = 0, .values = {}, .texts = {}};
      for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
        const int column = static_cast<int>(figure) + 1;
        stored.values[figure] = storedValue(*daysInRange_, column);
        texts[figure] = storedText(*daysInRange_, column);
        stored.texts[figure] = texts[figure];
      }
      std::optional<Disagreement> disagreement =
          disagreementOf(facts.symbol, days[at].date, days[at].version(facts.source), stored,
                         /*withinCapture=*/false, options_.keepExisting);
      written[at] = disagreement && disagreement->laterKept;
      if (!disagreement) {
        ++outcome.sameDays;
      } else {
        ++(disagreement->laterKept ? outcome.replacedDays : outcome.keptDays);
        outcome.disagreements.push_back(std::move(*disagreement));
      }
    }
  }
  outcome.newDays =
      static_cast<long>(days.size()) - outcome.sameDays - outcome.replacedDays - outcome.keptDays;

  // The days written, new and replaced alike, in date order and many to a
  // run of the statement: a run's start and end cost as much as a few
  // rows, and the symbol and the source are given once for all its rows.
  const auto perRun = static_cast<std::size_t>(std::max(1, options_.tuning.rowsPerInsert));
  for (SqliteStatement* statement : {writeMany_.get(), writeOne_.get()}) {
    statement->bindText(0, facts.symbol);
    statement->bindText(1, facts.source);
  }
  std::vector<std::size_t> pending;
  pending.reserve(perRun);
  for (std::size_t at = 0; at < days.size(); ++at) {
    if (!written[at]) continue;
    pending.push_back(at);
    if (pending.size() < perRun) continue;
    for (std::size_t row = 0; row < perRun; ++row) {
      bindDay(*writeMany_, static_cast<int>(row), days[pending[row]], dates[pending[row]]);
    }
    writeMany_->run();
    pending.clear();
  }
  for (const std::size_t at : pending) {
    bindDay(*writeOne_, 0, days[at], dates[at]);
    writeOne_->run();
  }

  addCapture_->bindText(0, facts.source);
  addCapture_->bindInteger(1, static_cast<std::int64_t>(facts.size));
  if (facts.sha256.empty()) {
    addCapture_->bindNull(2);
  } else {
    addCapture_->bindText(2, facts.sha256);
  }
  addCapture_->bindText(3, facts.symbol);
  if (days.empty()) {
    addCapture_->bindNull(4);
    addCapture_->bindNull(5);
  } else {
    addCapture_->bindText(4, dates.front());
    addCapture_->bindText(5, dates.back());
  }
  addCapture_->bindInteger(6, static_cast<std::int64_t>(days.size()));
  addCapture_->bindText(7, options_.loadedAt);
  addCapture_->run();
}

void QuoteStore::bindDay(SqliteStatement& statement, int row, const CaptureDay& day,
                         const std::string& date) {
  const int first = 2 + 5 * row;
  statement.bindText(first, date);
  statement.bindReal(first + 1, day.values[kHigh]);
  statement.bindReal(first + 2, day.values[kLow]);
  statement.bindReal(first + 3, day.values[kClose]);
  bindVolume(statement, first + 4, day.values[kVolume]);
}

bool QuoteStore::commit() {
  if (!failure_.empty()) return false;
  if (committed_) return true;
  try {
    db_->exec("COMMIT");
    committed_ = true;
  } catch (const SqliteFailed& failed) {
    fail(failed.line());
    return false;
  }
  findCapture_.reset();
  daysInRange_.reset();
  writeMany_.reset();
  writeOne_.reset();
  addCapture_.reset();
  db_.reset();
  return true;
}

void QuoteStore::rollback() {
  if (committed_) return;
  findCapture_.reset();
  daysInRange_.reset();
  writeMany_.reset();
  writeOne_.reset();
  addCapture_.reset();
  if (db_) db_->rollbackQuietly();
  db_.reset();
  settle();
  discardMadeFile();
}

void QuoteStore::settle() noexcept {
  // After a failure to write (a full disk, an I/O error) the library ends
  // the transaction without undoing what it wrote into the file: it leaves
  // the journal for the next reader of the database to roll back. That
  // reader is made here, so that the file is as it was before the load
  // when the call ends. Where it cannot be, the journal stays, and the next
  // program to read the database rolls it back.
  const SqliteLibrary* library = sqliteLibrary(nullptr);
  if (library == nullptr) return;
  try {
    SqliteConnection reader(*library, fileOf(path_), path_, SQLITE_OPEN_READWRITE);
    reader.exec("SELECT count(*) FROM sqlite_schema");
  } catch (const SqliteFailed&) {
  }
}

void QuoteStore::fail(const std::string& line) {
  if (failure_.empty()) failure_ = line;
  rollback();
}

void QuoteStore::discardMadeFile() noexcept {
  if (!madeFile_) return;
  madeFile_ = false;
  // What a rolled-back new database leaves is the empty file this load
  // made (its journal went with the rollback); a file with bytes in it is
  // someone else's since.
  const std::string file = fileOf(path_);
  std::error_code failed;
  if (fs::file_size(file, failed) == 0 && !failed) fs::remove(file, failed);
}

std::string QuoteStore::alreadyLoadedText(const std::string& source, const std::string& path,
                                          const CaptureLoad::Earlier& earlier) {
  return runtime::shownName(source) + ": already in " + runtime::shownName(path) + ", loaded as " +
         runtime::shownName(earlier.path) + " at " + earlier.loadedAt + "; skipped";
}

}  // namespace converter
