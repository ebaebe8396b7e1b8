// The table of cell texts that the line conversion fills and the DIF writer
// emits: one row per line of the quote file, five fields per row.
//
// Every cell is a text, possibly empty; no number is stored. A cell that
// begins with the text marker (a double quote) is text; for every other cell
// the DIF writer decides from its value.
#pragma once

#include <vector>

#include "converter/line_parser.h"

namespace converter {

struct QuoteTable {
  // Row r of the file (1-based) is rows[r - 1]; rows.size() == rowCount.
  std::vector<Row> rows;
  int rowCount = 0;
  int fieldCount = 0;
};

}  // namespace converter
