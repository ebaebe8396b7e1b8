// A row of the quote table as the tables made of it show it (CSV rows,
// workbook rows): the date as its text, the four figures as the numbers the
// DIF file shows (cell_item.h); and which rows are data lines.
//
//   dateText("\"01/03/84  ")            -> "01/03/84"
//   beginsAsDataLine("\"01/03/84  ")    -> true;   ("\"   23 1/8") -> false
//   isDataRow({"\"01/03/84  ", "    23.500", "    22.750", "    23.000", "      6214"}) -> true
//   isDataRow({"\"01/04/84  ", "    23", "", "", ""})                                  -> false
#pragma once

#include <string_view>

#include "converter/capture/cell_item.h"
#include "converter/capture/line_parser.h"

namespace converter {

// The date of a data row: its first cell without the text marker and the
// trailing blanks.
//   "\"01/03/84  " -> "01/03/84";  "\"          " -> ""
inline std::string_view dateText(std::string_view firstCell) {
  if (firstCell.starts_with(kTextMarker)) firstCell.remove_prefix(1);
  const std::size_t last = firstCell.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : firstCell.substr(0, last + 1);
}

// Whether the row's line began as a data line does, whether or not its
// figures followed: with something other than a blank (a date), told from
// the row's first cell.
inline bool beginsAsDataLine(std::string_view firstCell) {
  const std::string_view date = dateText(firstCell);
  return !date.empty() && date.front() != ' ';
}

// Whether the row is a data line: its date is not empty and each of its
// four figures is a number (cellItem).
inline bool isDataRow(const RowView& row) {
  if (dateText(row[0]).empty()) return false;
  for (std::size_t field = 1; field < row.size(); ++field) {
    runtime::NumberItemRoom room;
    if (cellItem(row[field], room).kind != runtime::NumberItem::Kind::Number) return false;
  }
  return true;
}

}  // namespace converter
