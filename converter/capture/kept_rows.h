// Trading days kept whole after their line is gone, for a writer that may
// take a capture's rows only once the whole capture has been read (a table
// of many captures takes none of one that fails part way): each day's date
// text and its figures' digits one after another in one text, and where
// each ends, so that a day kept costs no allocation of its own.
//
//   KeptRows kept;
//   kept.add(line.day());           // line: QuoteLine, filled anew next line
//   kept.size() -> 1;  kept.day(0) -> the same date and figures
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "converter/capture/trading_day.h"

namespace converter {

class KeptRows {
 public:
  // A copy of the day's date text and figures, kept after it.
  void add(const TableRow& day);

  std::size_t size() const { return rows_.size(); }
  // Day `index` (0-based) as it was added: views good until the next add.
  TableRow day(std::size_t index) const;

 private:
  // Where a day's texts end in bytes_ (the date's, then each figure's
  // digits), and the rest of each figure's item.
  struct Row {
    std::array<std::size_t, 1 + kFigureCount> ends;
    std::array<runtime::NumberItem::Kind, kFigureCount> kinds;
    std::array<bool, kFigureCount> negative;
  };
  std::string bytes_;
  std::vector<Row> rows_;
};

}  // namespace converter
