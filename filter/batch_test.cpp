// The filter run from the command line, as a script runs it: the built
// program in a child process with no terminal, on files in a folder of the
// test's own. Its output is compared byte for byte with what the dialogue
// writes on the in-memory terminal for the same source and answers.
#include "filter/batch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter/filter.h"
#include "runtime/testing/child_process.h"
#include "runtime/testing/test_host.h"

namespace filter {
namespace {

using runtime::testing::ChildRun;
using runtime::testing::ChildStart;
using runtime::testing::HostFolder;
using runtime::testing::runChild;
using runtime::testing::TestHost;

std::string yesNo(bool answer) {
  return answer ? "y" : "n";
}

// The dialogue's output file for a source and the answers (display no), and
// its last screen row with text (the report of an error).
struct DialogueResult {
  int status = -1;
  std::string output;
  std::string lastRow;
};

DialogueResult dialogueOf(const std::string& source, const FilterOptions& o) {
  TestHost t;
  t.writeFile("IN.TXT", source);
  std::string keys = "IN.TXT" + TestHost::kEnter + "OUT.TXT" + TestHost::kEnter;
  keys += yesNo(o.filterControl) + yesNo(o.toUpper) + yesNo(o.foldHigh);
  if (!o.foldHigh) keys += yesNo(o.truncateHigh);
  keys += yesNo(o.expandCr);
  if (!o.expandCr) keys += yesNo(o.compressCrLf);
  t.type(keys + "n");
  DialogueResult result;
  result.status = t.run(run);
  result.output = t.readFile("OUT.TXT");
  for (int row = runtime::kRows; row >= 1 && result.lastRow.empty(); --row) {
    result.lastRow = t.rowTrimmed(row);
  }
  return result;
}

std::vector<std::string> wordsFor(const FilterOptions& o) {
  std::vector<std::string> words;
  if (o.filterControl) words.push_back("--drop-controls");
  if (o.toUpper) words.push_back("--upper");
  if (o.foldHigh) words.push_back("--fold-high");
  if (o.truncateHigh) words.push_back("--truncate-high");
  if (o.expandCr) words.push_back("--expand-cr");
  if (o.compressCrLf) words.push_back("--compress-crlf");
  return words;
}

ChildRun runFilter(const HostFolder& folder, std::vector<std::string> words,
                   std::string input = "") {
  ChildStart start;
  start.program = FILTER_PROGRAM;
  start.arguments = std::move(words);
  start.folder = folder.root();
  start.input = std::move(input);
  return runChild(start);
}

// Every byte value, line ends of every kind, lower case and controls, more
// than one record long, and bytes behind the end mark that are never copied.
std::string richSource() {
  std::string source = "Mixed case text\r\nCR alone\rLF alone\nCR CR LF\r\r\nTab\there\r\n";
  for (int code = 0; code < 256; ++code) {
    if (code != 26) source.push_back(static_cast<char>(code));
  }
  source += "\r\n\xe1\xe9 folded \x9a high \x8a\r\n";
  source.push_back('\x1a');
  source += "after the end mark";
  return source;
}

// The answers the dialogue can give: a yes to the first of a pair skips the
// second question.
std::vector<FilterOptions> everyCombination() {
  std::vector<FilterOptions> all;
  for (int bits = 0; bits < 4; ++bits) {
    for (int high = 0; high < 3; ++high) {
      for (int cr = 0; cr < 3; ++cr) {
        FilterOptions o;
        o.filterControl = (bits & 1) != 0;
        o.toUpper = (bits & 2) != 0;
        o.foldHigh = high == 1;
        o.truncateHigh = high == 2;
        o.expandCr = cr == 1;
        o.compressCrLf = cr == 2;
        all.push_back(o);
      }
    }
  }
  return all;
}

TEST(FilterBatch, EveryCombinationOfOptionsWritesTheDialoguesOutput) {
  const std::string source = richSource();
  for (const FilterOptions& options : everyCombination()) {
    const std::vector<std::string> words = wordsFor(options);
    SCOPED_TRACE(::testing::PrintToString(words));
    const DialogueResult dialogue = dialogueOf(source, options);
    ASSERT_EQ(dialogue.status, 0);

    HostFolder folder;
    folder.writeFile("captures/in file.txt", source);
    std::vector<std::string> arguments = words;
    arguments.insert(arguments.end(), {"captures/in file.txt", "out put.txt"});
    const ChildRun run = runFilter(folder, arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.readFile("out put.txt"), dialogue.output);
    EXPECT_EQ(folder.readFile("captures/in file.txt"), source);
    EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"captures", "out put.txt"}));
  }
}

TEST(FilterBatch, StandardInputAndOutput) {
  const std::string source = richSource();
  const DialogueResult dialogue = dialogueOf(source, {.toUpper = true});
  HostFolder folder;
  const ChildRun piped = runFilter(folder, {"--upper", "-", "-"}, source);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, dialogue.output);
  EXPECT_TRUE(folder.namesIn().empty());
}

TEST(FilterBatch, ThePositionLimitKeepsTheDialoguesOutputAndMessage) {
  // No code 26: the copy runs on through the zeros past the end until the
  // position count is spent, as in the dialogue.
  const std::string source = "abc\r\n";
  const FilterOptions options{.toUpper = true};
  const DialogueResult dialogue = dialogueOf(source, options);
  ASSERT_EQ(dialogue.status, 1);
  ASSERT_EQ(dialogue.lastRow, "Illegal function call while copying");

  HostFolder folder;
  folder.writeFile("IN.TXT", source);
  const ChildRun run = runFilter(folder, {"--upper", "IN.TXT", "OUT.TXT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tallyverse-filter: " + dialogue.lastRow + "\n");
  EXPECT_EQ(folder.readFile("OUT.TXT"), dialogue.output);
}

TEST(FilterBatch, FailuresLeaveNoOutputBehind) {
  const struct {
    const char* what;
    std::vector<std::string> words;
    std::optional<long> fileSizeLimit;
    bool unprivileged;
    std::string err;
  } cases[] = {
      {"a missing source",
       {"NOPE.TXT", "OUT.TXT"},
       {},
       false,
       "tallyverse-filter: File not found while looking for the source file\n"},
      {"the output is the source",
       {"--upper", "IN.TXT", "./IN.TXT"},
       {},
       false,
       "tallyverse-filter: ./IN.TXT is the source file itself\n"},
      {"a folder that is not there",
       {"IN.TXT", "nowhere/OUT.TXT"},
       {},
       false,
       "tallyverse-filter: Path not found while opening the output file\n"},
      {"a read-only folder",
       {"IN.TXT", "locked/OUT.TXT"},
       {},
       true,
       "tallyverse-filter: Disk Write Protect while opening the output file\n"},
      {"a full disk", {"IN.TXT", "OUT.TXT"}, 1024, false, "tallyverse-filter: Disk full while copying\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    std::string source(3000, 'x');
    source += '\x1a';
    folder.writeFile("IN.TXT", source);
    std::filesystem::create_directory(folder.root() / "locked");
    std::filesystem::permissions(folder.root(), std::filesystem::perms::all,
                                 std::filesystem::perm_options::add);
    std::filesystem::permissions(folder.root() / "locked",
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    ChildStart start;
    start.program = FILTER_PROGRAM;
    start.arguments = c.words;
    start.folder = folder.root();
    start.fileSizeLimit = c.fileSizeLimit;
    start.unprivileged = c.unprivileged;
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"IN.TXT", "locked"}));
    EXPECT_EQ(folder.readFile("IN.TXT"), source);
  }
}

TEST(FilterBatch, WordsItDoesNotTake) {
  const auto refusal = [](const std::string& word) {
    return "tallyverse-filter: unknown option " + word + "; tallyverse-filter --help lists the options\n";
  };
  const struct {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"--fold-high", "--truncate-high", "IN.TXT", "OUT.TXT"},
       "tallyverse-filter: --fold-high and --truncate-high exclude each other\n"},
      {{"--compress-crlf", "IN.TXT", "OUT.TXT", "--expand-cr"},
       "tallyverse-filter: --expand-cr and --compress-crlf exclude each other\n"},
      {{"--display", "IN.TXT", "OUT.TXT"}, refusal("--display")},
      {{"-u", "IN.TXT", "OUT.TXT"}, refusal("-u")},
      {{"IN.TXT"}, "tallyverse-filter: needs SOURCE and OUTPUT\n"},
      {{"--upper", "IN.TXT", "OUT.TXT", "MORE.TXT"}, "tallyverse-filter: needs SOURCE and OUTPUT\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    HostFolder folder;
    folder.writeFile("IN.TXT", "abc\x1a");
    const ChildRun run = runFilter(folder, c.words);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"IN.TXT"});
  }
}

TEST(FilterBatch, OptionsAreTheAnswers) {
  const struct {
    std::vector<std::string> words;
    FilterOptions options;
    std::string source;
    std::string output;
  } cases[] = {
      {{"a", "b"}, {}, "a", "b"},
      {{"--upper", "--drop-controls", "a", "b"},
       {.filterControl = true, .toUpper = true},
       "a",
       "b"},
      {{"a", "--truncate-high", "b", "--expand-cr"},
       {.truncateHigh = true, .expandCr = true},
       "a",
       "b"},
      {{"--fold-high", "--compress-crlf", "-", "-"},
       {.foldHigh = true, .compressCrLf = true},
       "-",
       "-"},
      {{"--", "--upper", "-x"}, {}, "--upper", "-x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const auto read = readBatchWords(c.words, "tallyverse-filter");
    ASSERT_TRUE(std::holds_alternative<BatchRequest>(read));
    const BatchRequest& request = std::get<BatchRequest>(read);
    EXPECT_EQ(request.options, c.options);
    EXPECT_EQ(request.source, c.source);
    EXPECT_EQ(request.output, c.output);
  }
}

TEST(FilterBatch, InterruptedDuringTheCopyLeavesNoFile) {
  // The source is standard input, which stays open: the copy waits for its
  // next bytes with the temporary output made, until SIGTERM.
  HostFolder folder;
  ChildStart start;
  start.program = FILTER_PROGRAM;
  start.arguments = {"--upper", "-", "OUT.TXT"};
  start.folder = folder.root();
  start.input = "abc";
  start.signal = SIGTERM;
  start.signalWhen = [&folder](const ChildRun& sofar) {
    return runtime::testing::holdsFileIn(sofar.pid, folder.root());
  };
  const ChildRun run = runChild(start);
  EXPECT_EQ(run.status, 143);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(folder.namesIn().empty());
}

}  // namespace
}  // namespace filter
