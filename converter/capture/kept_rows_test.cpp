#include "converter/capture/kept_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/capture/line_parser.h"
#include "converter/testing/tables.h"

namespace converter {
namespace {

// Rows kept from the same cells, filled anew for each line as a reader
// fills them, are the rows as they were: cells of every length, empty ones,
// a first row and a last, after many more were kept behind them.
TEST(KeptRows, AreTheRowsAsTheyWereAfterTheirCellsAreFilledAnew) {
  std::vector<Row> expected;
  KeptRows kept;
  LineCells cells;
  for (int n = 0; n < 2000; ++n) {
    std::string line = std::to_string(n % 13) + "/03/84";
    line.resize(static_cast<std::size_t>(n % 60), static_cast<char>('a' + n % 26));
    cells.fill(line, 5 + n, "\"");
    expected.push_back(rowOf(cells.view()));
    kept.add(cells.view());
  }
  cells.fill("", 1, "\"");
  kept.add(cells.view());
  expected.push_back(rowOf(cells.view()));
  ASSERT_EQ(kept.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(rowOf(kept.row(r)), expected[r]);
  }
}

}  // namespace
}  // namespace converter
