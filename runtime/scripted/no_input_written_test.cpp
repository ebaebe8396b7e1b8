// No file but an asked-for output is ever written: an output that is an
// input of the call under any name (a link of any depth, a hard link, a
// descriptor path, "-") is refused before it is made, in both programs and
// in merged tables, with every input's bytes as they were; and a path that
// names a descriptor the program was started with is written as that
// descriptor, where it stands.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/testing/scripted_children.h"
#include "runtime/testing/child_process.h"

namespace runtime::testing {
namespace {

namespace fs = std::filesystem;

// Two captures, a.TXT and b.TXT, of different lengths.
const std::string kA = captureOfDays(3);
const std::string kB = captureOfDays(5);

// The DIF file the converter writes of a capture on its own.
std::string difOf(const std::string& capture) {
  HostFolder folder;
  folder.writeFile("Q.TXT", capture);
  const ChildRun run = runChild(childIn(TALLYVERSE_PROGRAM, {"-o", "Q.DIF", "Q.TXT"}, folder));
  EXPECT_EQ(run.status, 0) << run.err;
  return folder.readFile("Q.DIF");
}

TEST(NoInputWritten, AnOutputThatIsAnInputUnderAnyNameIsRefusedBeforeItIsMade) {
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
    // Links and files made beside a.TXT and b.TXT, before the run.
    std::function<void(const HostFolder&)> prepare;
    // Descriptors the child is started with.
    std::function<void()> descriptors;
    std::string said;                    // a line of standard error
    std::vector<std::string> made = {};  // outputs of other FILEs, made
  } cases[] = {
      // Merged tables, through a link to a later FILE, to the first, a hard link.
      {"a CSV table, a link to a later FILE",
       TALLYVERSE_PROGRAM,
       {"--format", "csv", "-o", "all.csv", "a.TXT", "b.TXT"},
       [](const HostFolder& f) { fs::create_symlink("b.TXT", f.root() / "all.csv"); },
       nullptr,
       "tallyverse: all.csv is the quote file b.TXT; not written\n"},
      {"a workbook, a link to a later FILE",
       TALLYVERSE_PROGRAM,
       {"--format", "xlsx", "-o", "all.xlsx", "a.TXT", "b.TXT"},
       [](const HostFolder& f) { fs::create_symlink("b.TXT", f.root() / "all.xlsx"); },
       nullptr,
       "tallyverse: all.xlsx is the quote file b.TXT; not written\n"},
      {"a CSV table, a link of a link to the first FILE",
       TALLYVERSE_PROGRAM,
       {"--format", "csv", "-o", "all.csv", "a.TXT", "b.TXT"},
       [](const HostFolder& f) {
         fs::create_symlink("a.TXT", f.root() / "l1");
         fs::create_symlink("l1", f.root() / "all.csv");
       },
       nullptr,
       "tallyverse: all.csv is the quote file a.TXT; not written\n"},
      {"a workbook, a hard link to a FILE",
       TALLYVERSE_PROGRAM,
       {"--format", "xlsx", "-o", "all.xlsx", "a.TXT", "b.TXT"},
       [](const HostFolder& f) { fs::create_hard_link(f.root() / "b.TXT", f.root() / "all.xlsx"); },
       nullptr,
       "tallyverse: all.xlsx is the quote file b.TXT; not written\n"},
      {"a CSV table that is standard input's file",
       TALLYVERSE_PROGRAM,
       {"--format", "csv", "-o", "b.TXT", "a.TXT", "-"},
       nullptr,
       descriptorOn(0, "b.TXT", O_RDONLY),
       "tallyverse: b.TXT is the quote file -; not written\n"},
      // A capture named as the table and as a FILE is a FILE, never the
      // table (an earlier call's table, which holds no trading day, is).
      {"a CSV table named as its own later FILE",
       TALLYVERSE_PROGRAM,
       {"--format", "csv", "-o", "b.TXT", "a.TXT", "b.TXT"},
       nullptr,
       nullptr,
       "tallyverse: b.TXT is the quote file b.TXT; not written\n"},
      {"a history's workbook named as its own later FILE",
       TALLYVERSE_PROGRAM,
       {"--history", "--format", "xlsx", "-o", "b.TXT", "a.TXT", "b.TXT"},
       nullptr,
       nullptr,
       "tallyverse: b.TXT is the quote file b.TXT; not written\n"},
      {"a history's CSV table, a link to a later FILE",
       TALLYVERSE_PROGRAM,
       {"--history", "--format", "csv", "-o", "all.csv", "a.TXT", "b.TXT"},
       [](const HostFolder& f) { fs::create_symlink("b.TXT", f.root() / "all.csv"); },
       nullptr,
       "tallyverse: all.csv is the quote file b.TXT; not written\n"},
      {"a database, a link to a FILE",
       TALLYVERSE_PROGRAM,
       {"--format", "sqlite", "-o", "quotes.db", "a.TXT", "b.TXT"},
       [](const HostFolder& f) { fs::create_symlink("a.TXT", f.root() / "quotes.db"); },
       nullptr,
       "tallyverse: quotes.db is the quote file a.TXT; not written\n"},
      {"a FILE's output that is another FILE by its name",
       TALLYVERSE_PROGRAM,
       {"--format", "csv", "a.TXT", "a.csv"},
       [](const HostFolder& f) { fs::copy_file(f.root() / "b.TXT", f.root() / "a.csv"); },
       nullptr,
       "tallyverse: a.TXT: a.csv is the quote file a.csv\n"},
      // One FILE's output.
      {"an output that is a hard link to another FILE",
       TALLYVERSE_PROGRAM,
       {"a.TXT", "b.TXT"},
       [](const HostFolder& f) { fs::create_hard_link(f.root() / "b.TXT", f.root() / "a.DIF"); },
       nullptr,
       "tallyverse: a.TXT: a.DIF is the quote file b.TXT\n",
       {"b.DIF"}},
      {"-o the input, which is standard input's file",
       TALLYVERSE_PROGRAM,
       {"-o", "a.TXT", "-"},
       nullptr,
       descriptorOn(0, "a.TXT", O_RDONLY),
       "tallyverse: -: a.TXT is the quote file itself\n"},
      {"-o - where standard output is the input",
       TALLYVERSE_PROGRAM,
       {"-o", "-", "a.TXT"},
       nullptr,
       descriptorOn(1, "a.TXT", O_RDWR),
       "tallyverse: a.TXT: - is the quote file itself\n"},
      {"-o /dev/stdout where standard output is the input",
       TALLYVERSE_PROGRAM,
       {"-o", "/dev/stdout", "a.TXT"},
       nullptr,
       descriptorOn(1, "a.TXT", O_RDWR),
       "tallyverse: a.TXT: /dev/stdout is the quote file itself\n"},
      {"-o /dev/fd/3 where 3 is the input",
       TALLYVERSE_PROGRAM,
       {"--format", "csv", "-o", "/dev/fd/3", "a.TXT"},
       nullptr,
       descriptorOn(3, "a.TXT", O_RDWR),
       "tallyverse: a.TXT: /dev/fd/3 is the quote file itself\n"},
      // The filter.
      {"the filter's OUTPUT, the source as standard input",
       FILTER_PROGRAM,
       {"--upper", "-", "a.TXT"},
       nullptr,
       descriptorOn(0, "a.TXT", O_RDONLY),
       "tallyverse-filter: a.TXT is the source file itself\n"},
      {"the filter's OUTPUT -, standard output the source",
       FILTER_PROGRAM,
       {"--upper", "a.TXT", "-"},
       nullptr,
       descriptorOn(1, "a.TXT", O_RDWR),
       "tallyverse-filter: - is the source file itself\n"},
      {"the filter's OUTPUT a hard link to the source",
       FILTER_PROGRAM,
       {"--upper", "a.TXT", "h"},
       [](const HostFolder& f) { fs::create_hard_link(f.root() / "a.TXT", f.root() / "h"); },
       nullptr,
       "tallyverse-filter: h is the source file itself\n"},
      {"the filter's OUTPUT /proc/self/fd/3, the source",
       FILTER_PROGRAM,
       {"--upper", "a.TXT", "/proc/self/fd/3"},
       nullptr,
       descriptorOn(3, "a.TXT", O_RDWR),
       "tallyverse-filter: /proc/self/fd/3 is the source file itself\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("a.TXT", kA);
    folder.writeFile("b.TXT", kB);
    if (c.prepare) c.prepare(folder);
    const std::map<std::string, std::string> before = contentsOf(folder);
    ChildStart start = childIn(c.program, c.arguments, folder);
    start.inChild = c.descriptors;
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 1) << run.err;
    if (!c.said.empty()) {
      EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
    EXPECT_EQ(run.out, "");
    // Every input as it was, and nothing made but the other FILEs' outputs.
    std::map<std::string, std::string> after = contentsOf(folder);
    for (const std::string& name : c.made) EXPECT_EQ(after.erase(name), 1u) << name;
    EXPECT_EQ(after, before);
  }
}

// An output whose name is a link to a later FILE, converted with FILEs at
// once, leaves what one after another leaves: the output refused, the FILE
// read as it was and converted, nothing else written (a worker's output
// made ahead was never committed).
TEST(NoInputWritten, ALinkToALaterFileLeavesWhatOneAfterAnotherLeaves) {
  std::optional<std::map<std::string, std::string>> oneAfterAnother;
  for (const char* jobs : {"-j1", "-j4", "-j16"}) {
    SCOPED_TRACE(jobs);
    HostFolder folder;
    folder.writeFile("A.TXT", captureOfDays(20000));
    folder.writeFile("B.TXT", kB);
    fs::create_symlink("B.TXT", folder.root() / "A.csv");
    const ChildRun run =
        runChild(childIn(TALLYVERSE_PROGRAM, {jobs, "--format", "csv", "A.TXT", "B.TXT"}, folder));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tallyverse: A.TXT: A.csv is the quote file B.TXT\n"
              "tallyverse: B.TXT: 9 lines -> B.csv, 0 lines left out\n"
              "tallyverse: 2 files, 5 rows, 1 failed\n");
    EXPECT_EQ(folder.readFile("B.TXT"), kB);
    const std::map<std::string, std::string> contents = contentsOf(folder);
    if (!oneAfterAnother) {
      oneAfterAnother = contents;
    } else {
      EXPECT_EQ(contents, *oneAfterAnother);
    }
  }
}

// A descriptor path is that descriptor: written where it stands, at the
// end of a file opened to append, into a pipe as "-" is; one the program
// was not started with is no one's to write to. Nothing is put in the
// place of the file behind it.
TEST(NoInputWritten, ADescriptorPathIsWrittenAsTheDescriptor) {
  const std::string dif = difOf(kA);
  const std::string filtered = [] {
    std::string upper = kA;
    for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    return upper;
  }();
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
    std::function<void()> descriptors;
    int status;
    std::string out;      // standard output, when it is the test's pipe
    std::string logFile;  // the file the descriptor was opened on, and its bytes after
    std::string log;
    std::string errStart;
  } cases[] = {
      {"/dev/stdout, appended to",
       TALLYVERSE_PROGRAM,
       {"-o", "/dev/stdout", "a.TXT"},
       descriptorOn(1, "log.txt", O_WRONLY | O_APPEND),
       0,
       "",
       "log.txt",
       "LOG\n" + dif,
       "tallyverse: a.TXT: 7 lines -> /dev/stdout\n"},
      {"/dev/stderr, appended to, the report after it",
       TALLYVERSE_PROGRAM,
       {"-o", "/dev/stderr", "a.TXT"},
       descriptorOn(2, "log.txt", O_WRONLY | O_APPEND),
       0,
       "",
       "log.txt",
       "LOG\n" + dif + "tallyverse: a.TXT: 7 lines -> /dev/stderr\n",
       ""},
      {"/dev/stdout, a pipe",
       TALLYVERSE_PROGRAM,
       {"-o", "/dev/stdout", "a.TXT"},
       nullptr,
       0,
       dif,
       "",
       "",
       "tallyverse: a.TXT: 7 lines -> /dev/stdout\n"},
      {"/proc/self/fd/1, a pipe",
       TALLYVERSE_PROGRAM,
       {"-o", "/proc/self/fd/1", "a.TXT"},
       nullptr,
       0,
       dif,
       "",
       "",
       "tallyverse: a.TXT: 7 lines -> /proc/self/fd/1\n"},
      {"/dev/fd/3, appended to",
       TALLYVERSE_PROGRAM,
       {"-o", "/dev/fd/3", "a.TXT"},
       descriptorOn(3, "log.txt", O_WRONLY | O_APPEND),
       0,
       "",
       "log.txt",
       "LOG\n" + dif,
       "tallyverse: a.TXT: 7 lines -> /dev/fd/3\n"},
      {"a descriptor the program opened itself (its signals' pipe)",
       TALLYVERSE_PROGRAM,
       {"-o", "/proc/self/fd/4", "a.TXT"},
       nullptr,
       1,
       "",
       "log.txt",
       "LOG\n",
       "tallyverse: /proc/self/fd/4: Bad file descriptor\n"},
      {"a descriptor not open",
       TALLYVERSE_PROGRAM,
       {"-o", "/dev/fd/9", "a.TXT"},
       nullptr,
       1,
       "",
       "log.txt",
       "LOG\n",
       "tallyverse: /dev/fd/9: No such file or directory\n"},
      {"the filter to /dev/stdout, appended to",
       FILTER_PROGRAM,
       {"--upper", "a.TXT", "/dev/stdout"},
       descriptorOn(1, "log.txt", O_WRONLY | O_APPEND),
       0,
       "",
       "log.txt",
       "LOG\n" + filtered,
       ""},
      {"the filter to /dev/fd/3",
       FILTER_PROGRAM,
       {"--upper", "a.TXT", "/dev/fd/3"},
       descriptorOn(3, "log.txt", O_WRONLY | O_APPEND),
       0,
       "",
       "log.txt",
       "LOG\n" + filtered,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("a.TXT", kA);
    folder.writeFile("log.txt", "LOG\n");
    ChildStart start = childIn(c.program, c.arguments, folder);
    start.inChild = c.descriptors;
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_TRUE(run.err.starts_with(c.errStart)) << run.err;
    if (!c.logFile.empty()) {
      EXPECT_EQ(folder.readFile(c.logFile), c.log);
    }
    EXPECT_EQ(folder.readFile("a.TXT"), kA);
    EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"a.TXT", "log.txt"}));
  }
}

}  // namespace
}  // namespace runtime::testing
