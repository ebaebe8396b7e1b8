#include "converter/capture/table_row.h"

#include <gtest/gtest.h>

#include <string>

#include "converter/testing/tables.h"

namespace converter {
namespace {

const std::string M(1, kTextMarker);

// Which rows are data lines, and which of the others began as one does:
// the date's text decides the one, the date and the four figures together
// the other.
TEST(TableRow, DataLinesAndLinesThatBeginAsThey) {
  const struct {
    const char* what;
    Row row;
    const char* date;
    bool beginsAsDataLine;
    bool dataRow;
  } cases[] = {
      {"a trading day",
       {M + "01/03/84  ", "    23.500", "    22.750", "    23.000", "      6214"},
       "01/03/84",
       true,
       true},
      {"no marker", {"01/03/84", "1", "2", "3", "4"}, "01/03/84", true, true},
      {"a short line", {M + "01/04/84  ", "    23", "", "", ""}, "01/04/84", true, false},
      {"a figure of blanks and zero",
       {M + "01/04/84  ", "1", "2", "3", "    0"},
       "01/04/84",
       true,
       false},
      {"a figure too large", {M + "01/04/84  ", "1", "2", "9E99", "4"}, "01/04/84", true, false},
      // A date led by blanks is a date all the same, but no line begins so.
      {"a date led by blanks",
       {M + "  84-01-03", "323", "22", "23", "6214"},
       "  84-01-03",
       false,
       true},
      {"a blank date", {M + "          ", "1", "2", "3", "4"}, "", false, false},
      {"a blank line", {M, "", "", "", ""}, "", false, false},
      {"a header row", {"DATE        HIGH", "", "", "", ""}, "DATE        HIGH", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(dateText(c.row[0]), c.date);
    EXPECT_EQ(beginsAsDataLine(c.row[0]), c.beginsAsDataLine);
    EXPECT_EQ(isDataRow(viewOf(c.row)), c.dataRow);
  }
}

}  // namespace
}  // namespace converter
