// Quote captures as an XLSX workbook (written with libxlsxwriter), for the
// spreadsheet programs people sort, filter and chart their quotes in.
//
// Each capture gets a sheet named after its symbol (capture_symbol.h):
//
//   row 1     Date | High | Low | Close | Volume    bold, frozen, with an autofilter
//   row 2...  one row per data row, in the order given
//
// and after it a chart sheet, "Chart", holding a high-low-close stock chart
// of every row, the dates along the bottom (drawn as a line chart of High,
// Low and Close without lines, with a high-low line for each day and a mark
// at its close: libxlsxwriter 1.1.4 has no stock chart type). The rows are
// the quote table's, as a table shows them (capture/table_row.h): a date
// whose text is a valid MM/DD/YY (quote_dates.h) is a date cell shown as
// yyyy-mm-dd; High, Low, Close and Volume are the numbers the DIF file
// shows, each the double nearest to its item's digits, and a figure the
// DIF file writes as a text is a number all the same when its whole text is
// one (cellNumber below); every other cell keeps its text. The columns are
// as wide as their longest entry (a number as wide as its item's digits).
//
// With `symbolColumn` each capture's sheet has a first column "Symbol".
// With `allSheet` (many captures into one workbook) the first sheet is
// "All", every row of every capture under Symbol | Date | High | Low |
// Close | Volume, and each capture's chart sheet is "<sheet> Chart".
//
//   XlsxWorkbook book({.symbolColumn = false, .allSheet = false});
//   book.beginCapture("QVX");
//   book.addRow({"\"01/03/84  ", "    23.500", "    22.750", "    23.000", "      6214"});
//   book.addRow({"\"01/04/84  ", "    23.375", "    22.625", "    22.625", "      5198"});
//   const std::string bytes = book.finish();   // sheets "QVX", "Chart"
//
// The same captures always give the same bytes: the document properties
// carry a fixed creation time, never the time of the run.
//
// Texts are bytes of code page 437, as in the captures; the workbook holds
// them in UTF-8 (runtime/text/cp437.h).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "converter/capture/line_parser.h"

namespace converter {

struct XlsxOptions {
  // A first column "Symbol" on every capture's sheet (--symbol).
  bool symbolColumn = false;
  // A first sheet "All" with every capture's rows and their symbols.
  bool allSheet = false;
  // libxlsxwriter's constant_memory mode: each row is written out to a
  // temporary file when the next one starts, so memory stays flat however
  // many rows there are (500,000 rows: 22 MB instead of 475 MB). What it
  // asks, which this writer keeps to: rows in order; texts as inline
  // strings (any reader takes those); no cached values in the charts
  // (readers take them from the cells). What it costs: the rows of a sheet
  // of more than 1 MB (kLibraryFileInMemory, xlsx_library.h) are in a
  // temporary file open until the end, so a workbook of many such captures
  // holds one descriptor per capture, plus "All", and past the process's
  // limit a row raises 67 "Too many files".
  bool constantMemory = false;
};

// The value of a cell text that is a number, exactly the double nearest to
// the decimal it shows; none for a text that is not a number as a whole
// (blanks included), not finite, or out of the double range.
//   cellNumber("23.125") -> 23.125    cellNumber("-.25") -> -0.25
//   cellNumber("1E+20")  -> 1e20      cellNumber("6214") -> 6214
//   cellNumber("n/a")    -> none      cellNumber(" 23")  -> none
//   cellNumber("inf")    -> none      cellNumber("")     -> none
std::optional<double> cellNumber(std::string_view text);

// The names of a workbook's sheets, each valid and unlike every other (in
// any case, as Excel compares them): the characters : \ / ? * [ ] and the
// apostrophe become '_', the name is cut to 31 characters, an empty name is
// "Sheet", and a name already taken (or the reserved "History") gets " (2)",
// " (3)", ... within the 31. Characters are code page 437 bytes, one byte
// each; the result is UTF-8.
//   take("QVX") -> "QVX";   take("qvx") -> "qvx (2)";   take("A/B") -> "A_B"
//   take("IT'S") -> "IT_S"; take("")    -> "Sheet"
class SheetNames {
 public:
  std::string take(std::string_view wanted);

 private:
  std::set<std::string> taken_;  // folded to upper case
};

class XlsxWorkbook {
 public:
  explicit XlsxWorkbook(XlsxOptions options = {});
  // A workbook dropped before finish() writes nothing.
  ~XlsxWorkbook();
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  // Starts the sheet of the next capture, ending the one before (its chart
  // sheet follows it). The symbol names the sheet and fills the Symbol
  // column; a capture without one gets "Sheet".
  void beginCapture(std::string_view symbol);
  // One data row of the capture begun last: its cells as the line
  // conversion made them. A sheet holds 1,048,575 rows under its header; a
  // row past that raises 9 "Subscript out of range". A temporary file of
  // the sheet's rows that the host refuses (constantMemory) raises its code.
  void addRow(const RowView& cells);
  // Ends the last capture and gives the workbook's bytes. A capture with no
  // rows has its sheet and no chart. Host failures of the temporary files
  // raise their codes. A workbook takes no call after this one (a call
  // raises 51 "Internal error", as does a row before any capture).
  std::string finish();

  // The name the sheet of the capture begun last got (after SheetNames).
  const std::string& sheetName() const;

 private:
  struct State;
  State& open();
  std::unique_ptr<State> state_;
};

}  // namespace converter
