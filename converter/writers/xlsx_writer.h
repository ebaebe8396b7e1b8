// Quote captures as an XLSX workbook (written with libxlsxwriter), for the
// spreadsheet programs people sort, filter and chart their quotes in.
//
// Each capture gets a sheet named after its symbol (capture_symbol.h):
//
//   row 1     Date | High | Low | Close | Volume    bold, frozen, with an autofilter
//   row 2...  one row per trading day, in the order given
//
// and after it a chart sheet, "Chart", holding a high-low-close stock chart
// of every row, the dates along the bottom (drawn as a line chart of High,
// Low and Close without lines, with a high-low line for each day and a mark
// at its close: libxlsxwriter 1.1.4 has no stock chart type). The rows are
// the capture's trading days (capture/trading_day.h): a date whose text is
// a valid MM/DD/YY (quote_dates.h) is a date cell shown as yyyy-mm-dd,
// another date its text; High, Low, Close and Volume are numbers, each the
// double nearest to the decimal the DIF file shows (figureValue). The
// columns are as wide as their longest entry (a number as wide as the text
// a table shows of it).
//
// With `symbolColumn` each capture's sheet has a first column "Symbol".
// With `allSheet` (many captures into one workbook) the first sheet is
// "All", every row of every capture under Symbol | Date | High | Low |
// Close | Volume, and each capture's chart sheet is its sheet's name and
// " Chart" (SheetNames::takeWithChart): "QVX" and "QVX Chart", "All (2)"
// and "All (2) Chart".
//
//   XlsxWorkbook book({.symbolColumn = false, .allSheet = false});
//   book.beginCapture("QVX");
//   book.addRow(line.day());   // line: a QuoteLine of kind TradingDay, "01/03/84 ..."
//   book.addRow(next.day());
//   const std::string bytes = book.finish();   // sheets "QVX", "Chart"
//
// With `history` (one series per symbol, each day once: history/history_row.h) each
// symbol's sheet has a last column "Source", the capture the row came from,
// and its chart sheet is its name and " Chart"; after every symbol's, a
// last sheet "All" (beginAll) holds every row under Symbol | Date | High |
// Low | Close | Volume | Source. Its rows come by addRow(HistoryRow).
//
//   XlsxWorkbook book({.history = true});
//   book.beginCapture("IBM");  book.addRow(ibmRow); ...
//   book.beginCapture("QVX");  book.addRow(qvxRow); ...
//   book.beginAll();           book.addRow(ibmRow); ...  book.addRow(qvxRow); ...
//   book.finish();             // sheets "IBM", "IBM Chart", "QVX", "QVX Chart", "All"
//
// The same captures always give the same bytes: the document properties
// carry a fixed creation time, never the time of the run.
//
// Texts are bytes of code page 437, as in the captures; the workbook holds
// them in UTF-8 (runtime/text/cp437.h).
#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "converter/capture/trading_day.h"
#include "converter/history/history_row.h"

namespace converter {

// The rows a sheet holds, its header row among them (Excel's limit).
inline constexpr long kRowsPerSheet = 1'048'576;

// The most sheets a workbook is written in constant memory with; one of
// more (a merge or a history of very many captures or symbols) keeps its
// rows in memory instead, where each sheet would keep a stream and its
// buffers.
inline constexpr std::size_t kConstantMemorySheets = 500;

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
  // (readers take them from the cells). What it costs: each sheet keeps a
  // stream of its rows and its buffers open until the end (in memory, past
  // kLibraryFileInMemory in the workbook's one temporary file,
  // xlsx_library.h), so that a workbook of very many sheets is better kept
  // in memory (kConstantMemorySheets).
  bool constantMemory = false;
  // A history's workbook: a sheet per symbol with a Source column and its
  // chart, then All (beginAll). The name "All" is the last sheet's: a
  // symbol All gets "All (2)".
  bool history = false;
};

// The names of a workbook's sheets, each valid and unlike every other (in
// any case, as Excel compares them): the characters : \ / ? * [ ] and the
// apostrophe become '_', the name is cut to 31 characters, an empty name is
// "Sheet", and a name already taken (or the reserved "History") gets " (2)",
// " (3)", ... within the 31. Characters are code page 437 bytes, one byte
// each; the result is UTF-8.
//   take("QVX") -> "QVX";   take("qvx") -> "qvx (2)";   take("A/B") -> "A_B"
//   take("IT'S") -> "IT_S"; take("")    -> "Sheet"
// takeWithChart takes a name and the same name followed by " Chart", both
// free and within the 31: the name is cut to 25 characters.
//   (after take("All")) takeWithChart("All") -> "All (2)", and "All (2) Chart" is taken
//   takeWithChart(31 letters) -> the first 25, and those and " Chart"
class SheetNames {
 public:
  static constexpr std::string_view kChartSuffix = " Chart";

  std::string take(std::string_view wanted);
  std::string takeWithChart(std::string_view wanted);

 private:
  bool free(std::string_view name) const;
  std::string takeWithin(std::string_view wanted, std::size_t limit, std::string_view suffix);

  std::set<std::string> taken_;  // folded to upper case
};

class XlsxWorkbook {
 public:
  // The rows a sheet holds below its header row.
  static constexpr long kMostRows = 1048575;

  explicit XlsxWorkbook(XlsxOptions options = {});
  // A workbook dropped before finish() writes nothing.
  ~XlsxWorkbook();
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  // Starts the sheet of the next capture, ending the one before (its chart
  // sheet follows it). The symbol names the sheet and fills the Symbol
  // column; a capture without one gets "Sheet".
  void beginCapture(std::string_view symbol);
  // One trading day of the capture begun last. A sheet holds kRowsPerSheet
  // rows, 1,048,575 under its header; a row past that raises 9 "Subscript
  // out of range" (and no other call raises it). A temporary file of the
  // sheet's rows that the host refuses (constantMemory) raises its code,
  // marked as the temporary folder's (runtime::Error::inTemporaryFolder).
  void addRow(const TableRow& day);
  // A row of a history (options.history), to the symbol's sheet begun last
  // or, after beginAll, to All.
  void addRow(const HistoryRow& row);
  // Ends the last symbol's sheet and begins the history's All sheet.
  void beginAll();
  // Ends the last capture and gives the workbook's bytes. A capture with no
  // rows has its sheet and no chart. Host failures of the temporary files
  // and of the workbook's own, in the temporary folder, raise their codes,
  // marked as the temporary folder's. What the library prints on stderr
  // meanwhile (its own "[ERROR] ..." lines) is held: no call lets it reach
  // standard error. A workbook takes no call after this one (a call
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
