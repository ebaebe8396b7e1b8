#include "runtime/platform/posix/posix_clock.h"

#include <poll.h>

#include <algorithm>

#include <cerrno>
#include <ctime>

#include "runtime/platform/posix/posix_signals.h"

namespace runtime::platform {

LocalTime PosixClock::localTime() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  ::localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, std::min(local.tm_sec, 59),
          static_cast<int>(now.tv_nsec / 10'000'000)};
}

std::chrono::nanoseconds PosixClock::now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
}

void PosixClock::sleepFor(std::chrono::nanoseconds duration) {
  if (duration <= std::chrono::nanoseconds{0}) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  const timespec limit{static_cast<time_t>(seconds.count()),
                       static_cast<long>((duration - seconds).count())};
  // Waiting on the signals' self-pipe: a Ctrl-C during a pause ends it at
  // once, with no window between checking for a signal and falling asleep.
  pollfd wake{signalWakeDescriptor(), POLLIN, 0};
  if (wake.fd >= 0) {
    ::ppoll(&wake, 1, &limit, nullptr);
  } else {
    ::nanosleep(&limit, nullptr);
  }
}

}  // namespace runtime::platform
