#include "converter/line_parser.h"

#include <algorithm>

namespace converter {
namespace {

// The tab stops of a quote line: every eighth column from 9 to 49. A tab at
// 49 or later has no stop ahead of it inside the useful width and stays.
constexpr std::array<std::size_t, 6> kTabStops{9, 17, 25, 33, 41, 49};
constexpr std::size_t kLastExpandedTab = 48;

struct FractionRow {
  std::string_view eighths;
  std::string_view decimal;
};

// Compared exactly, all four characters, first match wins.
constexpr std::array<FractionRow, 8> kFractionTable{{
    {" 1/8", ".125"},
    {" 1/4", ".250"},
    {" 3/8", ".375"},
    {" 1/2", ".500"},
    {" 5/8", ".625"},
    {" 3/4", ".750"},
    {" 7/8", ".875"},
    {"    ", ".000"},
}};
constexpr std::size_t kFractionWidth = 4;

// 1-based first column of each field.
constexpr std::array<std::size_t, kFieldCount> kFieldStart{1, 9, 19, 29, 39};

std::string_view columns(std::string_view line, std::size_t first, std::size_t count) {
  if (first > line.size()) return {};
  return line.substr(first - 1, count);
}

}  // namespace

void expandTab(std::string& line, std::size_t position) {
  if (position < 1 || position > kLastExpandedTab || position > line.size()) return;
  const auto stop = *std::find_if(kTabStops.begin(), kTabStops.end(),
                                  [position](std::size_t s) { return s > position; });
  line.replace(position - 1, 1, stop - position, ' ');
}

void expandTabs(std::string& line) {
  // From tab to tab: the blanks a tab becomes are no tabs, so the scan goes
  // on behind the tab's position.
  const std::size_t lengthBefore = line.size();
  for (std::size_t at = line.find('\t'); at < lengthBefore; at = line.find('\t', at + 1)) {
    expandTab(line, at + 1);
  }
}

void cutLine(std::string& line, bool headerLine) {
  const std::size_t width = headerLine ? kHeaderWidth : kDataWidth;
  if (line.size() > width) line.resize(width);
}

Row cutFields(std::string_view line) {
  Row fields;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    fields[f].assign(columns(line, kFieldStart[f], kFieldWidth));
  }
  return fields;
}

bool hasDecimalPoint(std::string_view firstPrice) {
  // Positions 4 to 9 of the field, as far as the field reaches.
  if (firstPrice.size() < 4) return false;
  return firstPrice.substr(3, 6).find('.') != std::string_view::npos;
}

void rewriteFraction(std::string& priceField) {
  if (priceField.size() < kFractionWidth) return;
  const std::string_view ending =
      std::string_view(priceField).substr(priceField.size() - kFractionWidth);
  const auto match =
      std::find_if(kFractionTable.begin(), kFractionTable.end(), [&](const FractionRow& row) {
        return std::equal(ending.begin(), ending.end(), row.eighths.begin());
      });
  if (match == kFractionTable.end()) {
    priceField.resize(priceField.size() - kFractionWidth);
  } else {
    // Four characters for four: the field keeps its length.
    std::copy(match->decimal.begin(), match->decimal.end(), priceField.end() - kFractionWidth);
  }
}

Row dataRow(std::string_view cutDataLine, std::string_view textMarker) {
  Row row = cutFields(cutDataLine);
  if (!hasDecimalPoint(row[1])) {
    for (std::size_t price = 1; price <= 3; ++price) rewriteFraction(row[price]);
  }
  row[0].insert(0, textMarker);
  return row;
}

Row rowOfLine(std::string& line, int lineNumber, std::string_view textMarker) {
  const bool headerLine = lineNumber <= kHeaderLineCount;
  expandTabs(line);
  cutLine(line, headerLine);
  if (!headerLine) return dataRow(line, textMarker);
  Row row;
  if (lineNumber != kEmptyHeaderLine) row[0] = line;
  return row;
}

}  // namespace converter
