// The host's paths as a run from the command line needs them: what a path
// is, an input opened by its path, the standard streams, a new file made
// with no name in a folder and committed under its name when it is whole,
// a folder's entries listed, folders made, and a path resolved. The
// scripted runs (runtime/scripted/path_folders.h, converter/scripted/)
// reach the host's files only through this; posix/posix_paths.h is the
// real host, runtime/testing/memory_paths.h one in memory.
//
//   HostPaths& host = hostPaths();
//   host.ownFactsOf("out/Q.DIF").kind            -> PathFacts::Kind::Link
//   host.factsOf("nowhere/Q.DIF").failure        -> ENOENT
//   std::unique_ptr<NewFile> made = host.makeNewFile("real");   // no name yet
//   made->file().writeAt(0, bytes);
//   made->commit("real/T.DIF", std::nullopt);   // now it has one (no file replaced)
//   host.listFolder("many").entries                -> {{"1984", Folder}, {"IBM.TXT", File}}
//   host.makeFolders("out/1984").failure           -> 0: out and out/1984 are there
//
// Paths are texts as the user gave them, relative to the working folder or
// absolute; only resolved(), makeFolders() (for the parents) and
// descriptorNamed() (for the last name) take them apart. A lookup tells the
// host's refusal in its answer; every other failure raises the host's error
// (raiseHostError: its code and its errno). Every call may come from any
// thread, several at once: the jobs of a run may run on workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "runtime/platform/folders.h"

namespace runtime::platform {

// A file as the host knows it, whatever path names it: its device and its
// number there. Two paths name one file when their identities are equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// What the host says of a path.
//   factsOf("Q.TXT")    -> {.kind = File, .identity = {2049, 131077}, .mode = 0644, ...}
//   factsOf("nowhere")  -> {.failure = ENOENT}
struct PathFacts {
  // Other: a FIFO, a device, a socket.
  enum class Kind { File, Folder, Link, Other };
  // The host's refusal of the lookup (ENOENT: no file has the name), or 0
  // with the rest filled in.
  int failure = 0;
  Kind kind = Kind::File;
  FileIdentity identity{};
  std::uint32_t mode = 0;  // the permission bits, 07777
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint64_t size = 0;  // the bytes of a File; 0 for the others

  bool exists() const { return failure == 0; }
};

// An input or output that is no ordinary file: standard input or output, a
// pipe, a FIFO, a device. Its bytes go front to back, once; a wait for them
// sleeps in the kernel, and a terminating signal ends it (Interrupted).
class HostStream {
 public:
  virtual ~HostStream() = default;

  // Reads what has come, at most buffer.size() bytes, waiting until some
  // has: 0 only at the end of the stream.
  //   readSome(64 KB) of a pipe with 300 bytes in it   -> 300
  virtual std::size_t readSome(std::span<char> buffer) = 0;
  // Writes all the bytes, waiting for room as long as it takes.
  virtual void writeAll(std::span<const char> bytes) = 0;
  // The bytes writeAll has put out so far, those of a write that failed
  // part way included: what went out, which no failure takes back.
  virtual std::uint64_t bytesWritten() const = 0;
};

// An input as it was opened: an ordinary file, read at offsets, or a stream.
struct OpenedInput {
  std::unique_ptr<HostFile> file;      // an ordinary file (its close() closes it)
  std::unique_ptr<HostStream> stream;  // else
  FileIdentity identity{};
};

// A new file in a folder with no name there yet (or, on a file system that
// has no files without names, a short hidden one), its bytes written through
// file(). Destroyed uncommitted, it is gone: no end of the process, not even
// SIGKILL, leaves an unnamed one behind, and a hidden name is removed while
// it still names this same file (no file put there since under that name is
// ever removed).
class NewFile {
 public:
  virtual ~NewFile() = default;

  // Its bytes, read and written at offsets. Its close() does nothing: the
  // file is closed by commit, which says so when the close fails.
  virtual HostFile& file() = 0;
  // The file's identity, which it keeps when it is committed.
  virtual FileIdentity identity() const = 0;
  // Gives the file the name path, in its folder (the folder it was made
  // in). Where no file has that name the file is linked there; where one
  // has (replaced, as the caller found it, or one that has come since) it
  // takes that file's mode, and its owner and group where the host permits,
  // and replaces it in one step (a rename). Raises the host's refusal, with
  // the new file gone.
  //   commit("out/Q.DIF", std::nullopt)        -> out/Q.DIF, a new file
  //   commit("out/Q.DIF", factsOf("out/Q.DIF")) -> out/Q.DIF replaced, mode kept
  virtual void commit(const std::string& path, const std::optional<PathFacts>& replaced) = 0;
  // Gives the file the name path where no file has it, as commit does; false,
  // with the file as it was, where one has it or the host refuses the name.
  //   linkIfFree("out/NEW.DIF") -> true;  linkIfFree("out/OLD.DIF") -> false
  virtual bool linkIfFree(const std::string& path) = 0;
};

// An entry of a folder: its name there and its own kind (a link is a Link,
// whatever it leads to).
struct FolderEntry {
  std::string name;
  PathFacts::Kind kind = PathFacts::Kind::File;
  friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// What listFolder found: the host's refusal (ENOENT, ENOTDIR, EACCES), or 0
// and the entries.
struct FolderListing {
  int failure = 0;
  std::vector<FolderEntry> entries{};
};

// A folder made by makeFolders: its path (the path asked for, cut after one
// of its names) and the folder's identity, by which only it is removed.
struct MadeFolder {
  std::string path;
  FileIdentity identity{};
};

// What makeFolders did: the host's refusal of the first folder it could not
// make (0: none), and the folders it made, each before those inside it.
struct FoldersMade {
  int failure = 0;
  std::vector<MadeFolder> made{};
};

class HostPaths {
 public:
  virtual ~HostPaths() = default;

  // The file the path names, through links (stat).
  virtual PathFacts factsOf(const std::string& path) = 0;
  // The path's own last name: a link is a Link (lstat).
  virtual PathFacts ownFactsOf(const std::string& path) = 0;
  // What a link holds, as it holds it; nothing when the path is no link or
  // the host refuses.
  //   linkText("out/Q.DIF") -> "../real/T.DIF"
  virtual std::optional<std::string> linkText(const std::string& path) = 0;

  // Opens the file for reading, without waiting for a FIFO's writer (the
  // first read waits). A folder raises EISDIR.
  virtual OpenedInput openToRead(const std::string& path) = 0;
  // Opens a file that is no ordinary file (a FIFO, a device) for writing,
  // without waiting for a FIFO's reader: with none, ENXIO.
  virtual std::unique_ptr<HostStream> openToWrite(const std::string& path) = 0;
  // Standard input and standard output; a descriptor closed when the
  // program started raises EBADF.
  virtual std::unique_ptr<HostStream> standardInput() = 0;
  virtual std::unique_ptr<HostStream> standardOutput() = 0;

  // The descriptor of this process that a path names, where it is one of
  // the links through which the host shows a process its own descriptors
  // (/proc/self/fd/N, /dev/fd/N, /proc/PID/fd/N with this process's PID);
  // nothing for any other path. Asked only of a path whose own facts are a
  // Link, as every such path's are (/dev/stdout is a link to one).
  //   descriptorNamed("/proc/self/fd/1") -> 1;  descriptorNamed("/dev/fd/3") -> 3
  //   descriptorNamed("out/L.DIF") -> nothing
  virtual std::optional<int> descriptorNamed(const std::string& path) = 0;
  // What the host says of the file behind one of the descriptors the
  // program was started with (fstat); EBADF as the failure for any other
  // (one it opened itself, or one closed when it started).
  //   factsOfDescriptor(1) (started with >> log.txt) -> {.kind = File, .identity = log.txt's}
  virtual PathFacts factsOfDescriptor(int descriptor) = 0;
  // Writes to one of the descriptors the program was started with, where
  // the descriptor stands (at the end of a file opened to append), as
  // standard output is written; any other descriptor raises EBADF.
  //   writeToDescriptor(1) -> as standardOutput();  writeToDescriptor(9) (not open) -> EBADF
  virtual std::unique_ptr<HostStream> writeToDescriptor(int descriptor) = 0;

  // Whether the path ("-" for standard output) names a terminal.
  //   namesTerminal("-") at a shell's prompt -> true;  namesTerminal("-") | cat -> false
  //   namesTerminal("/dev/tty") -> true
  virtual bool namesTerminal(const std::string& path) = 0;

  // A new file in the folder ("." for the working folder), made as a new
  // file of mode 0666 less the umask is.
  virtual std::unique_ptr<NewFile> makeNewFile(const std::string& folder) = 0;

  // The entries of the folder the path names (through links), without "."
  // and "..", in the order the host keeps them (no order a caller may rely
  // on), or the host's refusal.
  //   listFolder("many")    -> {0, {{"IBM.TXT", File}, {"1984", Folder}, {"latest", Link}}}
  //   listFolder("Q.TXT")   -> {ENOTDIR, {}}
  virtual FolderListing listFolder(const std::string& path) = 0;
  // Makes the folder and those of its parents that are not there, as
  // `mkdir -p` does (mode 0777 less the umask), and says which it made, or
  // the host's refusal of the first one it could not make. A folder that is
  // there already, or a link to one, is no refusal; a file in the way is
  // ENOTDIR.
  //   makeFolders("out/1984") (no out) -> {0, {{"out", ...}, {"out/1984", ...}}}
  //   makeFolders("out/1984") (both there) -> {0, {}}
  //   makeFolders("Q.TXT/x")  -> {ENOTDIR, {}}
  virtual FoldersMade makeFolders(const std::string& path) = 0;
  // Removes a folder the caller made when it holds nothing and is still
  // that folder (its identity): whether it is gone. A folder that holds
  // anything, or that another has put in its place, stays.
  //   removeEmptyFolder("out/z", made.identity) -> true (out/z was empty)
  virtual bool removeEmptyFolder(const std::string& path, const FileIdentity& made) = 0;
  // Removes a file the caller made (a new database's file, made empty and
  // named at once with linkIfFree) when it holds no byte and is still that
  // file (its identity): whether it is gone. A file with bytes in it, or
  // one another has put in its place, stays.
  //   removeEmptyFile("quotes.db", made) -> true (it was still empty)
  virtual bool removeEmptyFile(const std::string& path, const FileIdentity& made) = 0;

  // The path made absolute, with every link in it followed as far as it
  // leads to files that are there, and "." and ".." gone; what is not
  // there is taken by its names. Two paths that name one file this way
  // resolve alike.
  //   resolved("a/./Q.DIF") -> "/home/u/work/a/Q.DIF"
  //   resolved("l/M.TXT") (l/M.TXT a link to ../A.DIF) -> "/home/u/work/A.DIF"
  virtual std::string resolved(const std::string& path) = 0;
};

// The real host's paths (posix/posix_paths.cpp).
HostPaths& hostPaths();

}  // namespace runtime::platform
