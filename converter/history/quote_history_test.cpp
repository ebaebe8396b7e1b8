/*
 * Drives QuoteHistory through its public calls, adding captures in order and then reading the
 * merged rows and disagreements back as text. A table of small overlapping captures fixes which
 * version of a day is kept, which line it came from and what is reported. The larger cases shrink
 * the memory setting so that days leave memory for the temporary file, then look at that file from
 * outside, through the process and the folder. The last one runs the file out of space and checks
 * that the failure sticks.
 */
#include "converter/history/quote_history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "converter/history/testing/captures.h"
#include "converter/history/testing/small_file_system.h"
#include "runtime/testing/child_process.h"

namespace converter {
namespace {

using runtime::testing::holdsFileIn;
using runtime::testing::TemporaryFolder;
using testing::captureOf;
using testing::DayText;
using testing::manyCaptures;
using testing::named;
using testing::SmallFileSystem;

struct Read {
  std::vector<std::string> rows;  // "IBM 1984-01-03 23.5 A.TXT:5" (the close, the line)
  std::vector<std::string> disagreements;
};

// Reads the whole history into strings. The expectation doesn't stop the test, so a failed read
// still returns the rows given before it, with the history's failure in the message.
Read readOf(QuoteHistory& history) {
  Read read;
  EXPECT_TRUE(history.read(
      [&](const HistoryRow& row) {
        // Copied into a string of its own because the row's symbol, text and source are views,
        // which must not be kept past the callback.
        read.rows.push_back(std::string(row.symbol) + " " + isoDate(row.date) + " " +
                            std::string(row.texts[kClose]) + " " + std::string(row.source) + ":" +
                            std::to_string(row.line));
      },
      [&](const Disagreement& d) { read.disagreements.push_back(disagreementText(d)); }))
      << history.failure();
  return read;
}

struct Given {
  const char* source;
  const char* symbol;
  std::vector<DayText> days;
};

TEST(QuoteHistory, OverlappingCapturesMakeOneSeriesPerSymbolEachDayOnce) {
  struct Case {
    const char* what;
    // Added in this order, which decides the winner of a day.
    std::vector<Given> captures;
    std::vector<std::string> rows;
    std::vector<std::string> disagreements;
  };
  // Figures are compared as values, not as text: 24.0 agrees with 24, and 23.3750 with 23.375. In
  // the case of four captures, B's 23.25 replaces A's 23.375, C agrees with B and so reports
  // nothing, and D's 23.375 replaces B's. That gives two disagreements, although D's figure equals
  // A's, because each capture is compared with the version kept so far.
  const Case cases[] = {
      {"the same figures twice: kept once, from the first capture",
       {{"A.TXT",
         "IBM",
         {{"1984-01-03", "24", "23", "23.5", "6214"},
          {"1984-01-04", "24", "23", "23.375", "5198"}}},
        {"B.TXT",
         "IBM",
         {{"1984-01-04", "24.0", "23", "23.3750", "5198"},
          {"1984-01-05", "24", "23", "23.25", "5000"}}}},
       {"IBM 1984-01-03 23.5 A.TXT:5", "IBM 1984-01-04 23.375 A.TXT:6",
        "IBM 1984-01-05 23.25 B.TXT:6"},
       {}},
      {"other figures: the later capture wins",
       {{"A.TXT",
         "IBM",
         {{"1984-01-03", "24", "23", "23.5", "6214"},
          {"1984-01-04", "24", "23", "23.375", "5198"}}},
        {"B.TXT", "IBM", {{"1984-01-04", "24", "23", "23.25", "5198"}}}},
       {"IBM 1984-01-03 23.5 A.TXT:5", "IBM 1984-01-04 23.25 B.TXT:5"},
       {"IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept"}},
      {"three captures of a day: each later one against the one kept",
       {{"A.TXT", "IBM", {{"1984-01-04", "24", "23", "23.375", "5198"}}},
        {"B.TXT", "IBM", {{"1984-01-04", "24", "23", "23.25", "5198"}}},
        {"C.TXT", "IBM", {{"1984-01-04", "24", "23", "23.25", "5198"}}},
        {"D.TXT", "IBM", {{"1984-01-04", "24", "23", "23.375", "5198"}}}},
       {"IBM 1984-01-04 23.375 D.TXT:5"},
       {"IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept",
        "IBM 1984-01-04: close 23.375 in D.TXT, 23.25 in B.TXT; D.TXT kept"}},
      {"a day twice in one capture: its later line, then the rule between captures",
       {{"A.TXT", "IBM", {{"1984-01-04", "24", "23", "23.375", "5198"}}},
        {"B.TXT",
         "IBM",
         {{"1984-01-04", "24", "23", "23.375", "5198"},
          {"1984-01-05", "24", "23", "23", "5000"},
          {"1984-01-04", "24", "23", "23.25", "5198"}}}},
       {"IBM 1984-01-04 23.25 B.TXT:7", "IBM 1984-01-05 23 B.TXT:6"},
       {"IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept"}},
      {"symbols in byte order, each in date order, whatever the order given",
       {{"Q.TXT",
         "QVX",
         {{"1984-01-04", "2", "1", "1.5", "10"}, {"1984-01-03", "2", "1", "1", "10"}}},
        {"i.TXT", "ibm", {{"1984-01-03", "2", "1", "7", "10"}}},
        {"I.TXT",
         "IBM",
         {{"1985-01-02", "2", "1", "9", "10"}, {"1984-12-31", "2", "1", "8", "10"}}},
        {"A.TXT", "AAPL", {{"1984-01-03", "2", "1", "3", "10"}}}},
       {"AAPL 1984-01-03 3 A.TXT:5", "IBM 1984-12-31 8 I.TXT:6", "IBM 1985-01-02 9 I.TXT:5",
        "QVX 1984-01-03 1 Q.TXT:6", "QVX 1984-01-04 1.5 Q.TXT:5", "ibm 1984-01-03 7 i.TXT:5"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string failure;
    std::unique_ptr<QuoteHistory> history = QuoteHistory::make(failure);
    ASSERT_TRUE(history) << failure;
    for (const Given& given : c.captures) {
      CaptureDays capture = captureOf(named(given.source, given.symbol), given.days);
      EXPECT_TRUE(history->add(capture)) << history->failure();
    }
    const Read read = readOf(*history);
    EXPECT_EQ(read.rows, c.rows);
    EXPECT_EQ(read.disagreements, c.disagreements);
    // A second read gives the same.
    const Read again = readOf(*history);
    EXPECT_EQ(again.rows, read.rows);
    EXPECT_EQ(again.disagreements, read.disagreements);
  }
}

// A capture without days is still a valid one to add, and reading a history that holds nothing
// else succeeds.
TEST(QuoteHistory, AnEmptyHistoryGivesNoRow) {
  std::string failure;
  std::unique_ptr<QuoteHistory> history = QuoteHistory::make(failure);
  ASSERT_TRUE(history) << failure;
  CaptureDays none = captureOf(named("E.TXT", "IBM"), {});
  EXPECT_TRUE(history->add(none));
  EXPECT_EQ(readOf(*history).rows, std::vector<std::string>{});
}

TEST(QuoteHistory, ItsDaysWaitInTheTemporaryFolderUnderNoName) {
  TemporaryFolder tmp;
  HistoryTuning small;
  // 200 captures of 200 days are 40000 days; 64 KiB would leave under two bytes for each, so the
  // runs must spill to the file.
  small.memoryKib = 64;
  std::string failure;
  std::unique_ptr<QuoteHistory> history = QuoteHistory::make(failure, small);
  ASSERT_TRUE(history) << failure;
  long rows = 0;
  for (CaptureDays& capture : manyCaptures(200, 200)) ASSERT_TRUE(history->add(capture));
  EXPECT_TRUE(holdsFileIn(::getpid(), tmp.root()));
  std::string last;
  bool ordered = true;
  EXPECT_TRUE(history->read(
      [&](const HistoryRow& row) {
        // The captures of a symbol have days of their own years: none of
        // their days is in another, so every row of every capture is there.
        const std::string key = std::string(row.symbol) + " " + isoDate(row.date);
        // Strictly less, so a repeated day fails as well as one out of order. ISO dates sort as
        // text, and one flag stands for all 40000 rows.
        ordered = ordered && last < key;
        last = key;
        // The sorter's runs are there too while the rows are read.
        if (rows++ == 0) {
          EXPECT_TRUE(holdsFileIn(::getpid(), tmp.root()));
        }
      },
      nullptr));
  EXPECT_TRUE(ordered);
  EXPECT_EQ(rows, 200 * 200);
  EXPECT_EQ(history->dayCount(), 200 * 200);
  // The process holds a file here, yet the folder lists none: the file is open but has no name.
  EXPECT_TRUE(std::filesystem::is_empty(tmp.root()));
  history.reset();
  // Destroying the history closes the file, which was the last thing keeping it.
  EXPECT_FALSE(holdsFileIn(::getpid(), tmp.root()));
}

TEST(QuoteHistory, AFullTemporaryFolderIsOneFailureNamingIt) {
  TemporaryFolder tmp;
  // Declared before the history, so it is destroyed after it, once the history's file is closed.
  const SmallFileSystem small(tmp.root() / "small");
  if (!small.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here (root only)";
  ::setenv("TMPDIR", small.folder().c_str(), 1);
  HistoryTuning tuning;
  tuning.memoryKib = 64;
  std::string failure;
  // The temporary folder is chosen during this call, so TMPDIR points to the small file system
  // only around it. The failure expected below still names that folder, though TMPDIR has changed
  // by then.
  std::unique_ptr<QuoteHistory> history = QuoteHistory::make(failure, tuning);
  ::setenv("TMPDIR", tmp.root().c_str(), 1);
  ASSERT_TRUE(history) << failure;
  bool added = true;
  // Once an add fails, the && skips the remaining ones.
  for (CaptureDays& capture : manyCaptures(100, 200)) added = added && history->add(capture);
  EXPECT_FALSE(added);
  EXPECT_EQ(history->failure(), small.folder().string() + ": No space left on device");
  // A failed history refuses to be read, rather than giving part of its days as if they were the
  // whole.
  EXPECT_FALSE(history->read([](const HistoryRow&) {}, nullptr));
}

}  // namespace
}  // namespace converter
