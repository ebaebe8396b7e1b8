#include "runtime/platform/posix/path_folders.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/platform/posix/posix_folders.h"
#include "runtime/platform/posix/posix_signals.h"
#include "runtime/platform/posix/standard_streams.h"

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

}  // namespace

// What a PathFolders shares with the host files it opens: the two paths as
// the user named them, and the last refusal of the host that either file met
// (PathFolders::lastHostFailure). One piece, made once, that the files keep
// alive for as long as any of them is open.
struct PathFolders::Notes {
  std::string input;
  std::string output;
  std::optional<HostFailure> failure;
  // How many of the files opened are there still (not yet destroyed).
  int filesThere = 0;
};

// Standard input, or an input that cannot be read at offsets (a pipe, a
// terminal, a FIFO, a device): read front to back once, in large reads. The
// file services read forward, a read ahead at a time from a block boundary,
// and never before the start of their last read, so only the bytes from
// that start on are kept: at most one read ahead and one host read, however
// long the input (an endless one included).
class ForwardStream {
 public:
  ForwardStream(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~ForwardStream() {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }
  ForwardStream(const ForwardStream&) = delete;
  ForwardStream& operator=(const ForwardStream&) = delete;

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) {
    // Gone for good: a stream cannot be read again.
    if (offset < keptStart_) raiseHostError(ESPIPE);
    const std::uint64_t wanted = offset + buffer.size();
    for (;;) {
      forgetBefore(offset);
      if (keptEnd() >= wanted || ended_ || failure_) break;
      readMore();
    }
    if (offset >= keptEnd()) {
      if (failure_) raiseFromHost(errorFromHost(*failure_), *failure_);
      return 0;
    }
    const auto from = static_cast<std::size_t>(offset - keptStart_);
    const std::size_t take = std::min(buffer.size(), kept_.size() - from);
    std::copy_n(kept_.data() + from, take, buffer.data());
    return take;
  }

 private:
  // One host read: as much as the read ahead of the file services, so that
  // a large input goes in few system calls.
  static constexpr std::size_t kHostRead = 64 * 1024;

  std::uint64_t keptEnd() const { return keptStart_ + kept_.size(); }

  void forgetBefore(std::uint64_t offset) {
    const auto forget =
        static_cast<std::size_t>(std::min<std::uint64_t>(offset - keptStart_, kept_.size()));
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(forget));
    keptStart_ += forget;
  }

  void readMore() {
    waitUntilReady(fd_, POLLIN);
    const std::size_t had = kept_.size();
    kept_.resize(had + kHostRead);
    const ssize_t got = ::read(fd_, kept_.data() + had, kHostRead);
    const int failure = errno;
    kept_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    if (got > 0) return;
    if (got == 0) {
      ended_ = true;
      return;
    }
    // Not ready after all (a FIFO opened without waiting): wait again.
    if (failure == EINTR || failure == EAGAIN) return;
    // A stream does not fail again when asked again: the failure is kept
    // for the read of the block it came in (folders.h), and what came
    // before it in whole blocks is still read.
    failure_ = failure;
    const std::uint64_t wholeBlocks = std::max(keptEnd() / kReadBlock * kReadBlock, keptStart_);
    kept_.resize(static_cast<std::size_t>(wholeBlocks - keptStart_));
  }

  int fd_;
  bool owned_;
  bool ended_ = false;
  std::optional<int> failure_;
  // The bytes from keptStart_ on that have been read.
  std::vector<char> kept_;
  std::uint64_t keptStart_ = 0;
};

namespace {

// One opening of a forward stream; every opening in a run reads the same
// stream.
class StreamInput : public HostFile {
 public:
  explicit StreamInput(std::shared_ptr<ForwardStream> stream) : stream_(std::move(stream)) {}

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    return stream_->readAt(offset, buffer);
  }
  void writeAt(std::uint64_t, std::span<const char>) override { raise(ErrorCode::BadFileMode); }
  void cutTo(std::uint64_t) noexcept override {}
  void close() override {}

 private:
  std::shared_ptr<ForwardStream> stream_;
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

// A host file whose refusals are noted, with its path, before they go on
// up: the file itself (File) and its notes in one piece, one allocation.
template <class File>
class Noted final : public File {
 public:
  using Notes = std::shared_ptr<PathFolders::Notes>;
  template <class... Made>
  Noted(Notes notes, const std::string& path, Made&&... made)
      : File(std::forward<Made>(made)...), notes_(std::move(notes)), path_(&path) {
    ++notes_->filesThere;
  }
  ~Noted() override { --notes_->filesThere; }
  Noted(const Noted&) = delete;
  Noted& operator=(const Noted&) = delete;

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
    return noted([&] { return File::readAt(offset, buffer); });
  }
  void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
    noted([&] { File::writeAt(offset, bytes); });
  }
  void close() override {
    noted([&] { File::close(); });
  }

 private:
  template <typename Step>
  auto noted(Step step) -> decltype(step()) {
    try {
      return step();
    } catch (const Error& error) {
      if (error.hostError() != 0) notes_->failure = HostFailure{*path_, error.hostError()};
      throw;
    }
  }

  Notes notes_;
  // The path as the notes hold it: no copy for each open.
  const std::string* path_;
};

// By its text: "-" is one name, however the path splits.
bool isStandardStream(std::string_view path) {
  return path == kStandardStream;
}

// The folder a path's file lives in, as the host finds it: what comes before
// its last '/' ("/" for a file in the root), or "." for a bare name. Cut from
// the text, with no splitting of the path.
std::string folderOf(const std::string& text) {
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return ".";
  return text.substr(0, slash == 0 ? 1 : slash);
}

// folderOf as a C string for the host, on the stack for any usual length:
// no allocation for each new output.
class FolderName {
 public:
  explicit FolderName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    const std::size_t length = slash == 0 ? 1 : slash;
    if (length < sizeof(short_)) {
      std::copy_n(path.data(), length, short_);
      short_[length] = '\0';
      text_ = short_;
    } else {
      long_.assign(path, 0, length);
      text_ = long_.c_str();
    }
  }
  FolderName(const FolderName&) = delete;
  FolderName& operator=(const FolderName&) = delete;

  const char* c_str() const { return text_; }

 private:
  char short_[256];
  std::string long_;
  const char* text_ = ".";
};

// The file a path names with the symbolic links of its last name followed
// (a link to a link too), so that the output is replaced where the file
// is, and the link stays; empty when the name is no link (it is its own
// file: no copy of it is made). A link that leads nowhere names the file it would
// lead to; a loop of links is left as it is, for the host to refuse. What
// the host said of the file found (its lstat, which is its stat as it is no
// link), or the host's refusal, goes to found: nothing more for the caller
// to look up, but for a loop.
struct FoundFile {
  bool known = false;  // the answer below is the file's (not a link's)
  int failure = 0;     // the host's refusal, or 0 with info filled in
  struct stat info {};
};

std::string followedLinks(const std::string& name, FoundFile& found) {
  // The host's own limit on links followed in one lookup (Linux: 40).
  constexpr int kMostLinks = 40;
  // Empty while no link has been followed: the name is its own file.
  std::string path;
  for (int followed = 0; followed < kMostLinks; ++followed) {
    const std::string& now = path.empty() ? name : path;
    found = {};
    if (::lstat(now.c_str(), &found.info) != 0) {
      found = {.known = true, .failure = errno};
      return path;
    }
    if (!S_ISLNK(found.info.st_mode)) {
      found.known = true;
      return path;
    }
    // Only here, for a link, is the path taken apart: what a relative link
    // leads to is beside it.
    std::error_code error;
    const std::filesystem::path leadsTo = std::filesystem::read_symlink(now, error);
    if (error) return path;
    path = leadsTo.is_absolute() ? leadsTo.native()
                                 : (std::filesystem::path(now).parent_path() / leadsTo).native();
  }
  return path;
}

// The code of a refused creation in the output's folder: a folder that is
// not there is 76 Path not found.
ErrorCode errorFromHostCreate(int errorNumber) {
  return errorNumber == ENOENT || errorNumber == ENOTDIR ? ErrorCode::PathNotFound
                                                         : errorFromHost(errorNumber);
}

// Whether the host can give an unnamed file a name: linkat() of it through
// /proc/self/fd, so /proc must be there.
bool unnamedFilesCanBeLinked() {
  static const bool procThere = ::access("/proc/self/fd", X_OK) == 0;
  return procThere;
}

// Gives the unnamed file of a descriptor a name; false with errno set when
// the host refuses. Straight from the descriptor where the host allows it
// (AT_EMPTY_PATH: recent kernels for a file the process opened, older ones
// only with CAP_DAC_READ_SEARCH), which spares a lookup through /proc; once
// the host has refused that, always through /proc/self/fd.
bool linkUnnamed(int fd, const std::string& name) {
  // Learned by any job of the process, on any thread.
  static std::atomic<bool> direct = true;
  if (direct.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
    // Refusals of the name itself stand; any other is the host's way.
    if (errno == EEXIST || errno == ENOSPC || errno == EDQUOT || errno == EROFS) return false;
    direct.store(false, std::memory_order_relaxed);
  }
  const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The hidden name of a new file in a folder while it is not in place: short
// whatever the output's name (".tv" and two numbers, never near NAME_MAX),
// and tried afresh on every call.
std::string shortHiddenName(const std::string& folder) {
  // The process's number, learned once: a name taken all the same (by a
  // child that shares it) is met by the O_EXCL or link that tries it.
  static const std::string process = std::to_string(::getpid());
  // Counted for every job of the process, which may make its output on a
  // thread of its own.
  static std::atomic<unsigned> counter = 0;
  std::string name = folder;
  if (name.back() != '/') name += '/';
  name += ".tv";
  name += process;
  name += '-';
  name += std::to_string(++counter);
  return name;
}

// The replaced file's mode, owner and group, on the new file before it takes
// the old one's place. Changing the owner is for root only and the group for
// a member of it; what the host refuses stays the new file's own. The owner
// goes first: a change of owner clears the set-user-ID and set-group-ID bits.
// A file of this user's own and group needs no change of owner, and one
// whose mode is the one the new file was made with (made, where that is
// known) no change of mode.
void keepOwnerAndMode(int fd, std::uint32_t mode, uid_t owner, gid_t group,
                      std::optional<mode_t> made = std::nullopt) {
  // The programs never change their user or group: learned once.
  static const uid_t ownUser = ::geteuid();
  static const gid_t ownGroup = ::getegid();
  if (owner != ownUser || group != ownGroup) {
    if (::fchown(fd, owner, group) != 0) (void)::fchown(fd, uid_t(-1), group);
  }
  if (made && (mode & 07777) == *made) return;
  (void)::fchmod(fd, mode & 07777);
}

// The process's umask, read where the host shows it (Linux 4.7 on):
// setting it to learn it, and back, would give a file that another job's
// thread makes meanwhile the mode of umask 0.
mode_t processUmask() {
  const int status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (status >= 0) {
    char text[4096];
    const ssize_t got = ::read(status, text, sizeof text - 1);
    ::close(status);
    if (got > 0) {
      const std::string_view lines(text, static_cast<std::size_t>(got));
      if (const std::size_t at = lines.find("\nUmask:\t"); at != std::string_view::npos) {
        mode_t bits = 0;
        std::size_t digit = at + 8;
        for (; digit < lines.size() && lines[digit] >= '0' && lines[digit] <= '7'; ++digit) {
          bits = mode_t(bits * 8 + mode_t(lines[digit] - '0'));
        }
        if (digit > at + 8) return bits & 0777;
      }
    }
  }
  const mode_t bits = ::umask(0);
  ::umask(bits);
  return bits;
}

// The mode a new file made with the mode 0666 gets in the folder: 0666 less
// the umask, unless the folder has a default access list, which decides
// instead (then, or when the host cannot tell, nothing). The programs never
// change their umask, so it is learned once; so is the answer for the last
// folder asked about (a run writes its outputs mostly into one folder).
std::optional<mode_t> newFileMode(const std::string& folder) {
  static const mode_t umaskBits = processUmask();
  // Each thread (the jobs of a scripted run may run on several) keeps its own.
  thread_local std::string lastFolder;
  thread_local bool lastHasNoDefaultList = false;
  if (lastFolder.empty() || folder != lastFolder) {
    const bool none = ::getxattr(folder.c_str(), "system.posix_acl_default", nullptr, 0) < 0 &&
                      (errno == ENODATA || errno == ENOTSUP);
    lastFolder = folder;
    lastHasNoDefaultList = none;
  }
  if (!lastHasNoDefaultList) return std::nullopt;
  return mode_t(0666) & ~umaskBits;
}

// Whether two paths are one path by their parts, as std::filesystem::path
// compares them: the same texts once each run of slashes is one slash
// ("a//b" is "a/b"; "a/" is not "a", nor "./a" "a"). Compared on the texts,
// with nothing split.
bool sameSpelling(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
    if (a[i] != b[j]) return false;
    const bool slash = a[i] == '/';
    ++i;
    ++j;
    if (slash) {
      while (i < a.size() && a[i] == '/') ++i;
      while (j < b.size() && b[j] == '/') ++j;
    }
  }
}

// sameHostFile on the paths' texts.
bool sameFileByName(const std::string& a, const std::string& b) {
  if (isStandardStream(a) || isStandardStream(b)) return false;
  struct stat infoA {};
  struct stat infoB {};
  if (::stat(a.c_str(), &infoA) != 0 || ::stat(b.c_str(), &infoB) != 0) return sameSpelling(a, b);
  return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
}

}  // namespace

bool sameHostFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  return sameFileByName(a.native(), b.native());
}

PathFolders::PathFolders(std::string input, std::string output, NewOutput newOutput,
                         bool outputIsNew)
    : notes_(std::make_shared<Notes>(Notes{std::move(input), std::move(output), std::nullopt})),
      input_(notes_->input),
      output_(notes_->output),
      newOutput_(newOutput),
      outputIsNew_(outputIsNew) {}

PathFolders::~PathFolders() {
  discard();
}

std::vector<std::string> PathFolders::fileNames(char drive) {
  if (drive != kNoDrive) raise(ErrorCode::DiskNotReady);
  // An input that has been opened is there: the listing needs no look.
  if (!isStandardStream(input_) && !stream_ && !inputIdentity_ && !openedForListing()) return {};
  // Made in place and handed back as it is: one allocation, no copy.
  std::vector<std::string> listed(1);
  listed.front() = kInputName;
  return listed;
}

bool PathFolders::openedForListing() {
  // The file services list the folder to open a name in it: the input is
  // opened here, once, and the open of INPUT that follows takes it. Only an
  // input that cannot be opened is looked up by name, to tell one that is
  // there (whose open then fails again, with the host's reason) from one
  // that is not.
  const std::optional<HostFailure> noted = notes_->failure;
  try {
    opened_ = openInput();
    return true;
  } catch (const Error&) {
    notes_->failure = noted;
  }
  struct stat info {};
  return ::stat(input_.c_str(), &info) == 0;
}

std::unique_ptr<HostFile> PathFolders::openFile(char drive, std::string_view hostName, OpenMode) {
  if (drive != kNoDrive) raise(ErrorCode::DiskNotReady);
  if (hostName == kInputName) return openInput();
  if (hostName == kOutputName) return openOutput();
  raise(ErrorCode::FileNotFound);
}

std::unique_ptr<HostFile> PathFolders::openInput() {
  if (opened_) return std::move(opened_);
  const auto refuse = [&](ErrorCode code, int hostError) {
    notes_->failure = HostFailure{input_, hostError};
    raiseFromHost(code, hostError);
  };
  if (!stream_ && isStandardStream(input_)) {
    if (standardStreamWasClosed(STDIN_FILENO)) refuse(errorFromHost(EBADF), EBADF);
    stream_ = std::make_shared<ForwardStream>(STDIN_FILENO, false);
  }
  if (stream_) return std::make_unique<Noted<StreamInput>>(notes_, input_, stream_);
  // Not waiting for a FIFO's writer here, where a signal could not end the
  // wait (the handlers restart an open): the first read waits in poll.
  const int fd = ::open(input_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int refused = errno;
    refuse(
        refused == ENOENT || refused == ENOTDIR ? ErrorCode::FileNotFound : errorFromHost(refused),
        refused);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int refused = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    refuse(ErrorCode::FileNotFound, refused);
  }
  inputIdentity_ = {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
  if (S_ISREG(info.st_mode)) {
    return std::make_unique<Noted<PosixHostFile>>(notes_, input_, fd, std::uint64_t(info.st_size),
                                                  true);
  }
  stream_ = std::make_shared<ForwardStream>(fd, true);
  return std::make_unique<Noted<StreamInput>>(notes_, input_, stream_);
}

void PathFolders::refuseOutput(ErrorCode code, int hostError) {
  notes_->failure = HostFailure{output_, hostError};
  raiseFromHost(code, hostError);
}

std::unique_ptr<HostFile> PathFolders::openOutput() {
  discard();
  if (isStandardStream(output_)) {
    // Closed when the program started: writing there is a failure to say.
    if (standardStreamWasClosed(STDOUT_FILENO)) refuseOutput(errorFromHost(EBADF), EBADF);
    return std::make_unique<Noted<StreamOutput>>(notes_, output_, STDOUT_FILENO, false);
  }
  FoundFile found;
  if (outputIsNew_) {
    linkedTo_.clear();
    found = {.known = true, .failure = ENOENT};
  } else {
    linkedTo_ = followedLinks(output_, found);
  }
  const std::string& target = this->target();
  // The input is never replaced, whatever the name the output gives it: it
  // is open, and opening for output a file that is open is 55.
  replaced_.reset();
  if (!found.known && ::stat(target.c_str(), &found.info) != 0) found.failure = errno;
  const struct stat& existing = found.info;
  const bool exists = found.failure == 0;
  const bool isInput = inputIdentity_
                           ? exists && *inputIdentity_ == std::pair{std::uint64_t(existing.st_dev),
                                                                    std::uint64_t(existing.st_ino)}
                           : sameFileByName(input_, target);
  if (isInput) raise(ErrorCode::FileAlreadyOpen);
  if (exists) {
    if (S_ISDIR(existing.st_mode)) refuseOutput(errorFromHost(EISDIR), EISDIR);
    // An output that is no ordinary file is written as it is: a rename
    // would put a file in place of the FIFO or device (as root, even of
    // /dev/null). Not waiting in the open for a FIFO's reader: the wait
    // could not be interrupted. No reader is a device that is not there.
    if (!S_ISREG(existing.st_mode)) {
      const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
      if (fd < 0)
        refuseOutput(errno == ENXIO ? ErrorCode::DeviceUnavailable : errorFromHost(errno), errno);
      return std::make_unique<Noted<StreamOutput>>(notes_, output_, fd, true);
    }
    replaced_ = Replaced{existing.st_mode, existing.st_uid, existing.st_gid};
  } else if (found.failure != ENOENT) {
    // A loop of links, a name too long, a folder that may not be searched.
    refuseOutput(errorFromHostCreate(found.failure), found.failure);
  }

  // The new file is made in the folder of the file it replaces, so that it
  // is put in place within one file system, in one step.
  int fd = -1;
  if (newOutput_ == NewOutput::UnnamedWherePossible && unnamedFilesCanBeLinked()) {
    fd = ::open(FolderName(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    // A file system without unnamed files refuses with EOPNOTSUPP (a kernel
    // that knows no O_TMPFILE with EISDIR); any other refusal is the folder's.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      refuseOutput(errorFromHostCreate(errno), errno);
    }
  }
  while (fd < 0) {
    std::string candidate = shortHiddenName(folderOf(target));
    fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      newName_ = std::move(candidate);
    } else if (errno != EEXIST) {
      refuseOutput(errorFromHostCreate(errno), errno);
    }
  }
  // The descriptor stays here, for the commit: the file services' close of
  // the file lets go of it, and the commit closes it once the file has a
  // name (a failure of that close is the commit's).
  newFd_ = fd;
  return std::make_unique<Noted<PosixHostFile>>(notes_, output_, fd, std::nullopt, false);
}

// The file services have let go of the new file; its descriptor is closed
// once the file has a name, which a failure of that close (some file
// systems write back only then) takes back again.
void PathFolders::closeNamed(const std::string& name) {
  if (::close(std::exchange(newFd_, -1)) == 0 || errno == EINTR) return;
  const int failure = errno;
  ::unlink(name.c_str());
  newName_.clear();
  refuseOutput(errorFromHost(failure), failure);
}

bool PathFolders::commitIfNew() {
  if (newFd_ < 0 || !newName_.empty() || replaced_) return false;
  if (!linkUnnamed(newFd_, target())) return false;
  closeNamed(target());
  return true;
}

void PathFolders::commit() {
  if (newFd_ < 0) return;
  const auto fail = [&](int failure) {
    discard();
    refuseOutput(errorFromHostCreate(failure), failure);
  };
  const std::string& target = this->target();
  // Found at the open: a file that has come since is found by the link.
  const bool replacing = replaced_.has_value();
  if (replacing) {
    keepOwnerAndMode(newFd_, replaced_->mode, replaced_->owner, replaced_->group,
                     newFileMode(folderOf(target)));
  }
  if (newName_.empty()) {
    // A new output is linked in place by itself. Where the name exists (or
    // has come since the open) the file is linked under a short hidden
    // name and renamed onto it, which replaces in one step.
    if (!replacing) {
      if (linkUnnamed(newFd_, target)) {
        closeNamed(target);
        return;
      }
      if (errno != EEXIST) fail(errno);
      struct stat old {};
      if (::stat(target.c_str(), &old) == 0)
        keepOwnerAndMode(newFd_, old.st_mode, old.st_uid, old.st_gid);
    }
    for (;;) {
      std::string hidden = shortHiddenName(folderOf(target));
      if (linkUnnamed(newFd_, hidden)) {
        newName_ = std::move(hidden);
        break;
      }
      if (errno != EEXIST) fail(errno);
    }
  }
  closeNamed(newName_);
  if (::rename(newName_.c_str(), target.c_str()) != 0) fail(errno);
  newName_.clear();
}

void PathFolders::discard() noexcept {
  if (!newName_.empty()) ::unlink(newName_.c_str());
  newName_.clear();
  // An unnamed file goes with its last descriptor.
  if (newFd_ >= 0) ::close(newFd_);
  newFd_ = -1;
}

const std::string& PathFolders::outputFile() const {
  static const std::string none;
  return newFd_ >= 0 ? target() : none;
}

std::optional<HostFailure> PathFolders::lastHostFailure() const {
  return notes_->failure;
}

bool PathFolders::anyFileThere() const {
  return notes_->filesThere != 0;
}

}  // namespace runtime::platform
