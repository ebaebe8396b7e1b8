#include "runtime/testing/fake_terminal.h"

#include <algorithm>
#include <csignal>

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
  if (resized_ || signal_ != 0) return true;
  // Signals are in the script too, so an event due by now is a byte or a
  // signal to be found.
  return !script_.empty() && script_.front().when <= clock_.now();
}

std::string FakeTerminal::read(std::optional<std::chrono::nanoseconds> timeout) {
  ++reads_;
  resized_ = false;
  if (!timeout || *timeout > std::chrono::nanoseconds{0}) waitMarks_.push_back(output_.size());
  if (pendingSignal() != 0) return {};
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
