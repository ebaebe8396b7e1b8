// The terminal of a POSIX process: standard input and output on a tty.
//
// Constructed, it puts the terminal in raw mode (see the flags in
// posix_terminal.cpp) and arms the crash restore; destroyed, it gives the
// modes back as they were. Colours, auto-wrap and the cursor are given back
// by the console before that (renderer.h, renderEnd).
//
//   if (!isTerminal(0) || !isTerminal(1)) ...;
//   PosixTerminal terminal(0, 1);
//   terminal.write("\x1b[H");
#pragma once

#include <termios.h>

#include <optional>

#include "runtime/platform/terminal.h"

namespace runtime::platform {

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

 private:
  int in_;
  int out_;
  termios saved_{};
  bool raw_ = false;
};

}  // namespace runtime::platform
