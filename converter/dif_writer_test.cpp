/*
 * Checks the DIF text made from quote cells, first cell by cell with difValue, then as whole files
 * with difLines, against lines worked out by hand. A table comes in row by row and goes out field
 * by field, so the expected lists read down the columns. The last test takes the table's lines as
 * its reference and puts the same rows through DifColumns, which has to give identical lines
 * whether it holds them in memory or in temporary files.
 */
#include "converter/dif_writer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "converter/testing/tables.h"
#include "converter/dif_columns.h"

namespace converter {
namespace {

// A string rather than a character, so that a literal beside it in a + is joined to it; a literal
// plus a character would only move a pointer.
const std::string M(1, kTextMarker);

TEST(DifWriter, EachCellIsANumberOrAText) {
  struct Case {
    const char* name;
    std::string cell;
    DifValue expected;
  };
  // A number item has a blank or a minus sign in front and a blank behind, and drops the zero
  // before the point and those at the end of a fraction: "  -0.25" gives "0,-.25 ". Whole numbers
  // print plainly up to 16 digits; the 17-digit case is rounded to 16 and takes an exponent.
  const Case cases[] = {
      // Prices and volumes as the line conversion leaves them.
      {"price", "    23.125", {"0, 23.125 ", "V"}},
      {"whole price", "    23.000", {"0, 23 ", "V"}},
      {"fraction only", "   .500", {"0, .5 ", "V"}},
      {"negative", "  -0.25", {"0,-.25 ", "V"}},
      {"volume", "    123456", {"0, 123456 ", "V"}},
      {"a date without the marker reads as its month", "12/31/84", {"0, 12 ", "V"}},
      // Zero: only the text "0" itself is the number zero.
      {"exactly 0", "0", {"0, 0 ", "V"}},
      {"blanks and 0", "    0", {"1,0", M + "    0" + M}},
      {"0.000", "0.000", {"1,0", M + "0.000" + M}},
      {"empty", "", {"1,0", M + M}},
      // The text marker: left off in front, never doubled inside.
      {"date with marker", M + "01/03/84  ", {"1,0", M + "01/03/84  " + M}},
      {"only the marker", M, {"1,0", M + M}},
      {"two markers lose one", M + M + "x", {"1,0", M + M + "x" + M}},
      {"marker inside", "a" + M + "b", {"1,0", M + "a" + M + "b" + M}},
      {"word", "n/a", {"1,0", M + "n/a" + M}},
      {"header text", "TITLE LINE", {"1,0", M + "TITLE LINE" + M}},
      // Exponent form, with E so that spreadsheets read it.
      {"1E20", "1E20", {"0, 1E+20 ", "V"}},
      {"17 digits", "12345678901234567", {"0, 1.234567890123457E+16 ", "V"}},
      {"16 digits", "1234567890123456", {"0, 1234567890123456 ", "V"}},
      // Too large for the number format: kept as the text it is.
      {"overflow", "9E99", {"1,0", M + "9E99" + M}},
      {"hex overflow", "&H10000", {"1,0", M + "&H10000" + M}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(difValue(c.cell), c.expected);
  }
}

// The 44 lines are 12 of heading, 5 fields of 6 lines each (-1,0 and BOT, then two lines for each
// of the 2 rows) and 2 at the end.
TEST(DifWriter, TheWorkedTableGivesItsFortyFourLines) {
  runtime::TextStorage storage;
  const QuoteTable table =
      tableOf(storage, {
                           {M + "01/03/84", "  45.125", "  44.750", "0", "  1234"},
                           {M + "01/04/84", "  45.5", "  -0.25", "", "n/a"},
                       });
  const std::vector<std::string> expected{"TABLE",      "0,1",
                                          M + M,        "VECTORS",
                                          "0, 2 ",      M + M,
                                          "TUPLES",     "0, 5 ",
                                          M + M,        "DATA",
                                          "0,0",        M + M,
                                          "-1,0",       "BOT",
                                          "1,0",        M + "01/03/84" + M,
                                          "1,0",        M + "01/04/84" + M,
                                          "-1,0",       "BOT",
                                          "0, 45.125 ", "V",
                                          "0, 45.5 ",   "V",
                                          "-1,0",       "BOT",
                                          "0, 44.75 ",  "V",
                                          "0,-.25 ",    "V",
                                          "-1,0",       "BOT",
                                          "0, 0 ",      "V",
                                          "1,0",        M + M,
                                          "-1,0",       "BOT",
                                          "0, 1234 ",   "V",
                                          "1,0",        M + "n/a" + M,
                                          "-1,0",       "EOD"};
  const std::vector<std::string> lines = difLines(table);
  EXPECT_EQ(lines, expected);
  // Each line counts two bytes more for its CR LF: 180 characters and 44 line ends of 2 make 268.
  const std::size_t bytes = std::accumulate(
      lines.begin(), lines.end(), std::size_t{0},
      [](std::size_t sum, const std::string& line) { return sum + line.size() + 2; });
  EXPECT_EQ(bytes, 268u);
}

TEST(DifWriter, WritingLeavesTheTableAsItWas) {
  runtime::TextStorage storage;
  const QuoteTable table = tableOf(storage, {{M + "01/03/84", "  45.125", "", "", ""}});
  const std::vector<Row> before = texts(table);
  const auto first = difLines(table);
  EXPECT_EQ(texts(table), before);
  EXPECT_EQ(difLines(table), first);
  // One row: one vector, five tuples of one value each.
  EXPECT_EQ(first[4], "0, 1 ");
  // The heading, then for each field -1,0, BOT and the two lines of its only row, then the end: 34
  // lines.
  EXPECT_EQ(first.size(), 12u + 5u * 4u + 2u);
}

// Rows kept aside for a long file give the DIF file the table gives, held
// in memory or, past the budget, in the temporary files.
TEST(DifColumns, GiveTheLinesOfTheTable) {
  std::vector<Row> rows;
  for (int r = 0; r < 300; ++r) {
    // The cells vary in length so that a wrong length or offset shows: the third is empty in every
    // seventh row, and the fourth runs from 0 to 199 characters and then starts again.
    rows.push_back({M + "01/" + std::to_string(r) + "/84", "    2" + std::to_string(r) + ".125",
                    r % 7 == 0 ? "" : "  " + std::to_string(r),
                    std::string(static_cast<std::size_t>(r % 200), 'x'), "0"});
  }
  runtime::TextStorage storage;
  // difLines gives strings of its own, so the expected lines outlive the table made for this call.
  const std::vector<std::string> expected = difLines(tableOf(storage, rows));
  // Budget 0 spills at the first row, since even an empty cell takes two length bytes. Budget 5000
  // spills after some seventy rows, so the files get both cells moved from memory and cells added
  // straight to them. All 300 rows pack into less than 40,000 bytes, well within the default
  // budget.
  for (const std::size_t budget : {std::size_t{0}, std::size_t{5000}, DifColumns::kMemoryBudget}) {
    SCOPED_TRACE(budget);
    DifColumns columns(budget);
    for (const Row& row : rows) columns.add(row);
    // Makes sure that each budget takes the path it was picked for; otherwise equal lines would
    // prove nothing about the temporary files.
    EXPECT_EQ(columns.spilled(), budget != DifColumns::kMemoryBudget);
    std::vector<std::string> lines;
    forEachDifLine(columns, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, expected);
    // Written twice, the same (the temporary files are read from the start).
    lines.clear();
    forEachDifLine(columns, [&](std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(lines, expected);
  }
}

}  // namespace
}  // namespace converter
