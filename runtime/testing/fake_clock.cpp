/*
 * Keeps no running local time: setting it records a time of day and the virtual instant it held,
 * and reading it adds the virtual time elapsed since.
 */
#include "runtime/testing/fake_clock.h"

namespace runtime::testing {
namespace {
constexpr long long kHundredthsPerDay = 24LL * 360000;
}

void FakeClock::setLocalTime(platform::LocalTime t) {
  localAtSet_ = ((t.hours * 60LL + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
  setAt_ = now_;
}

platform::LocalTime FakeClock::localTime() {
  const long long elapsed = (now_ - setAt_) / std::chrono::milliseconds{10};
  // One second after 23:59:59.40 gives 8640040, which wraps to 40, or 00:00:00.40.
  const long long h = (localAtSet_ + elapsed) % kHundredthsPerDay;
  return {static_cast<int>(h / 360000), static_cast<int>(h / 6000 % 60),
          static_cast<int>(h / 100 % 60), static_cast<int>(h % 100)};
}

void FakeClock::sleepFor(std::chrono::nanoseconds duration) {
  if (duration <= std::chrono::nanoseconds{0}) return;
  std::chrono::nanoseconds end = now_ + duration;
  for (std::chrono::nanoseconds wake : wakes_) {
    // The earliest wake strictly between now and the end wins, whatever the order of wakes_.
    if (wake > now_ && wake < end) end = wake;
  }
  slept_ += end - now_;
  now_ = end;
}

}  // namespace runtime::testing
