// The clock as the run-time needs it: the local time of day to the
// hundredth, a monotonic time for measuring intervals, and sleeping.
//
//   LocalTime t = clock.localTime();          // {13, 5, 59, 72}
//   auto start = clock.now();
//   clock.sleepFor(std::chrono::milliseconds{250});
//   clock.now() - start;                      // about 250 ms
#pragma once

#include <chrono>

namespace runtime::platform {

struct LocalTime {
  int hours = 0;       // 0-23
  int minutes = 0;     // 0-59
  int seconds = 0;     // 0-59
  int hundredths = 0;  // 0-99
};

class Clock {
 public:
  virtual ~Clock() = default;

  virtual LocalTime localTime() = 0;
  // Monotonic time since an arbitrary start; never goes back.
  virtual std::chrono::nanoseconds now() = 0;
  // Sleeps in the kernel for the duration. Returns early when a terminating
  // signal arrives, so the caller checks for one and sleeps on for the rest.
  virtual void sleepFor(std::chrono::nanoseconds duration) = 0;
};

}  // namespace runtime::platform
