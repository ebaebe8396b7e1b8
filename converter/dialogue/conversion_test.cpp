// Loading a quote file and converting its lines, through the program's own
// steps on the in-memory terminal and real folders.
#include "converter/dialogue/conversion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "converter/testing/test_support.h"
#include "runtime/testing/fault_folders.h"

namespace converter {
namespace {

// The harness: ProgramHarness, Snapshot, fileOf, runPart and the marker M.
using namespace testing;
const std::string kEsc(1, '\x1b');

struct Converted {
  int status = -1;
  int lineCount = 0;
  std::vector<std::string> loaded;  // rawLines as loaded
  std::vector<std::string> after;   // rawLines after the conversion
  struct {
    std::vector<Row> rows;
    int rowCount = 0;
  } table;
  std::string typedName;
};

Converted convert(const std::string& bytes, const std::string& typedName = "QUOTES.TXT") {
  runtime::testing::TestHost host;
  host.makeDrive('A');
  host.writeFile("A/" + typedName, bytes);
  Converted out;
  out.status = testing::runPart(host, [&](Program& program) {
    program.conversion.driveText = "A:";
    program.conversion.typedName = typedName;
    program.conversion.inputPath = "A:" + typedName;
    loadQuoteFile(program);
    out.lineCount = program.conversion.lineCount;
    for (const auto& line : program.conversion.rawLines) out.loaded.push_back(line.text());
    convertLines(program);
    for (const auto& line : program.conversion.rawLines) out.after.push_back(line.text());
    out.table.rows = texts(program.conversion.table);
    out.table.rowCount = program.conversion.table.rowCount();
    out.typedName = program.conversion.typedName;
  });
  return out;
}

// The worked example: four headers, three data lines (one with decimal
// prices), an empty line, an escape-led line, and something after it.
const std::vector<std::string> kWorkedLines{"TITLE LINE",
                                            "",
                                            "HEADINGS",
                                            " -----",
                                            "01/03/84    23 1/8    22 3/4    23        123456",
                                            "01/04/84    23 3/8    22 7/8    23 1/4     98765",
                                            "01/05/84  23.125    22.75     23.00         4321",
                                            "",
                                            kEsc + "[0m end of capture",
                                            "NO CARRIER"};

TEST(Conversion, TheWorkedExampleTable) {
  const Converted c = convert(fileOf(kWorkedLines));
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.lineCount, 7);
  EXPECT_EQ(c.table.rowCount, 7);
  const std::vector<Row> expected{
      {"TITLE LINE", "", "", "", ""},
      {"", "", "", "", ""},
      {"HEADINGS", "", "", "", ""},
      {" -----", "", "", "", ""},
      {M + "01/03/84  ", "    23.125", "    22.750", "    23.000", "    123456"},
      {M + "01/04/84  ", "    23.375", "    22.875", "    23.250", "     98765"},
      {M + "01/05/84  ", "  23.125  ", "  22.75   ", "  23.00   ", "      4321"},
  };
  ASSERT_EQ(c.table.rows.size(), expected.size());
  for (std::size_t r = 0; r < expected.size(); ++r) {
    SCOPED_TRACE("row " + std::to_string(r + 1));
    EXPECT_EQ(c.table.rows[r], expected[r]);
  }
  // Header lines stay, data lines are released once cut.
  EXPECT_EQ(c.after[0], "TITLE LINE");
  EXPECT_EQ(c.after[3], " -----");
  for (std::size_t line = 4; line < 7; ++line) EXPECT_EQ(c.after[line], "");
  EXPECT_EQ(c.typedName, "QUOTES");
}

std::vector<std::string> withData(int dataLines, const std::vector<std::string>& trailer) {
  std::vector<std::string> lines{"TITLE", "", "HEADINGS", " -----"};
  for (int i = 0; i < dataLines; ++i) lines.push_back("01/03/84    23 1/8    22 3/4    23");
  lines.insert(lines.end(), trailer.begin(), trailer.end());
  return lines;
}

TEST(Conversion, LoadingStopsByTheRules) {
  struct Case {
    const char* name;
    std::string bytes;
    int lineCount;
    std::size_t linesRead;
  };
  const Case cases[] = {
      {"escape after three blank lines", fileOf(withData(36, {"", kEsc + "x", "more"})), 40, 42},
      {"escape after two blank lines", fileOf(withData(36, {kEsc + "x", "more"})), 42, 42},
      {"escape as the last line is counted", fileOf(withData(3, {"", kEsc + "x"})), 9, 9},
      {"300 lines: 250", fileOf(withData(296, {})), 250, 250},
      {"a 300-character line is two lines", fileOf({"H1", std::string(300, 'x'), "H3"}), 4, 4},
      {"nothing after code 26 is read",
       fileOf(withData(2, {"LAST"})) + "\x1a" + fileOf({"", "", "", kEsc}), 7, 7},
      {"a last line without line end", fileOf(withData(1, {})) + "TAIL", 6, 6},
      {"three lines", fileOf({"A", "B", "C"}), 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Converted converted = convert(c.bytes);
    ASSERT_EQ(converted.status, 0);
    EXPECT_EQ(converted.lineCount, c.lineCount);
    EXPECT_EQ(converted.loaded.size(), c.linesRead);
    EXPECT_EQ(converted.table.rowCount, c.lineCount);
  }
  const Converted split = convert(fileOf({"H1", std::string(300, 'x'), "H3"}));
  EXPECT_EQ(split.loaded[1], std::string(255, 'x'));
  EXPECT_EQ(split.loaded[2], std::string(45, 'x'));
  // Header rows are cut to 60 characters.
  EXPECT_EQ(split.table.rows[2][0], std::string(45, 'x'));
}

TEST(Conversion, TabsAreExpandedAndLinesCutBeforeTheFields) {
  const Converted c = convert(fileOf({
      "TITLE\tX" + std::string(70, '-'),
      "second line",
      "\tHEADINGS",
      " -----",
      // The third price behind a tab in column 29 (to 33), and more than 49
      // characters in all.
      "01/03/84    23 1/8    22 3/4\t23 1/4    123456" + std::string(20, '9'),
      // A line too short for the later prices, and an empty data line.
      "01/04/84    23 1/8 22",
      "",
  }));
  ASSERT_EQ(c.status, 0);
  EXPECT_EQ(c.table.rows[0][0], ("TITLE   X" + std::string(70, '-')).substr(0, 60));
  EXPECT_EQ(c.table.rows[1][0], "");  // line 2 is not carried over
  EXPECT_EQ(c.table.rows[2][0], "        HEADINGS");
  EXPECT_EQ(c.table.rows[4],
            (Row{M + "01/03/84  ", "    23.125", "    22.750", "    23.250", "    123456"}));
  EXPECT_EQ(c.table.rows[5], (Row{M + "01/04/84  ", "    23.125", " 22", "", ""}));
  EXPECT_EQ(c.table.rows[6], (Row{M, "", "", "", ""}));
}

TEST(Conversion, LowTextStorageIsCompactedAndTheFigureAfterItShown) {
  runtime::testing::TestHost host;
  host.makeDrive('A');
  host.writeFile("A/QUOTES.TXT", fileOf({"TITLE LINE", "", "HEADINGS", " -----",
                                         "01/03/84    23 1/8    22 3/4    23        123456"}));
  std::string row22;
  long freeBefore = 0;
  long freeAfter = 0;
  const int status = testing::runPart(host, [&](Program& program) {
    runtime::TextStorage& storage = program.system.textStorage();
    // Texts of earlier work, all released: garbage that leaves 450 bytes
    // free, enough for this file's texts without compacting on its own.
    const auto used = static_cast<std::size_t>(runtime::TextStorage::kCapacity - 450);
    runtime::StoredText(storage, std::string(used, 'x')).reset();
    freeBefore = storage.freeText(false);
    program.conversion.driveText = "A:";
    program.conversion.typedName = "QUOTES.TXT";
    program.conversion.inputPath = "A:QUOTES.TXT";
    loadQuoteFile(program);
    convertLines(program);
    freeAfter = storage.freeText(false);
    row22 = program.system.console().screen().rowText(22);
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(freeBefore, 450);
  // The one data line took the figure under 500: the garbage was reclaimed,
  // and the figure after the compaction stands at column 34 in place of the
  // line number.
  EXPECT_GT(freeAfter, runtime::TextStorage::kCapacity - 1000);
  const std::string shown = row22.substr(33, row22.find(' ', 34) - 33);
  ASSERT_GT(shown.size(), 4u);
  EXPECT_GT(std::stol(shown), runtime::TextStorage::kCapacity - 1000);
}

TEST(Conversion, LoadingWorkingProgressAndCompletionLines) {
  ProgramHarness h;
  h.host().writeFile("A/QUOTES.TXT", fileOf(kWorkedLines));
  h.answers({"x", "A", "QUOTES.TXT\r"});
  EXPECT_EQ(h.run(), 129);

  // The quote file being opened: the loading line under a bright banner.
  const std::size_t loadingAt = h.indexOf("LOADING FROM DISK: QUOTES.TXT");
  ASSERT_LT(loadingAt, h.snapshots().size());
  const Snapshot& loading = h.snapshots()[loadingAt];
  EXPECT_EQ(loading.moment, Snapshot::Moment::FileOpen);
  EXPECT_EQ(loading.row(1), std::string(33, ' ') + "Tallyverse");
  EXPECT_EQ(loading.row(3), std::string(31, ' ') + "by Cobaltfield");
  EXPECT_EQ(loading.row(8), "LOADING FROM DISK: QUOTES.TXT");
  for (int row = 4; row <= 7; ++row) EXPECT_EQ(loading.row(row), "");
  EXPECT_EQ(loading.attribute(1, 34), 0x0F);
  EXPECT_EQ(loading.attribute(3, 45), 0x0F);
  EXPECT_EQ(loading.attribute(8, 1), 0x07);
  EXPECT_EQ(loading.cursorRow, 9);

  // The quote file being closed: the WORKING line, WORKING blinking bright.
  const Snapshot& working = h.first("WORKING to convert : ", loadingAt);
  EXPECT_EQ(working.moment, Snapshot::Moment::FileClose);
  EXPECT_EQ(working.row(8), "WORKING to convert : QUOTES.TXT : to Standard DIF Format.");
  for (int column = 1; column <= 60; ++column) {
    SCOPED_TRACE("column " + std::to_string(column));
    const std::uint8_t expected = column <= 7 ? 0x8F : (column >= 22 && column <= 31) ? 0x0F : 0x07;
    EXPECT_EQ(working.attribute(8, column), expected);
  }
  EXPECT_EQ(working.cursorRow, 9);
  EXPECT_EQ(working.cursorColumn, 1);

  // At the output-name prompt: the count, the last progress and the completion.
  const Snapshot& done = h.first("Press <Return> for same filename");
  EXPECT_EQ(done.row(8), "File conversion of :QUOTES.TXT: completed.");
  EXPECT_EQ(done.row(20), "           File contains  7  lines of data.");
  const std::string progress = done.row(22);
  const std::string head = "           Now working on line #  7  ";
  ASSERT_EQ(progress.substr(0, head.size()), head);
  // Then the free text storage as a number item: digits only, shown below
  // the full storage because the lines and cells take their part of it.
  const std::string figure = progress.substr(head.size());
  ASSERT_FALSE(figure.empty());
  EXPECT_EQ(figure.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_LT(std::stol(figure), runtime::TextStorage::kCapacity);
  EXPECT_EQ(done.row(23), "");
  for (int row = 4; row <= 7; ++row) EXPECT_EQ(done.row(row), "");
}

// The free figure on the progress row once each conversion of a run is done:
// the texts of a conversion are garbage after it, and so are those of one
// that an error cut short, whatever part of its lines it had kept.
TEST(Conversion, TheFreeFigureCountsEveryConversionOfARun) {
  struct Case {
    const char* what;
    int failingRead;  // the block read that finds the drive gone; 0: none
    std::vector<std::string> answers;
    std::vector<std::string> figures;
  };
  const std::vector<std::string> twice{"x",  "A", "QUOTES.TXT\r", "\r", "y", "A", "QUOTES.TXT\r",
                                       "\r", "n"};
  const std::vector<std::string> cutShort{"x", "A", "QUOTES.TXT\r", "A", "QUOTES.TXT\r", "\r", "n"};
  const Case cases[] = {
      {"two conversions", 0, twice, {"523105", "521836"}},
      {"the first cut short after one block", 2, cutShort, {"523018"}},
      {"the first cut short at the last block", 4, cutShort, {"522780"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProgramHarness h;
    h.host().writeFile("A/QUOTES.TXT", fileOf(withData(12, {})));  // four blocks
    runtime::testing::FaultFolders faults(h.host().folders);
    if (c.failingRead > 0)
      faults.failAt(runtime::testing::FaultFolders::Step::Read, c.failingRead, ENOENT);
    h.useFolders(faults);
    h.answers(c.answers);
    EXPECT_EQ(h.run(), 0);
    std::vector<std::string> figures;
    for (std::size_t at = h.indexOf("Press <Return> for same filename"); at < h.snapshots().size();
         at = h.indexOf("Press <Return> for same filename", at + 1)) {
      const std::string row = h.snapshots()[at].row(22);
      figures.push_back(row.substr(row.find_last_of(' ') + 1));
      while (at + 1 < h.snapshots().size() && h.snapshots()[at + 1].shows("Press <Return>")) ++at;
    }
    EXPECT_EQ(figures, c.figures);
  }
}

}  // namespace
}  // namespace converter
