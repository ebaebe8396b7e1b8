#include "converter/history/quote_history.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "converter/history/sqlite_connection.h"
#include "converter/history/sqlite_library.h"
#include "runtime/platform/temporary_file.h"
#include "runtime/text/shown_name.h"

namespace converter {
namespace {

// Each capture's days as they came; the order is made when they are read.
// A heap of rows takes each insert at its end, where a table keyed by
// symbol and date would look each one up in a b-tree larger than any cache
// once the captures are many; the sorter's runs are written and read in
// sequence instead. What is not sorted on, a day's line and figures, is one
// blob of the program's own (packDay), which the sorter carries as it is.
constexpr const char* kSchema =
    "CREATE TABLE sources (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
    "CREATE TABLE days (symbol TEXT NOT NULL, day INTEGER NOT NULL, capture INTEGER NOT NULL, "
    "figures BLOB NOT NULL);";

// The statement that adds `rows` days of one capture: ?1 the symbol, ?2 the
// capture, then each day's date and blob.
std::string insertSql(int rows) {
  std::string sql = "INSERT INTO days VALUES ";
  for (int row = 0; row < rows; ++row) {
    if (row > 0) sql += ",";
    sql += "(?1,?" + std::to_string(3 + 2 * row) + ",?2,?" + std::to_string(4 + 2 * row) + ")";
  }
  return sql;
}

CalendarDate dateOfKey(std::int64_t key) {
  return {static_cast<int>(key / 10000), static_cast<int>(key / 100 % 100),
          static_cast<int>(key % 100)};
}

// A day's line, values and texts as bytes: the line and the values as this
// machine holds them (the blob never leaves the process), then each text
// after its length in two bytes.
void packDay(const CaptureDay& day, std::string& bytes) {
  bytes.clear();
  const auto put = [&](const void* data, std::size_t size) {
    bytes.append(static_cast<const char*>(data), size);
  };
  const std::int32_t line = day.line;
  put(&line, sizeof line);
  put(day.values.data(), sizeof day.values);
  for (const std::string& text : day.texts) {
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(text.size(), 0xffff));
    put(&length, sizeof length);
    bytes.append(text, 0, length);
  }
}

// The row read last, kept while the rows after it may be of its day.
struct HeldRow {
  std::string symbol;
  std::int64_t key = 0;
  std::int64_t capture = 0;
  int line = 0;
  std::array<double, kFigureCount> values{};
  std::array<std::string, kFigureCount> texts;

  void take(const SqliteStatement& row) {
    symbol = row.text(0);
    key = row.integer(1);
    capture = row.integer(2);
    std::string_view bytes = row.blob(3);
    const auto get = [&](void* data, std::size_t size) {
      std::memcpy(data, bytes.data(), std::min(size, bytes.size()));
      bytes.remove_prefix(std::min(size, bytes.size()));
    };
    std::int32_t packedLine = 0;
    get(&packedLine, sizeof packedLine);
    line = packedLine;
    get(values.data(), sizeof values);
    for (std::string& text : texts) {
      std::uint16_t length = 0;
      get(&length, sizeof length);
      text = bytes.substr(0, length);
      bytes.remove_prefix(std::min<std::size_t>(length, bytes.size()));
    }
  }
  DayVersion version(std::string_view source) const {
    DayVersion version{.source = source, .line = line, .values = values, .texts = {}};
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
      version.texts[figure] = texts[figure];
    }
    return version;
  }
};

}  // namespace

QuoteHistory::QuoteHistory(HistoryTuning tuning) : tuning_(tuning) {}

QuoteHistory::~QuoteHistory() {
  sourceOf_.reset();
  ordered_.reset();
  insertOne_.reset();
  insertMany_.reset();
  addSource_.reset();
  db_.reset();
}

std::unique_ptr<QuoteHistory> QuoteHistory::make(std::string& failure, HistoryTuning tuning) {
  std::unique_ptr<QuoteHistory> history(new QuoteHistory(tuning));
  history->open();
  if (!history->failure_.empty()) {
    failure = history->failure_;
    return nullptr;
  }
  return history;
}

void QuoteHistory::open() {
  const std::string folder = runtime::shownName(runtime::platform::temporaryFolder());
  std::string why;
  const SqliteLibrary* library = sqliteLibrary(&why);
  if (library == nullptr) {
    failure_ = folder + ": " + why;
    return;
  }
  useTemporaryFolder(*library);
  try {
    // "": a database of its own in a temporary file, which the library
    // unlinks as soon as it has opened it.
    db_ = std::make_unique<SqliteConnection>(*library, "", folder,
                                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // Nothing here outlives the process, so nothing is journaled or synced:
    // a failure fails the whole history.
    const std::string settings =
        "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -" +
        std::to_string(tuning_.cacheKib) +
        "; PRAGMA threads = " + std::to_string(tuning_.sorterThreads) + ";";
    db_->exec(settings.c_str());
    db_->exec(kSchema);
    // One transaction for every insert: no commit per statement.
    db_->exec("BEGIN");
    addSource_ = std::make_unique<SqliteStatement>(*db_, "INSERT INTO sources VALUES (?1, ?2)");
    insertMany_ =
        std::make_unique<SqliteStatement>(*db_, insertSql(std::max(1, tuning_.rowsPerInsert)));
    insertOne_ = std::make_unique<SqliteStatement>(*db_, insertSql(1));
    ordered_ = std::make_unique<SqliteStatement>(
        *db_, "SELECT symbol, day, capture, figures FROM days ORDER BY symbol, day, capture");
    sourceOf_ = std::make_unique<SqliteStatement>(*db_, "SELECT name FROM sources WHERE id = ?1");
  } catch (const SqliteFailed& failed) {
    failure_ = failed.line();
  }
}

bool QuoteHistory::add(CaptureDays& capture) {
  if (!failure_.empty()) return false;
  try {
    const long id = captures_;
    addSource_->bindInteger(0, id);
    addSource_->bindText(1, capture.facts().source);
    addSource_->run();
    insertDays(capture.facts().symbol, id, capture.days());
    ++captures_;
  } catch (const SqliteFailed& failed) {
    failure_ = failed.line();
    return false;
  }
  return true;
}

void QuoteHistory::insertDays(std::string_view symbol, long capture,
                              std::span<const CaptureDay> days) {
  for (SqliteStatement* statement : {insertMany_.get(), insertOne_.get()}) {
    statement->bindText(0, symbol);
    statement->bindInteger(1, capture);
  }
  const auto perRun = static_cast<std::size_t>(std::max(1, tuning_.rowsPerInsert));
  // The blobs of a run, bound where they lie until it is done.
  packed_.resize(perRun);
  std::size_t at = 0;
  for (; at + perRun <= days.size(); at += perRun) {
    for (std::size_t row = 0; row < perRun; ++row) {
      bindDay(*insertMany_, static_cast<int>(row), days[at + row], packed_[row]);
    }
    insertMany_->run();
  }
  for (; at < days.size(); ++at) {
    bindDay(*insertOne_, 0, days[at], packed_[0]);
    insertOne_->run();
  }
  days_ += static_cast<long>(days.size());
}

void QuoteHistory::bindDay(SqliteStatement& statement, int row, const CaptureDay& day,
                           std::string& packed) {
  packDay(day, packed);
  statement.bindInteger(2 + 2 * row, dateKey(day.date));
  statement.bindBlob(3 + 2 * row, packed);
}

bool QuoteHistory::read(const std::function<void(const HistoryRow&)>& takeRow,
                        const std::function<void(const Disagreement&)>& takeDisagreement) {
  if (!failure_.empty()) return false;
  // The names of the captures, looked up as rows name them; a symbol's rows
  // come from few captures, so few lookups are made, and the names kept
  // are bounded whatever the number of captures.
  std::unordered_map<std::int64_t, std::string> names;
  const auto sourceName = [&](std::int64_t id) -> const std::string& {
    if (const auto known = names.find(id); known != names.end()) return known->second;
    if (names.size() >= 4096) names.clear();
    sourceOf_->bindInteger(0, id);
    std::string name;
    if (sourceOf_->step()) {
      name = sourceOf_->text(0);
      sourceOf_->reset();
    }
    return names.emplace(id, std::move(name)).first->second;
  };
  const auto give = [&](const HeldRow& held) {
    HistoryRow row{.symbol = held.symbol,
                   .date = dateOfKey(held.key),
                   .values = held.values,
                   .texts = {},
                   .source = sourceName(held.capture),
                   .line = held.line};
    for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
      row.texts[figure] = held.texts[figure];
    }
    takeRow(row);
  };
  // A run left part way (a failure, or a caller's exception) starts again
  // at the next read.
  struct ResetAtEnd {
    SqliteStatement& statement;
    ~ResetAtEnd() { statement.reset(); }
  } resetAtEnd{*ordered_};
  try {
    HeldRow held;
    HeldRow next;
    bool holding = false;
    while (ordered_->step()) {
      if (!holding) {
        held.take(*ordered_);
        holding = true;
        continue;
      }
      if (ordered_->integer(1) != held.key || ordered_->text(0) != held.symbol) {
        give(held);
        held.take(*ordered_);
        continue;
      }
      // The same day in a later capture: the rule of disagreement.h.
      next.take(*ordered_);
      const std::string later = sourceName(next.capture);
      const std::string earlier = sourceName(held.capture);
      std::optional<Disagreement> disagreement =
          disagreementOf(held.symbol, dateOfKey(held.key), next.version(later),
                         held.version(earlier), /*withinCapture=*/false, /*keepEarlier=*/false);
      if (!disagreement) continue;
      if (takeDisagreement) takeDisagreement(*disagreement);
      std::swap(held, next);
    }
    if (holding) give(held);
  } catch (const SqliteFailed& failed) {
    failure_ = failed.line();
    return false;
  }
  return true;
}

}  // namespace converter
