// Rows kept whole after their line is gone, for a writer that may take a
// capture's rows only once the whole capture has been read (a table of many
// captures takes none of one that fails part way): the cells' bytes one
// after another in one text, and where each row's cells end, so that a row
// kept costs no allocation of its own.
//
//   KeptRows kept;
//   kept.add(cells.view());         // cells: LineCells, filled anew next line
//   kept.size() -> 1;  kept.row(0) -> the same five cells
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "converter/capture/line_parser.h"

namespace converter {

class KeptRows {
 public:
  // A copy of the row's five cells, kept after it.
  void add(const RowView& row);

  std::size_t size() const { return ends_.size(); }
  // Row `index` (0-based) as it was added: views good until the next add.
  RowView row(std::size_t index) const;

 private:
  std::string bytes_;
  // Where each cell of each row ends in bytes_.
  std::vector<std::array<std::size_t, kFieldCount>> ends_;
};

}  // namespace converter
