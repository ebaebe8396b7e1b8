// The host's paths on Linux (host_paths.h), with the system calls each
// answer takes.
//
// A new file is made unnamed (open with O_TMPFILE in its folder) and given
// its name by linkat when it is committed, so that no death of the process,
// not even SIGKILL, leaves a file behind and the output's own name may be
// as long as the host allows. Only a file system that refuses unnamed files
// (or a host without /proc, through which an unnamed file is linked) gets a
// short hidden name instead (".tv", the process's number and a count),
// renamed onto the output when it is committed. A file that replaces
// another is first given the old one's mode, owner and group, as far as the
// host permits, and renamed onto it, which replaces it in one step.
//
// A folder is listed by readdir, each entry's kind from the listing itself
// where the file system gives it (d_type), else from an lstat of the entry;
// folders are made one name at a time, from the first missing one down.
//
// A descriptor the program was started with is known by its number: the
// descriptors open when the process started are noted then
// (standard_streams.h), and a path through which the host shows one
// (/proc/self/fd/N) is written as that descriptor, never opened anew: a new
// open would write from the start of a file opened to append, and a
// descriptor the program opened itself is no one's to write to.
//
// A stream (standard input or output, a pipe, a FIFO, a device) is opened
// without waiting (O_NONBLOCK): its reads and writes wait in poll, beside
// the signals' self-pipe, so that a terminating signal ends the wait.
#pragma once

#include <memory>
#include <string>

#include "runtime/platform/host_paths.h"

namespace runtime::platform {

class PosixPaths : public HostPaths {
 public:
  PathFacts factsOf(const std::string& path) override;
  PathFacts ownFactsOf(const std::string& path) override;
  std::optional<std::string> linkText(const std::string& path) override;
  OpenedInput openToRead(const std::string& path) override;
  std::unique_ptr<HostStream> openToWrite(const std::string& path) override;
  std::unique_ptr<HostStream> standardInput() override;
  std::unique_ptr<HostStream> standardOutput() override;
  std::optional<int> descriptorNamed(const std::string& path) override;
  PathFacts factsOfDescriptor(int descriptor) override;
  std::unique_ptr<HostStream> writeToDescriptor(int descriptor) override;
  bool namesTerminal(const std::string& path) override;
  std::unique_ptr<NewFile> makeNewFile(const std::string& folder) override;
  FolderListing listFolder(const std::string& path) override;
  FoldersMade makeFolders(const std::string& path) override;
  bool removeEmptyFolder(const std::string& path, const FileIdentity& made) override;
  bool removeEmptyFile(const std::string& path, const FileIdentity& made) override;
  std::string resolved(const std::string& path) override;
};

// The new file of a folder under a short hidden name, where makeNewFile
// makes one only on a file system without unnamed files: for the tests of
// that way, on any file system.
//   makeHiddenFile("out") -> out/.tv4711-1, removed again unless committed
std::unique_ptr<NewFile> makeHiddenFile(const std::string& folder);

}  // namespace runtime::platform
