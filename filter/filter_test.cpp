// The whole filter on the in-memory terminal and disk (the test host).
#include "filter/filter.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "runtime/system.h"
#include "runtime/testing/test_host.h"

namespace filter {
namespace {

using runtime::testing::TestHost;

std::string bytes(std::initializer_list<int> codes) {
  std::string text;
  for (int code : codes) text.push_back(static_cast<char>(code));
  return text;
}

// What a sequential file holds on disk: the content and its end mark, in
// whole records of 128 bytes. The rest of the last record is what the record
// buffer still holds from the record before (zeros in a file of one record).
std::string onDisk(const std::string& written) {
  std::string file = written + bytes({26});
  const std::size_t lastStart = (file.size() - 1) / 128 * 128;
  const std::size_t used = file.size() - lastStart;
  if (lastStart == 0) {
    file.resize(128, '\0');
  } else if (used < 128) {
    file += file.substr(lastStart - 128 + used, 128 - used);
  }
  return file;
}

std::string yesNo(bool answer) {
  return answer ? "y" : "n";
}

// The keys that answer the questions with these options.
std::string answersFor(const FilterOptions& o) {
  std::string keys = yesNo(o.filterControl) + yesNo(o.toUpper) + yesNo(o.foldHigh);
  if (!o.foldHigh) keys += yesNo(o.truncateHigh);
  keys += yesNo(o.expandCr);
  if (!o.expandCr) keys += yesNo(o.compressCrLf);
  return keys + yesNo(o.display);
}

// The terminal of a TestHost with keys that arrive at a given keyboard poll:
// the copy loop polls once per written pass (waits for keys are not polls),
// so "a space pressed during the third pass" is the space arriving at the
// fourth poll. It also counts the polls.
class PollScriptTerminal final : public runtime::platform::Terminal {
 public:
  explicit PollScriptTerminal(runtime::testing::FakeTerminal& inner) : inner_(inner) {}

  std::map<int, std::string> keysAtPoll;  // poll number (from 1) -> bytes typed
  std::map<int, int> signalsAtPoll;       // poll number -> a signal that comes with it
  int polls = 0;

  void write(std::string_view text) override { inner_.write(text); }
  std::string read(std::optional<std::chrono::nanoseconds> timeout) override {
    if (timeout && *timeout == std::chrono::nanoseconds{0}) {
      ++polls;
      if (auto at = keysAtPoll.find(polls); at != keysAtPoll.end()) inner_.type(at->second);
      // Due at once: the console, which looked for a signal just before this
      // read, notices it at its next operation.
      if (auto at = signalsAtPoll.find(polls); at != signalsAtPoll.end()) {
        inner_.interruptAt(std::chrono::nanoseconds{0}, at->second);
      }
    }
    return inner_.read(timeout);
  }
  runtime::platform::TerminalSize size() override { return inner_.size(); }
  int pendingSignal() override { return inner_.pendingSignal(); }
  // Always "read to find out", so that every poll reaches read() and counts.
  bool inputMayBePending() override { return true; }
  runtime::platform::PollBudget takePollBudget() override { return {}; }

 private:
  runtime::testing::FakeTerminal& inner_;
};

// A TestHost whose keyboard polls are counted and can bring keys.
struct FilterHost {
  // Types the two names and the answers, then what follows (typed ahead).
  void typeDialogue(std::string_view source, std::string_view output, const FilterOptions& options,
                    std::string_view after = "") {
    t.type(std::string(source) + TestHost::kEnter + std::string(output) + TestHost::kEnter +
           answersFor(options) + std::string(after));
  }
  int run(const runtime::ProgramBody& body = filter::run) {
    return runtime::runProgram(host, body);
  }
  // All 25 rows, trailing blanks removed, one line each.
  std::string screenText() const {
    std::string text;
    for (int row = 1; row <= runtime::kRows; ++row) text += t.rowTrimmed(row) + "\n";
    return text;
  }

  TestHost t;
  PollScriptTerminal terminal{t.terminal};
  runtime::platform::Host host{terminal, t.clock, t.folders};
};

TEST(FilterProgram, WorkedDialoguesShowTheirRowsAndSetTheirOptions) {
  struct Row {
    const char* name;
    std::string keys;               // at the questions
    std::vector<std::string> rows;  // rows 6 on
    FilterOptions expected;
  };
  const Row rows[] = {
      {"n y Y n y N",
       "nyYnyN",
       {"Filter control chars [Y or N]N", "Convert all lower case to upper case [Y or N]Y",
        "Convert values greater than 127 to less than 128 [Y or N]Y",
        "Expand <CR> to <CR><LF> [Y or N]N", "Compress <CR><LF> to <CR> [Y or N]Y",
        "Display file during translate  [Y or N]N"},
       {.toUpper = true, .foldHigh = true, .compressCrLf = true}},
      // Ignored keys between the answers (x, Enter, space, a digit, arrows,
      // a function key) leave the rows as they are.
      {"Y x N N Y y Y",
       "Yx\r 5" + TestHost::kUp + "NNY" + TestHost::kF1 + TestHost::kLeft + "yY",
       {"Filter control chars [Y or N]Y", "Convert all lower case to upper case [Y or N]N",
        "Convert values greater than 127 to less than 128 [Y or N]N",
        "Truncate values greater than 127 [Y or N]Y", "Expand <CR> to <CR><LF> [Y or N]Y",
        "Display file during translate  [Y or N]Y"},
       {.filterControl = true, .truncateHigh = true, .expandCr = true, .display = true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FilterHost f;
    f.t.makeDrive('A');
    f.t.writeFile("IN.TXT", "x");
    f.t.type("  in.txt  " + TestHost::kEnter + "A:OUT.TXT" + TestHost::kEnter + row.keys);
    FilterProgram program;
    int cursorRow = 0;
    int cursorColumn = 0;
    const int status = f.run([&](runtime::System& system) {
      program = runDialogue(system);
      cursorRow = system.console().screen().cursorRow();
      cursorColumn = system.console().screen().cursorColumn();
      system.endProgram();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(f.t.rowTrimmed(1), "Filter for text files.");
    EXPECT_EQ(f.t.rowTrimmed(2), "Press space to close files and end");
    EXPECT_EQ(f.t.rowTrimmed(3), "");
    // The typing starts at column 25, blanks and all; the name is taken
    // without them, in the case typed.
    EXPECT_EQ(f.t.rowTrimmed(4), "Enter source filename ?   in.txt");
    EXPECT_EQ(f.t.rowTrimmed(5), "Enter output filename ? A:OUT.TXT");
    for (std::size_t i = 0; i < row.rows.size(); ++i) {
      EXPECT_EQ(f.t.rowTrimmed(static_cast<int>(6 + i)), row.rows[i]);
    }
    EXPECT_EQ(f.t.rowTrimmed(12), "");
    EXPECT_EQ(cursorRow, 12);
    EXPECT_EQ(cursorColumn, 1);
    EXPECT_EQ(program.names.sourceName, "in.txt");
    EXPECT_EQ(program.names.outputName, "A:OUT.TXT");
    EXPECT_EQ(program.options, row.expected);
    EXPECT_EQ(program.copy.position, 0);
    // The questions wait for keys; they never poll.
    EXPECT_EQ(f.terminal.polls, 0);
  }
}

TEST(FilterProgram, AllSevenQuestionsFillRowsSixToTwelve) {
  FilterHost f;
  f.t.writeFile("IN.TXT", bytes({26}));
  f.typeDialogue("IN.TXT", "OUT.TXT", {});
  EXPECT_EQ(f.run(), 0);
  EXPECT_EQ(f.t.rowTrimmed(9), "Truncate values greater than 127 [Y or N]N");
  EXPECT_EQ(f.t.rowTrimmed(11), "Compress <CR><LF> to <CR> [Y or N]N");
  EXPECT_EQ(f.t.rowTrimmed(12), "Display file during translate  [Y or N]N");
  // Nothing more is shown: the end leaves the rows below empty.
  for (int row = 13; row <= runtime::kRows; ++row) EXPECT_EQ(f.t.rowTrimmed(row), "") << row;
}

TEST(FilterProgram, WorkedTranslationsOnDisk) {
  struct Row {
    const char* name;
    FilterOptions options;
    std::string source;
    std::string written;  // before the end mark of the close
    int polls;            // one per written pass, plus the one that stops
  };
  const Row rows[] = {
      {"filterControl toUpper compressCrLf",
       {.filterControl = true, .toUpper = true, .compressCrLf = true},
       bytes({97, 98, 13, 10, 99, 9, 100, 26}),
       bytes({65, 66, 13, 67, 68, 26}),
       7},
      {"expandCr",
       {.expandCr = true},
       bytes({120, 13, 121, 13, 10, 26}),
       bytes({120, 13, 10, 121, 13, 10, 26}),
       7},
      {"foldHigh toUpper",
       {.toUpper = true, .foldHigh = true},
       bytes({225, 193, 154, 66, 26}),
       bytes({65, 65, 26}),
       4},
      {"truncateHigh filterControl",
       {.filterControl = true, .truncateHigh = true},
       bytes({97, 233, 0, 98, 27, 26}),
       bytes({97, 98, 27, 26}),
       5},
      // A first byte of 26: exactly one pass.
      {"none", {}, bytes({26, 104, 105}), bytes({26}), 2},
      // A run of dropped bytes polls nothing.
      {"dropped run",
       {.filterControl = true},
       bytes({97, 1, 2, 3, 4, 5, 98, 26}),
       bytes({97, 98, 26}),
       4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FilterHost f;
    f.t.makeDrive('B');
    f.t.writeFile("B/SOURCE.TXT", row.source);
    f.typeDialogue("B:SOURCE.TXT", "b:result.txt", row.options);
    EXPECT_EQ(f.run(), 0);
    // A new file is made under the upper-case name, on the drive named.
    EXPECT_EQ(f.t.readFile("B/RESULT.TXT"), onDisk(row.written));
    EXPECT_EQ(f.t.readFile("B/SOURCE.TXT"), row.source);
    EXPECT_EQ(f.terminal.polls, row.polls);
  }
}

// The terminal of a TestHost that hands out answers in advance while its
// script has nothing due, as a real terminal does while nothing is typed, so
// that the copy makes its runs of passes.
class AnswersAheadTerminal final : public runtime::platform::Terminal {
 public:
  explicit AnswersAheadTerminal(runtime::testing::FakeTerminal& inner) : inner_(inner) {}
  void write(std::string_view text) override { inner_.write(text); }
  std::string read(std::optional<std::chrono::nanoseconds> timeout) override {
    return inner_.read(timeout);
  }
  runtime::platform::TerminalSize size() override { return inner_.size(); }
  int pendingSignal() override { return inner_.pendingSignal(); }
  bool inputMayBePending() override { return inner_.inputMayBePending(); }
  runtime::platform::PollBudget takePollBudget() override {
    if (inner_.inputMayBePending()) return {};
    ++taken;
    return {&never_, 1000000};
  }
  int taken = 0;

 private:
  runtime::testing::FakeTerminal& inner_;
  runtime::platform::RaisedWord never_ = 0;
};

// Runs of passes, on a terminal that hands out answers in advance, write
// what the passes one by one write, to the byte, and fail as they do when
// the disk fills (at the record that does not fit, with the same report).
TEST(FilterProgram, RunsOfPassesWriteWhatPassesOneByOneWrite) {
  std::string source;
  for (int i = 0; i < 3000; ++i) {
    const int codes[] = {'a', 'b', 'Z', 13, 10, 13, 1, 9, 200, 225, 138, 13};
    source.push_back(static_cast<char>(codes[i * 7 % 12]));
  }
  source.push_back(26);
  const FilterOptions optionSets[] = {
      {},
      {.toUpper = true},
      {.filterControl = true, .toUpper = true, .compressCrLf = true},
      {.filterControl = true, .foldHigh = true, .expandCr = true},
      {.truncateHigh = true, .expandCr = true},
  };
  for (const FilterOptions& options : optionSets) {
    for (const std::optional<std::size_t> quota : {std::optional<std::size_t>{}, {1000}}) {
      SCOPED_TRACE(std::to_string(&options - optionSets) + (quota ? ", disk full" : ""));
      const auto copy = [&](bool quiet) {
        FilterHost f;
        f.t.makeDrive('B');
        f.t.writeFile("B/IN.TXT", source);
        f.t.folders.setQuota('B', quota ? std::optional(*quota + source.size()) : std::nullopt);
        f.typeDialogue("B:IN.TXT", "B:OUT.TXT", options);
        AnswersAheadTerminal terminal(f.t.terminal);
        runtime::platform::Host host{terminal, f.t.clock, f.t.folders};
        const int status = quiet ? runtime::runProgram(host, filter::run) : f.run();
        if (quiet) {
          EXPECT_GT(terminal.taken, 0);
        }
        return std::tuple(status, f.t.readFile("B/OUT.TXT"), f.screenText());
      };
      const auto [status, written, screen] = copy(false);
      EXPECT_EQ(status, quota ? 1 : 0);
      EXPECT_EQ(copy(true), std::tuple(status, written, screen));
    }
  }
}

TEST(FilterProgram, SpaceTypedAheadLeavesOnlyTheEndMark) {
  FilterHost f;
  f.t.writeFile("IN.TXT", "abc");
  f.typeDialogue("IN.TXT", "OUT.TXT", {}, " ");
  EXPECT_EQ(f.run(), 0);
  // One record: the end mark and 127 zeros.
  EXPECT_EQ(f.t.readFile("OUT.TXT"), bytes({26}) + std::string(127, '\0'));
  EXPECT_EQ(f.terminal.polls, 1);
}

TEST(FilterProgram, KeysDuringTheCopy) {
  struct Row {
    const char* name;
    std::string typedAhead;
    std::map<int, std::string> keysAtPoll;
    std::string written;
  };
  const std::string source = "abcdefgh" + bytes({26});
  const Row rows[] = {
      // Typed ahead, other keys are taken one per pass; the space after them
      // ends the copy at the fourth poll.
      {"other keys one per pass", "x\r" + TestHost::kUp + " ", {}, "abc"},
      // Pressed while the third pass runs: the copy ends at the next test.
      {"space during the copy", "", {{4, " "}}, "abc"},
      {"keys then space during the copy", "", {{2, "q"}, {5, "z "}}, "abcde"},
      // A space that comes once the end mark is copied changes nothing.
      {"space after the end", "", {{10, " "}}, source},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FilterHost f;
    f.t.writeFile("IN.TXT", source);
    f.typeDialogue("IN.TXT", "OUT.TXT", {}, row.typedAhead);
    f.terminal.keysAtPoll = row.keysAtPoll;
    EXPECT_EQ(f.run(), 0);
    EXPECT_EQ(f.t.readFile("OUT.TXT"), onDisk(row.written));
  }
}

TEST(FilterProgram, PastTheEndTheSourceReadsAsZeros) {
  FilterHost f;
  f.t.writeFile("IN.TXT", "ab");
  f.typeDialogue("IN.TXT", "OUT.TXT", {});
  f.terminal.keysAtPoll[5] = " ";
  EXPECT_EQ(f.run(), 0);
  EXPECT_EQ(f.t.readFile("OUT.TXT"), onDisk(bytes({97, 98, 0, 0})));
}

TEST(FilterProgram, PositionLimitEndsWithIllegalFunctionCall) {
  struct Row {
    const char* name;
    FilterOptions options;
    std::string source;
    std::string written;
    int polls;
  };
  std::string longRun(100, 'a');
  longRun.resize(32767, '\0');
  const Row rows[] = {
      // No code 26 and every 0 past the end dropped: the reads run on, with
      // no poll, until the position count is spent.
      {"dropped zeros", {.filterControl = true}, "ab", "ab", 3},
      // Written zeros run to the limit too when no space comes.
      {"written zeros", {}, std::string(100, 'a'), longRun, 32768},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FilterHost f;
    f.t.writeFile("IN.TXT", row.source);
    f.typeDialogue("IN.TXT", "OUT.TXT", row.options);
    EXPECT_EQ(f.run(), 1);
    // The output keeps what was written, closed with its end mark.
    EXPECT_EQ(f.t.readFile("OUT.TXT"), onDisk(row.written));
    EXPECT_EQ(f.t.rowTrimmed(14), "Illegal function call while copying");
    EXPECT_EQ(f.terminal.polls, row.polls);
  }
}

TEST(FilterProgram, EchoClearsOnTwelveRingsOnSevenAndBreaksOnceForAnExpandedCr) {
  FilterHost f;
  f.t.writeFile("IN.TXT",
                "abc" + bytes({12}) + "de" + bytes({7}) + "f" + bytes({13}) + "gh" + bytes({26}));
  f.typeDialogue("IN.TXT", "OUT.TXT", {.expandCr = true, .display = true});
  EXPECT_EQ(f.run(), 0);
  // The copy is written as it came, with the CR expanded.
  EXPECT_EQ(f.t.readFile("OUT.TXT"), onDisk("abc" + bytes({12}) + "de" + bytes({7}) + "f" +
                                            bytes({13, 10}) + "gh" + bytes({26})));
  EXPECT_EQ(f.t.bells(), 1);
  // Code 12 cleared the screen, so what follows it starts at row 1.
  EXPECT_EQ(f.t.rowTrimmed(1), "def");
  // The expanded CR LF is one line break; the end mark shows as its glyph.
  EXPECT_EQ(f.t.rowTrimmed(2), "gh" + bytes({26}));
  EXPECT_EQ(f.screenText(), "def\ngh" + bytes({26}) + std::string(24, '\n'));
}

TEST(FilterProgram, EchoStartsOnTheRowAfterTheLastAnswer) {
  FilterHost f;
  f.t.writeFile("IN.TXT", "one" + bytes({13}) + "two" + bytes({13, 10}) + "three" + bytes({26}));
  f.typeDialogue("IN.TXT", "OUT.TXT", {.expandCr = true, .display = true});
  EXPECT_EQ(f.run(), 0);
  EXPECT_EQ(f.t.rowTrimmed(11), "Display file during translate  [Y or N]Y");
  EXPECT_EQ(f.t.rowTrimmed(12), "one");
  EXPECT_EQ(f.t.rowTrimmed(13), "two");
  // The source's own CR and LF are two passes, each a new row on the screen.
  EXPECT_EQ(f.t.rowTrimmed(14), "");
  EXPECT_EQ(f.t.rowTrimmed(15), "three" + bytes({26}));
}

TEST(FilterProgram, WithoutDisplayNothingIsEchoed) {
  FilterHost f;
  f.t.writeFile("IN.TXT", "abc" + bytes({12, 7}) + "def" + bytes({26}));
  f.typeDialogue("IN.TXT", "OUT.TXT", {});
  EXPECT_EQ(f.run(), 0);
  EXPECT_EQ(f.t.bells(), 0);
  EXPECT_EQ(f.t.rowTrimmed(1), "Filter for text files.");
  EXPECT_EQ(f.t.rowTrimmed(13), "");
  EXPECT_EQ(f.t.readFile("OUT.TXT"), onDisk("abc" + bytes({12, 7}) + "def" + bytes({26})));
}

TEST(FilterProgram, MissingSourceEndsBeforeTheOutputPrompt) {
  const char* names[] = {"NOTHERE.TXT", "", "A:IN.TXT"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    FilterHost f;
    f.t.makeDrive('A');
    f.t.writeFile("IN.TXT", "here, but not on drive A");
    f.t.type(std::string(name) + TestHost::kEnter + "OUT.TXT" + TestHost::kEnter);
    EXPECT_EQ(f.run(), 1);
    const std::string screen = f.screenText();
    EXPECT_EQ(f.t.rowTrimmed(6), "File not found while looking for the source file") << screen;
    EXPECT_EQ(screen.find("Enter output filename"), std::string::npos) << screen;
    // Nothing was made: the drives hold what the test put there.
    EXPECT_EQ(f.t.folders.fileNames(runtime::platform::kNoDrive),
              std::vector<std::string>{"IN.TXT"});
    EXPECT_EQ(f.t.folders.fileNames('A'), std::vector<std::string>{});
  }
}

TEST(FilterProgram, ExistingOutputIsReplaced) {
  FilterHost f;
  // Two records of new content replace three of old: nothing of the old
  // file is left, not even in the tail of the last record.
  std::string fresh;
  for (int i = 0; i < 200; ++i) fresh.push_back(static_cast<char>('a' + i % 26));
  fresh.push_back(26);
  f.t.writeFile("IN.TXT", fresh);
  f.t.writeFile("OUT.TXT", std::string(300, 'z'));
  f.typeDialogue("IN.TXT", "out.txt", {.toUpper = true});
  EXPECT_EQ(f.run(), 0);
  std::string upper = fresh;
  for (char& c : upper) c = static_cast<char>(foldUpper(static_cast<std::uint8_t>(c)));
  EXPECT_EQ(f.t.readFile("OUT.TXT"), onDisk(upper));
  EXPECT_EQ(f.t.readFile("OUT.TXT").size(), 256u);
}

TEST(FilterProgram, SameFileAsSourceAndOutputIsAlreadyOpen) {
  struct Row {
    const char* source;
    const char* output;
  };
  const Row rows[] = {
      {"DATA.TXT", "DATA.TXT"},
      {"DATA.TXT", "data.txt"},
      // The name is cut to 8 + 3: a second extension names the same file.
      {"DATA.TXT", "DATA.TXT.BAK"},
      {"A:DATA.TXT", "a:Data.Txt"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.source) + " / " + row.output);
    FilterHost f;
    f.t.makeDrive('A');
    const std::string content = "keep me" + bytes({13, 10, 26});
    f.t.writeFile("DATA.TXT", content);
    f.t.writeFile("A/DATA.TXT", content);
    f.typeDialogue(row.source, row.output, {});
    EXPECT_EQ(f.run(), 1);
    EXPECT_EQ(f.t.rowTrimmed(14), "File already open while opening the output file")
        << f.screenText();
    EXPECT_EQ(f.t.readFile("DATA.TXT"), content);
    EXPECT_EQ(f.t.readFile("A/DATA.TXT"), content);
  }
}

// Ctrl-C, SIGTERM or a hang-up during a pass of the copy takes effect at the
// next console operation, the poll before the next pass: the pass in flight
// writes its byte, the output is closed with what it holds and its end mark,
// and the source is left as it was.
TEST(FilterProgram, ASignalDuringACopyEndsItAtTheNextPoll) {
  std::string source;
  for (int i = 0; i < 1000; ++i) source.push_back(static_cast<char>('a' + i % 26));
  source += bytes({26});
  struct Row {
    const char* name;
    int signal;
    int duringPass;
  };
  const Row rows[] = {
      {"Ctrl-C during the first pass", SIGINT, 1},
      {"SIGTERM in the second record", SIGTERM, 200},
      {"a hang-up during the last pass before the end mark", SIGHUP, 1000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FilterHost f;
    f.t.writeFile("IN.TXT", source);
    f.typeDialogue("IN.TXT", "OUT.TXT", {});
    // Poll k comes before pass k.
    f.terminal.signalsAtPoll[row.duringPass] = row.signal;
    EXPECT_EQ(f.run(), 128 + row.signal);
    EXPECT_EQ(f.t.readFile("OUT.TXT"),
              onDisk(source.substr(0, static_cast<std::size_t>(row.duringPass))));
    EXPECT_EQ(f.t.readFile("IN.TXT"), source);
  }
}

}  // namespace
}  // namespace filter
