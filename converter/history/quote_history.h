// Many captures (any number, given in order) made into one time series per
// symbol: rows ordered by symbol and date, each (symbol, date) once, each
// with the capture it came from.
//
// The same day in two captures with the same figures is kept once, from
// the capture given first; with other figures the capture given later
// wins, and the disagreement is given to the caller (disagreement.h). A
// date given twice in one capture was settled by CaptureDays already (its
// later line wins), whose disagreements() the caller reports with the
// capture.
//
//   std::string failure;
//   std::unique_ptr<QuoteHistory> history = QuoteHistory::make(failure);
//   history->add(captureA);  history->add(captureB);          // false: failure()
//   history->read([&](const HistoryRow& row) { csv.addRow(...); },
//                 [&](const Disagreement& d) { report(disagreementText(d)); });
//     rows: IBM 1984-01-03 from A.TXT, IBM 1984-01-04 from B.TXT, ... QVX ...
//     disagreements: "IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept"
//
// Memory stays bounded however many captures there are: the days wait in a
// temporary SQLite database in the temporary folder
// (runtime/platform/temporary_file.h), which the library removes from the
// folder as soon as it is made, so that no end of the process leaves it
// behind, and the library's sorter orders them there, in runs of bounded
// size merged from its own temporary files. Disagreements between captures
// are found as the ordered rows are read, so read() gives them in the
// order of symbol and date.
//
// Every failure (a full temporary folder, mostly) is one line naming the
// temporary folder: "/tmp: database or disk is full". A history is used by
// one thread at a time.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "converter/history/capture_days.h"
#include "converter/history/disagreement.h"

namespace converter {

class SqliteConnection;
class SqliteStatement;

// A row of the history, good during the call that takes it.
struct HistoryRow {
  std::string_view symbol;
  CalendarDate date;
  std::array<double, kFigureCount> values{};
  std::array<std::string_view, kFigureCount> texts{};
  std::string_view source;  // the capture the figures came from, as the caller named it
  int line = 0;             // its line there (from 1); 0: not known
};

struct HistoryTuning {
  // Rows given to one run of the insert statement.
  int rowsPerInsert = 64;
  // The temporary database's page cache, in KiB; the sorter sorts runs of
  // about this size in memory.
  int cacheKib = 4096;
  // Threads the sorter may use beside the caller's.
  int sorterThreads = 3;
};

class QuoteHistory {
 public:
  // An empty history; nullptr with failure set where SQLite cannot be
  // loaded or its temporary database made.
  static std::unique_ptr<QuoteHistory> make(std::string& failure, HistoryTuning tuning = {});
  ~QuoteHistory();
  QuoteHistory(const QuoteHistory&) = delete;
  QuoteHistory& operator=(const QuoteHistory&) = delete;

  // The next capture's days. False once the history has failed.
  bool add(CaptureDays& capture);

  // Gives every row in order of symbol (byte order) and date, and each
  // disagreement between captures where its day is met; may be read again
  // (each read orders the rows anew). False, after the rows given so far,
  // once the history has failed.
  bool read(const std::function<void(const HistoryRow&)>& takeRow,
            const std::function<void(const Disagreement&)>& takeDisagreement);

  // The first failure, "" while there is none.
  const std::string& failure() const { return failure_; }
  // The captures added, and the rows given (each capture's days).
  long captureCount() const { return captures_; }
  long dayCount() const { return days_; }

 private:
  explicit QuoteHistory(HistoryTuning tuning);
  void open();
  void insertDays(std::string_view symbol, long capture, std::span<const CaptureDay> days);
  // The date and the packed rest of the row-th day of a run of an insert.
  void bindDay(SqliteStatement& statement, int row, const CaptureDay& day, std::string& packed);

  HistoryTuning tuning_;
  std::string failure_;
  long captures_ = 0;
  long days_ = 0;
  std::unique_ptr<SqliteConnection> db_;
  std::unique_ptr<SqliteStatement> addSource_;
  std::unique_ptr<SqliteStatement> insertMany_;
  std::unique_ptr<SqliteStatement> insertOne_;
  std::unique_ptr<SqliteStatement> ordered_;
  std::unique_ptr<SqliteStatement> sourceOf_;
  std::vector<std::string> packed_;
};

}  // namespace converter
