// The end of a program and the standard report, run through runProgram on
// the in-memory host.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/program.h"
#include "runtime/system.h"
#include "runtime/testing/test_host.h"

namespace runtime {
namespace {

using testing::TestHost;

// Each case raises an untrapped error inside the program body and reads the report off the
// terminal. The last case uses 99, a code with no message, to show that the fallback text takes
// the position in the same way.
TEST(StandardReport, ShowsTheMessageAndWhereThenEndsWithStatus1) {
  struct Case {
    std::string position;
    ErrorCode code;
    std::string row;
  };
  const Case cases[] = {
      {"", ErrorCode::FileNotFound, "File not found"},
      {"in the file dialogue", ErrorCode::FileNotFound, "File not found in the file dialogue"},
      {"while copying", ErrorCode::DiskFull, "Disk full while copying"},
      {"", ErrorCode::IllegalFunctionCall, "Illegal function call"},
      {"at the drive screen", static_cast<ErrorCode>(99), "Unprintable error at the drive screen"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TestHost t;
    int status = t.run([&](System& system) {
      // With an empty position where() is not called at all, so those cases check a report that is
      // the bare message with no trailing text.
      if (!c.position.empty()) system.where(c.position);
      // Printed without a line end, so the cursor is still on row 1 when the error is raised. The
      // report must move to row 2 by itself instead of running on after "working".
      system.console().printText("working");
      raise(c.code);
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(t.rowTrimmed(1), "working");
    EXPECT_EQ(t.rowTrimmed(2), c.row);
    EXPECT_EQ(t.rowTrimmed(3), "");
    EXPECT_TRUE(t.vt().cursorVisible());
  }
}

// All cases enter the handler with the same trapped error and differ in how the handler is left:
// by returning, by raising a second error, or by ending the program. In the last two the original
// error counts as unhandled business, and the run ends with status 1.
TEST(StandardReport, TakesOverFromTheTrapWhenItCannotHandle) {
  struct Case {
    const char* what;
    // The handler, given the system; returns normally to resume.
    std::function<void(System&)> handler;
    int status;
    std::string lastRow;  // the row after "handling"
  };
  const Case cases[] = {
      {"resumed", [](System&) {}, 0, "resumed"},
      {"an error while handling", [](System&) { raise(ErrorCode::DiskMediaError); }, 1,
       "Disk Media Error"},
      {"the end reached while handling", [](System& system) { system.endProgram(); }, 1,
       "No RESUME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestHost t;
    // Set inside the handler, so it stays empty if the trap never calls it.
    std::optional<ErrorCode> handled;
    int status = t.run([&](System& system) {
      system.trap().setErrorTrap();
      try {
        raise(ErrorCode::DiskNotReady);
      } catch (const Error& error) {
        // When the handler returns, handle() returns too and control falls out of the catch block
        // to the "resumed" print. An exception from the handler skips that print, and the report
        // supplies the last row instead.
        system.trap().handle(error, [&](ErrorCode code) {
          handled = code;
          system.console().printText("handling", LineEnd::Yes);
          c.handler(system);
          return 0;
        });
      }
      system.console().printText("resumed", LineEnd::Yes);
    });
    EXPECT_EQ(handled, ErrorCode::DiskNotReady);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(t.rowTrimmed(1), "handling");
    // The report begins with a line end of its own: an empty row first.
    EXPECT_EQ(t.rowTrimmed(c.status == 0 ? 2 : 3), c.lastRow);
  }
}

// The body leaves both files open on purpose, so the closing is done by the end of the run, after
// a normal return as well as after an error.
TEST(ProgramEnd, ClosesEveryFileWithItsEndMark) {
  for (bool byError : {false, true}) {
    SCOPED_TRACE(byError ? "after an error" : "at a normal end");
    TestHost t;
    t.makeDrive('A');
    t.writeFile("A/IN.TXT", "in\r\n");
    int status = t.run([&](System& system) {
      system.files().openFile(1, "A:IN.TXT", FileMode::Input);
      system.files().openFile(2, "A:OUT.TXT", FileMode::Output);
      system.files().writeText(2, "abc", LineEnd::Yes);
      if (byError) raise(ErrorCode::IllegalFunctionCall);
    });
    EXPECT_EQ(status, byError ? 1 : 0);
    // One whole 128-byte record: 3 bytes of text, 2 for the line end, 1 end mark and 122 zeros.
    // The bytes are the same for both ways of ending.
    EXPECT_EQ(t.readFile("A/OUT.TXT"), "abc\r\n\x1A" + std::string(122, '\0'));
  }
}

// Builds the System directly instead of going through run(), so that ProgramEnd reaches the test
// and the screen can be examined afterwards.
TEST(ProgramEnd, GivesBackTheScreenAndThrowsTheStatus) {
  TestHost t;
  System system(t.host);
  // Switched on first, so that finding it off later shows that endProgram changed it.
  system.console().setKeyLine(true);
  // Column 10 puts nine blanks before the x in the row check below.
  system.console().locate(5, 10, false);
  system.console().printText("x");
  try {
    system.endProgram(3);
    FAIL() << "endProgram returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.status, 3);
  }
  const ScreenModel& screen = system.console().screen();
  EXPECT_FALSE(screen.keyLineOn());
  EXPECT_TRUE(screen.cursorShown());
  EXPECT_EQ(screen.cursorRow(), 6);  // a line end after the last text
  EXPECT_EQ(screen.cursorColumn(), 1);
  // Brought up to date on the terminal.
  EXPECT_EQ(t.rowTrimmed(5), "         x");
  EXPECT_TRUE(t.vt().cursorVisible());
}

// Room on drive A for one record only.
TEST(ProgramEnd, AFullDiskAtTheLastCloseIsReported) {
  TestHost t;
  t.makeDrive('A');
  t.folders.setQuota('A', 128);
  const std::string text(128, 'd');
  const int status = t.run([&](System& system) {
    // The position set here still appears in a report raised by the close, after the body has
    // returned.
    system.where("while copying");
    system.files().openFile(2, "A:OUT.TXT", FileMode::Output);
    system.files().writeText(2, text);  // one full record: the end mark needs a second
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(t.rowTrimmed(3), "Disk full while copying");
  EXPECT_EQ(t.readFile("A/OUT.TXT"), text);  // the record before stays, no end mark
}

}  // namespace
}  // namespace runtime
