// A file of the program's own in the host's temporary folder, for a library
// that writes only to a named file (libxlsxwriter writes its workbook so):
// the library writes it, the program takes its bytes and writes them
// through the file services like any output, and the file goes.
//
//   ScratchFile scratch;                       // /tmp/tallyverse-Ab12Cd, empty
//   writeWorkbook(scratch.path().c_str());     // a library fills it
//   const std::string bytes = scratch.bytes(); // everything it holds
//   // the destructor removes the file
//
// The folder is $TMPDIR when it is set, else /tmp. The file is made new
// (never one that was there), readable and writable by the user only.
// A failure raises the code of the host's error (raiseHostError). Made by
// the host layer (platform/posix/scratch_file.cpp).
#pragma once

#include <filesystem>
#include <string>

namespace runtime {

class ScratchFile {
 public:
  ScratchFile();
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The file's bytes as they are now.
  std::string bytes() const;

 private:
  std::filesystem::path path_;
};

}  // namespace runtime
