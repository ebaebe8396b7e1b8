// The top level of a program (runProgram) on the in-memory host.
#include "runtime/testing/test_host.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/keys/pc_keys.h"
#include "runtime/platform/terminal.h"
#include "runtime/testing/fake_clock.h"
#include "runtime/testing/fake_terminal.h"

namespace runtime::testing {
namespace {

using std::chrono::seconds;

// Each row is a way for a program to end. A normal end gives 0 or the status passed to endProgram,
// an error nobody traps gives 1 with its message on the screen, and a signal gives 128 plus its
// number, so SIGINT (2) gives 130.
TEST(RunProgram, ExitStatusByTheWayOut) {
  struct Row {
    const char* name;
    ProgramBody body;
    int status;
    const char* lastWords;  // the last non-empty row on the screen
  };
  const Row rows[] = {
      {"endProgram",
       [](System& s) {
         s.console().printText("bye");
         s.endProgram();
       },
       0, "bye"},
      {"endProgram with a status", [](System& s) { s.endProgram(3); }, 3, ""},
      {"the body just returns", [](System& s) { s.console().printText("done"); }, 0, "done"},
      {"an error with no trap: the standard report",
       [](System& s) {
         s.console().printText("x");
         raise(ErrorCode::FileNotFound);
       },
       1, "File not found"},
      {"an error from the console itself", [](System& s) { s.console().setColor(99, 0); }, 1,
       "Illegal function call"},
      {"Ctrl-C while waiting", [](System& s) { s.console().waitKey(); }, 130, ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TestHost t;
    // The signal is set for every row but matters only to the one that waits for a key; the others
    // end before the virtual clock gets to 1 s.
    t.interruptAt(seconds{1}, SIGINT);
    EXPECT_EQ(t.run(r.body), r.status);
    std::string last;
    // Runs through the whole screen without stopping, so the lowest row with text wins, such as
    // the error report below the "x".
    for (int row = 1; row <= kRows; ++row) {
      if (!t.rowTrimmed(row).empty()) last = t.rowTrimmed(row);
    }
    EXPECT_EQ(last, r.lastWords);
    // However it ended, the terminal is given back.
    EXPECT_TRUE(t.vt().autoWrap());
    EXPECT_TRUE(t.vt().cursorVisible());
    // An empty list means that TestVt understood every sequence the program sent.
    EXPECT_TRUE(t.vt().unknown().empty());
  }
}

// A signal during a pause ends the program at once, yet the file it has open is still completed.
// The clock must stand at exactly 3 s, which shows that the rest of the 10.5 s pause was cut off.
TEST(RunProgram, InterruptedProgramKeepsWhatItsFilesHold) {
  TestHost t;
  t.interruptAt(seconds{3}, SIGTERM);
  const int status = t.run([](System& s) {
    s.files().openFile(2, "OUT.TXT", FileMode::Output);
    s.files().writeText(2, "written before the signal", LineEnd::Yes);
    s.console().countingPause(42000);  // 10.5 s; the signal comes after 3
    s.files().writeText(2, "never written", LineEnd::Yes);
  });
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(t.clock.now(), seconds{3});
  const std::string bytes = t.readFile("OUT.TXT");
  // The text has 25 characters, the line end 2, and the closing 0x1A makes 28. What may follow is
  // left open, except that the second text must not be in it.
  EXPECT_EQ(bytes.substr(0, 28), "written before the signal\r\n\x1a");
  EXPECT_EQ(bytes.find("never"), std::string::npos);
}

// The first waitKey takes the "a". The next one finds nothing typed or scheduled, and the hang-up
// is the only way out of the endless loop: 128 + 1 = 129.
TEST(RunProgram, HangUpEndsAProgramThatWaitsForever) {
  TestHost t;
  t.type("a");
  EXPECT_EQ(t.run([](System& s) {
    for (;;) s.console().waitKey();
  }),
            128 + SIGHUP);
}

TEST(TestHost, ScreenKeysAndFolders) {
  TestHost t;
  t.makeDrive('A');
  t.writeFile("A/QUOTES.TXT", "line\r\n");
  // Left puts the cursor on the "o" and Backspace removes the "l" before it, so the line comes
  // back as "helo".
  t.type("hello" + TestHost::kLeft + TestHost::kBackspace + TestHost::kEnter);
  // The pause lasts 10.5 s, so at 20 s the key arrives when waitKey is already waiting for it.
  t.typeAt(seconds{20}, TestHost::kF1);
  std::string line;
  std::string key;
  const int status = t.run([&](System& s) {
    Console& c = s.console();
    c.setColor(15, 1);
    c.printText("\xc9\xcd\xbb", LineEnd::Yes);
    c.setColor(7, 0);
    line = c.lineInput("Name: ");
    c.countingPause(42000);
    key = c.waitKey();
    s.endProgram();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(line, "helo");
  EXPECT_EQ(key, extendedKey(ScanCode::F1));
  EXPECT_EQ(t.rowText(1).substr(0, 3), "\xc9\xcd\xbb");
  // Foreground 15 on background 1 is 1 x 16 + 15 = 31, or 0x1F.
  EXPECT_EQ(t.cell(1, 1), (Cell{0xC9, 0x1F}));
  EXPECT_EQ(t.rowTrimmed(2), "Name: helo");
  EXPECT_EQ(t.screenRows().size(), 25u);
  // The first wait was the line's, with the cursor shown.
  ASSERT_GE(t.waitCount(), 1u);
  EXPECT_TRUE(t.screenAtWait(0).cursorVisible());
  EXPECT_EQ(t.folders.fileNames('A'), std::vector<std::string>{"QUOTES.TXT"});
  EXPECT_EQ(t.readFile("A/QUOTES.TXT"), "line\r\n");
}

TEST(TestHost, FilesAreNamedByDriveThenName) {
  TestHost t;
  t.writeFile("A/X.TXT", "on a");
  t.writeFile("X.TXT", "here");
  t.writeFile("B/Y.TXT", "on b");  // the drive is made with it
  EXPECT_EQ(t.folders.readFile('A', "X.TXT"), "on a");
  EXPECT_EQ(t.folders.readFile(platform::kNoDrive, "X.TXT"), "here");
  EXPECT_EQ(t.readFile("B/Y.TXT"), "on b");
  EXPECT_TRUE(t.hasFile("X.TXT"));
  EXPECT_FALSE(t.hasFile("B/X.TXT"));
  EXPECT_THROW(t.readFile("Y.TXT"), std::out_of_range);
}

// A budget lets a program skip that many real polls, so it must be empty once a byte is due, or
// the byte would be noticed late. Reading the byte makes budgets available again.
TEST(FakeTerminal, HandsOutPollBudgetsOnlyWhenAskedAndWhileNothingIsDue) {
  FakeClock clock;
  FakeTerminal terminal(clock);
  terminal.typeAt(seconds{5}, "a");
  // By default every poll asks.
  EXPECT_EQ(terminal.takePollBudget().count, 0u);
  terminal.handOutPollBudgets(100);
  platform::PollBudget budget = terminal.takePollBudget();
  ASSERT_EQ(budget.count, 100u);
  EXPECT_TRUE(budget.take());
  EXPECT_EQ(budget.count, 99u);
  // With the byte due, none: the poll must ask, and finds it.
  clock.advance(seconds{5});
  EXPECT_EQ(terminal.takePollBudget().count, 0u);
  EXPECT_TRUE(terminal.inputMayBePending());
  EXPECT_EQ(terminal.read(std::chrono::nanoseconds{0}), "a");
  EXPECT_EQ(terminal.takePollBudget().count, 100u);
}

}  // namespace
}  // namespace runtime::testing
