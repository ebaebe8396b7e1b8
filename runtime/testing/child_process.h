// A program run as a child process, for the tests of the command line: its
// words, its standard input, the folder it starts in and a file-size limit
// go in; its exit status and what it wrote to standard output and standard
// error come back. The child has no terminal (its three standard files are
// pipes) and no TERM in its environment, as in a script or in CI.
//
//   start.program = tallyverse; start.arguments = {"--version"}; runChild(start)
//     -> {.status = 0, .out = "tallyverse 1.0.0\n", .err = ""}
#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runtime::testing {

struct ChildRun;

struct ChildStart {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::string input;                  // written to its standard input, then closed
  std::filesystem::path folder;       // its working folder; empty: this process's
  std::optional<long> fileSizeLimit;  // bytes, as `ulimit -f` sets it
  std::optional<long> addressSpaceLimit;  // bytes of memory, as `ulimit -v` sets it
  // Run as the unprivileged user "nobody" when this process is root, so
  // that permissions hold (root may write into a read-only folder).
  bool unprivileged = false;
  // Asked every 10 ms while the child runs, with what it has written so
  // far: once it says yes, the child gets `signal` (once). Until then its
  // standard input stays open, after `input`, so a read of it waits.
  std::function<bool(const ChildRun& sofar)> signalWhen;
  int signal = SIGINT;
};

struct ChildRun {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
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

 private:
  std::filesystem::path root_;
};

// Runs the program to its end. A program that cannot be started ends with
// status 127, as in a shell.
ChildRun runChild(const ChildStart& start);

}  // namespace runtime::testing
