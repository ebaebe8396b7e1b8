// A row of a history table, one series per symbol with each day once
// (converter/history/quote_history.h), as the CSV and XLSX writers take it:
// the day, its figures' values and their texts as the tables show them
// ("23.125", "-.25"), and the capture it came from. Views, good during the
// call that takes the row.
//
//   {"IBM", {1984, 1, 3}, {23.5, 22.75, 23, 6214}, {"23.5", "22.75", "23", "6214"}, "A.TXT"}
#pragma once

#include <array>
#include <string_view>

#include "converter/capture/quote_dates.h"
#include "converter/capture/trading_day.h"

namespace converter {

struct HistoryTableRow {
  std::string_view symbol;
  CalendarDate date;
  std::array<double, kFigureCount> values{};
  std::array<std::string_view, kFigureCount> texts{};
  std::string_view source;
};

}  // namespace converter
