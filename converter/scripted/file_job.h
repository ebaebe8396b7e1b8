// One FILE's job in a scripted conversion: the capture read whole by the
// dialogue's rules, its rows given to the writer of the format as they come,
// and the output written as OUTPUT (runtime/scripted/scripted_host.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "converter/capture/line_parser.h"
#include "converter/scripted/request.h"
#include "converter/writers/dif_columns.h"
#include "converter/writers/xlsx_writer.h"
#include "runtime/system.h"

namespace converter {

// The quote file and the output, open together while a CSV file is written
// row by row.
inline constexpr int kInputFile = 1;
inline constexpr int kOutputFile = 2;

// What one file came to.
struct Converted {
  int lineCount = 0;
  long dataRows = 0;   // the rows of trading days (see readCapture)
  int leftOut = 0;     // CSV: lines after the header lines that are no data line
  int firstDated = 0;  // the first of them that began as a data line does, or 0
  bool linesNotRead = false;
  // Read whole, it holds no trading day: it fails ("no data line"), or a
  // walk skips it.
  bool noTradingDay = false;
  std::string symbol;  // --symbol=NAME, else the first word of line 1 (capture_symbol.h)
};

// Where the rows of a capture go: a CSV row (without its line end), or the
// cells of a row a workbook or a DIF file holds.
struct RowTaker {
  std::function<void(std::string_view line)> csvRow = nullptr;
  // XLSX: a row of a trading day, with the capture's symbol.
  std::function<void(const RowView& row, std::string_view symbol)> dataRow = nullptr;
  DifColumns* difColumns = nullptr;  // DIF: every row, headers too
};

// INPUT read whole by the rules, each row given to the taker as the format
// wants it, and counted. The rows of trading days are, for CSV, the lines
// after the header lines that are data lines (capture/table_row.h); for DIF
// and XLSX, which hold every cell as it stands, those that begin as a data
// line does too. The symbol is known from line 1 on, before any row of a
// trading day.
Converted readCapture(runtime::System& system, const BatchRequest& request, const RowTaker& take);

// The options of a workbook of the request: one capture's, or the merged
// table's of so many captures.
XlsxOptions workbookOptions(const BatchRequest& request, bool merged, std::size_t captures = 1);

// The whole bytes of a workbook (or any output made whole in memory) as
// OUTPUT.
void writeOutput(runtime::System& system, std::string_view bytes);

// A capture read whole that holds no trading day fails its job ("FILE: no
// data line"), noted in `converted`; one that holds any goes on.
void requireTradingDay(const std::string& file, Converted& converted);

// The body of a FILE's job: INPUT converted to OUTPUT, failing by the
// converter's own rules (no data line, lines not read).
void convertFile(runtime::System& system, const BatchRequest& request, const std::string& file,
                 const std::string& output, Converted& converted);

}  // namespace converter
