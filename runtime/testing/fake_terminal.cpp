#include "runtime/testing/fake_terminal.h"

#include <algorithm>
#include <csignal>
#include <utility>

namespace runtime::testing {

void FakeTerminal::schedule(Event event) {
  // Keep the script in time order; equal times keep the order given.
  auto at = std::upper_bound(script_.begin(), script_.end(), event.when,
                             [](std::chrono::nanoseconds t, const Event& e) { return t < e.when; });
  script_.insert(at, std::move(event));
}

void FakeTerminal::type(std::string bytes) { schedule({clock_.now(), std::move(bytes)}); }

void FakeTerminal::typeAt(std::chrono::nanoseconds when, std::string bytes) {
  schedule({when, std::move(bytes)});
}

void FakeTerminal::interruptAt(std::chrono::nanoseconds when, int signal) {
  schedule({when, {}, signal});
  clock_.wakeAt(when);
}

void FakeTerminal::setSize(platform::TerminalSize size) {
  size_ = size;
  resized_ = true;
  redraw_ = true;
  woken_ = true;
  sizeMarks_.push_back({output_.size(), size});
}

void FakeTerminal::resizeAt(std::chrono::nanoseconds when, platform::TerminalSize size) {
  Event event{when, {}};
  event.change = Change::Resize;
  event.size = size;
  schedule(std::move(event));
  clock_.wakeAt(when);
}

void FakeTerminal::stopAt(std::chrono::nanoseconds when, std::chrono::nanoseconds stopped) {
  Event event{when, {}};
  event.change = Change::Stop;
  event.stopped = stopped;
  schedule(std::move(event));
  clock_.wakeAt(when);
}

void FakeTerminal::continueAt(std::chrono::nanoseconds when) {
  Event event{when, {}};
  event.change = Change::Continue;
  schedule(std::move(event));
  clock_.wakeAt(when);
}

void FakeTerminal::applyDueChanges() {
  for (auto it = script_.begin(); it != script_.end() && it->when <= clock_.now();) {
    if (it->change == Change::None) {
      ++it;
      continue;
    }
    switch (it->change) {
      case Change::Resize:
        setSize(it->size);
        break;
      case Change::Stop:
        stopAsked_ = true;
        stoppedFor_ = it->stopped;
        resized_ = true;  // something for a poll to look at
        break;
      case Change::Continue:
        redraw_ = true;
        resized_ = true;
        break;
      case Change::None:
        break;
    }
    it = script_.erase(it);
    woken_ = true;
  }
}

platform::TerminalChanges FakeTerminal::takeChanges() {
  applyDueChanges();
  platform::TerminalChanges changes{stopAsked_, redraw_};
  stopAsked_ = false;
  redraw_ = false;
  return changes;
}

void FakeTerminal::stop() {
  stopMarks_.push_back(output_.size());
  clock_.advance(stoppedFor_);
  stoppedFor_ = {};
}

bool FakeTerminal::waitForChange(std::chrono::nanoseconds timeout) {
  pauseTimes_.push_back(clock_.now());
  applyDueChanges();
  if (pendingSignal() != 0 || std::exchange(woken_, false)) return true;
  // Until the next signal or change, or the end of the timeout; keys do not
  // end the wait.
  std::chrono::nanoseconds until = clock_.now() + timeout;
  for (const Event& e : script_) {
    if ((e.signal != 0 || e.change != Change::None) && e.when < until) {
      until = e.when;
      break;
    }
  }
  clock_.sleepFor(until - clock_.now());
  applyDueChanges();
  woken_ = false;
  return true;
}

std::size_t FakeTerminal::unreadBytes() const {
  std::size_t n = 0;
  for (const Event& e : script_) n += e.bytes.size();
  return n;
}

void FakeTerminal::write(std::string_view bytes) {
  output_.append(bytes);
  writes_.emplace_back(bytes);
}

int FakeTerminal::pendingSignal() {
  applyDueChanges();
  // A scripted signal becomes pending once its time has come.
  if (signal_ == 0) {
    for (auto it = script_.begin(); it != script_.end() && it->when <= clock_.now(); ++it) {
      if (it->signal != 0) {
        signal_ = it->signal;
        script_.erase(it);
        break;
      }
    }
  }
  return signal_;
}

bool FakeTerminal::inputMayBePending() {
  applyDueChanges();
  if (resized_ || signal_ != 0) return true;
  // Signals are in the script too, so an event due by now is a byte or a
  // signal to be found.
  return !script_.empty() && script_.front().when <= clock_.now();
}

platform::PollBudget FakeTerminal::takePollBudget() {
  if (pollBudget_ == 0 || inputMayBePending()) return {};
  return {&quietWord_, pollBudget_};
}

std::string FakeTerminal::read(std::optional<std::chrono::nanoseconds> timeout) {
  ++reads_;
  applyDueChanges();
  resized_ = false;
  if (!timeout || *timeout > std::chrono::nanoseconds{0}) {
    waitMarks_.push_back(output_.size());
    waitTimes_.push_back(clock_.now());
  }
  if (pendingSignal() != 0) return {};
  // A change not yet taken wakes a read at once, as the signals' pipe does.
  // A change that came since the last wait wakes this one at once, as the
  // byte on the signals' pipe does; the wait drains it.
  if (std::exchange(woken_, false) && (!timeout || *timeout > std::chrono::nanoseconds{0})) {
    return {};
  }
  if (script_.empty() || script_.front().when > clock_.now()) {
    if (timeout && *timeout <= std::chrono::nanoseconds{0}) return {};
    if (script_.empty()) {
      if (!timeout) {
        signal_ = SIGHUP;  // nobody will ever type again
      } else {
        clock_.advance(*timeout);
      }
      return {};
    }
    const std::chrono::nanoseconds next = script_.front().when;
    if (timeout && next > clock_.now() + *timeout) {
      clock_.advance(*timeout);
      return {};
    }
    clock_.advance(next - clock_.now());
  }
  applyDueChanges();
  std::string bytes;
  while (!script_.empty() && script_.front().when <= clock_.now()) {
    if (script_.front().signal != 0) {
      signal_ = script_.front().signal;
      script_.pop_front();
      break;
    }
    bytes += script_.front().bytes;
    script_.pop_front();
  }
  return bytes;
}

}  // namespace runtime::testing
