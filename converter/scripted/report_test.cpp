#include "converter/scripted/report.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace converter {
namespace {

// The lines of a table of several FILEs, and a workbook's sheet that is
// full said as the limit it is, each failure naming its path first.
TEST(Report, TheLinesOfATableAndOfItsFailures) {
  Converted read;
  read.lineCount = 39;
  read.counts.leftOut = 1;
  EXPECT_EQ(readText("QUOTES.TXT", read, OutputFormat::Csv),
            "QUOTES.TXT: 39 lines read, 1 line left out");
  EXPECT_EQ(readText("QUOTES.TXT", read, OutputFormat::Xlsx),
            "QUOTES.TXT: 39 lines read, 1 line left out");
  EXPECT_EQ(tableText(68, "all.csv"), "68 rows -> all.csv");
  EXPECT_EQ(tableText(1, "a\nb.csv"), "1 row -> 'a'$'\\n''b.csv'");
  EXPECT_EQ(tableIsAnInput("all.csv", "b.TXT"), "all.csv is the quote file b.TXT; not written");
  EXPECT_EQ(isAnInput("a.TXT", "a.csv", "b.TXT"), "a.TXT: a.csv is the quote file b.TXT");
  EXPECT_EQ(isAnInput("a.TXT", "L.DIF", "a.TXT"), "a.TXT: L.DIF is the quote file itself");
  EXPECT_EQ(errorText("big.TXT", runtime::Error(runtime::ErrorCode::SubscriptOutOfRange)),
            "big.TXT: a sheet holds at most 1,048,576 rows");
  EXPECT_EQ(errorText("all.csv", runtime::Error(runtime::ErrorCode::DiskFull, ENOSPC)),
            "all.csv: No space left on device");
  // --records on a capture whose lines end in LF alone.
  Converted lineFeeds;
  lineFeeds.lineCount = 8;
  lineFeeds.lineFeedsInLines = true;
  EXPECT_EQ(reportText("lf.TXT", lineFeeds, "lf.DIF", OutputFormat::Dif),
            "lf.TXT: 8 lines -> lf.DIF; the dialogue's reading (--records) takes LF alone as no "
            "line end");
}

}  // namespace
}  // namespace converter
