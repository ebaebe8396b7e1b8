// Both dialogues, whole, under what a shell and a window manager do to a
// running program: a stop and a continue at every wait and every pause, and
// a resize to 80x24 and back at every one of them. Each run is compared
// with the same run left alone: the screens it waited on and the screen it
// ended with are the same, and while the terminal was 80x24 it showed rows 1
// to 24 of what the run alone showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "converter/dialogue/program.h"
#include "filter/filter.h"
#include "runtime/testing/test_host.h"

namespace {

using runtime::testing::TestHost;
using runtime::testing::TestVt;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

struct Dialogue {
  const char* name;
  runtime::ProgramBody body;
  // The disk and the keys, typed at their times.
  std::function<void(TestHost&)> script;
};

// The converter through every pause it has: the notice (10.5 s), a drive
// that is not ready (five alarm pauses and a message pause), an empty file
// name (its error pause), then "end".
void converterScript(TestHost& t) {
  t.makeDrive('A');
  t.typeAt(seconds{11}, "x");
  t.typeAt(seconds{12}, "B");
  t.typeAt(seconds{17}, "A");
  t.typeAt(seconds{18}, TestHost::kEnter);
  t.typeAt(seconds{20}, "end" + TestHost::kEnter);
}

// The filter through its questions and a copy shown as it goes.
void filterScript(TestHost& t) {
  std::string text;
  for (int line = 0; line < 40; ++line) text += "line " + std::to_string(line) + "\r\n";
  t.writeFile("IN.TXT", text + "\x1a");
  const std::vector<std::string> keys = {
      "IN.TXT" + TestHost::kEnter, "OUT.TXT" + TestHost::kEnter, "n", "y", "n", "n", "n", "n", "y"};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    t.typeAt(seconds{1 + static_cast<long>(i)}, keys[i]);
  }
}

const Dialogue kDialogues[] = {
    {"the converter", converter::run, converterScript},
    {"the filter", filter::run, filterScript},
};

std::vector<std::string> rowsOf(const TestVt& vt, int rows = runtime::kRows) {
  rows = std::min(rows, vt.rows());
  std::vector<std::string> text;
  for (int row = 1; row <= rows; ++row) {
    std::string cells;
    for (int column = 1; column <= runtime::kColumns; ++column) {
      const runtime::Cell cell = vt.modelCell(row, column);
      cells += static_cast<char>(cell.code);
      cells += static_cast<char>(cell.attribute);
    }
    text.push_back(cells);
  }
  return text;
}

// The screens a run waited on, rows 1 to 24 (what every size shows), each
// once: a wait woken by a stop or a resize waits again on the same screen.
std::vector<std::vector<std::string>> screensWaitedOn(const TestHost& t) {
  std::vector<std::vector<std::string>> screens;
  for (std::size_t i = 0; i < t.waitCount(); ++i) {
    std::vector<std::string> rows = rowsOf(t.screenAtWait(i), 24);
    if (screens.empty() || screens.back() != rows) screens.push_back(std::move(rows));
  }
  return screens;
}

// The run left alone: its status, the screens it waited on, and the moments
// of its waits and pauses.
struct Reference {
  int status = 0;
  std::vector<std::vector<std::string>> waits;
  std::vector<std::string> end;
  std::vector<nanoseconds> moments;
};

Reference referenceOf(const Dialogue& d) {
  TestHost t;
  d.script(t);
  Reference r;
  r.status = t.run(d.body);
  r.waits = screensWaitedOn(t);
  r.end = rowsOf(t.vt());
  r.moments = t.terminal.waitTimes();
  const auto& pauses = t.terminal.pauseTimes();
  r.moments.insert(r.moments.end(), pauses.begin(), pauses.end());
  return r;
}

TEST(DialoguesUnderJobControl, AStopAtEveryWaitAndPauseGivesTheTerminalBackAndChangesNothing) {
  for (const Dialogue& d : kDialogues) {
    SCOPED_TRACE(d.name);
    const Reference alone = referenceOf(d);
    ASSERT_FALSE(alone.moments.empty());
    TestHost t;
    d.script(t);
    for (nanoseconds moment : alone.moments) t.terminal.stopAt(moment + milliseconds{1});
    EXPECT_EQ(t.run(d.body), alone.status);
    EXPECT_EQ(t.terminal.stopMarks().size(), alone.moments.size());
    // At each stop the terminal was given back: cursor shown, auto-wrap on,
    // the colours the terminal's own.
    for (std::size_t mark : t.terminal.stopMarks()) {
      TestVt vt(runtime::kColumns, runtime::kRows);
      vt.feed(std::string_view(t.terminal.output()).substr(0, mark));
      EXPECT_TRUE(vt.cursorVisible());
      EXPECT_TRUE(vt.autoWrap());
      vt.feed("$");
      EXPECT_EQ(vt.at(vt.cursorRow(), vt.cursorColumn() - 1).foreground, -1);
      EXPECT_EQ(vt.at(vt.cursorRow(), vt.cursorColumn() - 1).background, -1);
    }
    // And taken again: the shell's lines drawn over at every stop, the run
    // shows what it showed alone.
    TestVt vt(runtime::kColumns, runtime::kRows);
    std::size_t from = 0;
    for (std::size_t mark : t.terminal.stopMarks()) {
      vt.feed(std::string_view(t.terminal.output()).substr(from, mark - from));
      vt.feed("\r\n[1]+  Stopped\r\n$ fg\r\n");
      from = mark;
    }
    vt.feed(std::string_view(t.terminal.output()).substr(from));
    EXPECT_EQ(rowsOf(vt), alone.end);
    EXPECT_EQ(screensWaitedOn(t), alone.waits);
  }
}

TEST(DialoguesUnderJobControl, AResizeAtEveryWaitAndPauseIsDrawnAtOnceAndChangesNothing) {
  for (const Dialogue& d : kDialogues) {
    SCOPED_TRACE(d.name);
    const Reference alone = referenceOf(d);
    TestHost t;
    d.script(t);
    for (nanoseconds moment : alone.moments) {
      t.terminal.resizeAt(moment + milliseconds{1}, {24, 80});
      t.terminal.resizeAt(moment + milliseconds{2}, {25, 80});
    }
    EXPECT_EQ(t.run(d.body), alone.status);
    EXPECT_EQ(rowsOf(t.vt()), alone.end);
    EXPECT_EQ(screensWaitedOn(t), alone.waits);
    // While 80x24: rows 1 to 24 of the screen before the resize, where they
    // belong.
    const auto& marks = t.terminal.sizeMarks();
    ASSERT_EQ(marks.size(), 2 * alone.moments.size());
    for (std::size_t i = 0; i + 1 < marks.size(); i += 2) {
      SCOPED_TRACE("resize " + std::to_string(i / 2));
      TestVt before(runtime::kColumns, runtime::kRows);
      before.feed(std::string_view(t.terminal.output()).substr(0, marks[i].at));
      TestVt small = before;
      small.resize(24, 80);
      small.feed(
          std::string_view(t.terminal.output()).substr(marks[i].at, marks[i + 1].at - marks[i].at));
      std::vector<std::string> shown = rowsOf(before, 24);
      EXPECT_EQ(rowsOf(small, 24), shown);
    }
  }
}

}  // namespace
