/*
 * Reads the open descriptors' numbers out of a folder listing, or probes number by number when
 * that folder cannot be opened; both ways give ascending order.
 */
#include "runtime/platform/posix/open_descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>

namespace runtime::platform {

std::vector<int> descriptorsOpenAbove(int lowest) {
  std::vector<int> open;
  if (DIR* listing = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      // Drops "." and "..", in which strtol finds no digits, and the listing's own descriptor,
      // closed before the caller gets the result.
      if (end == entry->d_name || *end != '\0' || fd <= lowest || fd == own) continue;
      open.push_back(static_cast<int>(fd));
    }
    ::closedir(listing);
    std::sort(open.begin(), open.end());
    return open;
  }
  rlimit limit{};
  // Compared before the cast, so an unlimited rlim_cur gives 4096.
  const long most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 4096
                        ? static_cast<long>(limit.rlim_cur)
                        : 4096;
  for (int fd = lowest + 1; fd < most; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) open.push_back(fd);
  }
  return open;
}

}  // namespace runtime::platform
