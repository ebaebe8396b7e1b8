// An in-memory host of paths for tests (platform/host_paths.h): folders,
// files, symbolic links and streams under absolute paths, the working folder
// /work, and the host's conditions a test needs as settings instead of host
// tricks. The scripted runs' order, failures and clean-up are tested on it,
// as the dialogue's are on MemoryFolders.
//
//   MemoryPaths host;
//   host.writeFile("a/Q.TXT", bytes);            // /work/a/Q.TXT, folder a made
//   host.makeLink("a/L.DIF", "../T.DIF");
//   host.refuse(MemoryPaths::Step::Commit, "a/Q.DIF", ENOSPC);
//   host.onCommit = [&](const std::string& path) { ... };  // each name given
//   ... run a job on it ...
//   host.read("T.DIF")                          // its bytes, or nothing
//
// It behaves as Linux does where the scripted runs can tell:
//   - a path is taken name by name from the working folder or the root;
//     "." and ".." are taken as they come, and a link met on the way is
//     followed (at most 40 of them: ELOOP); a name under a file is ENOTDIR,
//     under nothing ENOENT, one of more than 255 bytes ENAMETOOLONG;
//   - a new file has no name until it is committed; in a folder set to
//     have no unnamed files (noUnnamedFiles) it has a hidden one (".tv" and
//     a count) from the start, as on a file system without O_TMPFILE;
//   - a commit gives the file the name, replacing any file there in one
//     step with a new identity; a replaced file's mode, owner and group are
//     those the caller found, else a new file's mode is 0644;
//   - an open input reads the file's bytes as they are now; a file that is
//     replaced keeps its old bytes for those who have it open;
//   - a folder lists its entries in the order they were made (as a real
//     folder, in no order a caller may rely on); a folder is made only in
//     a folder whose mode lets it be written (EACCES), as files are;
//   - a stream (makeStream: a FIFO, a device) gives its bytes to reads, once,
//     and keeps what is written to it; standard input and output are two
//     streams of their own.
//
// Every call may come from any thread: one lock guards it all.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/platform/host_paths.h"

namespace runtime::testing {

class MemoryPaths : public platform::HostPaths {
 public:
  MemoryPaths();
  ~MemoryPaths() override;

  // --- the files ----------------------------------------------------------
  // A file of these bytes (made, or replaced in place), its folders made.
  void writeFile(const std::string& path, const std::string& bytes, std::uint32_t mode = 0644);
  void makeFolder(const std::string& path);
  void makeLink(const std::string& path, const std::string& holds);
  // A FIFO or device that reads give these bytes, once, and that keeps what
  // is written to it (written()).
  void makeStream(const std::string& path, const std::string& bytes = "");
  void setMode(const std::string& path, std::uint32_t mode);
  // The name gone (a file, a link, an empty folder), as unlink does.
  void remove(const std::string& path);

  // --- the host's conditions ---------------------------------------------
  enum class Step { Open, Make, Write, Commit, List, MakeFolder };
  // Every step of that kind on the path (an input opened, a new file made
  // in the folder, a write to a new file made there, a commit under the
  // name, the folder listed, the folder made) fails with the host's error
  // number.
  void refuse(Step step, const std::string& path, int error);
  // New files in the folder get a hidden name as they are made.
  void noUnnamedFiles(const std::string& folder);
  // Standard input's bytes, and whether standard input or output was
  // closed when the program started.
  std::string standardInputBytes;
  bool standardInputClosed = false;
  bool standardOutputClosed = false;
  // Standard output as a file the program was started with, opened to
  // append (`>> log.txt`): what is written to it goes on the file's end.
  std::optional<std::string> standardOutputFile;
  // Whether standard output is a terminal (only "-" can be one here).
  bool standardOutputIsTerminal = false;

  // --- what a run did -----------------------------------------------------
  // Called at each commit, with the path as the caller gave it, once the
  // name is there. Set it before a run.
  std::function<void(const std::string& path)> onCommit;
  // A file's bytes, through links; nothing where no file is.
  std::optional<std::string> read(const std::string& path) const;
  // What was written to a stream, or to standard output ("-").
  std::string written(const std::string& path) const;
  // The names in a folder, sorted.
  std::vector<std::string> namesIn(const std::string& folder = ".") const;
  // Every entry under the working folder by its path from there: a file's
  // bytes, "link to X", "folder" or "stream".
  std::map<std::string, std::string> contents() const;
  // The new files that are neither committed nor gone.
  int newFilesMade() const;

  // The host's side.
  platform::PathFacts factsOf(const std::string& path) override;
  platform::PathFacts ownFactsOf(const std::string& path) override;
  std::optional<std::string> linkText(const std::string& path) override;
  platform::OpenedInput openToRead(const std::string& path) override;
  std::unique_ptr<platform::HostStream> openToWrite(const std::string& path) override;
  std::unique_ptr<platform::HostStream> standardInput() override;
  std::unique_ptr<platform::HostStream> standardOutput() override;
  // /dev/fd/N and /proc/self/fd/N name descriptor N (a test makes them as
  // links); 0 and 1 are standard input and output, which are streams, or
  // standard output the file standardOutputFile; any other is not open.
  std::optional<int> descriptorNamed(const std::string& path) override;
  platform::PathFacts factsOfDescriptor(int descriptor) override;
  std::unique_ptr<platform::HostStream> writeToDescriptor(int descriptor) override;
  bool namesTerminal(const std::string& path) override;
  std::unique_ptr<platform::NewFile> makeNewFile(const std::string& folder) override;
  platform::FolderListing listFolder(const std::string& path) override;
  platform::FoldersMade makeFolders(const std::string& path) override;
  bool removeEmptyFolder(const std::string& path, const platform::FileIdentity& made) override;
  bool removeEmptyFile(const std::string& path, const platform::FileIdentity& made) override;
  std::string resolved(const std::string& path) override;

  // The disk's contents, shared with the open files (memory_paths.cpp).
  struct Disk;

 private:
  std::shared_ptr<Disk> disk_;
};

}  // namespace runtime::testing
