// Host paths in place of drive folders, for the runs from the command line.
//
// The file services open names on drives; a command-line run names its two
// files by host path (any folder, any name, or "-" for standard input or
// output). PathFolders is a host with one folder, the one a name without a
// drive lives in, holding two names:
//
//   kInputName  "INPUT"   the input path, read (standard input for "-")
//   kOutputName "OUTPUT"  a new temporary file in the output path's folder,
//                         renamed onto the output path by commit() and
//                         removed if the run ends without it (standard
//                         output for "-", and an existing FIFO or device
//                         such as /dev/null, are written as it comes)
//
// so the programs open "INPUT" and "OUTPUT" through the file services and
// every rule of those (line reading, 128-byte records, zero padding, the
// code-26 end mark) applies as it does on a drive.
//
//   PathFolders folders("data/ibm 1984.txt", "data/ibm 1984.DIF");
//   files.openFile(1, kInputName, FileMode::Input);   // data/ibm 1984.txt
//   files.openFile(2, kOutputName, FileMode::Output); // data/.ibm 1984.DIF.<pid>-1.tmp
//   ...; files.closeAll(); folders.commit();          // renamed to data/ibm 1984.DIF
//
// Failures raise, as everywhere: an input that does not exist (or is a
// folder) is 53 on open; a missing folder for the output is 76 "Path not
// found"; the host's other refusals map as errorFromHost says.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/platform/folders.h"

namespace runtime::platform {

inline constexpr std::string_view kInputName = "INPUT";
inline constexpr std::string_view kOutputName = "OUTPUT";
// The path that names standard input (as input) or standard output.
inline constexpr std::string_view kStandardStream = "-";

// Whether two host paths name one file: the same device and file number,
// so also through links and other spellings, or, when that cannot be
// learned (a file not there yet, a folder that may not be searched), the
// same path. "-" names no file.
//   sameHostFile("a/Q.TXT", "./a/../a/Q.TXT") -> true (when it exists)
//   sameHostFile("new.txt", "new.txt")         -> true (even when it does not)
bool sameHostFile(const std::filesystem::path& a, const std::filesystem::path& b);

// How the output's records reach the host: gathered into large writes (the
// bytes are the same; a full disk is then found by a later write or the
// close), or each by itself when it is written, so that a failure is
// reported by the write of the record that met it.
enum class OutputWrites { Gathered, PerRecord };

class PathFolders : public Folders {
 public:
  PathFolders(std::filesystem::path input, std::filesystem::path output,
              OutputWrites writes = OutputWrites::Gathered);
  // Removes a temporary file that was never committed.
  ~PathFolders() override;
  PathFolders(const PathFolders&) = delete;
  PathFolders& operator=(const PathFolders&) = delete;

  // {"INPUT"} while the input exists (always for "-"), else nothing.
  std::vector<std::string> fileNames(char drive) override;
  // INPUT in any mode is opened for reading only; OUTPUT in any mode
  // creates the temporary file (a second open replaces it).
  std::unique_ptr<HostFile> openFile(char drive, std::string_view hostName, OpenMode mode) override;

  // Renames the temporary file onto the output path, replacing a file there.
  // Nothing for "-", or when OUTPUT was never opened.
  void commit();
  // Removes the temporary file now (a run that failed or was interrupted).
  void discard() noexcept;

 private:
  std::filesystem::path input_;
  std::filesystem::path output_;
  OutputWrites writes_;
  std::filesystem::path temporary_;  // empty while none exists
};

}  // namespace runtime::platform
