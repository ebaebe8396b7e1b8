// The two built programs run from a script, for what only a whole process
// shows: started with a standard descriptor closed, reading a FIFO, killed
// while writing, under nohup, with long output names, and replacing an
// output that has a mode of its own or is a symbolic link. Every run has a
// timeout: none may hang.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/testing/child_process.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using testing::ChildRun;
using testing::ChildStart;
using testing::holdsFileIn;
using testing::HostFolder;
using testing::runChild;
using testing::underAddressSanitizer;

// The example capture of the repository.
std::string quotes() {
  const char* source = std::getenv("TALLYVERSE_SOURCE_DIR");
  std::ifstream in(fs::path(source != nullptr ? source : ".") / "examples/A/QUOTES.TXT",
                   std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

ChildStart startOf(const char* program, std::vector<std::string> arguments,
                   const HostFolder& folder) {
  ChildStart start;
  start.program = program;
  start.arguments = std::move(arguments);
  start.folder = folder.root();
  start.timeout = std::chrono::seconds(20);
  return start;
}

// The bytes a run on plain files gives, to compare a run on a stream with.
std::string outputOf(const char* program, std::vector<std::string> arguments,
                     const std::string& file, const HostFolder& folder) {
  const ChildRun run = runChild(startOf(program, std::move(arguments), folder));
  EXPECT_EQ(run.status, 0) << run.err;
  return folder.readFile(file);
}

TEST(ScriptedRuns, AClosedStandardDescriptorNeverHangs) {
  const struct {
    const char* what;
    const char* program;
    std::vector<std::string> arguments;
    int closed;
    int status;
    const char* output;  // a file that must be written, else none is
  } cases[] = {
      {"converter, OUTPUT a closed standard output", TALLYVERSE_PROGRAM, {"-o", "-", "Q.TXT"}, 1, 1,
       nullptr},
      {"converter, INPUT a closed standard input", TALLYVERSE_PROGRAM, {"-o", "OUT.DIF", "-"}, 0, 1,
       nullptr},
      {"filter, OUTPUT a closed standard output", FILTER_PROGRAM, {"Q.TXT", "-"}, 1, 1, nullptr},
      {"filter, INPUT a closed standard input", FILTER_PROGRAM, {"-", "OUT.TXT"}, 0, 1, nullptr},
      {"converter, standard output closed, not named", TALLYVERSE_PROGRAM, {"Q.TXT"}, 1, 0,
       "Q.DIF"},
      {"converter, standard error closed", TALLYVERSE_PROGRAM, {"Q.TXT"}, 2, 0, "Q.DIF"},
      {"filter, standard input closed, not named", FILTER_PROGRAM, {"Q.TXT", "OUT.TXT"}, 0, 0,
       "OUT.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder expected;
    expected.writeFile("Q.TXT", quotes());
    HostFolder folder;
    folder.writeFile("Q.TXT", quotes());
    ChildStart start = startOf(c.program, c.arguments, folder);
    start.closed = {c.closed};
    const ChildRun run = runChild(start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, c.status) << run.err;
    // A failure says so, unless it has nowhere to say it.
    if (c.status != 0 && c.closed != 2) {
      EXPECT_NE(run.err, "");
    }
    if (c.output) {
      EXPECT_EQ(folder.readFile(c.output), outputOf(c.program, c.arguments, c.output, expected));
      EXPECT_EQ(folder.namesIn(), expected.namesIn());
    } else {
      EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"Q.TXT"});
    }
  }
}

TEST(ScriptedRuns, AFifoInputWaitsForItsWriterUntilATerminatingSignal) {
  for (const char* program : {TALLYVERSE_PROGRAM, FILTER_PROGRAM}) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(program);
      SCOPED_TRACE(signal);
      HostFolder folder;
      ASSERT_EQ(::mkfifo((folder.root() / "p").c_str(), 0600), 0);
      ChildStart start = startOf(program, {"p", "OUT"}, folder);
      if (program == std::string(TALLYVERSE_PROGRAM)) start.arguments = {"-o", "OUT", "p"};
      // Once it holds the FIFO open, it waits for a writer that never comes.
      start.signalWhen = [&folder](const ChildRun& sofar) {
        return holdsFileIn(sofar.pid, folder.root());
      };
      start.signal = signal;
      const ChildRun run = runChild(start);
      EXPECT_FALSE(run.timedOut);
      EXPECT_EQ(run.status, 128 + signal);
      EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"p"});
    }
  }
}

TEST(ScriptedRuns, AFifosLateWriterIsReadWhole) {
  // (sleep .3; cat Q.TXT > p) & PROGRAM p: the same output as from the file.
  for (const char* program : {TALLYVERSE_PROGRAM, FILTER_PROGRAM}) {
    SCOPED_TRACE(program);
    const bool converter = program == std::string(TALLYVERSE_PROGRAM);
    const std::vector<std::string> fromFile =
        converter ? std::vector<std::string>{"-o", "OUT", "Q.TXT"}
                  : std::vector<std::string>{"--upper", "Q.TXT", "OUT"};
    HostFolder expected;
    expected.writeFile("Q.TXT", quotes());
    const std::string wanted = outputOf(program, fromFile, "OUT", expected);

    HostFolder folder;
    const fs::path fifo = folder.root() / "p";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::string> arguments = fromFile;
    for (std::string& argument : arguments) {
      if (argument == "Q.TXT") argument = "p";
    }
    ChildStart start = startOf(program, arguments, folder);
    std::thread writer([&fifo] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // Not waiting in the open should no reader come: the run then failed.
      for (int tries = 0; tries < 200; ++tries) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          const std::string bytes = quotes();
          for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (put <= 0 && errno != EAGAIN) break;
            if (put > 0) done += std::size_t(put);
          }
          ::close(fd);
          return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    });
    const ChildRun run = runChild(start);
    writer.join();
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(folder.readFile("OUT"), wanted);
  }
}

TEST(ScriptedRuns, AnEndlessInputOfZerosRunsAtConstantMemoryUntilInterrupted) {
  // tallyverse -o z.DIF /dev/zero: a second of reading, gigabytes, in 64 MB
  // of address space (not limited under ASan); then SIGTERM ends it as any
  // other run.
  HostFolder folder;
  ChildStart start = startOf(TALLYVERSE_PROGRAM, {"-o", "z.DIF", "/dev/zero"}, folder);
  if (!underAddressSanitizer()) start.addressSpaceLimit = 64L * 1024 * 1024;
  int polls = 0;
  start.signalWhen = [&polls](const ChildRun&) { return ++polls > 100; };
  start.signal = SIGTERM;
  const ChildRun run = runChild(start);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_TRUE(folder.namesIn().empty());
}

TEST(ScriptedRuns, NothingIsLeftBehindByADeathWhileWriting) {
  // The filter copies standard input, which stays open: it has the new
  // output open and waits for more when the signal comes. No handler runs
  // for these, so nothing is cleaned up: the new file had no name.
  for (const int signal : {SIGKILL, SIGPIPE, SIGUSR1}) {
    SCOPED_TRACE(signal);
    HostFolder folder;
    ChildStart start = startOf(FILTER_PROGRAM, {"-", "OUT.TXT"}, folder);
    start.input = "some text\r\n";
    start.signalWhen = [&folder](const ChildRun& sofar) {
      return holdsFileIn(sofar.pid, folder.root());
    };
    start.signal = signal;
    const ChildRun run = runChild(start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 128 + signal);
    EXPECT_TRUE(folder.namesIn().empty());
  }
}

TEST(ScriptedRuns, NohupKeepsAHangUpFromEndingARun) {
  // nohup PROGRAM - OUT: a SIGHUP while it reads its input changes nothing.
  for (const char* program : {TALLYVERSE_PROGRAM, FILTER_PROGRAM}) {
    SCOPED_TRACE(program);
    const bool converter = program == std::string(TALLYVERSE_PROGRAM);
    HostFolder folder;
    ChildStart start = startOf(
        program, converter ? std::vector<std::string>{"-o", "OUT", "-"}
                           : std::vector<std::string>{"-", "OUT"},
        folder);
    start.input = quotes();
    start.ignored = {SIGHUP};
    // Sent while standard input is still open, so that the run is reading.
    int polls = 0;
    start.signalWhen = [&polls](const ChildRun&) { return ++polls > 20; };
    start.signal = SIGHUP;
    const ChildRun run = runChild(start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(folder.readFile("OUT").empty());
  }
}

TEST(ScriptedRuns, OutputNamesOfAnyLengthTheHostTakes) {
  for (const std::size_t length : {243u, 250u, 255u}) {
    SCOPED_TRACE(length);
    HostFolder folder;
    folder.writeFile("Q.TXT", quotes());
    const std::string name = std::string(length - 4, 'q') + ".DIF";
    // Made, then replaced.
    for (int round = 0; round < 2; ++round) {
      const ChildRun run = runChild(startOf(TALLYVERSE_PROGRAM, {"-o", name, "Q.TXT"}, folder));
      EXPECT_EQ(run.status, 0) << run.err;
    }
    EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"Q.TXT", name}));
    EXPECT_FALSE(folder.readFile(name).empty());
  }
}

TEST(ScriptedRuns, AReplacedOutputKeepsItsModeAndALinkIsWrittenThrough) {
  HostFolder folder;
  folder.writeFile("Q.TXT", quotes());
  folder.writeFile("real/T.DIF", "old");
  ASSERT_EQ(::chmod((folder.root() / "real/T.DIF").c_str(), 0640), 0);
  fs::create_symlink("real/T.DIF", folder.root() / "Q.DIF");
  // The converter's and the filter's output, both through the link.
  for (const auto& arguments :
       {std::vector<std::string>{"Q.TXT"}, std::vector<std::string>{"Q.TXT", "Q.DIF"}}) {
    const char* program = arguments.size() == 1 ? TALLYVERSE_PROGRAM : FILTER_PROGRAM;
    SCOPED_TRACE(program);
    const ChildRun run = runChild(startOf(program, arguments, folder));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(folder.root() / "Q.DIF"));
    EXPECT_NE(folder.readFile("real/T.DIF"), "old");
    struct stat info {};
    ASSERT_EQ(::stat((folder.root() / "real/T.DIF").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.namesIn("real"), std::vector<std::string>{"T.DIF"});
  }
  // A link to the input as the output: refused, the input as it was.
  fs::create_symlink("Q.TXT", folder.root() / "L.DIF");
  const ChildRun run = runChild(startOf(TALLYVERSE_PROGRAM, {"-o", "L.DIF", "Q.TXT"}, folder));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(folder.readFile("Q.TXT"), quotes());
}

}  // namespace
}  // namespace runtime
