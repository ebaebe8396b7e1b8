// The signals of a program on a terminal, in one place.
//
// SIGINT (Ctrl-C), SIGTERM and SIGHUP are terminating signals: their handler
// only notes the signal and wakes a pending poll or sleep through a
// self-pipe; the console finds it pending at its next wait, pause, poll or
// flush and unwinds the program (Interrupted), so files are closed as written
// and the terminal is given back on the ordinary way out.
//
// A terminating signal that the program was started with ignored (nohup
// ignores SIGHUP, a shell without job control SIGINT in a background job)
// keeps being ignored; SIGQUIT is never handled, so it keeps what it had. The
// two pipes are always above the standard descriptors 0, 1 and 2.
//
// SIGWINCH (the terminal was resized) only wakes a pending read of the
// terminal, through a second pipe that the read drains, so that the console
// redraws at once for the new size.
//
// SIGTSTP (a stop asked for from outside: a shell's kill -TSTP, a window
// manager) and SIGCONT are the terminal owner's, while a JobControlHandlers
// lives (posix_terminal.h): they are only noted, and wake a pending read
// through the resize pipe, for the owner to give the terminal back and stop
// (stopProcess), or to take it again. A run with no terminal installs none,
// so a stop there stops the process at once, as by default.
//
// One word, the attention word, is raised by all of these (a terminating
// signal, a resize) and by the terminal's input notice (raiseAttention): a
// poller that lowers it before it looks knows, while the word stays down,
// that none of them has happened since. It is lowered only by
// lowerAttention, which leaves it up while a terminating signal is pending.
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
//   lowerAttention(); ...look...; if (*attentionWord() != 0) ...look again...;
#pragma once

#include <atomic>
#include <csignal>
#include <string_view>

struct termios;

namespace runtime::platform {

// Installs the handlers for as long as it lives; the previous ones come back
// when it goes.
class SignalHandlers {
 public:
  // brokenPipe: SIGPIPE (the reader of standard output or error gone, as
  // `| head -2` leaves it) is a terminating signal too, noted as the others
  // are (unless it was ignored at the start): a run from the command line
  // then ends as it ends for Ctrl-C, cleaning up what it made.
  explicit SignalHandlers(bool brokenPipe = false);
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

// The attention word: nonzero once a terminating signal, a resize or an
// input notice has come since it was last lowered. One load, no system call;
// a lock-free atomic, so that the workers of a scripted run may all poll it.
const std::atomic<std::sig_atomic_t>* attentionWord();
// Raises it; async-signal-safe (the input notice's handler calls it).
void raiseAttention();
// Lowers it, before a look at what has come; it stays up while a terminating
// signal is pending, which no look takes away.
void lowerAttention();

// Notes SIGTSTP and SIGCONT for as long as it lives; a SIGTSTP the program
// was started with ignored stays ignored. One at a time.
class JobControlHandlers {
 public:
  JobControlHandlers();
  ~JobControlHandlers();
  JobControlHandlers(const JobControlHandlers&) = delete;
  JobControlHandlers& operator=(const JobControlHandlers&) = delete;
};

// Each taken once: a stop asked for, a continue, a resize (SIGWINCH) since
// the last take. No system call.
bool takeStopRequest();
bool takeContinued();
bool takeResized();
// Whether any of the three waits to be taken.
bool terminalChangesPending();
// Stops the process as SIGTSTP's default action does, until it is continued.
void stopProcess();

// What the crash handler gives back: the modes to set on modesFd and the
// bytes to write to bytesFd. At most 63 bytes are kept. modesFd -1 forgets it.
void setCrashRestore(int modesFd, const termios* modes, int bytesFd, std::string_view bytes);

}  // namespace runtime::platform
