// The converter's own screens and answers, through the whole program on the
// in-memory terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "converter/testing/test_support.h"
#include "runtime/keys/pc_keys.h"

namespace converter {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::ProgramHarness;
using testing::screenOf;
using testing::Snapshot;

const std::string kTopLeft = "\xD6", kTopRight = "\xB7", kBottomLeft = "\xD3",
                  kBottomRight = "\xBD", kSide = "\xBA";
std::string rule(std::size_t n) {
  return std::string(n, '\xC4');
}
std::string spaces(std::size_t n) {
  return std::string(n, ' ');
}

// A row holding text from a 1-based column.
std::string at(std::size_t column, const std::string& text) {
  return spaces(column - 1) + text;
}

// A row of the notice frame: the side in column 7, the text padded to 62.
std::string noticeRow(const std::string& text) {
  std::string inner = text;
  inner.resize(62, ' ');
  return at(7, kSide + inner + kSide);
}

// A row of the title frame: sides in columns 22 and 57, the text at a column.
std::string titleRow(std::size_t column = 0, const std::string& text = "") {
  std::string row = at(22, kSide);
  if (column != 0) row += spaces(column - row.size() - 1) + text;
  row += spaces(56 - row.size()) + kSide;
  return row;
}

const std::vector<std::string> kBanner{at(34, "Tallyverse"), at(34, std::string(10, '\xCD')),
                                       at(32, "by Cobaltfield")};

void expectScreen(const Snapshot& s, const std::vector<std::string>& expected) {
  for (int row = 1; row <= 25; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(s.row(row), expected[static_cast<std::size_t>(row - 1)]);
  }
}

std::vector<std::string> withBanner(std::vector<std::pair<int, std::string>> rows) {
  rows.insert(rows.begin(), {{1, kBanner[0]}, {2, kBanner[1]}, {3, kBanner[2]}});
  return screenOf(rows);
}

void writeQuotes(ProgramHarness& h, const std::string& name = "A/QUOTES.TXT") {
  h.host().writeFile(name, testing::fileOf({"TITLE LINE", "", "HEADINGS", " -----",
                                            "01/03/84    23 1/8    22 3/4    23        123456"}));
}

TEST(Dialogue, NoticeThenTitleScreenWithItsColoursAndPause) {
  ProgramHarness h;
  h.answers({"x"});
  EXPECT_EQ(h.run(), 129);  // hung up at the drive screen

  const Snapshot& notice = h.first("User-Supported Software");
  EXPECT_EQ(notice.moment, Snapshot::Moment::Pause);
  expectScreen(notice,
               screenOf({{2, at(18, std::string(14, '*') + " COBALTFIELD " + std::string(15, '*'))},
                         {4, at(28, "User-Supported Software")},
                         {6, at(7, kTopLeft + rule(62) + kTopRight)},
                         {7, noticeRow("")},
                         {8, noticeRow("")},
                         {9, noticeRow("")},
                         {10, noticeRow(spaces(20) + "***** Cobaltfield *****")},
                         {11, noticeRow(spaces(22) + "77 Quillmoor Bend Rd")},
                         {12, noticeRow(spaces(23) + "Orvale, QZ 09999")},
                         {13, noticeRow("")},
                         {14, noticeRow("")},
                         {15, noticeRow("")},
                         {16, noticeRow("")},
                         {17, noticeRow("")},
                         {18, at(7, kBottomLeft + rule(62) + kBottomRight)},
                         {19, at(27, "(C) 1984 Cobaltfield Software Works")}}));
  EXPECT_EQ(notice.cursorRow, 21);
  EXPECT_EQ(notice.cursorColumn, 1);

  const Snapshot& title = h.first("Press any Key");
  EXPECT_EQ(title.moment, Snapshot::Moment::Wait);
  // The notice stays for 42000 steps of 250 us, and no key shortened it.
  EXPECT_EQ(title.when, milliseconds{10500});
  expectScreen(title, screenOf({{1, at(29, "**** Cobaltfield *****")},
                                {2, at(22, kTopLeft + rule(34) + kTopRight)},
                                {3, titleRow()},
                                {4, titleRow(29, "***** Tallyverse *****")},
                                {5, titleRow()},
                                {6, titleRow(34, "the program")},
                                {7, titleRow(38, "to")},
                                {8, titleRow(34, "interchange")},
                                {9, titleRow()},
                                {10, titleRow(26, "* Dow Jones  News/Retrieval *")},
                                {11, titleRow(29, "Daily Historical Quotes")},
                                {12, titleRow()},
                                {13, titleRow(34, "from  text")},
                                {14, titleRow(38, "to")},
                                {15, titleRow(32, "DIF  variables")},
                                {16, titleRow()},
                                {17, at(22, kBottomLeft + rule(34) + kBottomRight)},
                                {18, at(42, "Cobaltfield R&D")},
                                {23, at(33, "Press any Key")}}));
  EXPECT_EQ(title.cursorRow, 24);
  EXPECT_EQ(title.cursorColumn, 1);
  // Bright from just after the left side to the end of the title, the spaces
  // before it included; normal again before the spaces to the right side.
  for (int column = 1; column <= 80; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    const bool bright = column >= 23 && column <= 50;
    EXPECT_EQ(title.attribute(4, column), bright ? 0x0F : 0x07);
    EXPECT_EQ(title.attribute(6, column), 0x07);
  }
}

TEST(Dialogue, AKeyTypedDuringTheNoticeEndsTheTitleAtOnce) {
  ProgramHarness h;
  h.typeAt(seconds{5}, "x");
  EXPECT_EQ(h.run(), 129);
  const Snapshot& drive = h.first("Select drive for data retrieval and storage:");
  EXPECT_EQ(drive.when, milliseconds{10500});
}

TEST(Dialogue, DriveScreenRowsAndHighlightedLetters) {
  ProgramHarness h;
  h.answers({"x"});
  h.run();
  const Snapshot& drive = h.first("Select drive for data retrieval and storage:");
  expectScreen(drive, withBanner({{12, "Select drive for data retrieval and storage:"},
                                  {14, at(22, " A    B    C    D    E")}}));
  EXPECT_EQ(drive.cursorRow, 15);
  EXPECT_EQ(drive.cursorColumn, 1);
  for (int column = 1; column <= 80; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    const bool letter = (column >= 22 && column <= 24) || (column >= 27 && column <= 29) ||
                        (column >= 32 && column <= 34) || (column >= 37 && column <= 39) ||
                        (column >= 42 && column <= 44);
    EXPECT_EQ(drive.attribute(14, column), letter ? 0x70 : 0x07);
  }
  EXPECT_EQ(drive.attribute(1, 34), 0x07);  // the banner in 7 on 0 here
}

TEST(Dialogue, FileScreenListsTheDriveAndAsksForTheName) {
  ProgramHarness h;
  for (const char* name : {"QUOTES.TXT", "IBM.TXT", "GM", "ZZ.DIF", "ABC.D", "X1.TXT", "X2.TXT"}) {
    h.host().writeFile(std::string("A/") + name, "x\r\n");
  }
  h.answers({"x", "A"});
  h.run();
  const Snapshot& files = h.first("TYPE IN ENTIRE FILE NAME AND PRESS RETURN:");
  EXPECT_EQ(files.moment, Snapshot::Moment::Wait);
  expectScreen(
      files, withBanner({{6, "AVAILABLE FILES ON DISK: A:"},
                         // Six 12-character entries to a row, from columns 1, 14, ... 66.
                         {7,
                          "ABC     .D   GM           IBM     .TXT QUOTES  .TXT X1      .TXT "
                          "X2      .TXT"},
                         {8, "ZZ      .DIF"},
                         {10, "What Dow Jones Daily Historical text file do you want to convert?"},
                         {11, "Specify 'end' to exit"},
                         {13, "TYPE IN ENTIRE FILE NAME AND PRESS RETURN:"}}));
  EXPECT_EQ(files.cursorRow, 13);
  EXPECT_EQ(files.cursorColumn, 44);
}

TEST(Dialogue, ALongListingScrollsAndLeavesThePromptAtTheBottom) {
  ProgramHarness h;
  // 130 files: 22 rows of six, from row 7 on, scroll the screen.
  for (int i = 0; i < 130; ++i) h.host().writeFile("A/F" + std::to_string(1000 + i), "x");
  h.answers({"x", "A"});
  h.run();
  const Snapshot& files = h.first("TYPE IN ENTIRE FILE NAME AND PRESS RETURN:");
  EXPECT_EQ(files.row(24), "TYPE IN ENTIRE FILE NAME AND PRESS RETURN:");
  EXPECT_EQ(files.row(23), "");
  EXPECT_EQ(files.row(22), "Specify 'end' to exit");
  EXPECT_EQ(files.row(21), "What Dow Jones Daily Historical text file do you want to convert?");
  EXPECT_EQ(files.row(20), "");
  EXPECT_EQ(files.row(19), "F1126        F1127        F1128        F1129");
  EXPECT_EQ(files.row(25), "");
  EXPECT_FALSE(files.shows("Tallyverse"));
  EXPECT_EQ(files.cursorRow, 24);
  EXPECT_EQ(files.cursorColumn, 44);
}

TEST(Dialogue, TheDriveKeyIsTakenAsTyped) {
  struct Case {
    const char* name;
    std::string key;
    std::string shown;
    bool lists;
  };
  const Case cases[] = {
      {"lower case stays lower case", "a", "a:", true},
      // An extended key: code 0, its scan code, ":" (names no drive: 71).
      {"F1", runtime::testing::TestHost::kF1, runtime::extendedKey(runtime::ScanCode::F1) + ":",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    writeQuotes(h);
    h.answers({"x", c.key});
    h.run();
    const std::size_t files = h.indexOf("AVAILABLE FILES ON DISK: ");
    ASSERT_LT(files, h.snapshots().size());
    EXPECT_EQ(h.snapshots()[files].row(6), "AVAILABLE FILES ON DISK: " + c.shown);
    if (c.lists) {
      EXPECT_EQ(h.first("TYPE IN ENTIRE FILE NAME").row(7), "QUOTES  .TXT");
    } else {
      EXPECT_TRUE(h.first("ERROR!!!!  DISK NOT READY.").shows("AVAILABLE FILES ON DISK: "));
      EXPECT_LT(h.indexOf("Select drive", files), h.snapshots().size());
    }
  }
}

TEST(Dialogue, AnEmptyNameIsRefusedAndTheSameDriveListedAgain) {
  ProgramHarness h;
  writeQuotes(h);
  h.answers({"x", "A", "\r", "end\r"});
  EXPECT_EQ(h.run(), 0);
  const std::size_t error = h.indexOf("ERROR!!  TRY AGAIN!!");
  ASSERT_LT(error, h.snapshots().size());
  const Snapshot& refused = h.snapshots()[error];
  EXPECT_EQ(refused.moment, Snapshot::Moment::Pause);
  // One file listed on row 7: the prompt on row 12, then an empty row.
  EXPECT_EQ(refused.row(12), "TYPE IN ENTIRE FILE NAME AND PRESS RETURN:");
  EXPECT_EQ(refused.row(13), "");
  EXPECT_EQ(refused.row(14), "ERROR!!  TRY AGAIN!!");
  EXPECT_EQ(refused.cursorRow, 15);
  // 1500 steps later the file screen again, with no drive screen between.
  const std::size_t again = h.indexOf("TYPE IN ENTIRE FILE NAME", error + 1);
  ASSERT_LT(again, h.snapshots().size());
  EXPECT_EQ(h.snapshots()[again].when - refused.when, milliseconds{375});
  EXPECT_EQ(h.snapshots()[again].row(6), "AVAILABLE FILES ON DISK: A:");
  EXPECT_EQ(h.indexOf("Select drive", error), h.snapshots().size());
}

TEST(Dialogue, OnlyThreeSpellingsOfEndExit) {
  struct Case {
    std::string typed;
    bool exits;
  };
  const Case cases[] = {{"end", true},  {"END", true},  {"End", true},   {"eNd", false},
                        {"ENd", false}, {"enD", false}, {" end", false}, {"end ", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.typed + "\"");
    ProgramHarness h;
    writeQuotes(h);
    h.answers({"x", "A", c.typed + "\r"});
    const int status = h.run();
    if (c.exits) {
      EXPECT_EQ(status, 0);
      // 13:05:59.72 at the start, 60 s of virtual time later: 13:06:59.72.
      EXPECT_EQ(h.host().rowTrimmed(13), "Exiting at 13:07:00");
      EXPECT_EQ(h.indexOf("LOADING FROM DISK"), h.snapshots().size());
    } else {
      // Taken as a file name: the loading screen, then an error (not found,
      // or a bad name for one with a blank), then the drive screen.
      EXPECT_EQ(status, 129);
      const std::size_t loading = h.indexOf("LOADING FROM DISK: " + c.typed);
      ASSERT_LT(loading, h.snapshots().size());
      EXPECT_LT(h.indexOf("Select drive", loading), h.snapshots().size());
    }
  }
}

TEST(Dialogue, ConvertAnotherQuestionAndItsAnswers) {
  struct Case {
    const char* name;
    std::string key;
    bool another;
  };
  const Case cases[] = {
      {"y", "y", true},
      {"Y", "Y", true},
      {"n", "n", false},
      {"N", "N", false},
      {"Enter", "\r", false},
      {"Esc", "\x1b", false},
      {"F1", runtime::testing::TestHost::kF1, false},
      {"x", "x", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    writeQuotes(h);
    // After "y", the drive screen; a second conversion of the same file,
    // then "n".
    h.answers({"x", "A", "QUOTES.TXT\r", "\r", c.key, "A", "QUOTES.TXT\r", "OTHER\r", "n"});
    EXPECT_EQ(h.run(), 0);
    const std::size_t question = h.indexOf("File save completed, Want to convert another");
    ASSERT_LT(question, h.snapshots().size());
    const Snapshot& asked = h.snapshots()[question];
    EXPECT_EQ(asked.row(18), "File save completed, Want to convert another  y  /  n");
    EXPECT_EQ(asked.cursorRow, 19);
    for (int column = 40; column <= 60; ++column) {
      SCOPED_TRACE("column " + std::to_string(column));
      const bool highlighted = (column >= 46 && column <= 48) || (column >= 52 && column <= 54);
      EXPECT_EQ(asked.attribute(18, column), highlighted ? 0x70 : 0x07);
    }
    const std::size_t drive = h.indexOf("Select drive", question);
    if (c.another) {
      ASSERT_LT(drive, h.snapshots().size());
      // Straight to the drive screen: no notice or title again.
      EXPECT_EQ(h.indexOf("User-Supported Software", question), h.snapshots().size());
      EXPECT_EQ(h.indexOf("Press any Key", question), h.snapshots().size());
      const std::size_t second = h.indexOf("File contains ", drive);
      ASSERT_LT(second, h.snapshots().size());
      EXPECT_EQ(h.snapshots()[second].row(20), "           File contains  5  lines of data.");
      EXPECT_EQ(h.host().readFile("A/OTHER.DIF"), h.host().readFile("A/QUOTES.DIF"));
    } else {
      EXPECT_EQ(drive, h.snapshots().size());
      EXPECT_EQ(h.host().rowTrimmed(19).substr(0, 11), "Exiting at ");
    }
  }
}

TEST(Dialogue, TenKeysTypedAheadOfTheQuestionAreThrownAway) {
  struct Case {
    const char* name;
    std::string typedAhead;  // typed with the Enter of the output name
    bool another;
  };
  const Case cases[] = {
      // The eleventh key answers.
      {"ten thrown away, the eleventh is y", std::string(10, 'q') + "y", true},
      {"the eleventh is n", std::string(10, 'q') + "n", false},
      // A "y" among the first ten is thrown away; the answer typed later decides.
      {"y tenth, thrown away", std::string(9, 'q') + "y", false},
      {"y first, thrown away", "y" + std::string(9, 'q'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    writeQuotes(h);
    // After another conversion is chosen, "n" is a drive key and the file
    // screen then waits in vain (status 129); else "n" ends the program.
    h.answers({"x", "A", "QUOTES.TXT\r", "\r" + c.typedAhead, "n"});
    EXPECT_EQ(h.run(), c.another ? 129 : 0);
    // With the answer typed ahead the question never waits: look from the
    // output-name prompt on.
    const std::size_t output = h.indexOf("Press <Return> for same filename");
    ASSERT_LT(output, h.snapshots().size());
    EXPECT_EQ(h.indexOf("Select drive", output) < h.snapshots().size(), c.another);
  }
}

}  // namespace
}  // namespace converter
