// What a scripted conversion tells on standard error: a FILE's line, the
// summary line, and the counts they are made of.
#pragma once

#include <string>
#include <string_view>

#include "converter/scripted/file_job.h"
#include "converter/scripted/request.h"

namespace converter {

// A count with its thousands grouped, as the summary line writes it.
//   2418 -> "2,418";  999 -> "999";  1234567 -> "1,234,567"
std::string groupedCount(long count);

// "1 line", "2,418 lines": a count and the noun it counts.
std::string countOf(long count, std::string_view one, std::string_view many);
std::string countOfLines(long count);

// The line of a FILE that was converted, without the program's name.
//   ("QUOTES.TXT", {39 lines}, "QUOTES.DIF", Dif) -> "QUOTES.TXT: 39 lines -> QUOTES.DIF"
//   (..., Csv) -> "QUOTES.TXT: 39 lines -> QUOTES.csv, 0 lines left out"
std::string reportText(const std::string& file, const Converted& converted,
                       const std::string& output, OutputFormat format);

// Why a capture that holds no trading day fails, or is skipped in a walk.
inline constexpr std::string_view kNoTradingDay = "no data line";

// The failure of a FILE that holds no trading day.
//   "EMPTY.TXT" -> "EMPTY.TXT: no data line"
std::string noTradingDayText(const std::string& file);

// The line of a walked file skipped for it, and the count of them at the
// end of the call.
//   "many/README" -> "many/README: skipped: no data line"
//   12 -> "12 files skipped: no data line";  1 -> "1 file skipped: no data line"
std::string skippedText(const std::string& file);
std::string skippedCountText(long skipped);

// The refusal of an output that is its FILE.
//   ("a.TXT", "a.TXT") -> "a.TXT: a.TXT is the quote file itself"
std::string isTheInput(const std::string& file, const std::string& output);

// The last line of a call of several FILEs.
//   (4, 68, 2) -> "4 files, 68 rows, 2 failed"
std::string summaryText(long files, long rows, int failed);

}  // namespace converter
