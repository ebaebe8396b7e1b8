// The listing, the history and the quote database as a script runs them:
// the built program in a child process, on captures in a folder of the
// test's own (the history's tables read back by Python are
// converter/testing/history_readback_test.py's).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/history/testing/captures.h"
#include "converter/history/testing/small_file_system.h"
#include "converter/testing/test_support.h"
#include "runtime/testing/child_process.h"

namespace converter {
namespace {

namespace fs = std::filesystem;
using runtime::testing::ChildRun;
using runtime::testing::ChildStart;
using runtime::testing::HostFolder;
using runtime::testing::runChild;
using testing::answerOf;
using testing::fileOf;
using testing::rowsOf;
using testing::SmallFileSystem;

// A trading day's line in the capture's columns: the date, the three
// prices from the 13th, 23rd and 33rd, the volume ending in the 48th.
std::string day(const std::string& date, const std::string& high, const std::string& low,
                const std::string& close, const std::string& volume) {
  // Pads a short text with blanks to its width but cuts nothing, so a price longer than its field
  // would push the columns after it to the right.
  const auto field = [](std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
  };
  // The three widths of 10 after the date's 12 end at column 42, and six more for the volume end
  // at the 48th. "125" gets three blanks before it and "1,234" one. The size is compared before
  // the subtraction because an unsigned difference below zero would wrap to a huge count.
  const std::string pad(volume.size() < 6 ? 6 - volume.size() : 0, ' ');
  return field(date, 12) + field(high, 10) + field(low, 10) + field(close, 10) + pad + volume;
}

// A capture: its first line names the symbol, then the other header lines
// and its days.
std::string capture(const std::string& symbol, const std::vector<std::string>& days) {
  std::vector<std::string> lines = {symbol + "  A COMPANY  DAILY HISTORICAL QUOTES", "",
                                    "DATE        HIGH      LOW       CLOSE     VOLUME (100S)",
                                    " --------  --------  --------  --------  --------"};
  lines.insert(lines.end(), days.begin(), days.end());
  return fileOf(lines);
}

// Runs the built program with the test's folder as its working folder, so the relative names in
// the arguments are looked up there and come back in the reports as they were given.
ChildRun runConverter(const fs::path& folder, std::vector<std::string> arguments) {
  ChildStart start;
  start.program = TALLYVERSE_PROGRAM;
  start.arguments = std::move(arguments);
  start.folder = folder;
  return runChild(start);
}

// IBM's first week of 1984 as one capture has it, and the next one, which
// corrects the close of the 4th, repeats the 6th with another close, has a
// date that is no date and a damaged line.
const std::string kIbm84 = capture("IBM", {day("01/03/84", "24", "23", "23 1/2", "6214"),
                                           day("01/04/84", "24", "23", "23 3/8", "5198"),
                                           day("01/05/84", "24 1/2", "23 1/2", "24", "7000")});
const std::string kIbm85 = capture("IBM", {day("01/04/84", "24", "23", "23 1/4", "5198"),
                                           day("01/05/84", "24 1/2", "23 1/2", "24", "7000"),
                                           day("01/06/84", "25", "24", "24 1/2", "8100"),
                                           day("02/30/84", "25", "24", "24 1/2", "8100"),
                                           day("01/06/84", "25", "24", "24 5/8", "8100"),
                                           day("01/09/84", "25", "24", "24 5/8", "1,234")});
const std::string kQvx = capture("QVX", {day("01/03/84", "12", "11 1/2", "11 3/4", "125")});

// Expects the per-capture and per-symbol lines on standard output and the skipped paths and totals
// on standard error, so that a listing sent to a file holds only the listing.
TEST(HistoryBatch, AListingOfATreeTellsEachCaptureAndEachSymbol) {
  // Nested folders, one name in two of them, a prose file, a link to a
  // folder, an empty folder; as text and as CSV, and the same tree twice.
  HostFolder folder;
  folder.writeFile("coll/1984/IBM.TXT", kIbm84);
  folder.writeFile("coll/1985/IBM.TXT", kIbm85);
  folder.writeFile("coll/1985/Q/QVX.TXT", kQvx);
  folder.writeFile("coll/NOTES.TXT", "Captured from the quote service, 1984 and 1985.\n");
  fs::create_directories(folder.root() / "coll/empty");
  // The target is relative to the link's own folder, so it leads to coll/1984. Were it followed,
  // that IBM.TXT would be listed a second time and the totals for IBM would change.
  fs::create_symlink("1984", folder.root() / "coll/this-year");
  // The four files are the three captures and the notes, which count as a file although they are
  // skipped, and the seven days are 3 + 3 + 1. A day held by two captures counts in each of them
  // here. A file without a day that a walk finds is no failure, hence 0 failed.
  const std::string report =
      "tallyverse: coll/NOTES.TXT: skipped: no data line\n"
      "tallyverse: coll/this-year: a link to a folder, not followed\n"
      "tallyverse: 4 files, 7 days, 0 failed\n"
      "tallyverse: 1 file skipped: no data line\n";
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string listing;
  };
  // Both forms tell the same figures. IBM has the 3rd to the 5th in one capture and the 4th to the
  // 6th in the other: four different days, two of them in both. In the CSV, a capture's row leaves
  // Captures and InMoreThanOne empty and a symbol's row leaves Path empty, so every row keeps the
  // header's twelve columns.
  const Case cases[] = {
      {"text",
       {"--list", "-r", "coll"},
       "coll/1984/IBM.TXT: IBM, 1984-01-03 to 1984-01-05, 3 days, 0 lines left out\n"
       "coll/1985/IBM.TXT: IBM, 1984-01-04 to 1984-01-06, 3 days, 1 line left out (first: line "
       "10), 1 damaged (first: line 10, Volume \"1,234\"), 1 invalid date, 1 day twice\n"
       "coll/1985/Q/QVX.TXT: QVX, 1984-01-03 to 1984-01-03, 1 day, 0 lines left out\n"
       "\n"
       "IBM: 2 captures, 1984-01-03 to 1984-01-06, 4 days, 2 in more than one capture\n"
       "QVX: 1 capture, 1984-01-03 to 1984-01-03, 1 day, 0 in more than one capture\n"},
      {"CSV",
       {"--list", "--format=csv", "-r", "coll"},
       "Kind,Path,Symbol,First,Last,Days,Captures,InMoreThanOne,LeftOut,Damaged,InvalidDates,"
       "Twice\r\n"
       "capture,coll/1984/IBM.TXT,IBM,1984-01-03,1984-01-05,3,,,0,0,0,0\r\n"
       "capture,coll/1985/IBM.TXT,IBM,1984-01-04,1984-01-06,3,,,1,1,1,1\r\n"
       "capture,coll/1985/Q/QVX.TXT,QVX,1984-01-03,1984-01-03,1,,,0,0,0,0\r\n"
       "symbol,,IBM,1984-01-03,1984-01-06,4,2,2,1,1,1,1\r\n"
       "symbol,,QVX,1984-01-03,1984-01-03,1,1,0,0,0,0,0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second run must give the same bytes as the first, which pins the order of the walk and
    // shows that a listing leaves nothing behind that changes the next one.
    for (int run = 0; run < 2; ++run) {
      const ChildRun listed = runConverter(folder.root(), c.arguments);
      EXPECT_EQ(listed.status, 0);
      EXPECT_EQ(listed.out, c.listing);
      EXPECT_EQ(listed.err, report);
    }
  }
  // No output is written.
  EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"coll"});
  // The names inside a capture's folder are checked too, since an output could also have been put
  // beside its input.
  EXPECT_EQ(folder.namesIn("coll/1985"), (std::vector<std::string>{"IBM.TXT", "Q"}));
  // A FILE named that fails is a failure of the call; the others are listed.
  const ChildRun failing = runConverter(
      folder.root(), {"--list", "coll/1985/Q/QVX.TXT", "missing.TXT", "coll/NOTES.TXT"});
  // The status is 1 although one capture was listed. The notes, only skipped when a walk met them,
  // count as a failure here because they are named as a FILE, which with the missing one makes 2
  // failed of 3.
  EXPECT_EQ(failing.status, 1);
  EXPECT_EQ(failing.out,
            "coll/1985/Q/QVX.TXT: QVX, 1984-01-03 to 1984-01-03, 1 day, 0 lines "
            "left out\n\nQVX: 1 capture, 1984-01-03 to 1984-01-03, 1 day, 0 in more "
            "than one capture\n");
  // Only the start of this line is checked; the reason that follows the name is left open.
  EXPECT_NE(failing.err.find("tallyverse: missing.TXT: "), std::string::npos) << failing.err;
  EXPECT_NE(failing.err.find("tallyverse: coll/NOTES.TXT: no data line\n"), std::string::npos);
  EXPECT_NE(failing.err.find("tallyverse: 3 files, 1 day, 2 failed\n"), std::string::npos);
}

// Each case merges two captures into one table and checks the table, the whole report and the exit
// status together. The last two show how far --strict reaches: an invalid date costs only the
// capture that holds it, while a disagreement between captures costs the whole table.
TEST(HistoryBatch, OverlappingCapturesMakeOneSeriesPerSymbol) {
  const std::string header = "Symbol,Date,High,Low,Close,Volume,Source\r\n";
  struct Case {
    const char* what;
    std::string a;  // A.TXT, given first
    std::string b;  // B.TXT
    std::vector<std::string> options;
    int status;
    std::string table;  // all.csv; "": not written
    std::string report;
  };
  // The line counts include the four header lines, so a capture with one day's line has 5. Days
  // are counted once per date: B.TXT with two lines for 01/04/84 reads as 6 lines, 1 day. Prices
  // come out as decimals, 23 3/8 as 23.375, and the rows go by symbol and not by file, so IBM from
  // B.TXT stands before QVX from A.TXT.
  const Case cases[] = {
      {"the same figures twice: kept once, from the first capture",
       capture("IBM", {day("01/03/84", "24", "23", "23 1/2", "6214"),
                       day("01/04/84", "24", "23", "23 3/8", "5198")}),
       capture("IBM", {day("01/04/84", "24", "23", "23 3/8", "5198"),
                       day("01/05/84", "24", "23", "23 1/4", "5000")}),
       {},
       0,
       header + "IBM,1984-01-03,24,23,23.5,6214,A.TXT\r\n"
                "IBM,1984-01-04,24,23,23.375,5198,A.TXT\r\n"
                "IBM,1984-01-05,24,23,23.25,5000,B.TXT\r\n",
       "tallyverse: A.TXT: 6 lines, 2 days, 0 lines left out\n"
       "tallyverse: B.TXT: 6 lines, 2 days, 0 lines left out\n"
       "tallyverse: 2 files, 3 rows, 0 disagreements, 0 failed\n"},
      {"other figures: the later capture wins, and it is told",
       capture("IBM", {day("01/04/84", "24", "23", "23 3/8", "5198")}),
       capture("IBM", {day("01/04/84", "24", "23", "23 1/4", "5198")}),
       {},
       0,
       header + "IBM,1984-01-04,24,23,23.25,5198,B.TXT\r\n",
       "tallyverse: A.TXT: 5 lines, 1 day, 0 lines left out\n"
       "tallyverse: B.TXT: 5 lines, 1 day, 0 lines left out\n"
       "tallyverse: IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept\n"
       "tallyverse: 2 files, 1 row, 1 disagreement, 0 failed\n"},
      {"a day twice in one capture: its later line, then the rule between captures",
       capture("IBM", {day("01/04/84", "24", "23", "23 3/8", "5198")}),
       capture("IBM", {day("01/04/84", "24", "23", "23 1/8", "5198"),
                       day("01/04/84", "24", "23", "23 1/4", "5198")}),
       {},
       0,
       header + "IBM,1984-01-04,24,23,23.25,5198,B.TXT\r\n",
       "tallyverse: A.TXT: 5 lines, 1 day, 0 lines left out\n"
       "tallyverse: B.TXT: 6 lines, 1 day, 0 lines left out\n"
       "tallyverse: IBM 1984-01-04: close 23.25 on line 6, 23.125 on line 5 of B.TXT; line 6 "
       "kept\n"
       "tallyverse: IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept\n"
       "tallyverse: 2 files, 1 row, 2 disagreements, 0 failed\n"},
      {"a date that is no date: counted and left out",
       capture("QVX", {day("01/03/84", "12", "11", "11 1/2", "100")}),
       capture("IBM", {day("02/30/84", "24", "23", "23 3/8", "5198"),
                       day("01/04/84", "24", "23", "23 3/8", "5198"),
                       day("13/01/84", "24", "23", "23 3/8", "5198")}),
       {},
       0,
       header + "IBM,1984-01-04,24,23,23.375,5198,B.TXT\r\n"
                "QVX,1984-01-03,12,11,11.5,100,A.TXT\r\n",
       "tallyverse: A.TXT: 5 lines, 1 day, 0 lines left out\n"
       "tallyverse: B.TXT: 7 lines, 1 day, 0 lines left out, 2 invalid dates left out (first: "
       "line 5, \"02/30/84\")\n"
       "tallyverse: 2 files, 2 rows, 0 disagreements, 0 failed\n"},
      {"--strict: a date that is no date fails its capture; the others are kept",
       capture("QVX", {day("01/03/84", "12", "11", "11 1/2", "100")}),
       capture("IBM", {day("02/30/84", "24", "23", "23 3/8", "5198"),
                       day("01/04/84", "24", "23", "23 3/8", "5198")}),
       {"--strict"},
       1,
       header + "QVX,1984-01-03,12,11,11.5,100,A.TXT\r\n",
       "tallyverse: A.TXT: 5 lines, 1 day, 0 lines left out\n"
       "tallyverse: B.TXT: 6 lines, 1 day, 0 lines left out, 1 invalid date left out (first: "
       "line 5, \"02/30/84\"); not converted (--strict)\n"
       "tallyverse: 2 files, 1 row, 0 disagreements, 1 failed\n"},
      {"--strict: a disagreement fails the call, and nothing is written",
       capture("IBM", {day("01/04/84", "24", "23", "23 3/8", "5198")}),
       capture("IBM", {day("01/04/84", "24", "23", "23 1/4", "5198")}),
       {"--strict"},
       1,
       "",
       "tallyverse: A.TXT: 5 lines, 1 day, 0 lines left out\n"
       "tallyverse: B.TXT: 5 lines, 1 day, 0 lines left out\n"
       "tallyverse: IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept\n"
       "tallyverse: all.csv: not written: 1 disagreement (--strict)\n"
       "tallyverse: 2 files, 0 rows, 1 disagreement, 1 failed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so that an all.csv written by one case cannot be taken for the
    // output of the next.
    HostFolder folder;
    folder.writeFile("A.TXT", c.a);
    folder.writeFile("B.TXT", c.b);
    std::vector<std::string> arguments = {"--history", "--format=csv", "-o", "all.csv"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    // The order of the two names matters: the capture given later wins a disagreement, and every
    // expected Source column is built on A.TXT coming first.
    arguments.insert(arguments.end(), {"A.TXT", "B.TXT"});
    const ChildRun run = runConverter(folder.root(), arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.report);
    EXPECT_EQ(folder.readFile("all.csv"), c.table);
    // An empty text alone would not tell a missing table from an empty one, so the folder's names
    // must show that neither all.csv nor a temporary file was left.
    if (c.table.empty()) {
      EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"A.TXT", "B.TXT"}));
    }
  }
}

// Combinations of options that are refused as wrong usage, with status 2 where a failed conversion
// gives 1. The whole of standard error is compared, so a second message would fail the case as
// well.
TEST(HistoryBatch, ArgumentsAHistoryOrAListingDoesNotTake) {
  const struct {
    std::vector<std::string> arguments;
    const char* err;
  } cases[] = {
      {{"--history", "--format=csv", "a"}, "--history writes one table: name it with -o"},
      {{"--history", "-o", "h.csv", "a"},
       "--history makes one table: give --format csv, xlsx or sqlite"},
      {{"--format=sqlite", "a"}, "--format sqlite writes one database: name it with -o"},
      {{"--format=sqlite", "-o", "-", "a"},
       "--format sqlite writes a database file, not standard output"},
      {{"--format=sqlite", "--output-dir=out", "a"},
       "--format sqlite writes one database: name it with -o"},
      {{"--keep-existing", "--format=csv", "-o", "h.csv", "a"},
       "--keep-existing is for --format sqlite"},
      {{"--history", "--format=csv", "--dates=text", "-o", "h.csv", "a"},
       "--dates=text is for tables of captures; a history's dates are ISO dates"},
      {{"--list", "-o", "x", "a"}, "--list writes no output: it lists on standard output"},
      {{"--list", "--format=xlsx", "a"},
       "--list lists as text, or with --format csv as a CSV table"},
      {{"--list", "--history", "a"},
       "--list takes none of --history, --records, --keep-existing, --dates"},
  };
  // The folder stays empty: the FILE named "a" does not exist, and as no message speaks of it, the
  // arguments must be refused before any input is opened.
  HostFolder folder;
  for (const auto& c : cases) {
    // Reads the second argument without a check, so a new case needs at least two.
    SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
    const ChildRun run = runConverter(folder.root(), c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("tallyverse: ") + c.err + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// Captures of their own symbols, 1,000 days each from 1970: enough days
// that a load writes pages into the database's file before its end.
void writeManyCaptures(const HostFolder& folder, const std::string& where, int count) {
  // Days run from 1 to 28 only, so every date is valid in any month, and 336 of them make a year.
  // For example, d = 999 gives month 1 + 35 % 12 = 12, day 1 + 19 = 20 and year 70 + 2 = 72:
  // 12/20/72. No date comes twice within a capture.
  for (int c = 0; c < count; ++c) {
    std::vector<std::string> days;
    for (int d = 0; d < 1000; ++d) {
      char date[16];
      std::snprintf(date, sizeof date, "%02d/%02d/%02d", 1 + d / 28 % 12, 1 + d % 28, 70 + d / 336);
      // The high runs from 20 to 69 and so stays above the low of 19. The volume is at most 999 +
      // 199 for the 200 captures asked for below, which fits its six columns.
      days.push_back(day(date, std::to_string(20 + d % 50), "19", "19 1/2", std::to_string(d + c)));
    }
    // Counting from 1000 gives the names the same length, so their order as text is also their
    // order by number.
    folder.writeFile(where + "/M" + std::to_string(1000 + c) + ".TXT",
                     capture("S" + std::to_string(c), days));
  }
}

// Loads two small captures, notes the rows, then breaks off a much larger load into the same
// database and expects exactly the noted rows again. This holds only if the whole load is one
// transaction, not one for each capture.
TEST(HistoryBatch, ALoadEndedBySignalOrFullDiskLeavesTheDatabaseAsItWas) {
  struct Case {
    const char* what;
    int signal;      // sent once the file has grown; 0: none
    bool smallDisk;  // the database on a file system of 2 MB
  };
  // The small disk comes last for a reason: where it cannot be mounted, GTEST_SKIP leaves the
  // whole test and not just this round of the loop, and by then both signal cases have run.
  const Case cases[] = {
      {"SIGKILL in the middle of a load", SIGKILL, false},
      {"SIGTERM in the middle of a load: rolled back", SIGTERM, false},
      {"a full file system in the middle of a load", 0, true},
  };
  HostFolder captures;
  // 200 captures of 1,000 days make 200,000 rows, enough to outgrow the 2 MB disk and to keep a
  // load busy while the signal is sent.
  writeManyCaptures(captures, "many", 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    // Declared after the folder, so it is destroyed before the folder that holds its mount point.
    std::optional<SmallFileSystem> small;
    fs::path where = folder.root();
    if (c.smallDisk) {
      small.emplace(folder.root() / "small", "2m");
      if (!small->mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
      where = small->folder();
    }
    folder.writeFile("A.TXT", kIbm84);
    folder.writeFile("B.TXT", kIbm85);
    const std::string database = (where / "quotes.db").string();
    ASSERT_EQ(
        runConverter(folder.root(), {"--format=sqlite", "-o", database, "A.TXT", "B.TXT"}).status,
        0);
    const std::vector<std::string> before = rowsOf(database);
    const std::uintmax_t size = fs::file_size(database);
    ChildStart start;
    start.program = TALLYVERSE_PROGRAM;
    start.arguments = {
        "-q", "--format=sqlite", "-o", database, "-r", (captures.root() / "many").string()};
    start.folder = folder.root();
    start.timeout = std::chrono::seconds(120);
    if (c.signal != 0) {
      // Once the load has written pages of its own into the file.
      start.signalWhen = [&](const ChildRun&) {
        // The overload with an error code keeps a failed look at the file from throwing out of the
        // callback. Growth of 1 MB over the size noted before the run shows that the load is well
        // under way, not still starting.
        std::error_code unknown;
        return fs::file_size(database, unknown) > size + 1024 * 1024;
      };
      start.signal = c.signal;
    }
    const ChildRun run = runChild(start);
    EXPECT_FALSE(run.timedOut);
    if (c.signal != 0) {
      // Death by a signal is expected as 128 plus its number: 137 for SIGKILL, 143 for SIGTERM.
      // SIGTERM must therefore still end the run as a signal does, even after the rollback.
      EXPECT_EQ(run.status, 128 + c.signal) << run.err;
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("quotes.db: database or disk is full\n"), std::string::npos)
          << run.err;
    }
    // The first look into the database after the run comes before the check for a journal below.
    // After a SIGKILL it is this reader that rolls the broken load back, so the order of these
    // checks must stay.
    EXPECT_EQ(answerOf(database, "PRAGMA integrity_check"), "ok");
    const std::vector<std::string> after = rowsOf(database);
    // Compared as a plain truth so that a failure prints the two row counts and not every row of
    // both lists.
    EXPECT_TRUE(after == before) << after.size() << " rows, " << before.size() << " before";
    EXPECT_EQ(answerOf(database, "SELECT count(*) FROM captures"), "2");
    // A rollback of its own leaves no journal; a SIGKILL's is rolled back
    // by the next reader.
    EXPECT_EQ(fs::exists(database + "-journal"), false);
  }
}

}  // namespace
}  // namespace converter
