// A row of a history, one series per symbol with each day once
// (quote_history.h), as the history gives it and the CSV and XLSX writers
// take it: the day, its figures' values and their texts as the tables show
// them ("23.125", "-.25"), the capture it came from and its line there.
// Views, good during the call that takes the row.
//
//   {"IBM", {1984, 1, 3}, {23.5, 22.75, 23, 6214}, {"23.5", "22.75", "23", "6214"}, "A.TXT", 5}
#pragma once

#include <array>
#include <string_view>

#include "converter/capture/quote_dates.h"
#include "converter/capture/trading_day.h"

namespace converter {

struct HistoryRow {
  std::string_view symbol;
  CalendarDate date;
  std::array<double, kFigureCount> values{};
  std::array<std::string_view, kFigureCount> texts{};
  std::string_view source;  // the capture the figures came from, as the caller named it
  int line = 0;             // its line there (from 1); 0: not known
};

}  // namespace converter
