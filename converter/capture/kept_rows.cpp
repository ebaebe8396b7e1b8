/*
 * Packs the days' texts end to end in one string and cuts them out again by end offsets, which
 * stay right when the string grows and moves.
 */
#include "converter/capture/kept_rows.h"

namespace converter {

void KeptRows::add(const TableRow& day) {
  Row row;
  bytes_ += day.date;
  row.ends[0] = bytes_.size();
  for (std::size_t f = 0; f < kFigureCount; ++f) {
    const runtime::NumberItem& figure = day.figures[f];
    bytes_ += figure.digits();
    row.ends[f + 1] = bytes_.size();
    row.kinds[f] = figure.kind;
    row.negative[f] = figure.negative;
  }
  rows_.push_back(row);
}

TableRow KeptRows::day(std::size_t index) const {
  const Row& row = rows_[index];
  // A day starts where the previous day's last figure ended; index must be below size().
  std::size_t start = index == 0 ? 0 : rows_[index - 1].ends.back();
  TableRow day;
  day.date = std::string_view(bytes_).substr(start, row.ends[0] - start);
  for (std::size_t f = 0; f < kFigureCount; ++f) {
    start = row.ends[f];
    // Ends 8 and 14 give a figure of 6 digits starting at offset 8.
    day.figures[f] = {row.kinds[f], row.negative[f],
                      static_cast<std::uint8_t>(row.ends[f + 1] - start), bytes_.data() + start};
  }
  return day;
}

}  // namespace converter
