// The host's limits degrade a run instead of ending it, and no signal leaves
// anything behind: workers the host will not make, the open-file limit, a
// workbook of many captures, SIGKILL and SIGPIPE in the middle of a run,
// and a workbook refused where standard output is a terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/testing/scripted_children.h"
#include "runtime/testing/child_process.h"

namespace runtime::testing {
namespace {

namespace fs = std::filesystem;

// A folder of `count` captures F001.TXT ..., writable by the user "nobody"
// too; their names, in order.
std::vector<std::string> capturesIn(const HostFolder& folder, int count, int days = 3) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%03d.TXT", i);
    folder.writeFile(name, captureOfDays(days + i % 5));
    names.emplace_back(name);
  }
  fs::permissions(folder.root(), fs::perms::all, fs::perm_options::add);
  return names;
}

std::vector<std::string> withOptions(std::vector<std::string> options,
                                     const std::vector<std::string>& files) {
  options.insert(options.end(), files.begin(), files.end());
  return options;
}

// The folder's files but its FILEs, by name, with their bytes.
std::map<std::string, std::string> outputsIn(const HostFolder& folder) {
  std::map<std::string, std::string> outputs = contentsOf(folder);
  std::erase_if(outputs, [](const auto& entry) { return entry.first.ends_with(".TXT"); });
  return outputs;
}

TEST(LimitsAndSignals, WorkersTheHostWillNotMakeLeaveTheWorkToThoseThereAre) {
  HostFolder expected;
  const std::vector<std::string> files = capturesIn(expected, 40);
  const ChildRun oneAfterAnother =
      runChild(childIn(TALLYVERSE_PROGRAM, withOptions({"-q", "-j1"}, files), expected));
  ASSERT_EQ(oneAfterAnother.status, 0);
  const struct {
    const char* what;
    std::optional<long> processLimit;
    std::optional<long> addressSpaceLimit;
    std::string note;  // its start
  } cases[] = {
      // As "nobody" (as root) with a limit of one process, itself: no thread.
      {"no process to spare", 1, std::nullopt,
       "tallyverse: no worker could be started: Resource temporarily unavailable; one FILE after "
       "another\n"},
      // Room for the program, little for the stacks of its threads.
      {"little memory", std::nullopt, 12L * 1024 * 1024, "tallyverse: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The sanitizers need address space, and a thread of their own at the
    // end (LeakSanitizer), which neither limit leaves them.
    if (underAddressSanitizer()) continue;
    HostFolder folder;
    capturesIn(folder, 40);
    ChildStart start = childIn(TALLYVERSE_PROGRAM, withOptions({"-q", "-j4"}, files), folder);
    start.unprivileged = true;
    start.processLimit = c.processLimit;
    start.addressSpaceLimit = c.addressSpaceLimit;
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.starts_with(c.note)) << run.err;
    // One note at most, then the summary: the work is done all the same.
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    EXPECT_TRUE(run.err.ends_with(oneAfterAnother.err)) << run.err;
    EXPECT_EQ(outputsIn(folder), outputsIn(expected));
  }
}

TEST(LimitsAndSignals, AListingAndAHistoryWithNoWorkerReadOnTheCallingThread) {
  // As "nobody" with a limit of one process: no reader thread can be made,
  // and the captures are read one after another, with the one note.
  if (underAddressSanitizer()) GTEST_SKIP() << "the sanitizers need a thread of their own";
  const std::string note =
      "tallyverse: no worker could be started: Resource temporarily unavailable; one FILE after "
      "another\n";
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-q", "-j4", "--list"},
        {"-q", "-j4", "--history", "--format=csv", "-o", "h.csv"}}) {
    SCOPED_TRACE(options.back());
    HostFolder folder;
    const std::vector<std::string> files = capturesIn(folder, 20);
    ChildStart start = childIn(TALLYVERSE_PROGRAM, withOptions(options, files), folder);
    start.unprivileged = true;
    start.processLimit = 1;
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.starts_with(note)) << run.err;
  }
}

TEST(LimitsAndSignals, TheOpenFileLimitCapsTheJobsAndAWorkbookHoldsFewFiles) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' run-time needs descriptors of its own";
#endif
  // 300 captures of 1 to 5 days: 900 rows.
  const std::string allWell = "tallyverse: 300 files, 900 rows, 0 failed\n";
  const struct {
    const char* what;
    std::vector<std::string> options;
    long openFiles;
    std::string last;  // standard error's last line
  } cases[] = {
      {"DIF files at the default jobs", {"-q"}, 10, allWell},
      {"DIF files, 16 jobs asked", {"-q", "-j16"}, 12, allWell},
      {"CSV files", {"-q", "--format", "csv"}, 10, allWell},
      {"workbooks", {"-q", "--format", "xlsx"}, 16, allWell},
      // One workbook of 300 captures: a descriptor or two for all its sheets.
      {"a merged workbook", {"-q", "--format", "xlsx", "-o", "all.xlsx"}, 16, allWell},
      // Too few for one workbook: each FILE fails with the host's words,
      // and the library says nothing of its own.
      {"workbooks, too few files",
       {"-q", "-j1", "--format", "xlsx"},
       8,
       "tallyverse: 300 files, 0 rows, 300 failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    const std::vector<std::string> files = capturesIn(folder, 300, 1);
    ChildStart start = childIn(TALLYVERSE_PROGRAM, withOptions(c.options, files), folder);
    start.openFileLimit = c.openFiles;
    // Started with its three standard descriptors alone, whatever this
    // process was started with, so that the limit leaves what it says.
    start.inChild = [] {
      for (int fd = 3; fd < 100; ++fd) ::close(fd);
    };
    const ChildRun run = runChild(start);
    EXPECT_TRUE(run.err.ends_with(c.last)) << run.err.substr(0, 400);
    EXPECT_EQ(run.err.find("[ERROR]"), std::string::npos) << run.err.substr(0, 400);
    EXPECT_EQ(run.err.find("Too many open files") != std::string::npos,
              c.last.find(" 0 failed") == std::string::npos);
  }
}

// Killed with SIGKILL at any moment, a run leaves no file of its own: no
// named temporary file in the temporary folder (a workbook's pieces, a long
// DIF's rows), no new output under a name of its own; each output there is
// whole. Long captures, so that their rows go past the budgets to the
// temporary folder while the run is killed.
TEST(LimitsAndSignals, ASigkillLeavesNoFileBehind) {
  for (const char* format : {"xlsx", "dif", "csv"}) {
    for (const int after : {1, 3}) {
      SCOPED_TRACE(std::string(format) + ", killed after line " + std::to_string(after));
      HostFolder folder;
      std::vector<std::string> files;
      for (int i = 1; i <= 8; ++i) {
        const std::string name = "BIG" + std::to_string(i) + ".TXT";
        folder.writeFile(name, captureOfDays(60000));
        files.push_back(name);
      }
      fs::create_directory(folder.root() / "tmp");
      ChildStart start =
          childIn(TALLYVERSE_PROGRAM, withOptions({"-j4", "--format", format}, files), folder);
      start.environment = {{"TMPDIR", (folder.root() / "tmp").string()}};
      start.signal = SIGKILL;
      start.signalWhen = [after](const ChildRun& sofar) {
        return std::count(sofar.err.begin(), sofar.err.end(), '\n') >= after;
      };
      const ChildRun run = runChild(start);
      EXPECT_EQ(run.status, 128 + SIGKILL) << run.err;
      EXPECT_TRUE(folder.namesIn("tmp").empty());
      // Only FILEs and outputs, each output that of its own FILE, whole.
      for (const std::string& name : folder.namesIn()) {
        if (name == "tmp" || name.ends_with(".TXT")) continue;
        const std::string stem = name.substr(0, name.rfind('.'));
        EXPECT_NE(std::find(files.begin(), files.end(), stem + ".TXT"), files.end()) << name;
        HostFolder alone;
        alone.writeFile("BIG.TXT", folder.readFile(stem + ".TXT"));
        const ChildRun one = runChild(
            childIn(TALLYVERSE_PROGRAM, {"--format", format, "-o", name, "BIG.TXT"}, alone));
        ASSERT_EQ(one.status, 0) << one.err;
        EXPECT_EQ(folder.readFile(name), alone.readFile(name)) << name;
      }
    }
  }
}

// A report to a reader that goes away (2>&1 | head -2) ends the run as a
// terminating signal does: status 141, and what one FILE after another
// leaves, the outputs of the first FILEs in order, each whole, and nothing
// of later ones, however many run at once.
TEST(LimitsAndSignals, SigpipeOnTheReportLeavesWhatOneAfterAnotherLeaves) {
  for (const char* jobs : {"-j1", "-j4", "-j16"}) {
    SCOPED_TRACE(jobs);
    HostFolder folder;
    const std::vector<std::string> files = capturesIn(folder, 400);
    ChildStart start = childIn(TALLYVERSE_PROGRAM, withOptions({jobs}, files), folder);
    start.closeErrorWhen = [](const ChildRun& sofar) {
      return std::count(sofar.err.begin(), sofar.err.end(), '\n') >= 2;
    };
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 128 + SIGPIPE);
    const std::vector<std::string> names = folder.namesIn();
    std::size_t outputs = 0;
    for (const std::string& file : files) {
      const std::string dif = file.substr(0, file.size() - 4) + ".DIF";
      if (!std::binary_search(names.begin(), names.end(), dif)) break;
      ++outputs;
    }
    EXPECT_GE(outputs, 2u);
    EXPECT_LT(outputs, files.size());
    // Nothing but the FILEs and the outputs of the first of them.
    EXPECT_EQ(names.size(), files.size() + outputs);
  }
}

TEST(LimitsAndSignals, AWorkbookIsNeverWrittenToATerminal) {
  const std::string refusal =
      "tallyverse: a workbook is not written to a terminal; name an output with -o, or redirect "
      "standard output\n";
  int master = -1;
  int terminal = -1;
  char name[64];
  ASSERT_EQ(::openpty(&master, &terminal, name, nullptr, nullptr), 0);
  const struct {
    const char* what;
    std::vector<std::string> arguments;
  } cases[] = {
      {"standard input to standard output", {"--format", "xlsx", "-"}},
      {"-o -", {"--format=XLSX", "-o", "-", "Q.TXT"}},
      {"-o /dev/stdout", {"--format", "xlsx", "-o", "/dev/stdout", "Q.TXT"}},
      {"a merged workbook to -", {"--format", "xlsx", "-o", "-", "Q.TXT", "Q.TXT"}},
      {"-o the terminal's own path", {"--format", "xlsx", "-o", name, "Q.TXT"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("Q.TXT", exampleCapture());
    ChildStart start = childIn(TALLYVERSE_PROGRAM, c.arguments, folder);
    start.input = exampleCapture();
    const int slave = terminal;
    start.inChild = [slave] { ::dup2(slave, STDOUT_FILENO); };
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, refusal);
    // Nothing reached the terminal.
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char byte = 0;
    EXPECT_EQ(::read(master, &byte, 1), -1);
    EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"Q.TXT"});
  }
  ::close(terminal);
  ::close(master);
}

}  // namespace
}  // namespace runtime::testing
