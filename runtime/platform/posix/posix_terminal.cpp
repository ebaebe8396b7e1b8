#include "runtime/platform/posix/posix_terminal.h"

#include <fcntl.h>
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

// Bytes may have reached the terminal: the attention word goes up
// (posix_signals.h), as it does for a terminating signal or a resize.
extern "C" void onInput(int) {
  raiseAttention();
}

}  // namespace

// Signal-driven word that bytes have reached the terminal.
//
// Armed on a descriptor of the terminal opened anew for the purpose, never on
// the terminal's own descriptor: the asynchronous mode and the signal's owner
// belong to an open file description, and the one behind standard input is
// shared with the shell. Set there, they would outlive a program killed
// without a chance to clean up, and the kernel would go on signalling a pid
// that may be given to another process. A description of the process's own
// changes nothing outside it and goes when the process goes, however it ends.
//
// The signal is SIGURG, which by default does nothing: turning on the
// asynchronous mode of a terminal makes the kernel address its foreground
// process group until F_SETOWN names this process, and a byte arriving in
// between could signal the other processes of the group (a shell that ran us
// without job control). SIGIO would end them; SIGURG is ignored by them.
//
// The handler and its previous disposition are the notice's own, so a
// terminal used without SignalHandlers (a benchmark on a pseudo-terminal)
// still gets it. One notice at a time.
class PosixTerminal::InputNotice {
 public:
  // Arms it; when the terminal cannot be opened again or has no asynchronous
  // mode, it stays unarmed and the poller must read to find out.
  explicit InputNotice(int terminalFd) {
#if defined(F_SETSIG) && defined(O_ASYNC)
    char name[256];
    if (::ttyname_r(terminalFd, name, sizeof name) != 0) return;
    // Never read: O_NONBLOCK only keeps the open itself from waiting (a
    // serial line without carrier), O_NOCTTY from making it our controlling
    // terminal.
    const int fd = ::open(name, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct sigaction action {};
    action.sa_handler = onInput;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGURG, &action, &previous_);
    // The signal first, then the mode (which addresses the foreground
    // group), then the owner: this process alone.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETSIG, SIGURG) != 0 ||
        ::fcntl(fd, F_SETFL, flags | O_ASYNC) != 0 || ::fcntl(fd, F_SETOWN, ::getpid()) != 0) {
      ::close(fd);
      ::sigaction(SIGURG, &previous_, nullptr);
      return;
    }
    fd_ = fd;
    // Up at first: bytes may have been waiting before it was armed.
    raiseAttention();
#else
    (void)terminalFd;
#endif
  }
  ~InputNotice() {
    if (fd_ < 0) return;
    // Closed first, so no notice comes after the old disposition is back.
    ::close(fd_);
    ::sigaction(SIGURG, &previous_, nullptr);
  }
  InputNotice(const InputNotice&) = delete;
  InputNotice& operator=(const InputNotice&) = delete;

  bool armed() const {
    return fd_ >= 0;
  }

 private:
  int fd_ = -1;
  struct sigaction previous_ {};
};

bool isTerminal(int fd) { return ::isatty(fd) == 1; }

std::optional<TerminalSize> terminalSizeOf(int fd) {
  winsize ws{};
  if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return TerminalSize{ws.ws_row, ws.ws_col};
}

PosixTerminal::PosixTerminal(int inFd, int outFd)
    : in_(inFd), out_(outFd), notice_(std::make_unique<InputNotice>(inFd)) {
  if (::tcgetattr(in_, &saved_) != 0) return;
  termios raw = saved_;
  // Input: no break interrupt, no CR-to-NL (Enter must stay 13), no parity
  // marks or stripping to 7 bits, no XON/XOFF (Ctrl-S and Ctrl-Q are keys).
  raw.c_iflag &=
      ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | PARMRK);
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
  rawModes_ = raw;
  if (::tcsetattr(in_, TCSAFLUSH, &raw) == 0) raw_ = true;
}

bool PosixTerminal::inputNoticeArmed() const {
  return notice_->armed();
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
  lowerAttention();
  pollsSinceLook_ = 0;
  // A descriptor of -1 is skipped by poll: no handlers, no wake-ups.
  pollfd fds[3] = {
      {in_, POLLIN, 0}, {signalWakeDescriptor(), POLLIN, 0}, {resizeWakeDescriptor(), POLLIN, 0}};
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
  // A byte, a terminating signal or a resize has raised the word.
  if (!notice_->armed() || *attentionWord() != 0) return true;
  if (++pollsSinceLook_ < kPollsPerLook) return false;
  pollsSinceLook_ = 0;
  return true;
}

PollBudget PosixTerminal::takePollBudget() {
  if (!notice_->armed() || *attentionWord() != 0) return {};
  // The answers of "false" left before the look the count asks for, all of
  // them handed out at once: the next call of inputMayBePending() is that
  // look.
  const unsigned left = kPollsPerLook - 1 - pollsSinceLook_;
  pollsSinceLook_ = kPollsPerLook - 1;
  return {attentionWord(), left};
}

TerminalChanges PosixTerminal::takeChanges() {
  TerminalChanges changes;
  changes.stop = takeStopRequest();
  if (takeContinued()) {
    // Continued after a stop that was not ours (SIGSTOP): whoever had the
    // terminal meanwhile may have set its own modes.
    if (raw_) ::tcsetattr(in_, TCSADRAIN, &rawModes_);
    changes.redraw = true;
  }
  if (takeResized()) changes.redraw = true;
  return changes;
}

void PosixTerminal::stop() {
  // The modes as they were, so that the shell's prompt echoes; keys typed and
  // not read stay for it.
  if (raw_) ::tcsetattr(in_, TCSADRAIN, &saved_);
  stopProcess();
  // The continue that ended this stop needs no more: the console draws anew.
  takeContinued();
  if (raw_) ::tcsetattr(in_, TCSADRAIN, &rawModes_);
}

bool PosixTerminal::waitForChange(std::chrono::nanoseconds timeout) {
  pollfd fds[2] = {{signalWakeDescriptor(), POLLIN, 0}, {resizeWakeDescriptor(), POLLIN, 0}};
  // No handlers, no pipes: nothing to wait on but the clock.
  if (fds[0].fd < 0 && fds[1].fd < 0) return false;
  if (platform::pendingSignal() != 0 || terminalChangesPending()) return true;
  const timespec limit = toTimespec(std::max(timeout, std::chrono::nanoseconds{0}));
  const int ready = ::ppoll(fds, 2, &limit, nullptr);
  if (ready > 0 && (fds[1].revents & POLLIN) != 0) takeResize();
  return true;
}

}  // namespace runtime::platform
