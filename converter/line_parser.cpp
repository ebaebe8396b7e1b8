#include "converter/line_parser.h"

#include <algorithm>
#include <cstring>
#include <utility>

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
// What rewriteFraction looks at first.
static_assert(std::all_of(kFractionTable.begin(), kFractionTable.end(),
                          [](const FractionRow& row) { return row.eighths.front() == ' '; }));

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

namespace {

// The five fields of the line, each made in one piece, the first behind
// the marker.
Row fieldsOf(std::string_view line, std::string_view dateMarker) {
  static_assert(kFieldCount == 5);
  // A line that reaches the last column of its fields (most do) gives each
  // its full width, copied by a size known here.
  constexpr std::size_t kFullLine = kFieldStart[kFieldCount - 1] - 1 + kFieldWidth;
  if (line.size() >= kFullLine && dateMarker.size() == 1) {
    const auto field = [line](std::size_t f) {
      return std::string(line.data() + kFieldStart[f] - 1, kFieldWidth);
    };
    char first[1 + kFieldWidth];
    first[0] = dateMarker.front();
    std::memcpy(first + 1, line.data(), kFieldWidth);
    return {std::string(first, sizeof first), field(1), field(2), field(3), field(4)};
  }
  const auto field = [line](std::size_t f) {
    return std::string(columns(line, kFieldStart[f], kFieldWidth));
  };
  const std::string_view date = columns(line, kFieldStart[0], kFieldWidth);
  std::string first(dateMarker.size() + date.size(), ' ');
  std::copy(date.begin(), date.end(),
            std::copy(dateMarker.begin(), dateMarker.end(), first.begin()));
  return {std::move(first), field(1), field(2), field(3), field(4)};
}

}  // namespace

Row cutFields(std::string_view line) {
  return fieldsOf(line, {});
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
  // Every ending of the table begins with a blank.
  const auto match =
      ending.front() != ' '
          ? kFractionTable.end()
          : std::find_if(kFractionTable.begin(), kFractionTable.end(), [&](const FractionRow& row) {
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
  Row row = fieldsOf(cutDataLine, textMarker);
  if (!hasDecimalPoint(row[1])) {
    for (std::size_t price = 1; price <= 3; ++price) rewriteFraction(row[price]);
  }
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
