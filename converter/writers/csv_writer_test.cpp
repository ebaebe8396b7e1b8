#include "converter/writers/csv_writer.h"

#include <gtest/gtest.h>

#include <optional>

#include "converter/testing/tables.h"

namespace converter {
namespace {

const std::string M(1, kTextMarker);

// The CSV row of a row, or none.
std::optional<std::string> csvRowOf(const Row& row, const CsvColumns& columns = {},
                                    std::string_view symbol = {}) {
  std::string line = "left from a row before";
  if (!csvRow(viewOf(row), columns, symbol, line)) return std::nullopt;
  return line;
}

TEST(CsvWriter, OneRowPerDataLine) {
  struct Case {
    const char* what;
    Row row;
    std::string expected;  // the CSV line, or "" when the row is left out
  };
  const Case cases[] = {
      // Prices as the DIF's number items show them, without sign and trailing blank.
      {"eighths",
       {M + "01/03/84  ", "    23.125", "    22.750", "    23.000", "    123456"},
       "01/03/84,23.125,22.75,23,123456"},
      {"decimal line kept as cut",
       {M + "01/05/84  ", "  23.125  ", "  22.75   ", "  23.00   ", "      4321"},
       "01/05/84,23.125,22.75,23,4321"},
      {"below one and negative",
       {M + "01/06/84  ", "      .500", "     -0.25", "0", "         7"},
       "01/06/84,.5,-.25,0,7"},
      {"exponent form",
       {M + "01/07/84  ", "1E20", "    1", "    2", "    3"},
       "01/07/84,1E+20,1,2,3"},
      // A date is text: only its trailing blanks go.
      {"date with a comma", {M + "Jan 3, 84 ", "1", "2", "3", "4"}, "\"Jan 3, 84\",1,2,3,4"},
      {"date with a quote", {M + "3\" jan", "1", "2", "3", "4"}, "\"3\"\" jan\",1,2,3,4"},
      // No data line: left out.
      {"blank line", {M, "", "", "", ""}, ""},
      {"blank date", {M + "          ", "    23.000", "1", "2", "3"}, ""},
      {"short line", {M + "01/08/84  ", "    23", "", "", ""}, ""},
      {"volume not a number", {M + "01/09/84  ", "1", "2", "3", "n/a"}, ""},
      // A zero other than the text "0" is a text in the DIF file, too.
      {"volume of blanks and zero", {M + "01/09/84  ", "1", "2", "3", "    0"}, ""},
      {"price of zero eighths", {M + "01/09/84  ", "     0.000", "2", "3", "4"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<std::string> row = csvRowOf(c.row);
    if (c.expected.empty()) {
      EXPECT_EQ(row, std::nullopt);
    } else {
      EXPECT_EQ(row, c.expected);
    }
  }
}

TEST(CsvWriter, TheSymbolColumnAndIsoDates) {
  const Row day = {M + "01/03/84  ", "    23.125", "    22.750", "    23.000", "      6214"};
  const Row odd = {M + "13/01/84  ", "    23", "    22", "    23", "    1"};
  const struct {
    CsvColumns columns;
    std::string header;
    std::string day;
    std::string odd;
  } cases[] = {
      {{}, "Date,High,Low,Close,Volume", "01/03/84,23.125,22.75,23,6214", "13/01/84,23,22,23,1"},
      {{.isoDates = true},
       "Date,High,Low,Close,Volume",
       "1984-01-03,23.125,22.75,23,6214",
       "13/01/84,23,22,23,1"},
      // The symbol is a CSV field like any other: quoted when it must be.
      {{.symbol = true, .isoDates = true},
       "Symbol,Date,High,Low,Close,Volume",
       "\"A\"\"B\",1984-01-03,23.125,22.75,23,6214",
       "\"A\"\"B\",13/01/84,23,22,23,1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header + (c.columns.isoDates ? " iso" : ""));
    EXPECT_EQ(csvHeader(c.columns), c.header);
    EXPECT_EQ(csvRowOf(day, c.columns, "A\"B"), c.day);
    EXPECT_EQ(csvRowOf(odd, c.columns, "A\"B"), c.odd);
    EXPECT_EQ(csvRowOf({M + "          ", "1", "2", "3", "4"}, c.columns, "X"), std::nullopt);
  }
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
