#include "runtime/program.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "runtime/command_line.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/posix/posix_clock.h"
#include "runtime/platform/posix/posix_folders.h"
#include "runtime/platform/posix/posix_signals.h"
#include "runtime/platform/posix/posix_terminal.h"
#include "runtime/platform/posix/standard_streams.h"
#include "runtime/render/renderer.h"

namespace runtime {
namespace {

// The smallest terminal that shows the screen: 80 columns and rows 1-24
// (row 25, the key line, is always blank).
constexpr int kLeastRows = 24;
constexpr int kLeastColumns = 80;

// The body to its end: the status of ProgramEnd, after the standard report
// of an error that reached the top.
int runToEnd(System& system, const ProgramBody& body) {
  try {
    body(system);
    system.endProgram();
  } catch (const ProgramEnd& end) {
    return end.status;
  } catch (const Error& error) {
    try {
      system.standardReport(error);
    } catch (const ProgramEnd& end) {
      return end.status;
    } catch (const Error&) {
      // The report itself failed (its own end could not close a file): the
      // files are closed by now as far as they can be; end with the report's
      // status all the same.
      return 1;
    }
  }
  return 0;
}

// The screen of a run from the command line: nobody sees it, and the console
// draws nothing on it (Terminal::shown). No key ever comes, but its polls
// and waits still see a terminating signal: the polls by the attention word
// that the signal raises, the waits by the signals' self-pipe.
class NoScreen : public platform::Terminal {
 public:
  void write(std::string_view) override {}
  // No key ever comes. A read that may wait sleeps in the kernel until its
  // time is up or a terminating signal arrives (which the console then
  // raises), so that a wait can never spin.
  std::string read(std::optional<std::chrono::nanoseconds> timeout) override {
    platform::lowerAttention();
    if (timeout && timeout->count() <= 0) return {};
    pollfd wake{platform::signalWakeDescriptor(), POLLIN, 0};
    int milliseconds = -1;
    if (timeout) {
      milliseconds = static_cast<int>(std::min<std::chrono::nanoseconds::rep>(
          std::chrono::ceil<std::chrono::milliseconds>(*timeout).count(), 1 << 30));
    }
    if (platform::pendingSignal() == 0) ::poll(&wake, wake.fd >= 0 ? 1 : 0, milliseconds);
    return {};
  }
  platform::TerminalSize size() override { return {25, 80}; }
  int pendingSignal() override { return platform::pendingSignal(); }
  // No key ever comes: a poll need only look when a terminating signal has,
  // and the console then raises it.
  bool inputMayBePending() override { return platform::pendingSignal() != 0; }
  // So every poll may say "no key" without asking, for as long as the
  // attention word stays down: a terminating signal raises it, and the next
  // poll looks (a copy loop that never waits still ends on Ctrl-C or
  // SIGTERM). A resize raises it too, with nothing to see: lowered here, it
  // stays up only while a signal is pending.
  platform::PollBudget takePollBudget() override {
    platform::lowerAttention();
    return {platform::attentionWord(), std::numeric_limits<unsigned>::max()};
  }
  bool shown() const override { return false; }
};

// Claims the standard descriptors (standard_streams.h) before anything of
// the host opens a file or a pipe, and notes the others it was started with.
struct StandardStreamsClaimed {
  StandardStreamsClaimed() {
    platform::noteStartedDescriptors();
    platform::claimStandardStreams();
  }
};

// The value of an environment variable, or nothing when it is not set.
std::optional<std::string_view> environmentValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return value;
}

}  // namespace

// What the process holds while it lives: the standard descriptors and the
// signal handlers (with their pipe), for every job. The screen and clock are
// each job's own (run), so that jobs may run on threads of their own.
struct CommandLineHost::State {
  StandardStreamsClaimed claimed;
  platform::SignalHandlers handlers{true};
};

CommandLineHost::CommandLineHost() : state_(std::make_unique<State>()) {
  std::signal(SIGXFSZ, SIG_IGN);
}

CommandLineHost::~CommandLineHost() = default;

void CommandLineHost::run(platform::Folders& folders, const ProgramBody& body,
                          FileRules rules) const {
  NoScreen screen;
  platform::PosixClock clock;
  platform::Host host{screen, clock, folders};
  System system(host, rules);
  body(system);
}

void CommandLineHost::run(platform::Folders& folders, Files& files, const ProgramBody& body) const {
  NoScreen screen;
  platform::PosixClock clock;
  platform::Host host{screen, clock, folders};
  System system(host, files);
  body(system);
}

int CommandLineHost::pendingSignal() const {
  return platform::pendingSignal();
}

int runProgram(platform::Host& host, const ProgramBody& body) {
  System system(host);
  try {
    return runToEnd(system, body);
  } catch (const Interrupted& interrupted) {
    // Ctrl-C, SIGTERM or a hang-up: what the files hold so far is kept.
    try {
      system.files().closeAll();
    } catch (...) {
      // A file that cannot take its last record keeps what reached the disk.
    }
    return 128 + interrupted.signal;
  }
}

int runOnTerminal(int argc, char** argv, const ProgramBody& body, std::string_view scriptedUse) {
  // A closed standard error would otherwise be the first drive file opened.
  platform::claimStandardStreams();
  const std::string name = invokedNameOf(argc, argv);
  if (argc > 1) return refuseArguments({argv[1] != nullptr ? argv[1] : ""}, name);
  if (!platform::isTerminal(STDIN_FILENO) || !platform::isTerminal(STDOUT_FILENO)) {
    std::string line = name + ": needs a terminal: start it with its input and output on one";
    if (!scriptedUse.empty()) {
      line += "; ";
      line += scriptedUse;
      line += ": " + name + " --help";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
  }
  // Checked before anything is drawn: a terminal that cannot place the
  // cursor would show the escape sequences as text.
  const std::optional<std::string_view> term = environmentValue("TERM");
  if (!drawsOn(term)) {
    std::fprintf(stderr,
                 "%s: needs a terminal that places the cursor (TERM is \"%s\"); set TERM, for "
                 "instance to xterm-256color, and start again\n",
                 name.c_str(), std::string(term.value_or("")).c_str());
    return 1;
  }
  const platform::TerminalSize size =
      platform::terminalSizeOf(STDOUT_FILENO).value_or(platform::TerminalSize{0, 0});
  if (size.rows < kLeastRows || size.columns < kLeastColumns) {
    std::fprintf(stderr,
                 "%s: this terminal is %d columns by %d rows; please make it at least 80 "
                 "columns by 24 rows and start again\n",
                 name.c_str(), size.columns, size.rows);
    return 1;
  }
  std::error_code error;
  const std::filesystem::path root = std::filesystem::current_path(error);
  if (error) {
    std::fprintf(stderr, "%s: cannot find the working folder: %s\n", name.c_str(),
                 error.message().c_str());
    return 1;
  }
  // A file-size limit then arrives as a write error (EFBIG, a full disk)
  // instead of killing the process with the terminal raw.
  std::signal(SIGXFSZ, SIG_IGN);
  platform::SignalHandlers handlers;
  platform::PosixTerminal terminal(STDIN_FILENO, STDOUT_FILENO);
  platform::PosixClock clock;
  platform::PosixFolders folders(root);
  platform::Host host{terminal, clock, folders,
                      colourModeFor(environmentValue("NO_COLOR")) == ColourMode::Colour};
  return runProgram(host, body);
}

}  // namespace runtime
