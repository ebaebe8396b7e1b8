// A line of a capture as a script's reader gives it (quote_rows.h): its
// number, its cells (line_parser.h), and for a line after the header lines
// what the rule of trading days (trading_day.h) makes of it, read once for
// every writer: its kind, its figures' items, how each figure reads, and
// for a damaged line the first figure that is not whole, as the capture has
// it. And what the lines of a capture count up to (CaptureCounts), for the
// reports.
//
//   QuoteLine line;
//   line.fill("01/09/84    24 1/2    23 7/8    24 1/4      62a4", 8, "\"");
//   line.kind() -> Damaged;  line.damage() -> {Volume, "62a4"};  line.partialFigures() -> 1
//   line.fill("01/10/84    24 1/2    23 7/8    24 1/4      6214", 9, "\"");
//   line.kind() -> TradingDay;  line.day().date -> "01/10/84"
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "converter/capture/line_parser.h"
#include "converter/capture/trading_day.h"

namespace converter {

class QuoteLine {
 public:
  QuoteLine() = default;
  // The views are of the buffers of this one.
  QuoteLine(const QuoteLine&) = delete;
  QuoteLine& operator=(const QuoteLine&) = delete;

  // Line `number` (1-based) of a capture, read anew; what it gave before
  // is gone.
  void fill(std::string_view line, int number, std::string_view textMarker);

  int number() const { return number_; }
  const RowView& cells() const { return cells_.view(); }
  LineKind kind() const { return kind_; }
  // A line after the header lines: its date text and its figures' items,
  // which are the DIF file's items of its cells 2 to 5 (cellItem) whatever
  // the kind; and, for a TradingDay, what the tables take.
  const TableRow& day() const { return day_; }
  // How many of the figures are read only in part (FigureReading::Partial).
  int partialFigures() const { return partial_; }

  // A damaged line's first figure that is not whole (0 High to 3 Volume)
  // and its columns' text as captured, without the blanks around it
  // (empty for a blank figure).
  struct Damage {
    std::size_t figure = 0;
    std::string_view text;
  };
  Damage damage() const {
    return {damagedFigure_, std::string_view(damagedText_.data(), damagedSize_)};
  }

 private:
  LineCells cells_;
  int number_ = 0;
  LineKind kind_ = LineKind::Header;
  std::uint8_t partial_ = 0;
  TableRow day_{};
  FigureReadings readings_{};
  FigureRooms rooms_{};
  std::size_t damagedFigure_ = 0;
  std::array<char, kFieldWidth> damagedText_{};
  std::uint8_t damagedSize_ = 0;
};

// What the lines of a capture came to, line after line (take), for the
// reports and --strict.
//   lines 5 to 9: a trading day, a blank line, "01/09/84 ... 62a4", a
//   trading day, "  1,2,3" -> tradingDays 2, leftOut 3, firstLeftOut 7,
//   damaged 1, firstDamaged 7 (Volume "62a4"), partialFigures 1 (62)
struct CaptureCounts {
  long tradingDays = 0;
  // The lines after the header lines that are no trading day, and the first
  // of them that is not blank (0: none).
  long leftOut = 0;
  int firstLeftOut = 0;
  // The damaged lines, and the first one's line and figure (0 High to 3
  // Volume) and its text (QuoteLine::damage).
  long damaged = 0;
  int firstDamaged = 0;
  std::size_t damagedFigure = 0;
  std::string damagedText;
  // The figures the DIF file reads only in part, and the first line of one.
  long partialFigures = 0;
  int firstPartial = 0;

  // Inline: a script's reader counts every line; most are trading days.
  void take(const QuoteLine& line) {
    if (line.kind() == LineKind::TradingDay) {
      ++tradingDays;
    } else {
      takeOther(line);
    }
  }
  // Whether a line was left out that holds anything but blanks: what
  // --strict refuses.
  bool linesLost() const { return firstLeftOut != 0; }

 private:
  void takeOther(const QuoteLine& line);
};

}  // namespace converter
