// What a listing (--list) and a history (--history, --format sqlite) tell:
// the lines of a capture, of a symbol's total and of the call, and the
// listing's CSV table. The parts they share with the other runs' lines (a
// count, what a table left out) are report.h's.
#pragma once

#include <string>
#include <string_view>

#include "converter/history/quote_store.h"
#include "converter/scripted/captured_days.h"

namespace converter {

// What a capture read for a history came to, kept for its line.
struct CaptureRead {
  std::string file;
  int lineCount = 0;
  long days = 0;  // its days with a valid date, each date once
  CaptureCounts counts;
  // Its trading days whose date is no valid date (02/30/84), which no
  // history takes, and the first one's line and date text.
  long invalidDates = 0;
  int firstInvalidDate = 0;
  std::string firstInvalidText;
};
CaptureRead captureReadOf(const std::string& file, const CapturedFile& captured);

// The trading days of a capture whose date is no valid date; nothing when
// there is none.
//   {2, line 9, "02/30/84"} -> ", 2 invalid dates left out (first: line 9, \"02/30/84\")"
std::string invalidDatesText(const CaptureRead& read);

// The line of a capture a history took: its lines, its days (each date
// once), and what it left out.
//   -> "A.TXT: 39 lines, 35 days, 1 line left out (first: line 6)"
std::string historyCaptureText(const CaptureRead& read);

// The failure of a capture with --strict whose days with no valid date a
// history would leave out.
//   -> "B.TXT: 12 lines, 7 days, 1 invalid date left out (first: line 8, \"02/30/84\");
//       not converted (--strict)"
std::string strictInvalidDatesText(const CaptureRead& read);

// The line of a capture loaded into a database: what its days came to there.
//   -> "A.TXT: 39 lines, 35 days -> quotes.db: 20 added, 14 same, 1 replaced, 0 lines left out"
//   with days kept (--keep-existing) -> "... 14 same, 1 kept, 0 lines left out"
std::string loadedCaptureText(const CaptureRead& read, const std::string& database,
                              const CaptureLoad& load);

// The last line of a listing, which writes no rows: the days the FILEs hold.
//   (4, 24, 0) -> "4 files, 24 days, 0 failed"
std::string listingSummaryText(long files, long days, int failed);

// The last line of a history, and of a load.
//   (12, 3012, 2, 0) -> "12 files, 3,012 rows, 2 disagreements, 0 failed"
//   (12, 500, 1, 2, 1, 0) -> "12 files, 500 days added, 1 replaced, 2 disagreements, 1 skipped,
//                             0 failed"
std::string historySummaryText(long files, long rows, long disagreements, int failed);
std::string loadSummaryText(long files, long added, long replaced, long disagreements, long skipped,
                            int failed);

// The failure of a history or a load that --strict refuses for its
// disagreements.
//   ("all.csv", 2) -> "all.csv: not written: 2 disagreements (--strict)"
//   ("quotes.db", 1, database) -> "quotes.db: nothing loaded: 1 disagreement (--strict)"
std::string strictDisagreementText(const std::string& output, long disagreements, bool database);

// What a listing tells of a capture, and of a symbol's captures.
struct ListedCapture {
  std::string path;
  std::string symbol;
  int first = 0;  // dateKey; 0: no dated day
  int last = 0;
  long days = 0;
  CaptureCounts counts;
  long invalidDates = 0;
  long twice = 0;  // the lines whose date an earlier line of the capture had
};
struct ListedSymbol {
  std::string symbol;
  long captures = 0;
  int first = 0;
  int last = 0;
  long days = 0;           // its dates, each once
  long inMoreThanOne = 0;  // its dates that more than one capture has
  long leftOut = 0;        // the sums of its captures'
  long damaged = 0;
  long invalidDates = 0;
  long twice = 0;
};

// The listing as text: a line a capture, then, after a blank line, a line a
// symbol.
//   -> "1984/IBM.TXT: IBM, 1984-01-03 to 1984-12-31, 252 days, 1 line left out (first: line 6),
//       1 day twice"
//   -> "IBM: 12 captures, 1984-01-03 to 1995-12-29, 3,012 days, 40 in more than one capture"
std::string listedCaptureText(const ListedCapture& capture);
std::string listedSymbolText(const ListedSymbol& symbol);

// The listing as one CSV table for scripts: a row a capture (Kind
// "capture"), then a row a symbol (Kind "symbol", no Path; its counts the
// sums of its captures'). A field that does not apply is empty. Dates are
// ISO; a capture with no dated day has none.
//   Kind,Path,Symbol,First,Last,Days,Captures,InMoreThanOne,LeftOut,Damaged,InvalidDates,Twice
//   capture,1984/IBM.TXT,IBM,1984-01-03,1984-12-31,252,,,1,0,0,1
//   symbol,,IBM,1984-01-03,1995-12-29,3012,12,40,5,1,0,3
inline constexpr std::string_view kListingCsvHeader =
    "Kind,Path,Symbol,First,Last,Days,Captures,InMoreThanOne,LeftOut,Damaged,InvalidDates,Twice";
std::string listedCaptureRow(const ListedCapture& capture);
std::string listedSymbolRow(const ListedSymbol& symbol);

}  // namespace converter
