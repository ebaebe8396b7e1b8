// The terminal of a POSIX process: standard input and output on a tty.
//
// Constructed, it puts the terminal in raw mode (see the flags in
// posix_terminal.cpp) and arms the crash restore; destroyed, it gives the
// modes back as they were. Colours, auto-wrap and the cursor are given back
// by the console before that (renderer.h, renderEnd).
//
// inputMayBePending() answers from the input notice: the kernel sends the
// process a signal whenever bytes reach the terminal, and its handler raises
// the attention word (posix_signals.h), so that a copy loop polling the
// keyboard between bytes makes no system call while nothing is typed. A
// terminating signal or a resize raises the same word, and also counts as
// something to read. takePollBudget() hands out that word with the quiet
// answers left before the next look. Where the notice cannot be armed (no
// terminal, no asynchronous mode) it always says true and hands out none. The
// notice and its signal are this terminal's alone (posix_terminal.cpp).
//
// Job control is this terminal's too: while it lives, SIGTSTP and SIGCONT
// are noted (posix_signals.h) and told by takeChanges(); stop() gives the
// modes back, stops the process and takes the modes again, and a continue
// after a stop made from outside (SIGSTOP) takes them again as well.
// waitForChange() sleeps on the signals' pipes alone, so that a pause wakes
// for a resize or a stop but not for a key.
//
//   if (!isTerminal(0) || !isTerminal(1)) ...;
//   PosixTerminal terminal(0, 1);
//   terminal.write("\x1b[H");
#pragma once

#include <termios.h>

#include <memory>
#include <optional>

#include "runtime/platform/posix/posix_signals.h"
#include "runtime/platform/terminal.h"

namespace runtime::platform {

bool isTerminal(int fd);
// The size of the terminal on fd, when it is one.
std::optional<TerminalSize> terminalSizeOf(int fd);

class PosixTerminal : public Terminal {
 public:
  // However quiet the notice, every this many answers of "nothing" one "read
  // to find out" is given: a guard against a notice the terminal's driver
  // never sends, often enough for a copy to look many times a second, rarely
  // enough that the looks cost next to nothing beside the polls.
  static constexpr unsigned kPollsPerLook = 16384;

  PosixTerminal(int inFd, int outFd);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void write(std::string_view bytes) override;
  std::string read(std::optional<std::chrono::nanoseconds> timeout) override;
  TerminalSize size() override;
  int pendingSignal() override;
  bool inputMayBePending() override;
  PollBudget takePollBudget() override;
  TerminalChanges takeChanges() override;
  void stop() override;
  bool waitForChange(std::chrono::nanoseconds timeout) override;

  // Whether the input notice is armed (tests).
  bool inputNoticeArmed() const;

 private:
  class InputNotice;

  int in_;
  int out_;
  termios saved_{};
  termios rawModes_{};
  bool raw_ = false;
  JobControlHandlers jobControl_;
  std::unique_ptr<InputNotice> notice_;
  unsigned pollsSinceLook_ = 0;
};

}  // namespace runtime::platform
