#include "converter/capture/kept_rows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "converter/capture/quote_line.h"
#include "converter/testing/tables.h"

namespace converter {
namespace {

// A trading day's texts, to compare.
std::vector<std::string> textsOf(const TableRow& day) {
  std::vector<std::string> texts = {std::string(day.date)};
  for (const runtime::NumberItem& figure : day.figures) {
    texts.push_back(shownFigure(figure) +
                    (figure.kind == runtime::NumberItem::Kind::Zero ? "z" : ""));
  }
  return texts;
}

// Days kept from the same line, filled anew for each line as a reader
// fills it, are the days as they were: dates and figures of every length,
// zeros, negative numbers and numbers printed in the item room, a first
// day and a last, after many more were kept behind them.
TEST(KeptRows, AreTheDaysAsTheyWereAfterTheirLineIsFilledAnew) {
  std::vector<std::vector<std::string>> expected;
  KeptRows kept;
  QuoteLine line;
  for (int n = 0; n < 2000; ++n) {
    char text[64];
    std::snprintf(text, sizeof text, "%-8.*s%6d%s%10s%10s%10s", 1 + n % 8, "01/03/84", n % 97,
                  n % 2 == 0 ? " 1/8" : "    ", n % 5 == 0 ? "-1 1/2" : "22    ",
                  n % 3 == 0 ? "0    " : "24 3/4",
                  n % 7 == 0 ? "1E20" : std::to_string(n * 37).c_str());
    line.fill(text, 5 + n, "\"");
    ASSERT_EQ(line.kind(), LineKind::TradingDay) << text;
    expected.push_back(textsOf(line.day()));
    kept.add(line.day());
  }
  ASSERT_EQ(kept.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(textsOf(kept.day(r)), expected[r]);
  }
}

}  // namespace
}  // namespace converter
