// The terminal of a POSIX process: standard input and output on a tty.
//
// Constructed, it puts the terminal in raw mode (see the flags in
// posix_terminal.cpp) and arms the crash restore; destroyed, it gives the
// modes back as they were. Colours, auto-wrap and the cursor are given back
// by the console before that (renderer.h, renderEnd).
//
// inputMayBePending() answers from the input notice (posix_signals.h): a
// flag that a signal raises when bytes reach the terminal, so that a copy
// loop polling the keyboard between bytes makes no system call while nothing
// is typed. Where the notice cannot be armed it always says true.
//
//   if (!isTerminal(0) || !isTerminal(1)) ...;
//   PosixTerminal terminal(0, 1);
//   terminal.write("\x1b[H");
#pragma once

#include <termios.h>

#include <optional>

#include "runtime/platform/posix/posix_signals.h"
#include "runtime/platform/terminal.h"

namespace runtime::platform {

// However quiet the notice, every this many answers of "nothing" one "read to
// find out" is given: a guard against a notice the terminal's driver never
// sends. In a copy loop of some 20 ns a pass that is a look every 0.3 ms or
// so, for about 1 ns a poll (a real look costs some 2 us).
inline constexpr unsigned kQuietAnswersBeforeLook = 16384;

bool isTerminal(int fd);
// The size of the terminal on fd, when it is one.
std::optional<TerminalSize> terminalSizeOf(int fd);

class PosixTerminal : public Terminal {
 public:
  PosixTerminal(int inFd, int outFd);
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  void write(std::string_view bytes) override;
  std::string read(std::optional<std::chrono::nanoseconds> timeout) override;
  TerminalSize size() override;
  int pendingSignal() override;
  bool inputMayBePending() override;

  // Whether the input notice is armed (tests).
  bool inputNoticeArmed() const { return notice_.armed(); }

 private:
  int in_;
  int out_;
  termios saved_{};
  bool raw_ = false;
  InputNotice notice_;
  unsigned quietAnswers_ = 0;
};

}  // namespace runtime::platform
