// The converter's command line as a script sees it: exit status, standard
// output and standard error of the built program, run with no terminal.
#include "converter/command_line.h"
#include "converter/scripted/request.h"

#include <gtest/gtest.h>

#include "converter/scripted/batch.h"
#include "runtime/testing/child_process.h"

namespace converter {
namespace {

using runtime::testing::ChildRun;
using runtime::testing::ChildStart;
using runtime::testing::runChild;

ChildRun runConverter(std::vector<std::string> arguments) {
  ChildStart start;
  start.program = TALLYVERSE_PROGRAM;
  start.arguments = std::move(arguments);
  return runChild(start);
}

TEST(ConverterCommandLine, AnswersAndRefusals) {
  const auto refusal = [](const std::string& argument) {
    return "tallyverse: unknown option " + argument + "; tallyverse --help lists the options\n";
  };
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
    bool errIsStart = false;  // the host's reason for a file follows
  } cases[] = {
      {{"--version"}, 0, "tallyverse 2.0.0\n", ""},
      {{"--help"}, 0, std::string(kUsage), ""},
      {{"-h"}, 0, std::string(kUsage), ""},
      {{"-qh", "QUOTES.TXT"}, 0, std::string(kUsage), ""},
      // An option it does not know is refused, also beside --version.
      {{"--bogus", "--version"}, 2, "", refusal("--bogus")},
      {{"--version", "--help"}, 0, std::string(kUsage), ""},
      {{"--bogus"}, 2, "", refusal("--bogus")},
      {{"-V"}, 2, "", refusal("-V")},
      // After "--" every argument is a FILE, --help too.
      {{"--", "--help"}, 1, "", "tallyverse: --help: ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ChildRun run = runConverter(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    if (c.errIsStart) {
      EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
    } else {
      EXPECT_EQ(run.err, c.err);
    }
  }
}

TEST(ConverterCommandLine, HelpShowsTheDialogueAndTheTwoOptions) {
  for (const char* piece : {"Usage: tallyverse\n", "--help", "--version", "DIF", "--records",
                            "--output-dir", "--quiet", "LF", "xlsx", "--dates=iso", "69-99"}) {
    EXPECT_NE(kUsage.find(piece), std::string_view::npos) << piece;
  }
  // Every option of a scripted run.
  for (const runtime::OptionRule& option : kBatchOptions) {
    EXPECT_NE(kUsage.find("--" + std::string(option.name)), std::string_view::npos) << option.name;
  }
}

TEST(ConverterCommandLine, NoArgumentsStillAsksForATerminal) {
  // Standard input and output are pipes here: the dialogue refuses to start
  // rather than draw on them.
  const ChildRun run = runConverter({});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("tallyverse: needs a terminal")) << run.err;
  // and says how to convert without one.
  EXPECT_TRUE(run.err.ends_with("; to convert from a script, give file names: tallyverse --help\n"))
      << run.err;
}

}  // namespace
}  // namespace converter
