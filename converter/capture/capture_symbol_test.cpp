#include "converter/capture/capture_symbol.h"

#include <gtest/gtest.h>

namespace converter {
namespace {

TEST(CaptureSymbol, FirstBlankDelimitedWordOfTheFirstLine) {
  struct Case {
    const char* line;
    const char* symbol;
  };
  const Case cases[] = {
      {"QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES", "QVX"},
      {"IBM", "IBM"},
      // Blanks before the word are skipped; a tab delimits like a space.
      {"   IBM INTL BUSINESS MACHINES", "IBM"},
      {"\tIBM\tINTL", "IBM"},
      {"BRK.A  BERKSHIRE", "BRK.A"},
      // Punctuation is part of the word.
      {"\"QVX\" QUOTES", "\"QVX\""},
      // No word at all.
      {"", ""},
      {"   \t  ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(captureSymbol(c.line), c.symbol);
  }
}

}  // namespace
}  // namespace converter
