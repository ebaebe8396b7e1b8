// An in-memory disk for tests: each drive is a map of host names to bytes,
// and the disk conditions a test needs are settings instead of host tricks.
//
//   MemoryFolders disk;                        // the working folder, no drives
//   disk.writeFile('A', "QUOTES.TXT", "x\r\n"); // makes drive A as well
//   disk.readFile("A/QUOTES.TXT")              // "x\r\n": drive A's file
//   disk.setQuota('A', 1024);                  // writes past 1024 bytes: 61
//   disk.setReadOnly('B', true);               // opens for writing on B: 70
//   disk.setOpenFileLimit(3);                  // a fourth open host file: 67
//   disk.removeDrive('A');                     // the folder vanishes: 71
//   Files files(disk);                         // the file services on it
//
// It behaves as the POSIX folders do where the file services can tell:
//   - names are kept as spelled and matched exactly (case is the file
//     services' business); fileNames lists them in byte order;
//   - no folder for the drive is 71, for listing and for opening; the working
//     folder (kNoDrive) is there from the start, and can vanish too;
//   - Read needs the file (its absence, as ENOENT, is 71); Replace deletes
//     the file of that name and creates a new empty one; Update opens it or
//     creates it empty;
//   - an open file keeps its bytes when its name is replaced or its drive
//     vanishes, as an unlinked host file does while it is open;
//   - a file opened for Read cannot be written, nor one opened by Replace
//     read (72, as EBADF); reading past the end gives fewer bytes, writing
//     past it fills the gap with zeros.
//
// A drive's quota bounds the sum of the sizes of the files it lists. A write
// that would pass it puts on the disk the bytes that fit and raises 61, as a
// host write that runs out of room part way does. A read-only drive refuses
// every open for writing (Replace, Update) with 70 and leaves its files as
// they are; reading it is allowed. The open-file limit counts the host files
// open at once on the whole disk; one more open is 67.
//
// Open files share the disk's contents, so they may outlive this object.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/folders.h"

namespace runtime::testing {

class MemoryFolders : public platform::Folders {
 public:
  MemoryFolders();

  // --- the drives ---------------------------------------------------------
  // Makes an empty drive ('A'-'Z', or kNoDrive for the working folder); one
  // that is there already is left as it is.
  void makeDrive(char drive);
  // The drive's folder vanishes with all its files: from now on it is 71.
  void removeDrive(char drive);
  bool hasDrive(char drive) const;

  // --- files, for setting up and checking a test ----------------------------
  // Puts a file of these bytes on the drive (made if need be), replacing any
  // file of that name; no quota or read-only check.
  void writeFile(char drive, std::string_view name, std::string_view bytes);
  bool hasFile(char drive, std::string_view name) const;
  // The bytes of a file; throws std::out_of_range when there is none.
  std::string readFile(char drive, std::string_view name) const;
  // The same with the drive in the path: "A/QUOTES.TXT" names QUOTES.TXT on
  // drive A, "QUOTES.TXT" (no "/") a file of the working folder.
  void writeFile(std::string_view file, std::string_view bytes);
  bool hasFile(std::string_view file) const;
  std::string readFile(std::string_view file) const;

  // --- disk conditions ------------------------------------------------------
  // At most this many bytes in the drive's files (nullopt: no bound).
  void setQuota(char drive, std::optional<std::size_t> bytes);
  void setReadOnly(char drive, bool readOnly);
  // At most this many host files open at once (nullopt: no bound).
  void setOpenFileLimit(std::optional<std::size_t> files);
  // Host files open now.
  std::size_t openFileCount() const;

  // --- platform::Folders ------------------------------------------------------
  std::vector<std::string> fileNames(char drive) override;
  std::unique_ptr<platform::HostFile> openFile(char drive, std::string_view hostName,
                                               platform::OpenMode mode) override;

 private:
  struct Disk;
  class File;
  std::shared_ptr<Disk> disk_;
};

}  // namespace runtime::testing
