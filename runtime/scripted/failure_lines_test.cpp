// Each failure of a scripted run names its own path with the host's words:
// the temporary folder where it is the temporary folder that fails, the
// output where it is the output, one wording for each condition; names are
// shown quoted where they hold control bytes or no UTF-8; and a merged
// table that cannot be written is a failure of its own, counted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/testing/child_process.h"
#include "runtime/testing/scripted_children.h"

extern char** environ;

namespace runtime::testing {
namespace {

namespace fs = std::filesystem;

// A capture long enough that its rows go past the memory budgets of a DIF
// file (1 MB) and a workbook (4 MB) to the temporary folder.
const std::string kLong = captureOfDays(60000);

// The program run with the temporary folder a small file system of its
// own (a tmpfs of 64 KB mounted at `tmp` in a mount namespace of the
// child's), where the host lets this process make one; status 77 where not.
ChildStart withFullTemporaryFolder(ChildStart start, const fs::path& tmp) {
  const std::string program = start.program.string();
  std::vector<std::string> words{program};
  words.insert(words.end(), start.arguments.begin(), start.arguments.end());
  const std::string folder = tmp.string();
  start.environment.emplace_back("TMPDIR", folder);
  start.function = [program, words, folder] {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
    ::setenv("TMPDIR", folder.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), environ);
    return 127;
  };
  return start;
}

TEST(FailureLines, EachFailureNamesItsOwnPathWithTheHostsWords) {
  const std::string longName(4100, 'n');
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string tmpdir;  // TMPDIR, from the folder ("" leaves it)
    std::optional<long> fileSizeLimit;
    bool fullTemporaryFolder = false;
    std::string said;  // standard error, whole
  } cases[] = {
      // The temporary folder, where it is the temporary folder that fails.
      {"a DIF's rows, no temporary folder",
       {"BIG.TXT"},
       "nowhere",
       {},
       false,
       "tallyverse: BIG.TXT: temporary folder @/nowhere: No such file or directory\n"},
      {"a workbook's pieces, no temporary folder",
       {"--format", "xlsx", "BIG.TXT"},
       "nowhere",
       {},
       false,
       "tallyverse: BIG.TXT: temporary folder @/nowhere: No such file or directory\n"},
      {"a DIF's rows, a full temporary folder",
       {"BIG.TXT"},
       "",
       {},
       true,
       "tallyverse: BIG.TXT: temporary folder @/tmp: No space left on device\n"},
      {"a workbook's pieces, a full temporary folder",
       {"--format", "xlsx", "BIG.TXT"},
       "",
       {},
       true,
       "tallyverse: BIG.TXT: temporary folder @/tmp: No space left on device\n"},
      {"a DIF's rows past a file-size limit",
       {"BIG.TXT"},
       "tmp",
       512 * 1024,
       false,
       "tallyverse: BIG.TXT: temporary folder @/tmp: File too large\n"},
      {"a workbook's pieces past a file-size limit",
       {"--format", "xlsx", "BIG.TXT"},
       "tmp",
       1024 * 1024,
       false,
       "tallyverse: BIG.TXT: temporary folder @/tmp: File too large\n"},
      // A workbook's zip is made in the temporary folder, where it meets the
      // limit first.
      {"a workbook past a file-size limit",
       {"--format", "xlsx", "MID.TXT"},
       "tmp",
       32 * 1024,
       false,
       "tallyverse: MID.TXT: temporary folder @/tmp: File too large\n"},
      // The output, where it is the output.
      {"a DIF past a file-size limit",
       {"MID.TXT"},
       "",
       64 * 1024,
       false,
       "tallyverse: MID.DIF: File too large\n"},
      // One wording for each condition, whatever the format.
      {"an input path too long, DIF",
       {longName},
       "",
       {},
       false,
       "tallyverse: " + longName + ": File name too long\n"},
      // (A CSV table is made first: its name is the first too long.)
      {"an input path too long, CSV",
       {"--format", "csv", longName},
       "",
       {},
       false,
       "tallyverse: " + longName + ".csv: File name too long\n"},
      {"an input path too long, workbook",
       {"--format", "xlsx", longName},
       "",
       {},
       false,
       "tallyverse: " + longName + ": File name too long\n"},
      {"an input that is a loop of links",
       {"--format", "csv", "LOOP.TXT"},
       "",
       {},
       false,
       "tallyverse: LOOP.TXT: Too many levels of symbolic links\n"},
      {"a missing input",
       {"--format", "xlsx", "NOPE.TXT"},
       "",
       {},
       false,
       "tallyverse: NOPE.TXT: No such file or directory\n"},
      // Names shown quoted where they hold a newline, an escape, no UTF-8.
      {"a newline in a name",
       {"NEW\nLINE.TXT"},
       "",
       {},
       false,
       "tallyverse: 'NEW'$'\\n''LINE.TXT': 39 lines -> 'NEW'$'\\n''LINE.DIF'\n"},
      {"an escape in a missing name",
       {"\x1b[2J.TXT"},
       "",
       {},
       false,
       "tallyverse: $'\\033''[2J.TXT': No such file or directory\n"},
      {"Latin-1 in a name",
       {"--format", "csv", "caf\xe9.TXT"},
       "",
       {},
       false,
       "tallyverse: 'caf'$'\\351''.TXT': 39 lines -> 'caf'$'\\351''.csv', 1 line left out\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("BIG.TXT", kLong);
    folder.writeFile("MID.TXT", captureOfDays(5000));
    folder.writeFile("NEW\nLINE.TXT", exampleCapture());
    folder.writeFile("caf\xe9.TXT", exampleCapture());
    fs::create_symlink("LOOP.TXT", folder.root() / "LOOP.TXT");
    fs::create_directory(folder.root() / "tmp");
    ChildStart start = childIn(TALLYVERSE_PROGRAM, c.arguments, folder);
    start.fileSizeLimit = c.fileSizeLimit;
    if (!c.tmpdir.empty()) start.environment = {{"TMPDIR", (folder.root() / c.tmpdir).string()}};
    if (c.fullTemporaryFolder) start = withFullTemporaryFolder(start, folder.root() / "tmp");
    const ChildRun run = runChild(start);
    if (run.status == 77) {
      std::fprintf(stderr, "no small file system to be had here: %s skipped\n", c.what);
      continue;
    }
    std::string said = c.said;
    if (const std::size_t at = said.find('@'); at != std::string::npos) {
      said.replace(at, 1, folder.root().string());
    }
    EXPECT_EQ(run.err, said);
    EXPECT_EQ(run.status, c.said.find(" -> ") == std::string::npos ? 1 : 0);
    // Nothing of the run is left in the temporary folder.
    EXPECT_TRUE(folder.namesIn("tmp").empty());
  }
}

TEST(FailureLines, TheFiltersLinesShowNamesQuoted) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string said;
  } cases[] = {
      {"a missing source with a newline",
       {"NO\nPE", "OUT"},
       "tallyverse-filter: 'NO'$'\\n''PE': No such file or directory\n"},
      {"the source as its output",
       {"\x1b[1m", "./\x1b[1m"},
       "tallyverse-filter: './'$'\\033''[1m' is the source file itself\n"},
      {"a copy ended by its end mark",
       {"MARK\tED", "OUT"},
       "tallyverse-filter: 'MARK'$'\\t''ED': ended at the end-of-text mark (code 26) after 3 "
       "bytes; the mark and the 1 byte after it not copied\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("\x1b[1m", "text");
    folder.writeFile("MARK\tED", std::string("abc\x1a") + "d");
    const ChildRun run = runChild(childIn(FILTER_PROGRAM, c.arguments, folder));
    EXPECT_EQ(run.err, c.said);
  }
}

TEST(FailureLines, TheHistorysAndTheListingsLinesShowNamesQuoted) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string out;
    std::string err;
  } cases[] = {
      {"a history's capture with a newline",
       {"--history", "--format", "csv", "-o", "H.csv", "NEW\nLINE.TXT"},
       "",
       "tallyverse: 'NEW'$'\\n''LINE.TXT': 39 lines, 34 days, 1 line left out\n"
       "tallyverse: 1 file, 34 rows, 0 disagreements, 0 failed\n"},
      {"a history with no rows, its table with an escape",
       {"--history", "--format", "csv", "-o", "\x1b[2J.csv", "NOPE.TXT"},
       "",
       "tallyverse: NOPE.TXT: No such file or directory\n"
       "tallyverse: $'\\033''[2J.csv': no rows from any FILE; not written\n"
       "tallyverse: 1 file, 0 rows, 0 disagreements, 2 failed\n"},
      {"a history's date that is no date, with an escape in it",
       {"--history", "--format", "csv", "-o", "H.csv", "ESC.TXT"},
       "",
       "tallyverse: ESC.TXT: 39 lines, 33 days, 1 line left out, 1 invalid date left out "
       "(first: line 5, \"0\\x1B/03/84\")\n"
       "tallyverse: 1 file, 33 rows, 0 disagreements, 0 failed\n"},
      {"a listing's capture with a newline",
       {"--list", "NEW\nLINE.TXT"},
       "'NEW'$'\\n''LINE.TXT': QVX, 1984-01-03 to 1984-02-17, 34 days, 1 line left out\n"
       "\n"
       "QVX: 1 capture, 1984-01-03 to 1984-02-17, 34 days, 0 in more than one capture\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("NEW\nLINE.TXT", exampleCapture());
    std::string escaped = exampleCapture();
    escaped.replace(escaped.find("01/03/84"), 8, "0\x1b/03/84");
    folder.writeFile("ESC.TXT", escaped);
    const ChildRun run = runChild(childIn(TALLYVERSE_PROGRAM, c.arguments, folder));
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

// A table of several FILEs that cannot be written is a failure of its own:
// the host's reason with its path, counted in the summary; each FILE's
// line says what was read, and no line says the table was written. A CSV
// table to standard output that fails part way says how many of its rows
// had gone out, which nothing takes back.
TEST(FailureLines, AMergedTableThatCannotBeWrittenIsCountedAsAFailure) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    bool unprivileged = false;
    std::function<void()> descriptors = nullptr;
    std::optional<long> fileSizeLimit = std::nullopt;
    std::string said;  // after the FILEs' lines
  } cases[] = {
      {"a folder that may not be written",
       {"--format", "xlsx", "-o", "locked/all.xlsx"},
       true,
       nullptr,
       std::nullopt,
       "tallyverse: locked/all.xlsx: Permission denied; not written\n"
       "tallyverse: 2 files, 0 rows, 1 failed\n"},
      {"a folder that is not there",
       {"--format", "csv", "-o", "nowhere/all.csv"},
       false,
       nullptr,
       std::nullopt,
       "tallyverse: nowhere/all.csv: No such file or directory; not written\n"
       "tallyverse: 2 files, 0 rows, 1 failed\n"},
      {"a full device as standard output",
       {"--format", "csv", "-o", "-"},
       false,
       descriptorOn(1, "/dev/full", O_WRONLY),
       std::nullopt,
       "tallyverse: -: No space left on device; no row had gone out\n"
       "tallyverse: 2 files, 0 rows, 1 failed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("a.TXT", exampleCapture());
    folder.writeFile("b.TXT", exampleCapture());
    fs::create_directory(folder.root() / "locked");
    fs::permissions(folder.root(), fs::perms::all, fs::perm_options::add);
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"a.TXT", "b.TXT"});
    ChildStart start = childIn(TALLYVERSE_PROGRAM, arguments, folder);
    start.unprivileged = c.unprivileged;
    start.inChild = c.descriptors;
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 1);
    const bool csv = c.arguments[1] == "csv";
    const std::string read = csv ? ": 39 lines read, 1 line left out\n" : ": 39 lines read\n";
    // Read before a table that fails at its end; the others fail first.
    if (run.err.starts_with("tallyverse: a.TXT")) {
      EXPECT_EQ(run.err, "tallyverse: a.TXT" + read + "tallyverse: b.TXT" + read + c.said);
    } else {
      EXPECT_EQ(run.err, c.said);
    }
    EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"a.TXT", "b.TXT", "locked"}));
  }

  // A CSV table to standard output, a file that reaches a file-size limit
  // part way: the rows it holds are those that had gone out.
  HostFolder folder;
  std::vector<std::string> arguments = {"--format", "csv", "-q", "-o", "-"};
  for (int i = 0; i < 20; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    folder.writeFile(name, captureOfDays(2000));
    arguments.push_back(name);
  }
  ChildStart start = childIn(TALLYVERSE_PROGRAM, arguments, folder);
  start.inChild = descriptorOn(1, "table.csv", O_WRONLY | O_TRUNC);
  start.fileSizeLimit = 200 * 1024;
  const ChildRun run = runChild(start);
  EXPECT_EQ(run.status, 1);
  const std::string table = folder.readFile("table.csv");
  ASSERT_FALSE(table.empty());
  const long rows = static_cast<long>(std::count(table.begin(), table.end(), '\n')) - 1;
  std::string grouped = std::to_string(rows);
  if (grouped.size() > 3) grouped.insert(grouped.size() - 3, ",");
  EXPECT_EQ(run.err, "tallyverse: -: File too large; " + grouped +
                         " rows had gone out\ntallyverse: 20 files, 0 rows, 1 failed\n");
}

}  // namespace
}  // namespace runtime::testing
