/*
 * Turns a captured line into cells, a line kind and figure readings, and tallies the lines that
 * are no trading day. fill returns early for kinds that need no more work, so the damage details
 * are set only for a damaged line. takeOther reads those results, so it has to run before the same
 * QuoteLine is filled again.
 */
#include "converter/capture/quote_line.h"

#include <algorithm>

namespace converter {

void QuoteLine::fill(std::string_view line, int number, std::string_view textMarker) {
  number_ = number;
  const std::string_view text = cells_.fill(line, number, textMarker);
  partial_ = 0;
  if (number <= kHeaderLineCount) {
    kind_ = LineKind::Header;
    return;
  }
  kind_ = readDataRow(cells_.view(), cells_.eighths(), rooms_, day_, readings_);
  // A trading day's figures are all whole.
  if (kind_ == LineKind::TradingDay) return;
  for (const FigureReading reading : readings_) {
    partial_ = static_cast<std::uint8_t>(partial_ + (reading == FigureReading::Partial ? 1 : 0));
  }
  if (kind_ != LineKind::Damaged) return;
  // The figure as the line holds it, before the rewrite of its eighths:
  // "2X 1/2", not "2X.500".
  damagedFigure_ = static_cast<std::size_t>(
      std::find_if(readings_.begin(), readings_.end(),
                   [](FigureReading reading) { return reading != FigureReading::Whole; }) -
      readings_.begin());
  // Field 0 is the date, so figure n is field n + 1: a Volume of "62a4" has index 3 and comes from
  // field 4.
  std::string_view columns = cutFields(text)[damagedFigure_ + 1];
  const std::size_t first = columns.find_first_not_of(' ');
  columns = first == std::string_view::npos
                ? std::string_view{}
                : columns.substr(first, columns.find_last_not_of(' ') - first + 1);
  damagedSize_ = static_cast<std::uint8_t>(columns.size());
  std::copy(columns.begin(), columns.end(), damagedText_.begin());
}

void CaptureCounts::takeOther(const QuoteLine& line) {
  const LineKind kind = line.kind();
  if (kind == LineKind::Header) return;
  if (line.partialFigures() != 0) {
    partialFigures += line.partialFigures();
    if (firstPartial == 0) firstPartial = line.number();
  }
  ++leftOut;
  if (kind == LineKind::Blank) return;
  // Blank lines have returned by now: they add to leftOut but never make linesLost true.
  if (firstLeftOut == 0) firstLeftOut = line.number();
  if (kind != LineKind::Damaged) return;
  // Later damaged lines only raise the count.
  if (damaged++ == 0) {
    firstDamaged = line.number();
    damagedFigure = line.damage().figure;
    damagedText = line.damage().text;
  }
}

}  // namespace converter
