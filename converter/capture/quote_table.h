// The table of cell texts that the line conversion fills and the DIF writer
// emits: one row per line of the quote file, five fields per row.
//
// Every cell is a text, possibly empty; no number is stored. A cell that
// begins with the text marker (a double quote) is text; for every other cell
// the DIF writer decides from its value. The cells are texts of the program's
// text storage, so that they charge and release the free-storage figure.
//
//   runtime::TextStorage storage;
//   QuoteTable table;
//   table.rows.push_back(storedRow(storage));
//   table.rows[0][1] = "  45.125";
//   table.rowCount() -> 1; table.rows[0][1].text() -> "  45.125"
#pragma once

#include <cstddef>
#include <vector>

#include "converter/capture/line_parser.h"
#include "runtime/text_storage.h"

namespace converter {

// The text marker, in front of every date cell (and of every text cell).
inline constexpr char kTextMarker = '"';

using StoredRow = std::array<runtime::StoredText, kFieldCount>;

// A row of the table in the storage, its cells empty.
inline StoredRow storedRow(runtime::TextStorage& storage) {
  static_assert(kFieldCount == 5);
  return {runtime::StoredText(storage), runtime::StoredText(storage), runtime::StoredText(storage),
          runtime::StoredText(storage), runtime::StoredText(storage)};
}

struct QuoteTable {
  // Row r of the file (1-based) is rows[r - 1].
  std::vector<StoredRow> rows;

  int rowCount() const { return static_cast<int>(rows.size()); }
  static constexpr int fieldCount() { return kFieldCount; }
};

}  // namespace converter
