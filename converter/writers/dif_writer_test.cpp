#include "converter/writers/dif_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "converter/testing/tables.h"
#include "converter/writers/dif_columns.h"
#include "runtime/errors/errors.h"
#include "runtime/numbers/number_item.h"
#include "runtime/numbers/number_text.h"
#include "runtime/testing/child_process.h"

namespace converter {
namespace {

const std::string M(1, kTextMarker);

// The two lines of a cell by the reading itself: a number when its value is
// not zero or the cell is "0", its item printed with E; else a text.
DifValue linesByReading(std::string_view cell) {
  const runtime::NumberReading reading = runtime::readNumber(cell);
  if (!reading.overflow && (!reading.value.isZero() || cell == "0")) {
    return {"0," + runtime::numberItem(reading.value, 'E'), "V"};
  }
  if (cell.starts_with(kTextMarker)) cell.remove_prefix(1);
  std::string text;
  for (const char c : cell) text += c == kTextMarker ? M + M : std::string(1, c);
  return {"1,0", M + text + M};
}

TEST(DifWriter, EachCellIsANumberOrAText) {
  struct Case {
    const char* name;
    std::string cell;
    DifValue expected;
  };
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
      // The text marker: left off in front, doubled inside (a DIF reader
      // takes a pair as one, and two together written as they are read back
      // as one).
      {"date with marker", M + "01/03/84  ", {"1,0", M + "01/03/84  " + M}},
      {"only the marker", M, {"1,0", M + M}},
      {"two markers lose one", M + M + "x", {"1,0", M + M + M + "x" + M}},
      {"marker inside", "a" + M + "b", {"1,0", M + "a" + M + M + "b" + M}},
      {"two markers inside", "a" + M + M + "b", {"1,0", M + "a" + M + M + M + M + "b" + M}},
      {"the date field a\"b,c\"d",
       M + "a" + M + "b,c" + M + "d   ",
       {"1,0", M + "a" + M + M + "b,c" + M + M + "d   " + M}},
      {"a marker last", "ab" + M, {"1,0", M + "ab" + M + M + M}},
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

// Cells of the shapes the line conversion makes, which are told without
// reading them (their own digits, or a text at sight), and of others, which
// are read: each gives the two lines of the reading.
TEST(DifWriter, CellsOfEveryShapeGiveTheLinesOfTheReading) {
  const std::string cases[] = {
      // The line conversion's prices and volumes.
      "    23.125",
      "    23.000",
      "      .500",
      "      .000",
      "    123456",
      "  23.125  ",
      "    23",
      "          ",
      "",
      M + "01/03/84  ",
      "QVX     QUOTES",
      "n/a",
      // Zeros: only "0" itself is a number.
      "0",
      "-0",
      "0.",
      ".0",
      "000",
      " 0",
      "0 ",
      "-0.000",
      // Signs, points and zeros around the digits.
      "  -0.25",
      "-.5",
      "5.",
      "007",
      "0.050",
      "100",
      "1234567",
      "12345678",
      "1234567.5",
      "9999999.5",
      ".9999995",
      // 16 digits print as written; more are rounded, by the reading.
      "1234567890123456",
      "1000000000000000",
      ".0000000000000001",
      "9999999999999999",
      "12345678901234567",
      "10000000000000000",
      "99999999999999995",
      ".00000000000000001",
      "0000000000000000001",
      "1.0000000000000000",
      // What the line conversion does not make: read.
      "1E20",
      "9E99",
      "E5",
      "d5",
      "&H10000",
      "&HFFFF",
      "+5",
      "- 4.5",
      "  1 2",
      "1.2.3",
      "--1",
      "4-",
      "\t23",
      "23\t",
      "2.5#",
      "1%",
      "12/31/84",
      " 23.125  x",
      ".",
      "-",
      "  -  ",
      "99999999999999999999999999999999999999999",
      " \"5",
  };
  for (const std::string& cell : cases) {
    SCOPED_TRACE("[" + cell + "]");
    EXPECT_EQ(difValue(cell), linesByReading(cell));
  }
}

// Cells of every shape near the line conversion's: blanks, a sign, whole
// digits and fraction digits of 0 to 18 each (zeros, nines, ones and others,
// so that leading and trailing zeros, 7 and 8 significant digits and every
// rounding come up), blanks; each gives the lines of the reading, and those
// of at most 16 digits are all their own digits.
TEST(DifWriter, ASweepOfNumberShapesGivesTheLinesOfTheReading) {
  std::mt19937_64 random(23);
  const auto below = [&](int bound) {
    return static_cast<int>(random() % static_cast<std::uint64_t>(bound));
  };
  const auto digits = [&](int count) {
    std::string text;
    const int style = below(5);
    for (int i = 0; i < count; ++i) {
      const char digit = style == 0   ? '0'
                         : style == 1 ? '9'
                         : style == 2 ? (i == 0 ? '1' : '0')
                         : style == 3 ? (i + 1 == count ? '5' : '0')
                                      : static_cast<char>('0' + below(10));
      text += digit;
    }
    return text;
  };
  long seen = 0;
  for (int whole = 0; whole <= 18; ++whole) {
    for (int fraction = -1; fraction <= 18; ++fraction) {
      for (int round = 0; round < 40; ++round) {
        std::string cell(static_cast<std::size_t>(below(4)), ' ');
        const bool negative = below(4) == 0;
        if (negative) cell += '-';
        cell += digits(whole);
        if (fraction >= 0) cell += "." + digits(fraction);
        cell += std::string(static_cast<std::size_t>(below(3)), ' ');
        SCOPED_TRACE("[" + cell + "]");
        const bool anyDigit = whole + std::max(fraction, 0) > 0;
        if (anyDigit && whole + std::max(fraction, 0) <= 16) {
          ASSERT_NE(runtime::writtenDecimal(cell).kind, runtime::NumberItem::Kind::Unread);
          ++seen;
        }
        ASSERT_EQ(difValue(cell), linesByReading(cell));
      }
    }
  }
  EXPECT_GT(seen, 5000);
}

// A cell of one or two characters of any code: the first character alone
// tells some texts at sight, and none of them is a number to the reading.
TEST(DifWriter, EveryFirstCharacterGivesTheLinesOfTheReading) {
  for (int code = 0; code < 256; ++code) {
    const std::string first(1, static_cast<char>(code));
    for (const std::string& cell : {first, first + "5", first + " 5", first + ".5", "5" + first}) {
      SCOPED_TRACE(code);
      ASSERT_EQ(difValue(cell), linesByReading(cell));
    }
  }
}

// Cells of eight characters and more, whose runs of blanks and digits are
// told eight at a time: any code in any place of a number the line
// conversion makes, and of longer ones, gives the lines of the reading.
TEST(DifWriter, EveryCharacterInEveryPlaceOfALongCellGivesTheLinesOfTheReading) {
  const std::string shapes[] = {"    23.125", "  -1234.50  ",     "1234567890123456", "        7",
                                "12345678",   "       .5       ", "   -0.000000001"};
  for (const std::string& shape : shapes) {
    for (std::size_t place = 0; place < shape.size(); ++place) {
      for (int code = 0; code < 256; ++code) {
        std::string cell = shape;
        cell[place] = static_cast<char>(code);
        SCOPED_TRACE("[" + cell + "] " + std::to_string(code));
        ASSERT_EQ(difValue(cell), linesByReading(cell));
      }
    }
  }
}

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
  EXPECT_EQ(first.size(), 12u + 5u * 4u + 2u);
}

// The lines made ahead of their file are each cell's two lines as difValue
// gives them, each with CR LF, one cell after the other: cells of every
// kind (told at sight, read, too large, texts with and without the marker),
// a cell far longer than the room the lines start with, and rows given to
// the fields in turn.
TEST(DifValueLines, AreTheLinesOfEachCellOneAfterTheOther) {
  const std::string cells[] = {"    23.125",
                               "  -0.25",
                               "0",
                               "    0",
                               "",
                               M + "01/03/84  ",
                               M,
                               "n/a",
                               "1E20",
                               "12345678901234567",
                               "9E99",
                               "&H10000",
                               std::string(5000, 'x'),
                               "    23.000",
                               "7"};
  const auto linesOf = [](std::string_view cell) {
    const DifValue value = difValue(cell);
    return value.typeLine + "\r\n" + value.valueLine + "\r\n";
  };
  for (const std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{64}}) {
    SCOPED_TRACE(room);
    DifValueLines lines(room);
    std::string expected;
    for (const std::string& cell : cells) {
      lines.add(cell);
      expected += linesOf(cell);
      ASSERT_EQ(lines.bytes(), expected) << cell.substr(0, 20);
    }
    lines.clear();
    EXPECT_EQ(lines.bytes(), "");
    lines.add("1");
    EXPECT_EQ(lines.bytes(), linesOf("1"));
  }
  std::array<DifValueLines, kFieldCount> fields;
  std::array<std::string, kFieldCount> expected;
  for (std::size_t row = 0; row < 3; ++row) {
    RowView cells5;
    for (std::size_t field = 0; field < kFieldCount; ++field) {
      cells5[field] = cells[(row * kFieldCount + field) % std::size(cells)];
      expected[field] += linesOf(cells5[field]);
    }
    DifValueLines::addRow(cells5, fields);
  }
  for (std::size_t field = 0; field < kFieldCount; ++field) {
    EXPECT_EQ(fields[field].bytes(), expected[field]) << "field " << field;
  }
}

// Rows kept aside for a long file give the DIF file the table gives, held
// in memory or, past the budget, in the temporary files: the same bytes,
// each line with its line end.
std::vector<Row> longFileRows() {
  std::vector<Row> rows;
  for (int r = 0; r < 300; ++r) {
    rows.push_back({M + "01/" + std::to_string(r) + "/84", "    2" + std::to_string(r) + ".125",
                    r % 7 == 0 ? "" : "  " + std::to_string(r),
                    std::string(static_cast<std::size_t>(r % 200), 'x'), "0"});
  }
  return rows;
}

TEST(DifColumns, GiveTheLinesOfTheTable) {
  const std::vector<Row> rows = longFileRows();
  runtime::TextStorage storage;
  std::string expected;
  for (const std::string& line : difLines(tableOf(storage, rows))) expected += line + "\r\n";
  runtime::testing::TemporaryFolder tmp;
  for (const std::size_t budget : {std::size_t{0}, std::size_t{5000}, DifColumns::kMemoryBudget}) {
    SCOPED_TRACE(budget);
    DifColumns columns(budget);
    for (const Row& row : rows) columns.add(viewOf(row));
    std::string bytes;
    writeDifBytes(columns, [&](std::string_view block) { bytes += block; });
    EXPECT_EQ(bytes, expected);
    // Written twice, the same (the temporary files are read from the start).
    bytes.clear();
    writeDifBytes(columns, [&](std::string_view block) { bytes += block; });
    EXPECT_EQ(bytes, expected);
  }
  // The temporary files have no names, even while they are in use.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.root()));
}

// The temporary files are made in the temporary folder, and only once the
// rows go past the budget: where that folder is missing, the row that takes
// them past it meets the host's refusal, and rows within it never do.
TEST(DifColumns, GoToTheTemporaryFolderOnlyPastTheBudget) {
  const std::vector<Row> rows = longFileRows();
  runtime::testing::TemporaryFolder tmp;
  ::setenv("TMPDIR", (tmp.root() / "missing").c_str(), 1);
  DifColumns within(DifColumns::kMemoryBudget);
  for (const Row& row : rows) EXPECT_NO_THROW(within.add(viewOf(row)));

  constexpr std::size_t kBudget = 5000;
  DifColumns past(kBudget);
  std::size_t held = 0;
  for (const Row& row : rows) {
    for (const std::string& cell : row) {
      const DifValue value = difValue(cell);
      held += value.typeLine.size() + value.valueLine.size() + 4;
    }
    if (held <= kBudget) {
      ASSERT_NO_THROW(past.add(viewOf(row)));
      continue;
    }
    try {
      past.add(viewOf(row));
      FAIL() << "no error past the budget";
    } catch (const runtime::Error& error) {
      EXPECT_EQ(error.hostError(), ENOENT);
    }
    break;
  }
  EXPECT_GT(held, kBudget);
}

// The bytes in blocks are the lines, each with CR LF: a small table in one
// block; many rows in blocks none longer than kDifBlockSize; a line longer
// than a block by itself.
TEST(DifWriter, TheBytesInBlocksAreTheLinesWithTheirLineEnds) {
  std::vector<Row> many;
  for (int r = 0; r < 3000; ++r) {
    many.push_back({M + "01/03/84", "    2" + std::to_string(r) + ".125", "  -0.25", "9E99",
                    std::to_string(r * 7)});
  }
  // Cells of every length a line gives: texts, and numbers of 1 to 16
  // digits with and without a point and a sign, so that each length of the
  // parts a cell's lines are copied from is written once.
  std::vector<Row> lengths;
  for (std::size_t n = 0; n <= 70; ++n) {
    std::string digits;
    for (std::size_t d = 0; d < std::min<std::size_t>(n + 1, 16); ++d) digits += char('1' + d % 9);
    const std::string fraction = digits.size() > 1 ? digits.substr(0, n % digits.size()) + "." +
                                                         digits.substr(n % digits.size())
                                                   : digits;
    lengths.push_back({M + std::string(n, char('a' + n % 26)), std::string(n % 5, ' ') + digits,
                       "-" + fraction, std::string(n, 'Q'), fraction + "   "});
  }
  const std::vector<std::vector<Row>> tables = {
      {{M + "01/03/84", "  45.125", "  44.750", "0", "  1234"}},
      many,
      lengths,
      {{"TITLE", "", "", "", ""}, {std::string(40000, 'x'), "1", "", "", ""}},
  };
  for (const std::vector<Row>& rows : tables) {
    SCOPED_TRACE(rows.size());
    runtime::TextStorage storage;
    const QuoteTable table = tableOf(storage, rows);
    std::string expected;
    for (const std::string& line : difLines(table)) expected += line + "\r\n";
    std::string bytes;
    int blocks = 0;
    writeDifBytes(table, [&](std::string_view block) {
      ASSERT_FALSE(block.empty());
      if (block.size() > kDifBlockSize) {
        EXPECT_EQ(block, std::string(40000, 'x'));
      }
      bytes += block;
      ++blocks;
    });
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(blocks > 1, expected.size() > kDifBlockSize);
  }
}

}  // namespace
}  // namespace converter
