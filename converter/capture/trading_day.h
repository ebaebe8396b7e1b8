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
//   readDataRow(cells, kCellsAsTheyStand, rooms, day, readings) -> TradingDay,
//       day.date "01/03/84", figures' digits "23.5", "22.75", "23", "6214"
//   volume "     1,234" -> Damaged, readings[3] Partial (the DIF file shows 1)
//   {"\"01/04/84  ", "    23", "", "", ""} (a short line) -> Damaged, Low Blank
//   a line of blanks (its prices' eighths rewritten as ".000") -> Blank
//
// Inline: a script's reader asks it of every line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Whether a date (dateText) is a date text: not empty, and not led by a
// blank; and whether a row's first cell holds one.
//   "01/03/84" -> true;  "JAN 3,84" -> true;  "  84-01-03" -> false;  "" -> false
inline bool isDateText(std::string_view date) {
  return !date.empty() && date.front() != ' ';
}
inline bool hasDateText(std::string_view firstCell) {
  return isDateText(dateText(firstCell));
}

enum class FigureReading : std::uint8_t {
  Whole,     // wholly a number, blanks around it allowed: what a table takes
  Blank,     // nothing but blanks (or nothing: the columns of a short line)
  Partial,   // a number read from a part of it only, as the DIF file reads it
  NoNumber,  // any other text, or a number too large for the number format
};
using FigureReadings = std::array<FigureReading, kFigureCount>;

namespace trading_day {

// A price's whole part, before the decimal its eighths became, that is
// blanks, an optional "-" and digits, to `end`: where its digits begin, or
// nullptr for any other text. The blanks are looked for up to `blanksEnd`,
// the end of the cell, whose decimal begins with a point, so that they are
// looked at a word at a time.
//   "   -23" -> at "23";  "    " -> at the end (no digit);  "  2X", " 23 " -> nullptr
[[gnu::always_inline]] inline const char* plainInteger(const char* at, const char* end,
                                                       const char* blanksEnd, bool& negative) {
  at = runtime::number_item::skipLeadingBlanks(at, blanksEnd);
  negative = at != end && *at == '-';
  if (negative) ++at;
  const char* const digits = at;
  while (at != end && runtime::number_item::isDigit(*at)) ++at;
  return at == end ? digits : nullptr;
}

// The item of a price whose digits run from `digits` to `last`, the
// decimal beginning at `wholeEnd`: writtenDecimal's digits, from the first
// that is no leading zero of the whole part; Zero when none is left.
[[gnu::always_inline]] inline runtime::NumberItem plainItem(bool negative, const char* digits,
                                                            const char* wholeEnd,
                                                            const char* last) {
  while (digits != wholeEnd && *digits == '0') ++digits;
  if (digits == last) return runtime::number_item::kZero;
  return {runtime::NumberItem::Kind::Number, negative, static_cast<std::uint8_t>(last - digits),
          digits};
}

// Whether a text holds nothing but blanks.
[[gnu::always_inline]] inline bool blank(std::string_view text) {
  const char* const end = text.data() + text.size();
  return runtime::number_item::skipLeadingBlanks(text.data(), end) == end;
}

// The way for a figure that is no decimal written plainly: the DIF file's
// reading of its cell (cellItem), and whether `written`, the text the
// capture wrote (the cell, or a price's whole part before the ".000" the
// rewrite made of blanks), is one number as a whole: an optional sign,
// digits with at most one point, an optional exponent (E or D, an optional
// sign, digits), blanks around it and none inside.
FigureReading readOtherFigure(std::string_view cell, std::string_view written,
                              runtime::NumberItemRoom& room, runtime::NumberItem& item);

}  // namespace trading_day

// How a figure's cell reads, as the capture has it (a volume, or a price of
// a line that kept its decimals), and its item as the DIF file writes it
// (cellItem; its digits good while the cell and the room are).
//   "    23.125" -> Whole, digits "23.125"   "  -0.25" -> Whole, negative ".25"
//   "         0" -> Whole, Zero              "1E20" -> Whole, digits "1E+20"
//   "" or blanks -> Blank
//   "     1,234" -> Partial, digits "1"      "   62a4" -> Partial, digits "62"
//   "    bad li" -> NoNumber                 "9E99" -> NoNumber (Overflow)
[[gnu::always_inline]] inline FigureReading readFigure(std::string_view cell,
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
    return trading_day::blank(cell) ? FigureReading::Blank : FigureReading::Whole;
  }
  return trading_day::readOtherFigure(cell, cell, room, item);
}

// How a price reads whose eighths the rewrite made a decimal (`eighths`:
// the characters of it the number keeps, LineCells::eighths), or as
// readFigure does (kNoEighths). Its whole part, before the four characters
// of the decimal, is what the capture wrote: blanks, a sign and digits
// there make the number of the DIF file's item with no second reading; a
// price whose whole part has no digit and whose eighths were blanks
// (".000") was blank, or a sign alone.
//   ("    23.125", 4) -> Whole, digits "23.125"   ("    23.000", 0) -> Whole, digits "23"
//   ("     0.500", 2) -> Whole, digits ".5"       ("     0.000", 0) -> Whole, Zero
//   ("      .000", 0) -> Blank                    ("     -.000", 0) -> NoNumber
//   ("    2X.500", 2) -> Partial, digits "2"
[[gnu::always_inline]] inline FigureReading readPrice(std::string_view cell, std::uint8_t eighths,
                                                      runtime::NumberItemRoom& room,
                                                      runtime::NumberItem& item) {
  if (eighths == kNoEighths) return readFigure(cell, room, item);
  constexpr std::size_t kDecimal = 4;  // the rewrite's decimal: ".125" ... ".000"
  const char* const wholeEnd = cell.data() + cell.size() - kDecimal;
  bool negative = false;
  const char* const digits =
      trading_day::plainInteger(cell.data(), wholeEnd, cell.data() + cell.size(), negative);
  if (digits == nullptr) {
    // Another character in the whole part: the text the capture wrote is
    // read as any other.
    const std::string_view written = eighths == 0 ? cell.substr(0, cell.size() - kDecimal) : cell;
    return trading_day::readOtherFigure(cell, written, room, item);
  }
  if (digits == wholeEnd && eighths == 0) {
    item = runtime::number_item::kZero;
    return negative ? FigureReading::NoNumber : FigureReading::Blank;
  }
  // writtenDecimal's digits, to the last the decimal keeps.
  item = trading_day::plainItem(negative, digits, wholeEnd, wholeEnd + eighths);
  return FigureReading::Whole;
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
// each figure reads; `eighths` says what the rewrite made of each price
// (LineCells::eighths; kNoEighths for cells that were not rewritten).
[[gnu::always_inline]] inline LineKind readDataRow(const RowView& cells,
                                                   const PriceEighths& eighths, FigureRooms& rooms,
                                                   TableRow& day, FigureReadings& readings) {
  for (std::size_t p = 0; p < eighths.size(); ++p) {
    readings[p] = readPrice(cells[p + 1], eighths[p], rooms[p], day.figures[p]);
  }
  constexpr std::size_t kVolume = kFigureCount - 1;
  readings[kVolume] = readFigure(cells[kVolume + 1], rooms[kVolume], day.figures[kVolume]);
  // The four readings at once, one byte each.
  static_assert(sizeof(FigureReading) == 1 && kFigureCount == 4);
  std::uint32_t all;
  std::memcpy(&all, readings.data(), sizeof all);
  const bool whole = all == 0x01010101u * static_cast<std::uint8_t>(FigureReading::Whole);
  const bool blank = all == 0x01010101u * static_cast<std::uint8_t>(FigureReading::Blank);
  day.date = dateText(cells[0]);
  if (isDateText(day.date)) return whole ? LineKind::TradingDay : LineKind::Damaged;
  return day.date.empty() && blank ? LineKind::Blank : LineKind::Other;
}

// No price of a row rewritten: cells as a test or another reader gives them.
inline constexpr PriceEighths kCellsAsTheyStand = {kNoEighths, kNoEighths, kNoEighths};

// The value a table gives a figure's text that reads wholly as a number
// (readFigure), or none.
//   "23.125" -> 23.125;  "  6214 " -> 6214;  "1,234" -> none;  "" -> none
std::optional<double> figureValueOf(std::string_view text);

// The text a table shows for a figure: its item's sign and digits, put in a
// room of the caller's.
//   digits "23.125" -> "23.125";  negative ".25" -> "-.25";  "1E+20" -> "1E+20"
using FigureTextRoom = std::array<char, 1 + std::tuple_size_v<runtime::NumberItemRoom>>;
std::string_view figureText(const runtime::NumberItem& figure, FigureTextRoom& room);

// The value a table gives a figure: the double nearest to the decimal it
// shows (its item's sign and digits), 0 for Zero.
//   digits "23.125" -> 23.125;  negative ".25" -> -0.25;  "1E+20" -> 1e20
//   digits "0.1" -> 0x1.999999999999ap-4, the double nearest to a tenth
double figureValue(const runtime::NumberItem& figure);

}  // namespace converter
