// What a scripted conversion tells on standard error: a FILE's line, the
// summary line, and the counts they are made of.
#pragma once

#include <string>
#include <string_view>

#include "converter/scripted/file_job.h"
#include "converter/scripted/request.h"
#include "runtime/errors/errors.h"
#include "runtime/text/grouped_count.h"

namespace converter {

// A count with its thousands grouped, as the summary line writes it.
//   2418 -> "2,418";  999 -> "999";  1234567 -> "1,234,567"
using runtime::groupedCount;

// "1 line", "2,418 lines": a count and the noun it counts.
std::string countOf(long count, std::string_view one, std::string_view many);
std::string countOfLines(long count);

// What a table left out of a capture (capture/quote_line.h): the lines,
// the first of them that is not blank, and the damaged ones, the first
// one's figure and its text as the capture has it (quoted, a byte that is
// no printable ASCII as \xNN).
//   {leftOut 1}                        -> ", 1 line left out"
//   {leftOut 3, firstLeftOut 6, damaged 2, firstDamaged 8, Volume, "1,234"}
//     -> ", 3 lines left out (first: line 6), 2 damaged (first: line 8, Volume \"1,234\")"
//   {leftOut 1, firstLeftOut 6, damaged 1, firstDamaged 6, Low, ""}
//     -> ", 1 line left out (first: line 6), 1 damaged (first: line 6, Low blank)"
std::string leftOutText(const CaptureCounts& counts);

// What a DIF file holds that no table takes whole: the figures it reads
// only in part (as 1 for "1,234"), and the first line of one; nothing when
// there is none.
//   {partialFigures 2, firstPartial 8} -> ", 2 figures read only in part (first: line 8)"
std::string partialText(const CaptureCounts& counts);

// The lines name files as a person is shown them (runtime/text/shown_name.h):
// a name with a control character or bytes that are no UTF-8 is quoted.

// The line of a FILE that was converted, without the program's name: a
// table's says what it left out, a DIF file's what it read only in part.
//   ("QUOTES.TXT", {39 lines}, "QUOTES.DIF", Dif) -> "QUOTES.TXT: 39 lines -> QUOTES.DIF"
//   (..., Csv or Xlsx) -> "QUOTES.TXT: 39 lines -> QUOTES.csv, 1 line left out"
std::string reportText(const std::string& file, const Converted& converted,
                       const std::string& output, OutputFormat format);

// A capture's text between double quotes, as a terminal shows it safely:
// a quote or a backslash led by a backslash, any other byte that is no
// printable ASCII as \xHH.
//   1,234 -> "1,234"     0<ESC>/03/84 -> "0\x1B/03/84"
std::string quoted(std::string_view text);

// Why a capture that holds no trading day fails, or is skipped in a walk.
inline constexpr std::string_view kNoTradingDay = "no data line";

// The failure of a FILE that holds no trading day, with what the
// dialogue's reading (--records) made of its LFs where it met any.
//   "EMPTY.TXT" -> "EMPTY.TXT: no data line"
//   "lf.TXT" (LF line ends, --records) ->
//     "lf.TXT: no data line; the dialogue's reading (--records) takes LF alone as no line end"
std::string noTradingDayText(const std::string& file, const Converted& converted);

// The line of a walked file skipped for it, and the count of them at the
// end of the call.
//   "many/README" -> "many/README: skipped: no data line"
//   12 -> "12 files skipped: no data line";  1 -> "1 file skipped: no data line"
std::string skippedText(const std::string& file);
std::string skippedCountText(long skipped);

// The failure of a capture that --strict refuses (CaptureCounts::linesLost).
//   -> "Q.TXT: 12 lines, 3 lines left out (first: line 6), 2 damaged (first: line 8, Volume
//       \"1,234\"); not converted (--strict)"
std::string strictFailureText(const std::string& file, const Converted& converted);

// The line of a FILE read into a table of several (-o with several FILEs):
// what was read, which the table's own line follows (tableText, or its
// failure).
//   ("QUOTES.TXT", {39 lines}, Dif) -> "QUOTES.TXT: 39 lines read"
//   (..., Csv or Xlsx) -> "QUOTES.TXT: 39 lines read, 1 line left out"
std::string readText(const std::string& file, const Converted& converted, OutputFormat format);

// The line of a table of several FILEs that was written.
//   (68, "all.csv") -> "68 rows -> all.csv"
std::string tableText(long rows, const std::string& output);

// The note of workers asked for that the host did not make: the work goes
// on with those it made, or on the calling thread alone.
//   (1, 4, EAGAIN) -> "only 1 of 4 workers could be started: Resource temporarily unavailable"
//   (0, 4, EAGAIN) -> "no worker could be started: Resource temporarily unavailable; one FILE
//                      after another"
std::string workersNote(std::size_t made, int asked, int refusal);

// The failure of a FILE with --records that has more lines than the
// dialogue reads: what was written, and that the rest was not read.
//   -> "YEAR.TXT: 250 lines -> YEAR.DIF; lines after 250 not read"
std::string linesNotReadText(const std::string& file, const Converted& converted,
                             const std::string& output);

// The failure of a table (merged, or a history) that no FILE gave a row.
//   "all.csv" -> "all.csv: no rows from any FILE; not written"
std::string noRowsText(const std::string& output);

// Whether a run-time error is a workbook's sheet that is full (a workbook
// raises 9 for nothing else).
bool isSheetFull(const runtime::Error& error);

// The line of a run-time error in the converter's own work on a file (a
// workbook, a table), naming it first: as runtime::errorLine says it, but
// for a workbook's sheet that is full, which is said as the limit it is (a
// workbook raises 9 for nothing else).
//   ("big.TXT", Error{9})          -> "big.TXT: a sheet holds at most 1,048,576 rows"
//   ("all.csv", Error{61, ENOSPC}) -> "all.csv: No space left on device"
std::string errorText(const std::string& name, const runtime::Error& error);

// What a workbook's sheet limit is, for NAME: a capture or a history whose
// rows would pass it.
//   sheetLimitText("big.TXT") -> "big.TXT: a sheet holds at most 1,048,576 rows"
std::string sheetLimitText(const std::string& name);

// The refusal of an output that is its FILE.
//   ("a.TXT", "a.TXT") -> "a.TXT: a.TXT is the quote file itself"
std::string isTheInput(const std::string& file, const std::string& output);
// The refusal of an output that is a FILE of the call (its own, or another
// one, under any name).
//   ("a.TXT", "a.csv", "b.TXT") -> "a.TXT: a.csv is the quote file b.TXT"
//   ("a.TXT", "L.DIF", "a.TXT") -> "a.TXT: L.DIF is the quote file itself"
std::string isAnInput(const std::string& file, const std::string& output, const std::string& input);

// The refusal of a table of several FILEs that is one of them.
//   ("all.csv", "b.TXT") -> "all.csv is the quote file b.TXT; not written"
std::string tableIsAnInput(const std::string& output, const std::string& input);

// The refusal of an output that an earlier FILE of the call was converted to.
//   ("b.TXT", "all.DIF", "a.TXT") -> "b.TXT: all.DIF is already written, from a.TXT"
std::string alreadyWritten(const std::string& file, const std::string& output,
                           const std::string& earlier);

// The last line of a call of several FILEs.
//   (4, 68, 2) -> "4 files, 68 rows, 2 failed"
std::string summaryText(long files, long rows, int failed);

}  // namespace converter
