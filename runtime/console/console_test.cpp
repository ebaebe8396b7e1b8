#include "runtime/console/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "runtime/errors/errors.h"
#include "runtime/keys/key_decoder.h"
#include "runtime/keys/pc_keys.h"
#include "runtime/system.h"
#include "runtime/testing/error_of.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/fake_terminal.h"
#include "runtime/testing/test_host.h"
#include "runtime/testing/test_vt.h"

namespace runtime {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using testing::TestHost;
using testing::TestVt;

struct ConsoleTest : ::testing::Test {
  testing::FakeClock clock;
  testing::FakeTerminal terminal{clock};
  Console console{terminal, clock};

  std::string row(int r) const {
    std::string t = console.screen().rowText(r);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  // The terminal as it is now, replayed.
  TestVt replay() const {
    TestVt vt(80, 25);
    vt.feed(terminal.output());
    return vt;
  }
};

TEST_F(ConsoleTest, OutOfRangeArgumentsAreError5) {
  struct Row {
    const char* name;
    std::function<void(Console&)> call;
  };
  const Row rows[] = {
      {"foreground 32", [](Console& c) { c.setColor(32, 0); }},
      {"foreground -1", [](Console& c) { c.setColor(-1, 0); }},
      {"background 16", [](Console& c) { c.setColor(7, 16); }},
      {"row 0", [](Console& c) { c.locate(0, 1); }},
      {"row 26", [](Console& c) { c.locate(26, 1); }},
      {"column 0", [](Console& c) { c.locate(1, 0); }},
      {"column 81", [](Console& c) { c.locate(std::nullopt, 81); }},
      {"row 25 with the key line on",
       [](Console& c) {
         c.setKeyLine(true);
         c.locate(25, 1);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    try {
      r.call(console);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::IllegalFunctionCall);
    }
    console.setKeyLine(false);
  }
  // The edges are fine.
  console.setColor(31, 15);
  EXPECT_EQ(console.screen().attribute(), 0xFF);
  console.locate(25, 80);
  console.locate(1, 1);
}

TEST_F(ConsoleTest, LocateKeepsWhatIsLeftOut) {
  console.locate(5, 9);
  console.locate(std::nullopt, 20);
  EXPECT_EQ(console.screen().cursorRow(), 5);
  EXPECT_EQ(console.screen().cursorColumn(), 20);
  console.locate(7);
  EXPECT_EQ(console.screen().cursorRow(), 7);
  EXPECT_EQ(console.screen().cursorColumn(), 20);
  console.locate(std::nullopt, std::nullopt, true);
  EXPECT_TRUE(console.screen().cursorShown());
  console.locate(2, 2);
  EXPECT_TRUE(console.screen().cursorShown());
}

TEST_F(ConsoleTest, PrintAppliesLineFitToTheWholeTextAndEndsTheLine) {
  console.locate(1, 70);
  console.printText("twelve chars", LineEnd::Yes);
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(row(2), "twelve chars");
  EXPECT_EQ(console.screen().cursorRow(), 3);
  console.printText(std::string(80, '='), LineEnd::Yes);
  EXPECT_EQ(console.screen().cursorRow(), 5);
  console.tabTo(34);
  console.printText("Tallyverse");
  EXPECT_EQ(row(5), std::string(33, ' ') + "Tallyverse");
}

TEST_F(ConsoleTest, ItemRules) {
  struct Row {
    const char* name;
    std::string typed;  // one or more lines, each ended by Enter
    std::string item;
    int redos;
  };
  const Row rows[] = {
      {"plain", "abc\r", "abc", 0},
      {"leading blanks skipped, trailing spaces removed", "   A:QUOTES.TXT  \r", "A:QUOTES.TXT", 0},
      {"leading tabs skipped", "\t x\r", "x", 0},
      {"inner blanks kept", "a b  c\r", "a b  c", 0},
      {"case kept", "MixEd\r", "MixEd", 0},
      {"empty line", "\r", "", 0},
      {"blanks only", "   \r", "", 0},
      {"quoted: commas and blanks kept", "\" a, b \"\r", " a, b ", 0},
      {"quoted to the end of the line", "\"abc\r", "abc", 0},
      {"quoted, blanks after the quote", "  \"x\"  \r", "x", 0},
      {"two items: redo", "A,B\rC\r", "C", 1},
      {"trailing comma: redo", "A,\rok\r", "ok", 1},
      {"text after a quoted item: redo", "\"a\"b\rz\r", "z", 1},
      {"two redos", "1,2\r3,4\r5\r", "5", 2},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::FakeClock c;
    testing::FakeTerminal t(c);
    Console con(t, c);
    t.type(r.typed);
    EXPECT_EQ(con.itemInput("Enter source filename "), r.item);
    int redos = 0;
    int prompts = 0;
    for (int line = 1; line <= kScrollRows; ++line) {
      const std::string text = con.screen().rowText(line);
      if (text.rfind("?Redo from start", 0) == 0) ++redos;
      if (text.rfind("Enter source filename ? ", 0) == 0) ++prompts;
    }
    EXPECT_EQ(redos, r.redos);
    EXPECT_EQ(prompts, r.redos + 1);
    EXPECT_EQ(con.screen().cursorColumn(), 1);
  }
}

TEST_F(ConsoleTest, LineInputReturnsExactlyWhatWasTypedAndShowsTheCursorMeanwhile) {
  terminal.type("  a, b  \r");
  EXPECT_EQ(console.lineInput("TYPE IN ENTIRE FILE NAME AND PRESS RETURN: "), "  a, b  ");
  EXPECT_EQ(row(1), "TYPE IN ENTIRE FILE NAME AND PRESS RETURN:   a, b");
  EXPECT_EQ(console.screen().cursorRow(), 2);
  EXPECT_EQ(console.screen().cursorColumn(), 1);
  EXPECT_FALSE(console.screen().cursorShown());
  // While the keys were awaited the terminal showed the cursor, in column 44
  // at first.
  ASSERT_FALSE(terminal.waitMarks().empty());
  TestVt during(80, 25);
  during.feed(std::string_view(terminal.output()).substr(0, terminal.waitMarks()[0]));
  EXPECT_TRUE(during.cursorVisible());
  EXPECT_EQ(during.cursorColumn(), 44);
  console.flush();
  EXPECT_FALSE(replay().cursorVisible());
}

TEST_F(ConsoleTest, RefusedKeyBeepsTwiceAndChangesNothing) {
  terminal.type("ab" + TestHost::kUp + "\r");
  EXPECT_EQ(console.lineInput(""), "ab");
  EXPECT_EQ(replay().bells(), 2);
}

TEST_F(ConsoleTest, BellSoundsInItsPlace) {
  console.printText("ab\acd");
  const auto& writes = terminal.writes();
  ASSERT_FALSE(writes.empty());
  const std::string& first = writes.front();
  EXPECT_EQ(first.back(), '\a');
  EXPECT_NE(first.find('b'), std::string::npos);
  EXPECT_EQ(first.find('c'), std::string::npos);
  console.flush();
  TestVt vt = replay();
  EXPECT_EQ(vt.bells(), 1);
  EXPECT_EQ(vt.rowText(1).substr(0, 4), "abcd");
  EXPECT_EQ(console.screen().cursorColumn(), 5);
}

TEST_F(ConsoleTest, TimeOfDayRounding) {
  struct Row {
    platform::LocalTime time;
    const char* text;
  };
  const Row rows[] = {
      {{0, 0, 0, 0}, "00:00:00"},     {{9, 5, 7, 49}, "09:05:07"},
      {{9, 5, 7, 50}, "09:05:08"},    {{12, 34, 59, 50}, "12:35:00"},
      {{12, 59, 59, 99}, "13:00:00"}, {{23, 59, 59, 49}, "23:59:59"},
      {{23, 59, 59, 50}, "00:00:00"}, {{23, 59, 59, 60}, "00:00:00"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    clock.setLocalTime(r.time);
    EXPECT_EQ(console.timeOfDay(), r.text);
  }
}

TEST_F(ConsoleTest, CountingPauseSleepsItsStepsAndLeavesKeysWaiting) {
  struct Row {
    long steps;
    nanoseconds length;
  };
  const Row rows[] = {
      {42000, milliseconds{10500}},   {12000, seconds{3}}, {1500, milliseconds{375}},
      {250, nanoseconds{62'500'000}}, {0, nanoseconds{0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.steps);
    const nanoseconds before = clock.slept();
    console.countingPause(r.steps);
    EXPECT_EQ(clock.slept() - before, r.length);
  }
  // A key typed during the pause is neither lost nor taken by it.
  console.printText("notice");
  terminal.typeAt(clock.now() + seconds{2}, "k");
  console.countingPause(42000);
  EXPECT_NE(terminal.output().find("notice"), std::string::npos);  // shown before sleeping
  EXPECT_EQ(console.pollKey(), "k");
}

TEST_F(ConsoleTest, PollKeyNeverWaits) {
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_EQ(clock.now(), nanoseconds{0});
  EXPECT_TRUE(terminal.waitMarks().empty());
  terminal.type("x" + TestHost::kUp + "y");
  EXPECT_EQ(console.pollKey(), "x");
  EXPECT_EQ(console.pollKey(), extendedKey(ScanCode::Up));
  EXPECT_EQ(console.pollKey(), "y");
  EXPECT_EQ(console.pollKey(), "");
  // A lone Escape is held until the timeout has passed, without waiting.
  terminal.type("\x1b");
  EXPECT_EQ(console.pollKey(), "");
  clock.advance(milliseconds{60});
  EXPECT_EQ(console.pollKey(), "\x1b");
}

// The fake clock, counting how often it is read.
class CountingClock final : public platform::Clock {
 public:
  explicit CountingClock(testing::FakeClock& inner) : inner_(inner) {}
  platform::LocalTime localTime() override { return inner_.localTime(); }
  nanoseconds now() override {
    ++reads;
    return inner_.now();
  }
  void sleepFor(nanoseconds duration) override { inner_.sleepFor(duration); }
  int reads = 0;

 private:
  testing::FakeClock& inner_;
};

TEST_F(ConsoleTest, PollKeyReadsOnlyWhenTheTerminalMayHaveSomething) {
  {
    // Quiet, with everything shown: a thousand polls read neither the
    // terminal nor the clock, and send nothing.
    CountingClock counting(clock);
    Console quiet(terminal, counting);
    quiet.printText("shown");
    quiet.flush();
    const std::size_t reads = terminal.reads();
    const std::size_t writes = terminal.writes().size();
    const int clockReads = counting.reads;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(quiet.pollKey(), "");
    EXPECT_EQ(terminal.reads(), reads);
    EXPECT_EQ(terminal.writes().size(), writes);
    EXPECT_EQ(counting.reads, clockReads);
  }
  // A key that arrives between two polls is the next poll's.
  terminal.typeAt(clock.now() + milliseconds{1}, "x");
  EXPECT_EQ(console.pollKey(), "");
  clock.advance(milliseconds{1});
  EXPECT_EQ(console.pollKey(), "x");
  // Keys that came together are held and handed out in order, one a poll,
  // though the terminal has nothing more.
  terminal.type("ab" + TestHost::kF1 + "c");
  const std::vector<std::string> expected = {"a", "b", extendedKey(ScanCode::F1), "c", ""};
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < expected.size(); ++i) keys.push_back(console.pollKey());
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(terminal.unreadBytes(), 0u);
}

TEST_F(ConsoleTest, PollsBringTheTerminalUpToDateOnlyWhenThereIsSomethingToShow) {
  console.printText("first");
  clock.advance(milliseconds{40});
  // Printed and due: the poll shows it.
  const std::size_t before = terminal.writes().size();
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_EQ(terminal.writes().size(), before + 1);
  EXPECT_EQ(replay().rowText(1).substr(0, 5), "first");
  // Nothing printed since: however long the polls go on, nothing is sent.
  for (int i = 0; i < 10; ++i) {
    clock.advance(milliseconds{40});
    console.pollKey();
  }
  EXPECT_EQ(terminal.writes().size(), before + 1);
  // A resize is drawn again by the next poll, at the new size.
  terminal.setSize({30, 100});
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_EQ(terminal.writes().size(), before + 2);
  TestVt big(100, 30);
  big.feed(terminal.writes().back());
  EXPECT_EQ(big.differenceFrom(console.screen()), "");
}

// A terminal that hands out poll budgets, as the real one does: a word it
// raises when a key is typed and lowers when it reads, and a count of
// answers at a time. It counts the calls that ask it or read it.
class PollBudgetTerminal final : public platform::Terminal {
 public:
  PollBudgetTerminal(testing::FakeTerminal& inner, unsigned count) : inner_(inner), count_(count) {}

  void type(const std::string& bytes) {
    word_ = 1;
    inner_.type(bytes);
  }

  void write(std::string_view bytes) override { inner_.write(bytes); }
  std::string read(std::optional<nanoseconds> timeout) override {
    ++asks;
    word_ = 0;
    return inner_.read(timeout);
  }
  platform::TerminalSize size() override { return inner_.size(); }
  int pendingSignal() override { return inner_.pendingSignal(); }
  bool inputMayBePending() override {
    ++asks;
    return word_ != 0;
  }
  platform::PollBudget takePollBudget() override {
    ++asks;
    if (word_ != 0) return {};
    return {&word_, count_};
  }
  int asks = 0;

 private:
  testing::FakeTerminal& inner_;
  const unsigned count_;
  runtime::platform::RaisedWord word_ = 0;
};

TEST_F(ConsoleTest, PollBudgetsServePollsUntilAnythingHappens) {
  PollBudgetTerminal quiet(terminal, 3);
  Console c(quiet, clock);
  c.flush();
  struct Poll {
    const char* what;
    std::function<void()> before;
    std::string key;
    bool asked;  // whether the poll asked the terminal or read it
  };
  const Poll polls[] = {
      {"the first poll asks, and takes three answers", [] {}, "", true},
      {"answer 1", [] {}, "", false},
      {"answer 2", [] {}, "", false},
      {"answer 3", [] {}, "", false},
      {"used up: the poll asks again", [] {}, "", true},
      {"answer 1 again", [] {}, "", false},
      // A key raises the word, and the poll right after it has the key.
      {"a key typed", [&] { quiet.type("k"); }, "k", true},
      {"after a read the answers are gone", [] {}, "", true},
      {"quiet again", [] {}, "", false},
      // Keys that came together are held: no answers while one is.
      {"two keys typed", [&] { quiet.type("ab"); }, "a", true},
      {"the second is held", [] {}, "b", true},
      {"then the poll takes answers again", [] {}, "", true},
      {"quiet", [] {}, "", false},
      // Something to show: every poll asks (and shows it when due) until
      // it has been shown.
      {"a print", [&] { c.printText("x"); }, "", true},
      {"not shown yet", [] {}, "", true},
      {"shown", [&] { c.flush(); }, "", true},
      {"quiet after the showing", [] {}, "", false},
      {"a cleared screen", [&] { c.clearScreen(); c.flush(); }, "", true},
      {"a moved cursor", [&] { c.locate(3, 3); c.flush(); }, "", true},
      {"a wait for a key",
       [&] {
         quiet.type("w");
         EXPECT_EQ(c.waitKey(), "w");
       },
       "", true},
      {"quiet at the end", [] {}, "", false},
  };
  for (const Poll& poll : polls) {
    SCOPED_TRACE(poll.what);
    poll.before();
    const int asks = quiet.asks;
    EXPECT_EQ(c.pollKey(), poll.key);
    EXPECT_EQ(quiet.asks != asks, poll.asked);
  }
}

TEST_F(ConsoleTest, WaitKeySleepsUntilAKeyComes) {
  console.printText("Press any Key");
  terminal.typeAt(seconds{5}, "q");
  EXPECT_EQ(console.waitKey(), "q");
  EXPECT_EQ(clock.now(), seconds{5});
  EXPECT_EQ(terminal.waitMarks().size(), 1u);  // one sleep, no spinning
  EXPECT_EQ(replay().rowText(1).substr(0, 13), "Press any Key");
  // Escape alone comes after the escape timeout; an F-key at once.
  terminal.typeAt(seconds{6}, "\x1b");
  EXPECT_EQ(console.waitKey(), "\x1b");
  EXPECT_EQ(clock.now(), seconds{6} + kEscapeTimeout);
}

TEST_F(ConsoleTest, StreamingOutputIsShownAtLeastEvery30thOfASecond) {
  console.printText("a");
  const std::size_t before = terminal.writes().size();
  clock.advance(milliseconds{10});
  console.printText("b");
  EXPECT_EQ(terminal.writes().size(), before);
  clock.advance(milliseconds{30});
  console.printText("c");
  EXPECT_EQ(terminal.writes().size(), before + 1);
  EXPECT_EQ(replay().rowText(1).substr(0, 3), "abc");
}

TEST_F(ConsoleTest, TerminatingSignalInterruptsWaitsPausesAndPolls) {
  struct Row {
    const char* name;
    std::function<void(Console&)> call;
  };
  const Row rows[] = {
      {"wait", [](Console& c) { c.waitKey(); }},
      {"pause", [](Console& c) { c.countingPause(42000); }},
      {"line", [](Console& c) { c.lineInput("? "); }},
      {"poll",
       [](Console& c) {
         for (;;) c.pollKey();
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::FakeClock c;
    testing::FakeTerminal t(c);
    Console con(t, c);
    t.interruptAt(seconds{1}, SIGINT);
    if (std::string(r.name) == "poll") c.advance(seconds{2});
    try {
      r.call(con);
      ADD_FAILURE() << "not interrupted";
    } catch (const Interrupted& i) {
      EXPECT_EQ(i.signal, SIGINT);
    }
    EXPECT_LE(c.now(), seconds{2});  // at once, not after the whole pause
  }
}

TEST_F(ConsoleTest, WaitingWithNothingLeftToTypeIsAHangUp) {
  try {
    console.waitKey();
    ADD_FAILURE() << "waited";
  } catch (const Interrupted& i) {
    EXPECT_EQ(i.signal, SIGHUP);
  }
}

TEST_F(ConsoleTest, SmallAndResizedTerminals) {
  terminal.setSize({24, 80});
  console.locate(24, 1);
  console.printText("bottom row");
  console.flush();
  TestVt small(80, 24);
  small.feed(terminal.output());
  EXPECT_EQ(small.differenceFrom(console.screen(), 24), "");
  EXPECT_EQ(small.scrolls(), 0);
  // Resized: everything is drawn again, since the terminal may have lost it.
  terminal.setSize({30, 100});
  const std::size_t before = terminal.output().size();
  console.flush();
  TestVt big(100, 30);
  big.feed(std::string_view(terminal.output()).substr(before));
  EXPECT_EQ(big.differenceFrom(console.screen()), "");
}

TEST_F(ConsoleTest, TheTerminalIsGivenBackWhenTheConsoleGoes) {
  {
    testing::FakeClock c;
    testing::FakeTerminal t(c);
    {
      Console con(t, c);
      con.setColor(0, 7);
      con.printText("Exiting at 12:34:56", LineEnd::Yes);
      con.flush();
    }
    TestVt vt(80, 25);
    vt.feed(t.output());
    EXPECT_TRUE(vt.autoWrap());
    EXPECT_TRUE(vt.cursorVisible());
    EXPECT_EQ(vt.cursorRow(), 2);
    EXPECT_EQ(vt.cursorColumn(), 1);
    EXPECT_EQ(vt.rowText(1).substr(0, 19), "Exiting at 12:34:56");
    vt.feed("$");
    EXPECT_EQ(vt.at(2, 1).foreground, -1);
  }
}

// What a shell draws while the program is stopped: its "Stopped" line and
// a prompt, wherever the cursor was left.
constexpr std::string_view kShellWhileStopped = "\r\n[1]+  Stopped      tallyverse\r\n$ fg\r\n";

// A stop asked for from outside, at every kind of moment a program can be
// in: the terminal is given back as on exit (colours reset, auto-wrap on,
// the cursor shown on the row below the last one used), the process stops,
// and when it is continued the whole screen is drawn again from the model,
// whatever the shell drew meanwhile, and the operation goes on.
TEST(ConsoleJobControl, AStopGivesTheTerminalBackAndTheContinueDrawsEverythingAgain) {
  struct Row {
    const char* name;
    std::function<void(Console&, testing::FakeTerminal&, testing::FakeClock&)> during;
  };
  const Row rows[] = {
      {"a wait for a key",
       [](Console& c, testing::FakeTerminal& t, testing::FakeClock&) {
         t.typeAt(seconds{5}, "k");
         EXPECT_EQ(c.waitKey(), "k");
       }},
      {"a typed line",
       [](Console& c, testing::FakeTerminal& t, testing::FakeClock&) {
         t.typeAt(seconds{5}, "A:QUOTES.TXT\r");
         EXPECT_EQ(c.lineInput("Name: "), "A:QUOTES.TXT");
       }},
      {"a counting pause",
       [](Console& c, testing::FakeTerminal&, testing::FakeClock& time) {
         c.countingPause(42000);
         // The ten and a half seconds, less none for the minute stopped.
         EXPECT_EQ(time.now(), milliseconds{10500} + seconds{60});
       }},
      {"polls between the bytes of a copy",
       [](Console& c, testing::FakeTerminal&, testing::FakeClock& time) {
         for (int i = 0; i < 2000; ++i) {
           EXPECT_EQ(c.pollKey(), "");
           time.advance(milliseconds{2});
         }
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::FakeClock c;
    testing::FakeTerminal t(c);
    Console con(t, c);
    con.setColor(15, 1);
    con.printText("Select drive for data retrieval", LineEnd::Yes);
    con.setColor(7, 0);
    con.locate(3, 10, true);
    con.flush();
    t.stopAt(seconds{1}, seconds{60});
    r.during(con, t, c);
    con.flush();
    ASSERT_EQ(t.stopMarks().size(), 1u);
    const std::size_t stop = t.stopMarks()[0];
    TestVt vt(80, 25);
    vt.feed(std::string_view(t.output()).substr(0, stop));
    EXPECT_TRUE(vt.cursorVisible());
    EXPECT_TRUE(vt.autoWrap());
    // Below the last row used: row 3 holds the typed line's prompt.
    const int below = std::string(r.name) == "a typed line" ? 4 : 2;
    EXPECT_EQ(vt.cursorRow(), below);
    EXPECT_EQ(vt.cursorColumn(), 1);
    EXPECT_EQ(vt.rowText(1).substr(0, 31), "Select drive for data retrieval");
    vt.feed(kShellWhileStopped);
    // The shell's text in its own colours.
    ASSERT_EQ(vt.at(below + 1, 1).glyph, U'[');
    EXPECT_EQ(vt.at(below + 1, 1).foreground, -1);
    EXPECT_EQ(vt.at(below + 1, 1).background, -1);
    vt.feed(std::string_view(t.output()).substr(stop));
    EXPECT_FALSE(vt.autoWrap());
    EXPECT_EQ(vt.differenceFrom(con.screen()), "");
  }
}

// Continued after a stop it could not see (SIGSTOP): the terminal may show
// anything, so everything is drawn again, during a wait as during a pause.
TEST(ConsoleJobControl, AContinueAfterAStopFromOutsideDrawsEverythingAgain) {
  for (const bool pause : {false, true}) {
    SCOPED_TRACE(pause ? "during a pause" : "during a wait");
    testing::FakeClock c;
    testing::FakeTerminal t(c);
    Console con(t, c);
    con.printText("LOADING FROM DISK: QUOTES.TXT", LineEnd::Yes);
    con.flush();
    const std::size_t before = t.output().size();
    t.continueAt(seconds{2});
    t.typeAt(seconds{20}, "k");
    if (pause) {
      con.countingPause(42000);
    } else {
      EXPECT_EQ(con.waitKey(), "k");
    }
    TestVt vt(80, 25);
    vt.feed(std::string_view(t.output()).substr(0, before));
    vt.feed(kShellWhileStopped);
    vt.feed(std::string_view(t.output()).substr(before));
    EXPECT_EQ(vt.differenceFrom(con.screen()), "");
    EXPECT_TRUE(t.stopMarks().empty());  // not a stop of its own
  }
}

// A resize is drawn at once at every moment, pauses included, and only the
// rows the terminal has: rows 1 to 24 on an 80x24 terminal. The window made
// smaller pushes the top row away when the cursor was left on the bottom one
// (as an xterm does); a round trip back to 80x25 within a pause must not
// leave what was drawn before it moved.
TEST(ConsoleResize, AResizeRedrawsAtOnceAtEveryMomentPausesIncluded) {
  struct Row {
    const char* name;
    std::function<void(Console&, TestHost&)> during;
  };
  const Row rows[] = {
      {"the notice's pause", [](Console& c, TestHost&) { c.countingPause(42000); }},
      {"a message's pause", [](Console& c, TestHost&) { c.countingPause(12000); }},
      {"a wait for a key",
       [](Console& c, TestHost& h) {
         h.typeAt(seconds{6}, "k");
         EXPECT_EQ(c.waitKey(), "k");
       }},
      {"polls between the bytes of a copy",
       [](Console& c, TestHost& h) {
         for (int i = 0; i < 3000; ++i) {
           EXPECT_EQ(c.pollKey(), "");
           h.clock.advance(milliseconds{1});
         }
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestHost h;
    Console con(h.terminal, h.clock);
    // A notice from row 2 to row 24, with the cursor hidden.
    for (int row = 2; row <= 24; ++row) {
      con.locate(row, 18);
      con.printText("row " + std::to_string(row));
    }
    con.flush();
    h.terminal.resizeAt(seconds{1}, {24, 80});
    h.terminal.resizeAt(milliseconds{2500}, {25, 80});
    r.during(con, h);
    // While it was 80x24: rows 1 to 24, each where it belongs.
    const auto& marks = h.terminal.sizeMarks();
    ASSERT_EQ(marks.size(), 2u);
    TestVt small(80, 25);
    small.feed(std::string_view(h.terminal.output()).substr(0, marks[0].at));
    small.resize(24, 80);
    small.feed(
        std::string_view(h.terminal.output()).substr(marks[0].at, marks[1].at - marks[0].at));
    EXPECT_EQ(small.differenceFrom(con.screen(), 24), "");
    // Back at 80x25: the whole screen as the model holds it.
    EXPECT_EQ(h.vt().differenceFrom(con.screen()), "");
    EXPECT_EQ(h.rowTrimmed(1), "");
    EXPECT_EQ(h.rowTrimmed(2), std::string(17, ' ') + "row 2");
  }
}

// A console nobody sees draws nothing: not on the terminal, not even in its
// model. What it is asked is still checked, and a terminating signal is
// still noticed by its prints, polls, waits and pauses.
TEST(UnseenConsole, DrawsNothingAndStillSeesTerminatingSignals) {
  testing::FakeClock c;
  testing::FakeTerminal t(c);
  t.setShown(false);
  {
    Console con(t, c);
    con.setColor(15, 1);
    con.clearScreen();
    con.locate(20, 12, true);
    con.printText("File contains 39 lines of data.\a", LineEnd::Yes);
    con.tabTo(40);
    con.flush();
    con.countingPause(1500);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(con.pollKey(), "");
    EXPECT_EQ(con.screen(), ScreenModel{});
    EXPECT_EQ(con.screen().attribute(), ScreenModel{}.attribute());
    EXPECT_EQ(testing::errorOf([&] { con.setColor(32, 0); }), ErrorCode::IllegalFunctionCall);
    EXPECT_EQ(testing::errorOf([&] { con.locate(26, 1); }), ErrorCode::IllegalFunctionCall);
    con.setKeyLine(true);
    EXPECT_EQ(testing::errorOf([&] { con.locate(25, 1); }), ErrorCode::IllegalFunctionCall);
  }
  EXPECT_EQ(t.output(), "");  // not even when the console goes
  EXPECT_EQ(c.slept(), milliseconds{375});

  struct Row {
    const char* name;
    std::function<void(Console&)> call;
  };
  const Row rows[] = {
      {"print", [](Console& con) { con.printText("x"); }},
      {"poll", [](Console& con) { con.pollKey(); }},
      {"wait", [](Console& con) { con.waitKey(); }},
      {"pause", [](Console& con) { con.countingPause(42000); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    testing::FakeClock clock;
    testing::FakeTerminal terminal(clock);
    terminal.setShown(false);
    Console con(terminal, clock);
    terminal.interruptAt(seconds{0}, SIGTERM);
    try {
      r.call(con);
      ADD_FAILURE() << "not interrupted";
    } catch (const Interrupted& i) {
      EXPECT_EQ(i.signal, SIGTERM);
    }
    EXPECT_EQ(terminal.output(), "");
  }
}

// The host's colour choice reaches what the terminal is sent: a program on a
// host without colour draws its highlighted text in reverse video and its
// bright text in bold, with no colour at all.
TEST(ConsoleOnAHost, WithoutColourTheScreenIsDrawnInTheTerminalsOwnColours) {
  for (const bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour" : "no colour");
    TestHost t;
    t.host.colour = colour;
    t.run([](System& system) {
      Console& console = system.console();
      console.setColor(0, 7);
      console.printText(" A ");
      console.setColor(15, 0);
      console.printText("bright", LineEnd::Yes);
      console.setColor(7, 0);
    });
    const testing::VtCell& highlighted = t.vt().at(1, 2);
    const testing::VtCell& bright = t.vt().at(1, 4);
    EXPECT_EQ(highlighted.reverse, !colour);
    EXPECT_EQ(bright.bold, !colour);
    EXPECT_EQ(highlighted.background, colour ? 7 : -1);
    EXPECT_EQ(bright.foreground, colour ? 15 : -1);
    EXPECT_EQ(t.rowTrimmed(1), " A bright");
  }
}

}  // namespace
}  // namespace runtime
