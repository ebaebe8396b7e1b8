// A clock for tests: virtual time that moves only when someone sleeps (or a
// test advances it), and a local time of day that moves with it.
//
//   FakeClock clock;
//   clock.setLocalTime({23, 59, 59, 40});
//   clock.sleepFor(std::chrono::milliseconds{200});   // takes no real time
//   clock.localTime();                                // {0, 0, 0, 60}
#pragma once

#include <chrono>
#include <vector>

#include "runtime/platform/clock.h"

namespace runtime::testing {

class FakeClock : public platform::Clock {
 public:
  // The local time from now on (the clock keeps running from it).
  void setLocalTime(platform::LocalTime time);
  void advance(std::chrono::nanoseconds duration) { now_ += duration; }
  // A sleep that would pass this virtual time ends there, as a real sleep
  // ends when a signal arrives (FakeTerminal::interruptAt sets these).
  void wakeAt(std::chrono::nanoseconds when) { wakes_.push_back(when); }
  // Total virtual time slept so far.
  std::chrono::nanoseconds slept() const { return slept_; }

  platform::LocalTime localTime() override;
  std::chrono::nanoseconds now() override { return now_; }
  void sleepFor(std::chrono::nanoseconds duration) override;

 private:
  std::chrono::nanoseconds now_{0};
  std::chrono::nanoseconds slept_{0};
  std::vector<std::chrono::nanoseconds> wakes_;
  // Local time of day at virtual time setAt_, in hundredths since midnight.
  long long localAtSet_ = 12 * 360000LL;
  std::chrono::nanoseconds setAt_{0};
};

}  // namespace runtime::testing
