#include "filter/copy_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "filter/testing/fake_copy_windows.h"
#include "runtime/errors/errors.h"
#include "runtime/keys/pc_keys.h"

namespace filter {
namespace {

using namespace std::string_literals;

std::string bytes(std::initializer_list<int> codes) {
  std::string text;
  for (int code : codes) text.push_back(static_cast<char>(code));
  return text;
}

struct Case {
  const char* name;
  FilterOptions options;
  std::string source;
  std::string written;  // before the end mark the close adds
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    FakeCopyWindows ports(row.source);
    CopyState state;
    copyLoop(row.options, ports, state);
    EXPECT_EQ(ports.problems, std::vector<std::string>{});
    EXPECT_EQ(ports.output, row.written);
    // One poll before every written pass, and one more that ends the copy.
    EXPECT_EQ(ports.polls, ports.writes + 1);
  }
}

TEST(CopyLoop, WorkedExamplesByteForByte) {
  runCases({
      // The LF after the CR is swallowed and the TAB dropped.
      {"filterControl toUpper compressCrLf",
       {.filterControl = true, .toUpper = true, .compressCrLf = true},
       bytes({97, 98, 13, 10, 99, 9, 100, 26}),
       bytes({65, 66, 13, 67, 68, 26})},
      {"expandCr",
       {.expandCr = true},
       bytes({120, 13, 121, 13, 10, 26}),
       bytes({120, 13, 10, 121, 13, 10, 26})},
      // 154 folds to 26 and ends the copy: 66 and the source's 26 are never read.
      {"foldHigh toUpper",
       {.toUpper = true, .foldHigh = true},
       bytes({225, 193, 154, 66, 26}),
       bytes({65, 65, 26})},
      // 233 is truncated, 0 filtered, ESC passes.
      {"truncateHigh filterControl",
       {.filterControl = true, .truncateHigh = true},
       bytes({97, 233, 0, 98, 27, 26}),
       bytes({97, 98, 27, 26})},
      {"none", {}, bytes({26, 104, 105}), bytes({26})},
  });
}

TEST(CopyLoop, TranslationOrderAndLookAhead) {
  std::string high;
  for (int code = 128; code < 256; ++code) high.push_back(static_cast<char>(code));
  runCases({
      // Upper-casing alone leaves the high half as it is.
      {"toUpper leaves 128-255",
       {.toUpper = true},
       high + "ab" + bytes({26}),
       high + "AB" + bytes({26})},
      // Folding comes before upper-casing: 225 -> 97 -> 65.
      {"fold then upper", {.toUpper = true, .foldHigh = true}, bytes({225, 26}), bytes({65, 26})},
      {"fold without upper", {.foldHigh = true}, bytes({225, 26}), bytes({97, 26})},
      // The control filter sees the folded byte: 129 -> 1 is dropped, 138 -> LF passes.
      {"fold then filter",
       {.filterControl = true, .foldHigh = true},
       bytes({129, 138, 65, 26}),
       bytes({10, 65, 26})},
      // Codes 0-9, 11, 12 and 14-25 are dropped; CR, LF and 26-31 pass.
      {"control range",
       {.filterControl = true},
       bytes({0, 1, 7, 9, 10, 11, 12, 13, 14, 25, 27, 28, 31, 26}),
       bytes({10, 13, 27, 28, 31, 26})},
      // Truncation tests the raw byte, so a high byte never reaches the fold.
      {"truncate before fold",
       {.toUpper = true, .truncateHigh = true},
       bytes({225, 97, 26}),
       bytes({65, 26})},
      // Only one LF after each CR goes; an LF with no CR before it stays.
      {"compress CR LF LF",
       {.compressCrLf = true},
       bytes({13, 10, 10, 65, 10, 26}),
       bytes({13, 10, 65, 10, 26})},
      // LF CR then a letter: the CR gains an LF, the first LF stays.
      {"expand LF CR letter",
       {.expandCr = true},
       bytes({10, 13, 65, 26}),
       bytes({10, 13, 10, 65, 26})},
      // The look-ahead sees the stored byte: a high byte that would fold to LF
      // is not an LF to it.
      {"expand sees raw byte",
       {.foldHigh = true, .expandCr = true},
       bytes({13, 138, 26}),
       bytes({13, 10, 10, 26})},
      {"compress sees raw byte",
       {.foldHigh = true, .compressCrLf = true},
       bytes({13, 138, 26}),
       bytes({13, 10, 26})},
      // A dropped byte after a CR is still what the look-ahead sees.
      {"expand before dropped LF-less byte",
       {.filterControl = true, .expandCr = true},
       bytes({13, 1, 10, 26}),
       bytes({13, 10, 10, 26})},
      // Past the end the look-ahead reads code 0, not LF.
      {"expand at end of source", {.expandCr = true, .display = true}, bytes({26, 0}), bytes({26})},
  });
}

// The table holds steps 2 to 6 for every byte under every option set the
// dialogue can give, each step as the rules state it.
TEST(CopyLoop, PassTableIsStepsTwoToSixForEveryByte) {
  for (int bits = 0; bits < 12; ++bits) {
    FilterOptions options;
    options.filterControl = (bits & 1) != 0;
    options.toUpper = (bits & 2) != 0;
    options.foldHigh = bits / 4 == 1;
    options.truncateHigh = bits / 4 == 2;
    const PassTable table(options);
    for (int raw = 0; raw < 256; ++raw) {
      SCOPED_TRACE("options " + std::to_string(bits) + ", byte " + std::to_string(raw));
      int expected = raw;
      if (options.truncateHigh && raw > 127) expected = PassTable::kDropped;
      if (expected >= 0 && options.foldHigh) expected %= 128;
      if (expected >= 0 && options.toUpper && expected >= 97 && expected <= 122) expected -= 32;
      if (expected >= 0 && options.filterControl && expected < 26 && expected != 13 &&
          expected != 10) {
        expected = PassTable::kDropped;
      }
      EXPECT_EQ(table[static_cast<std::uint8_t>(raw)], expected);
    }
  }
}

TEST(CopyLoop, PastTheEndEveryReadIsCodeZero) {
  // No code 26 and no filter: zeros are written until a space is pressed.
  std::deque<std::string> keys(5, "");
  keys.push_back(" ");
  FakeCopyWindows ports("ab", keys);
  CopyState state;
  copyLoop({.expandCr = true}, ports, state);
  EXPECT_EQ(ports.output, bytes({97, 98, 0, 0, 0}));
  EXPECT_EQ(state.position, 5);
}

TEST(CopyLoop, StopTestPollsOncePerWrittenPassOnly) {
  // Four control bytes between a and b are dropped without a poll between them.
  FakeCopyWindows ports(bytes({97, 1, 2, 3, 4, 98, 26}));
  CopyState state;
  copyLoop({.filterControl = true}, ports, state);
  EXPECT_EQ(ports.output, bytes({97, 98, 26}));
  EXPECT_EQ(ports.polls, 4);
  EXPECT_EQ(ports.reads, 7);
}

TEST(CopyLoop, KeysEndTheCopyOnlyWhenTheyAreASpace) {
  struct Row {
    const char* name;
    std::deque<std::string> keys;  // one taken per poll, in order
    std::string written;
    int polls;
  };
  const std::string source = "abcdef" + bytes({26});
  const Row rows[] = {
      // Typed ahead: the copy ends before the first pass.
      {"space typed ahead", {" "}, "", 1},
      // Other keys go one per pass and change nothing.
      {"other keys one per pass",
       {"x", "\r", runtime::extendedKey(runtime::ScanCode::Up), " "},
       "abc",
       4},
      // A space pressed during the copy ends it after the next written pass.
      {"space during the copy", {"", "", " "}, "ab", 3},
      // A space never read before the end mark: the end mark stops the copy.
      {"space too late", {"", "", "", "", "", "", "", " "}, source, 8},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeCopyWindows ports(source, row.keys);
    CopyState state;
    copyLoop({}, ports, state);
    EXPECT_EQ(ports.output, row.written);
    EXPECT_EQ(ports.polls, row.polls);
  }
}

TEST(CopyLoop, SpaceTypedAheadReadsNothing) {
  FakeCopyWindows ports("abc", {" "});
  CopyState state;
  copyLoop({.display = true}, ports, state);
  EXPECT_EQ(ports.reads, 0);
  EXPECT_TRUE(ports.echoes.empty());
  EXPECT_EQ(state.position, 0);
}

TEST(CopyLoop, EchoShowsEachWrittenCharacterAndCrLfAsOneBreak) {
  FakeCopyWindows ports(bytes({120, 13, 121, 13, 10, 7, 12, 26}));
  CopyState state;
  copyLoop({.expandCr = true, .display = true}, ports, state);
  EXPECT_EQ(ports.output, bytes({120, 13, 10, 121, 13, 10, 7, 12, 26}));
  // The expanded CR shows as its CR alone; the source's own CR and LF are
  // two passes and two echoes. Codes 7 and 12 go to the screen as they are.
  const std::vector<std::string> expected = {"x", "\r", "y", "\r", "\n", "\a", "\f", "\x1a"};
  EXPECT_EQ(ports.echoes, expected);
}

TEST(CopyLoop, NoEchoWithDisplayOff) {
  FakeCopyWindows ports(bytes({120, 7, 12, 26}));
  CopyState state;
  copyLoop({}, ports, state);
  EXPECT_TRUE(ports.echoes.empty());
  EXPECT_EQ(ports.output, bytes({120, 7, 12, 26}));
}

// Runs the loop to its error and returns the code (0 when it ends normally).
int errorOf(const FilterOptions& options, FakeCopyWindows& ports) {
  CopyState state;
  try {
    copyLoop(options, ports, state);
  } catch (const runtime::Error& error) {
    return error.number();
  }
  return 0;
}

TEST(CopyLoop, PositionLimitIsErrorFive) {
  const auto lastIs = [](int code) {
    std::string source(static_cast<std::size_t>(kLastPosition - 1), 'a');
    source.push_back(static_cast<char>(code));
    return source;
  };
  struct Row {
    const char* name;
    FilterOptions options;
    std::string source;
    std::size_t written;  // bytes written before the error
    int polls;
  };
  const Row rows[] = {
      // Without a code 26 the filter drops every 0 past the end: no poll
      // runs again and the reads go on to the limit.
      {"dropped zeros run to the limit", {.filterControl = true}, "", 0, 1},
      {"written bytes run to the limit", {}, std::string(100, 'a'), 32767, 32768},
      // The last readable byte is a CR: its look-ahead would read 32768.
      {"expand look-ahead at the limit", {.expandCr = true}, lastIs(13), 32766, 32767},
      {"compress look-ahead at the limit", {.compressCrLf = true}, lastIs(13), 32766, 32767},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeCopyWindows ports(row.source);
    EXPECT_EQ(errorOf(row.options, ports), 5);
    EXPECT_EQ(ports.output.size(), row.written);
    EXPECT_EQ(ports.polls, row.polls);
    EXPECT_LE(ports.lastRead, kLastPosition);
  }
}

TEST(CopyLoop, LastReadablePositionIsRead) {
  // A code 26 at position 32767 ends the copy normally; a compressed CR LF
  // ending there steps the position to the limit without error.
  std::string endMark(static_cast<std::size_t>(kLastPosition - 1), 'a');
  endMark.push_back(26);
  FakeCopyWindows atEnd(endMark);
  EXPECT_EQ(errorOf({}, atEnd), 0);
  EXPECT_EQ(atEnd.output.size(), static_cast<std::size_t>(kLastPosition));

  std::string pair(static_cast<std::size_t>(kLastPosition - 2), 'a');
  pair += bytes({13, 10});
  FakeCopyWindows compressed(pair);
  EXPECT_EQ(errorOf({.compressCrLf = true}, compressed), 5);
  EXPECT_EQ(compressed.output,
            std::string(static_cast<std::size_t>(kLastPosition - 2), 'a') + "\r");
}

// --- runs of passes ---------------------------------------------------------

// How a copy ended: what was written, where it stopped, the error (0: none)
// and the polls made.
struct Outcome {
  std::string output;
  std::int64_t position = 0;
  std::string workText;
  int error = 0;
  int polls = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend void PrintTo(const Outcome& o, std::ostream* out) {
    *out << o.output.size() << " bytes written, position " << o.position << ", workText "
         << ::testing::PrintToString(o.workText) << ", error " << o.error << ", " << o.polls
         << " polls";
  }
};

Outcome copyWith(const FilterOptions& options, FakeCopyWindows& ports,
                 CopyForm form = CopyForm::Dialogue) {
  CopyState state;
  Outcome outcome;
  try {
    copyLoop(options, ports, state, form);
  } catch (const runtime::Error& error) {
    outcome.error = error.number();
  }
  outcome.output = ports.output;
  outcome.position = state.position;
  outcome.workText = std::string(state.workText.text());
  outcome.polls = ports.polls;
  EXPECT_EQ(ports.problems, std::vector<std::string>{});
  return outcome;
}

// A run of passes does what the passes one by one do: for every option set
// without the echo, over sources full of the bytes the rules treat apart and
// keys at odd moments, the outcome is the same whatever pieces the run is
// handed.
TEST(CopyLoop, RunsOfPassesDoWhatPassesOneByOneDo) {
  std::vector<FilterOptions> optionSets;
  for (int bits = 0; bits < 36; ++bits) {
    FilterOptions o;
    o.filterControl = (bits & 1) != 0;
    o.toUpper = (bits & 2) != 0;
    o.foldHigh = bits / 4 % 3 == 1;
    o.truncateHigh = bits / 4 % 3 == 2;
    o.expandCr = bits / 12 == 1;
    o.compressCrLf = bits / 12 == 2;
    optionSets.push_back(o);
  }
  // Bytes drawn mostly from those with rules of their own.
  std::mt19937 random(1983);
  const auto drawn = [&](std::size_t length, bool endMark) {
    const int special[] = {0, 1, 9, 10, 13, 25, 26, 27, 97, 122, 129, 138, 141, 154, 225, 255};
    std::string text;
    while (text.size() < length) {
      int code = random() % 3 == 0 ? static_cast<int>(random() % 256)
                                   : special[random() % std::size(special)];
      if (code == 26 || code == 154) code = 'x';  // no end of the copy before the end
      text.push_back(static_cast<char>(code));
    }
    if (endMark) text.push_back(26);
    return text;
  };
  struct Source {
    const char* name;
    std::string bytes;
    std::deque<std::string> keys;
  };
  std::deque<std::string> keysLate(40, "");
  keysLate.push_back("x");
  keysLate.insert(keysLate.end(), 25, "");
  keysLate.push_back(" ");
  struct Form {
    CopyForm form;
    std::vector<Source> sources;
  };
  const std::vector<Source> endedByACode26 = {
      {"ended by its code 26", drawn(300, true), {}},
      {"CR LF pairs and runs", bytes({13, 10, 10, 13, 13, 10, 1, 13, 2, 10, 13, 26}), {}},
      {"stopped by a space after other keys", drawn(300, true), keysLate},
      {"a space typed ahead", drawn(20, true), {" "}},
  };
  // A plain copy also ends at the source's physical end, which a dropped
  // byte or a CR's look-ahead may meet.
  std::vector<Source> plainSources = endedByACode26;
  plainSources.push_back({"ended by its end", drawn(300, false), {}});
  plainSources.push_back({"ended by a CR", drawn(50, false) + "\r", {}});
  plainSources.push_back({"ended by a dropped byte", drawn(50, false) + bytes({1, 255}), {}});
  const Form forms[] = {{CopyForm::Dialogue, endedByACode26}, {CopyForm::Plain, plainSources}};
  const WindowShape shapes[] = {
      {"everything at once", 40000, 128, 100000, false},
      {"a byte at a time", 1, 2, 1, false},
      {"small pieces", 3, 3, 2, false},
      {"odd pieces", 7, 5, 4, true},
      {"room too small for a pass", 64, 1, 10, false},
      {"no polls", 64, 128, 0, false},
      {"no source", 0, 128, 10, false},
      {"the word always up", 64, 128, 10, true},
  };
  for (const Form& form : forms) {
    for (const FilterOptions& options : optionSets) {
      for (const Source& source : form.sources) {
        FakeCopyWindows oneByOne(source.bytes, source.keys);
        const Outcome expected = copyWith(options, oneByOne, form.form);
        for (const WindowShape& shape : shapes) {
          SCOPED_TRACE(std::string(source.name) + ", " + shape.name + ", options " +
                       std::to_string(&options - optionSets.data()) +
                       (form.form == CopyForm::Plain ? ", plain" : ", dialogue"));
          FakeCopyWindows runs(source.bytes, source.keys, shape);
          EXPECT_EQ(copyWith(options, runs, form.form), expected);
        }
      }
    }
  }
}

// ... and at the position limit, and past the end of the source, where the
// run's bytes end at the limit.
TEST(CopyLoop, RunsOfPassesMeetThePositionLimitAsPassesDo) {
  std::string lastCr(static_cast<std::size_t>(kLastPosition - 1), 'a');
  lastCr.push_back(13);
  struct Row {
    const char* name;
    FilterOptions options;
    std::string source;
    std::string workText;  // at the error: the last pass's, or the CR whose look-ahead failed
  };
  const Row rows[] = {
      {"written bytes run to the limit", {}, std::string(100, 'a'), "\0"s},
      {"dropped zeros run to the limit", {.filterControl = true}, "ab", "b"},
      {"expand look-ahead at the limit", {.expandCr = true}, lastCr, "\r"},
      {"compress look-ahead at the limit", {.compressCrLf = true}, lastCr, "\r"},
  };
  const WindowShape shapes[] = {
      {"everything at once", 40000, 128, 100000, false},
      {"odd pieces", 7, 5, 4, true},
  };
  for (const Row& row : rows) {
    FakeCopyWindows oneByOne(row.source);
    const Outcome expected = copyWith(row.options, oneByOne);
    EXPECT_EQ(expected.error, 5);
    EXPECT_EQ(expected.workText, row.workText) << row.name;
    for (const WindowShape& shape : shapes) {
      SCOPED_TRACE(std::string(row.name) + ", " + shape.name);
      FakeCopyWindows runs(row.source, {}, shape);
      EXPECT_EQ(copyWith(row.options, runs), expected);
      // Most of the copy was made by runs.
      if (row.options.filterControl) continue;
      EXPECT_GT(runs.runWritten, static_cast<std::size_t>(kLastPosition / 2));
    }
  }
}

// With the echo on, no run is made: every pass shows its byte.
TEST(CopyLoop, NoRunWhileEchoing) {
  FakeCopyWindows ports(bytes({120, 13, 121, 26}), {}, {"everything", 40000, 128, 100000, false});
  CopyState state;
  copyLoop({.expandCr = true, .display = true}, ports, state);
  EXPECT_EQ(ports.runs, 0);
  EXPECT_EQ(ports.output, bytes({120, 13, 10, 121, 26}));
  EXPECT_EQ(ports.echoes.size(), 4u);
}

// A plain copy: to the first code 26 (not written) or the source's end,
// whichever comes first, with no position limit.
TEST(CopyLoop, PlainCopiesToTheSourcesEndAndWritesNoEndMark) {
  const std::string beyondTheLimit(40000, 'q');
  const struct {
    const char* name;
    FilterOptions options;
    std::string source;
    std::string written;
  } rows[] = {
      {"to its code 26", {.toUpper = true}, "ab" + bytes({26}) + "cd", "AB"},
      {"to its end", {.toUpper = true}, "ab\r\n", "AB\r\n"},
      {"empty", {}, "", ""},
      {"only a code 26", {}, bytes({26}), ""},
      {"a fold to 26 ends it as in the dialogue", {.foldHigh = true}, bytes({97, 154, 98}), "a"},
      // Past the end the look-ahead sees no LF.
      {"a last CR expanded", {.expandCr = true}, "a\r", "a\r\n"},
      {"a last CR kept", {.compressCrLf = true}, "a\r", "a\r"},
      {"a last CR LF compressed", {.compressCrLf = true}, "a\r\n", "a\r"},
      // Dropped bytes at the end are taken, and nothing more is read.
      {"dropped to the end", {.filterControl = true}, "ab" + bytes({1, 2, 0}), "ab"},
      {"past the dialogue's limit", {}, beyondTheLimit, beyondTheLimit},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    FakeCopyWindows ports(row.source);
    ports.limit = std::numeric_limits<std::int64_t>::max();
    const Outcome outcome = copyWith(row.options, ports, CopyForm::Plain);
    EXPECT_EQ(outcome.error, 0);
    EXPECT_EQ(outcome.output, row.written);
    EXPECT_LE(ports.lastRead, static_cast<std::int64_t>(row.source.size()) + 1);
  }
}

}  // namespace
}  // namespace filter
