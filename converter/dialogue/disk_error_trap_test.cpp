// The disk-error trap, through the whole program on the in-memory disk, with
// a read-only drive and a full disk.
#include "converter/dialogue/disk_error_trap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "converter/testing/test_support.h"
#include "runtime/errors/errors.h"
#include "runtime/testing/fault_folders.h"

namespace converter {
namespace {

using std::chrono::milliseconds;
using testing::fileOf;
using testing::ProgramHarness;
using testing::Snapshot;
using Fault = runtime::testing::FaultFolders;

const std::string kQuotes = fileOf({"TITLE LINE", "", "HEADINGS", " -----",
                                    "01/03/84    23 1/8    22 3/4    23        123456",
                                    "01/04/84    23 3/8    22 7/8    23 1/4     98765"});

const std::vector<std::string> kBanner{std::string(33, ' ') + "Tallyverse",
                                       std::string(33, ' ') + std::string(10, '\xCD'),
                                       std::string(31, ' ') + "by Cobaltfield"};

// The first screen after `from` that pauses with the text on it: the trap's
// 12000-step pause.
std::size_t messageAt(const ProgramHarness& h, std::string_view text, std::size_t from = 0) {
  for (std::size_t i = h.indexOf(text, from); i < h.snapshots().size();
       i = h.indexOf(text, i + 1)) {
    if (h.snapshots()[i].moment == Snapshot::Moment::Pause) return i;
  }
  return h.snapshots().size();
}

std::string trimmed(std::string_view text) {
  std::string s(text);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(DiskErrorTrap, AFailedListingReportsAndReturnsToTheDriveScreen) {
  struct Case {
    const char* name;
    bool makeDrive;
    std::string_view message;
    std::uint64_t trapBells;  // the alarm's ten, and the message's own
  };
  const Case cases[] = {
      {"drive without a folder: not ready", false, kDiskNotReadyText, 13},
      {"drive without files: not found", true, kFileNotFoundText, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    if (c.makeDrive) h.host().makeDrive('B');
    h.answers({"x", "B"});
    EXPECT_EQ(h.run(), 129);
    const std::size_t at = messageAt(h, c.message.substr(0, 40));
    ASSERT_LT(at, h.snapshots().size());
    const Snapshot& s = h.snapshots()[at];
    // Banner, the drive's row, the alarm's five rows (7 to 11), an empty
    // row, and the message over two rows, wrapped by the line width alone.
    const std::vector<std::string> expected = testing::screenOf({
        {1, kBanner[0]},
        {2, kBanner[1]},
        {3, kBanner[2]},
        {6, "AVAILABLE FILES ON DISK: B:"},
        {13, trimmed(c.message.substr(0, 80))},
        {14, std::string(c.message.substr(80))},
    });
    for (int row = 1; row <= 25; ++row) {
      SCOPED_TRACE("row " + std::to_string(row));
      EXPECT_EQ(s.row(row), expected[static_cast<std::size_t>(row - 1)]);
    }
    EXPECT_EQ(s.cursorRow, 15);
    // After the 12000 steps (3 s), the drive screen again.
    const std::size_t drive = h.indexOf("Select drive", at);
    ASSERT_LT(drive, h.snapshots().size());
    EXPECT_EQ(h.snapshots()[drive].when - s.when, milliseconds{3000});
    // Bells: notice 2, drive screen 2 and 2 again, and the trap's.
    EXPECT_EQ(h.bells(), 6 + c.trapBells);
  }
}

TEST(DiskErrorTrap, AQuoteFileThatCannotBeLoadedIsNotFound) {
  struct Case {
    const char* name;
    std::string bytes;  // empty name: no file
  };
  const Case cases[] = {
      {"missing file", ""},
      {"empty file", "\x01"},  // replaced below by a file of no bytes
      {"file beginning with code 26",
       "\x1a"
       "TITLE\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    h.host().writeFile("A/OTHER.TXT", kQuotes);
    if (!c.bytes.empty()) h.host().writeFile("A/QUOTES.TXT", c.bytes == "\x01" ? "" : c.bytes);
    h.answers({"x", "A", "QUOTES.TXT\r"});
    EXPECT_EQ(h.run(), 129);
    const std::size_t at = messageAt(h, "ERROR!!!! THAT FILE NOT ON SELECTED DISK");
    ASSERT_LT(at, h.snapshots().size());
    const Snapshot& s = h.snapshots()[at];
    EXPECT_EQ(s.row(8), "LOADING FROM DISK: QUOTES.TXT");
    // The alarm takes rows 9 to 13 from the cursor on row 9, then an empty
    // row, then the message.
    EXPECT_EQ(s.row(15), trimmed(kFileNotFoundText.substr(0, 80)));
    EXPECT_EQ(s.row(16), "PLEASE CORRECT AND RETRY");
    // Back to the drive screen, not the file screen.
    const std::size_t next = h.indexOf("Select drive", at);
    ASSERT_LT(next, h.snapshots().size());
    EXPECT_EQ(h.indexOf("TYPE IN ENTIRE FILE NAME", at), h.snapshots().size());
  }
}

TEST(DiskErrorTrap, AReadErrorIsReportedAndTheFileClosedBeforeTheNextConversion) {
  ProgramHarness h;
  h.host().writeFile("A/QUOTES.TXT", kQuotes);
  // The first read fails with a device error; the second load reads.
  Fault faults(h.host().folders);
  faults.failAt(Fault::Step::Read, 1, runtime::ErrorCode::DeviceIoError);
  h.useFolders(faults);
  int opens = 0;
  h.onOpen([&](char, std::string_view name, bool) {
    if (name == "QUOTES.TXT") ++opens;
  });
  h.answers({"x", "A", "QUOTES.TXT\r", "A", "QUOTES.TXT\r", "\r", "n"});
  EXPECT_EQ(h.run(), 0);
  const std::size_t at = messageAt(h, "Device I/O Error");
  ASSERT_LT(at, h.snapshots().size());
  const Snapshot& s = h.snapshots()[at];
  EXPECT_EQ(s.row(14), "");
  EXPECT_EQ(s.row(15), "Device I/O Error");
  EXPECT_LT(h.indexOf("Select drive", at), h.snapshots().size());
  // The second load opened the file again (the first one closed), and the
  // conversion went through.
  EXPECT_EQ(opens, 2);
  EXPECT_EQ(h.host().readFile("A/QUOTES.DIF").substr(0, 5), "TABLE");
}

TEST(DiskErrorTrap, ABadOutputNameIsReportedAndAskedAgain) {
  ProgramHarness h;
  h.host().writeFile("A/QUOTES.TXT", kQuotes);
  // Blanks alone: A:   .DIF has no name part.
  h.answers({"x", "A", "QUOTES.TXT\r", "   \r", "OUT\r", "n"});
  EXPECT_EQ(h.run(), 0);
  const std::size_t at = messageAt(h, "Bad file name");
  ASSERT_LT(at, h.snapshots().size());
  EXPECT_EQ(h.snapshots()[at].row(14), "Saving the Output File as: A:   .DIF");
  const Snapshot& again = h.first("TRY AGAIN", at);
  EXPECT_EQ(again.row(8), "TRY AGAIN");
  EXPECT_EQ(again.row(12), "Press <Return> for same filename with .DIF filespec:");
  EXPECT_EQ(h.host().readFile("A/OUT.DIF").substr(0, 5), "TABLE");
}

TEST(DiskErrorTrap, AnotherErrorWhileWritingGoesBackToTheOutputName) {
  ProgramHarness h;
  h.host().writeFile("A/QUOTES.TXT", kQuotes);
  // The first record of the DIF file fails with a device error; once the
  // prompt is back, writing works again.
  Fault faults(h.host().folders);
  faults.failAt(Fault::Step::Write, 1, runtime::ErrorCode::DeviceIoError);
  h.useFolders(faults);
  h.answers({"x", "A", "QUOTES.TXT\r", "\r", "OUT\r", "n"});
  EXPECT_EQ(h.run(), 0);
  const std::size_t at = messageAt(h, "Device I/O Error");
  ASSERT_LT(at, h.snapshots().size());
  EXPECT_EQ(h.snapshots()[at].row(14), "Saving the Output File as: A:QUOTES.DIF");
  const Snapshot& again = h.first("TRY AGAIN", at);
  EXPECT_EQ(again.row(8), "TRY AGAIN");
  EXPECT_EQ(again.row(12), "Press <Return> for same filename with .DIF filespec:");
  EXPECT_EQ(h.first("File save completed", at).row(14), "Saving the Output File as: A:OUT.DIF");
  EXPECT_EQ(h.host().readFile("A/OUT.DIF").substr(0, 5), "TABLE");
}

TEST(DiskErrorTrap, AReadOnlyDriveAtTheDifOpen) {
  ProgramHarness h;
  h.host().writeFile("A/QUOTES.TXT", kQuotes);
  h.host().folders.setReadOnly('A', true);
  h.answers({"x", "A", "QUOTES.TXT\r", "\r"});
  const int status = h.run();
  EXPECT_EQ(status, 129);
  const std::size_t at = messageAt(h, "Disk Write Protect");
  ASSERT_LT(at, h.snapshots().size());
  const Snapshot& s = h.snapshots()[at];
  EXPECT_EQ(s.row(14), "Saving the Output File as: A:QUOTES.DIF");
  // Rows 15-19: the alarm; the empty row 20 keeps what it showed (new lines
  // erase nothing); the message on row 21.
  EXPECT_EQ(s.row(20), "           File contains  6  lines of data.");
  EXPECT_EQ(s.row(21), "Disk Write Protect");
  const Snapshot& again = h.first("TRY AGAIN", at);
  EXPECT_EQ(again.row(8), "TRY AGAIN");
  EXPECT_EQ(again.row(12), "Press <Return> for same filename with .DIF filespec:");
  EXPECT_FALSE(h.host().hasFile("A/QUOTES.DIF"));
}

// Drive A has room for 1024 bytes besides the quote file. The bound is
// lifted when the second name is opened, as if the disk had been changed.
TEST(DiskErrorTrap, AFullDiskThenTryAgainUnderAnotherName) {
  ProgramHarness h;
  std::vector<std::string> lines{"TITLE", "", "HEADINGS", " -----"};
  for (int day = 0; day < 40; ++day)
    lines.push_back("01/03/84    23 1/8    22 3/4    23        123456");
  h.host().writeFile("A/QUOTES.TXT", fileOf(lines));
  h.host().folders.setQuota('A', fileOf(lines).size() + 1024);
  h.onOpen([&](char, std::string_view name, bool writing) {
    if (writing && name == "SECOND.DIF") h.host().folders.setQuota('A', std::nullopt);
  });
  h.answers({"x", "A", "QUOTES.TXT\r", "\r", "SECOND\r", "n"});
  const int status = h.run();
  EXPECT_EQ(status, 0);

  const std::size_t at = messageAt(h, "ERROR!!!!  DISK FULL.  PLEASE USE ANOTHER DATA DISK");
  ASSERT_LT(at, h.snapshots().size());
  const Snapshot& full = h.snapshots()[at];
  // Rows 15-19 the alarm, then the message at once (no empty row before
  // it), then two empty rows.
  EXPECT_EQ(full.row(14), "Saving the Output File as: A:QUOTES.DIF");
  EXPECT_EQ(full.row(20), "ERROR!!!!  DISK FULL.  PLEASE USE ANOTHER DATA DISK");
  EXPECT_EQ(full.cursorRow, 23);

  const Snapshot& again = h.first("TRY AGAIN", at);
  EXPECT_EQ(again.moment, Snapshot::Moment::Wait);
  EXPECT_EQ(again.when - full.when, milliseconds{3000});
  const std::vector<std::string> expected = testing::screenOf({
      {8, "TRY AGAIN"},
      {11, "Please assign a name to the Output File"},
      {12, "Press <Return> for same filename with .DIF filespec:"},
  });
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(again.row(row), expected[static_cast<std::size_t>(row - 1)]);
  }
  EXPECT_EQ(h.first("File save completed", at).row(14), "Saving the Output File as: A:SECOND.DIF");

  // The first attempt keeps the records that reached the disk; the second
  // writes the whole file from its first line.
  const std::string partial = h.host().readFile("A/QUOTES.DIF");
  const std::string whole = h.host().readFile("A/SECOND.DIF");
  EXPECT_EQ(partial.size(), 1024u);
  EXPECT_GT(whole.size(), 1024u);
  EXPECT_EQ(whole.size() % 128, 0u);
  EXPECT_EQ(whole.substr(0, partial.size()), partial);
  EXPECT_NE(whole.find("\r\n-1,0\r\nEOD\r\n\x1a"), std::string::npos);
}

}  // namespace
}  // namespace converter
