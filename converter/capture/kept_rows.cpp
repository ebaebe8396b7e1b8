#include "converter/capture/kept_rows.h"

namespace converter {

void KeptRows::add(const RowView& row) {
  std::array<std::size_t, kFieldCount> ends;
  for (std::size_t field = 0; field < row.size(); ++field) {
    bytes_ += row[field];
    ends[field] = bytes_.size();
  }
  ends_.push_back(ends);
}

RowView KeptRows::row(std::size_t index) const {
  const std::array<std::size_t, kFieldCount>& ends = ends_[index];
  std::size_t start = index == 0 ? 0 : ends_[index - 1].back();
  RowView cells;
  for (std::size_t field = 0; field < cells.size(); ++field) {
    cells[field] = std::string_view(bytes_).substr(start, ends[field] - start);
    start = ends[field];
  }
  return cells;
}

}  // namespace converter
