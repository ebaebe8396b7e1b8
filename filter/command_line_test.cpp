// The filter's command line as a script sees it: exit status, standard
// output and standard error of the built program, run with no terminal.
#include "filter/command_line.h"

#include <gtest/gtest.h>

#include "runtime/testing/child_process.h"

namespace filter {
namespace {

using runtime::testing::ChildRun;
using runtime::testing::ChildStart;
using runtime::testing::runChild;

// Each call starts its own child, so no case can lean on what an earlier run left behind.
ChildRun runFilter(std::vector<std::string> arguments) {
  ChildStart start;
  start.program = FILTER_PROGRAM;
  start.arguments = std::move(arguments);
  return runChild(start);
}

TEST(FilterCommandLine, AnswersAndRefusals) {
  // Builds the whole line, newline included, because the loop below compares standard error
  // exactly: a reworded message must change here too.
  const auto refusal = [](const std::string& argument) {
    return "tallyverse-filter: unknown option " + argument +
           "; tallyverse-filter --help lists the options\n";
  };
  // An empty out or err demands silence on that stream. The rows with "in" and "out" first check
  // that help still wins after two file names, with status 0.
  const struct {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--version"}, 0, "tallyverse-filter 2.0.0\n", ""},
      {{"--help"}, 0, std::string(kUsage), ""},
      {{"in", "out", "--help"}, 0, std::string(kUsage), ""},
      {{"-h"}, 0, std::string(kUsage), ""},
      {{"in", "out", "-h"}, 0, std::string(kUsage), ""},
      {{"--bogus"}, 2, "", refusal("--bogus")},
  };
  for (const auto& c : cases) {
    // Rows carry no name, so the trace prints the arguments to tell which one failed.
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const ChildRun run = runFilter(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(FilterCommandLine, NoArgumentsStillAsksForATerminal) {
  const ChildRun run = runFilter({});
  // Status 1 here, against 2 for an unknown option.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  // Only the message's start and end are pinned, leaving its middle free; the text is streamed
  // because a failed EXPECT_TRUE would not show it.
  EXPECT_TRUE(run.err.starts_with("tallyverse-filter: needs a terminal")) << run.err;
  EXPECT_TRUE(run.err.ends_with(
      "; to copy from a script, give SOURCE and OUTPUT: tallyverse-filter --help\n"))
      << run.err;
}

}  // namespace
}  // namespace filter
