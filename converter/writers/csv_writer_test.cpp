#include "converter/writers/csv_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "converter/testing/tables.h"
#include "runtime/files/files.h"
#include "runtime/testing/memory_folders.h"

namespace converter {
namespace {

const std::string M(1, kTextMarker);

// The CSV row of a trading day of cells.
std::string csvRowOf(const Row& cells, const CsvColumns& columns = {},
                     std::string_view symbol = {}) {
  const RowRead read(cells);
  EXPECT_EQ(read.kind, LineKind::TradingDay);
  CsvRows rows(columns, symbol);
  return std::string(rows.row(read.day));
}

TEST(CsvWriter, OneRowPerTradingDay) {
  struct Case {
    const char* what;
    Row row;
    std::string expected;
  };
  const Case cases[] = {
      // Prices as the DIF's number items show them, without sign and trailing blank.
      {"eighths",
       {M + "01/03/84  ", "    23.125", "    22.750", "    23.000", "    123456"},
       "1984-01-03,23.125,22.75,23,123456"},
      {"decimal line kept as cut",
       {M + "01/05/84  ", "  23.125  ", "  22.75   ", "  23.00   ", "      4321"},
       "1984-01-05,23.125,22.75,23,4321"},
      {"below one, negative and zero",
       {M + "01/06/84  ", "      .500", "     -0.25", "0", "         0"},
       "1984-01-06,.5,-.25,0,0"},
      {"exponent form",
       {M + "01/07/84  ", "1E20", "    1", "    2", "    3"},
       "1984-01-07,1E+20,1,2,3"},
      // A date that is no valid date is its text, quoted when it must be.
      {"date with a comma", {M + "Jan 3, 84 ", "1", "2", "3", "4"}, "\"Jan 3, 84\",1,2,3,4"},
      {"date with a quote", {M + "3\" jan", "1", "2", "3", "4"}, "\"3\"\" jan\",1,2,3,4"},
      {"no day of the calendar", {M + "02/29/83  ", "1", "2", "3", "4"}, "02/29/83,1,2,3,4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(csvRowOf(c.row), c.expected);
  }
}

TEST(CsvWriter, TheSymbolColumnAndTheDatesAsTheyStand) {
  const Row day = {M + "01/03/84  ", "    23.125", "    22.750", "    23.000", "      6214"};
  const Row odd = {M + "13/01/84  ", "    23", "    22", "    23", "    1"};
  const struct {
    CsvColumns columns;
    std::string header;
    std::string day;
    std::string odd;
  } cases[] = {
      {{}, "Date,High,Low,Close,Volume", "1984-01-03,23.125,22.75,23,6214", "13/01/84,23,22,23,1"},
      {{.isoDates = false},
       "Date,High,Low,Close,Volume",
       "01/03/84,23.125,22.75,23,6214",
       "13/01/84,23,22,23,1"},
      // The symbol is a CSV field like any other: quoted when it must be.
      {{.symbol = true},
       "Symbol,Date,High,Low,Close,Volume",
       "\"A\"\"B\",1984-01-03,23.125,22.75,23,6214",
       "\"A\"\"B\",13/01/84,23,22,23,1"},
      {{.symbol = true, .isoDates = false},
       "Symbol,Date,High,Low,Close,Volume",
       "\"A\"\"B\",01/03/84,23.125,22.75,23,6214",
       "\"A\"\"B\",13/01/84,23,22,23,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header + (c.columns.isoDates ? " iso" : " text"));
    EXPECT_EQ(csvHeader(c.columns), c.header);
    EXPECT_EQ(csvRowOf(day, c.columns, "A\"B"), c.day);
    EXPECT_EQ(csvRowOf(odd, c.columns, "A\"B"), c.odd);
  }
}

TEST(CsvWriter, TheRoomOfARowHoldsTheLongestRow) {
  // The longest fields a row can have: a symbol of 60 quotes, a date of ten
  // quotes, and figures printed with all their digits and an exponent.
  const std::string symbol(60, '"');
  const RowRead read({M + std::string(10, '"'), "-1.234567890123456E-30", "-12345678901234567",
                      "-1.5E+30", "-.1234567890123456"});
  ASSERT_EQ(read.kind, LineKind::TradingDay);
  CsvRows rows({.symbol = true}, symbol);
  EXPECT_EQ(rows.row(read.day), std::string(122, '"') + "," + std::string(22, '"') +
                                    ",-1.234567890123456E-30,-1.234567890123457E+16,-1.5E+30,"
                                    "-.1234567890123456");
}

// A CSV table to a plain output file of the file services on the
// in-memory disk, and what the file holds once closed.
class CsvTableTest : public ::testing::Test {
 protected:
  CsvTableTest() {
    disk_.makeDrive('A');
    files_.openFile(kFile, "A:OUT.CSV", runtime::FileMode::Output);
  }
  std::string closed() {
    files_.closeFile(kFile);
    return disk_.readFile("A/OUT.CSV");
  }

  static constexpr int kFile = 2;
  runtime::testing::MemoryFolders disk_;
  runtime::Files files_{disk_,
                        {.output = runtime::FileRules::Output::Plain,
                         .writes = runtime::FileRules::Writes::Gathered}};
  CsvTable table_{{.symbol = true, .isoDates = false}, files_, kFile};
  RowRead day_{{"01/03/84", "23.5", "22.75", "23", "6214"}};
};

TEST_F(CsvTableTest, WritesItsHeaderWithTheFirstDayAndHeldRowsOnlyWhenKept) {
  // A capture with no trading day writes nothing, not even the header.
  table_.beginCapture("NIL", false);
  table_.endCapture();
  // Rows held back and dropped leave nothing.
  table_.beginCapture("BAD", true);
  table_.addDay(day_.day);
  EXPECT_EQ(table_.rowsWritten(), 0);
  table_.dropCapture();
  // Rows held back and kept, then rows as they come.
  table_.beginCapture("HLD", true);
  table_.addDay(day_.day);
  table_.endCapture();
  table_.beginCapture("QVX", false);
  table_.addDay(day_.day);
  table_.addDay(day_.day);
  EXPECT_EQ(table_.rowsWritten(), 2);
  table_.endCapture();
  EXPECT_EQ(table_.rowsWritten(), 0);
  EXPECT_EQ(closed(),
            "Symbol,Date,High,Low,Close,Volume\r\n"
            "HLD,01/03/84,23.5,22.75,23,6214\r\n"
            "QVX,01/03/84,23.5,22.75,23,6214\r\n"
            "QVX,01/03/84,23.5,22.75,23,6214\r\n");
}

TEST_F(CsvTableTest, RowsMadeInTheOutputsRoomAreTheRowsAcrossItsBlocks) {
  // Rows of every length, over several of the output's blocks of 64 KB:
  // those made in the room left and those that no longer fit in it.
  std::string expected = "Symbol,Date,High,Low,Close,Volume\r\n";
  std::vector<std::unique_ptr<RowRead>> days;
  for (int n = 0; n < 12000; ++n) {
    const std::string volume =
        std::to_string(n) + std::string(static_cast<std::size_t>(n % 7), '7');
    days.push_back(std::make_unique<RowRead>(Row{"01/03/84", "23.5", "-.25", "1E20", volume}));
  }
  table_.beginCapture(std::string(static_cast<std::size_t>(1 + 12000 % 13), 'S'), false);
  const std::string symbol(1 + 12000 % 13, 'S');
  for (const auto& day : days) {
    table_.addDay(day->day);
    expected += symbol + ",01/03/84,23.5,-.25,1E+20," + day->row[4] + "\r\n";
  }
  table_.endCapture();
  EXPECT_EQ(closed(), expected);
}

TEST(CsvWriter, AFieldIsQuotedWhenItMustBe) {
  const struct {
    std::string text;
    std::string field;
  } cases[] = {
      {"01/03/84", "01/03/84"}, {"", ""},           {"a,b", "\"a,b\""},
      {"a\"b", "\"a\"\"b\""},   {"\"", "\"\"\"\""}, {"a\rb", "\"a\rb\""},
      {"a\nb", "\"a\nb\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(csvField(c.text), c.field);
  }
}

}  // namespace
}  // namespace converter
