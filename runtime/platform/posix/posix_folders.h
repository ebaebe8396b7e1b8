// The drives on a POSIX host: drive letter X is the folder X inside a root
// folder (the program's working directory), or x when there is no folder X;
// a name with no drive lives in the root itself.
//
//   PosixFolders folders("/home/me/quotes");
//   folders.fileNames('A');   // the ordinary files of /home/me/quotes/A
//   folders.fileNames('Q');   // no folder Q or q: raises 71 "Disk not Ready"
//
// Only ordinary files count. A symbolic link inside a drive folder is neither
// listed nor opened through, so that no name leads out of its drive folder;
// the drive folder itself may be a link (a drive "mounted" from elsewhere).
// Folders are looked up afresh on every call, so a drive folder that appears
// or vanishes while the program runs is noticed at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/platform/folders.h"

namespace runtime::platform {

// The one place where a host error number becomes an error code:
//   EACCES, EPERM, EROFS           -> 70 Disk Write Protect
//   ENOSPC, EDQUOT, EFBIG          -> 61 Disk full (EFBIG: a file-size limit,
//                                     with SIGXFSZ ignored by the programs)
//   ENOENT, ENOTDIR                -> 71 Disk not Ready (the folder is gone)
//   EMFILE, ENFILE                 -> 67 Too many files
//   anything else                  -> 72 Disk Media Error
ErrorCode errorFromHost(int errorNumber);

// raiseHostError (errors.h) raises the code of a host error number by this
// mapping, carrying the number with it (the scripted runs give the host's own
// reason, strerror, beside the path).

// An open descriptor of an ordinary file as a host file, read and written at
// byte offsets; the host file owns the descriptor and closes it. Given the
// size the file had when it was opened (a file only read), a short read
// that reaches it ends there, without a read that would only return 0.
std::unique_ptr<HostFile> hostFileOf(int fd, std::optional<std::uint64_t> size = std::nullopt);

// The host file hostFileOf makes, for a host file that is one and does more
// (a new file not yet committed, posix_paths.cpp; a temporary file,
// temporary_file.cpp), in one piece. Owned, the descriptor is closed with
// it; borrowed, close() leaves it open.
class PosixHostFile : public HostFile {
 public:
  PosixHostFile(int fd, std::optional<std::uint64_t> size, bool owned)
      : fd_(fd), size_(size), owned_(owned) {}
  ~PosixHostFile() override;
  PosixHostFile(const PosixHostFile&) = delete;
  PosixHostFile& operator=(const PosixHostFile&) = delete;

  std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override;
  void writeAt(std::uint64_t offset, std::span<const char> bytes) override;
  void cutTo(std::uint64_t length) noexcept override;
  void close() override;

 private:
  int fd_;
  std::optional<std::uint64_t> size_;
  bool owned_;
};

// The code of a refused open: errorFromHost, except that EACCES on an open
// for reading is 53 File not found (a file that exists but may not be read).
//   errorFromHostOpen(EACCES, OpenMode::Read)    -> 53 File not found
//   errorFromHostOpen(EACCES, OpenMode::Replace) -> 70 Disk Write Protect
ErrorCode errorFromHostOpen(int errorNumber, OpenMode mode);

class PosixFolders : public Folders {
 public:
  explicit PosixFolders(std::filesystem::path root);

  std::vector<std::string> fileNames(char drive) override;
  std::unique_ptr<HostFile> openFile(char drive, std::string_view hostName, OpenMode mode) override;

  // The host folder of a drive ('A'-'Z' or kNoDrive); raises 71 when the
  // drive has no folder.
  std::filesystem::path driveFolder(char drive) const;

 private:
  // An open descriptor of the drive folder; raises 71 when there is none.
  int openFolder(char drive) const;

  std::filesystem::path root_;
};

}  // namespace runtime::platform
