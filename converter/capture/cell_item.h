// What a cell of the quote table is, a number or a text, by the rule the
// DIF file writes every cell by (writers/dif_writer.h) and the tables take
// their figures from (writers/csv_writer.h, writers/xlsx_writer.h): the cell
// read as a number and its number item printed with the letter E
// (runtime/numbers/number_item.h). A cell is a number when its value is not
// zero, or when it is exactly "0"; every other cell (a zero written any
// other way, a text that does not begin with a number, a value too large for
// the number format) is a text.
//
//   runtime::NumberItemRoom room;
//   cellItem("    23.125", room)   -> Number, digits "23.125"
//   cellItem("  -0.25", room)      -> Number, negative, digits ".25"
//   cellItem("1E20", room)         -> Number, digits "1E+20"
//   cellItem("0", room)            -> Number, digits "0"
//   cellItem("    0", room)        -> Zero: a text
//   cellItem("\"01/03/84  ", room) -> Zero: a text
//   cellItem("9E99", room)         -> Overflow: a text
//
// Inline: the DIF writer asks it of every cell, in its loop.
#pragma once

#include <string_view>

#include "converter/capture/quote_table.h"
#include "runtime/numbers/number_item.h"

namespace converter {

// The exponent letter of the numbers a cell shows. The screen prints double
// precision with D (1D+20), but spreadsheets read a D exponent as the end of
// the number (1D+20 as 1) or as an error cell, so the files use E.
inline constexpr char kCellExponentLetter = 'E';

namespace cell_item {

// A letter that no reading of a number begins with (E and D begin an
// exponent of a number with no digits).
constexpr bool startsNoNumber(char c) {
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return letter && c != 'E' && c != 'e' && c != 'D' && c != 'd';
}

}  // namespace cell_item

// The cell's item from the item its text reads as (readNumberItem, or
// writtenDecimal where that answers): only the text "0" itself is the
// number zero, every other zero a text.
//   (kZero, "0") -> Number, digits "0";  (kZero, "    0") -> Zero
[[gnu::always_inline]] inline runtime::NumberItem cellItemOf(runtime::NumberItem read,
                                                             std::string_view cell) {
  if (read.kind == runtime::NumberItem::Kind::Zero && cell == "0") {
    read.kind = runtime::NumberItem::Kind::Number;
  }
  return read;
}

// The cell's number item when the cell is a number (Kind::Number), else the
// kind of text it is (Zero, Overflow). A cell that no reading takes for a
// number (empty, the text marker first, a letter first that cannot begin a
// number) reads as 0: it is told Zero at sight. The digits are good while
// both the cell and the room are.
[[gnu::always_inline]] inline runtime::NumberItem cellItem(std::string_view cell,
                                                           runtime::NumberItemRoom& room) {
  if (cell.empty() || cell.front() == kTextMarker || cell_item::startsNoNumber(cell.front())) {
    return runtime::number_item::kZero;
  }
  return cellItemOf(runtime::readNumberItem(cell, room, kCellExponentLetter), cell);
}

}  // namespace converter
