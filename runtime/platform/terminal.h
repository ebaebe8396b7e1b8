// The terminal as the console needs it: raw bytes out, bytes in with a
// timeout, its size, whether a terminating signal has arrived, a cheap word
// on whether a read could find anything, and what job control and resizes
// ask of the console (a stop, a redraw). Raw mode, the signal handlers,
// how the cheap word is known and giving the terminal back are the business
// of the implementation (posix/posix_terminal.h); the console never sees them.
//
//   terminal.write("\x1b[Hhello");           // one call per refresh
//   std::string in = terminal.read(std::chrono::nanoseconds{0});  // a poll
//   std::string key = terminal.read(std::nullopt);  // waits until bytes come
//   if (terminal.inputMayBePending()) in = terminal.read(nanoseconds{0});
//   TerminalChanges c = terminal.takeChanges();  // {.stop = true} after SIGTSTP
#pragma once

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace runtime::platform {

struct TerminalSize {
  int rows = 0;
  int columns = 0;
};

// Keyboard polls that may answer "no key" without asking, handed out in
// advance (Terminal::takePollBudget): while *raised stays 0, up to count
// polls may take "no key" as said. The word is one the terminal raises from
// its signal handlers; count 0 hands out nothing, and raised is then not
// looked at. Only the terminal knows what the word is; those it is handed on
// to use it through hold() and take().
// The word is a lock-free atomic: the host's attention word is raised by its
// handlers and read by every thread that runs a job (a scripted run's jobs
// may run on workers).
using RaisedWord = std::atomic<std::sig_atomic_t>;

struct PollBudget {
  const RaisedWord* raised = nullptr;
  std::size_t count = 0;

  // Whether the next poll may take "no key" as said: one is left and the
  // word is still down.
  bool hold() const { return count != 0 && raised->load(std::memory_order_relaxed) == 0; }
  // Whether the word is still down (count polls left).
  bool quiet() const { return raised->load(std::memory_order_relaxed) == 0; }
  // That poll, made: true ("no key") with one poll spent, or false, with
  // nothing done, when the poll must ask.
  bool take() {
    if (!hold()) return false;
    --count;
    return true;
  }
};

// What has happened to the terminal that the console must act on, each told
// once (Terminal::takeChanges).
struct TerminalChanges {
  // A stop was asked for from outside (SIGTSTP, from a shell or a window
  // manager): the console gives the terminal back as on exit, then calls
  // stop().
  bool stop = false;
  // What the terminal shows may be lost: it was resized, or the process was
  // continued after a stop it did not make itself. The console takes the
  // terminal over again and draws every cell.
  bool redraw = false;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Sends all the bytes, in one write where the system allows it. A terminal
  // that has gone away swallows them: nothing is reported, since the hang-up
  // itself arrives as a pending signal.
  virtual void write(std::string_view bytes) = 0;

  // The bytes that have arrived, all of them. Waits in the kernel at most
  // timeout for the first byte: zero is a poll that never waits; nullopt
  // waits until bytes come. Returns early, possibly with nothing, when a
  // terminating signal arrives.
  virtual std::string read(std::optional<std::chrono::nanoseconds> timeout) = 0;

  // Rows and columns the terminal has now.
  virtual TerminalSize size() = 0;

  // The number of a terminating signal (SIGINT, SIGTERM, SIGHUP) that has
  // arrived, or 0 while none has.
  virtual int pendingSignal() = 0;

  // The cheap answer to "is a key waiting?", asked by every keyboard poll
  // before it reads. False only when the terminal knows, without a system
  // call, that nothing has happened since the last read began: no byte has
  // arrived, no terminating signal, no resize, no stop and no continue; the
  // poll then answers "no key" without reading. True means "read to find out": it may be said with
  // nothing there. A terminal with no such knowledge says true, always; a
  // terminal that passes calls on to another asks that one.
  //   terminal.read(nanoseconds{0});   // drains what had come
  //   terminal.inputMayBePending();    // false, until a key is pressed
  virtual bool inputMayBePending() = 0;

  // The answers of false that inputMayBePending() would give from now on,
  // handed out at once, so that a poll between every two bytes of a copy
  // makes no call at all: while *raised stays 0, each of the next count polls
  // may answer "no key" without asking. They count as given: the next call
  // of inputMayBePending() comes after all of them. A read ends them: what is
  // left of them is not used after it. A terminal with no word to raise hands
  // out none (every poll asks); one that passes calls on to another asks that
  // one. No default: a decorator that forgot it would turn a copy's fast polls
  // off without a sound.
  //   terminal.read(nanoseconds{0});
  //   PollBudget budget = terminal.takePollBudget();  // {&word, 16383}
  virtual PollBudget takePollBudget() = 0;

  // False for a terminal that nobody sees (a run from the command line): the
  // console then draws nothing on it at all (console.h).
  virtual bool shown() const { return true; }

  // What has happened since the last call: a stop asked for, a resize, a
  // continue. Cheap (no system call while nothing has happened), so that
  // every poll that asks may look. A terminal that knows no job control says
  // nothing; the console still notices a new size by itself.
  virtual TerminalChanges takeChanges() { return {}; }
  // The stop the console was asked for, once it has given back colours and
  // cursor: the terminal's modes are given back as they were, the process
  // stops until it is continued, and the modes are taken again. The console
  // then draws everything anew.
  virtual void stop() {}
  // Sleeps in the kernel at most timeout, reading nothing (keys typed stay
  // waiting), and returns early when a terminating signal or a change
  // (takeChanges) arrives. False, at once, from a terminal that cannot wait
  // so: the caller sleeps on its clock instead.
  virtual bool waitForChange(std::chrono::nanoseconds timeout) {
    (void)timeout;
    return false;
  }
};

}  // namespace runtime::platform
