// A terminal for tests: scripted input, optionally arriving at given virtual
// times of a FakeClock, and a record of every byte written.
//
//   FakeClock clock;
//   FakeTerminal terminal(clock);
//   terminal.type("a");                                   // there at once
//   terminal.typeAt(std::chrono::seconds{5}, "\r");       // typed at t = 5 s
//   terminal.interruptAt(std::chrono::seconds{9}, SIGINT);// Ctrl-C at t = 9 s
//
// A read that would wait forever with nothing left in the script behaves as
// a hang-up: pendingSignal() becomes SIGHUP, so the console throws
// Interrupted and a test never hangs.
//
// inputMayBePending() answers from the script, as a real terminal's notice
// would: true when scripted bytes or a signal are due by now, or the size
// changed since the last read.
#pragma once

#include <chrono>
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
  void setSize(platform::TerminalSize size) {
    size_ = size;
    resized_ = true;
  }

  // Everything written, in order, and the writes one by one.
  const std::string& output() const { return output_; }
  const std::vector<std::string>& writes() const { return writes_; }
  // Scripted bytes not read yet.
  std::size_t unreadBytes() const;
  // Reads that waited (a timeout other than zero): for each, how many bytes
  // had been written when it began. output().substr(0, waitMarks()[i]) is
  // what the terminal showed during the i-th wait.
  const std::vector<std::size_t>& waitMarks() const { return waitMarks_; }
  // Calls of read(), polls included.
  std::size_t reads() const { return reads_; }

  void write(std::string_view bytes) override;
  std::string read(std::optional<std::chrono::nanoseconds> timeout) override;
  platform::TerminalSize size() override { return size_; }
  int pendingSignal() override;
  bool inputMayBePending() override;

 private:
  struct Event {
    std::chrono::nanoseconds when;
    std::string bytes;
    int signal = 0;
  };
  void schedule(Event event);

  FakeClock& clock_;
  std::deque<Event> script_;
  std::string output_;
  std::vector<std::string> writes_;
  platform::TerminalSize size_{25, 80};
  int signal_ = 0;
  std::vector<std::size_t> waitMarks_;
  std::size_t reads_ = 0;
  bool resized_ = false;
};

}  // namespace runtime::testing
