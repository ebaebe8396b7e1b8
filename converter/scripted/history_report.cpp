/*
 * Words the lines that a history, a database load and a listing report, as strings without the
 * program's name or a line end, and prints nothing itself. What was read of a capture is first
 * flattened into a CaptureRead, from which the history and load lines are put together out of
 * shared pieces. Pieces that follow others bring their own leading comma, so one with nothing to
 * say can be empty. The listing has two forms, sentences and CSV rows, and in both a date key of 0
 * means that there is no date.
 */
#include "converter/scripted/history_report.h"

#include "converter/scripted/report.h"
#include "converter/writers/csv_writer.h"
#include "runtime/text/shown_name.h"

namespace converter {
namespace {

// Both callers turn a key of 0 away before they come here.
std::string isoOfKey(int key) {
  return isoDate(dateOfKey(key));
}

// "IBM, 1984-01-03 to 1984-12-31, 252 days" or "IBM, 0 days".
std::string rangeText(int first, int last, long days) {
  std::string text;
  // The first key alone decides, so whoever sets it must set the last one too.
  if (first != 0) text += ", " + isoOfKey(first) + " to " + isoOfKey(last);
  return text + ", " + countOf(days, "day", "days");
}

std::string twiceText(long twice) {
  return twice == 0 ? std::string() : ", " + countOf(twice, "day", "days") + " twice";
}

// Bare digits, unlike the counts in the sentences, which go through the grouping helpers.
std::string countField(long count) {
  return std::to_string(count);
}

std::string dateField(int key) {
  return key == 0 ? std::string() : isoOfKey(key);
}

}  // namespace

// The days come from the captured series, not from the count of trading lines, so a date on two
// lines is one day. A capture without a series counts as 0 days.
CaptureRead captureReadOf(const std::string& file, const CapturedFile& captured) {
  return {.file = file,
          .lineCount = captured.converted.lineCount,
          .days = captured.days ? static_cast<long>(captured.days->dayCount()) : 0,
          .counts = captured.converted.counts,
          .invalidDates = captured.invalidDates,
          .firstInvalidDate = captured.firstInvalidDate,
          .firstInvalidText = captured.firstInvalidText};
}

std::string invalidDatesText(const CaptureRead& read) {
  if (read.invalidDates == 0) return {};
  return ", " + countOf(read.invalidDates, "invalid date", "invalid dates") +
         " left out (first: line " + std::to_string(read.firstInvalidDate) + ", " +
         quoted(read.firstInvalidText) + ")";
}

namespace {

// "A.TXT: 39 lines, 35 days"
std::string readText(const CaptureRead& read) {
  return runtime::shownName(read.file) + ": " + countOfLines(read.lineCount) + ", " +
         countOf(read.days, "day", "days");
}

// What the capture left out: its lines, and its days of no valid date.
std::string lostText(const CaptureRead& read) {
  return leftOutText(read.counts) + invalidDatesText(read);
}

}  // namespace

std::string historyCaptureText(const CaptureRead& read) {
  return readText(read) + lostText(read);
}

std::string strictInvalidDatesText(const CaptureRead& read) {
  return historyCaptureText(read) + "; not converted (--strict)";
}

std::string loadedCaptureText(const CaptureRead& read, const std::string& database,
                              const CaptureLoad& load) {
  std::string text = readText(read) + " -> " + runtime::shownName(database) + ": " +
                     groupedCount(load.newDays) + " added, " + groupedCount(load.sameDays) +
                     " same, " + groupedCount(load.replacedDays) + " replaced";
  // Added, same and replaced are told even when 0; kept days only when there are some.
  if (load.keptDays != 0) text += ", " + groupedCount(load.keptDays) + " kept";
  return text + lostText(read);
}

std::string listingSummaryText(long files, long days, int failed) {
  return countOf(files, "file", "files") + ", " + countOf(days, "day", "days") + ", " +
         groupedCount(failed) + " failed";
}

std::string historySummaryText(long files, long rows, long disagreements, int failed) {
  return countOf(files, "file", "files") + ", " + countOf(rows, "row", "rows") + ", " +
         countOf(disagreements, "disagreement", "disagreements") + ", " + groupedCount(failed) +
         " failed";
}

// Five neighbouring parameters are of type long, so the compiler does not notice two of them
// swapped in a call.
std::string loadSummaryText(long files, long added, long replaced, long disagreements, long skipped,
                            int failed) {
  return countOf(files, "file", "files") + ", " + countOf(added, "day", "days") + " added, " +
         groupedCount(replaced) + " replaced, " +
         countOf(disagreements, "disagreement", "disagreements") + ", " + groupedCount(skipped) +
         " skipped, " + groupedCount(failed) + " failed";
}

std::string strictDisagreementText(const std::string& output, long disagreements, bool database) {
  return runtime::shownName(output) + (database ? ": nothing loaded: " : ": not written: ") +
         countOf(disagreements, "disagreement", "disagreements") + " (--strict)";
}

std::string listedCaptureText(const ListedCapture& capture) {
  const CaptureCounts& counts = capture.counts;
  std::string text = runtime::shownName(capture.path) + ": " + capture.symbol +
                     rangeText(capture.first, capture.last, capture.days) + leftOutText(counts);
  // Only the number of invalid dates is told here, without the first line that invalidDatesText
  // adds.
  if (capture.invalidDates != 0) {
    text += ", " + countOf(capture.invalidDates, "invalid date", "invalid dates");
  }
  return text + twiceText(capture.twice);
}

std::string listedSymbolText(const ListedSymbol& symbol) {
  return symbol.symbol + ": " + countOf(symbol.captures, "capture", "captures") +
         rangeText(symbol.first, symbol.last, symbol.days) + ", " +
         groupedCount(symbol.inMoreThanOne) + " in more than one capture";
}

// The fields must follow the listing's CSV header. The three commas after the days leave Captures
// and InMoreThanOne empty, as they apply to a symbol only.
std::string listedCaptureRow(const ListedCapture& capture) {
  return "capture," + csvField(capture.path) + "," + csvField(capture.symbol) + "," +
         dateField(capture.first) + "," + dateField(capture.last) + "," + countField(capture.days) +
         ",,," + countField(capture.counts.leftOut) + "," + countField(capture.counts.damaged) +
         "," + countField(capture.invalidDates) + "," + countField(capture.twice);
}

// The double comma is the empty Path, which keeps the later fields under the same headings as in a
// capture's row.
std::string listedSymbolRow(const ListedSymbol& symbol) {
  return "symbol,," + csvField(symbol.symbol) + "," + dateField(symbol.first) + "," +
         dateField(symbol.last) + "," + countField(symbol.days) + "," +
         countField(symbol.captures) + "," + countField(symbol.inMoreThanOne) + "," +
         countField(symbol.leftOut) + "," + countField(symbol.damaged) + "," +
         countField(symbol.invalidDates) + "," + countField(symbol.twice);
}

}  // namespace converter
