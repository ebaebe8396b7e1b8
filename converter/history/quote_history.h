// Many captures (any number, given in order) made into one time series per
// symbol: rows ordered by symbol and date, each (symbol, date) once, each
// with the capture it came from.
//
// The same day in two captures with the same figures is kept once, from
// the capture given first; with other figures the capture given later
// wins, and the disagreement is given to the caller (foldVersions,
// disagreement.h). A date given twice in one capture was settled by
// CaptureDays already (its later line wins), whose disagreements() the
// caller reports with the capture.
//
//   std::string failure;
//   std::unique_ptr<QuoteHistory> history = QuoteHistory::make(failure);
//   history->add(captureA);  history->add(captureB);          // false: failure()
//   history->read([&](const HistoryRow& row) { csv.addRow(...); },
//                 [&](const Disagreement& d) { report(disagreementText(d)); });
//     rows: IBM 1984-01-03 from A.TXT, IBM 1984-01-04 from B.TXT, ... QVX ...
//     disagreements: "IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept"
//
// Each capture's days come in date order already (CaptureDays): the
// history keeps them so, as one run of days a capture, packed (day_record),
// and a read merges the runs of each symbol, symbol after symbol. While
// the runs fit in the memory given (HistoryTuning), they stay there; past
// it they go to a file of the program's own in the temporary folder
// (runtime/platform/temporary_file.h), which has no name, so that no end of
// the process leaves it behind, and are read back a buffer at a time, the
// memory shared out among the runs of the symbol being read. So memory
// stays bounded by the tuning, but for some 40 bytes a capture (where its
// run is, its name) and a buffer of at least 2 KB for each capture of the
// symbol being read.
//
// Every failure (a full temporary folder, mostly) is one line naming the
// temporary folder and the host's reason: "/tmp: No space left on device".
// A history is used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/history/capture_days.h"
#include "converter/history/disagreement.h"
#include "converter/history/history_row.h"

namespace runtime::platform {
class TemporaryFile;
}

namespace converter {

// One capture's version of a day of the history.
struct CapturedVersion {
  long capture = 0;  // the capture's place in the history (0: the first added)
  CaptureDay day;
};

// Every version of one day of the history, in the order of their captures;
// views good during the call that takes it.
struct HistoryDay {
  std::string_view symbol;
  CalendarDate date;
  std::span<const CapturedVersion> versions;
};

struct HistoryTuning {
  // The memory the runs are kept in before they go to the temporary file,
  // and then their buffers as they are read back, in KiB.
  int memoryKib = 8 * 1024;
};

class QuoteHistory {
 public:
  // An empty history, its temporary file made in the temporary folder of
  // now; nullptr with failure set where that cannot be made.
  static std::unique_ptr<QuoteHistory> make(std::string& failure, HistoryTuning tuning = {});
  ~QuoteHistory();
  QuoteHistory(const QuoteHistory&) = delete;
  QuoteHistory& operator=(const QuoteHistory&) = delete;

  // The next capture's days. False once the history has failed.
  bool add(CaptureDays& capture);

  // Gives every row in order of symbol (byte order) and date, and each
  // disagreement between captures where its day is met; may be read again.
  // False, after the rows given so far, once the history has failed.
  bool read(const std::function<void(const HistoryRow&)>& takeRow,
            const std::function<void(const Disagreement&)>& takeDisagreement);

  // Every day with each capture's version, in the order read() gives the
  // rows; before the days of each symbol, that symbol and the first and last
  // of its dates (keys, dateKey) in the history. False as read() is.
  //   readDays([&](symbol, first, last) { ... }, [&](const HistoryDay& day) { ... })
  bool readDays(
      const std::function<void(std::string_view symbol, int first, int last)>& beginSymbol,
      const std::function<void(const HistoryDay&)>& takeDay);

  // The first failure, "" while there is none.
  const std::string& failure() const { return failure_; }
  // The captures added, and the days they gave (each capture's days).
  long captureCount() const { return static_cast<long>(runs_.size()); }
  long dayCount() const { return days_; }
  // The symbols of its days.
  std::size_t symbolCount() const { return symbols_.size(); }
  // The days (each capture's version of one) the read under way has given
  // so far, of dayCount(): its progress.
  long mergedDays() const { return merged_; }
  // The name of capture `capture` (its place, from 0), as it was added.
  std::string_view sourceOf(long capture) const;

 private:
  explicit QuoteHistory(HistoryTuning tuning);
  // The runs' bytes from `offset`, `size` of them, put at `out`; raises the
  // host's failure of the temporary file.
  void fetch(std::uint64_t offset, char* out, std::size_t size);
  void failWith(const std::exception_ptr& thrown);
  // The runs in memory written to the temporary file, after those there.
  void spill();

  // A capture's run: where its days are, how many, and its name.
  struct Run {
    std::uint64_t offset = 0;
    std::uint64_t bytes = 0;
    std::uint32_t days = 0;
    std::uint32_t nameAt = 0;
    std::uint32_t nameSize = 0;
  };
  // A symbol's runs, in the order added, and its first and last dates.
  struct Symbol {
    std::vector<std::uint32_t> runs;
    int first = 0;
    int last = 0;
  };

  HistoryTuning tuning_;
  std::string folder_;  // the temporary folder its file is in
  std::string failure_;
  long days_ = 0;
  long merged_ = 0;
  std::vector<Run> runs_;
  std::map<std::string, Symbol, std::less<>> symbols_;
  std::string names_;
  // The runs not in the file: every run while none is, else those added
  // since the last spill, from memoryAt_ on.
  std::string memory_;
  std::uint64_t memoryAt_ = 0;
  std::unique_ptr<runtime::platform::TemporaryFile> file_;
};

}  // namespace converter
