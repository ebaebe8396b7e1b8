// A terminal for tests: scripted input, optionally arriving at given virtual
// times of a FakeClock, and a record of every byte written.
//
//   FakeClock clock;
//   FakeTerminal terminal(clock);
//   terminal.type("a");                                   // there at once
//   terminal.typeAt(std::chrono::seconds{5}, "\r");       // typed at t = 5 s
//   terminal.interruptAt(std::chrono::seconds{9}, SIGINT);// Ctrl-C at t = 9 s
//   terminal.resizeAt(std::chrono::seconds{2}, {24, 80}); // the window made smaller
//   terminal.stopAt(std::chrono::seconds{3});             // kill -TSTP, then fg
//
// A read that would wait forever with nothing left in the script behaves as
// a hang-up: pendingSignal() becomes SIGHUP, so the console throws
// Interrupted and a test never hangs.
//
// inputMayBePending() answers from the script, as a real terminal's notice
// would: true when scripted bytes or a signal are due by now, or the size
// changed since the last read.
//
// Job control as a shell does it: a stop asked for (stopAt) is told by
// takeChanges(); stop() records what the terminal showed at that moment
// (stopMarks) and continues at once, or after the virtual time given; a
// continue after a stop from outside (continueAt) and a resize are told as
// a redraw. waitForChange() sleeps on the clock until the next of these.
#pragma once

#include <chrono>
#include <csignal>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform/terminal.h"
#include "runtime/testing/fake_clock.h"

namespace runtime::testing {

class FakeTerminal : public platform::Terminal {
 public:
  explicit FakeTerminal(FakeClock& clock) : clock_(clock) {}

  // Bytes typed now (after whatever is already scripted for now).
  void type(std::string bytes);
  // Bytes typed at a virtual time (later entries after earlier ones).
  void typeAt(std::chrono::nanoseconds when, std::string bytes);
  // A terminating signal arriving at a virtual time.
  void interruptAt(std::chrono::nanoseconds when, int signal);
  void setSize(platform::TerminalSize size);
  // The size changing at a virtual time.
  void resizeAt(std::chrono::nanoseconds when, platform::TerminalSize size);
  // A stop asked for at a virtual time (SIGTSTP); the process is continued
  // after `stopped` of virtual time.
  void stopAt(std::chrono::nanoseconds when,
              std::chrono::nanoseconds stopped = std::chrono::nanoseconds{0});
  // A continue at a virtual time, after a stop the program could not see
  // (SIGSTOP): the terminal may show anything.
  void continueAt(std::chrono::nanoseconds when);
  // A terminal that nobody sees (a run from the command line).
  void setShown(bool shown) { shown_ = shown; }
  // From now on takePollBudget() hands out count answers of "no key" at
  // once whenever nothing is due, as a terminal on a tty does, so that a
  // copy polls as it does for its users (a benchmark). Nothing raises its
  // word between calls: a byte scripted for a later virtual time is seen by
  // the first poll that asks once the budget is spent. 0 (the default): none
  // is handed out, and every poll asks.
  void handOutPollBudgets(std::size_t count) { pollBudget_ = count; }

  // Everything written, in order, and the writes one by one.
  const std::string& output() const { return output_; }
  const std::vector<std::string>& writes() const { return writes_; }
  // Scripted bytes not read yet.
  std::size_t unreadBytes() const;
  // Reads that waited (a timeout other than zero): for each, how many bytes
  // had been written when it began. output().substr(0, waitMarks()[i]) is
  // what the terminal showed during the i-th wait.
  const std::vector<std::size_t>& waitMarks() const { return waitMarks_; }
  // The virtual time at which each of those reads began.
  const std::vector<std::chrono::nanoseconds>& waitTimes() const { return waitTimes_; }
  // The virtual time at which each pause's sleep began (waitForChange).
  const std::vector<std::chrono::nanoseconds>& pauseTimes() const { return pauseTimes_; }
  // Calls of read(), polls included.
  std::size_t reads() const { return reads_; }
  // For each stop() made, how many bytes had been written when it began:
  // output().substr(0, stopMarks()[i]) is what the terminal showed while the
  // program was stopped.
  const std::vector<std::size_t>& stopMarks() const { return stopMarks_; }
  // Each change of size: how many bytes had been written when it came, and
  // the new size, for a replay of the output (TestHost).
  struct SizeMark {
    std::size_t at;
    platform::TerminalSize size;
  };
  const std::vector<SizeMark>& sizeMarks() const { return sizeMarks_; }

  void write(std::string_view bytes) override;
  std::string read(std::optional<std::chrono::nanoseconds> timeout) override;
  platform::TerminalSize size() override {
    applyDueChanges();
    return size_;
  }
  int pendingSignal() override;
  bool inputMayBePending() override;
  // By default none: its script's bytes fall due with the virtual clock, and
  // it has no word that they could raise on their own, so every poll asks.
  // After handOutPollBudgets(count): count, while nothing is due.
  platform::PollBudget takePollBudget() override;
  bool shown() const override { return shown_; }
  platform::TerminalChanges takeChanges() override;
  void stop() override;
  bool waitForChange(std::chrono::nanoseconds timeout) override;

 private:
  enum class Change { None, Resize, Stop, Continue };
  struct Event {
    std::chrono::nanoseconds when;
    std::string bytes;
    int signal = 0;
    Change change = Change::None;
    platform::TerminalSize size{};
    std::chrono::nanoseconds stopped{0};
  };
  void schedule(Event event);
  // The changes whose time has come take effect.
  void applyDueChanges();

  FakeClock& clock_;
  std::deque<Event> script_;
  std::string output_;
  std::vector<std::string> writes_;
  platform::TerminalSize size_{25, 80};
  int signal_ = 0;
  std::vector<std::size_t> waitMarks_;
  std::vector<std::chrono::nanoseconds> waitTimes_;
  std::vector<std::chrono::nanoseconds> pauseTimes_;
  std::size_t reads_ = 0;
  bool resized_ = false;
  bool shown_ = true;
  std::size_t pollBudget_ = 0;
  // The word of the budgets handed out, never raised.
  runtime::platform::RaisedWord quietWord_ = 0;
  bool stopAsked_ = false;
  bool redraw_ = false;
  // A change came since the last wait: the next wait ends at once.
  bool woken_ = false;
  std::chrono::nanoseconds stoppedFor_{0};
  std::vector<std::size_t> stopMarks_;
  std::vector<SizeMark> sizeMarks_;
};

}  // namespace runtime::testing
