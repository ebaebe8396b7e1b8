// One capture's trading days as the history and the quote database take
// them: what the capture is (its name, size, digest and symbol) and its
// days, each date once.
//
// The caller gives the trading days of the capture's table in the order of
// its lines, each with a calendar date (a line whose date is no valid date
// takes no part, and is the caller's to report). A date given twice is
// settled by the rule of disagreement.h, within the capture: the same
// figures keep the first line's day; other figures are a disagreement, and
// the later line's figures win (the capture's own correction).
//
//   CaptureDays capture({.source = "A.TXT", .symbol = "IBM"});
//   capture.add({{1984, 1, 3}, {23.5, 22.75, 23, 6214}, {"23.5", "22.75", "23", "6214"}, 5});
//   capture.add({{1984, 1, 4}, {23.375, 22.625, 22.625, 5198}, {...}, 6});
//   capture.add({{1984, 1, 3}, {23.5, 22.75, 23.25, 6214}, {...}, 9});
//   capture.days()          -> 1984-01-03 (line 9's figures), 1984-01-04
//   capture.disagreements() -> {IBM 1984-01-03: close 23.25 on line 9, 23 on line 5 of A.TXT;
//                               line 9 kept}
//   capture.repeatedLines() -> 1
//
// Memory grows with the capture's dates, not with its lines: a capture
// holds at most one row per day of its years, however often it repeats.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "converter/capture/quote_dates.h"
#include "converter/history/disagreement.h"

namespace converter {

// A trading day of a capture's table, as the caller gives it: the texts
// are views, good only during the call that takes the day.
struct TradingDay {
  CalendarDate date;
  std::array<double, kFigureCount> values{};           // high, low, close, volume
  std::array<std::string_view, kFigureCount> texts{};  // as the tables show them: "23.125"
  int line = 0;  // the capture's line (from 1); 0 where the caller does not know it
};

// What a capture is, beside its days.
struct CaptureFacts {
  std::string source;      // its name as the user gave it ("data/1984/IBM.TXT")
  std::uint64_t size = 0;  // bytes
  std::string sha256;      // of its bytes, 64 lower-case hexadecimal digits (sha256.h)
  std::string symbol;      // the symbol of every day it holds
};

// A day as a capture keeps it: its own copies of the texts.
struct CaptureDay {
  CalendarDate date;
  std::array<double, kFigureCount> values{};
  std::array<std::string, kFigureCount> texts;
  int line = 0;

  // The day as a version for the rule of disagreement.h, from this source.
  DayVersion version(std::string_view source) const;
};

// The date as one number that orders as the dates do: 19840103.
inline int dateKey(const CalendarDate& date) {
  return date.year * 10000 + date.month * 100 + date.day;
}

class CaptureDays {
 public:
  explicit CaptureDays(CaptureFacts facts);

  // The next trading day of the capture, in the order of its lines.
  void add(const TradingDay& day);

  const CaptureFacts& facts() const { return facts_; }
  // The capture's days, each date once, in date order.
  std::span<const CaptureDay> days();
  // The disagreements between lines of one date, in the order met.
  const std::vector<Disagreement>& disagreements() const { return disagreements_; }
  // The lines whose date an earlier line had (agreeing or not).
  long repeatedLines() const { return repeatedLines_; }

 private:
  // Where the day of this date is in days_, or days_.size() when none is.
  std::size_t find(int key);

  CaptureFacts facts_;
  std::vector<CaptureDay> days_;
  // While the dates came in order (as a capture has them), days_ is sorted
  // and searched as such; a date before the last makes it unsorted, and
  // then positions are looked up in byKey_ until days() sorts it again.
  bool sorted_ = true;
  std::unordered_map<int, std::size_t> byKey_;
  std::vector<Disagreement> disagreements_;
  long repeatedLines_ = 0;
};

}  // namespace converter
