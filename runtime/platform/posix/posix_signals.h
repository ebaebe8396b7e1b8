// The signals of a program on a terminal, in one place.
//
// SIGINT (Ctrl-C), SIGTERM and SIGHUP are terminating signals: their handler
// only notes the signal and wakes a pending poll or sleep through a
// self-pipe; the console finds it pending at its next wait, pause, poll or
// flush and unwinds the program (Interrupted), so files are closed as written
// and the terminal is given back on the ordinary way out.
//
// SIGWINCH (the terminal was resized) only wakes a pending read of the
// terminal, through a second pipe that the read drains, so that the console
// redraws at once for the new size.
//
// The input notice (InputNotice below) has the kernel send a signal whenever
// bytes reach the terminal; its handler, like those of the terminating
// signals and of SIGWINCH, only raises one flag, which a keyboard poll reads
// instead of asking the kernel.
//
// The crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL) cannot unwind:
// their handler gives the terminal back with async-signal-safe calls only (a
// write of bytes prepared beforehand and tcsetattr of saved modes), then the
// signal is raised again with its default action, so the process still dies
// of it.
//
//   SignalHandlers handlers;                  // installed
//   pendingSignal();                          // 0, or SIGINT after Ctrl-C
//   setCrashRestore(0, &savedModes, 1, "\x1b[0m\x1b[?25h\r\n");
//   InputNotice notice(0);                    // armed while it lives
//   lowerInputNotice(); ...read the terminal...; inputNoticeRaised();
#pragma once

#include <csignal>
#include <string_view>

struct termios;

namespace runtime::platform {

// Installs the handlers for as long as it lives; the previous ones come back
// when it goes.
class SignalHandlers {
 public:
  SignalHandlers();
  ~SignalHandlers();
  SignalHandlers(const SignalHandlers&) = delete;
  SignalHandlers& operator=(const SignalHandlers&) = delete;
};

// The terminating signal that has arrived, or 0.
int pendingSignal();
// Notes a terminating signal found by other means (the terminal read end of
// file: it has gone away, as with SIGHUP).
void notePendingSignal(int signal);
// The read end of the self-pipe, readable once a terminating signal has
// arrived; -1 while no handlers are installed. Poll it, never read it.
int signalWakeDescriptor();

// The read end of the resize pipe, readable after SIGWINCH; -1 while no
// handlers are installed. takeResize() empties it.
int resizeWakeDescriptor();
void takeResize();

// Signal-driven word that bytes have reached the terminal on terminalFd.
//
// Armed on a descriptor of the terminal opened anew for the purpose, never on
// terminalFd itself: the asynchronous mode and the signal's owner belong to
// an open file description, and the one behind standard input is shared with
// the shell. Set there, they would outlive a program killed without a chance
// to clean up, and the kernel would go on signalling a pid that may be given
// to another process. A description of the process's own changes nothing
// outside it and goes when the process goes, however it ends.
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
class InputNotice {
 public:
  // Arms it; when the terminal cannot be opened again or has no asynchronous
  // mode, it stays unarmed and the poller must read to find out.
  explicit InputNotice(int terminalFd);
  ~InputNotice();
  InputNotice(const InputNotice&) = delete;
  InputNotice& operator=(const InputNotice&) = delete;

  bool armed() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  struct sigaction previous_ {};
};

// Whether the flag is up: bytes reached the terminal, or a terminating signal
// or a resize came, since lowerInputNotice(). Up when a notice is armed,
// since bytes may have been waiting before it.
bool inputNoticeRaised();
// Lowers the flag. Called before reading the terminal, so that a byte that
// comes after the read has looked raises it again and is not missed.
void lowerInputNotice();

// What the crash handler gives back: the modes to set on modesFd and the
// bytes to write to bytesFd. At most 63 bytes are kept. modesFd -1 forgets it.
void setCrashRestore(int modesFd, const termios* modes, int bytesFd, std::string_view bytes);

}  // namespace runtime::platform
