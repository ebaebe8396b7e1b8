#include "runtime/platform/posix/posix_terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "runtime/platform/posix/posix_signals.h"

namespace runtime::platform {
namespace {

// What a crash leaves the terminal with: colours reset, auto-wrap on, the
// cursor shown, and a fresh row for the shell's prompt.
constexpr std::string_view kCrashBytes = "\x1b[0m\x1b[?7h\x1b[?25h\r\n";

constexpr std::size_t kReadChunk = 4096;

timespec toTimespec(std::chrono::nanoseconds d) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(d);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((d - seconds).count())};
}

}  // namespace

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

std::optional<TerminalSize> terminalSizeOf(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return TerminalSize{ws.ws_row, ws.ws_col};
}

PosixTerminal::PosixTerminal(int inFd, int outFd) : in_(inFd), out_(outFd), notice_(inFd) {
  if (::tcgetattr(in_, &saved_) != 0) return;
  termios raw = saved_;
  // Input: no break interrupt, no CR-to-NL (Enter must stay 13), no parity
  // marks or stripping to 7 bits, no XON/XOFF (Ctrl-S and Ctrl-Q are keys).
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON |
                                        PARMRK);
  // Output: bytes go out as the renderer made them (no NL-to-CRNL).
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag |= CS8;
  // Local: no echo, no line buffering, no Ctrl-V literal-next. ISIG stays
  // on so that Ctrl-C arrives as SIGINT even while the program computes.
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  raw.c_lflag |= ISIG;
  // Only Ctrl-C is a signal: a suspend (Ctrl-Z) would leave the terminal raw
  // under the shell, and Ctrl-\ would dump core without giving it back.
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  // A read returns at once with what there is; poll does the waiting.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  setCrashRestore(in_, &saved_, out_, kCrashBytes);
  if (::tcsetattr(in_, TCSAFLUSH, &raw) == 0) raw_ = true;
}

PosixTerminal::~PosixTerminal() {
  setCrashRestore(-1, nullptr, -1, {});
  // TCSADRAIN: what the console wrote last goes out first. Keys typed and
  // not read stay for the shell, as they would after any program.
  if (raw_) ::tcsetattr(in_, TCSADRAIN, &saved_);
}

void PosixTerminal::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(out_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{out_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return;  // the terminal has gone; the hang-up follows as a signal
    }
  }
}

std::string PosixTerminal::read(std::optional<std::chrono::nanoseconds> timeout) {
  // Lowered before looking: whatever arrives from here on raises it again.
  lowerInputNotice();
  quietAnswers_ = 0;
  // A descriptor of -1 is skipped by poll: no handlers, no wake-ups.
  pollfd fds[3] = {{in_, POLLIN, 0},
                   {signalWakeDescriptor(), POLLIN, 0},
                   {resizeWakeDescriptor(), POLLIN, 0}};
  timespec limit{};
  if (timeout) limit = toTimespec(std::max(*timeout, std::chrono::nanoseconds{0}));
  const int ready = ::ppoll(fds, 3, timeout ? &limit : nullptr, nullptr);
  // A resize returns at once, with nothing, so that the console redraws.
  if (ready > 0 && (fds[2].revents & POLLIN) != 0) takeResize();
  if (ready <= 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) return {};
  std::string bytes;
  char chunk[kReadChunk];
  for (;;) {
    const ssize_t n = ::read(in_, chunk, sizeof chunk);
    if (n > 0) {
      bytes.append(chunk, static_cast<std::size_t>(n));
      if (static_cast<std::size_t>(n) < sizeof chunk) break;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // Readable but nothing to read: the terminal has gone away. Taken as a
      // hang-up, or every later wait would return at once and spin.
      if (bytes.empty() && (n == 0 || errno != EAGAIN)) notePendingSignal(SIGHUP);
      break;
    }
  }
  return bytes;
}

TerminalSize PosixTerminal::size() {
  if (auto s = terminalSizeOf(out_)) return *s;
  if (auto s = terminalSizeOf(in_)) return *s;
  return {24, 80};
}

int PosixTerminal::pendingSignal() { return platform::pendingSignal(); }

bool PosixTerminal::inputMayBePending() {
  // The terminating and resize handlers raise the notice as well; the
  // pending signal is asked too, since it is one load.
  if (!notice_.armed() || inputNoticeRaised() || platform::pendingSignal() != 0) return true;
  if (++quietAnswers_ < kQuietAnswersBeforeLook) return false;
  quietAnswers_ = 0;
  return true;
}

}  // namespace runtime::platform
