#include "runtime/platform/posix/posix_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace runtime::platform {
namespace {

bool isFolder(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Closes a descriptor on every way out of a scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

}  // namespace

PosixHostFile::~PosixHostFile() {
  if (owned_ && fd_ >= 0) ::close(fd_);
}

std::size_t PosixHostFile::readAt(std::uint64_t offset, std::span<char> buffer) {
  std::size_t done = 0;
  while (done < buffer.size()) {
    ssize_t got =
        ::pread(fd_, buffer.data() + done, buffer.size() - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      // The blocks before the failure are the caller's; the read of the
      // block it is in meets it again (folders.h).
      if (done >= kReadBlock) return done / kReadBlock * kReadBlock;
      raiseHostError(errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    // A short read that reaches the size the file had at its open is its
    // end: no read that would only return 0. A file that has grown since
    // fills the read, and one that has shrunk ends short of it.
    if (done < buffer.size() && size_ && offset + done >= *size_) break;
  }
  return done;
}

void PosixHostFile::writeAt(std::uint64_t offset, std::span<const char> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      raiseHostError(errno);
    }
    // A write that makes no progress and names no reason: the device gave up.
    if (put == 0) raise(ErrorCode::DiskMediaError);
    done += static_cast<std::size_t>(put);
  }
}

void PosixHostFile::cutTo(std::uint64_t length) noexcept {
  // Best effort: this only takes back a partial record after a failed write;
  // if the host refuses, the file keeps those bytes as well.
  if (fd_ >= 0) (void)::ftruncate(fd_, static_cast<off_t>(length));
}

void PosixHostFile::close() {
  if (fd_ < 0) return;
  if (!owned_) {
    fd_ = -1;
    return;
  }
  // On Linux the descriptor is gone after close() whatever it returns, so it
  // is never closed twice; EINTR is not a failure of the file.
  int result = ::close(std::exchange(fd_, -1));
  if (result != 0 && errno != EINTR) raiseHostError(errno);
}

std::unique_ptr<HostFile> hostFileOf(int fd, std::optional<std::uint64_t> size) {
  return std::make_unique<PosixHostFile>(fd, size, true);
}

ErrorCode errorFromHost(int errorNumber) {
  switch (errorNumber) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorCode::DiskWriteProtect;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorCode::DiskFull;
    case ENOENT:
    case ENOTDIR:
      return ErrorCode::DiskNotReady;
    case EMFILE:
    case ENFILE:
      return ErrorCode::TooManyFiles;
    default:
      return ErrorCode::DiskMediaError;
  }
}

ErrorCode errorFromHostOpen(int errorNumber, OpenMode mode) {
  // A file that is there but may not be read: the disks these programs were
  // made for had no such files, and a protected file could not be found on
  // them, so it is reported as not found. Refused for writing it stays 70.
  if (mode == OpenMode::Read && errorNumber == EACCES) return ErrorCode::FileNotFound;
  return errorFromHost(errorNumber);
}

PosixFolders::PosixFolders(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path PosixFolders::driveFolder(char drive) const {
  if (drive == kNoDrive) return root_;
  if (drive < 'A' || drive > 'Z') raise(ErrorCode::DiskNotReady);
  std::filesystem::path upper = root_ / std::string(1, drive);
  if (isFolder(upper)) return upper;
  std::filesystem::path lower = root_ / std::string(1, static_cast<char>(drive - 'A' + 'a'));
  if (isFolder(lower)) return lower;
  raise(ErrorCode::DiskNotReady);
}

int PosixFolders::openFolder(char drive) const {
  std::filesystem::path folder = driveFolder(drive);
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that vanished since it was found gives ENOENT: 71 as well.
  if (fd < 0) raiseHostError(errno);
  return fd;
}

std::vector<std::string> PosixFolders::fileNames(char drive) {
  Descriptor folder(openFolder(drive));
  int listFd = ::dup(folder.get());
  if (listFd < 0) raiseHostError(errno);
  DIR* listing = ::fdopendir(listFd);
  if (listing == nullptr) {
    int failure = errno;
    ::close(listFd);
    raiseHostError(failure);
  }
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(listing);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // lstat semantics: a link is not an ordinary file of this folder.
    if (::fstatat(folder.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode)) names.emplace_back(name);
  }
  int failure = errno;
  ::closedir(listing);
  if (failure != 0) raiseHostError(failure);
  return names;
}

std::unique_ptr<HostFile> PosixFolders::openFile(char drive, std::string_view hostName,
                                                 OpenMode mode) {
  Descriptor folder(openFolder(drive));
  std::string name(hostName);
  int flags = O_CLOEXEC | O_NOFOLLOW;
  switch (mode) {
    case OpenMode::Read:
      // O_NONBLOCK so that a FIFO that replaced the file cannot hang the
      // open; it has no effect on an ordinary file.
      flags |= O_RDONLY | O_NONBLOCK;
      break;
    case OpenMode::Replace:
      if (::unlinkat(folder.get(), name.c_str(), 0) != 0 && errno != ENOENT) raiseHostError(errno);
      flags |= O_WRONLY | O_CREAT | O_EXCL;
      break;
    case OpenMode::Update:
      flags |= O_RDWR | O_CREAT;
      break;
  }
  int fd = ::openat(folder.get(), name.c_str(), flags, 0666);
  if (fd < 0) {
    const int refused = errno;
    raiseFromHost(errorFromHostOpen(refused, mode), refused);
  }
  Descriptor file(fd);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) raiseHostError(errno);
  if (!S_ISREG(info.st_mode)) raise(ErrorCode::DiskMediaError);
  // A file open for reading only has the size it has now, for its reads to
  // end at (one that is written grows as it is).
  if (mode == OpenMode::Read) return hostFileOf(file.release(), std::uint64_t(info.st_size));
  return hostFileOf(file.release());
}

}  // namespace runtime::platform

namespace runtime {

void raiseHostError(int errorNumber) {
  raiseFromHost(platform::errorFromHost(errorNumber), errorNumber);
}

}  // namespace runtime
