// The filter run from the command line, as a script runs it: the built
// program in a child process with no terminal, on files in a folder of the
// test's own. With --records its output is compared byte for byte with what
// the dialogue writes on the in-memory terminal for the same source and
// answers; the plain output with the dialogue's written bytes and with tr.
#include "filter/batch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "filter/filter.h"
#include "runtime/program.h"
#include "runtime/testing/child_process.h"
#include "runtime/testing/memory_folders.h"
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

std::vector<std::string> argumentsFor(const FilterOptions& o) {
  std::vector<std::string> arguments;
  if (o.filterControl) arguments.push_back("--drop-controls");
  if (o.toUpper) arguments.push_back("--upper");
  if (o.foldHigh) arguments.push_back("--fold-high");
  if (o.truncateHigh) arguments.push_back("--truncate-high");
  if (o.expandCr) arguments.push_back("--expand-cr");
  if (o.compressCrLf) arguments.push_back("--compress-crlf");
  return arguments;
}

ChildRun runFilter(const HostFolder& folder, std::vector<std::string> arguments,
                   std::string input = "") {
  ChildStart start;
  start.program = FILTER_PROGRAM;
  start.arguments = std::move(arguments);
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

// With --records, every set of answers the dialogue can give writes the
// dialogue's file; without it, the bytes the dialogue wrote before the code
// 26 that ended its copy (the source's, or a folded 154), and nothing more.
TEST(FilterBatch, EveryCombinationOfOptionsWritesTheDialoguesBytes) {
  const std::string source = richSource();
  for (const FilterOptions& options : everyCombination()) {
    const DialogueResult dialogue = dialogueOf(source, options);
    ASSERT_EQ(dialogue.status, 0);
    // The copy ends at the first code 26 written: the rest is the end mark
    // and the record's padding.
    const std::size_t ended = dialogue.output.find('\x1a');
    ASSERT_NE(ended, std::string::npos);
    for (const bool records : {true, false}) {
      std::vector<std::string> arguments = argumentsFor(options);
      if (records) arguments.insert(arguments.begin(), "--records");
      SCOPED_TRACE(::testing::PrintToString(arguments));
      HostFolder folder;
      folder.writeFile("captures/in file.txt", source);
      arguments.insert(arguments.end(), {"captures/in file.txt", "out put.txt"});
      const ChildRun run = runFilter(folder, arguments);
      EXPECT_EQ(run.status, 0);
      // A plain copy says where the source's end-of-text mark ended it: the
      // first byte that is code 26 once translated (154 folds to it).
      std::size_t mark = 0;
      while (mark < source.size()) {
        const auto raw = static_cast<std::uint8_t>(source[mark]);
        if (raw == 26 || (raw == 154 && options.foldHigh)) break;
        ++mark;
      }
      EXPECT_EQ(run.err, records ? ""
                                 : "tallyverse-filter: captures/in file.txt: ended at the "
                                   "end-of-text mark (code 26) after " +
                                       std::to_string(mark) + " bytes; the mark and the " +
                                       std::to_string(source.size() - mark - 1) +
                                       " bytes after it not copied\n");
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(folder.readFile("out put.txt"),
                records ? dialogue.output : dialogue.output.substr(0, ended));
      EXPECT_EQ(folder.readFile("captures/in file.txt"), source);
      EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"captures", "out put.txt"}));
    }
  }
}

TEST(FilterBatch, StandardInputAndOutput) {
  const std::string source = richSource();
  const DialogueResult dialogue = dialogueOf(source, {.toUpper = true});
  HostFolder folder;
  const ChildRun records = runFilter(folder, {"--records", "--upper", "-", "-"}, source);
  EXPECT_EQ(records.status, 0);
  EXPECT_EQ(records.out, dialogue.output);
  const ChildRun plain = runFilter(folder, {"--upper", "-", "-"}, source);
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, dialogue.output.substr(0, dialogue.output.find('\x1a')));
  EXPECT_TRUE(folder.namesIn().empty());
}

TEST(FilterBatch, RecordsKeepThePositionLimitWithTheDialoguesOutputAndMessage) {
  // No code 26: the copy runs on through the zeros past the end until the
  // position count is spent, as in the dialogue.
  const std::string source = "abc\r\n";
  const FilterOptions options{.toUpper = true};
  const DialogueResult dialogue = dialogueOf(source, options);
  ASSERT_EQ(dialogue.status, 1);
  ASSERT_EQ(dialogue.lastRow, "Illegal function call while copying");

  HostFolder folder;
  folder.writeFile("IN.TXT", source);
  const ChildRun run = runFilter(folder, {"--records", "--upper", "IN.TXT", "OUT.TXT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tallyverse-filter: IN.TXT: " + dialogue.lastRow + "\n");
  EXPECT_EQ(folder.readFile("OUT.TXT"), dialogue.output);
}

// Text made of lines of lower and upper case, digits and punctuation, with
// LF line ends (and now and then CR LF), of about the given size.
std::string textOf(std::size_t size) {
  std::string text;
  const std::string_view words[] = {"quill",   "Vale",   "express", "1984,", "DAILY",
                                    "quotes;", "(high)", "low",     "close", "volume\r"};
  for (std::size_t n = 0; text.size() < size; ++n) {
    text += words[n * 7 % std::size(words)];
    text += n % 11 == 10 ? '\n' : ' ';
  }
  return text;
}

// A plain copy has no position limit and no end mark: on text without a
// code 26, --upper writes what tr a-z A-Z writes, at any size.
TEST(FilterBatch, PlainUpperIsTr) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"a line", "notes, Notes and NOTES\n"},
      {"past the dialogue's limit", textOf(40000)},
      {"1 MB", textOf(1 << 20)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("notes.txt", c.text);
    const ChildRun filtered = runFilter(folder, {"--upper", "notes.txt", "notes.out"});
    EXPECT_EQ(filtered.status, 0);
    EXPECT_EQ(filtered.err, "");
    ChildStart tr;
    tr.program = "/bin/sh";
    tr.arguments = {"-c", "tr a-z A-Z <notes.txt >notes.tr"};
    tr.folder = folder.root();
    ASSERT_EQ(runChild(tr).status, 0);
    EXPECT_EQ(folder.readFile("notes.out"), folder.readFile("notes.tr"));
    EXPECT_EQ(folder.readFile("notes.out").size(), c.text.size());
  }
}

TEST(FilterBatch, FailuresLeaveNoOutputBehind) {
  const struct {
    const char* what;
    std::vector<std::string> arguments;
    std::optional<long> fileSizeLimit;
    bool unprivileged;
    std::string err;
  } cases[] = {
      {"a missing source", {"NOPE.TXT", "OUT.TXT"}, {}, false, "NOPE.TXT"},
      {"the output is the source",
       {"--upper", "IN.TXT", "./IN.TXT"},
       {},
       false,
       "tallyverse-filter: ./IN.TXT is the source file itself\n"},
      {"a folder that is not there", {"IN.TXT", "nowhere/OUT.TXT"}, {}, false, ""},
      {"a read-only folder", {"IN.TXT", "locked/OUT.TXT"}, {}, true, ""},
      {"a full disk", {"IN.TXT", "OUT.TXT"}, 1024, false, ""},
      {"a full disk, records", {"--records", "IN.TXT", "OUT.TXT"}, 1024, false, ""},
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
    start.arguments = c.arguments;
    start.folder = folder.root();
    start.fileSizeLimit = c.fileSizeLimit;
    start.unprivileged = c.unprivileged;
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 1);
    // One line, the program's name first; the host's reason and the path it
    // concerns are the scripted host's to word.
    if (c.err.ends_with("\n")) {
      EXPECT_EQ(run.err, c.err);
    } else {
      EXPECT_TRUE(run.err.starts_with("tallyverse-filter: " + c.err)) << run.err;
      EXPECT_TRUE(run.err.ends_with("\n")) << run.err;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"IN.TXT", "locked"}));
    EXPECT_EQ(folder.readFile("IN.TXT"), source);
  }
}

TEST(FilterBatch, ArgumentsItDoesNotTake) {
  const auto refusal = [](const std::string& argument) {
    return "tallyverse-filter: unknown option " + argument +
           "; tallyverse-filter --help lists the options\n";
  };
  const struct {
    std::vector<std::string> arguments;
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
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    HostFolder folder;
    folder.writeFile("IN.TXT", "abc\x1a");
    const ChildRun run = runFilter(folder, c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"IN.TXT"});
  }
}

TEST(FilterBatch, OptionsAreTheAnswers) {
  const struct {
    std::vector<std::string> arguments;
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
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const auto read = readBatchArguments(c.arguments, "tallyverse-filter");
    ASSERT_TRUE(std::holds_alternative<BatchRequest>(read));
    const BatchRequest& request = std::get<BatchRequest>(read);
    EXPECT_EQ(request.options, c.options);
    EXPECT_EQ(request.source, c.source);
    EXPECT_EQ(request.output, c.output);
  }
}

// A FIFO as the source is opened once: a writer that starts after the
// filter meets the open that reads, and nothing is lost.
TEST(FilterBatch, AFifosLateWriterIsRead) {
  HostFolder folder;
  const std::filesystem::path fifo = folder.root() / "p";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::thread writer([&fifo] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string_view bytes = "hi\r\n\x1a";
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  });
  ChildStart start;
  start.program = FILTER_PROGRAM;
  start.arguments = {"--upper", "p", "out"};
  start.folder = folder.root();
  // Were the source opened twice, the copy would wait for ever (in an open
  // that a FIFO restarts): it is killed after ten seconds instead, and the
  // status tells.
  const auto begun = std::chrono::steady_clock::now();
  start.signalWhen = [begun](const ChildRun&) {
    return std::chrono::steady_clock::now() - begun > std::chrono::seconds(10);
  };
  start.signal = SIGKILL;
  const ChildRun run = runChild(start);
  // A writer still waiting for a reader is released.
  if (run.status != 0) {
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  writer.join();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(folder.readFile("out"), "HI\r\n");
}

// A disk whose files, read past their first 64 KB, raise a signal in this
// process: the signal comes in the middle of a copy, with nothing to wait
// for.
class SignallingFolders final : public runtime::platform::Folders {
 public:
  SignallingFolders(runtime::platform::Folders& disk, int signal) : disk_(disk), signal_(signal) {}
  std::vector<std::string> fileNames(char drive) override { return disk_.fileNames(drive); }
  std::unique_ptr<runtime::platform::HostFile> openFile(char drive, std::string_view name,
                                                        runtime::platform::OpenMode mode) override {
    return std::make_unique<File>(disk_.openFile(drive, name, mode), signal_);
  }

 private:
  class File final : public runtime::platform::HostFile {
   public:
    File(std::unique_ptr<runtime::platform::HostFile> file, int signal)
        : file_(std::move(file)), signal_(signal) {}
    std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
      if (offset >= 65536) std::raise(signal_);
      return file_->readAt(offset, buffer);
    }
    void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
      file_->writeAt(offset, bytes);
    }
    void cutTo(std::uint64_t length) noexcept override { file_->cutTo(length); }
    void close() override { file_->close(); }

   private:
    std::unique_ptr<runtime::platform::HostFile> file_;
    int signal_;
  };
  runtime::platform::Folders& disk_;
  int signal_;
};

// The copy's own polls see a terminating signal: a scripted copy that is
// busy, reading a file and writing one, with no wait for the source or the
// output, ends at its next poll. In a child process of this test (a noted
// signal stays noted), the copy of a megabyte with no code 26 gets the
// signal after its first 64 KB, and leaves by Interrupted before its end.
TEST(FilterBatch, ASignalEndsABusyCopyAtItsNextPoll) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    ChildStart start;
    start.timeout = std::chrono::seconds(20);
    start.function = [signal] {
      int status = 3;  // the copy ran to its end
      runtime::testing::MemoryFolders disk;
      disk.writeFile('A', "BIG.TXT", std::string(1 << 20, 'a'));
      SignallingFolders folders(disk, signal);
      try {
        runtime::CommandLineHost host;
        host.run(folders,
                 [](runtime::System& system) {
                   openFiles(system, {"A:BIG.TXT", "A:OUT.TXT"});
                   copyOpenFiles(system, {.toUpper = true}, CopyForm::Plain);
                 },
                 {.output = runtime::FileRules::Output::Plain});
      } catch (const runtime::Interrupted& interrupted) {
        status = interrupted.signal == signal ? 0 : 4;
      } catch (...) {
        status = 5;
      }
      return status;
    };
    const ChildRun run = runChild(start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0);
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
