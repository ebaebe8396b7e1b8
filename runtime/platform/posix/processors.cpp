#include "runtime/platform/processors.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <thread>

#include "runtime/platform/posix/open_descriptors.h"

namespace runtime::platform {

int processorsAvailable() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return count;
  }
  // hardware_concurrency() may return 0 when it cannot tell.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

int openFilesLeft(int enough) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return enough;
  // A process holds a few dozen descriptors at most before its work: a
  // limit far above what is asked for leaves enough, uncounted.
  constexpr rlim_t kHeldAtMost = 1024;
  if (limit.rlim_cur >= static_cast<rlim_t>(enough) + kHeldAtMost) return enough;
  // 0, 1 and 2 are held from the start (standard_streams.h).
  const long open = 3 + static_cast<long>(descriptorsOpenAbove(2).size());
  return static_cast<int>(
      std::clamp<long>(static_cast<long>(limit.rlim_cur) - open, 0, static_cast<long>(enough)));
}

}  // namespace runtime::platform
