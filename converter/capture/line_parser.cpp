#include "converter/capture/line_parser.h"

#include <algorithm>
#include <bit>
#include <cstdint>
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

// Compared exactly, all four characters (no two rows alike).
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

// The four characters of an ending as one word, the first in the low byte.
constexpr std::uint32_t wordOf(const char* four) {
  std::uint32_t word = 0;
  for (std::size_t i = kFractionWidth; i-- > 0;) {
    word = word << 8 | static_cast<unsigned char>(four[i]);
  }
  return word;
}

// Each ending of the table has a place of its own among eight, which a
// multiplying hash of its word gives, so that one comparison tells whether
// four characters are an ending and which: the table rows by their places.
constexpr std::uint32_t kFractionHash = 0xA44684F1;
constexpr int kFractionPlaceBits = 3;
constexpr std::size_t placeOf(std::uint32_t word) {
  return (word * kFractionHash) >> (32 - kFractionPlaceBits);
}
// How many characters of a decimal its number keeps: without trailing
// zeros, and without the point when no digit is left.
//   ".125" -> 4;  ".250" -> 3;  ".500" -> 2;  ".000" -> 0
constexpr std::uint8_t keptOf(std::string_view decimal) {
  std::size_t kept = decimal.size();
  while (kept > 1 && decimal[kept - 1] == '0') --kept;
  return static_cast<std::uint8_t>(kept == 1 ? 0 : kept);
}

struct FractionPlace {
  std::uint32_t eighths = 0;
  std::string_view decimal;
  std::uint8_t kept = 0;
};
constexpr std::array<FractionPlace, std::size_t{1} << kFractionPlaceBits> kFractionPlaces = [] {
  std::array<FractionPlace, std::size_t{1} << kFractionPlaceBits> places{};
  for (const FractionRow& row : kFractionTable) {
    places[placeOf(wordOf(row.eighths.data()))] = {wordOf(row.eighths.data()), row.decimal,
                                                   keptOf(row.decimal)};
  }
  return places;
}();
static_assert(std::all_of(kFractionTable.begin(), kFractionTable.end(), [](const FractionRow& row) {
  return kFractionPlaces[placeOf(wordOf(row.eighths.data()))].eighths == wordOf(row.eighths.data());
}));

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

// What rewriteFraction does to a field at `field` of `size` characters, in
// place: the field's new length; `kept` the characters of the decimal
// written that its number keeps (keptOf), or kNoEighths.
std::size_t rewriteFractionAt(char* field, std::size_t size, std::uint8_t& kept) {
  kept = kNoEighths;
  if (size < kFractionWidth) return size;
  char* const ending = field + size - kFractionWidth;
  const std::uint32_t word = wordOf(ending);
  const FractionPlace& place = kFractionPlaces[placeOf(word)];
  if (place.eighths != word) return size - kFractionWidth;
  kept = place.kept;
  // Four characters for four: the field keeps its length.
  std::memcpy(ending, place.decimal.data(), kFractionWidth);
  return size;
}

}  // namespace

RowView cutFields(std::string_view line) {
  RowView row;
  for (std::size_t f = 0; f < row.size(); ++f) {
    row[f] = columns(line, kFieldStart[f], kFieldWidth);
  }
  return row;
}

bool hasDecimalPoint(std::string_view firstPrice) {
  // Positions 4 to 9 of the field, as far as the field reaches: a few
  // characters, looked at with no call; in a field of ten (most are), as
  // the bytes 2 to 7 of the word of positions 2 to 9, the first in the
  // lowest byte, a byte of the point being one that is zero once the point
  // is taken away.
  if constexpr (std::endian::native == std::endian::little) {
    if (firstPrice.size() == kFieldWidth) {
      std::uint64_t word;
      std::memcpy(&word, firstPrice.data() + 1, sizeof word);
      constexpr std::uint64_t kLow = 0x7F7F7F7F7F7F7F7F;
      constexpr std::uint64_t kPositions4To9 = 0x8080808080800000;  // bytes 2 to 7
      const std::uint64_t points = word ^ (0x0101010101010101 * '.');
      // A byte's top bit set where it is not zero, with no carry between
      // bytes.
      const std::uint64_t others = ((points & kLow) + kLow) | points;
      return (~others & kPositions4To9) != 0;
    }
  }
  const std::size_t end = std::min<std::size_t>(firstPrice.size(), 9);
  for (std::size_t at = 3; at < end; ++at) {
    if (firstPrice[at] == '.') return true;
  }
  return false;
}

void rewriteFraction(std::string& priceField) {
  std::uint8_t kept = kNoEighths;
  priceField.resize(rewriteFractionAt(priceField.data(), priceField.size(), kept));
}

void LineCells::fillData(std::string_view line, std::string_view textMarker) {
  static_assert(kFieldCount == 5);
  // The date behind the marker, then the four other fields one after the
  // other; each cell a view of its part, its fraction rewritten there.
  const std::size_t marker = textMarker.size();
  const std::size_t room = marker + kFieldCount * kFieldWidth;
  if (data_.size() < room) data_.resize(room);
  char* const out = data_.data();
  if (marker == 1) {
    out[0] = textMarker.front();
  } else if (marker != 0) {
    std::memcpy(out, textMarker.data(), marker);
  }
  char* const rest = out + marker + kFieldWidth;
  // A line that reaches the last column of its fields (most do) gives each
  // its full width: columns 1-10, then 9-48 in one piece.
  constexpr std::size_t kFullLine = kFieldStart[kFieldCount - 1] - 1 + kFieldWidth;
  std::array<std::size_t, kFieldCount> sizes;
  if (line.size() >= kFullLine) {
    std::memcpy(out + marker, line.data(), kFieldWidth);
    std::memcpy(rest, line.data() + kFieldStart[1] - 1, kFullLine - (kFieldStart[1] - 1));
    sizes.fill(kFieldWidth);
  } else {
    for (std::size_t f = 0; f < kFieldCount; ++f) {
      const std::string_view field = columns(line, kFieldStart[f], kFieldWidth);
      sizes[f] = field.size();
      if (!field.empty()) {
        std::memcpy(f == 0 ? out + marker : rest + (f - 1) * kFieldWidth, field.data(),
                    field.size());
      }
    }
  }
  cells_[0] = std::string_view(out, marker + sizes[0]);
  for (std::size_t f = 1; f < kFieldCount; ++f) {
    cells_[f] = std::string_view(rest + (f - 1) * kFieldWidth, sizes[f]);
  }
  eighths_.fill(kNoEighths);
  if (hasDecimalPoint(cells_[1])) return;
  for (std::size_t price = 1; price <= 3; ++price) {
    char* const field = rest + (price - 1) * kFieldWidth;
    cells_[price] =
        std::string_view(field, rewriteFractionAt(field, sizes[price], eighths_[price - 1]));
  }
}

std::string_view LineCells::fill(std::string_view line, int lineNumber,
                                 std::string_view textMarker) {
  // A tab past the last expanded position stays, so a line with no tab
  // before it is its own expansion.
  std::string_view text = line;
  if (std::memchr(line.data(), '\t', std::min(line.size(), kLastExpandedTab)) != nullptr) {
    expanded_.assign(line);
    expandTabs(expanded_);
    text = expanded_;
  }
  const bool headerLine = lineNumber <= kHeaderLineCount;
  text = text.substr(0, headerLine ? kHeaderWidth : kDataWidth);
  if (!headerLine) {
    fillData(text, textMarker);
    return text;
  }
  cells_ = {};
  eighths_.fill(kNoEighths);
  if (lineNumber != kEmptyHeaderLine) {
    header_.assign(text);
    cells_[0] = header_;
  }
  return text;
}

}  // namespace converter
