#include "runtime/platform/posix/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>

#include "runtime/platform/standard_output.h"

namespace runtime::platform {
namespace {

std::array<bool, 3> gClosed{};

}  // namespace

void claimStandardStreams() {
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

bool standardStreamWasClosed(int fd) {
  return fd >= 0 && fd < 3 && gClosed[static_cast<std::size_t>(fd)];
}

}  // namespace runtime::platform
