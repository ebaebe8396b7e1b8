#include "runtime/platform/posix/standard_streams.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "runtime/platform/posix/posix_terminal.h"
#include "runtime/platform/standard_output.h"

namespace runtime::platform {
namespace {

std::array<bool, 3> gClosed{};
// The descriptors open now above 2, sorted, from the host's listing of
// them, or, without /proc, by asking each number up to the limit (at most
// 4,096).
std::vector<int> descriptorsOpenNow() {
  std::vector<int> open;
  if (DIR* listing = ::opendir("/proc/self/fd")) {
    const int own = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == own) continue;
      open.push_back(static_cast<int>(fd));
    }
    ::closedir(listing);
    std::sort(open.begin(), open.end());
    return open;
  }
  rlimit limit{};
  const long most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 4096
                        ? static_cast<long>(limit.rlim_cur)
                        : 4096;
  for (int fd = 3; fd < most; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) open.push_back(fd);
  }
  return open;
}

// The descriptors above 2 the process was started with: noted at the first
// call, from any thread, once.
const std::vector<int>& startedWith() {
  static const std::vector<int> noted = descriptorsOpenNow();
  return noted;
}

}  // namespace

void claimStandardStreams() {
  startedWith();
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1) continue;
    // The lowest free number is this one: the ones below it are open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) continue;
    if (opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
    gClosed[static_cast<std::size_t>(fd)] = true;
  }
}

int writeStandard(StandardOutput stream, std::string_view text) {
  std::FILE* file = stream == StandardOutput::Output ? stdout : stderr;
  errno = 0;
  const std::size_t put = std::fwrite(text.data(), 1, text.size(), file);
  if (std::fflush(file) != 0 || put != text.size()) return errno != 0 ? errno : EIO;
  return 0;
}

std::optional<int> standardErrorColumns() {
  // The width most terminals start with, for one that does not say.
  constexpr int kUnknownWidth = 80;
  if (!isTerminal(STDERR_FILENO)) return std::nullopt;
  const std::optional<TerminalSize> size = terminalSizeOf(STDERR_FILENO);
  return size ? size->columns : kUnknownWidth;
}

bool standardStreamWasClosed(int fd) {
  return fd >= 0 && fd < 3 && gClosed[static_cast<std::size_t>(fd)];
}

bool descriptorWasOpen(int fd) {
  if (fd < 0) return false;
  if (fd < 3) return !gClosed[static_cast<std::size_t>(fd)];
  const std::vector<int>& noted = startedWith();
  return std::binary_search(noted.begin(), noted.end(), fd);
}

}  // namespace runtime::platform
