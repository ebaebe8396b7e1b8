#include "runtime/command_line.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "runtime/system.h"
#include "runtime/testing/memory_folders.h"
#include "runtime/version.h"

namespace runtime {
namespace {

// The options of a made-up program, with a long-only option that takes a
// value, a lettered one, flags, two names that share a prefix, and one whose
// value may be left out.
constexpr OptionRule kOptions[] = {
    {"format", 0, true}, {"output", 'o', true}, {"quiet", 'q'},
    {"fold-high"},       {"fold-low"},          {"symbol", 0, false, true},
};

std::string shown(const std::variant<Arguments, ArgumentRefusal>& read) {
  if (const auto* refusal = std::get_if<ArgumentRefusal>(&read)) return "refused: " + refusal->line;
  std::string text;
  for (const auto& option : std::get<Arguments>(read).options) {
    // An empty value given shows as "".
    const bool givenEmpty = option.valued && option.value.empty();
    text += "[" + std::string(option.name) + "=" + (givenEmpty ? "\"\"" : option.value) + "]";
  }
  for (const auto& operand : std::get<Arguments>(read).operands) text += " " + operand;
  return text;
}

TEST(CommandLine, ArgumentsAreReadByTheUsualRules) {
  const struct {
    std::vector<std::string> arguments;
    std::string expected;
  } cases[] = {
      // Values after "=", in the next argument, or glued to the letter.
      {{"--format=csv", "a"}, "[format=csv] a"},
      {{"--format", "csv", "a"}, "[format=csv] a"},
      {{"-oX.DIF", "a"}, "[output=X.DIF] a"},
      {{"-o", "X.DIF", "a"}, "[output=X.DIF] a"},
      {{"--output=X", "a"}, "[output=X] a"},
      {{"-qoX", "a"}, "[quiet=][output=X] a"},
      // A prefix that names one option; options after the operands.
      {{"--form", "csv", "a"}, "[format=csv] a"},
      {{"a", "--qu", "b"}, "[quiet=] a b"},
      // "--" ends the options; "-" is an operand; a value may look like an option.
      {{"--", "--help", "-q"}, " --help -q"},
      {{"-", "-q"}, "[quiet=] -"},
      {{"-o", "--help", "a"}, "[output=--help] a"},
      // A value that may be left out comes only after "=".
      {{"--symbol", "a"}, "[symbol=] a"},
      {{"--symbol=IBM", "a"}, "[symbol=IBM] a"},
      {{"--sym=IBM", "a"}, "[symbol=IBM] a"},
      {{"--symbol", "IBM", "a"}, "[symbol=] IBM a"},
      {{"--symbol=", "a"}, "[symbol=\"\"] a"},
      // Refusals.
      {{"--bogus"}, "refused: prog: unknown option --bogus; prog --help lists the options\n"},
      {{"-x"}, "refused: prog: unknown option -x; prog --help lists the options\n"},
      {{"--fold"}, "refused: prog: option --fold is ambiguous (--fold-high, --fold-low)\n"},
      {{"-o"}, "refused: prog: option -o needs a value\n"},
      {{"a", "--format"}, "refused: prog: option --format needs a value\n"},
      {{"--quiet=yes"}, "refused: prog: option --quiet takes no value\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    EXPECT_EQ(shown(readArguments(c.arguments, kOptions, "prog")), c.expected);
    // A second reading starts afresh.
    EXPECT_EQ(shown(readArguments(c.arguments, kOptions, "prog")), c.expected);
  }
}

TEST(CommandLine, VersionLineCarriesTheProjectRelease) {
  EXPECT_EQ(kVersion, "2.0.0");
  EXPECT_EQ(versionLine("filter"), "filter 2.0.0\n");
}

TEST(CommandLine, InvokedNameDropsTheFolder) {
  char path[] = "/usr/local/bin/tallyverse";
  char argument[] = "x";
  char* argv[] = {path, argument, nullptr};
  EXPECT_EQ(invokedNameOf(2, argv), "tallyverse");
  EXPECT_EQ(invokedNameOf(0, argv), "program");
}

TEST(CommandLineHost, AWaitForAKeyEndsAtATerminatingSignal) {
  // No key ever comes to a run from the command line; a wait for one sleeps
  // until a signal ends the run.
  CommandLineHost host;
  testing::MemoryFolders folders;
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGTERM);
  });
  int signal = 0;
  try {
    host.run(folders, [](System& system) { system.console().waitKey(); });
  } catch (const Interrupted& interrupted) {
    signal = interrupted.signal;
  }
  signaller.join();
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_EQ(host.pendingSignal(), SIGTERM);
}

// Polls of a run from the command line see a terminating signal too: they
// take "no key" from the word the signal raises, with no system call while it
// stays down, and the copy that polls between bytes ends at the next poll.
TEST(CommandLineHost, PollsSeeATerminatingSignalAtTheNextPoll) {
  CommandLineHost host;
  testing::MemoryFolders folders;
  long pollsAfterTheSignal = -1;
  int signal = 0;
  try {
    host.run(folders, [&](System& system) {
      Console& console = system.console();
      for (int i = 0; i < 100000; ++i) ASSERT_EQ(console.pollKey(), "");
      ::kill(::getpid(), SIGINT);
      for (pollsAfterTheSignal = 0; pollsAfterTheSignal < 1000000; ++pollsAfterTheSignal) {
        console.pollKey();
      }
    });
  } catch (const Interrupted& interrupted) {
    signal = interrupted.signal;
  }
  EXPECT_EQ(signal, SIGINT);
  EXPECT_EQ(pollsAfterTheSignal, 0);
}

}  // namespace
}  // namespace runtime
