#include "converter/scripted/report.h"

namespace converter {

std::string countOf(long count, std::string_view one, std::string_view many) {
  return groupedCount(count) + " " + std::string(count == 1 ? one : many);
}

std::string countOfLines(long count) {
  return countOf(count, "line", "lines");
}
std::string reportText(const std::string& file, const Converted& converted,
                       const std::string& output, OutputFormat format) {
  std::string text = file + ": " + countOfLines(converted.lineCount) + " -> " + output;
  if (format == OutputFormat::Csv) {
    text += ", " + countOfLines(converted.leftOut) + " left out";
    if (converted.firstDated != 0) {
      text += " (first: line " + std::to_string(converted.firstDated) + ")";
    }
  }
  return text;
}

std::string noTradingDayText(const std::string& file) {
  return file + ": " + std::string(kNoTradingDay);
}

std::string skippedText(const std::string& file) {
  return file + ": skipped: " + std::string(kNoTradingDay);
}

std::string skippedCountText(long skipped) {
  return countOf(skipped, "file", "files") + " skipped: " + std::string(kNoTradingDay);
}

std::string isTheInput(const std::string& file, const std::string& output) {
  return file + ": " + output + " is the quote file itself";
}

std::string groupedCount(long count) {
  std::string digits = std::to_string(count < 0 ? -count : count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return count < 0 ? "-" + digits : digits;
}

std::string summaryText(long files, long rows, int failed) {
  return countOf(files, "file", "files") + ", " + countOf(rows, "row", "rows") + ", " +
         groupedCount(failed) + " failed";
}

}  // namespace converter
