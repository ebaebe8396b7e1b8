// The parsing of quote lines: tab expansion, the cut of a line to its useful
// width, the cut of a data line into five fields at fixed columns, and the
// rewriting of price fractions in eighths as decimals.
//
// Columns in the comments count from 1, as a quote file's layout is given:
//
//   columns  1-10  the date, padded with blanks        -> field 1 (behind the text marker)
//   columns  9-18  first price, last 4 columns eighths  -> field 2
//   columns 19-28  second price                         -> field 3
//   columns 29-38  third price                          -> field 4
//   columns 39-48  a fourth figure (the volume)         -> field 5, unchanged
//
// Columns 9 and 10 belong to the date field and to the first price field.
//
//   expandTabs("ab\tc\td")          -> "ab      c\td"   (the second tab was pushed
//                                                        beyond the scanned length)
//   rewriteFraction("    23 1/8")   -> "    23.125"
//   LineCells cells;
//   cells.fill("01/03/84    23 1/8    22 3/4    23        123456", 5, "\"");
//   cells.view() -> {"\"01/03/84  ", "    23.125", "    22.750", "    23.000", "    123456"}
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace converter {

inline constexpr int kFieldCount = 5;
// Lines 1 to 4 of a quote file are headers; later lines are data lines.
inline constexpr int kHeaderLineCount = 4;
// Of the header lines, line 2 is not carried into the table (its row stays
// empty); lines 1, 3 and 4 are, each as its first cell.
inline constexpr int kEmptyHeaderLine = 2;
// A header line keeps its first 60 characters, a data line its first 49
// (columns 1-48 hold the fields; a tab left in column 49 stays but lies in no field).
inline constexpr std::size_t kHeaderWidth = 60;
inline constexpr std::size_t kDataWidth = 49;
// The width of every field; a field near the end of a short line is shorter.
inline constexpr std::size_t kFieldWidth = 10;

// One row of the quote table as every writer takes it: its five cells, as
// views of texts kept elsewhere (the parser's buffers, the dialogue's text
// storage).
using RowView = std::array<std::string_view, kFieldCount>;

// What the rewrite of the eighths made of each of a line's three prices
// (LineCells::eighths), kNoEighths where it wrote no decimal.
inline constexpr std::uint8_t kNoEighths = 0xFF;
using PriceEighths = std::array<std::uint8_t, 3>;

// Replaces the tab at 1-based position `position` of the line by blanks up to
// the next of the stops 9, 17, 25, 33, 41, 49, so that the character behind
// it lands on that stop. A tab at position 49 or later stays a tab.
//   expandTab("\tX", 1) -> "        X";  expandTab("1234567\tX", 8) -> "1234567 X"
void expandTab(std::string& line, std::size_t position);

// Scans positions 1 to the line's length before any expansion and expands
// every tab found there. Inserted blanks are scanned like other characters;
// a tab pushed beyond the original length is not scanned and stays.
//   "ab\tc\td" (6 characters) -> "ab" + 6 blanks + "c\td" (11 characters)
void expandTabs(std::string& line);

// Keeps the first kHeaderWidth (header) or kDataWidth (data) characters.
void cutLine(std::string& line, bool headerLine);

// The five fields of a cut data line, each the columns that exist (views of
// the line): date 1-10, prices 9-18, 19-28, 29-38, fourth figure 39-48.
//   cutFields("01/03/84    23") -> {"01/03/84  ", "    23", "", "", ""}
RowView cutFields(std::string_view line);

// Whether positions 4 to 9 of the first price field (line columns 12 to 17)
// hold a point: such a line gives its prices as decimals already.
//   hasDecimalPoint("  23.125  ") -> true;  hasDecimalPoint("    23 1/8") -> false
bool hasDecimalPoint(std::string_view firstPrice);

// Rewrites the last four characters of a price field by the fraction table
// (" 1/8" -> ".125" ... " 7/8" -> ".875", four blanks -> ".000"); when none
// matches, the four characters are dropped. A field shorter than four
// characters cannot hold a fraction part and is left as it is.
//   "    23 1/8" -> "    23.125";  "    23    " -> "    23.000";
//   "    23 1/3" -> "    23";      " 1/2" -> ".500";  "23" -> "23"
void rewriteFraction(std::string& priceField);

// The cells of one line kept in buffers of their own, as views of them: what
// a reader that converts line after line fills anew for each line, with no
// allocation once the buffers have grown; the line itself is left as it is.
// A header line (1 to 4) gives its expanded and cut text as the first cell
// (line 2 an empty row); a data line gives the text marker and the date,
// the three prices (fractions rewritten unless the first price has a
// point), and the fourth figure.
//   LineCells cells;
//   cells.fill("01/03/84    23 1/8", 5, "\"");
//   cells.view() -> {"\"01/03/84  ", "    23.125", "", "", ""}
class LineCells {
 public:
  LineCells() = default;
  // The views are of the buffers of this one.
  LineCells(const LineCells&) = delete;
  LineCells& operator=(const LineCells&) = delete;

  // The cells of line `lineNumber` (1-based), and the line as they were
  // cut from it, its tabs expanded (a view of the line or of this one's
  // buffer, good while the line is and until the next fill).
  //   ("QVX\tQUOTES", 1, "\"")         -> {"QVX     QUOTES", "", "", "", ""}
  //   ("01/03/84    23 1/8", 5, "\"") -> {"\"01/03/84  ", "    23.125", "", "", ""}
  std::string_view fill(std::string_view line, int lineNumber, std::string_view textMarker);
  // The cells of a data line already expanded and cut (expandTabs, cutLine).
  void fillData(std::string_view cutDataLine, std::string_view textMarker);

  // Good until the next fill.
  const RowView& view() const { return cells_; }
  // For each price (0 High, 1 Low, 2 Close), what the rewrite of its
  // eighths made of its last four characters: how many characters of the
  // decimal written its number keeps (4 for ".125", 3 for ".250", 2 for
  // ".500", 0 for the ".000" of four blanks), or kNoEighths for a price
  // that kept its characters (a decimal line, a price too short) or lost
  // its last four (no eighths).
  //   "01/03/84              22 3/4    23          6214" -> {0, 3, 0}
  const PriceEighths& eighths() const { return eighths_; }

 private:
  std::string expanded_;  // a line with its tabs expanded
  std::string header_;    // the cell of a header line
  std::string data_;      // the cells of a data line, one after the other
  RowView cells_;
  PriceEighths eighths_{kNoEighths, kNoEighths, kNoEighths};
};

}  // namespace converter
