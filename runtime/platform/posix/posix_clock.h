// The clock of a POSIX process: local time from the real-time clock, the
// monotonic clock for intervals, and sleeps that a terminating signal ends
// early (they wait on the signals' self-pipe, posix_signals.h).
#pragma once

#include "runtime/platform/clock.h"

namespace runtime::platform {

class PosixClock : public Clock {
 public:
  LocalTime localTime() override;
  std::chrono::nanoseconds now() override;
  void sleepFor(std::chrono::nanoseconds duration) override;
};

}  // namespace runtime::platform
