/*
 * Creates an empty, uniquely named file in the temporary folder, keeps only its path, and unlinks
 * it on destruction. No descriptor stays open between calls, so bytes() opens the path afresh and
 * returns what other writers have put there by then.
 */
#include "runtime/platform/scratch_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "runtime/platform/posix/posix_folders.h"

namespace runtime {

ScratchFile::ScratchFile() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) raiseHostError(error.value());
  std::string pattern = (folder / "tallyverse-XXXXXX").string();
  // mkostemp overwrites the six X's in place, so it gets a writable, terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) raiseHostError(errno);
  ::close(fd);
  path_ = name.data();
}

ScratchFile::~ScratchFile() {
  ::unlink(path_.c_str());
}

std::string ScratchFile::bytes() const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raiseHostError(errno);
  std::string bytes;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // close() may change errno, so the read's failure is saved first.
      const int failure = errno;
      ::close(fd);
      raiseHostError(failure);
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

}  // namespace runtime
