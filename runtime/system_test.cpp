// The listing printed on the console (System::listFiles), on the in-memory host.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/system.h"
#include "runtime/testing/test_host.h"

namespace runtime {
namespace {

using testing::TestHost;

// Row 1 holds the heading, so the listing starts on row 2. Six 12-character entries with a space
// between them take 77 columns, which leaves three spaces in a row of 80. "next" on row 4 shows
// that the listing ends a partly filled row itself.
TEST(ListFiles, SevenFilesFillARowOfSixAndStartTheNext) {
  TestHost t;
  t.makeDrive('A');
  // Written out of order and in mixed case: shown sorted, in upper case.
  for (const char* name : {"g.txt", "F.TXT", "e.dif", "D", "c.txt", "B.TXT", "a.bas"}) {
    t.writeFile(std::string("A/") + name, "x");
  }
  int status = t.run([](System& system) {
    system.console().printText("AVAILABLE FILES ON DISK: A:", LineEnd::Yes);
    system.listFiles("A:*.*");
    system.console().printText("next");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t.rowText(2),
            "A       .BAS B       .TXT C       .TXT D            E       .DIF F       .TXT   ");
  EXPECT_EQ(t.rowTrimmed(3), "G       .TXT");
  EXPECT_EQ(t.rowTrimmed(4), "next");
}

// After 60 dashes the first entry takes columns 61 to 72. The 8 columns left cannot hold another
// 12 characters, so the second entry goes to row 2.
TEST(ListFiles, BegunAfterOtherTextEndsAtColumnOne) {
  TestHost t;
  t.makeDrive('B');
  t.writeFile("B/ONE.TXT", "x");
  t.writeFile("B/TWO.TXT", "x");
  int status = t.run([](System& system) {
    system.console().printText(std::string(60, '-'));
    system.listFiles("b:*.TXT");
    system.console().printText("next");
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(t.rowTrimmed(1), std::string(60, '-') + "ONE     .TXT");
  EXPECT_EQ(t.rowTrimmed(2), "TWO     .TXT");
  EXPECT_EQ(t.rowTrimmed(3), "next");
}

TEST(ListFiles, NoFileOrNoDriveIsAnErrorAndPrintsNothing) {
  struct Case {
    const char* pattern;
    ErrorCode error;
  };
  const Case cases[] = {
      {"A:*.*", ErrorCode::FileNotFound},
      {"A:*.XLS", ErrorCode::FileNotFound},
      {"C:*.*", ErrorCode::DiskNotReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    TestHost t;
    // Drive A exists but is empty, so both its patterns find no file; drive C is never made, which
    // gives the other error.
    t.makeDrive('A');
    std::optional<ErrorCode> error;
    t.run([&](System& system) {
      try {
        system.listFiles(c.pattern);
      } catch (const Error& e) {
        error = e.code();
      }
      // Checked inside the program, because the end of the program prints a line end of its own
      // and may move the cursor.
      EXPECT_EQ(system.console().screen().cursorRow(), 1);
      EXPECT_EQ(system.console().screen().cursorColumn(), 1);
    });
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace runtime
