#include "runtime/platform/posix/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "runtime/platform/posix/open_descriptors.h"
#include "runtime/platform/posix/posix_terminal.h"
#include "runtime/platform/standard_output.h"

namespace runtime::platform {
namespace {

std::array<bool, 3> gClosed{};
// The descriptors above 2 the process was started with: noted at the first
// call, from any thread, once.
const std::vector<int>& startedWith() {
  static const std::vector<int> noted = descriptorsOpenAbove(STDERR_FILENO);
  return noted;
}

}  // namespace

void noteStartedDescriptors() {
  startedWith();
}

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
