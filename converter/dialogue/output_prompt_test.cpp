// The output-name dialogue and the DIF file on disk, through the program.
#include "converter/dialogue/output_prompt.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "converter/testing/test_support.h"

namespace converter {
namespace {

// The harness: ProgramHarness, Snapshot, fileOf, runPart and the marker M.
using namespace testing;

const std::string kQuotes = fileOf(
    {"TITLE LINE", "", "HEADINGS", " -----", "01/03/84    23 1/8    22 3/4    23        123456"});

TEST(OutputPrompt, TheWorkedTableIs384BytesOnDisk) {
  runtime::testing::TestHost host;
  host.makeDrive('A');
  host.writeFile("A/QUOTES.TXT", "x\r\n");
  host.typeAt(std::chrono::seconds{1}, "\r");
  const int status = testing::runPart(host, [](Program& program) {
    ConversionState& c = program.conversion;
    c.driveText = "A:";
    c.typedName = "QUOTES";
    c.inputPath = "A:QUOTES.TXT";
    c.table = tableOf(program.system.textStorage(),
                      {
                          {M + "01/03/84", "  45.125", "  44.750", "0", "  1234"},
                          {M + "01/04/84", "  45.5", "  -0.25", "", "n/a"},
                      });
    EXPECT_EQ(outputPrompt(program), State::AnotherPrompt);
  });
  ASSERT_EQ(status, 0);
  const std::string lines =
      "TABLE\r\n0,1\r\n\"\"\r\nVECTORS\r\n0, 2 \r\n\"\"\r\nTUPLES\r\n0, 5 \r\n\"\"\r\n"
      "DATA\r\n0,0\r\n\"\"\r\n"
      "-1,0\r\nBOT\r\n1,0\r\n\"01/03/84\"\r\n1,0\r\n\"01/04/84\"\r\n"
      "-1,0\r\nBOT\r\n0, 45.125 \r\nV\r\n0, 45.5 \r\nV\r\n"
      "-1,0\r\nBOT\r\n0, 44.75 \r\nV\r\n0,-.25 \r\nV\r\n"
      "-1,0\r\nBOT\r\n0, 0 \r\nV\r\n1,0\r\n\"\"\r\n"
      "-1,0\r\nBOT\r\n0, 1234 \r\nV\r\n1,0\r\n\"n/a\"\r\n"
      "-1,0\r\nEOD\r\n";
  ASSERT_EQ(lines.size(), 268u);
  const std::string content = lines + "\x1a";
  // The last record is written whole: behind the end mark, what the record
  // buffer held from the record before (bytes 13 to 127 of record 2).
  const std::string expected = content + content.substr(128 + 13, 115);
  const std::string onDisk = host.readFile("A/QUOTES.DIF");
  EXPECT_EQ(onDisk.size(), 384u);
  EXPECT_EQ(onDisk, expected);
  EXPECT_EQ(host.readFile("A/QUOTES.TXT"), "x\r\n");
}

TEST(OutputPrompt, TheDialogueScreenAndTheQuestionAfterIt) {
  ProgramHarness h;
  h.host().writeFile("A/QUOTES.TXT", kQuotes);
  h.answers({"x", "A", "QUOTES.TXT\r", "\r"});
  EXPECT_EQ(h.run(), 129);
  const Snapshot& prompt = h.first("Press <Return> for same filename");
  EXPECT_EQ(prompt.row(9), "");
  EXPECT_EQ(prompt.row(10), "");
  EXPECT_EQ(prompt.row(11), "Please assign a name to the Output File");
  EXPECT_EQ(prompt.row(12), "Press <Return> for same filename with .DIF filespec:");
  EXPECT_EQ(prompt.cursorRow, 12);
  EXPECT_EQ(prompt.cursorColumn, 54);

  const Snapshot& asked = h.first("File save completed");
  const std::vector<std::pair<int, std::string>> rows{
      {1, std::string(33, ' ') + "Tallyverse"},
      {2, std::string(33, ' ') + std::string(10, '\xCD')},
      {3, std::string(31, ' ') + "by Cobaltfield"},
      {8, "File conversion of :QUOTES.TXT: completed."},
      {11, "Please assign a name to the Output File"},
      {12, "Press <Return> for same filename with .DIF filespec:"},
      {14, "Saving the Output File as: A:QUOTES.DIF"},
      {18, "File save completed, Want to convert another  y  /  n"},
      {20, "           File contains  5  lines of data."},
  };
  const std::vector<std::string> expected = testing::screenOf(rows);
  for (int row = 1; row <= 25; ++row) {
    if (row == 22) continue;  // the progress row, with the storage figure
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(asked.row(row), expected[static_cast<std::size_t>(row - 1)]);
  }
  EXPECT_EQ(asked.cursorRow, 19);
  EXPECT_EQ(asked.cursorColumn, 1);
  // Bells: 2 notice, 2 drive, 2 output name, 2 question.
  EXPECT_EQ(h.bells(), 8u);
}

TEST(OutputPrompt, DefaultNamesAnswersAndTheNeverReplaceRule) {
  struct Case {
    const char* name;
    std::string typedName;  // the quote file, typed as its name
    std::string answer;
    std::string shown;     // after "Saving the Output File as: "
    std::string hostFile;  // what is written in drive A
  };
  const Case cases[] = {
      {"long name loses its extension", "QUOTES.TXT", "", "A:QUOTES.DIF", "QUOTES.DIF"},
      {"name without extension", "QUOTES", "", "A:QUOTES.DIF", "QUOTES.DIF"},
      // XYZ.TXT.DIF would be the quote file XYZ.TXT itself.
      {"short name keeps it: never the quote file", "XYZ.TXT", "", "A:XYZ.DIF", "XYZ.DIF"},
      {"an answer naming the quote file", "XYZ.TXT", "XYZ.TXT", "A:XYZ.DIF", "XYZ.DIF"},
      {"an answer", "QUOTES.TXT", "OUT", "A:OUT.DIF", "OUT.DIF"},
      {"a second extension is shown, the first one used", "QUOTES.TXT", "OUT.DIF", "A:OUT.DIF.DIF",
       "OUT.DIF"},
      {"trailing blanks are kept in the name shown", "QUOTES.TXT", "OUT  ", "A:OUT  .DIF",
       "OUT.DIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    h.host().writeFile("A/" + c.typedName, kQuotes);
    h.answers({"x", "A", c.typedName + "\r", c.answer + "\r", "n"});
    EXPECT_EQ(h.run(), 0);
    EXPECT_EQ(h.first("File save completed").row(14), "Saving the Output File as: " + c.shown);
    EXPECT_EQ(h.host().readFile("A/" + c.typedName), kQuotes);
    const std::string dif = h.host().readFile("A/" + c.hostFile);
    EXPECT_EQ(dif.substr(0, 7), "TABLE\r\n");
    EXPECT_EQ(dif.size() % 128, 0u);
  }
}

TEST(OutputPrompt, ANameThatStaysTheQuoteFileIsAskedAgain) {
  ProgramHarness h;
  // QUOTES.DIF gives the default A:QUOTES.DIF, which with DIF as its
  // extension is still the quote file.
  h.host().writeFile("A/QUOTES.DIF", kQuotes);
  h.answers({"x", "A", "QUOTES.DIF\r", "\r", "OTHER\r", "n"});
  EXPECT_EQ(h.run(), 0);
  const std::size_t first = h.indexOf("Press <Return> for same filename");
  const std::size_t again = h.indexOf("Press <Return> for same filename", first + 1);
  ASSERT_LT(again, h.snapshots().size());
  const Snapshot& asked = h.snapshots()[again];
  EXPECT_EQ(asked.row(8), std::string(kQuoteFileItselfText));
  for (const int row : {1, 2, 3, 4, 5, 6, 7, 9, 10, 13, 14}) EXPECT_EQ(asked.row(row), "");
  EXPECT_EQ(asked.row(11), "Please assign a name to the Output File");
  EXPECT_EQ(asked.row(12), "Press <Return> for same filename with .DIF filespec:");
  EXPECT_EQ(h.first("File save completed").row(14), "Saving the Output File as: A:OTHER.DIF");
  EXPECT_EQ(h.host().readFile("A/QUOTES.DIF"), kQuotes);
  EXPECT_EQ(h.host().readFile("A/OTHER.DIF").substr(0, 5), "TABLE");
}

TEST(OutputPrompt, AnExistingDifFileIsReplaced) {
  ProgramHarness h;
  h.host().writeFile("A/QUOTES.TXT", kQuotes);
  h.host().writeFile("A/QUOTES.DIF", std::string(1000, 'z'));
  h.answers({"x", "A", "QUOTES.TXT\r", "\r", "n"});
  EXPECT_EQ(h.run(), 0);
  const std::string dif = h.host().readFile("A/QUOTES.DIF");
  EXPECT_EQ(dif.find('z'), std::string::npos);
  EXPECT_NE(dif.find("\r\nEOD\r\n\x1a"), std::string::npos);
}

}  // namespace
}  // namespace converter

namespace converter {
namespace {

// Ctrl-C, SIGTERM or a hang-up while the DIF file is written takes effect at
// the program's next console operation, after the close: the file is never
// left half written. A signal during the loading ends the program before
// the output-name prompt, with nothing written.
TEST(OutputPrompt, ASignalDuringTheWritingTakesEffectOnceTheFileIsWhole) {
  std::string quotes = fileOf({"TITLE LINE", "", "HEADINGS", " -----"});
  for (int day = 10; day < 40; ++day) {
    quotes += fileOf({"01/" + std::to_string(day) + "/84    23 1/8    22 3/4    23        123456"});
  }
  ProgramHarness clean;
  clean.host().writeFile("A/QUOTES.TXT", quotes);
  clean.answers({"x", "A", "QUOTES.TXT\r", "\r", "n"});
  ASSERT_EQ(clean.run(), 0);
  const std::string whole = clean.host().readFile("A/QUOTES.DIF");
  ASSERT_GT(whole.size(), 1024u);  // several records, so a cut would show

  struct Case {
    const char* name;
    int signal;
    bool atTheDifOpen;  // else at the quote file's open
  };
  const Case cases[] = {
      {"SIGTERM while writing", SIGTERM, true},
      {"Ctrl-C while writing", SIGINT, true},
      {"SIGTERM while loading", SIGTERM, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramHarness h;
    h.host().writeFile("A/QUOTES.TXT", quotes);
    h.onOpen([&](char, std::string_view, bool forWriting) {
      if (forWriting == c.atTheDifOpen) h.host().interruptAt(h.host().clock.now(), c.signal);
    });
    h.answers({"x", "A", "QUOTES.TXT\r", "\r", "n"});
    EXPECT_EQ(h.run(), 128 + c.signal);
    EXPECT_EQ(h.host().readFile("A/QUOTES.TXT"), quotes);
    if (c.atTheDifOpen) {
      EXPECT_EQ(h.host().readFile("A/QUOTES.DIF"), whole);
    } else {
      EXPECT_FALSE(h.host().hasFile("A/QUOTES.DIF"));
    }
  }
}

}  // namespace
}  // namespace converter
