// The converter run from the command line, as a script runs it: the built
// program in a child process with no terminal, on files in a folder of the
// test's own. Its DIF files are compared byte for byte with what the
// dialogue writes for the same quote file on the in-memory terminal.
#include "converter/scripted/batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>

#include "converter/scripted/report.h"
#include "converter/scripted/request.h"
#include "converter/testing/test_support.h"
#include "runtime/platform/temporary_file.h"
#include "runtime/testing/child_process.h"
#include "runtime/testing/test_vt.h"

namespace converter {
namespace {

namespace fs = std::filesystem;
using runtime::testing::ChildRun;
using runtime::testing::ChildStart;
using runtime::testing::HostFolder;
using runtime::testing::runChild;
using testing::fileOf;

const std::string kEsc(1, '\x1b');

std::string exampleQuotes() {
  const char* source = std::getenv("TALLYVERSE_SOURCE_DIR");
  std::ifstream in(fs::path(source ? source : ".") / "examples/A/QUOTES.TXT", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string dataLine(int day) {
  char line[64];
  std::snprintf(line, sizeof line, "%02d/%02d/84    %2d 1/8    %2d 3/4    %2d        %6d",
                day % 12 + 1, day % 28 + 1, 20 + day % 7, 19 + day % 5, 20 + day % 3, 1000 + day);
  return line;
}

std::vector<std::string> header() {
  return {"QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES", "",
          "DATE        HIGH      LOW       CLOSE     VOLUME (100S)",
          " --------  --------  --------  --------  --------"};
}

std::string longFile(int dataLines) {
  std::vector<std::string> lines = header();
  for (int day = 0; day < dataLines; ++day) lines.push_back(dataLine(day));
  return fileOf(lines);
}

// The DIF file and the "File contains" row the dialogue shows for a quote
// file: notice, title, drive A, the file name, Enter for the default name.
struct DialogueResult {
  std::string dif;
  std::string lineCountRow;
};

DialogueResult dialogueOf(const std::string& quoteBytes) {
  testing::ProgramHarness h;
  h.host().makeDrive('A');
  h.host().writeFile("A/QUOTES.TXT", quoteBytes);
  h.answers({"x", "A", "QUOTES.TXT\r", "\r", "n"});
  EXPECT_EQ(h.run(), 0);
  return {h.host().readFile("A/QUOTES.DIF"), h.first("File contains").row(20)};
}

// A DIF file of the dialogue as a script writes it by default: its lines,
// nothing after them (no end mark, no rest of a record).
std::string plainOf(const std::string& recordsDif) {
  return recordsDif.substr(0, recordsDif.find('\x1a'));
}

// The lines of a text, each ended by `lineEnd`.
std::string withLineEnds(const std::string& crlfText, const std::string& lineEnd) {
  std::string text;
  for (std::size_t at = 0; at < crlfText.size();) {
    const std::size_t end = crlfText.find("\r\n", at);
    if (end == std::string::npos) return text + crlfText.substr(at);
    text += crlfText.substr(at, end - at) + lineEnd;
    at = end + 2;
  }
  return text;
}

// The CSV row that dataLine(day) gives, worked out from its figures: its
// date as 1984-MM-DD, or as its text.
std::string csvRowOf(int day, bool isoDate = true) {
  char row[64];
  std::snprintf(row, sizeof row,
                isoDate ? "1984-%02d-%02d,%d.125,%d.75,%d,%d" : "%02d/%02d/84,%d.125,%d.75,%d,%d",
                day % 12 + 1, day % 28 + 1, 20 + day % 7, 19 + day % 5, 20 + day % 3, 1000 + day);
  return row;
}

ChildRun runConverter(const fs::path& folder, std::vector<std::string> arguments,
                      std::string input = "") {
  ChildStart start;
  start.program = TALLYVERSE_PROGRAM;
  start.arguments = std::move(arguments);
  start.folder = folder;
  start.input = std::move(input);
  return runChild(start);
}

TEST(ConverterBatch, DifIsTheDialoguesFileByteForByte) {
  // With --records the DIF file is the dialogue's, byte for byte; without,
  // it is the same lines with nothing after them. A capture longer than
  // 250 lines is cut there with --records, and said to be (status 1). A
  // figure the DIF file reads only in part is counted in the report.
  const struct {
    const char* what;
    std::string bytes;
    bool past250 = false;
    const char* readInPart = "";
  } cases[] = {
      {"the example file", exampleQuotes()},
      {"clean", longFile(3)},
      {"tabs",
       fileOf({"TITLE\tLINE", "", "HEAD\tINGS", "\t-----", "01/03/84\t23 1/8\t22 3/4\t23",
               "01/04/84\t\t23 3/8    22 7/8\t  23 1/4     98765", dataLine(1)}),
       false, ", 1 figure read only in part (first: line 5)"},
      {"the decimal line",
       fileOf({"T", "", "H", " -", "01/05/84  23.125    22.75     23.00         4321",
               "01/06/84    23 1/2    22.50     23 1/4      1000"})},
      {"the escape-led end", fileOf({"T", "", "H", " -", dataLine(1), dataLine(2), "", "",
                                     kEsc + "[0m  END OF QUOTES", "NO CARRIER"})},
      {"250 lines of 300", longFile(296), true},
      {"exactly 250 lines", longFile(246)},
      {"no line end at the end", longFile(2) + dataLine(9)},
      {"end mark inside", longFile(2) + "\x1a" + dataLine(9) + "\r\n"},
      {"short and empty data lines", fileOf({"T", "", "H", " -", "01/03/84", "", dataLine(4)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DialogueResult dialogue = dialogueOf(c.bytes);
    ASSERT_FALSE(dialogue.dif.empty());

    // Any folder and any name: lower case, blanks, longer than 8.3.
    HostFolder folder;
    folder.writeFile("daily captures/qvx quotes 1984.txt", c.bytes);
    const ChildRun run =
        runConverter(folder.root(), {"--records", "daily captures/qvx quotes 1984.txt"});
    EXPECT_EQ(folder.readFile("daily captures/qvx quotes 1984.DIF"), dialogue.dif);
    EXPECT_EQ(folder.readFile("daily captures/qvx quotes 1984.txt"), c.bytes);
    EXPECT_EQ(run.out, "");

    // The count is the one the dialogue shows: "File contains  39  lines of data."
    const std::string count = dialogue.lineCountRow.substr(
        std::string("           File contains  ").size(),
        dialogue.lineCountRow.find("  lines") - std::string("           File contains  ").size());
    const std::string report = "tallyverse: daily captures/qvx quotes 1984.txt: " + count +
                               (count == "1" ? " line" : " lines") +
                               " -> daily captures/qvx quotes 1984.DIF" + c.readInPart;
    EXPECT_EQ(run.status, c.past250 ? 1 : 0) << run.err;
    EXPECT_EQ(run.err, report + (c.past250 ? "; lines after 250 not read\n" : "\n"));

    if (c.past250) continue;  // the whole file is longer: WholeFilesEveryRow
    const ChildRun plain =
        runConverter(folder.root(), {"-o", "-", "daily captures/qvx quotes 1984.txt"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, plainOf(dialogue.dif));
    EXPECT_EQ(plain.out.find('\x1a'), std::string::npos);
  }
}

TEST(ConverterBatch, WholeFilesEveryRowWhateverTheLineEnds) {
  // A 300-day capture, its trailing lines after the data (ended by the
  // escape-led line), and the example: read whole, every trading day a row,
  // the same from a capture with LF or lone CR line ends as with CR LF.
  std::vector<std::string> yearLines = header();
  std::string yearCsv = "Date,High,Low,Close,Volume\r\n";
  for (int day = 0; day < 300; ++day) {
    yearLines.push_back(dataLine(day));
    yearCsv += csvRowOf(day) + "\r\n";
  }
  for (const char* trailer : {"", " ", ""}) yearLines.push_back(trailer);
  yearLines.push_back(kEsc + "[0m  END OF QUOTES");
  yearLines.push_back("NO CARRIER");
  const struct {
    const char* what;
    std::string crlf;
    int lineCount;
    int dataRows;
  } files[] = {{"300 days", fileOf(yearLines), 306, 300}, {"the example", exampleQuotes(), 39, 34}};
  for (const auto& f : files) {
    // The CR LF capture's outputs, to which its twins are compared.
    HostFolder reference;
    reference.writeFile("Q.TXT", f.crlf);
    const ChildRun csv = runConverter(reference.root(), {"--format", "csv", "-o", "-", "Q.TXT"});
    const ChildRun dif = runConverter(reference.root(), {"-o", "-", "Q.TXT"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    ASSERT_EQ(dif.status, 0) << dif.err;
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), f.dataRows + 1);
    EXPECT_NE(dif.out.find("VECTORS\r\n0, " + std::to_string(f.lineCount) + " \r\n"),
              std::string::npos);
    if (f.lineCount == 306) {
      EXPECT_EQ(csv.out, yearCsv);
      // The last day is in every tuple: its date, its high ... its volume.
      for (const std::string value : {"\"12/20/84  \"", " 25.125 ", " 23.75 ", " 22 ", " 1299 "}) {
        EXPECT_NE(dif.out.find(value), std::string::npos) << value;
      }
    }

    for (const std::string lineEnd : {"\r\n", "\n", "\r"}) {
      SCOPED_TRACE(std::string(f.what) + (lineEnd == "\n"   ? ", LF"
                                          : lineEnd == "\r" ? ", CR"
                                                            : ""));
      HostFolder folder;
      folder.writeFile("q.txt", withLineEnds(f.crlf, lineEnd));
      const ChildRun run = runConverter(folder.root(), {"q.txt"});
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(folder.readFile("q.DIF"), dif.out);
      const ChildRun runCsv = runConverter(folder.root(), {"--format=csv", "q.txt"});
      EXPECT_EQ(runCsv.status, 0) << runCsv.err;
      EXPECT_EQ(folder.readFile("q.csv"), csv.out);
      EXPECT_EQ(run.err, "tallyverse: q.txt: " + std::to_string(f.lineCount) + " lines -> q.DIF\n");
    }
  }
}

TEST(ConverterBatch, AFileWithNoDataLineFails) {
  // A file needs a trading day, in every format: a line after the header
  // lines with a date and four whole figures. A file without is a failure,
  // no output is left, and nothing of it goes to standard output.
  const std::string prose =
      "                    GNU GENERAL PUBLIC LICENSE\n"
      "                       Version 3, 29 June 2007\n\n"
      " Copyright (C) 2007 Free Software Foundation, Inc. <https://fsf.org/>\n"
      " Everyone is permitted to copy and distribute verbatim copies\n"
      " of this license document, but changing it is not allowed.\n\n"
      "  0. Definitions.\n"
      "  \"This License\" refers to version 3 of the GNU General Public License.\n"
      "  1,234 lines 5 and 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25\n";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"an empty file", ""},
      {"an end mark first", "\x1a" + longFile(2)},
      {"the header lines only", fileOf(header())},
      {"blank-led lines", fileOf({"T", "", "H", " -", "", "   23 1/8    22 3/4", "  "})},
      {"short lines", fileOf({"T", "", "H", " -", "01/03/84    23 1/8", "", "01/04/84"})},
      {"prose", prose},
      {"an earlier DIF file", plainOf(dialogueOf(longFile(40)).dif)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--format=csv"},
                                                    {"--format=dif"},
                                                    {"--records"},
                                                    {"--format=xlsx"}}) {
      SCOPED_TRACE(options.front());
      HostFolder folder;
      folder.writeFile("NODATA.TXT", c.bytes);
      std::vector<std::string> arguments = options;
      arguments.push_back("NODATA.TXT");
      const ChildRun run = runConverter(folder.root(), arguments);
      EXPECT_EQ(run.status, 1);
      // The dialogue's reading says what it made of LF line ends (the prose's).
      const bool lineFeeds = options.front() == "--records" && c.bytes == prose;
      EXPECT_EQ(run.err, std::string("tallyverse: NODATA.TXT: no data line") +
                             (lineFeeds ? "; the dialogue's reading (--records) takes LF alone "
                                          "as no line end\n"
                                        : "\n"));
      EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"NODATA.TXT"});
      // To standard output, from a file and from standard input.
      for (const std::vector<std::string>& stream :
           {std::vector<std::string>{"-o", "-", "NODATA.TXT"}, {"-"}}) {
        arguments = options;
        arguments.insert(arguments.end(), stream.begin(), stream.end());
        const ChildRun streamed = runConverter(folder.root(), arguments, c.bytes);
        EXPECT_EQ(streamed.status, 1);
        EXPECT_EQ(streamed.out, "");
      }
    }
  }
}

TEST(ConverterBatch, StandardInputAndOutput) {
  const std::string quotes = exampleQuotes();
  const std::string expected = plainOf(dialogueOf(quotes).dif);
  HostFolder folder;
  folder.writeFile("QUOTES.TXT", quotes);

  const ChildRun piped = runConverter(folder.root(), {"-"}, quotes);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, expected);
  EXPECT_EQ(piped.err, "tallyverse: -: 39 lines -> -\n");

  const ChildRun toFile = runConverter(folder.root(), {"-o", "from stdin.dif", "-"}, quotes);
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(folder.readFile("from stdin.dif"), expected);

  const ChildRun fromFile = runConverter(folder.root(), {"-o", "-", "QUOTES.TXT"});
  EXPECT_EQ(fromFile.status, 0);
  EXPECT_EQ(fromFile.out, expected);
  EXPECT_EQ(fromFile.err, "tallyverse: QUOTES.TXT: 39 lines -> -\n");
  EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"QUOTES.TXT", "from stdin.dif"}));
}

TEST(ConverterBatch, ExampleCsvRowByRow) {
  HostFolder folder;
  folder.writeFile("QUOTES.TXT", exampleQuotes());
  const ChildRun run = runConverter(folder.root(), {"--format", "csv", "QUOTES.TXT"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "tallyverse: QUOTES.TXT: 39 lines -> QUOTES.csv, 1 line left out\n");
  const std::string csv = folder.readFile("QUOTES.csv");
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < csv.size();) {
    const std::size_t end = csv.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every row ends in CR LF";
    rows.push_back(csv.substr(at, end - at));
    at = end + 2;
  }
  // The header row, then the 34 trading days of the capture (lines 5 to
  // 38); line 39, the empty line before the end, is left out.
  ASSERT_EQ(rows.size(), 35u);
  EXPECT_EQ(rows[0], "Date,High,Low,Close,Volume");
  EXPECT_EQ(rows[1], "1984-01-03,23.5,22.75,23,6214");
  EXPECT_EQ(rows[2], "1984-01-04,23.375,22.625,22.625,5198");
  EXPECT_EQ(rows[10], "1984-01-16,24.125,23,23.5,9785");
  // The decimal line is taken as it stands.
  EXPECT_EQ(rows[18], "1984-01-26,25.25,24.625,24.625,8791");
  EXPECT_EQ(rows[34], "1984-02-17,24.625,23.75,24.625,9443");
}

TEST(ConverterBatch, CsvOfDatesAndFractions) {
  // Quote lines as captured, each with the CSV row it gives ("" for a line
  // left out); the columns are those of the capture (date 1-10, prices
  // 9-18, 19-28, 29-38, volume 39-48).
  const struct {
    std::string line;
    std::string row;
  } cases[] = {
      {"01/03/84    23 1/8    22 1/4    23 3/8      6214", "1984-01-03,23.125,22.25,23.375,6214"},
      {"01/04/84    23 1/2    22 5/8    22 3/4      5198", "1984-01-04,23.5,22.625,22.75,5198"},
      {"01/05/84    23 7/8    22        23            40", "1984-01-05,23.875,22,23,40"},
      // An eighth the table does not have loses its four columns.
      {"01/06/84    23 1/3    22 2/8    23 1/2         7", "1984-01-06,23,22,23.5,7"},
      // Under one, and the decimal line taken as it stands.
      {"01/09/84       5/8       1/2       3/4         1", "1984-01-09,.625,.5,.75,1"},
      {"01/10/84  23.125    22.75     23.00         4321", "1984-01-10,23.125,22.75,23,4321"},
      // A date that is no valid date is its text, however it is written;
      // only trailing blanks go.
      {"1/3/84      23        22        23          6214", "1/3/84,23,22,23,6214"},
      {"JAN 3,84    23        22        23          6214", "\"JAN 3,84\",23,22,23,6214"},
      // Columns 9 and 10 belong to the date and to the first price: a date
      // that fills them gives its digits to the price too ("03  23", which
      // the DIF file reads as 323), and a date led by blanks is no date: no
      // trading day.
      {"  84-01-03  23        22        23          6214", ""},
      // No trading days: a short line (damaged: its close is blank), an
      // empty line, a line with no date.
      {"01/11/84    23 1/8    22 1/4", ""},
      {"", ""},
      {"          23        22        23          6214", ""},
  };
  std::vector<std::string> lines = header();
  std::string expected = "Date,High,Low,Close,Volume\r\n";
  int leftOut = 0;
  for (const auto& c : cases) {
    lines.push_back(c.line);
    if (c.row.empty()) {
      ++leftOut;
    } else {
      expected += c.row + "\r\n";
    }
  }
  HostFolder folder;
  folder.writeFile("QUOTES.TXT", fileOf(lines));
  const ChildRun run = runConverter(folder.root(), {"--format", "csv", "-o", "-", "QUOTES.TXT"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, expected);
  // The first line left out is named, line 13 (after the header lines and
  // the eight rows), and the first damaged one, the short line.
  EXPECT_EQ(run.err, "tallyverse: QUOTES.TXT: 16 lines -> -, " + std::to_string(leftOut) +
                         " lines left out (first: line 13), 1 damaged (first: line 14, Close "
                         "blank)\n");
}

TEST(ConverterBatch, CsvDatesAsTheyStandOrIso) {
  // Each date text of a data line, with the CSV date it gives with
  // --dates=text and by default or with --dates=iso ("" for a line left
  // out: a blank date is no data line). Two-digit years: 69-99 are 19xx,
  // 00-68 are 20xx.
  const struct {
    std::string date;
    std::string text;
    std::string iso;
  } cases[] = {
      {"01/03/84", "01/03/84", "1984-01-03"},
      {"12/31/99", "12/31/99", "1999-12-31"},
      {"01/01/69", "01/01/69", "1969-01-01"},
      {"12/31/68", "12/31/68", "2068-12-31"},
      {"01/01/00", "01/01/00", "2000-01-01"},
      // 29 February: leap years (2000 too), and common years, left as text.
      {"02/29/84", "02/29/84", "1984-02-29"},
      {"02/29/00", "02/29/00", "2000-02-29"},
      {"02/29/83", "02/29/83", "02/29/83"},
      {"02/29/70", "02/29/70", "02/29/70"},
      {"04/31/84", "04/31/84", "04/31/84"},
      {"13/01/84", "13/01/84", "13/01/84"},
      {"00/10/84", "00/10/84", "00/10/84"},
      {"01/00/84", "01/00/84", "01/00/84"},
      {"1/3/84", "1/3/84", "1/3/84"},
      {"01-03-84", "01-03-84", "01-03-84"},
      {"JAN 3,84", "\"JAN 3,84\"", "\"JAN 3,84\""},
      {"        ", "", ""},
  };
  std::vector<std::string> lines = header();
  std::string text = "Date,High,Low,Close,Volume\r\n";
  std::string iso = text;
  std::string withSymbol = "Symbol," + text;
  for (const auto& c : cases) {
    lines.push_back(c.date + std::string(8 - c.date.size(), ' ') +
                    "    23        22        23    " + "      6214");
    if (c.text.empty()) continue;
    text += c.text + ",23,22,23,6214\r\n";
    iso += c.iso + ",23,22,23,6214\r\n";
    withSymbol += "QVX," + c.iso + ",23,22,23,6214\r\n";
  }
  HostFolder folder;
  folder.writeFile("QUOTES.TXT", fileOf(lines));
  const struct {
    std::vector<std::string> options;
    const std::string& csv;
  } runs[] = {
      {{}, iso},
      {{"--dates=text"}, text},
      {{"--dates=iso"}, iso},
      {{"--dates", "iso", "--symbol"}, withSymbol},
      {{"--dates=text", "--dates=iso"}, iso},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(::testing::PrintToString(r.options));
    std::vector<std::string> arguments = {"--format=csv", "-o", "-", "QUOTES.TXT"};
    arguments.insert(arguments.begin(), r.options.begin(), r.options.end());
    const ChildRun run = runConverter(folder.root(), arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, r.csv);
  }
}

TEST(ConverterBatch, TheSymbolIsTheFirstWordOfTheFirstLine) {
  // Unless --symbol=NAME sets it, whatever the first line says.
  const struct {
    std::string firstLine;
    std::string symbol;  // as the CSV field holds it
    std::vector<std::string> options = {"--symbol"};
  } cases[] = {
      {"QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES", "QVX"},
      {"   IBM\tINTL BUSINESS MACHINES", "IBM"},
      {"A,B CORP", "\"A,B\""},
      {"", ""},
      // A line a modem left before the capture's own.
      {"CONNECT 1200", "IBM", {"--symbol=IBM"}},
      {"CONNECT 1200", "IBM", {"--symbol=IBM", "--symbol"}},
      {"CONNECT 1200", "IBM", {"--symbol", "--sym=IBM"}},
      {"", "\"A,B\"", {"--symbol=A,B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstLine + " " + ::testing::PrintToString(c.options));
    std::vector<std::string> lines = header();
    lines[0] = c.firstLine;
    lines.push_back(dataLine(0));
    HostFolder folder;
    folder.writeFile("Q.TXT", fileOf(lines));
    std::vector<std::string> arguments = {"--format=csv", "-o-", "Q.TXT"};
    arguments.insert(arguments.begin(), c.options.begin(), c.options.end());
    const ChildRun run = runConverter(folder.root(), arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              "Symbol,Date,High,Low,Close,Volume\r\n" + c.symbol + "," + csvRowOf(0) + "\r\n");
  }
}

// A capture of the given symbol with these days' data lines (dataLine).
std::string captureOf(const std::string& symbol, int firstDay, int days) {
  std::vector<std::string> lines = header();
  lines[0] = symbol + "  " + symbol + " HOLDINGS  DAILY HISTORICAL QUOTES";
  for (int day = firstDay; day < firstDay + days; ++day) lines.push_back(dataLine(day));
  return fileOf(lines);
}

TEST(ConverterBatch, ManyCapturesIntoOneCsvTable) {
  // The rows of every capture in the order given, each with its symbol;
  // files that fail (not there, no data line, the table itself) add
  // nothing, the others are still written (status 1).
  for (const bool iso : {true, false}) {
    SCOPED_TRACE(iso ? "" : "--dates=text");
    HostFolder folder;
    folder.writeFile("C.TXT", captureOf("CCC", 0, 3));
    folder.writeFile("A.TXT", captureOf("AAA", 10, 2));
    folder.writeFile("EMPTY.TXT", fileOf(header()));
    folder.writeFile("B.TXT", captureOf("BBB", 20, 4));
    std::vector<std::string> arguments = {"--format",  "csv",   "-o",        "ALL.csv", "C.TXT",
                                          "IBM84.TXT", "A.TXT", "EMPTY.TXT", "ALL.csv", "B.TXT"};
    if (!iso) arguments.push_back("--dates=text");
    const ChildRun run = runConverter(folder.root(), arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tallyverse: C.TXT: 7 lines read, 0 lines left out\n"
              "tallyverse: IBM84.TXT: No such file or directory\n"
              "tallyverse: A.TXT: 6 lines read, 0 lines left out\n"
              "tallyverse: EMPTY.TXT: no data line\n"
              "tallyverse: ALL.csv: ALL.csv is the quote file itself\n"
              "tallyverse: B.TXT: 8 lines read, 0 lines left out\n"
              "tallyverse: 9 rows -> ALL.csv\n"
              "tallyverse: 6 files, 9 rows, 3 failed\n");
    std::string expected = "Symbol,Date,High,Low,Close,Volume\r\n";
    for (const auto& [symbol, first, days] : std::vector<std::tuple<std::string, int, int>>{
             {"CCC", 0, 3}, {"AAA", 10, 2}, {"BBB", 20, 4}}) {
      for (int day = first; day < first + days; ++day) {
        expected += symbol + "," + csvRowOf(day, iso) + "\r\n";
      }
    }
    EXPECT_EQ(folder.readFile("ALL.csv"), expected);
    EXPECT_EQ(folder.namesIn(),
              (std::vector<std::string>{"A.TXT", "ALL.csv", "B.TXT", "C.TXT", "EMPTY.TXT"}));
  }
  // When no file gives a row, there is no table.
  HostFolder folder;
  folder.writeFile("EMPTY.TXT", fileOf(header()));
  const ChildRun run =
      runConverter(folder.root(), {"--format=csv", "-o", "ALL.csv", "IBM84.TXT", "EMPTY.TXT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tallyverse: IBM84.TXT: No such file or directory\n"
            "tallyverse: EMPTY.TXT: no data line\n"
            "tallyverse: ALL.csv: no rows from any FILE; not written\n"
            "tallyverse: 2 files, 0 rows, 2 failed\n");
  EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"EMPTY.TXT"});
}

TEST(ConverterBatch, ManyCapturesIntoOneWorkbook) {
  // One workbook: a file that fails adds no sheet, the others are written.
  // (The sheets themselves are read back in xlsx_writer_readback.)
  HostFolder folder;
  folder.writeFile("A.TXT", captureOf("AAA", 0, 3));
  folder.writeFile("B.TXT", captureOf("BBB", 5, 2));
  const ChildRun run = runConverter(
      folder.root(), {"--format=xlsx", "-q", "-o", "ALL.xlsx", "A.TXT", "IBM84.TXT", "B.TXT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tallyverse: IBM84.TXT: No such file or directory\n"
            "tallyverse: 3 files, 5 rows, 1 failed\n");
  const std::string book = folder.readFile("ALL.xlsx");
  EXPECT_TRUE(book.starts_with("PK\x03\x04")) << "a ZIP archive";
  // All and a sheet and a chart sheet for each of A.TXT and B.TXT.
  EXPECT_NE(book.find("xl/worksheets/sheet3.xml"), std::string::npos);
  EXPECT_NE(book.find("xl/chartsheets/sheet2.xml"), std::string::npos);
  EXPECT_EQ(book.find("xl/worksheets/sheet4.xml"), std::string::npos) << "a sheet of IBM84.TXT";
  EXPECT_EQ(book.find("xl/chartsheets/sheet3.xml"), std::string::npos) << "a chart of IBM84.TXT";
  // One capture to its own workbook, named like the other outputs.
  const ChildRun one = runConverter(folder.root(), {"--format", "xlsx", "A.TXT"});
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.err, "tallyverse: A.TXT: 7 lines -> A.xlsx, 0 lines left out\n");
  EXPECT_TRUE(folder.readFile("A.xlsx").starts_with("PK\x03\x04"));
}

TEST(ConverterBatch, AFailingFileAmongOthers) {
  // Each file its line, and a last line that sums up; --quiet leaves out
  // the lines of the files that went well.
  for (const bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "--quiet" : "");
    HostFolder folder;
    folder.writeFile("A.TXT", longFile(3));
    folder.writeFile("C.TXT", longFile(4));
    std::vector<std::string> arguments = {"A.TXT", "IBM84.TXT", "C.TXT"};
    if (quiet) arguments.push_back("-q");
    const ChildRun run = runConverter(folder.root(), arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string(quiet ? "" : "tallyverse: A.TXT: 7 lines -> A.DIF\n") +
                           "tallyverse: IBM84.TXT: No such file or directory\n" +
                           (quiet ? "" : "tallyverse: C.TXT: 8 lines -> C.DIF\n") +
                           "tallyverse: 3 files, 7 rows, 1 failed\n");
    EXPECT_EQ(folder.readFile("A.DIF"), plainOf(dialogueOf(longFile(3)).dif));
    EXPECT_EQ(folder.readFile("C.DIF"), plainOf(dialogueOf(longFile(4)).dif));
    EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"A.DIF", "A.TXT", "C.DIF", "C.TXT"}));
  }
  // A single file has no summary, and --quiet then says nothing at all.
  HostFolder folder;
  folder.writeFile("A.TXT", longFile(3));
  const ChildRun quietly = runConverter(folder.root(), {"--quiet", "A.TXT"});
  EXPECT_EQ(quietly.status, 0);
  EXPECT_EQ(quietly.err, "");
}

TEST(ConverterBatch, AWalkOverAnEarlierCallsOutputsSkipsThem) {
  // The tables of a first walk lie beside their captures; a second walk to
  // DIF files finds them, and each (whose DIF file would be its capture's
  // too) is skipped as a file with no trading day, not failed.
  HostFolder folder;
  folder.writeFile("coll/1984/IBM.TXT", longFile(3));
  folder.writeFile("coll/1985/QVX.TXT", longFile(2));
  const ChildRun first = runConverter(folder.root(), {"-r", "--format=csv", "coll"});
  ASSERT_EQ(first.status, 0) << first.err;
  const ChildRun again = runConverter(folder.root(), {"-r", "coll"});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.err,
            "tallyverse: coll/1984/IBM.TXT: 7 lines -> coll/1984/IBM.DIF\n"
            "tallyverse: coll/1984/IBM.csv: skipped: no data line\n"
            "tallyverse: coll/1985/QVX.TXT: 6 lines -> coll/1985/QVX.DIF\n"
            "tallyverse: coll/1985/QVX.csv: skipped: no data line\n"
            "tallyverse: 4 files, 5 rows, 0 failed\n"
            "tallyverse: 2 files skipped: no data line\n");
}

TEST(ConverterBatch, TheDialoguesReadingOfACaptureWithLfLineEndsSaysWhy) {
  // With --records LF alone ends no line: the capture is a few long lines
  // with no trading day, and its failure says why.
  HostFolder folder;
  std::string capture = longFile(2);
  std::erase(capture, '\r');
  folder.writeFile("LF.TXT", capture);
  const ChildRun run = runConverter(folder.root(), {"--records", "LF.TXT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tallyverse: LF.TXT: no data line; the dialogue's reading (--records) takes LF "
            "alone as no line end\n");
  EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"LF.TXT"});
}

TEST(ConverterBatch, AFolderWalkedIntoATreeThatWasNotThere) {
  // A real tree: captures in nested folders, one name in several of them,
  // a prose file, a link to a folder (not followed) and one to a file, an
  // empty folder. -r walks it in name order into --output-dir, which it
  // makes with the folders below it; run again, the same lines and bytes.
  HostFolder folder;
  folder.writeFile("coll/1984/IBM.TXT", longFile(3));
  folder.writeFile("coll/1984/Q/QUOTES.TXT", longFile(1));
  folder.writeFile("coll/1985/QUOTES.TXT", longFile(2));
  folder.writeFile("coll/NOTES.TXT", "Captured from the quote service, 1984 and 1985.\n");
  fs::create_directories(folder.root() / "coll/empty");
  fs::create_symlink("1984", folder.root() / "coll/this-year");
  fs::create_symlink("1985/QUOTES.TXT", folder.root() / "coll/last.TXT");
  const std::string lines =
      "tallyverse: coll/1984/IBM.TXT: 7 lines -> out/1984/IBM.csv, 0 lines left out\n"
      "tallyverse: coll/1984/Q/QUOTES.TXT: 5 lines -> out/1984/Q/QUOTES.csv, 0 lines left out\n"
      "tallyverse: coll/1985/QUOTES.TXT: 6 lines -> out/1985/QUOTES.csv, 0 lines left out\n"
      "tallyverse: coll/NOTES.TXT: skipped: no data line\n"
      "tallyverse: coll/last.TXT: 6 lines -> out/last.csv, 0 lines left out\n"
      "tallyverse: coll/this-year: a link to a folder, not followed\n"
      "tallyverse: 5 files, 8 rows, 0 failed\n"
      "tallyverse: 1 file skipped: no data line\n";
  std::optional<std::string> firstBytes;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const ChildRun walked =
        runConverter(folder.root(), {"-r", "--format=csv", "--output-dir=out", "coll"});
    EXPECT_EQ(walked.status, 0);
    EXPECT_EQ(walked.err, lines);
    EXPECT_EQ(folder.namesIn("out"), (std::vector<std::string>{"1984", "1985", "last.csv"}));
    EXPECT_EQ(folder.namesIn("out/1984"), (std::vector<std::string>{"IBM.csv", "Q"}));
    EXPECT_EQ(folder.namesIn("out/1984/Q"), std::vector<std::string>{"QUOTES.csv"});
    std::string bytes = folder.readFile("out/1984/IBM.csv") + folder.readFile("out/last.csv");
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1 + 3 + 1 + 2);
    if (firstBytes) {
      EXPECT_EQ(bytes, *firstBytes);
    }
    firstBytes = bytes;
  }
  // Without -r the folder is refused, and the line says how to walk it.
  const ChildRun refused = runConverter(folder.root(), {"coll", "coll/1984/IBM.TXT"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err,
            "tallyverse: coll: Is a directory (-r walks it)\n"
            "tallyverse: coll/1984/IBM.TXT: 7 lines -> coll/1984/IBM.DIF\n"
            "tallyverse: 2 files, 3 rows, 1 failed\n");
}

TEST(ConverterBatch, AnOutputIsWrittenOnceInOneCall) {
  // Two inputs whose outputs are one file: the later one fails and names
  // both; the first output stays as it was written.
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string output;
    std::string err;
    int kept = 3;  // the lines of trading days in the output that stays
  } cases[] = {
      {"names differing in case",
       {"two/Q.TXT", "two/Q.txt"},
       "two/Q.DIF",
       "tallyverse: two/Q.TXT: 7 lines -> two/Q.DIF\n"
       "tallyverse: two/Q.txt: two/Q.DIF is already written, from two/Q.TXT\n"},
      {"one output folder",
       {"--output-dir=out", "two/Q.TXT", "one/Q.TXT"},
       "out/Q.DIF",
       "tallyverse: two/Q.TXT: 7 lines -> out/Q.DIF\n"
       "tallyverse: one/Q.TXT: out/Q.DIF is already written, from two/Q.TXT\n"},
      {"the same file twice",
       {"two/Q.TXT", "./two/Q.TXT"},
       "two/Q.DIF",
       "tallyverse: two/Q.TXT: 7 lines -> two/Q.DIF\n"
       "tallyverse: ./two/Q.TXT: ./two/Q.DIF is already written, from two/Q.TXT\n"},
      {"the later output a link to the first",
       {"two/Q.TXT", "one/Q.TXT"},
       "two/Q.DIF",
       "tallyverse: two/Q.TXT: 7 lines -> two/Q.DIF\n"
       "tallyverse: one/Q.TXT: one/Q.DIF is already written, from two/Q.TXT\n"},
      {"the first output a link to the later",
       {"one/Q.TXT", "two/Q.TXT"},
       "two/Q.DIF",
       "tallyverse: one/Q.TXT: 10 lines -> one/Q.DIF\n"
       "tallyverse: two/Q.TXT: two/Q.DIF is already written, from one/Q.TXT\n",
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("two/Q.TXT", longFile(3));
    folder.writeFile("two/Q.txt", longFile(5));
    folder.writeFile("one/Q.TXT", longFile(6));
    std::filesystem::create_symlink("../two/Q.DIF", folder.root() / "one/Q.DIF");
    std::filesystem::create_directory(folder.root() / "out");
    const ChildRun run = runConverter(folder.root(), c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              c.err + "tallyverse: 2 files, " + std::to_string(c.kept) + " rows, 1 failed\n");
    EXPECT_EQ(folder.readFile(c.output), plainOf(dialogueOf(longFile(c.kept)).dif));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.root() / "one/Q.DIF"));
  }
}

// Everything under a folder: each file's bytes, each link's target, each
// folder, by path; a file left behind by a job shows here too.
std::map<std::string, std::string> contentsOf(const fs::path& root) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = entry.path().lexically_relative(root).string();
    if (entry.is_symlink()) {
      contents[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      contents[name] = "folder";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      contents[name] = bytes.str();
    }
  }
  return contents;
}

// FILEs converted several at once show what one after another shows: the
// same lines in the same order, status and outputs, whichever of them fail
// and however; and the FILEs before a failure of the call's own rules (an
// output written twice) are as they were.
TEST(ConverterBatch, SeveralAtOnceShowWhatOneAfterAnotherShows) {
  // In FILE order: a good file; one not there; one with no data line; a
  // second good one; one of 300 data lines (with --records more than 250
  // lines); one whose output the first wrote; one whose output is a link to
  // the second's; one in a folder that may not be written; one whose output
  // is a link to a later FILE, which is refused, and that FILE, read as it
  // was; and more good ones, so that every worker has work past the failures.
  const std::vector<std::string> files = {
      "a/Q1.TXT", "a/MISSING.TXT", "a/EMPTY.TXT", "a/Q2.TXT", "a/LONG.TXT", "a/Q1.txt",
      "b/Q2.TXT", "locked/Q.TXT",  "c/X.TXT",     "a/Y.TXT",  "d/G1.TXT",   "d/G2.TXT",
      "d/G3.TXT", "d/G4.TXT",      "d/G5.TXT",    "d/G6.TXT", "d/G7.TXT",   "d/G8.TXT"};
  const auto prepare = [](const HostFolder& folder) {
    folder.writeFile("a/Q1.TXT", longFile(3));
    folder.writeFile("a/Q1.txt", longFile(4));
    folder.writeFile("a/EMPTY.TXT", "");
    folder.writeFile("a/Q2.TXT", longFile(5));
    folder.writeFile("a/LONG.TXT", longFile(300));
    folder.writeFile("b/Q2.TXT", longFile(6));
    folder.writeFile("locked/Q.TXT", longFile(7));
    folder.writeFile("c/X.TXT", longFile(8));
    folder.writeFile("a/Y.TXT", longFile(9));
    for (int g = 1; g <= 8; ++g) folder.writeFile("d/G" + std::to_string(g) + ".TXT", longFile(g));
    fs::create_symlink("../a/Q2.DIF", folder.root() / "b/Q2.DIF");
    fs::create_symlink("../a/Y.TXT", folder.root() / "c/X.DIF");
    for (const char* writable : {"", "a", "b", "c", "d"}) {
      fs::permissions(folder.root() / writable, fs::perms::all, fs::perm_options::add);
    }
    fs::permissions(folder.root() / "locked",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  };
  const auto goodLines = [](int from, int to) {
    std::string lines;
    for (int g = from; g <= to; ++g) {
      lines += "tallyverse: d/G" + std::to_string(g) + ".TXT: " + std::to_string(g + 4) +
               " lines -> d/G" + std::to_string(g) + ".DIF\n";
    }
    return lines;
  };
  const std::string before =
      "tallyverse: a/Q1.TXT: 7 lines -> a/Q1.DIF\n"
      "tallyverse: a/MISSING.TXT: No such file or directory\n"
      "tallyverse: a/EMPTY.TXT: no data line\n"
      "tallyverse: a/Q2.TXT: 9 lines -> a/Q2.DIF\n";
  const std::string after =
      "tallyverse: a/Q1.txt: a/Q1.DIF is already written, from a/Q1.TXT\n"
      "tallyverse: b/Q2.TXT: b/Q2.DIF is already written, from a/Q2.TXT\n"
      "tallyverse: locked/Q.DIF: Permission denied\n"
      "tallyverse: c/X.TXT: c/X.DIF is the quote file a/Y.TXT\n"
      "tallyverse: a/Y.TXT: 13 lines -> a/Y.DIF\n" +
      goodLines(1, 8);
  const struct {
    const char* what;
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {"plain DIF files",
       {},
       before + "tallyverse: a/LONG.TXT: 304 lines -> a/LONG.DIF\n" + after +
           "tallyverse: 18 files, 353 rows, 6 failed\n"},
      {"the dialogue's records",
       {"--records"},
       before + "tallyverse: a/LONG.TXT: 250 lines -> a/LONG.DIF; lines after 250 not read\n" +
           after + "tallyverse: 18 files, 299 rows, 7 failed\n"},
  };
  for (const auto& c : cases) {
    std::optional<std::map<std::string, std::string>> oneAfterAnother;
    for (const char* jobs : {"--jobs=1", "--jobs=4", "-j16"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + jobs);
      HostFolder folder;
      prepare(folder);
      ChildStart start;
      start.program = TALLYVERSE_PROGRAM;
      start.arguments = c.options;
      start.arguments.push_back(jobs);
      start.arguments.insert(start.arguments.end(), files.begin(), files.end());
      start.folder = folder.root();
      start.unprivileged = true;
      const ChildRun run = runChild(start);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, c.err);
      const std::map<std::string, std::string> contents = contentsOf(folder.root());
      if (!oneAfterAnother) {
        oneAfterAnother = contents;
        const std::string dialogue = dialogueOf(longFile(3)).dif;
        EXPECT_EQ(contents.at("a/Q1.DIF"), c.options.empty() ? plainOf(dialogue) : dialogue);
        EXPECT_EQ(contents.count("a/MISSING.DIF") + contents.count("a/EMPTY.DIF") +
                      contents.count("locked/Q.DIF"),
                  0u);
        EXPECT_EQ(contents.at("b/Q2.DIF"), "link to ../a/Q2.DIF");
      } else {
        EXPECT_EQ(contents, *oneAfterAnother);
      }
    }
  }
}

// A FILE that is a link to an output the call writes before it, through one
// link or more, is read as that output, however many FILEs run at once;
// one that leads to a later FILE's output is read as that file stands, and
// the later output, which would replace it, is refused.
// The first FILE is long, so that the links, a run of jobs later, are
// taken by another worker while it is still being converted.
TEST(ConverterBatch, AFileThatIsALinkToAnEarlierOutputIsReadAfterIt) {
  const std::vector<std::string> files = {"A.TXT",   "B1.TXT",  "B2.TXT",  "B3.TXT",
                                          "l/L.TXT", "l/M.TXT", "l/N.TXT", "C.TXT"};
  std::optional<std::string> oneAfterAnother;
  for (const char* jobs : {"--jobs=1", "--jobs=4", "-j16"}) {
    SCOPED_TRACE(jobs);
    HostFolder folder;
    folder.writeFile("A.TXT", longFile(2000));
    for (int b = 1; b <= 3; ++b) folder.writeFile("B" + std::to_string(b) + ".TXT", longFile(b));
    folder.writeFile("C.TXT", longFile(6));
    folder.writeFile("C.DIF", longFile(5));
    fs::create_directory(folder.root() / "l");
    fs::create_symlink("../A.DIF", folder.root() / "l/L.TXT");
    fs::create_symlink("L.TXT", folder.root() / "l/M.TXT");
    fs::create_symlink("../C.DIF", folder.root() / "l/N.TXT");
    std::vector<std::string> arguments = {jobs};
    arguments.insert(arguments.end(), files.begin(), files.end());
    const ChildRun run = runConverter(folder.root(), arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(folder.readFile("C.DIF"), longFile(5));
    if (!oneAfterAnother) {
      // l/L.TXT and l/M.TXT are A.DIF, which has no trading day (read
      // before A.TXT's turn they would be no file at all); l/N.TXT is the
      // capture C.DIF held before C.TXT's turn.
      EXPECT_NE(run.err.find("tallyverse: l/L.TXT: no data line\n"
                             "tallyverse: l/M.TXT: no data line\n"
                             "tallyverse: l/N.TXT: 9 lines -> l/N.DIF\n"
                             "tallyverse: C.TXT: C.DIF is the quote file l/N.TXT\n"),
                std::string::npos)
          << run.err;
      oneAfterAnother = run.err;
    } else {
      EXPECT_EQ(run.err, *oneAfterAnother);
    }
  }
}

// A terminating signal while FILEs run at once ends the call as it ends one
// after another: the lines so far, 128 + the signal, and no output of a
// FILE whose line had not come, though its body had run on a worker.
// The fourth FILE is where the call stands when the signal comes: a FIFO
// that no one writes, where the calling thread waits; or a long file, while the
// later FILEs, ordinary files with new outputs, have long been converted,
// and none of their outputs ever has a name before its FILE's line.
TEST(ConverterBatch, ASignalWhileSeveralRunLeavesNothingBehind) {
  const struct {
    const char* what;
    bool fifo;
    std::vector<const char*> jobs;
    std::vector<int> signals;
  } shapes[] = {
      {"a FIFO", true, {"--jobs=1", "--jobs=4"}, {SIGINT, SIGTERM, SIGHUP}},
      {"a long file", false, {"--jobs=2"}, {SIGINT, SIGTERM}},
  };
  for (const auto& shape : shapes) {
    for (const int signal : shape.signals) {
      for (const char* jobs : shape.jobs) {
        SCOPED_TRACE(std::string(shape.what) + ", " + jobs + ", signal " + std::to_string(signal));
        HostFolder folder;
        std::vector<std::string> arguments = {jobs, "--output-dir=out"};
        for (int f = 1; f <= 12; ++f) {
          const std::string name = "F" + std::to_string(f) + ".TXT";
          if (f == 4 && shape.fifo) {
            ASSERT_EQ(::mkfifo((folder.root() / name).c_str(), 0600), 0);
          } else {
            folder.writeFile(name, longFile(f == 4 ? 1000000 : f));
          }
          arguments.push_back(name);
        }
        fs::create_directory(folder.root() / "out");
        const std::string sofar =
            "tallyverse: F1.TXT: 5 lines -> out/F1.DIF\n"
            "tallyverse: F2.TXT: 6 lines -> out/F2.DIF\n"
            "tallyverse: F3.TXT: 7 lines -> out/F3.DIF\n";
        const std::vector<std::string> named = {"F1.DIF", "F2.DIF", "F3.DIF"};
        ChildStart start;
        start.program = TALLYVERSE_PROGRAM;
        start.arguments = arguments;
        start.folder = folder.root();
        start.signal = signal;
        start.timeout = std::chrono::seconds(60);
        // A few looks after the third line, for the later FILEs to run
        // on workers; at each, no later output has a name.
        int looks = 0;
        bool laterNamed = false;
        start.signalWhen = [&](const ChildRun& run) {
          if (run.err != sofar) return false;
          laterNamed = laterNamed || folder.namesIn("out") != named;
          return ++looks >= 5;
        };
        const ChildRun run = runChild(start);
        EXPECT_FALSE(run.timedOut);
        EXPECT_FALSE(laterNamed);
        EXPECT_EQ(run.status, 128 + signal);
        EXPECT_EQ(run.err, sofar);
        EXPECT_EQ(folder.namesIn("out"), named);
      }
    }
  }
}

// An output written through a link onto the file that a later FILE's output
// names, then a signal before that later FILE's line: the file stays as the
// link's FILE wrote it, as one after another leaves it, however many FILEs
// run at once. (A later output committed early and removed again by the
// signal's clean-up took the earlier output with it.) L.TXT is short and
// BIG.TXT long, so that the signal comes while BIG.TXT is converted and the FILEs
// after it have long been converted.
TEST(ConverterBatch, ASignalLeavesAnOutputWrittenThroughALinkAsItWasWritten) {
  const std::vector<std::string> files = {"L.TXT",  "X1.TXT", "X2.TXT", "X3.TXT", "BIG.TXT",
                                          "X5.TXT", "X6.TXT", "X7.TXT", "T.TXT"};
  // L.TXT's own DIF file, which T.DIF must hold.
  HostFolder alone;
  alone.writeFile("L.TXT", longFile(20000));
  ASSERT_EQ(runConverter(alone.root(), {"L.TXT"}).status, 0);
  const std::string written = alone.readFile("L.DIF");
  for (const char* jobs : {"--jobs=1", "--jobs=4", "--jobs=16"}) {
    SCOPED_TRACE(jobs);
    HostFolder folder;
    folder.writeFile("L.TXT", longFile(20000));
    for (const char* x : {"X1.TXT", "X2.TXT", "X3.TXT", "X5.TXT", "X6.TXT", "X7.TXT"}) {
      folder.writeFile(x, longFile(2));
    }
    folder.writeFile("BIG.TXT", longFile(1000000));
    folder.writeFile("T.TXT", longFile(3));
    fs::create_symlink("T.DIF", folder.root() / "L.DIF");
    ChildStart start;
    start.program = TALLYVERSE_PROGRAM;
    start.arguments = {jobs};
    start.arguments.insert(start.arguments.end(), files.begin(), files.end());
    start.folder = folder.root();
    start.signal = SIGTERM;
    start.timeout = std::chrono::seconds(60);
    const std::string sofar =
        "tallyverse: L.TXT: 20,004 lines -> L.DIF\n"
        "tallyverse: X1.TXT: 6 lines -> X1.DIF\n"
        "tallyverse: X2.TXT: 6 lines -> X2.DIF\n"
        "tallyverse: X3.TXT: 6 lines -> X3.DIF\n";
    start.signalWhen = [&](const ChildRun& run) { return run.err == sofar; };
    const ChildRun run = runChild(start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 128 + SIGTERM);
    EXPECT_EQ(run.err, sofar);
    EXPECT_TRUE(fs::is_symlink(folder.root() / "L.DIF"));
    const std::string t = folder.readFile("T.DIF");
    EXPECT_TRUE(t == written) << "T.DIF holds " << t.size() << " bytes, not L.TXT's "
                              << written.size();
    EXPECT_EQ(folder.namesIn(),
              (std::vector<std::string>{"BIG.TXT", "L.DIF", "L.TXT", "T.DIF", "T.TXT", "X1.DIF",
                                        "X1.TXT", "X2.DIF", "X2.TXT", "X3.DIF", "X3.TXT", "X5.TXT",
                                        "X6.TXT", "X7.TXT"}));
  }
}

TEST(ConverterBatch, TheUsualCommandLineForms) {
  // Each form of the options as getopt_long reads them, run on the example:
  // the output it names and the kind of file written there.
  enum Kind { Plain, Records, Csv };
  const struct {
    std::vector<std::string> arguments;
    std::string output;  // "-": standard output
    Kind kind;
    bool quiet = false;
  } cases[] = {
      {{"Q.TXT"}, "Q.DIF", Plain},
      {{"--format=csv", "Q.TXT"}, "Q.csv", Csv},
      {{"--form", "csv", "Q.TXT"}, "Q.csv", Csv},
      {{"Q.TXT", "--format", "dif"}, "Q.DIF", Plain},
      {{"-oOUT.DIF", "Q.TXT"}, "OUT.DIF", Plain},
      {{"-o", "OUT.DIF", "Q.TXT"}, "OUT.DIF", Plain},
      {{"--output=OUT.DIF", "Q.TXT"}, "OUT.DIF", Plain},
      {{"--output", "OUT.DIF", "Q.TXT"}, "OUT.DIF", Plain},
      {{"--output-dir=out", "Q.TXT"}, "out/Q.DIF", Plain},
      {{"--output-dir", "out", "--format=csv", "Q.TXT"}, "out/Q.csv", Csv},
      {{"--output-d=out", "Q.TXT"}, "out/Q.DIF", Plain},
      {{"Q.TXT", "--records"}, "Q.DIF", Records},
      {{"--reco", "-oOUT.DIF", "Q.TXT"}, "OUT.DIF", Records},
      {{"-q", "Q.TXT"}, "Q.DIF", Plain, true},
      {{"-qoOUT.DIF", "Q.TXT"}, "OUT.DIF", Plain, true},
      {{"--qui", "--format=csv", "Q.TXT"}, "Q.csv", Csv, true},
      {{"--", "-q.TXT"}, "-q.DIF", Plain},
      {{"--output=-", "Q.TXT"}, "-", Plain},
      {{"-o-", "--format=csv", "Q.TXT"}, "-", Csv},
      {{"-"}, "-", Plain},
      {{"-", "--output-dir=out"}, "-", Plain},
  };
  const DialogueResult dialogue = dialogueOf(exampleQuotes());
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    HostFolder folder;
    folder.writeFile("Q.TXT", exampleQuotes());
    folder.writeFile("-q.TXT", exampleQuotes());
    std::filesystem::create_directory(folder.root() / "out");
    const bool fromInput = c.arguments.front() == "-";
    const ChildRun run = runConverter(folder.root(), c.arguments, fromInput ? exampleQuotes() : "");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string file = *std::find_if(
        c.arguments.begin(), c.arguments.end(),
        [](const std::string& w) { return w == "Q.TXT" || w == "-q.TXT" || w == "-"; });
    EXPECT_EQ(run.err, c.quiet ? ""
                               : "tallyverse: " + file + ": 39 lines -> " + c.output +
                                     (c.kind == Csv ? ", 1 line left out\n" : "\n"));
    const std::string bytes = c.output == "-" ? run.out : folder.readFile(c.output);
    if (c.output != "-") {
      EXPECT_EQ(run.out, "");
    }
    switch (c.kind) {
      case Plain:
        EXPECT_EQ(bytes, plainOf(dialogue.dif));
        break;
      case Records:
        EXPECT_EQ(bytes, dialogue.dif);
        break;
      case Csv:
        EXPECT_TRUE(
            bytes.starts_with("Date,High,Low,Close,Volume\r\n1984-01-03,23.5,22.75,23,6214\r\n"))
            << bytes.substr(0, 80);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 35);
        break;
    }
  }
}

TEST(ConverterBatch, RecordsStopsAt250LinesAndSaysSo) {
  // The dialogue's limit, asked for: the first 250 lines as the dialogue
  // writes them, the output kept, and status 1 for what was not read.
  HostFolder folder;
  folder.writeFile("YEAR.TXT", longFile(296));
  const ChildRun run = runConverter(folder.root(), {"--records", "YEAR.TXT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tallyverse: YEAR.TXT: 250 lines -> YEAR.DIF; lines after 250 not read\n");
  EXPECT_EQ(folder.readFile("YEAR.DIF"), dialogueOf(longFile(296)).dif);
  // Without it, every line.
  const ChildRun whole = runConverter(folder.root(), {"YEAR.TXT"});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.err, "tallyverse: YEAR.TXT: 300 lines -> YEAR.DIF\n");
}

TEST(ConverterBatch, ALargeFileRunsInAFewMegabytes) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit allows";
#else
  // 10 MB of capture (200,000 days) in a child that may map 16 MB in all:
  // neither the input nor the output is ever held whole.
  constexpr int kDays = 200'000;
  std::string capture = longFile(0);
  capture.reserve(std::size_t{kDays} * 52);
  for (int day = 0; day < kDays; ++day) capture += dataLine(day % 1000) + "\r\n";
  ASSERT_GT(capture.size(), 10'000'000u);
  HostFolder folder;
  folder.writeFile("BIG.TXT", capture);
  capture = {};
  for (const char* format : {"dif", "csv"}) {
    SCOPED_TRACE(format);
    ChildStart start;
    start.program = TALLYVERSE_PROGRAM;
    start.arguments = {"--format", format, "BIG.TXT"};
    start.folder = folder.root();
    start.addressSpaceLimit = 16L << 20;
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string output = std::string("BIG.") + (std::string(format) == "dif" ? "DIF" : "csv");
    EXPECT_EQ(run.err, "tallyverse: BIG.TXT: 200,004 lines -> " + output +
                           (std::string(format) == "csv" ? ", 0 lines left out\n" : "\n"));
    const std::string bytes = folder.readFile(output);
    const std::string last =
        std::string(format) == "dif" ? " 1999 \r\nV\r\n-1,0\r\nEOD\r\n" : csvRowOf(999) + "\r\n";
    EXPECT_TRUE(bytes.ends_with(last)) << bytes.substr(bytes.size() - 40);
  }
  // A CSV table of three of them, 30 MB of captures, in the same room.
  ChildStart start;
  start.program = TALLYVERSE_PROGRAM;
  start.arguments = {"--format=csv", "-q", "-o", "ALL.csv", "BIG.TXT", "BIG.TXT", "BIG.TXT"};
  start.folder = folder.root();
  start.addressSpaceLimit = 16L << 20;
  const ChildRun run = runChild(start);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "tallyverse: 3 files, 600,000 rows, 0 failed\n");
  const std::string table = folder.readFile("ALL.csv");
  EXPECT_TRUE(table.ends_with("\r\nQVX," + csvRowOf(999) + "\r\n"));
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 600'001);
#endif
}

TEST(ConverterBatch, FailuresLeaveNoOutputBehind) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::optional<long> fileSizeLimit;
    bool unprivileged;
    std::string err;
  } cases[] = {
      {"output names the input",
       {"QUOTES.DIF"},
       {},
       false,
       "tallyverse: QUOTES.DIF: QUOTES.DIF is the quote file itself\n"},
      {"-o names the input",
       {"-o", "./in/../QUOTES.TXT", "QUOTES.TXT"},
       {},
       false,
       "tallyverse: QUOTES.TXT: ./in/../QUOTES.TXT is the quote file itself\n"},
      {"-o names the input through a link",
       {"-o", "LINK.DIF", "QUOTES.TXT"},
       {},
       false,
       "tallyverse: QUOTES.TXT: LINK.DIF is the quote file itself\n"},
      {"-o names the input through a link, the output opened first",
       {"--format", "csv", "-o", "LINK.DIF", "QUOTES.TXT"},
       {},
       false,
       "tallyverse: QUOTES.TXT: LINK.DIF is the quote file itself\n"},
      {"a full disk", {"QUOTES.TXT"}, 1024, false, "tallyverse: QUOTES.DIF: File too large\n"},
      {"a folder that is not there",
       {"-o", "nowhere/OUT.DIF", "QUOTES.TXT"},
       {},
       false,
       "tallyverse: nowhere/OUT.DIF: No such file or directory\n"},
      {"a read-only folder",
       {"-o", "locked/OUT.DIF", "QUOTES.TXT"},
       {},
       true,
       "tallyverse: locked/OUT.DIF: Permission denied\n"},
      {"an empty quote file",
       {"-o", "OUT.DIF", "EMPTY.TXT"},
       {},
       false,
       "tallyverse: EMPTY.TXT: no data line\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    const std::string quotes = longFile(200);  // a DIF file of far more than 1024 bytes
    folder.writeFile("QUOTES.TXT", quotes);
    folder.writeFile("QUOTES.DIF", quotes);
    folder.writeFile("EMPTY.TXT", "");
    fs::create_directory(folder.root() / "in");
    fs::create_directory(folder.root() / "locked");
    fs::create_symlink("QUOTES.TXT", folder.root() / "LINK.DIF");
    fs::permissions(folder.root(), fs::perms::all, fs::perm_options::add);
    fs::permissions(folder.root() / "locked",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const std::vector<std::string> before = folder.namesIn();

    ChildStart start;
    start.program = TALLYVERSE_PROGRAM;
    start.arguments = c.arguments;
    start.folder = folder.root();
    start.fileSizeLimit = c.fileSizeLimit;
    start.unprivileged = c.unprivileged;
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(folder.namesIn(), before);
    EXPECT_TRUE(fs::is_empty(folder.root() / "locked"));
    EXPECT_EQ(folder.readFile("QUOTES.TXT"), quotes);
    EXPECT_EQ(folder.readFile("QUOTES.DIF"), quotes);
    EXPECT_TRUE(fs::is_symlink(folder.root() / "LINK.DIF"));
  }
}

TEST(ConverterBatch, ATableWhoseOutputFailsIsNotPutInPlace) {
  // The files were read, but the table did not fit: nothing is left, the
  // host's reason is given with the table's path, and the summary counts
  // no row and the table as a failure.
  for (const std::string format : {"csv", "xlsx"}) {
    SCOPED_TRACE(format);
    HostFolder folder;
    folder.writeFile("A.TXT", longFile(200));
    folder.writeFile("B.TXT", longFile(200));
    const std::vector<std::string> before = folder.namesIn();
    ChildStart start;
    start.program = TALLYVERSE_PROGRAM;
    start.arguments = {"--format", format, "-q", "-o", "ALL." + format, "A.TXT", "B.TXT"};
    start.folder = folder.root();
    start.fileSizeLimit = 1024;
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 1);
    // (A workbook's zip is made in the temporary folder first, where it
    // meets the limit.)
    const std::string where =
        format == "xlsx" ? "temporary folder " + runtime::platform::temporaryFolder() + ": " : "";
    EXPECT_EQ(run.err, "tallyverse: ALL." + format + ": " + where +
                           "File too large; not written\ntallyverse: 2 files, 0 rows, 1 failed\n");
    EXPECT_EQ(folder.namesIn(), before);
  }
}

TEST(ConverterBatch, AProgressLineOnATerminalAfterASecond) {
  // A call that goes on for more than a second (its second FILE, a FIFO,
  // has its bytes only then) draws a progress line at the bottom of a
  // terminal, the report lines scrolling above it, and erases it at the
  // end. Never on a pipe, and never with --quiet.
  const struct {
    const char* what;
    bool terminal;
    bool quiet;
  } cases[] = {
      {"a terminal", true, false},
      {"a pipe", false, false},
      {"a terminal, --quiet", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("A.TXT", longFile(3));
    folder.writeFile("B.TXT", longFile(4));
    const fs::path fifo = folder.root() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1300));
      std::ofstream(fifo, std::ios::binary) << longFile(2);
    });
    ChildStart start;
    start.program = TALLYVERSE_PROGRAM;
    start.arguments = {"A.TXT", "fifo", "B.TXT"};
    if (c.quiet) start.arguments.push_back("-q");
    start.folder = folder.root();
    if (c.terminal) start.errorTerminalColumns = 60;
    start.timeout = std::chrono::seconds(30);
    const ChildRun run = runChild(start);
    writer.join();
    EXPECT_EQ(run.status, 0);
    const std::string lineEnd = c.terminal ? "\r\n" : "\n";
    std::vector<std::string> lines = {
        "tallyverse: A.TXT: 7 lines -> A.DIF", "tallyverse: fifo: 6 lines -> fifo.DIF",
        "tallyverse: B.TXT: 8 lines -> B.DIF", "tallyverse: 3 files, 9 rows, 0 failed"};
    if (c.quiet) lines.erase(lines.begin(), lines.begin() + 3);
    if (!c.terminal || c.quiet) {
      std::string expected;
      for (const std::string& line : lines) expected += line + lineEnd;
      EXPECT_EQ(run.err, expected);
      continue;
    }
    // Drawn once the FIFO's line is said, then again below each line after
    // it, and erased: the screen holds the lines alone, the cursor below.
    EXPECT_NE(run.err.find("\r  2/3 files  5 rows  0:01  [#"), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("\r\x1b[K")) << run.err;
    runtime::testing::TestVt screen(60, 24);
    screen.feed(run.err);
    for (std::size_t row = 0; row < lines.size(); ++row) {
      const std::string text = screen.rowText(static_cast<int>(row) + 1);
      EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), lines[row]);
    }
    EXPECT_EQ(screen.rowText(5).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_TRUE(screen.unknown().empty());
  }
}

TEST(ConverterBatch, AnOutputThatIsNoFileIsWrittenNotReplaced) {
  // A FIFO (as /dev/null is a device) stays what it is: the DIF goes
  // through it, and no file is put in its place.
  HostFolder folder;
  folder.writeFile("QUOTES.TXT", longFile(2));
  const fs::path fifo = folder.root() / "listener";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const ChildRun run = runConverter(folder.root(), {"-o", "listener", "QUOTES.TXT"});
  std::string received(8192, '\0');
  const ssize_t got = ::read(reader, received.data(), received.size());
  ::close(reader);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(received.substr(0, got > 0 ? std::size_t(got) : 0),
            plainOf(dialogueOf(longFile(2)).dif));
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"QUOTES.TXT", "listener"}));

  // With no reader there is no one to write to.
  const ChildRun unread = runConverter(folder.root(), {"-o", "listener", "QUOTES.TXT"});
  EXPECT_EQ(unread.status, 1);
  EXPECT_EQ(unread.err, "tallyverse: listener: No such device or address\n");
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// FILEs converted at once write a FIFO as one after another does: only in
// its FILE's turn, once, and not for a later FILE whose output it is
// already (its reader would get that DIF too).
TEST(ConverterBatch, AnOutputThatIsAFifoIsWrittenOnlyInItsTurn) {
  for (const char* jobs : {"--jobs=1", "--jobs=4"}) {
    SCOPED_TRACE(jobs);
    HostFolder folder;
    folder.writeFile("a/Q.TXT", longFile(2));
    folder.writeFile("b/Q.TXT", longFile(3));
    fs::create_directory(folder.root() / "out");
    const fs::path fifo = folder.root() / "out/Q.DIF";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const ChildRun run =
        runConverter(folder.root(), {jobs, "--output-dir=out", "a/Q.TXT", "b/Q.TXT"});
    std::string received(65536, '\0');
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tallyverse: a/Q.TXT: 6 lines -> out/Q.DIF\n"
              "tallyverse: b/Q.TXT: out/Q.DIF is already written, from a/Q.TXT\n"
              "tallyverse: 2 files, 2 rows, 1 failed\n");
    EXPECT_EQ(received.substr(0, got > 0 ? std::size_t(got) : 0),
              plainOf(dialogueOf(longFile(2)).dif));
    EXPECT_EQ(folder.namesIn("out"), std::vector<std::string>{"Q.DIF"});
  }
}

TEST(ConverterBatch, AnExistingOutputIsReplaced) {
  HostFolder folder;
  folder.writeFile("QUOTES.TXT", longFile(2));
  folder.writeFile("QUOTES.DIF", std::string(5000, 'x'));
  const ChildRun run = runConverter(folder.root(), {"QUOTES.TXT"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(folder.readFile("QUOTES.DIF"), plainOf(dialogueOf(longFile(2)).dif));
}

TEST(ConverterBatch, ArgumentsItDoesNotTake) {
  const auto refusal = [](const std::string& argument) {
    return "tallyverse: unknown option " + argument + "; tallyverse --help lists the options\n";
  };
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"--upper", "QUOTES.TXT"}, refusal("--upper")},
      {{"-x"}, refusal("-x")},
      {{"--format", "xls", "QUOTES.TXT"},
       "tallyverse: --format takes dif, csv, xlsx or sqlite, not xls\n"},
      {{"--format", "XLS", "QUOTES.TXT"},
       "tallyverse: --format takes dif, csv, xlsx or sqlite, not XLS\n"},
      {{"QUOTES.TXT", "--format"}, "tallyverse: option --format needs a value\n"},
      {{"QUOTES.TXT", "-o"}, "tallyverse: option -o needs a value\n"},
      {{"-o", "X.DIF", "A.TXT", "B.TXT"},
       "tallyverse: -o names the output of one FILE, or with --format csv or xlsx one table\n"},
      {{"--format", "csv"}, "tallyverse: no FILE to convert\n"},
      {{"--out=X.DIF", "QUOTES.TXT"},
       "tallyverse: option --out=X.DIF is ambiguous (--output, --output-dir)\n"},
      {{"-o", "X.DIF", "--output-dir", "out", "QUOTES.TXT"},
       "tallyverse: -o and --output-dir name one output two ways\n"},
      {{"--records", "--format=csv", "QUOTES.TXT"},
       "tallyverse: --records is for DIF files; a CSV file has no records\n"},
      {{"--quiet=yes", "QUOTES.TXT"}, "tallyverse: option --quiet takes no value\n"},
      {{"--records", "--format=xlsx", "QUOTES.TXT"},
       "tallyverse: --records is for DIF files; a workbook has no records\n"},
      {{"--symbol", "QUOTES.TXT"}, "tallyverse: --symbol is for CSV and XLSX files\n"},
      {{"--format=csv", "--dates=us", "QUOTES.TXT"},
       "tallyverse: --dates takes iso or text, not us\n"},
      {{"--format=csv", "--dates", "QUOTES.TXT"},
       "tallyverse: --dates takes iso or text, not QUOTES.TXT\n"},
      {{"--dates=iso", "QUOTES.TXT"}, "tallyverse: --dates=iso is for CSV files\n"},
      {{"--format=xlsx", "--dates=iso", "QUOTES.TXT"},
       "tallyverse: --dates=iso is for CSV files; a workbook's dates are dates\n"},
      {{"--format=xlsx", "--dates=text", "QUOTES.TXT"},
       "tallyverse: --dates=text is for CSV files; a workbook's dates are dates\n"},
      {{"--symbol=", "--format=csv", "QUOTES.TXT"},
       "tallyverse: --symbol=NAME takes a name, not an empty one\n"},
      {{"--symbol=IBM", "QUOTES.TXT"}, "tallyverse: --symbol is for CSV and XLSX files\n"},
      {{"-j", "0", "QUOTES.TXT"},
       "tallyverse: --jobs takes a number of FILEs at once, 1 or more, not 0\n"},
      {{"-jx", "QUOTES.TXT"},
       "tallyverse: --jobs takes a number of FILEs at once, 1 or more, not x\n"},
      {{"--jobs=-2", "QUOTES.TXT"},
       "tallyverse: --jobs takes a number of FILEs at once, 1 or more, not -2\n"},
      {{"--jobs=", "QUOTES.TXT"},
       "tallyverse: --jobs takes a number of FILEs at once, 1 or more, not \n"},
      {{"QUOTES.TXT", "-j"}, "tallyverse: option -j needs a value\n"},
      {{"--rec", "QUOTES.TXT"}, "tallyverse: option --rec is ambiguous (--records, --recursive)\n"},
      {{"-r", "-o", "X.DIF", "QUOTES.TXT"},
       "tallyverse: -o with -r names one table, with --format csv or xlsx\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    HostFolder folder;
    folder.writeFile("QUOTES.TXT", longFile(2));
    const ChildRun run = runConverter(folder.root(), c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"QUOTES.TXT"});
  }
}

TEST(ConverterBatch, OptionsAndNames) {
  const struct {
    std::vector<std::string> arguments;
    OutputFormat format;
    std::optional<std::string> output;
    std::vector<std::string> files;
  } cases[] = {
      {{"a.txt"}, OutputFormat::Dif, {}, {"a.txt"}},
      {{"--format", "csv", "a", "b"}, OutputFormat::Csv, {}, {"a", "b"}},
      {{"a", "--format", "csv", "--format", "dif"}, OutputFormat::Dif, {}, {"a"}},
      {{"-o", "-", "-"}, OutputFormat::Dif, "-", {"-"}},
      {{"--", "-o", "--format"}, OutputFormat::Dif, {}, {"-o", "--format"}},
      {{"--format=csv", "-oX", "a"}, OutputFormat::Csv, "X", {"a"}},
      {{"--", "--help"}, OutputFormat::Dif, {}, {"--help"}},
      // Format names in any case, as extensions are written.
      {{"--format", "CSV", "a"}, OutputFormat::Csv, {}, {"a"}},
      {{"--format=Xlsx", "a"}, OutputFormat::Xlsx, {}, {"a"}},
      {{"--format=DIF", "a"}, OutputFormat::Dif, {}, {"a"}},
      {{"--format=SQLite", "-o", "q.db", "a"}, OutputFormat::Sqlite, "q.db", {"a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const auto read = readBatchArguments(c.arguments, "tallyverse");
    ASSERT_TRUE(std::holds_alternative<BatchRequest>(read));
    const BatchRequest& request = std::get<BatchRequest>(read);
    EXPECT_EQ(request.format, c.format);
    EXPECT_EQ(request.output, c.output);
    EXPECT_EQ(request.files, c.files);
  }
  const auto flags = std::get<BatchRequest>(
      readBatchArguments({"--reco", "-q", "--output-dir", "out", "a"}, "tallyverse"));
  EXPECT_TRUE(flags.records);
  EXPECT_TRUE(flags.quiet);
  EXPECT_EQ(flags.outputDir, "out");
  EXPECT_FALSE(std::get<BatchRequest>(readBatchArguments({"a"}, "tallyverse")).records);

  const struct {
    std::string file;
    OutputFormat format;
    std::string expected;
  } names[] = {
      {"QUOTES.TXT", OutputFormat::Dif, "QUOTES.DIF"},
      {"data/qvx quotes.txt", OutputFormat::Csv, "data/qvx quotes.csv"},
      {"ibm84", OutputFormat::Dif, "ibm84.DIF"},
      {"a.b.txt", OutputFormat::Dif, "a.b.DIF"},
      {"../x/QUOTES.DIF", OutputFormat::Dif, "../x/QUOTES.DIF"},
      {"-", OutputFormat::Csv, "-"},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.file);
    EXPECT_EQ(defaultOutputPath(n.file, n.format), n.expected);
  }
  EXPECT_EQ(defaultOutputPath("data/QUOTES.TXT", OutputFormat::Dif, "out"), "out/QUOTES.DIF");
  EXPECT_EQ(defaultOutputPath("-", OutputFormat::Dif, "out"), "-");
  for (const auto& [count, text] : std::vector<std::pair<long, std::string>>{
           {0, "0"}, {999, "999"}, {1000, "1,000"}, {2418, "2,418"}, {1234567, "1,234,567"}}) {
    EXPECT_EQ(groupedCount(count), text);
  }
}

TEST(ConverterBatch, InterruptedWhileReadingEndsWith130AndLeavesNoFile) {
  // The first file is converted; the second is standard input, which stays
  // open, so the run waits there until Ctrl-C.
  HostFolder folder;
  folder.writeFile("A.TXT", longFile(2));
  ChildStart start;
  start.program = TALLYVERSE_PROGRAM;
  start.arguments = {"A.TXT", "-"};
  start.folder = folder.root();
  start.input = longFile(1);
  start.signalWhen = [](const ChildRun& sofar) { return !sofar.err.empty(); };
  const ChildRun run = runChild(start);
  EXPECT_EQ(run.status, 130);
  EXPECT_EQ(run.err, "tallyverse: A.TXT: 6 lines -> A.DIF\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"A.DIF", "A.TXT"}));
}

// A capture as people have them: after a good day, a bad line, blank
// prices, a volume of 1,234 and one of 62a4, a high of 2X 1/2, a short
// line, a blank line, a good day, and the blank line before the end.
std::string damagedCapture() {
  std::vector<std::string> lines = header();
  lines[0] = "DMG  DAMAGED HOLDINGS  DAILY HISTORICAL QUOTES";
  for (const char* line : {
           "01/03/84    23 1/2    22 3/4    23          6214",  // 5
           "01/04/84    bad line",                              // 6
           "01/05/84                                    6214",  // 7
           "01/06/84    23 1/2    22 3/4    23         1,234",  // 8
           "01/09/84    24 1/2    23 7/8    24 1/4      62a4",  // 9
           "01/10/84    2X 1/2    23 7/8    24 1/4      6214",  // 10
           "01/11/84    23 1/8",                                // 11
           "",                                                  // 12
           "01/12/84    24        23 1/4    23 7/8      5198",  // 13
           "",                                                  // 14
       }) {
    lines.push_back(line);
  }
  return fileOf(lines);
}

// Its trading days, and what its reports say of the rest.
const std::vector<std::string> kDamagedRows = {"1984-01-03,23.5,22.75,23,6214",
                                               "1984-01-12,24,23.25,23.875,5198"};
const std::string kDamagedLeftOut =
    "8 lines left out (first: line 6), 6 damaged (first: line 6, High \"bad li\")";

TEST(ConverterBatch, EveryTableTakesTheSameTradingDaysAndTellsWhatItLeftOut) {
  HostFolder folder;
  folder.writeFile("D.TXT", damagedCapture());
  folder.writeFile("Q.TXT", exampleQuotes());
  std::string csv = "Date,High,Low,Close,Volume\r\n";
  for (const std::string& row : kDamagedRows) csv += row + "\r\n";
  const struct {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"--format=csv", "D.TXT"},
       "tallyverse: D.TXT: 14 lines -> D.csv, " + kDamagedLeftOut + "\n"},
      {{"--format=xlsx", "D.TXT"},
       "tallyverse: D.TXT: 14 lines -> D.xlsx, " + kDamagedLeftOut + "\n"},
      // The DIF file holds every line, and says which figures it reads
      // only in part: 1 of 1,234, 62 of 62a4, 2 of 2X 1/2.
      {{"D.TXT"},
       "tallyverse: D.TXT: 14 lines -> D.DIF, 3 figures read only in part (first: line 8)\n"},
      // A table of several: what each FILE's reading left out, then the table.
      {{"--format=csv", "-o", "ALL.csv", "D.TXT", "Q.TXT"},
       "tallyverse: D.TXT: 14 lines read, " + kDamagedLeftOut +
           "\n"
           "tallyverse: Q.TXT: 39 lines read, 1 line left out\n"
           "tallyverse: 36 rows -> ALL.csv\n"
           "tallyverse: 2 files, 36 rows, 0 failed\n"},
      {{"--format=xlsx", "-o", "ALL.xlsx", "D.TXT", "Q.TXT"},
       "tallyverse: D.TXT: 14 lines read, " + kDamagedLeftOut +
           "\n"
           "tallyverse: Q.TXT: 39 lines read, 1 line left out\n"
           "tallyverse: 36 rows -> ALL.xlsx\n"
           "tallyverse: 2 files, 36 rows, 0 failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ChildRun run = runConverter(folder.root(), c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.err);
  }
  EXPECT_EQ(folder.readFile("D.csv"), csv);
  // The DIF file is the dialogue's, every line as it reads it.
  EXPECT_EQ(folder.readFile("D.DIF"), plainOf(dialogueOf(damagedCapture()).dif));
  // The table of both: the damaged capture's two days, then the example's.
  const std::string all = folder.readFile("ALL.csv");
  EXPECT_TRUE(all.starts_with("Symbol,Date,High,Low,Close,Volume\r\nDMG," + kDamagedRows[0] +
                              "\r\nDMG," + kDamagedRows[1] + "\r\nQVX,1984-01-03,23.5,"))
      << all;
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 1 + 2 + 34);
  // (The workbooks' rows are read back in xlsx_writer_readback.)
}

TEST(ConverterBatch, StrictRefusesACaptureThatLostALine) {
  // --strict: a capture with a line left out that holds more than blanks
  // fails in every format, and nothing of it is written; blank lines alone
  // lose nothing. In a table of several it adds no row.
  const std::string refused =
      "tallyverse: D.TXT: 14 lines, " + kDamagedLeftOut + "; not converted (--strict)\n";
  for (const char* format : {"csv", "xlsx", "dif"}) {
    SCOPED_TRACE(format);
    HostFolder folder;
    folder.writeFile("D.TXT", damagedCapture());
    folder.writeFile("Q.TXT", exampleQuotes());
    const ChildRun run = runConverter(folder.root(), {"--strict", "--format", format, "D.TXT"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, refused);
    const ChildRun streamed =
        runConverter(folder.root(), {"--strict", "--format", format, "-o", "-", "D.TXT"});
    EXPECT_EQ(streamed.status, 1);
    EXPECT_EQ(streamed.out, "");
    const ChildRun clean = runConverter(folder.root(), {"--strict", "--format", format, "Q.TXT"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(folder.namesIn().size(), 3u) << "D.TXT, Q.TXT and Q's output";
  }
  for (const char* format : {"csv", "xlsx"}) {
    SCOPED_TRACE(format);
    HostFolder folder;
    folder.writeFile("D.TXT", damagedCapture());
    folder.writeFile("Q.TXT", exampleQuotes());
    const std::string output = std::string("ALL.") + format;
    const ChildRun run = runConverter(
        folder.root(), {"--strict", "--format", format, "-o", output, "Q.TXT", "D.TXT"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tallyverse: Q.TXT: 39 lines read, 1 line left out\n" + refused +
                           "tallyverse: 34 rows -> " + output +
                           "\ntallyverse: 2 files, 34 rows, 1 failed\n");
  }
  // To standard output, a CSV file or table holds no row of the capture
  // refused, however many rows it had before its damaged line.
  HostFolder folder;
  folder.writeFile("D.TXT", longFile(5000) + "01/04/84    bad line\r\n");
  folder.writeFile("Q.TXT", exampleQuotes());
  const ChildRun one =
      runConverter(folder.root(), {"--strict", "--format=csv", "-o", "-", "D.TXT"});
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.out, "");
  const ChildRun merged =
      runConverter(folder.root(), {"--strict", "--format=csv", "-o", "-", "D.TXT", "Q.TXT"});
  EXPECT_EQ(merged.status, 1);
  EXPECT_EQ(std::count(merged.out.begin(), merged.out.end(), '\n'), 1 + 34);
  EXPECT_EQ(merged.err,
            "tallyverse: D.TXT: 5,005 lines, 1 line left out (first: line 5005), 1 damaged (first: "
            "line 5005, High \"bad li\"); not converted (--strict)\n"
            "tallyverse: Q.TXT: 39 lines read, 1 line left out\n"
            "tallyverse: 34 rows -> -\n"
            "tallyverse: 2 files, 34 rows, 1 failed\n");
}

TEST(ConverterBatch, NothingOfAFileWithNoTradingDayGoesToStandardOutput) {
  // The header row comes with the first trading day: the second read of
  // standard input, empty, adds nothing; a table of files none of which
  // has a trading day writes nothing.
  HostFolder folder;
  folder.writeFile("PROSE.TXT", "Nothing here\nis a quote.\n\n\n\nAt all.\n");
  const ChildRun twice =
      runConverter(folder.root(), {"--format", "csv", "-", "-"}, exampleQuotes());
  EXPECT_EQ(twice.status, 1);
  EXPECT_EQ(twice.err,
            "tallyverse: -: 39 lines -> -, 1 line left out\n"
            "tallyverse: -: no data line\n"
            "tallyverse: 2 files, 34 rows, 1 failed\n");
  EXPECT_EQ(std::count(twice.out.begin(), twice.out.end(), '\n'), 35);
  EXPECT_TRUE(twice.out.starts_with("Date,High,Low,Close,Volume\r\n1984-01-03,"));
  const ChildRun none = runConverter(folder.root(), {"--format=csv", "-o", "-", "PROSE.TXT", "-"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
}

}  // namespace
}  // namespace converter
