// A file of the program's own in the temporary folder ($TMPDIR when it is
// set and not empty, else /tmp), with no name: no end of the process, not
// even SIGKILL, leaves it behind. It is read and written at offsets like
// any open host file (folders.h), and gone when it is destroyed.
//
//   std::unique_ptr<TemporaryFile> spill = makeTemporaryFile();
//   spill->writeAt(0, lines);                  // raises 61 when there is no room
//   spill->readAt(0, buffer);
//   library_write_to(spill->reopenPath());     // "/proc/self/fd/7": this same file
//
// A failure raises the code of the host's error with its errno, marked as
// a temporary file's (Error::inTemporaryFolder): the path it concerned is
// the temporary folder (temporaryFolder()), which is where a scripted run
// says it failed.
#pragma once

#include <memory>
#include <string>

#include "runtime/platform/folders.h"

namespace runtime::platform {

class TemporaryFile : public HostFile {
 public:
  // A path that opens this same file while it lives, for a library that
  // writes only to a file it opens by name (libxlsxwriter's workbooks). An
  // open of it for writing truncates this file.
  virtual std::string reopenPath() const = 0;
};

// A new empty temporary file, readable and writable by the user only.
std::unique_ptr<TemporaryFile> makeTemporaryFile();

// The folder temporary files are made in: $TMPDIR when set and not empty,
// else /tmp; as a text, never resolved.
//   TMPDIR=/var/tmp/me -> "/var/tmp/me";  TMPDIR unset or "" -> "/tmp"
std::string temporaryFolder();

}  // namespace runtime::platform
