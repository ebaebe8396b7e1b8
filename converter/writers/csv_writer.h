// The rows of a quote capture as CSV (RFC 4180): one row per trading day
// under the header row "Date,High,Low,Close,Volume", lines ended by CR LF,
// so that a spreadsheet shows one day to a row (the DIF file shows one day
// to a column).
//
// Only data lines become rows (capture/table_row.h): the four header lines
// of the capture are left out (the header row names the columns), and so is
// every later line that is no data line, one whose date is blank or whose
// four figures are not all numbers (a short line, a blank line before the
// end). Prices and volumes are the digits of the DIF file's number items,
// without the sign blank and the trailing blank; the date is its text
// without the text marker and its trailing blanks. A field holding a comma,
// a double quote or a line end is put between double quotes, with its
// double quotes doubled.
//
//   row {"\"01/03/84  ", "    23.500", "    22.750", "    23.000", "      6214"}
//     -> "01/03/84,23.5,22.75,23,6214"
//   row {"\"01/04/84  ", "    23", "", "", ""}  -> no row (a short line)
#pragma once

#include <string>
#include <string_view>

#include "converter/capture/line_parser.h"

namespace converter {

inline constexpr std::string_view kCsvHeader = "Date,High,Low,Close,Volume";

// The columns a scripted run may ask for besides the five.
struct CsvColumns {
  // A first column "Symbol" holding the capture's symbol (capture_symbol.h):
  // --symbol, and every table of many captures.
  bool symbol = false;
  // Valid MM/DD/YY dates as 1984-01-03 (quote_dates.h); other dates keep
  // their texts (--dates=iso).
  bool isoDates = false;
};

// The header row of these columns, without its line end.
//   {.symbol = true} -> "Symbol,Date,High,Low,Close,Volume"
std::string csvHeader(const CsvColumns& columns);

// The CSV row of one data row (a row after the header lines) with these
// columns, the symbol filling the Symbol column, without its line end: put
// in `line` (whose room is kept from row to row), and true; false for a row
// that is no data line, `line` then holding no row.
//   ({"\"01/03/84  ", "    23.500", ...}, {true, true}, "QVX") -> "QVX,1984-01-03,23.5,..."
bool csvRow(const RowView& row, const CsvColumns& columns, std::string_view symbol,
            std::string& line);

// One field as RFC 4180 writes it.
//   csvField("01/03/84") -> "01/03/84";  csvField("a,\"b\"") -> "\"a,\"\"b\"\"\""
std::string csvField(std::string_view text);

}  // namespace converter
