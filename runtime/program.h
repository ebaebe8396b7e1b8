// The top level of a program: from main() to the exit status.
//
//   int main(int argc, char** argv) {   // a program that takes no arguments
//     return runtime::runOnTerminal(argc, argv, demo);
//   }
//   // the two programs read their arguments first: runtime/command_line.h
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "runtime/platform/platform.h"
#include "runtime/system.h"

namespace runtime {

// A program's body. It ends by calling system.endProgram() (or by an error).
using ProgramBody = std::function<void(System&)>;

// Runs the body on a host and returns the exit status: 0 at a normal end,
// 1 after the standard report of an uncaught error, 128 + signal after an
// interruption (open files closed with what they hold). Tests call this
// with the in-memory host.
int runProgram(platform::Host& host, const ProgramBody& body);

// The real thing: refuses arguments (status 2), and a missing terminal, a
// TERM that is unset, empty or "dumb", or a terminal smaller than 80x24
// (status 1), each before anything is drawn; puts the terminal in raw mode,
// installs the signal handlers, runs the body on the working directory's
// drive folders, without colour when NO_COLOR is set, and gives the terminal
// back as it was on every way out. A program that also runs from a script
// names that use in its refusal of a missing terminal (scriptedUse, after
// "; "), with its --help:
//   ("to convert from a script, give file names") -> "tallyverse: needs a
//   terminal: start it with its input and output on one; to convert from a
//   script, give file names: tallyverse --help"
int runOnTerminal(int argc, char** argv, const ProgramBody& body,
                  std::string_view scriptedUse = {});

// The host of a run from the command line, with no terminal: standard input
// and output may be files or pipes, and TERM need not be set. While it lives
// the terminating signals (SIGINT, SIGTERM, SIGHUP, and SIGPIPE: a reader of
// standard output or error gone) are only noted, for the
// run to clean up and end with 128 + signal (the console's waits and key
// polls see them), one that was ignored when the program started stays
// ignored (nohup), and a file-size limit arrives as a write error (61)
// instead of a signal. Standard descriptors that were closed at the start
// are held on /dev/null (platform/posix/standard_streams.h).
//
//   CommandLineHost host;
//   PathFolders folders("in.txt", "in.DIF");
//   host.run(folders, [&](System& system) { ... system.files() ... });
//   if (host.pendingSignal() != 0) ...   // interrupted: leave no output behind
class CommandLineHost {
 public:
  CommandLineHost();
  ~CommandLineHost();
  CommandLineHost(const CommandLineHost&) = delete;
  CommandLineHost& operator=(const CommandLineHost&) = delete;

  // Runs the body on a system of its own over the folders, on a terminal
  // that nobody sees: the console draws nothing on it and no key ever comes
  // (a wait for a key would never end, so a body never waits for one). Errors and
  // Interrupted (a pending signal found by the console) leave by exception.
  // Each run has its own screen, clock and system: runs on several threads
  // at once share only the signals.
  void run(platform::Folders& folders, const ProgramBody& body, FileRules rules = {}) const;
  // The same on file services made beforehand over the folders, with
  // nothing open in them, which the run leaves as the body leaves them.
  void run(platform::Folders& folders, Files& files, const ProgramBody& body) const;

  // The terminating signal that has arrived, or 0.
  int pendingSignal() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace runtime
