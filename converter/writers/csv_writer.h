// The trading days of a quote capture as CSV (RFC 4180): one row per
// trading day (capture/trading_day.h) under the header row
// "Date,High,Low,Close,Volume", lines ended by CR LF, so that a spreadsheet
// shows one day to a row (the DIF file shows one day to a column).
//
// A date is written as 1984-01-03 when its text is a valid MM/DD/YY
// (quote_dates.h), the form ISO 8601, the workbook's cells and every reader
// take the same way (pandas reads 01/01/69 as 2069); any other date as its
// text; without `isoDates`, every date as its text. Prices and volumes are
// the digits of the DIF file's number items, after a "-" for a negative
// one. A field holding a comma, a double quote or a line end is put between
// double quotes, with its double quotes doubled.
//
//   CsvRows rows({}, "QVX");
//   rows.row(day of "01/03/84    23 1/2    22 3/4    23          6214")
//     -> "1984-01-03,23.5,22.75,23,6214"
//   with {.symbol = true, .isoDates = false} -> "QVX,01/03/84,23.5,22.75,23,6214"
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "converter/capture/trading_day.h"
#include "converter/history/history_row.h"
#include "runtime/files/files.h"
#include "runtime/text/line_end.h"

namespace converter {

inline constexpr std::string_view kCsvHeader = "Date,High,Low,Close,Volume";

// The columns a scripted run may ask for besides the five.
struct CsvColumns {
  // A first column "Symbol" holding the capture's symbol (capture_symbol.h):
  // --symbol, and every table of many captures.
  bool symbol = false;
  // Valid MM/DD/YY dates as 1984-01-03, other dates their texts; false
  // for every date its text (--dates=text).
  bool isoDates = true;
};

// The header row of these columns, without its line end.
//   {.symbol = true} -> "Symbol,Date,High,Low,Close,Volume"
std::string csvHeader(const CsvColumns& columns);

// The CSV rows of one capture's trading days, each made in a room kept
// from row to row.
class CsvRows {
 public:
  // The symbol fills the Symbol column.
  CsvRows(const CsvColumns& columns, std::string_view symbol);

  // The row of a trading day, without its line end: good until the next.
  std::string_view row(const TableRow& day);
  // The same row put at `out`, which has room for `longest()` characters;
  // the end of it.
  char* put(const TableRow& day, char* out) const;
  std::size_t longest() const { return room_.size(); }

 private:
  CsvColumns columns_;
  std::string symbolField_;  // the Symbol column's field and its comma, or nothing
  std::string room_;         // as long as the longest row
};

// A CSV file as it goes out, capture after capture, to an output file of
// the file services (runtime/files/files.h): the header row comes with the
// first trading day, so that nothing is written of captures that have none;
// each capture's rows go out as they come, each made in the output's own
// room where it fits, or, held back, once the capture is read whole and
// kept (endCapture), so that a capture refused after its rows began
// (--strict) leaves none (dropCapture). The file services' errors are
// raised from the calls that write.
//
//   CsvTable table({}, files, kOutputFile);
//   table.beginCapture("QVX", false);
//   table.addDay(day);   // writes "Date,High,Low,Close,Volume", then the row
class CsvTable {
 public:
  // The table goes to file `number`, open for output.
  CsvTable(const CsvColumns& columns, runtime::Files& files, int number);

  // The capture's symbol, and whether its rows are held back.
  void beginCapture(std::string_view symbol, bool holdBack);
  void addDay(const TableRow& day);
  void endCapture();
  void dropCapture();

  // The rows of the capture begun and not yet ended that are written
  // already (none held back).
  long rowsWritten() const { return rowsWritten_; }

 private:
  void put(std::string_view text, runtime::LineEnd end);

  CsvColumns columns_;
  runtime::Files& files_;
  int number_;
  std::optional<CsvRows> rows_;
  bool headerWritten_ = false;
  bool holdBack_ = false;
  std::string held_;  // the rows held back, each ended by CR LF
  long rowsWritten_ = 0;
};

// The header row of a history (one series per symbol, each day once, from
// the capture named in Source), and a row of it put at the end of `out` (a
// room kept from row to row), without its line end: its date ISO, its
// figures the texts the tables show.
//   {"IBM", 1984-01-03, ..., {"23.5", "22.75", "23", "6214"}, "a,b/IBM.TXT"}
//     -> "IBM,1984-01-03,23.5,22.75,23,6214,\"a,b/IBM.TXT\""
inline constexpr std::string_view kHistoryCsvHeader = "Symbol,Date,High,Low,Close,Volume,Source";
void appendHistoryCsvRow(const HistoryRow& row, std::string& out);

// One field as RFC 4180 writes it.
//   csvField("01/03/84") -> "01/03/84";  csvField("a,\"b\"") -> "\"a,\"\"b\"\"\""
std::string csvField(std::string_view text);

}  // namespace converter
