#include "runtime/platform/posix/posix_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "runtime/errors/errors.h"
#include "runtime/platform/posix/posix_folders.h"
#include "runtime/platform/posix/posix_signals.h"
#include "runtime/platform/posix/standard_streams.h"

namespace runtime::platform {
namespace {

FileIdentity identityFrom(const struct stat& info) {
  return {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

PathFacts factsFrom(const struct stat& info) {
  PathFacts facts;
  facts.kind = S_ISREG(info.st_mode)   ? PathFacts::Kind::File
               : S_ISDIR(info.st_mode) ? PathFacts::Kind::Folder
               : S_ISLNK(info.st_mode) ? PathFacts::Kind::Link
                                       : PathFacts::Kind::Other;
  facts.identity = identityFrom(info);
  facts.mode = info.st_mode & 07777;
  facts.owner = info.st_uid;
  facts.group = info.st_gid;
  if (facts.kind == PathFacts::Kind::File) facts.size = std::uint64_t(info.st_size);
  return facts;
}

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

class PosixStream final : public HostStream {
 public:
  PosixStream(int fd, bool owned) : fd_(fd), owned_(owned) {}
  ~PosixStream() override {
    if (owned_) ::close(fd_);
  }
  PosixStream(const PosixStream&) = delete;
  PosixStream& operator=(const PosixStream&) = delete;

  std::size_t readSome(std::span<char> buffer) override {
    for (;;) {
      waitUntilReady(fd_, POLLIN);
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0) return static_cast<std::size_t>(got);
      // Not ready after all (a FIFO opened without waiting): wait again.
      if (errno != EINTR && errno != EAGAIN) raiseHostError(errno);
    }
  }

  void writeAll(std::span<const char> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      waitUntilReady(fd_, POLLOUT);
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        // A reader gone (SIGPIPE, noted) ends the run as the signal does.
        if (const int signal = pendingSignal(); signal != 0) throw Interrupted{signal};
        raiseHostError(errno);
      }
      done += static_cast<std::size_t>(put);
      written_ += static_cast<std::uint64_t>(put);
    }
  }

  std::uint64_t bytesWritten() const override { return written_; }

 private:
  int fd_;
  bool owned_;
  std::uint64_t written_ = 0;
};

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

// The hidden name of a new file in a folder while it has no name of its
// own: short whatever the output's name (".tv" and two numbers, never near
// NAME_MAX), and tried afresh on every call.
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
  // Each thread keeps its own: the calling thread commits, but a job inside
  // a job may commit on a worker.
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

PathFacts::Kind kindOfEntry(int folder, const dirent& entry) {
  switch (entry.d_type) {
    case DT_REG:
      return PathFacts::Kind::File;
    case DT_DIR:
      return PathFacts::Kind::Folder;
    case DT_LNK:
      return PathFacts::Kind::Link;
    case DT_UNKNOWN:
      break;
    default:
      return PathFacts::Kind::Other;
  }
  // Some file systems (and old ones) leave the kind to a lookup. One that
  // is gone since is taken as a file, which its open then finds missing.
  struct stat info {};
  if (::fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return PathFacts::Kind::File;
  }
  return factsFrom(info).kind;
}

// Whether the path names a folder, through links.
bool isFolder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// One folder made, and noted in `into`, or 0 when it is there already; a
// file (or a link to no folder) in the way is ENOTDIR.
int madeFolder(const std::string& path, FoldersMade& into) {
  if (::mkdir(path.c_str(), 0777) == 0) {
    struct stat info {};
    // Known by its identity from now on; one gone at once is none of ours.
    if (::lstat(path.c_str(), &info) == 0) {
      into.made.push_back({path, identityFrom(info)});
    }
    return 0;
  }
  if (errno != EEXIST) return errno;
  return isFolder(path) ? 0 : ENOTDIR;
}

int madeFolders(const std::string& path, FoldersMade& into) {
  const int failure = madeFolder(path, into);
  if (failure != ENOENT) return failure;
  // A parent is missing: made first, from the first missing one down.
  const std::size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return failure;
  const std::size_t slash = path.rfind('/', end);
  if (slash == std::string::npos) return failure;
  const std::size_t parentEnd = path.find_last_not_of('/', slash);
  if (parentEnd == std::string::npos) return failure;
  if (const int parent = madeFolders(path.substr(0, parentEnd + 1), into); parent != 0) {
    return parent;
  }
  return madeFolder(path, into);
}

FileIdentity identityOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  return identityFrom(info);
}

class PosixNewFile final : public NewFile {
 public:
  // hidden: the file's hidden name, or "" for an unnamed file.
  PosixNewFile(int fd, std::string folder, std::string hidden)
      : fd_(fd),
        folder_(std::move(folder)),
        hidden_(std::move(hidden)),
        identity_(identityOf(fd)),
        file_(fd, std::nullopt, false) {}
  ~PosixNewFile() override { discard(); }
  PosixNewFile(const PosixNewFile&) = delete;
  PosixNewFile& operator=(const PosixNewFile&) = delete;

  HostFile& file() override { return file_; }
  FileIdentity identity() const override { return identity_; }

  void commit(const std::string& path, const std::optional<PathFacts>& replaced) override {
    const auto fail = [&](int failure) {
      discard();
      raiseHostError(failure);
    };
    // Found by the caller: a file that has come since is found by the link.
    if (replaced) {
      keepOwnerAndMode(fd_, replaced->mode, replaced->owner, replaced->group, newFileMode(folder_));
    }
    if (hidden_.empty()) {
      // A new file is linked under its name by itself. Where the name is
      // taken (or has been since the caller looked) the file is linked
      // under a short hidden name and renamed onto it, which replaces in
      // one step.
      if (!replaced) {
        if (linkUnnamed(fd_, path)) {
          closeNamed(path);
          return;
        }
        if (errno != EEXIST) fail(errno);
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0) {
          keepOwnerAndMode(fd_, old.st_mode, old.st_uid, old.st_gid);
        }
      }
      for (;;) {
        std::string hidden = shortHiddenName(folder_);
        if (linkUnnamed(fd_, hidden)) {
          hidden_ = std::move(hidden);
          break;
        }
        if (errno != EEXIST) fail(errno);
      }
    }
    closeNamed(hidden_);
    if (::rename(hidden_.c_str(), path.c_str()) != 0) fail(errno);
    hidden_.clear();
  }

  bool linkIfFree(const std::string& path) override {
    if (hidden_.empty()) {
      if (!linkUnnamed(fd_, path)) return false;
      closeNamed(path);
      return true;
    }
    // A rename that replaces nothing; where the file system knows no such
    // rename, a second name and the hidden one removed.
    if (::renameat2(AT_FDCWD, hidden_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) return false;
      if (::link(hidden_.c_str(), path.c_str()) != 0) return false;
      ::unlink(hidden_.c_str());
    }
    hidden_.clear();
    closeNamed(path);
    return true;
  }

 private:
  // Whether the name still names the file this was (a file put there since
  // under that name is someone else's).
  bool stillNames(const std::string& name) const {
    struct stat info {};
    return ::lstat(name.c_str(), &info) == 0 &&
           identityFrom(info) == identity_;
  }

  // Closes the descriptor once the file has a name; a failure of the close
  // (some file systems write back only then) takes the name back again.
  void closeNamed(const std::string& name) {
    if (::close(std::exchange(fd_, -1)) == 0 || errno == EINTR) return;
    const int failure = errno;
    if (stillNames(name)) ::unlink(name.c_str());
    hidden_.clear();
    raiseHostError(failure);
  }

  void discard() noexcept {
    if (!hidden_.empty() && stillNames(hidden_)) ::unlink(hidden_.c_str());
    hidden_.clear();
    // An unnamed file goes with its last descriptor.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_;
  std::string folder_;
  std::string hidden_;
  FileIdentity identity_;
  // The file services' way to the bytes: their close leaves it open, and the
  // commit closes the descriptor.
  PosixHostFile file_;
};

}  // namespace

PathFacts PosixPaths::factsOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {.failure = errno};
  return factsFrom(info);
}

PathFacts PosixPaths::ownFactsOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return {.failure = errno};
  return factsFrom(info);
}

std::optional<std::string> PosixPaths::linkText(const std::string& path) {
  std::error_code error;
  std::filesystem::path holds = std::filesystem::read_symlink(path, error);
  if (error) return std::nullopt;
  return std::move(holds).native();
}

OpenedInput PosixPaths::openToRead(const std::string& path) {
  // Not waiting for a FIFO's writer here, where a signal could not end the
  // wait (the handlers restart an open): the first read waits in poll.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) raiseHostError(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    const int refused = S_ISDIR(info.st_mode) ? EISDIR : errno;
    ::close(fd);
    raiseHostError(refused);
  }
  OpenedInput opened;
  opened.identity = identityFrom(info);
  if (S_ISREG(info.st_mode)) {
    opened.file = hostFileOf(fd, std::uint64_t(info.st_size));
  } else {
    opened.stream = std::make_unique<PosixStream>(fd, true);
  }
  return opened;
}

std::unique_ptr<HostStream> PosixPaths::openToWrite(const std::string& path) {
  // Not waiting in the open for a FIFO's reader: the wait could not be
  // interrupted. No reader is ENXIO.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) raiseHostError(errno);
  return std::make_unique<PosixStream>(fd, true);
}

std::unique_ptr<HostStream> PosixPaths::standardInput() {
  if (standardStreamWasClosed(STDIN_FILENO)) raiseHostError(EBADF);
  return std::make_unique<PosixStream>(STDIN_FILENO, false);
}

std::unique_ptr<HostStream> PosixPaths::standardOutput() {
  return writeToDescriptor(STDOUT_FILENO);
}

std::optional<int> PosixPaths::descriptorNamed(const std::string& path) {
  // The name is the descriptor's number: only then is the folder asked for.
  const std::size_t nameAt = path.rfind('/') + 1;
  const std::string_view name = std::string_view(path).substr(nameAt);
  if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != name.npos) {
    return std::nullopt;
  }
  // The folder as the host resolves it: /proc/self, /proc/thread-self and
  // /dev/fd are links to the process's (or its thread's) own folder.
  char* folder = ::realpath(nameAt == 0 ? "." : path.substr(0, nameAt).c_str(), nullptr);
  if (folder == nullptr) return std::nullopt;
  const std::string resolved = folder;
  std::free(folder);
  static const std::string own = "/proc/" + std::to_string(::getpid());
  const bool ours =
      resolved == own + "/fd" ||
      (resolved.starts_with(own + "/task/") && resolved.ends_with("/fd") &&
       resolved.find_first_not_of("0123456789", own.size() + 6) == resolved.size() - 3);
  if (!ours) return std::nullopt;
  return std::stoi(std::string(name));
}

PathFacts PosixPaths::factsOfDescriptor(int descriptor) {
  if (!descriptorWasOpen(descriptor)) return {.failure = EBADF};
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return {.failure = errno};
  return factsFrom(info);
}

std::unique_ptr<HostStream> PosixPaths::writeToDescriptor(int descriptor) {
  if (!descriptorWasOpen(descriptor)) raiseHostError(EBADF);
  return std::make_unique<PosixStream>(descriptor, false);
}

bool PosixPaths::namesTerminal(const std::string& path) {
  if (path == "-") return descriptorWasOpen(STDOUT_FILENO) && ::isatty(STDOUT_FILENO) == 1;
  // Only a device may be one, and only an open one can tell.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool terminal = ::isatty(fd) == 1;
  ::close(fd);
  return terminal;
}

std::unique_ptr<NewFile> PosixPaths::makeNewFile(const std::string& folder) {
  if (unnamedFilesCanBeLinked()) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<PosixNewFile>(fd, folder, std::string());
    // A file system without unnamed files refuses with EOPNOTSUPP (a kernel
    // that knows no O_TMPFILE with EISDIR); any other refusal is the folder's.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) raiseHostError(errno);
  }
  return makeHiddenFile(folder);
}

FolderListing PosixPaths::listFolder(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {.failure = errno};
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    const int failure = errno;
    ::close(fd);
    return {.failure = failure};
  }
  FolderListing listing;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(folder);
    if (entry == nullptr) {
      listing.failure = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    listing.entries.push_back({std::string(name), kindOfEntry(fd, *entry)});
  }
  ::closedir(folder);
  if (listing.failure != 0) listing.entries.clear();
  return listing;
}

FoldersMade PosixPaths::makeFolders(const std::string& path) {
  FoldersMade made;
  // "out/" is made as "out", as its parents are named.
  const std::size_t end = path.find_last_not_of('/');
  made.failure = madeFolders(end == std::string::npos ? path : path.substr(0, end + 1), made);
  return made;
}

bool PosixPaths::removeEmptyFolder(const std::string& path, const FileIdentity& made) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
      !(identityFrom(info) == made)) {
    return false;
  }
  // rmdir removes only an empty folder.
  return ::rmdir(path.c_str()) == 0;
}

bool PosixPaths::removeEmptyFile(const std::string& path, const FileIdentity& made) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != 0 ||
      !(identityFrom(info) == made)) {
    return false;
  }
  return ::unlink(path.c_str()) == 0;
}

std::string PosixPaths::resolved(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal().native() : resolved.native();
}

std::unique_ptr<NewFile> makeHiddenFile(const std::string& folder) {
  for (;;) {
    std::string name = shortHiddenName(folder);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::make_unique<PosixNewFile>(fd, folder, std::move(name));
    if (errno != EEXIST) raiseHostError(errno);
  }
}

HostPaths& hostPaths() {
  static PosixPaths paths;
  return paths;
}

}  // namespace runtime::platform
