/*
 * Words the lines a conversion reports. The functions return strings and print nothing, and they
 * add no line end of their own, so the caller decides where a line goes. File names pass through
 * runtime::shownName, and counts of lines, rows and files through countOf, which groups the
 * thousands and picks the noun. Facts that several lines share, such as what was left out, come
 * from helpers that return a ready tail with its own leading comma or semicolon, or nothing, so
 * callers append them without a test.
 */
#include "converter/scripted/report.h"

#include <cstring>

#include "converter/writers/xlsx_writer.h"
#include "runtime/scripted/scripted_host.h"
#include "runtime/text/shown_name.h"

namespace converter {

std::string countOf(long count, std::string_view one, std::string_view many) {
  // Zero takes the plural, as in "0 rows".
  return groupedCount(count) + " " + std::string(count == 1 ? one : many);
}

std::string countOfLines(long count) {
  return countOf(count, "line", "lines");
}

// Works byte by byte, so a character of several UTF-8 bytes becomes several escapes: the two bytes
// C3 A9 come out as \xC3\xA9.
std::string quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (const char c : text) {
    // Where char is signed, a byte above 0x7F would be negative, and its shifted value would index
    // kHex before its start.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte > 0x7E) {
      out += "\\x";
      // The high four bits come first: 0x1B gives 1, then B.
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

namespace {

// The parenthesis is left open on purpose: the caller closes it, after adding the damaged figure's
// name and text where there is one.
std::string firstLine(int number) {
  return " (first: line " + std::to_string(number);
}

}  // namespace

std::string leftOutText(const CaptureCounts& counts) {
  // This count is told even when it is 0, so the result is never empty, unlike partialText's.
  std::string text = ", " + countOfLines(counts.leftOut) + " left out";
  // Line numbers start at 1 here; 0 means that no line with text was left out, and the parenthesis
  // is dropped.
  if (counts.firstLeftOut != 0) text += firstLine(counts.firstLeftOut) + ")";
  if (counts.damaged != 0) {
    // The damaged fields, damagedFigure as an index among them, are read only when the count is
    // not 0. An empty text is told as the word blank, since a pair of quotes with nothing between
    // them is easily overlooked.
    text += ", " + groupedCount(counts.damaged) + " damaged" + firstLine(counts.firstDamaged) +
            ", " + std::string(kFigureNames[counts.damagedFigure]) + " " +
            (counts.damagedText.empty() ? "blank" : quoted(counts.damagedText)) + ")";
  }
  return text;
}

std::string partialText(const CaptureCounts& counts) {
  if (counts.partialFigures == 0) return {};
  return ", " + countOf(counts.partialFigures, "figure", "figures") + " read only in part" +
         firstLine(counts.firstPartial) + ")";
}

namespace {

// What a FILE's line says after its count of lines: what a table left out,
// what a DIF file read only in part.
std::string countsText(const Converted& converted, OutputFormat format) {
  return format == OutputFormat::Dif ? partialText(converted.counts)
                                     : leftOutText(converted.counts);
}

// What the dialogue's reading (--records) made of a capture's LFs.
std::string lineFeedText(const Converted& converted) {
  if (!converted.lineFeedsInLines) return {};
  return "; the dialogue's reading (--records) takes LF alone as no line end";
}

}  // namespace

std::string reportText(const std::string& file, const Converted& converted,
                       const std::string& output, OutputFormat format) {
  return runtime::shownName(file) + ": " + countOfLines(converted.lineCount) + " -> " +
         runtime::shownName(output) + countsText(converted, format) + lineFeedText(converted);
}

std::string linesNotReadText(const std::string& file, const Converted& converted,
                             const std::string& output) {
  // The count appears twice, grouped as a quantity but plain as a line number: 2500 lines give
  // "2,500 lines" and then "lines after 2500".
  return runtime::shownName(file) + ": " + countOfLines(converted.lineCount) + " -> " +
         runtime::shownName(output) + "; lines after " + std::to_string(converted.lineCount) +
         " not read";
}

std::string noRowsText(const std::string& output) {
  return runtime::shownName(output) + ": no rows from any FILE; not written";
}

bool isSheetFull(const runtime::Error& error) {
  // The code alone is not enough: an error that also carries a host error is left to
  // runtime::errorLine.
  return error.code() == runtime::ErrorCode::SubscriptOutOfRange && error.hostError() == 0;
}

std::string readText(const std::string& file, const Converted& converted, OutputFormat format) {
  return runtime::shownName(file) + ": " + countOfLines(converted.lineCount) + " read" +
         countsText(converted, format);
}

std::string tableText(long rows, const std::string& output) {
  return countOf(rows, "row", "rows") + " -> " + runtime::shownName(output);
}

std::string workersNote(std::size_t made, int asked, int refusal) {
  // Copied into a string at once, because a later strerror call may overwrite the text it points
  // to.
  const std::string reason = std::strerror(refusal);
  if (made == 0) return "no worker could be started: " + reason + "; one FILE after another";
  return "only " + std::to_string(made) + " of " + std::to_string(asked) +
         " workers could be started: " + reason;
}

std::string sheetLimitText(const std::string& name) {
  return runtime::shownName(name) + ": a sheet holds at most " + groupedCount(kRowsPerSheet) +
         " rows";
}

std::string errorText(const std::string& name, const runtime::Error& error) {
  // Tested first, since errorLine would word a full sheet as a general run-time error.
  if (isSheetFull(error)) return sheetLimitText(name);
  return runtime::errorLine(name, error);
}

std::string strictFailureText(const std::string& file, const Converted& converted) {
  // Calls leftOutText directly, not countsText, so a DIF conversion refused by --strict also tells
  // the lines left out.
  return runtime::shownName(file) + ": " + countOfLines(converted.lineCount) +
         leftOutText(converted.counts) + "; not converted (--strict)";
}

std::string noTradingDayText(const std::string& file, const Converted& converted) {
  return runtime::shownName(file) + ": " + std::string(kNoTradingDay) + lineFeedText(converted);
}

std::string skippedText(const std::string& file) {
  return runtime::shownName(file) + ": skipped: " + std::string(kNoTradingDay);
}

std::string skippedCountText(long skipped) {
  return countOf(skipped, "file", "files") + " skipped: " + std::string(kNoTradingDay);
}

std::string isTheInput(const std::string& file, const std::string& output) {
  return runtime::shownName(file) + ": " + runtime::shownName(output) + " is the quote file itself";
}

std::string isAnInput(const std::string& file, const std::string& output,
                      const std::string& input) {
  // Compares the names as spelled. The same file under another spelling gets the longer line,
  // which names both.
  if (input == file) return isTheInput(file, output);
  return runtime::shownName(file) + ": " + runtime::shownName(output) + " is the quote file " +
         runtime::shownName(input);
}

std::string tableIsAnInput(const std::string& output, const std::string& input) {
  return runtime::shownName(output) + " is the quote file " + runtime::shownName(input) +
         "; not written";
}

std::string alreadyWritten(const std::string& file, const std::string& output,
                           const std::string& earlier) {
  return runtime::shownName(file) + ": " + runtime::shownName(output) +
         " is already written, from " + runtime::shownName(earlier);
}

// The failures are told even when there are none, as "0 failed"; the word has no plural, so
// countOf is not needed.
std::string summaryText(long files, long rows, int failed) {
  return countOf(files, "file", "files") + ", " + countOf(rows, "row", "rows") + ", " +
         groupedCount(failed) + " failed";
}

}  // namespace converter
