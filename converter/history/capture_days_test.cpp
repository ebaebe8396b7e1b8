/*
 * Checks that a capture ends up with one day per date in date order, whichever order its lines
 * came in, and that a repeated date is settled by comparing figures. Each table case goes through
 * captureOf into a CaptureDays, is read back as short strings by daysOf, and is then checked for
 * its disagreement sentences and its count of repeats. The second test adds days after a read,
 * because reading puts the stored days in order and later additions have to build on that state.
 */
#include "converter/history/capture_days.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/history/testing/captures.h"

namespace converter {
namespace {

using testing::captureOf;
using testing::DayText;
using testing::named;

// "1984-01-03 23 line 5": a day's date, close and the line it came from.
std::vector<std::string> daysOf(CaptureDays& capture) {
  // The capture is not const because days() is not: reading may rearrange what is stored. The
  // result owns its strings, since the views in a CaptureDay are good only until the capture
  // changes, and the second test changes it between two reads.
  std::vector<std::string> texts;
  for (const CaptureDay& day : capture.days()) {
    texts.push_back(isoDate(day.date) + " " + std::string(day.texts[kClose]) + " line " +
                    std::to_string(day.line));
  }
  return texts;
}

TEST(CaptureDays, EachDateOnceInDateOrderTheLaterLineWinningADisagreement) {
  struct Case {
    const char* what;
    std::vector<DayText> lines;  // lines 5, 6, ... in this order
    std::vector<std::string> days;
    std::vector<std::string> disagreements;
    // Agreeing repeats count too, so this can exceed the number of disagreements: the date given
    // four times has 3 repeats but 2 disagreements.
    long repeated;
  };
  const Case cases[] = {
      {"in date order, as captures are",
       {{"1984-01-03", "24", "23", "23", "100"}, {"1984-01-04", "24", "23", "23.5", "100"}},
       {"1984-01-03 23 line 5", "1984-01-04 23.5 line 6"},
       {},
       0},
      {"newest first, as some services give them",
       {{"1984-01-05", "24", "23", "23.25", "100"},
        {"1984-01-04", "24", "23", "23.5", "100"},
        {"1984-01-03", "24", "23", "23", "100"}},
       {"1984-01-03 23 line 7", "1984-01-04 23.5 line 6", "1984-01-05 23.25 line 5"},
       {},
       0},
      {"a day twice with the same figures: the first line stays",
       {{"1984-01-03", "24", "23", "23", "100"},
        {"1984-01-04", "24", "23", "23.5", "100"},
        {"1984-01-03", "24.0", "23", "23.000", "100"}},
       {"1984-01-03 23 line 5", "1984-01-04 23.5 line 6"},
       {},
       1},
      {"a day twice with other figures: the later line wins",
       {{"1984-01-03", "24", "23", "23", "100"},
        {"1984-01-04", "24", "23", "23.5", "100"},
        {"1984-01-03", "24", "23", "23.25", "100"}},
       {"1984-01-03 23.25 line 7", "1984-01-04 23.5 line 6"},
       {"IBM 1984-01-03: close 23.25 on line 7, 23 on line 5 of A.TXT; line 7 kept"},
       1},
      {"three times: each later line against the one kept",
       {{"1984-01-03", "24", "23", "23", "100"},
        {"1984-01-03", "24", "23", "23.25", "100"},
        {"1984-01-03", "24", "23", "23.25", "100"},
        {"1984-01-03", "24", "23", "23", "200"}},
       {"1984-01-03 23 line 8"},
       {"IBM 1984-01-03: close 23.25 on line 6, 23 on line 5 of A.TXT; line 6 kept",
        "IBM 1984-01-03: close 23 and volume 200 on line 8, 23.25 and 100 on line 6 of A.TXT; "
        "line 8 kept"},
       3},
      {"out of order and repeated",
       {{"1984-01-04", "24", "23", "23.5", "100"},
        {"1984-01-03", "24", "23", "23", "100"},
        {"1984-01-05", "24", "23", "23.25", "100"},
        {"1984-01-03", "24", "23", "22.875", "100"}},
       {"1984-01-03 22.875 line 8", "1984-01-04 23.5 line 5", "1984-01-05 23.25 line 7"},
       {"IBM 1984-01-03: close 22.875 on line 8, 23 on line 6 of A.TXT; line 8 kept"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaptureDays capture = captureOf(named("A.TXT", "IBM"), c.lines);
    EXPECT_EQ(daysOf(capture), c.days);
    // Whole sentences are compared, which checks the order of the disagreements, the figures named
    // and the line kept all at once.
    std::vector<std::string> sentences;
    for (const Disagreement& d : capture.disagreements()) sentences.push_back(disagreementText(d));
    EXPECT_EQ(sentences, c.disagreements);
    EXPECT_EQ(capture.repeatedLines(), c.repeated);
  }
}

TEST(CaptureDays, DaysAddedAfterTheyWereReadTakeTheirPlace) {
  CaptureDays capture = captureOf(
      named("A.TXT", "IBM"),
      {{"1984-01-05", "24", "23", "23.25", "100"}, {"1984-01-03", "24", "23", "23", "100"}});
  EXPECT_EQ(daysOf(capture),
            (std::vector<std::string>{"1984-01-03 23 line 6", "1984-01-05 23.25 line 5"}));
  // This date falls between the two already held, so it has to appear in the middle although it
  // was added last.
  const TradingDay later{.date = {1984, 1, 4},
                         .values = {24, 23, 23.5, 100},
                         .texts = {"24", "23", "23.5", "100"},
                         .line = 7};
  const TradingDay again{.date = {1984, 1, 5},
                         .values = {24, 23, 23.5, 100},
                         .texts = {"24", "23", "23.5", "100"},
                         .line = 8};
  capture.add(later);
  capture.add(again);
  EXPECT_EQ(daysOf(capture),
            (std::vector<std::string>{"1984-01-03 23 line 6", "1984-01-04 23.5 line 7",
                                      "1984-01-05 23.5 line 8"}));
  // Only the second addition repeats a date; the first brings a new one.
  EXPECT_EQ(capture.repeatedLines(), 1);
}

}  // namespace
}  // namespace converter
