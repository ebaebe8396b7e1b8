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
// The days are kept packed, as the history's file of days holds them
// (day_record below), so that a capture read on a worker is handed to the
// history as one block of bytes: some 60 bytes a day. Memory grows with the
// capture's dates, not with its lines: a capture holds at most one day per
// date, however often it repeats.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "converter/capture/quote_dates.h"
#include "converter/history/disagreement.h"

namespace converter {

// A trading day of a capture's table. Its texts are views: of the
// caller's, good only during the call that takes the day; of a capture's
// or the history's storage, good while the capture is not changed (or,
// for the history, during the call that gives the day).
struct TradingDay {
  CalendarDate date;
  std::array<double, kFigureCount> values{};           // high, low, close, volume
  std::array<std::string_view, kFigureCount> texts{};  // as the tables show them: "23.125"
  int line = 0;  // the capture's line (from 1); 0 where the caller does not know it

  // The day as a version for the rule of disagreement.h, from this source.
  DayVersion version(std::string_view source) const;
};

// What a capture is, beside its days.
struct CaptureFacts {
  std::string source;      // its name as the user gave it ("data/1984/IBM.TXT")
  std::uint64_t size = 0;  // bytes
  std::string sha256;      // of its bytes, 64 lower-case hexadecimal digits (sha256.h); "": none
  std::string symbol;      // the symbol of every day it holds
};

// A day as a capture or the history keeps it: a trading day whose texts
// are views of their storage.
using CaptureDay = TradingDay;

// The date as one number that orders as the dates do: 19840103.
inline int dateKey(const CalendarDate& date) {
  return date.year * 10000 + date.month * 100 + date.day;
}
inline CalendarDate dateOfKey(int key) {
  return {key / 10000, key / 100 % 100, key % 100};
}

// A day packed as bytes, as a capture and the history's file of days hold
// it (the bytes never leave the process, so the numbers are as this machine
// holds them): the date's key and the line (32 bits each), the four values
// (doubles), the four texts' lengths (a byte each: a figure's text is a few
// characters, and one longer than 255 is cut there), then the texts.
//   {1984-01-03, {24, 23, 23.5, 6214}, {"24", "23", "23.5", "6214"}, line 5}
//     -> 44 bytes of the key 19840103, 5, the values and {2, 2, 4, 4}, then "242323.56214"
namespace day_record {

inline constexpr std::size_t kHeader = 4 + 4 + 8 * kFigureCount + kFigureCount;
// The most bytes one day takes.
inline constexpr std::size_t kLongest = kHeader + 255 * kFigureCount;

// The day packed at the end of `bytes`.
void append(const TradingDay& day, std::string& bytes);
// The bytes of the day that begins at `record`, and its date's key.
std::size_t sizeAt(const char* record);
int keyAt(const char* record);
// The day that begins at `record`, its texts views of the bytes there.
CaptureDay dayAt(const char* record);

}  // namespace day_record

class CaptureDays {
 public:
  explicit CaptureDays(CaptureFacts facts);

  // The next trading day of the capture, in the order of its lines.
  void add(const TradingDay& day);

  const CaptureFacts& facts() const { return facts_; }
  // Its size and digest, once its bytes are read whole (sha256.h).
  void setBytes(std::uint64_t size, std::string sha256);
  // Its days, each date once, in date order.
  std::vector<CaptureDay> days();
  // The same, packed (day_record), one after another.
  std::string_view records();
  std::size_t dayCount() const { return keys_.size(); }
  // Its dates, each once, in date order, by their keys (dateOfKey).
  std::span<const int> keys();
  // The first and the last of its dates, by their keys (0 when it has none).
  int firstKey();
  int lastKey();
  // The disagreements between lines of one date, in the order met.
  const std::vector<Disagreement>& disagreements() const { return disagreements_; }
  // The lines whose date an earlier line had (agreeing or not).
  long repeatedLines() const { return repeatedLines_; }

 private:
  // Where the day of this key is in keys_, or keys_.size() when none is.
  std::size_t find(int key) const;
  // keys_ (and offsets_) in date order, and bytes_ those days alone, in
  // that order.
  void seal();

  CaptureFacts facts_;
  // Every day packed, in the order added; days replaced by a later line
  // stay in the bytes until seal() packs them anew.
  std::string bytes_;
  // By day: its key and where it begins in bytes_.
  std::vector<int> keys_;
  std::vector<std::uint32_t> offsets_;
  // While the dates came in order (as a capture has them), keys_ is sorted
  // and searched as such; a date before the last makes it unsorted, and
  // then positions are looked up in byKey_ until seal() sorts it again.
  bool sorted_ = true;
  // Whether bytes_ is the days of keys_, in their order, and nothing else.
  bool packed_ = true;
  std::unordered_map<int, std::size_t> byKey_;
  std::vector<Disagreement> disagreements_;
  long repeatedLines_ = 0;
};

}  // namespace converter
