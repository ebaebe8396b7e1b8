#include "runtime/platform/temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/platform/posix/posix_folders.h"

namespace runtime::platform {
namespace {

// The host's refusal of a temporary file, raised as one (the temporary
// folder's, not a path's the user named).
template <typename Step>
auto ofTemporaryFile(Step step) -> decltype(step()) {
  try {
    return step();
  } catch (const Error& error) {
    throw error.ofTemporaryFile();
  }
}

class PosixTemporaryFile final : public TemporaryFile {
 public:
  explicit PosixTemporaryFile(int fd) : fd_(fd), file_(fd, std::nullopt, true) {}

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    return ofTemporaryFile([&] { return file_.readAt(offset, buffer); });
  }
  void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
    ofTemporaryFile([&] { file_.writeAt(offset, bytes); });
  }
  void cutTo(std::uint64_t length) noexcept override { file_.cutTo(length); }
  void close() override {
    ofTemporaryFile([&] { file_.close(); });
  }
  std::string reopenPath() const override { return "/proc/self/fd/" + std::to_string(fd_); }

 private:
  int fd_;
  PosixHostFile file_;
};

}  // namespace

std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

std::unique_ptr<TemporaryFile> makeTemporaryFile() {
  const std::string folder = temporaryFolder();
  // Unnamed from the start where the file system allows it; elsewhere a
  // private name that goes at once, so only a death in between leaves it.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string pattern = folder + "/tallyverse-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.data());
  }
  if (fd < 0) {
    const int refused = errno;
    ofTemporaryFile([&] { raiseHostError(refused); });
  }
  return std::make_unique<PosixTemporaryFile>(fd);
}

}  // namespace runtime::platform
