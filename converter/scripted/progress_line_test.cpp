/*
 * Drives ProgressLine with made-up clock times, so no test has to wait for a second to pass. What
 * the class writes goes to a Terminal, which keeps the raw bytes and also feeds them to an
 * emulated screen. The tests can thus check both when something is written and what is left on the
 * rows. The last test skips the drawing and calls the static text function, where the width is the
 * line's own and not the terminal's.
 */
#include "converter/scripted/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/testing/test_vt.h"

namespace converter {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = ProgressLine::Clock;

// The bytes written, and what a terminal 60 columns by 5 rows shows of them.
struct Terminal {
  // Clearing this between steps leaves the emulated screen as it is.
  std::string bytes;
  runtime::testing::TestVt vt{60, 5};
  // The returned function holds this Terminal's address, so the Terminal must stay in place and
  // outlive the ProgressLine that writes through it.
  std::function<void(std::string_view)> write() {
    return [this](std::string_view more) {
      bytes += more;
      vt.feed(more);
    };
  }
  std::string row(int r) const {
    std::string text = vt.rowText(r).substr(0, 60);
    // On a blank row find_last_not_of gives npos, which wraps to 0 when 1 is added, so the result
    // is an empty string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST(ProgressLine, NothingInTheFirstSecondThenAtMostTenTimesASecond) {
  Terminal terminal;
  const Clock::time_point start{};
  ProgressLine progress(terminal.write(), 60, start);
  progress.show({.done = 1, .all = 300, .rows = 10}, start + milliseconds(900));
  progress.say("tallyverse: a.TXT: no data line\n");
  EXPECT_EQ(terminal.bytes, "tallyverse: a.TXT: no data line\n");
  progress.finish();
  EXPECT_EQ(terminal.bytes, "tallyverse: a.TXT: no data line\n") << "no line drawn, none erased";

  terminal.bytes.clear();
  // Exactly one second counts as past the quiet start; the next two calls test the other limit, 99
  // ms and then 100 ms after this drawing.
  progress.show({.done = 2, .all = 300, .rows = 20}, start + milliseconds(1000));
  const std::size_t once = terminal.bytes.size();
  EXPECT_GT(once, 0u);
  progress.show({.done = 3, .all = 300, .rows = 30}, start + milliseconds(1099));
  EXPECT_EQ(terminal.bytes.size(), once) << "drawn again within a tenth of a second";
  progress.show({.done = 4, .all = 300, .rows = 40}, start + milliseconds(1100));
  EXPECT_GT(terminal.bytes.size(), once);
  EXPECT_EQ(terminal.bytes.find('\n'), std::string::npos) << "the line has no line end";
}

TEST(ProgressLine, ReportLinesScrollAboveItAndTheEndErasesIt) {
  Terminal terminal;
  const Clock::time_point start{};
  ProgressLine progress(terminal.write(), 60, start);
  progress.show({.done = 37, .all = 300, .rows = 12345}, start + seconds(3));
  // The line is 59 wide, one less than the terminal. The text and brackets take 38, which leaves
  // 21 places for the bar; 37 * 21 / 300 is 2.59, shown as 2.
  EXPECT_EQ(terminal.row(1), "   37/300 files  12,345 rows  0:03  [##...................]");
  progress.say("tallyverse: b.TXT: no data line\n");
  progress.say("tallyverse: c.TXT: No such file or directory\n");
  EXPECT_EQ(terminal.row(1), "tallyverse: b.TXT: no data line");
  EXPECT_EQ(terminal.row(2), "tallyverse: c.TXT: No such file or directory");
  EXPECT_EQ(terminal.row(3), "   37/300 files  12,345 rows  0:03  [##...................]");
  progress.show({.done = 300, .all = 300, .rows = 99999}, start + seconds(65));
  EXPECT_EQ(terminal.row(3), "  300/300 files  99,999 rows  1:05  [#####################]");
  progress.finish();
  EXPECT_EQ(terminal.row(3), "");
  EXPECT_EQ(terminal.vt.cursorRow(), 3);
  EXPECT_EQ(terminal.vt.cursorColumn(), 1);
  EXPECT_TRUE(terminal.vt.unknown().empty());
}

// A report line between two drawings puts the line back below it as it
// was drawn, in the same write: its figures change ten times a second at
// most, however many lines come.
TEST(ProgressLine, AReportLineBringsBackTheLineAsItWasDrawn) {
  Terminal terminal;
  const Clock::time_point start{};
  std::vector<std::string> writes;
  ProgressLine progress(
      [&](std::string_view bytes) {
        writes.emplace_back(bytes);
        terminal.write()(bytes);
      },
      60, start);
  progress.show({.done = 2, .all = 300, .rows = 20}, start + milliseconds(1000));
  // This comes 50 ms after the drawing, so it is held back, and the row checked below still has
  // the figures 2 and 20.
  progress.show({.done = 3, .all = 300, .rows = 30}, start + milliseconds(1050));
  writes.clear();
  progress.say("tallyverse: c.TXT: 5 lines -> c.DIF\n");
  EXPECT_EQ(writes.size(), 1u);
  EXPECT_EQ(terminal.row(1), "tallyverse: c.TXT: 5 lines -> c.DIF");
  EXPECT_EQ(terminal.row(2), "    2/300 files  20 rows  0:01  [.........................]");
}

TEST(ProgressLine, TheLineFitsTheWidthBarAndAll) {
  struct Case {
    Progress progress;
    int seconds;
    int columns;
    std::string text;
  };
  const Case cases[] = {
      {{0, 0, 0}, 0, 79, "  0/0 files  0 rows  0:00  [..............................]"},
      {{5, 10, 1}, 61, 79, "   5/10 files  1 row  1:01  [###############...............]"},
      {{1, 2000, 7}, 3725, 40, "      1/2,000 files  7 rows  62:05"},
      {{1, 2000, 7}, 5, 20, "      1/2,000 files "},
      // A history's days put in order, once every FILE is read: the bar is theirs.
      {{2000, 2000, 1534423, 512000, 2038383},
       12,
       79,
       "  2,000/2,000 files  512,000/2,038,383 days in order  0:12  [####.............]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ProgressLine::text(c.progress, seconds(c.seconds), c.columns), c.text);
  }
}

}  // namespace
}  // namespace converter
