#include "converter/capture/line_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "converter/testing/tables.h"

namespace converter {
namespace {

std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

// The cells of a cut data line, as texts of their own.
Row dataRowOf(std::string_view line, std::string_view textMarker) {
  LineCells cells;
  cells.fillData(line, textMarker);
  return rowOf(cells.view());
}

TEST(LineParser, TabExpansionLandsOnTheNextStopAndStopsAtTheLengthBefore) {
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      // One tab in each stop band.
      {"tab at 1 becomes 8 blanks", "\tX", blanks(8) + "X"},
      {"tab at 8 becomes 1 blank", "1234567\tX", "1234567 X"},
      {"tab at 9 goes to 17", "12345678\tX", "12345678" + blanks(8) + "X"},
      {"tab at 48 becomes 1 blank", std::string(47, 'a') + "\tX", std::string(47, 'a') + " X"},
      {"tab at 49 stays", std::string(48, 'a') + "\tX", std::string(48, 'a') + "\tX"},
      {"tab at 60 stays", std::string(59, 'a') + "\t", std::string(59, 'a') + "\t"},
      // Two tabs: the second one is looked at where the first pushed it.
      {"second tab pushed past the length stays", "ab\tc\td", "ab" + blanks(6) + "c\td"},
      {"second tab still in range expands", "\t\t", blanks(8) + "\t"},
      {"tabs within the first length both expand", "a\tb\tcdefgh",
       "a" + blanks(7) + "b" + blanks(7) + "cdefgh"},
      {"no tab", "plain line", "plain line"},
      {"empty line", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = c.line;
    expandTabs(line);
    EXPECT_EQ(line, c.expected);
  }
}

TEST(LineParser, CutKeepsSixtyHeaderAndFortyNineDataCharacters) {
  struct Case {
    std::size_t length;
    bool header;
    std::size_t expected;
  };
  const Case cases[] = {
      {70, true, 60},  {60, true, 60},  {10, true, 10}, {60, false, 49},
      {49, false, 49}, {48, false, 48}, {0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.header ? " header" : " data"));
    std::string line;
    for (std::size_t i = 0; i < c.length; ++i) line += static_cast<char>('A' + i % 26);
    const std::string original = line;
    cutLine(line, c.header);
    EXPECT_EQ(line, original.substr(0, c.expected));
  }
}

TEST(LineParser, FieldsAreTheColumnsThatExist) {
  const std::string full = "01/03/84    23 1/8    22 3/4    23        123456";
  ASSERT_EQ(full.size(), 48u);
  struct Case {
    const char* name;
    std::string line;
    Row expected;
  };
  const Case cases[] = {
      {"48 characters fill all five",
       full,
       {"01/03/84  ", "    23 1/8", "    22 3/4", "    23    ", "    123456"}},
      {"columns 9 and 10 are in two fields",
       "ABCDEFGHIJKLMNOPQRST",
       {"ABCDEFGHIJ", "IJKLMNOPQR", "ST", "", ""}},
      {"short line", "01/03/84    23", {"01/03/84  ", "    23", "", "", ""}},
      {"line of 8 characters", "01/03/84", {"01/03/84", "", "", "", ""}},
      {"line of 9 characters", "01/03/84 ", {"01/03/84 ", " ", "", "", ""}},
      {"empty line", "", {"", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rowOf(cutFields(c.line)), c.expected);
  }
}

// Every length of a data line, from none to past the useful width, each
// character telling its column, with a text marker of each length: the date
// behind the marker, then the columns of each field that exist. (Column 14
// holds a point: a line that reaches it keeps its prices as they are; on a
// shorter one, no price ends in a fraction of the table, so each of four
// characters or more loses its last four.)
TEST(LineParser, DataRowFieldsAreTheColumnsOfLinesOfEveryLength) {
  std::string columns;
  for (int c = 0; c < 60; ++c) columns += static_cast<char>('A' + c % 26);
  columns[13] = '.';
  const std::size_t starts[] = {1, 9, 19, 29, 39};
  for (const std::string marker : {"", "\"", "##"}) {
    for (std::size_t length = 0; length <= columns.size(); ++length) {
      const std::string line = columns.substr(0, length);
      SCOPED_TRACE(marker + "[" + line + "]");
      Row expected;
      for (std::size_t f = 0; f < expected.size(); ++f) {
        if (starts[f] <= length) expected[f] = line.substr(starts[f] - 1, 10);
      }
      expected[0] = marker + expected[0];
      for (std::size_t price = 1; price <= 3 && length < 14; ++price) {
        if (expected[price].size() >= 4) expected[price].resize(expected[price].size() - 4);
      }
      EXPECT_EQ(dataRowOf(line, marker), expected);
    }
  }
}

TEST(LineParser, FractionTableRewritesTheLastFourCharacters) {
  struct Case {
    std::string field;
    std::string expected;
  };
  const Case cases[] = {
      {"    23 1/8", "    23.125"},
      {"    23 1/4", "    23.250"},
      {"    23 3/8", "    23.375"},
      {"    23 1/2", "    23.500"},
      {"    23 5/8", "    23.625"},
      {"    23 3/4", "    23.750"},
      {"    23 7/8", "    23.875"},
      {"    23    ", "    23.000"},
      // No row matches: the four characters are dropped.
      {"    23 1/3", "    23"},
      {"    231/8 ", "    23"},
      // Whole fields of exactly four characters and of blanks.
      {" 1/2", ".500"},
      {blanks(10), blanks(6) + ".000"},
      // Shorter than a fraction part: left alone.
      {"23", "23"},
      {"   ", "   "},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.field + "\"");
    std::string field = c.field;
    rewriteFraction(field);
    EXPECT_EQ(field, c.expected);
  }
}

TEST(LineParser, DecimalPointCountsOnlyInPositionsFourToNineOfTheFirstPrice) {
  struct Case {
    std::string field;
    bool expected;
  };
  const Case cases[] = {
      {"  23.125  ", true},  {"   .5     ", true},
      {"12345678.0", true},  {"..        ", false},  // positions 1 and 2
      {"         .", false},                         // position 10
      {"    23 1/8", false}, {"  23", false},
      {"", false},           {"   .", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.field + "\"");
    EXPECT_EQ(hasDecimalPoint(c.field), c.expected);
  }
  // Fields of ten characters (looked at in one word) of points and the
  // characters next to it, against the positions one by one.
  std::mt19937 random(1984);
  constexpr std::string_view kNear = " ./-0\x80\xAE";
  for (int i = 0; i < 20000; ++i) {
    std::string field(10, ' ');
    for (char& c : field) c = kNear[random() % kNear.size()];
    SCOPED_TRACE("\"" + field + "\"");
    ASSERT_EQ(hasDecimalPoint(field), field.substr(3, 6).find('.') != std::string::npos);
  }
}

TEST(LineParser, DataRowsOfTheWorkedExample) {
  struct Case {
    std::string line;
    Row expected;
  };
  const Case cases[] = {
      {"01/03/84    23 1/8    22 3/4    23        123456",
       {"\"01/03/84  ", "    23.125", "    22.750", "    23.000", "    123456"}},
      {"01/04/84    23 3/8    22 7/8    23 1/4     98765",
       {"\"01/04/84  ", "    23.375", "    22.875", "    23.250", "     98765"}},
      // A point in the first price keeps all three prices as cut, even one
      // ending in a fraction.
      {"01/05/84  23.125    22.75     23.00         4321",
       {"\"01/05/84  ", "  23.125  ", "  22.75   ", "  23.00   ", "      4321"}},
      {"01/06/84  23.125    22 1/2    23 1/8        4321",
       {"\"01/06/84  ", "  23.125  ", "  22 1/2  ", "  23 1/8  ", "      4321"}},
      // A point only in a later price does not count: the fractions are
      // rewritten in all three (and the decimal one loses its last four).
      {"01/09/84    23 1/2    22.750    23 1/8      4321",
       {"\"01/09/84  ", "    23.500", "    22", "    23.125", "      4321"}},
      // A line too short for the later prices: a field of under four
      // characters stays; a longer one loses its last four all the same.
      {"01/10/84    23 1/8 22", {"\"01/10/84  ", "    23.125", " 22", "", ""}},
      {"01/10/84    23 1/8    22", {"\"01/10/84  ", "    23.125", "  ", "", ""}},
      {"", {"\"", "", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(dataRowOf(c.line, "\""), c.expected);
  }
}

TEST(LineParser, DecimalFlagIsDecidedPerLine) {
  // The flag of a decimal line must not leak into the next one, the cells
  // of both made in the same buffers.
  LineCells cells;
  cells.fillData("01/05/84  23.125    22.75     23.00         4321", "\"");
  const Row decimal = rowOf(cells.view());
  cells.fillData("01/06/84    23 1/8    22 3/4    23          4321", "\"");
  const Row eighths = rowOf(cells.view());
  EXPECT_EQ(decimal[1], "  23.125  ");
  EXPECT_EQ(eighths[1], "    23.125");
  EXPECT_EQ(eighths[3], "    23.000");
}

// Lines of every kind through the same cells, one after another: a header
// line expanded and cut to 60 characters as its first cell, line 2 an empty
// row, a data line expanded (a tab before column 49) and cut to 49 before
// its fields are cut, and a line with no tab as it stands; nothing of a
// line before stays in the cells of the next.
TEST(LineParser, EachLineGivesItsCellsInBuffersUsedAgain) {
  const std::string longHeader = "QVX\tQUILLVALE EXPRESS CORP" + std::string(50, '-');
  const struct {
    std::string line;
    int number;
    Row expected;
  } cases[] = {
      {longHeader, 1, {("QVX     QUILLVALE EXPRESS CORP" + std::string(50, '-')).substr(0, 60)}},
      {"ANY TEXT", 2, {}},
      {"DATE\tHIGH", 3, {"DATE    HIGH"}},
      // The tab in column 9 puts "23" in column 17, the second tab comes
      // past the length the scan began with and stays; no fraction ends a
      // field, so each price of four characters or more loses four.
      {"01/03/84\t23 1/8\t22 3/4", 5, {"\"01/03/84  ", "      ", " 1/8\t2", "4", ""}},
      // Two tabs expanded, the three after them past the scanned length.
      {"01/03/84\t  23 1/8\t22 3/4\t23\t\t6214",
       6,
       {"\"01/03/84  ", "      .000", "23 1/8.000", "    22.750", "\t23\t\t6214"}},
      {"01/04/84    23 1/8    22 3/4    23        123456789",
       7,
       {"\"01/04/84  ", "    23.125", "    22.750", "    23.000", "    123456"}},
      {"", 8, {"\"", "", "", "", ""}},
      {"NOTES", 4, {"NOTES"}},
  };
  LineCells cells;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    cells.fill(c.line, c.number, "\"");
    EXPECT_EQ(rowOf(cells.view()), c.expected);
  }
}

}  // namespace
}  // namespace converter
