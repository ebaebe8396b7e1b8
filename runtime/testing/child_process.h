// A program run as a child process, for the tests of the command line: its
// words, its standard input, the folder it starts in and a file-size limit
// go in; its exit status and what it wrote to standard output and standard
// error come back. The child has no terminal (its three standard files are
// pipes) and no TERM in its environment, as in a script or in CI. A child
// may also be a function of the test run in a process of its own (a fault
// that must not take the test with it, limits, signals).
//
//   start.program = tallyverse; start.arguments = {"--version"}; runChild(start)
//     -> {.status = 0, .out = "tallyverse 1.0.0\n", .err = ""}
//   start.function = [] { return 3; }; runChild(start) -> {.status = 3}
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/platform/folders.h"

namespace runtime::testing {

// Whether this process runs under AddressSanitizer, which reserves terabytes
// of address space for its shadow memory: no limit on a child's address
// space (ChildStart::addressSpaceLimit) can hold under it.
constexpr bool underAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

struct ChildRun;

struct ChildStart {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  // Run in place of a program when set: its result is the exit status.
  std::function<int()> function;
  std::string input;                  // written to its standard input, then closed
  std::filesystem::path folder;       // its working folder; empty: this process's
  std::optional<long> fileSizeLimit;  // bytes, as `ulimit -f` sets it
  std::optional<long> addressSpaceLimit;  // bytes of virtual memory (RLIMIT_AS)
  std::optional<long> openFileLimit;      // descriptors, as `ulimit -n` sets it
  std::optional<long> processLimit;       // processes of its user, as `ulimit -u` sets it
  // Variables set in its environment (beside this process's, less TERM).
  std::vector<std::pair<std::string, std::string>> environment;
  // Run in the child once its standard descriptors and folder are set, before
  // its user and limits change and the program starts: system calls only
  // (a file opened onto a descriptor, as a shell's 3>log does).
  std::function<void()> inChild;
  // Run as the unprivileged user "nobody" when this process is root, so
  // that permissions hold (root may write into a read-only folder). The
  // program is opened before the change of user and started from that
  // descriptor (fexecve), so it need not be where nobody may reach it.
  bool unprivileged = false;
  // Standard descriptors (0, 1, 2) the child starts with closed.
  std::vector<int> closed;
  // Signals the child starts with ignored, as nohup leaves SIGHUP.
  std::vector<int> ignored;
  // Ended with SIGKILL when it runs longer than this (timedOut is then set):
  // a test of something that could hang never hangs itself.
  std::optional<std::chrono::milliseconds> timeout;
  // Standard error on a pseudo-terminal of this many columns (24 rows) in
  // place of a pipe, its line discipline as a session's (a line end goes
  // out as CR LF); err is then what the terminal was sent.
  std::optional<int> errorTerminalColumns;
  // Asked every 10 ms while the child runs, with what it has written so
  // far: once it says yes, the child gets `signal` (once). Until then its
  // standard input stays open, after `input`, so a read of it waits.
  std::function<bool(const ChildRun& sofar)> signalWhen;
  int signal = SIGINT;
  // Asked as signalWhen is: once it says yes, the reading end of the
  // child's standard error is closed, as `2>&1 | head -2` leaves it (a
  // later write there meets a reader gone).
  std::function<bool(const ChildRun& sofar)> closeErrorWhen;
};

struct ChildRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
  pid_t pid = -1;  // while it runs, for signalWhen to look at it
  bool timedOut = false;
};

// A fresh folder on the host's disk for a child to work in, removed with
// everything in it when it goes.
//   HostFolder folder;  folder.writeFile("data/Q.TXT", bytes);  start.folder = folder.root();
class HostFolder {
 public:
  HostFolder();
  ~HostFolder();
  HostFolder(const HostFolder&) = delete;
  HostFolder& operator=(const HostFolder&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Writes a file of these bytes under the root, making its folders.
  void writeFile(const std::filesystem::path& relative, std::string_view bytes) const;
  // The bytes of a file under the root; "" when there is none.
  std::string readFile(const std::filesystem::path& relative) const;
  // The names in a folder under the root, sorted.
  std::vector<std::string> namesIn(const std::filesystem::path& relative = {}) const;
  // The folder as a program's working folder on the real host: its lettered
  // drive folders, for a program run in this process.
  std::unique_ptr<platform::Folders> drives() const;

 private:
  std::filesystem::path root_;
};

// A fresh folder that this process's temporary folder ($TMPDIR) names while
// it lives; TMPDIR is given back as it was (or unset) and the folder removed
// at the end. For code that makes files of its own in the temporary folder.
//   TemporaryFolder tmp;  // getenv("TMPDIR") == tmp.root()
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& root() const { return folder_.root(); }

 private:
  HostFolder folder_;
  std::optional<std::string> oldTmpdir_;
};

// Whether a process holds a file of this folder open: the new output of a
// scripted run has no name in the folder until it is committed, but the
// process has it open from its first write on (Linux: /proc/PID/fd).
//   start.signalWhen = [&](const ChildRun& sofar) { return holdsFileIn(sofar.pid, root); };
bool holdsFileIn(pid_t pid, const std::filesystem::path& folder);

// Runs the program (or the function) to its end. A program that cannot be
// started ends with status 127, as in a shell.
ChildRun runChild(const ChildStart& start);

// Runs a program from the search path with its standard input read from one
// file and its standard output written to another (made, or emptied), as a
// shell's `tr a-z A-Z < in > out` does, and waits for it: its exit status,
// or 128 + the signal that ended it. Nothing more is done around the start
// and the wait, so that a benchmark may time the run.
int runWithFiles(const std::vector<std::string>& words, const std::filesystem::path& in,
                 const std::filesystem::path& out);

}  // namespace runtime::testing
