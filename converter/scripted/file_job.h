// One FILE's job in a scripted conversion: the capture read whole by the
// dialogue's rules, its lines given to the writer of the format as they
// come (the trading days of capture/trading_day.h to a table, every line to
// a DIF file), and the output written as OUTPUT
// (runtime/scripted/scripted_host.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "converter/capture/quote_line.h"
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
  bool linesNotRead = false;
  // Read whole, it holds no trading day: it fails ("no data line"), or a
  // walk skips it.
  bool noTradingDay = false;
  std::string symbol;    // --symbol=NAME, else the first word of line 1 (capture_symbol.h)
  CaptureCounts counts;  // its trading days, the lines left out, ...
  // --records: a line held an LF, which the dialogue's reading takes as no
  // line end (a capture whose lines end in LF alone is one long line).
  bool lineFeedsInLines = false;
};

// Where the lines of a capture go: its symbol and its trading days to a
// table, every line to a DIF file.
struct RowTaker {
  // The capture's symbol, once line 1 is read, before any trading day.
  std::function<void(std::string_view symbol)> symbol = nullptr;
  // Each trading day (CSV, XLSX).
  std::function<void(const TableRow& day)> day = nullptr;
  // Each trading day's whole line, its number with it (a history).
  std::function<void(const QuoteLine& line)> tradingLine = nullptr;
  DifColumns* difColumns = nullptr;  // DIF: every line, headers too
};

// INPUT read whole by the rules, each line given to the taker as the format
// wants it, and counted (CaptureCounts).
Converted readCapture(runtime::System& system, const BatchRequest& request, const RowTaker& take);

// The options of a workbook of the request: one capture's, or the merged
// table's of so many captures.
XlsxOptions workbookOptions(const BatchRequest& request, bool merged, std::size_t captures = 1);

// The whole bytes of a workbook (or any output made whole in memory) as
// OUTPUT.
void writeOutput(runtime::System& system, std::string_view bytes);

// A capture read whole (readCapture) that the converter's own rules refuse,
// in every format, fails its job: one that holds no trading day ("FILE: no
// data line"), noted in `converted` (a walk skips it); with --strict, one
// with a line left out that holds more than blanks (strictFailureText). One
// they take goes on.
void requireTradingDay(const std::string& file, Converted& converted, const BatchRequest& request);

// The body of a FILE's job: INPUT converted to OUTPUT, failing by the
// converter's own rules (requireTradingDay, lines not read) with nothing
// written.
void convertFile(runtime::System& system, const BatchRequest& request, const std::string& file,
                 const std::string& output, Converted& converted);

}  // namespace converter
