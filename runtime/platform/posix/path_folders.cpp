#include "runtime/platform/posix/path_folders.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/platform/posix/posix_folders.h"
#include "runtime/platform/posix/posix_signals.h"

namespace runtime::platform {
namespace {

// Waits in the kernel until the descriptor is ready (a pipe's writer may
// take its time, a reader may be slow to drain), or until a terminating
// signal arrives, which unwinds the run (the handlers restart reads and
// writes, so only their self-pipe can end the wait).
void waitUntilReady(int fd, short events) {
  for (;;) {
    if (const int signal = pendingSignal(); signal != 0) throw Interrupted{signal};
    pollfd fds[2] = {{fd, events, 0}, {signalWakeDescriptor(), POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      raiseHostError(errno);
    }
    if (const int signal = pendingSignal(); signal != 0) throw Interrupted{signal};
    if (fds[0].revents != 0) return;
  }
}

// Standard input, or an input that cannot be read at offsets (a pipe, a
// terminal, a FIFO): read front to back once, keeping what was read, so that
// the file services' reads at offsets (always forward, a block at a time)
// are served from what is kept.
class StreamInput : public HostFile {
 public:
  StreamInput(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~StreamInput() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  StreamInput(const StreamInput&) = delete;
  StreamInput& operator=(const StreamInput&) = delete;

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    while (!ended_ && !failure_ && kept_.size() < offset + buffer.size()) {
      char chunk[4096];
      waitUntilReady(fd_, POLLIN);
      const ssize_t got = ::read(fd_, chunk, sizeof chunk);
      if (got < 0) {
        if (errno == EINTR) continue;
        // A stream does not fail again when asked again: the failure is
        // kept for the read of the block it came in (folders.h), and what
        // came before it in whole blocks is still read.
        failure_ = errorFromHost(errno);
        kept_.resize(kept_.size() / kReadBlock * kReadBlock);
        break;
      }
      if (got == 0) ended_ = true;
      kept_.append(chunk, static_cast<std::size_t>(got));
    }
    if (offset >= kept_.size()) {
      if (failure_) raise(*failure_);
      return 0;
    }
    const std::size_t take = std::min(buffer.size(), kept_.size() - std::size_t(offset));
    std::copy_n(kept_.data() + offset, take, buffer.data());
    return take;
  }
  void writeAt(std::uint64_t, std::span<const char>) override { raise(ErrorCode::BadFileMode); }
  void cutTo(std::uint64_t) noexcept override {}
  void close() override {}

 private:
  int fd_;
  bool owned_;
  bool ended_ = false;
  std::optional<ErrorCode> failure_;
  std::string kept_;
};

// Standard output, or an output that is no ordinary file (a pipe, a FIFO,
// a device such as /dev/null): the records go out in the order they are
// written (the file services write a sequential file front to back, never
// back over a record that went out). A record taken back after a failure
// cannot be.
class StreamOutput : public HostFile {
 public:
  StreamOutput(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~StreamOutput() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  StreamOutput(const StreamOutput&) = delete;
  StreamOutput& operator=(const StreamOutput&) = delete;

  std::size_t readAt(std::uint64_t, std::span<char>) override { return 0; }
  void writeAt(std::uint64_t, std::span<const char> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      waitUntilReady(fd_, POLLOUT);
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        raiseHostError(errno);
      }
      done += static_cast<std::size_t>(put);
    }
  }
  void cutTo(std::uint64_t) noexcept override {}
  void close() override {}

 private:
  int fd_;
  bool owned_;
};

// An ordinary output file whose records are gathered. The file services
// write every record by itself, one host call each; a run from the command
// line converts many files in a row, so the records are gathered here and go
// to the host kBufferSize bytes at a time (the bytes on disk are the same).
// Writes that follow each other are kept until the buffer is full or the
// file is closed, so a failure to write (a full disk) may come from a later
// write or from close(), never unreported (OutputWrites::Gathered). Reads
// need no buffer of their own: the file services read ahead themselves.
class GatheredOutput : public HostFile {
 public:
  explicit GatheredOutput(std::unique_ptr<HostFile> file) : file_(std::move(file)) {}

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    flush();
    return file_->readAt(offset, buffer);
  }

  void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
    if (offset != pendingStart_ + pending_.size()) {
      flush();
      pendingStart_ = offset;
    }
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    if (pending_.size() >= kBufferSize) flush();
  }

  void cutTo(std::uint64_t length) noexcept override {
    if (length < pendingStart_) {
      pending_.clear();
    } else if (length < pendingStart_ + pending_.size()) {
      pending_.resize(std::size_t(length - pendingStart_));
    }
    file_->cutTo(length);
  }

  void close() override {
    flush();
    file_->close();
  }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  void flush() {
    if (pending_.empty()) return;
    std::vector<char> bytes;
    bytes.swap(pending_);
    file_->writeAt(pendingStart_, bytes);
    pendingStart_ += bytes.size();
  }

  std::unique_ptr<HostFile> file_;
  std::vector<char> pending_;
  std::uint64_t pendingStart_ = 0;
};

bool isStandardStream(const std::filesystem::path& path) {
  return path == kStandardStream;
}

// The folder a path's file lives in: "." for a bare name.
std::filesystem::path folderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

}  // namespace

bool sameHostFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (isStandardStream(a) || isStandardStream(b)) return false;
  struct stat infoA {};
  struct stat infoB {};
  if (::stat(a.c_str(), &infoA) != 0 || ::stat(b.c_str(), &infoB) != 0) return a == b;
  return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

PathFolders::PathFolders(std::filesystem::path input, std::filesystem::path output,
                         OutputWrites writes)
    : input_(std::move(input)), output_(std::move(output)), writes_(writes) {}

PathFolders::~PathFolders() {
  discard();
}

std::vector<std::string> PathFolders::fileNames(char drive) {
  if (drive != kNoDrive) raise(ErrorCode::DiskNotReady);
  struct stat info {};
  if (isStandardStream(input_) || ::stat(input_.c_str(), &info) == 0) {
    return {std::string(kInputName)};
  }
  return {};
}

std::unique_ptr<HostFile> PathFolders::openFile(char drive, std::string_view hostName, OpenMode) {
  if (drive != kNoDrive) raise(ErrorCode::DiskNotReady);
  if (hostName == kInputName) {
    if (isStandardStream(input_)) return std::make_unique<StreamInput>(STDIN_FILENO, false);
    const int fd = ::open(input_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      raiseFromHost(errno == ENOENT || errno == ENOTDIR ? ErrorCode::FileNotFound
                                                        : errorFromHost(errno),
                    errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      ::close(fd);
      raise(ErrorCode::FileNotFound);
    }
    if (S_ISREG(info.st_mode)) return hostFileOf(fd);
    return std::make_unique<StreamInput>(fd, true);
  }
  if (hostName != kOutputName) raise(ErrorCode::FileNotFound);
  if (isStandardStream(output_)) return std::make_unique<StreamOutput>(STDOUT_FILENO, false);
  // An output that exists and is no ordinary file or folder is written as
  // it is: a rename would put a file in place of the FIFO or device (as
  // root, even of /dev/null).
  struct stat existing {};
  if (::stat(output_.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
      !S_ISDIR(existing.st_mode)) {
    discard();
    // Not waiting in the open for a FIFO's reader: the wait could not be
    // interrupted. No reader is a device that is not there.
    const int fd = ::open(output_.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
      raiseFromHost(errno == ENXIO ? ErrorCode::DeviceUnavailable : errorFromHost(errno), errno);
    return std::make_unique<StreamOutput>(fd, true);
  }

  discard();
  // A name of its own in the output's folder, so that the rename is within
  // one file system and replaces the output in one step.
  const std::string stem = "." + output_.filename().string() + "." + std::to_string(::getpid());
  for (int attempt = 1;; ++attempt) {
    std::filesystem::path candidate =
        folderOf(output_) / (stem + "-" + std::to_string(attempt) + ".tmp");
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      temporary_ = std::move(candidate);
      if (writes_ == OutputWrites::PerRecord) return hostFileOf(fd);
      return std::make_unique<GatheredOutput>(hostFileOf(fd));
    }
    if (errno == EEXIST) continue;
    raiseFromHost(errno == ENOENT || errno == ENOTDIR ? ErrorCode::PathNotFound
                                                      : errorFromHost(errno),
                  errno);
  }
}

void PathFolders::commit() {
  if (temporary_.empty()) return;
  if (::rename(temporary_.c_str(), output_.c_str()) != 0) {
    const int failure = errno;
    discard();
    raiseFromHost(failure == ENOENT || failure == ENOTDIR ? ErrorCode::PathNotFound
                                                          : errorFromHost(failure),
                  failure);
  }
  temporary_.clear();
}

void PathFolders::discard() noexcept {
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace runtime::platform
