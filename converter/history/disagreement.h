// The rule for a trading day that two captures (or two lines of one
// capture, or a capture and the quote database) both give, and the sentence
// that tells a disagreement. Written once here for the history, the
// database and the days of one capture alike.
//
// Two versions of a day agree when their four figures (High, Low, Close,
// Volume) have the same values: the texts "23.125" and "23.1250" are one
// figure. Then the one there stays as it is, its source with it. When any
// figure differs, the later version (the capture given later, the line read
// later) wins, unless the one there is to be kept (a database loaded with
// --keep-existing), and the disagreement is told:
//
//   IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept
//   IBM 1984-01-04: high 24 and close 23.25 in B.TXT, 24.5 and 23.375 in A.TXT; A.TXT kept
//   IBM 1984-01-04: close 23.25 on line 9, 23.375 on line 7 of B.TXT; line 9 kept
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "converter/capture/quote_dates.h"
#include "converter/capture/trading_day.h"

namespace converter {

// The figures of a trading day, in the order of the tables' columns; they
// index the arrays below, of kFigureCount (capture/trading_day.h).
enum Figure : std::size_t { kHigh, kLow, kClose, kVolume };
static_assert(kVolume + 1 == kFigureCount);

// The name a sentence gives a figure: "high", "low", "close", "volume".
std::string_view figureName(Figure figure);

// One version of a day: where it comes from, and its figures' values and
// texts (the texts the tables show, as "23.125"). The texts are views: of
// the caller's storage, good while the rule runs.
struct DayVersion {
  std::string_view source;  // the capture's name as the caller shows it
  int line = 0;             // the capture's line it was read from (from 1); 0: not known
  std::array<double, kFigureCount> values{};
  std::array<std::string_view, kFigureCount> texts{};
};

// A day two versions of which differ, as data for the caller's report (and
// for --strict). Both versions' texts are kept, all four; `differs` says
// which figures disagree.
struct Disagreement {
  struct Side {
    std::string source;
    int line = 0;
    std::array<std::string, kFigureCount> texts;
  };
  std::string symbol;
  CalendarDate date;
  std::array<bool, kFigureCount> differs{};
  Side later;    // the capture given later, or the line read later
  Side earlier;  // what was there: an earlier capture, the database's row, an earlier line
  bool withinCapture = false;  // both are lines of one capture
  bool laterKept = true;       // which of the two the table or database keeps
};

// The rule: none when the two agree (the earlier stays as it is), else the
// disagreement, with laterKept = !keepEarlier.
//   later {23.25 close} vs earlier {23.375 close}, keepEarlier false
//     -> differs = {close}, laterKept = true
//   later {23.125} vs earlier {23.1250}  -> none
std::optional<Disagreement> disagreementOf(std::string_view symbol, const CalendarDate& date,
                                           const DayVersion& later, const DayVersion& earlier,
                                           bool withinCapture, bool keepEarlier);

// What a version of a day came to against the version kept before it.
enum class DayOutcome {
  New,       // the first version of the day
  Same,      // the same figures as the one kept, which stays
  Replaced,  // other figures, which win
  Kept,      // other figures, and the one kept stays (keepEarlier)
};

// The rule over every version of one day, in the order they come (a
// database's row first, then each capture's in the order given): the first
// is kept, and each later one is held against the one kept so far by
// disagreementOf; a disagreement goes to `disagreed`, and the later version
// is kept from then on unless keepEarlier. `outcome` is told what each
// version came to, in order. Returns the index of the version kept.
//   {A 23.375, B 23.25, C 23.25, D 23.375} -> 3 (D): New, Replaced, Same, Replaced,
//     disagreements B over A, D over B
//   the same, keepEarlier -> 0 (A): New, Kept, Kept, Same; B over A, C over A
template <class Outcome, class Disagreed>
std::size_t foldVersions(std::string_view symbol, const CalendarDate& date,
                         std::span<const DayVersion> versions, bool keepEarlier, Outcome&& outcome,
                         Disagreed&& disagreed) {
  std::size_t kept = 0;
  if (versions.empty()) return kept;
  outcome(std::size_t{0}, DayOutcome::New);
  for (std::size_t later = 1; later < versions.size(); ++later) {
    std::optional<Disagreement> disagreement =
        disagreementOf(symbol, date, versions[later], versions[kept], false, keepEarlier);
    if (!disagreement) {
      outcome(later, DayOutcome::Same);
      continue;
    }
    outcome(later, keepEarlier ? DayOutcome::Kept : DayOutcome::Replaced);
    disagreed(std::move(*disagreement));
    if (!keepEarlier) kept = later;
  }
  return kept;
}

// The sentence of a disagreement, without a line end. The later version is
// named first; a capture named as the earlier one is told as "(earlier)",
// and a source with no name as "the database". Names are shown as
// runtime::shownName shows them (quoted where they hold control bytes).
//   -> "IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept"
//   within a capture
//   -> "IBM 1984-01-04: close 23.25 on line 9, 23.375 on line 7 of B.TXT; line 9 kept"
//   three figures
//   -> "IBM 1984-01-04: high 24, low 22 and close 23.25 in B.TXT, 24.5, 22.5 and 23.375 in
//      A.TXT; B.TXT kept"
std::string disagreementText(const Disagreement& disagreement);

}  // namespace converter
