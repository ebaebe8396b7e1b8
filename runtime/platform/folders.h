// The host side of the drives: lettered drive folders, the ordinary files in
// them, and open host files read and written at byte offsets.
//
// A drive is named by its letter 'A' to 'Z' (upper case), or by kNoDrive for
// the folder a program works in. Host names passed in here have already been
// checked by the file services (files/file_name.h): one component, no path
// separators, so nothing can name a place outside its drive folder.
//
// Every failure raises an error (errors.h); nothing returns a status.
//
//   auto names = folders.fileNames('A');          // {"QUOTES.TXT", "notes"}
//   auto file = folders.openFile('A', "QUOTES.TXT", platform::OpenMode::Read);
//   std::array<char, 128> block;
//   std::size_t got = file->readAt(0, block);     // 128, or less at the end
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runtime::platform {

// The drive of a name that names none: the working folder itself.
inline constexpr char kNoDrive = '\0';

// The file services read in blocks of this many bytes, at offsets that are
// multiples of it, and may ask for many blocks at once (a read ahead).
inline constexpr std::size_t kReadBlock = 128;

// One open host file. Closed when destroyed; close() reports a failure of the
// close itself, which some file systems only notice then.
class HostFile {
 public:
  virtual ~HostFile() = default;

  // Reads up to buffer.size() bytes starting at offset and returns how many
  // it read: fewer at the end of the file, 0 at or past it. A read that
  // fails part way returns the whole blocks of kReadBlock bytes (counted
  // from offset) that came before the failure, and the read from where they
  // end meets it; with no whole block before it, the read raises. So a
  // failure is met by the read of the block it is in, however many blocks
  // were asked for at once. Fewer bytes than a whole number of blocks can
  // only be the end of the file.
  //   readAt(0, 64 KB) of a 300-byte file         -> 300
  //   readAt(0, 64 KB), block 3 unreadable        -> 256; readAt(256, ...) raises
  virtual std::size_t readAt(std::uint64_t offset, std::span<char> buffer) = 0;
  // Writes all the bytes at offset, or raises (61 when there is no room).
  virtual void writeAt(std::uint64_t offset, std::span<const char> bytes) = 0;
  // Cuts the file back to length bytes without raising: used after a failed
  // write to take back the part of a record that did get onto the disk.
  virtual void cutTo(std::uint64_t length) noexcept = 0;
  // Closes the file; raises when the host reports a failure. Later calls and
  // the destructor do nothing more.
  virtual void close() = 0;
};

enum class OpenMode {
  Read,     // an existing file, for reading
  Replace,  // any file of that name deleted, a new empty one created
  Update,   // the existing file, or a new empty one, for reading and writing
};

class Folders {
 public:
  virtual ~Folders() = default;

  // The ordinary files of the drive folder as the host spells them, in no
  // particular order. No folder for the drive: 71.
  virtual std::vector<std::string> fileNames(char drive) = 0;

  // Opens (or creates, by mode) the file hostName of the drive folder.
  // No folder for the drive: 71; the host's refusals map as errorFromHostOpen
  // (posix/posix_folders.h) says: 70 write protected, 61 full, 67 too many
  // files, 72 any other failure, and a file that may not be read 53.
  virtual std::unique_ptr<HostFile> openFile(char drive, std::string_view hostName,
                                             OpenMode mode) = 0;
};

}  // namespace runtime::platform
