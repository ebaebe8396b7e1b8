// The host of the scripted runs on the real disk: how a job's failure reads
// (the path it concerned and the host's reason), closed standard
// descriptors, and the signals a job sees or, ignored at the start, keeps
// ignoring. Every job runs in a child of its own, so that a hang is a
// failure (the child's timeout) and the test's own descriptors and signals
// stay as they are.
#include "runtime/scripted/scripted_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/system.h"
#include "runtime/testing/child_process.h"

namespace runtime {
namespace {

namespace fs = std::filesystem;
using testing::ChildRun;
using testing::ChildStart;
using testing::HostFolder;
using testing::runChild;

// A job that copies the first line of INPUT to OUTPUT, as a program's body
// does: through the file services.
void copyFirstLine(System& system) {
  Files& files = system.files();
  files.openFile(1, "INPUT", FileMode::Input);
  const std::string line = files.readLine(1);
  files.openFile(2, "OUTPUT", FileMode::Output);
  files.writeText(2, line, LineEnd::Yes);
  files.closeAll();
}

JobFiles jobOf(std::string input, std::string output) {
  JobFiles job;
  job.input = std::move(input);
  job.output = std::move(output);
  job.rules.output = FileRules::Output::Plain;
  return job;
}

// Runs the job in a child and gives what it said: "ok", "signal N", or the
// failure's text.
ChildRun runJob(const HostFolder& folder, const JobFiles& job, ChildStart start = {}) {
  start.folder = folder.root();
  start.timeout = std::chrono::seconds(10);
  start.function = [job] {
    ScriptedHost host("tallyverse");
    const JobOutcome end = host.run(job, copyFirstLine);
    if (end.signal != 0) {
      std::fprintf(stderr, "signal %d\n", end.signal);
    } else if (end.failure) {
      host.say(*end.failure);
    } else {
      std::fprintf(stderr, "ok\n");
    }
    return 0;
  };
  return runChild(start);
}

TEST(ScriptedHost, AFailureNamesThePathItConcernedAndTheHostsReason) {
  const struct {
    const char* what;
    std::string input;
    std::string output;
    bool unprivileged;
    std::string said;
  } cases[] = {
      {"a folder that may not be written", "Q.TXT", "locked/OUT.DIF", true,
       "tallyverse: locked/OUT.DIF: Permission denied\n"},
      {"an input that may not be read", "secret/Q.TXT", "OUT.DIF", true,
       "tallyverse: secret/Q.TXT: Permission denied\n"},
      {"a folder as the output", "Q.TXT", "sub", false, "tallyverse: sub: Is a directory\n"},
      {"a folder as the input", "sub", "OUT.DIF", false, "tallyverse: sub: Is a directory\n"},
      {"a full device", "Q.TXT", "/dev/full", false,
       "tallyverse: /dev/full: No space left on device\n"},
      {"an output in no folder", "Q.TXT", "nowhere/OUT.DIF", false,
       "tallyverse: nowhere/OUT.DIF: No such file or directory\n"},
      {"a name too long", "Q.TXT", std::string(256, 'n'), false,
       "tallyverse: " + std::string(256, 'n') + ": File name too long\n"},
      // The system's own rules keep their messages, with the input.
      {"an empty input", "EMPTY.TXT", "OUT.DIF", false, "tallyverse: EMPTY.TXT: Input past end\n"},
      {"no such input", "NOPE.TXT", "OUT.DIF", false,
       "tallyverse: NOPE.TXT: No such file or directory\n"},
      // One wording for each condition, the host's, whichever file met it.
      {"an input path too long", std::string(4100, 'i'), "OUT.DIF", false,
       "tallyverse: " + std::string(4100, 'i') + ": File name too long\n"},
      {"an input that is a loop of links", "LOOP.TXT", "OUT.DIF", false,
       "tallyverse: LOOP.TXT: Too many levels of symbolic links\n"},
      {"an output that is a loop of links", "Q.TXT", "LOOP.DIF", false,
       "tallyverse: LOOP.DIF: Too many levels of symbolic links\n"},
      // Names shown quoted where they hold control bytes or no UTF-8.
      {"a missing input with a newline", "NO\nPE.TXT", "OUT.DIF", false,
       "tallyverse: 'NO'$'\\n''PE.TXT': No such file or directory\n"},
      {"an output with an escape, in no folder", "Q.TXT", "nowhere/\x1b[2J.DIF", false,
       "tallyverse: 'nowhere/'$'\\033''[2J.DIF': No such file or directory\n"},
      {"an input of Latin-1", "caf\xe9.TXT", "OUT.DIF", false,
       "tallyverse: 'caf'$'\\351''.TXT': No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("Q.TXT", "a line\r\n");
    folder.writeFile("EMPTY.TXT", "");
    folder.writeFile("secret/Q.TXT", "a line\r\n");
    fs::create_directories(folder.root() / "sub");
    fs::create_directories(folder.root() / "locked");
    fs::permissions(folder.root(), fs::perms::all, fs::perm_options::add);
    // Neither may be written or read by the one who runs the job: the user
    // "nobody" when the test runs as root, else the owner itself.
    fs::permissions(folder.root() / "locked", fs::perms::owner_read | fs::perms::owner_exec |
                                                  fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder.root() / "secret/Q.TXT", fs::perms::none);
    fs::create_symlink("LOOP.TXT", folder.root() / "LOOP.TXT");
    fs::create_symlink("LOOP.DIF", folder.root() / "LOOP.DIF");
    ChildStart start;
    start.unprivileged = c.unprivileged;
    const ChildRun run = runJob(folder, jobOf(c.input, c.output), start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.err, c.said);
    EXPECT_FALSE(fs::exists(folder.root() / "OUT.DIF"));
  }
}

// A refusal of one of the program's own temporary files names the
// temporary folder after the job's path; every other error keeps its path.
TEST(ScriptedHost, AnErrorLineNamesTheTemporaryFolderWhereATemporaryFileFailed) {
  testing::TemporaryFolder tmp;
  const std::string folder = tmp.root().string();
  const struct {
    const char* what;
    Error error;
    std::string line;
  } cases[] = {
      {"a full temporary folder", Error(ErrorCode::DiskFull, ENOSPC).ofTemporaryFile(),
       "big.TXT: temporary folder " + folder + ": No space left on device"},
      {"a file-size limit there", Error(ErrorCode::DiskFull, EFBIG).ofTemporaryFile(),
       "big.TXT: temporary folder " + folder + ": File too large"},
      {"a full disk elsewhere", Error(ErrorCode::DiskFull, ENOSPC),
       "big.TXT: No space left on device"},
      {"the system's own rule", Error(ErrorCode::InputPastEnd), "big.TXT: Input past end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(errorLine("big.TXT", c.error), c.line);
  }
}

// The check before an output is committed is asked only when the
// output's name leads elsewhere (a link, also one that leads nowhere yet),
// with the file it leads to; a refusal leaves that file as it was.
TEST(ScriptedHost, OnlyAnOutputThatIsALinkIsAskedAboutBeforeItIsPutInPlace) {
  const struct {
    const char* what;
    std::string output;
    std::string said;
    std::string file;     // the file written (or not) afterwards
    const char* written;  // its bytes, or nullptr when it is not there
  } cases[] = {
      {"a new output", "OUT.DIF", "ok\n", "OUT.DIF", "a line\r\n"},
      {"an output replaced", "OLD.DIF", "ok\n", "OLD.DIF", "a line\r\n"},
      {"a link to a file", "LINK.DIF", "asked data/T.DIF\nok\n", "data/T.DIF", "a line\r\n"},
      {"a link to no file yet", "DANGLING.DIF", "asked data/NEW.DIF\nok\n", "data/NEW.DIF",
       "a line\r\n"},
      {"a link refused", "REFUSED.DIF", "asked data/R.DIF\ntallyverse: no, not data/R.DIF\n",
       "data/R.DIF", "the old one"},
      {"a link to no file refused", "REFUSEDNEW.DIF",
       "asked data/RNEW.DIF\ntallyverse: no, not data/RNEW.DIF\n", "data/RNEW.DIF", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("Q.TXT", "a line\r\n");
    folder.writeFile("OLD.DIF", "the old one");
    folder.writeFile("data/T.DIF", "the old one");
    folder.writeFile("data/R.DIF", "the old one");
    fs::create_symlink("data/T.DIF", folder.root() / "LINK.DIF");
    fs::create_symlink("data/NEW.DIF", folder.root() / "DANGLING.DIF");
    fs::create_symlink("data/R.DIF", folder.root() / "REFUSED.DIF");
    fs::create_symlink("data/RNEW.DIF", folder.root() / "REFUSEDNEW.DIF");
    JobFiles job = jobOf("Q.TXT", c.output);
    job.beforeCommit = [](const std::string& file) -> std::optional<std::string> {
      std::fprintf(stderr, "asked %s\n", file.c_str());
      if (file.find("/R") != std::string::npos) return "no, not " + file;
      return std::nullopt;
    };
    const ChildRun run = runJob(folder, job);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.err, c.said);
    if (c.written) {
      EXPECT_EQ(folder.readFile(c.file), c.written);
    } else {
      EXPECT_FALSE(fs::exists(folder.root() / c.file));
    }
    // A link stays a link.
    if (c.output != "OUT.DIF" && c.output != "OLD.DIF") {
      EXPECT_TRUE(fs::is_symlink(folder.root() / c.output));
    }
  }
}

// The jobs one thread runs one after another share nothing a job can see:
// a job that failed with its files open, or left them open, or ran by
// other rules, or ran inside another job, leaves the next one its file
// numbers free and its own rules.
TEST(ScriptedHost, EachJobOnAThreadHasItsFilesToItself) {
  enum class Body { CopyLine, FailReadingPastTheEnd, LeaveOpen, RunAnotherJobInside };
  struct Job {
    Body body;
    std::string input;
    std::string output;
    FileRules::Output rules;
  };
  const auto plain = FileRules::Output::Plain;
  const auto records = FileRules::Output::Records;
  // A line copied in records is the line, CR LF, the end mark and zeros to 128 bytes.
  const std::string recorded = "one\r\n\x1a" + std::string(128 - 6, '\0');
  const struct {
    const char* what;
    std::vector<Job> jobs;
    std::string said;
    std::vector<std::pair<std::string, std::string>> written;  // output, its bytes ("" none)
  } cases[] = {
      {"one after another",
       {{Body::CopyLine, "A.TXT", "A.OUT", plain}, {Body::CopyLine, "B.TXT", "B.OUT", plain}},
       "ok\nok\n",
       {{"A.OUT", "one\r\n"}, {"B.OUT", "two\r\n"}}},
      {"after a job that failed with its input open",
       {{Body::FailReadingPastTheEnd, "A.TXT", "A.OUT", plain},
        {Body::CopyLine, "B.TXT", "B.OUT", plain}},
       "tallyverse: A.TXT: Input past end\nok\n",
       {{"A.OUT", ""}, {"B.OUT", "two\r\n"}}},
      {"after a job that left its files open",
       {{Body::LeaveOpen, "A.TXT", "A.OUT", plain}, {Body::CopyLine, "B.TXT", "B.OUT", plain}},
       "ok\nok\n",
       {{"B.OUT", "two\r\n"}}},
      {"by other rules in turn",
       {{Body::CopyLine, "A.TXT", "A.OUT", records},
        {Body::CopyLine, "A.TXT", "B.OUT", plain},
        {Body::CopyLine, "A.TXT", "C.OUT", records}},
       "ok\nok\nok\n",
       {{"A.OUT", recorded}, {"B.OUT", "one\r\n"}, {"C.OUT", recorded}}},
      {"a job inside a job",
       {{Body::RunAnotherJobInside, "A.TXT", "A.OUT", plain},
        {Body::CopyLine, "B.TXT", "C.OUT", plain}},
       "inner ok\nok\nok\n",
       {{"A.OUT", "one\r\n"}, {"INNER.OUT", "two\r\n"}, {"C.OUT", "two\r\n"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("A.TXT", "one\r\n");
    folder.writeFile("B.TXT", "two\r\n");
    ChildStart start;
    start.folder = folder.root();
    start.timeout = std::chrono::seconds(10);
    const std::vector<Job> jobs = c.jobs;
    start.function = [jobs] {
      ScriptedHost host("tallyverse");
      const auto say = [&](const JobOutcome& end, const char* well) {
        if (end.failure) {
          host.say(*end.failure);
        } else {
          std::fprintf(stderr, "%s", well);
        }
      };
      for (const Job& job : jobs) {
        JobFiles files = jobOf(job.input, job.output);
        files.rules.output = job.rules;
        const JobOutcome end = host.run(files, [&](System& system) {
          Files& f = system.files();
          switch (job.body) {
            case Body::CopyLine:
              copyFirstLine(system);
              break;
            case Body::FailReadingPastTheEnd:
              f.openFile(1, "INPUT", FileMode::Input);
              f.openFile(2, "OUTPUT", FileMode::Output);
              for (;;) f.readLine(1);
            case Body::LeaveOpen:
              f.openFile(1, "INPUT", FileMode::Input);
              f.openFile(2, "OUTPUT", FileMode::Output);
              break;
            case Body::RunAnotherJobInside:
              f.openFile(1, "INPUT", FileMode::Input);
              say(host.run(jobOf("B.TXT", "INNER.OUT"), copyFirstLine), "inner ok\n");
              f.openFile(2, "OUTPUT", FileMode::Output);
              f.writeText(2, f.readLine(1), LineEnd::Yes);
              f.closeAll();
              break;
          }
        });
        say(end, "ok\n");
      }
      return 0;
    };
    const ChildRun run = runChild(start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.err, c.said);
    for (const auto& [output, bytes] : c.written) {
      SCOPED_TRACE(output);
      if (bytes.empty()) {
        EXPECT_FALSE(fs::exists(folder.root() / output));
      } else {
        EXPECT_EQ(folder.readFile(output), bytes);
      }
    }
  }
}

TEST(ScriptedHost, AClosedStandardStreamNamedAsAFileIsABadDescriptor) {
  const struct {
    const char* what;
    int closed;
    std::string input;
    std::string output;
    std::string said;
    const char* written;  // the output file's bytes afterwards, if any
  } cases[] = {
      {"standard output as OUTPUT", STDOUT_FILENO, "Q.TXT", "-", "tallyverse: -: Bad file descriptor\n",
       nullptr},
      {"standard input as INPUT", STDIN_FILENO, "-", "OUT.DIF", "tallyverse: -: Bad file descriptor\n",
       nullptr},
      // Closed but not named: the job runs, and its files and the signal
      // pipe are not put in the closed one's place.
      {"standard output, not named", STDOUT_FILENO, "Q.TXT", "OUT.DIF", "ok\n", "a line\r\n"},
      {"standard input, not named", STDIN_FILENO, "Q.TXT", "OUT.DIF", "ok\n", "a line\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostFolder folder;
    folder.writeFile("Q.TXT", "a line\r\n");
    ChildStart start;
    start.closed = {c.closed};
    const ChildRun run = runJob(folder, jobOf(c.input, c.output), start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.err, c.said);
    if (c.written) {
      EXPECT_EQ(folder.readFile("OUT.DIF"), c.written);
    } else {
      EXPECT_FALSE(fs::exists(folder.root() / "OUT.DIF"));
    }
  }
}

TEST(ScriptedHost, AJobThatNeverWaitsStillEndsOnATerminatingSignal) {
  // A copy loop polls for keys between its passes and never waits: the
  // polls see the signal.
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    HostFolder folder;
    folder.writeFile("Q.TXT", "x");
    ChildStart start;
    start.folder = folder.root();
    start.timeout = std::chrono::seconds(10);
    start.function = [] {
      ScriptedHost host("tallyverse");
      const JobOutcome end = host.run(jobOf("Q.TXT", "OUT"), [](System& system) {
        std::printf("polling\n");
        std::fflush(stdout);
        for (;;) system.console().pollKey();
      });
      return 128 + end.signal;
    };
    start.signalWhen = [](const ChildRun& sofar) { return sofar.out == "polling\n"; };
    start.signal = signal;
    const ChildRun run = runChild(start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 128 + signal);
  }
}

TEST(ScriptedHost, ASignalIgnoredAtTheStartStaysIgnored) {
  // As nohup leaves SIGHUP, and a shell without job control SIGINT in a
  // background job. One not ignored is noted and ends the job.
  const struct {
    int signal;
    bool ignored;
    std::string said;
  } cases[] = {
      {SIGHUP, true, "ok\n"},
      {SIGINT, true, "ok\n"},
      {SIGHUP, false, "signal " + std::to_string(SIGHUP) + "\n"},
      {SIGTERM, false, "signal " + std::to_string(SIGTERM) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    SCOPED_TRACE(c.ignored);
    HostFolder folder;
    folder.writeFile("Q.TXT", "a line\r\n");
    ChildStart start;
    start.folder = folder.root();
    start.timeout = std::chrono::seconds(10);
    if (c.ignored) start.ignored = {c.signal};
    const int signal = c.signal;
    start.function = [signal] {
      ScriptedHost host("tallyverse");
      const JobOutcome end = host.run(jobOf("Q.TXT", "OUT.DIF"), [signal](System& system) {
        ::raise(signal);
        copyFirstLine(system);
      });
      std::fprintf(stderr, end.signal != 0 ? "signal %d\n" : "ok\n", end.signal);
      return 0;
    };
    const ChildRun run = runChild(start);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, c.said);
    EXPECT_EQ(fs::exists(folder.root() / "OUT.DIF"), c.ignored);
  }
}

}  // namespace
}  // namespace runtime
