#include "runtime/platform/posix/posix_signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

namespace runtime::platform {
namespace {

constexpr std::array kTerminating{SIGINT, SIGTERM, SIGHUP};
// A reader gone from standard output or error: terminating for a run from
// the command line only (SignalHandlers(true)).
constexpr int kBrokenPipe = SIGPIPE;
constexpr std::array kCrashes{SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};

// Read by every thread that polls (the jobs of a scripted run each run on a
// worker), written by the handlers: lock-free atomics, safe in a handler.
std::atomic<std::sig_atomic_t> gPending = 0;
std::atomic<std::sig_atomic_t> gAttention = 0;
static_assert(std::atomic<std::sig_atomic_t>::is_always_lock_free);
int gWakeRead = -1;
int gWakeWrite = -1;
int gResizeRead = -1;
int gResizeWrite = -1;
struct sigaction gPreviousResize;
volatile std::sig_atomic_t gResized = 0;

// The crash restore, written before any crash can need it.
int gRestoreFd = -1;
int gRestoreBytesFd = -1;
termios gRestoreModes{};
char gRestoreBytes[64];
std::size_t gRestoreLength = 0;

struct sigaction gPrevious[kTerminating.size() + kCrashes.size()];
struct sigaction gPreviousBrokenPipe;
bool gBrokenPipeNoted = false;

// A pipe whose two ends are above the standard descriptors: a program
// started with one of those closed must not find its own signal pipe there
// (reading standard input would read the pipe, writing standard output
// would fill it).
bool openWakePipe(int& readEnd, int& writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return false;
  for (int& fd : fds) {
    if (fd > STDERR_FILENO) continue;
    // The flags (O_NONBLOCK) belong to the open pipe and stay with the copy.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    fd = moved;
  }
  if (fds[0] < 0 || fds[1] < 0) {
    for (const int fd : fds) {
      if (fd >= 0) ::close(fd);
    }
    return false;
  }
  readEnd = fds[0];
  writeEnd = fds[1];
  return true;
}

extern "C" void onTerminating(int signal) {
  const int savedErrno = errno;
  std::sig_atomic_t none = 0;
  gPending.compare_exchange_strong(none, signal);
  gAttention = 1;
  if (gWakeWrite >= 0) {
    const char byte = 1;
    // A full pipe already wakes the poll; nothing to do about a failure.
    [[maybe_unused]] const ssize_t written = ::write(gWakeWrite, &byte, 1);
  }
  errno = savedErrno;
}

extern "C" void onResize(int) {
  const int savedErrno = errno;
  gResized = 1;
  gAttention = 1;
  if (gResizeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gResizeWrite, &byte, 1);
  }
  errno = savedErrno;
}

// Job control: a stop asked for (SIGTSTP) or a continue (SIGCONT), noted as
// a resize is, on the same pipe.
volatile std::sig_atomic_t gStopAsked = 0;
volatile std::sig_atomic_t gContinued = 0;
struct sigaction gPreviousStop;
struct sigaction gPreviousContinue;
bool gStopCaught = false;

extern "C" void onJobControl(int signal) {
  const int savedErrno = errno;
  if (signal == SIGTSTP) {
    gStopAsked = 1;
  } else {
    gContinued = 1;
  }
  gAttention = 1;
  if (gResizeWrite >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gResizeWrite, &byte, 1);
  }
  errno = savedErrno;
}

// Taken once: true when the word was up, which is then down again.
bool take(volatile std::sig_atomic_t& word) {
  if (word == 0) return false;
  word = 0;
  return true;
}

extern "C" void onCrash(int signal) {
  if (gRestoreFd >= 0) {
    [[maybe_unused]] const ssize_t written =
        ::write(gRestoreBytesFd, gRestoreBytes, gRestoreLength);
    ::tcsetattr(gRestoreFd, TCSANOW, &gRestoreModes);
  }
  // SA_RESETHAND has put the default action back: raised again, the signal
  // ends the process as it would have without us, once this handler returns.
  ::raise(signal);
}

}  // namespace

SignalHandlers::SignalHandlers(bool brokenPipe) {
  openWakePipe(gWakeRead, gWakeWrite);
  openWakePipe(gResizeRead, gResizeWrite);
  gPending = 0;
  std::size_t slot = 0;
  // A signal the program was started with ignored stays ignored: that is
  // how nohup, and a shell's background job without job control, keep a
  // hang-up or a Ctrl-C from ending it.
  const auto noteWhenNotIgnored = [](int signal, struct sigaction& previous) {
    ::sigaction(signal, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return false;
    struct sigaction action {};
    action.sa_handler = onTerminating;
    sigemptyset(&action.sa_mask);
    // Restarted calls keep file reads and writes from failing with EINTR; a
    // poll or sleep is woken by the pipe instead.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
    return true;
  };
  for (int signal : kTerminating) noteWhenNotIgnored(signal, gPrevious[slot++]);
  // Noted, the write that met it fails with EPIPE, and the run ends as it
  // ends for any terminating signal.
  gBrokenPipeNoted = brokenPipe && noteWhenNotIgnored(kBrokenPipe, gPreviousBrokenPipe);
  {
    struct sigaction action {};
    action.sa_handler = onResize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &action, &gPreviousResize);
  }
  for (int signal : kCrashes) {
    struct sigaction action {};
    action.sa_handler = onCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    ::sigaction(signal, &action, &gPrevious[slot++]);
  }
}

SignalHandlers::~SignalHandlers() {
  std::size_t slot = 0;
  for (int signal : kTerminating) ::sigaction(signal, &gPrevious[slot++], nullptr);
  for (int signal : kCrashes) ::sigaction(signal, &gPrevious[slot++], nullptr);
  if (std::exchange(gBrokenPipeNoted, false)) {
    ::sigaction(kBrokenPipe, &gPreviousBrokenPipe, nullptr);
  }
  ::sigaction(SIGWINCH, &gPreviousResize, nullptr);
  for (int* fd : {&gWakeRead, &gWakeWrite, &gResizeRead, &gResizeWrite}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

int pendingSignal() { return gPending; }

void notePendingSignal(int signal) {
  std::sig_atomic_t none = 0;
  gPending.compare_exchange_strong(none, signal);
  gAttention = 1;
}

const std::atomic<std::sig_atomic_t>* attentionWord() {
  return &gAttention;
}

void raiseAttention() { gAttention = 1; }

void lowerAttention() {
  gAttention = 0;
  // A signal that came before the line above has gPending set by now, one
  // that comes after it raises the word itself: either way it stays up.
  if (gPending != 0) gAttention = 1;
}

int signalWakeDescriptor() { return gWakeRead; }

int resizeWakeDescriptor() { return gResizeRead; }

void takeResize() {
  char drain[64];
  while (gResizeRead >= 0 && ::read(gResizeRead, drain, sizeof drain) > 0) {
  }
}

JobControlHandlers::JobControlHandlers() {
  gStopAsked = 0;
  gContinued = 0;
  struct sigaction action {};
  action.sa_handler = onJobControl;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, nullptr, &gPreviousStop);
  // A stop that the program was started with ignored stays ignored.
  gStopCaught = gPreviousStop.sa_handler != SIG_IGN;
  if (gStopCaught) ::sigaction(SIGTSTP, &action, nullptr);
  ::sigaction(SIGCONT, &action, &gPreviousContinue);
}

JobControlHandlers::~JobControlHandlers() {
  if (gStopCaught) ::sigaction(SIGTSTP, &gPreviousStop, nullptr);
  ::sigaction(SIGCONT, &gPreviousContinue, nullptr);
  gStopCaught = false;
}

bool takeStopRequest() {
  return take(gStopAsked);
}

bool takeContinued() {
  return take(gContinued);
}

bool takeResized() {
  return take(gResized);
}

bool terminalChangesPending() {
  return gStopAsked != 0 || gContinued != 0 || gResized != 0;
}

void stopProcess() {
  // SIGTSTP's own default action, now that the terminal has been given back:
  // the process stops here and goes on when it is continued.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction ours {};
  ::sigaction(SIGTSTP, &byDefault, &ours);
  ::raise(SIGTSTP);
  ::sigaction(SIGTSTP, &ours, nullptr);
}

void setCrashRestore(int modesFd, const termios* modes, int bytesFd, std::string_view bytes) {
  // Disarmed first, so a crash in between finds nothing half written.
  gRestoreFd = -1;
  if (modesFd < 0 || modes == nullptr) return;
  gRestoreModes = *modes;
  gRestoreLength = std::min(bytes.size(), sizeof gRestoreBytes - 1);
  std::memcpy(gRestoreBytes, bytes.data(), gRestoreLength);
  gRestoreBytesFd = bytesFd;
  gRestoreFd = modesFd;
}

}  // namespace runtime::platform
