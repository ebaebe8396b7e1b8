#include "converter/history/quote_store.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "converter/capture/trading_day.h"
#include "converter/history/sqlite_connection.h"
#include "converter/history/sqlite_library.h"
#include "runtime/errors/errors.h"
#include "runtime/scripted/path_text.h"
#include "runtime/text/shown_name.h"

namespace converter {
namespace {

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
// decimal that reads back as the value, shown as the tables show a figure
// ("23.375", "6214", ".5"), so that a disagreement's two figures read
// alike; a figure that is not there is "NULL".
std::string storedText(const SqliteStatement& row, int column) {
  if (row.isNull(column)) return "NULL";
  const double value = row.real(column);
  char digits[32];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  const std::string_view shortest(digits, static_cast<std::size_t>(end - digits));
  runtime::NumberItemRoom room;
  const runtime::NumberItem item = runtime::readNumberItem(shortest, room, kCellExponentLetter);
  if (item.kind != runtime::NumberItem::Kind::Number &&
      item.kind != runtime::NumberItem::Kind::Zero) {
    return std::string(shortest);
  }
  FigureTextRoom text;
  return std::string(figureText(item, text));
}

double storedValue(const SqliteStatement& row, int column) {
  return row.isNull(column) ? std::numeric_limits<double>::quiet_NaN() : row.real(column);
}

// Whether a volume is stored as an integer (the column's declared type): a
// whole number an integer holds; else it is the real it is.
bool wholeVolume(double value) {
  return value == std::trunc(value) && std::fabs(value) < 0x1p63;
}

// The library's own names: "" opens a temporary database, ":memory:" one in
// memory; either is a file of that name here.
std::string fileOf(const std::string& path) {
  return path.empty() || path == ":memory:" ? "./" + path : path;
}

// The rows to write reach SQLite through a virtual table of the program's
// own, eponymous (it needs no CREATE VIRTUAL TABLE, and so changes no
// schema), which gives the rows fed in the order fed. Its name is one no
// database of quotes would give a table of its own.
constexpr const char* kFeedTable = "tallyverse_rows_to_write";

// A day of the database, for the merge: its date and figures, and the
// capture it came from.
struct StoredDay {
  int key = 0;
  std::array<double, kFigureCount> values{};
  std::array<std::string, kFigureCount> texts;
  std::string source;

  DayVersion version() const {
    DayVersion version{.source = source, .line = 0, .values = values, .texts = {}};
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
      version.texts[figure] = texts[figure];
    }
    return version;
  }
};

// The key of an ISO date "1984-01-03": 19840103 (0 for any other text).
int keyOfIso(std::string_view date) {
  if (date.size() != kIsoDateSize || date[4] != '-' || date[7] != '-') return 0;
  int key = 0;
  for (const std::size_t at : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (date[at] < '0' || date[at] > '9') return 0;
    key = key * 10 + (date[at] - '0');
  }
  return key;
}

// A key's date as ISO, its kIsoDateSize characters put at `out`.
void putIsoKey(int key, char* out) {
  putIsoDay(dateOfKey(key), out);
}

}  // namespace

// The rows of the next run of the insert statement, as the virtual table
// gives them to SQLite; views of the history's names, good while it is read.
struct StoreFeed {
  struct Row {
    std::string_view symbol;
    std::array<char, kIsoDateSize> date{};
    std::array<double, kFigureCount> values{};
    std::string_view source;
  };
  const SqliteLibrary* library = nullptr;
  std::vector<Row> rows;
};

namespace {

struct FeedTable : sqlite3_vtab {
  StoreFeed* feed = nullptr;
};

struct FeedCursor : sqlite3_vtab_cursor {
  std::size_t at = 0;
};

StoreFeed& feedOf(sqlite3_vtab_cursor* cursor) {
  return *static_cast<FeedTable*>(cursor->pVtab)->feed;
}

// The module's methods, as SQLite calls them (sqlite3_module).
int feedConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** table, char**) {
  auto* feed = static_cast<StoreFeed*>(aux);
  const int code = feed->library->declare_vtab(
      db, "CREATE TABLE x (symbol, date, high, low, close, volume, source)");
  if (code != SQLITE_OK) return code;
  auto* made = new FeedTable{};
  made->feed = feed;
  *table = made;
  return SQLITE_OK;
}

int feedDisconnect(sqlite3_vtab* table) {
  delete static_cast<FeedTable*>(table);
  return SQLITE_OK;
}

int feedBestIndex(sqlite3_vtab* table, sqlite3_index_info* info) {
  info->estimatedCost = 1;
  info->estimatedRows =
      static_cast<sqlite3_int64>(static_cast<FeedTable*>(table)->feed->rows.size());
  return SQLITE_OK;
}

int feedOpen(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) {
  *cursor = new FeedCursor{};
  return SQLITE_OK;
}

int feedClose(sqlite3_vtab_cursor* cursor) {
  delete static_cast<FeedCursor*>(cursor);
  return SQLITE_OK;
}

int feedFilter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**) {
  static_cast<FeedCursor*>(cursor)->at = 0;
  return SQLITE_OK;
}

int feedNext(sqlite3_vtab_cursor* cursor) {
  ++static_cast<FeedCursor*>(cursor)->at;
  return SQLITE_OK;
}

int feedEof(sqlite3_vtab_cursor* cursor) {
  return static_cast<FeedCursor*>(cursor)->at >= feedOf(cursor).rows.size() ? 1 : 0;
}

int feedColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
  const StoreFeed& feed = feedOf(cursor);
  const SqliteLibrary& sql = *feed.library;
  const StoreFeed::Row& row = feed.rows[static_cast<FeedCursor*>(cursor)->at];
  switch (column) {
    case 0:
      sql.result_text(context, row.symbol.data(), sqliteLength(row.symbol), SQLITE_STATIC);
      break;
    case 1:
      sql.result_text(context, row.date.data(), static_cast<int>(row.date.size()), SQLITE_STATIC);
      break;
    case 2:
    case 3:
    case 4:
      sql.result_double(context, row.values[static_cast<std::size_t>(column - 2)]);
      break;
    case 5:
      if (wholeVolume(row.values[kVolume])) {
        sql.result_int64(context, static_cast<sqlite3_int64>(row.values[kVolume]));
      } else {
        sql.result_double(context, row.values[kVolume]);
      }
      break;
    default:
      sql.result_text(context, row.source.data(), sqliteLength(row.source), SQLITE_STATIC);
      break;
  }
  return SQLITE_OK;
}

int feedRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(static_cast<FeedCursor*>(cursor)->at);
  return SQLITE_OK;
}

sqlite3_module feedModule() {
  sqlite3_module module{};
  // No xCreate: eponymous only, a table of that name in every database of
  // the connection, made by no statement.
  module.xConnect = feedConnect;
  module.xBestIndex = feedBestIndex;
  module.xDisconnect = feedDisconnect;
  module.xOpen = feedOpen;
  module.xClose = feedClose;
  module.xFilter = feedFilter;
  module.xNext = feedNext;
  module.xEof = feedEof;
  module.xColumn = feedColumn;
  module.xRowid = feedRowid;
  return module;
}

const sqlite3_module kFeedModule = feedModule();

}  // namespace

QuoteStore::QuoteStore(std::string path, StoreOptions options, runtime::platform::HostPaths& host)
    : path_(std::move(path)), options_(std::move(options)), host_(host) {}

std::unique_ptr<QuoteStore> QuoteStore::open(const std::string& path, const StoreOptions& options,
                                             std::string& failure,
                                             runtime::platform::HostPaths& host) {
  std::unique_ptr<QuoteStore> store(new QuoteStore(path, options, host));
  store->begin();
  if (!store->failure_.empty()) {
    failure = store->failure_;
    return nullptr;
  }
  return store;
}

void QuoteStore::makeFile() {
  // A new database's file is made here, not by the library, which on a
  // refusal tries again to read the file and then gives the reason of that
  // ("No such file or directory" for a folder that may not be written).
  // Made empty and named in one step where no file has the name, it is
  // known to be this load's own, to remove again.
  const std::string file = fileOf(path_);
  if (host_.ownFactsOf(file).exists()) return;
  try {
    // The new file's own identity, with no lookup of the name after it.
    const std::unique_ptr<runtime::platform::NewFile> made =
        host_.makeNewFile(runtime::folderOf(file));
    if (made->linkIfFree(file)) madeFile_ = made->identity();
  } catch (const runtime::Error& error) {
    const int host = error.hostError() != 0 ? error.hostError() : EIO;
    failure_ = runtime::shownName(path_) + ": " + std::strerror(host);
  }
  // Else another has made it since, which the library now opens.
}

void QuoteStore::begin() {
  std::string why;
  const SqliteLibrary* library = sqliteLibrary(&why);
  if (library == nullptr) {
    failure_ = runtime::shownName(path_) + ": " + why;
    return;
  }
  makeFile();
  if (!failure_.empty()) return;
  const std::string file = fileOf(path_);
  try {
    db_ = std::make_unique<SqliteConnection>(*library, file, runtime::shownName(path_),
                                             SQLITE_OPEN_READWRITE);
    library->busy_timeout(db_->handle(), options_.busyTimeoutMs);
    if (library->db_readonly(db_->handle(), "main") == 1) {
      db_->fail(library->errstr(SQLITE_READONLY));
    }
    // Taken by a database with no page yet only: a new one.
    const std::string pageSize = "PRAGMA page_size = " + std::to_string(options_.tuning.pageSize);
    db_->exec(pageSize.c_str());
    const std::string cache = "PRAGMA cache_size = -" + std::to_string(options_.tuning.cacheKib);
    db_->exec(cache.c_str());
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
  SqliteStatement any(*db_, "SELECT 1 FROM quotes LIMIT 1");
  hadQuotes_ = any.step();
  any.reset();
}

void QuoteStore::prepare() {
  feed_ = std::make_unique<StoreFeed>();
  feed_->library = &db_->library();
  if (const int code = db_->library().create_module_v2(db_->handle(), kFeedTable, &kFeedModule,
                                                       feed_.get(), nullptr);
      code != SQLITE_OK) {
    db_->fail(code);
  }
  findCapture_ = std::make_unique<SqliteStatement>(
      *db_, "SELECT path, loaded_at FROM captures WHERE sha256 = ?1 LIMIT 1");
  daysInRange_ = std::make_unique<SqliteStatement>(
      *db_,
      "SELECT date, high, low, close, volume, source FROM quotes "
      "WHERE symbol = ?1 AND date BETWEEN ?2 AND ?3 ORDER BY date");
  // "WHERE true": SQL's way to tell an upsert's ON from a join's.
  writeFed_ = std::make_unique<SqliteStatement>(
      *db_, std::string("INSERT INTO quotes (symbol, date, high, low, close, volume, source) "
                        "SELECT symbol, date, high, low, close, volume, source FROM ") +
                kFeedTable +
                " WHERE true ON CONFLICT (symbol, date) DO UPDATE SET high = excluded.high, "
                "low = excluded.low, close = excluded.close, volume = excluded.volume, "
                "source = excluded.source");
  addCapture_ = std::make_unique<SqliteStatement>(
      *db_,
      "INSERT INTO captures (path, size, sha256, symbol, first_date, last_date, days, loaded_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
}

QuoteStore::~QuoteStore() {
  if (!committed_) rollback();
}

std::optional<CaptureLoad::Earlier> QuoteStore::loadedAs(const CaptureFacts& facts) {
  if (!failure_.empty() || committed_ || facts.sha256.empty()) return std::nullopt;
  try {
    findCapture_->bindText(0, facts.sha256);
    if (!findCapture_->step()) return std::nullopt;
    CaptureLoad::Earlier earlier{std::string(findCapture_->text(0)),
                                 std::string(findCapture_->text(1))};
    findCapture_->reset();
    return earlier;
  } catch (const SqliteFailed& failed) {
    fail(failed.line());
    return std::nullopt;
  }
}

bool QuoteStore::addCapture(CaptureDays& capture) {
  if (!failure_.empty() || committed_) {
    if (failure_.empty()) failure_ = runtime::shownName(path_) + ": the load was committed already";
    return false;
  }
  try {
    const CaptureFacts& facts = capture.facts();
    addCapture_->bindText(0, facts.source);
    addCapture_->bindInteger(1, static_cast<std::int64_t>(facts.size));
    if (facts.sha256.empty()) {
      addCapture_->bindNull(2);
    } else {
      addCapture_->bindText(2, facts.sha256);
    }
    addCapture_->bindText(3, facts.symbol);
    std::array<char, kIsoDateSize> first{};
    std::array<char, kIsoDateSize> last{};
    if (capture.dayCount() == 0) {
      addCapture_->bindNull(4);
      addCapture_->bindNull(5);
    } else {
      putIsoKey(capture.firstKey(), first.data());
      putIsoKey(capture.lastKey(), last.data());
      addCapture_->bindText(4, std::string_view(first.data(), first.size()));
      addCapture_->bindText(5, std::string_view(last.data(), last.size()));
    }
    addCapture_->bindInteger(6, static_cast<std::int64_t>(capture.dayCount()));
    addCapture_->bindText(7, options_.loadedAt);
    addCapture_->run();
  } catch (const SqliteFailed& failed) {
    fail(failed.line());
    return false;
  }
  return true;
}

void QuoteStore::writeFed() {
  if (feed_->rows.empty()) return;
  writeFed_->run();
  feed_->rows.clear();
  // A later load of this call (load(capture)) finds these days.
  hadQuotes_ = true;
}

std::vector<CaptureLoad> QuoteStore::load(
    QuoteHistory& history, const std::function<void(const Disagreement&)>& takeDisagreement,
    const std::function<void(long days)>& merged) {
  if (!failure_.empty() || committed_) {
    if (failure_.empty()) failure_ = runtime::shownName(path_) + ": the load was committed already";
    return {};
  }
  std::vector<CaptureLoad> loads(static_cast<std::size_t>(history.captureCount()));
  for (CaptureLoad& load : loads) load.result = LoadResult::Loaded;
  const auto perRun = static_cast<std::size_t>(std::max(1, options_.tuning.rowsPerInsert));
  feed_->rows.clear();
  feed_->rows.reserve(perRun);
  // The database's days of the symbol being merged, from the history's
  // first date of it to its last, and the next one to meet.
  std::vector<StoredDay> stored;
  std::size_t storedAt = 0;
  std::vector<DayVersion> versions;
  try {
    const bool read = history.readDays(
        [&](std::string_view symbol, int first, int last) {
          stored.clear();
          storedAt = 0;
          if (!hadQuotes_) return;
          std::array<char, kIsoDateSize> from{};
          std::array<char, kIsoDateSize> to{};
          putIsoKey(first, from.data());
          putIsoKey(last, to.data());
          daysInRange_->bindText(0, symbol);
          daysInRange_->bindText(1, std::string_view(from.data(), from.size()));
          daysInRange_->bindText(2, std::string_view(to.data(), to.size()));
          while (daysInRange_->step()) {
            StoredDay day;
            day.key = keyOfIso(daysInRange_->text(0));
            for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
              const int column = static_cast<int>(figure) + 1;
              day.values[figure] = storedValue(*daysInRange_, column);
              day.texts[figure] = storedText(*daysInRange_, column);
            }
            day.source = daysInRange_->text(5);
            stored.push_back(std::move(day));
          }
        },
        [&](const HistoryDay& day) {
          const int key = dateKey(day.date);
          while (storedAt < stored.size() && stored[storedAt].key < key) ++storedAt;
          const bool there = storedAt < stored.size() && stored[storedAt].key == key;
          versions.clear();
          if (there) versions.push_back(stored[storedAt].version());
          for (const CapturedVersion& version : day.versions) {
            versions.push_back(version.day.version(history.sourceOf(version.capture)));
          }
          const std::size_t first = there ? 1 : 0;
          const std::size_t kept = foldVersions(
              day.symbol, day.date, versions, options_.keepExisting,
              [&](std::size_t at, DayOutcome outcome) {
                if (at < first) return;
                CaptureLoad& load =
                    loads[static_cast<std::size_t>(day.versions[at - first].capture)];
                switch (outcome) {
                  case DayOutcome::New:
                    ++load.newDays;
                    break;
                  case DayOutcome::Same:
                    ++load.sameDays;
                    break;
                  case DayOutcome::Replaced:
                    ++load.replacedDays;
                    break;
                  case DayOutcome::Kept:
                    ++load.keptDays;
                    break;
                }
              },
              [&](Disagreement&& disagreement) {
                if (takeDisagreement) takeDisagreement(disagreement);
              });
          // The database's own row, kept, is not written again.
          if (kept < first) return;
          StoreFeed::Row row{.symbol = day.symbol,
                             .date = {},
                             .values = versions[kept].values,
                             .source = versions[kept].source};
          putIsoKey(key, row.date.data());
          feed_->rows.push_back(row);
          if (feed_->rows.size() < perRun) return;
          writeFed();
          if (merged) merged(history.mergedDays());
        });
    if (!read) {
      fail(history.failure());
      return {};
    }
    writeFed();
    if (merged) merged(history.mergedDays());
  } catch (const SqliteFailed& failed) {
    feed_->rows.clear();
    fail(failed.line());
    return {};
  }
  return loads;
}

CaptureLoad QuoteStore::load(CaptureDays& capture) {
  CaptureLoad outcome;
  if (std::optional<CaptureLoad::Earlier> earlier = loadedAs(capture.facts())) {
    outcome.result = LoadResult::AlreadyLoaded;
    outcome.earlier = std::move(*earlier);
    return outcome;
  }
  if (!failure_.empty() || !addCapture(capture)) return outcome;
  std::string failure;
  std::unique_ptr<QuoteHistory> history = QuoteHistory::make(failure);
  if (!history || !history->add(capture)) {
    fail(history ? history->failure() : failure);
    return outcome;
  }
  std::vector<Disagreement> disagreements;
  std::vector<CaptureLoad> loads = load(
      *history, [&](const Disagreement& disagreement) { disagreements.push_back(disagreement); });
  if (loads.empty()) return outcome;
  outcome = std::move(loads.front());
  outcome.disagreements = std::move(disagreements);
  return outcome;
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
  finalize();
  db_.reset();
  return true;
}

void QuoteStore::finalize() noexcept {
  findCapture_.reset();
  daysInRange_.reset();
  writeFed_.reset();
  addCapture_.reset();
}

void QuoteStore::rollback() {
  if (committed_) return;
  finalize();
  if (db_) db_->rollbackQuietly();
  db_.reset();
  feed_.reset();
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
  // What a rolled-back new database leaves is the empty file this load
  // made (its journal went with the rollback); a file with bytes in it, or
  // another file under its name, is someone else's since.
  const runtime::platform::FileIdentity made = *madeFile_;
  madeFile_.reset();
  try {
    host_.removeEmptyFile(fileOf(path_), made);
  } catch (...) {
  }
}

std::string QuoteStore::alreadyLoadedText(const std::string& source, const std::string& path,
                                          const CaptureLoad::Earlier& earlier) {
  return runtime::shownName(source) + ": already in " + runtime::shownName(path) + ", loaded as " +
         runtime::shownName(earlier.path) + " at " + earlier.loadedAt + "; skipped";
}

}  // namespace converter
