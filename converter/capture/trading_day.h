// Which lines of a capture are trading days: the one rule every table (a
// CSV file, a workbook, a table of many captures) takes its rows by, and
// what a table shows of each. The DIF file holds every line as the dialogue
// writes it; a table holds only trading days.
//
// A trading day is a line after the four header lines whose date field
// holds a date text (its first cell without the text marker and the
// trailing blanks is not empty and does not begin with a blank) and whose
// four figures, High, Low, Close and Volume (the prices after their eighths
// are rewritten, line_parser.h), each read wholly as a number, blanks
// around it allowed. A table shows the date text and each figure as the DIF
// file shows its number: its item's digits after the sign (cell_item.h).
//
// Every other line after the header lines is left out of the tables:
//
//   Damaged  a date text, and a figure that is blank or no whole number
//            ("1,234", "62a4", "2X 1/2", a short line's missing figures)
//   Blank    nothing but blanks: an empty line, the blank lines before a
//            capture's end
//   Other    any other line: a date field led by blanks, prose
//
// So no figure is read in part into a table. The DIF file reads a figure
// by the dialogue's rule, which takes what it can: "1,234" as 1, "62a4" as
// 62 (a figure read only in part, which its report counts).
//
//   RowView cells = {"\"01/03/84  ", "    23.500", "    22.750", "    23.000", "      6214"};
//   FigureRooms rooms;  TableRow day;  FigureReadings readings;
//   readDataRow(cells, 0, rooms, day, readings) -> TradingDay,
//       day.date "01/03/84", figures' digits "23.5", "22.75", "23", "6214"
//   volume "     1,234" -> Damaged, readings[3] Partial (the DIF file shows 1)
//   {"\"01/04/84  ", "    23", "", "", ""} (a short line) -> Damaged, Low Blank
//   {"\"          ", "      .000", ...} (blanks; the rewrite made .000) -> Blank
//
// Inline: a script's reader asks it of every line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "converter/capture/cell_item.h"
#include "converter/capture/line_parser.h"
#include "runtime/numbers/number_item.h"

namespace converter {

// The four figures of a line, after its date, and their names.
inline constexpr std::size_t kFigureCount = kFieldCount - 1;
inline constexpr std::array<std::string_view, kFigureCount> kFigureNames = {"High", "Low", "Close",
                                                                            "Volume"};

// The date of a data row: its first cell without the text marker and the
// trailing blanks.
//   "\"01/03/84  " -> "01/03/84";  "\"          " -> ""
inline std::string_view dateText(std::string_view firstCell) {
  if (firstCell.starts_with(kTextMarker)) firstCell.remove_prefix(1);
  const std::size_t last = firstCell.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : firstCell.substr(0, last + 1);
}

// Whether the row's date field holds a date text: not empty, and not led
// by a blank.
//   "\"01/03/84  " -> true;  "\"JAN 3,84  " -> true;  "\"  84-01-03" -> false;  "\"" -> false
inline bool hasDateText(std::string_view firstCell) {
  const std::string_view date = dateText(firstCell);
  return !date.empty() && date.front() != ' ';
}

enum class FigureReading : std::uint8_t {
  Whole,     // wholly a number, blanks around it allowed: what a table takes
  Blank,     // nothing but blanks (or nothing: the columns of a short line)
  Partial,   // a number read from a part of it only, as the DIF file reads it
  NoNumber,  // any other text, or a number too large for the number format
};
using FigureReadings = std::array<FigureReading, kFigureCount>;

namespace trading_day {

// Whether a figure that the DIF file reads as zero holds nothing but
// blanks: blanks only, or blanks and the ".000" that the rewrite of the
// eighths made of four blanks (`blankEnding`).
[[gnu::always_inline]] inline bool blankFigure(std::string_view cell, bool blankEnding) {
  const char* const end = cell.data() + cell.size();
  const char* const at = runtime::number_item::skipLeadingBlanks(cell.data(), end);
  const std::string_view rest(at, static_cast<std::size_t>(end - at));
  return rest.empty() || (blankEnding && rest == ".000");
}

// readFigure's way for a text that is no decimal written plainly: the DIF
// file's reading (cellItem), and whether the whole text is one number: an
// optional sign, digits with at most one point, an optional exponent (E or
// D, an optional sign, digits), blanks around it and none inside.
FigureReading readOtherFigure(std::string_view cell, runtime::NumberItemRoom& room,
                              runtime::NumberItem& item);

}  // namespace trading_day

// How a figure's cell reads, and its item as the DIF file writes it
// (cellItem; its digits good while the cell and the room are).
// `blankEnding` says that the cell's last four characters are the ".000"
// the rewrite made of four blanks (LineCells::blankEnding).
//   ("    23.125", false) -> Whole, digits "23.125"
//   ("         0", false) -> Whole, Zero           ("1E20") -> Whole, digits "1E+20"
//   ("      .000", true)  -> Blank                 ("")     -> Blank
//   ("     1,234", false) -> Partial, digits "1"   ("   62a4") -> Partial, digits "62"
//   ("    bad li", false) -> NoNumber              ("9E99")   -> NoNumber (Overflow)
[[gnu::always_inline]] inline FigureReading readFigure(std::string_view cell, bool blankEnding,
                                                       runtime::NumberItemRoom& room,
                                                       runtime::NumberItem& item) {
  using Kind = runtime::NumberItem::Kind;
  // A decimal written plainly is whole, and its item is the DIF file's
  // (cellItem would find it by the same rule).
  const runtime::NumberItem written = runtime::writtenDecimal(cell);
  if (written.kind == Kind::Number) {
    item = written;
    return FigureReading::Whole;
  }
  if (written.kind == Kind::Zero) {
    item = cellItemOf(written, cell);
    return trading_day::blankFigure(cell, blankEnding) ? FigureReading::Blank
                                                       : FigureReading::Whole;
  }
  return trading_day::readOtherFigure(cell, room, item);
}

// What a table takes of a trading day: the date text, and each figure's
// item, a number (Kind::Number or Kind::Zero) that the table shows as its
// sign and digits ("23.125", "-.25", "1E+20", "0"). Views of the texts the
// row was read from.
struct TableRow {
  std::string_view date;
  std::array<runtime::NumberItem, kFigureCount> figures;
};

// The kind of a line after the header lines.
enum class LineKind : std::uint8_t {
  Header,      // lines 1 to 4 (never a data row's kind)
  TradingDay,  // a row of every table
  Damaged,     // a date text, and a figure that is not whole
  Blank,       // nothing but blanks
  Other,       // any other line
};

// One item room for each figure of a row.
using FigureRooms = std::array<runtime::NumberItemRoom, kFigureCount>;

// The rule, on the cells of a line after the header lines: its kind, its
// date text and each figure's item (in `day`, whatever the kind) and how
// each figure reads. Bit p - 1 of `blankEndings` says that price p's cell
// ends in the ".000" the rewrite made of blanks (LineCells::blankEndings).
[[gnu::always_inline]] inline LineKind readDataRow(const RowView& cells, std::uint8_t blankEndings,
                                                   FigureRooms& rooms, TableRow& day,
                                                   FigureReadings& readings) {
  bool whole = true;
  bool blank = true;
  for (std::size_t f = 0; f < kFigureCount; ++f) {
    readings[f] = readFigure(cells[f + 1], (blankEndings >> f & 1) != 0, rooms[f], day.figures[f]);
    whole = whole && readings[f] == FigureReading::Whole;
    blank = blank && readings[f] == FigureReading::Blank;
  }
  day.date = dateText(cells[0]);
  if (!day.date.empty() && day.date.front() != ' ') {
    return whole ? LineKind::TradingDay : LineKind::Damaged;
  }
  return day.date.empty() && blank ? LineKind::Blank : LineKind::Other;
}

// The value a table gives a figure's text that reads wholly as a number
// (readFigure), or none.
//   "23.125" -> 23.125;  "  6214 " -> 6214;  "1,234" -> none;  "" -> none
std::optional<double> figureValueOf(std::string_view text);

// The value a table gives a figure: the double nearest to the decimal it
// shows (its item's sign and digits), 0 for Zero.
//   digits "23.125" -> 23.125;  negative ".25" -> -0.25;  "1E+20" -> 1e20
//   digits "0.1" -> 0x1.999999999999ap-4, the double nearest to a tenth
double figureValue(const runtime::NumberItem& figure);

}  // namespace converter
