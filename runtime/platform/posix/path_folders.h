// Host paths in place of drive folders, for the runs from the command line.
//
// The file services open names on drives; a command-line run names its two
// files by host path (any folder, any name, or "-" for standard input or
// output). PathFolders is a host with one folder, the one a name without a
// drive lives in, holding two names:
//
//   kInputName  "INPUT"   the input path, read (standard input for "-")
//   kOutputName "OUTPUT"  a new file with no name yet in the output's folder,
//                         given the output's name by commit() and gone if the
//                         run ends without it (standard output for "-", and
//                         an existing FIFO or device such as /dev/null, are
//                         written as it comes)
//
// so the programs open "INPUT" and "OUTPUT" through the file services and
// every rule of those (line reading, 128-byte records, zero padding, the
// code-26 end mark) applies as it does on a drive.
//
//   PathFolders folders("data/ibm 1984.txt", "data/ibm 1984.DIF");
//   files.openFile(1, kInputName, FileMode::Input);   // data/ibm 1984.txt
//   files.openFile(2, kOutputName, FileMode::Output); // an unnamed file in data/
//   ...; files.closeAll(); folders.commit();          // now data/ibm 1984.DIF
//
// The new output is made unnamed (O_TMPFILE) and linked into place, so that
// no death of the process, not even SIGKILL, leaves a file behind; only a
// file system that refuses unnamed files gets a short hidden name instead
// (".tv" and a number), renamed into place. Either way the output's own name
// may be as long as the host allows. An output that exists is replaced in
// one step (a rename), and the new file keeps the old one's mode, and its
// owner and group where the host permits; an output that is a symbolic link
// is written through, in the folder of the file it leads to, and stays a
// link. An output that is the input (also through a link) is refused.
//
// A non-seekable input (standard input, a pipe, a FIFO, a device such as
// /dev/zero) is read front to back, once, in large reads, and only the bytes
// the file services may still ask for are kept (their read ahead, 64 KB):
// memory stays bounded whatever the input's length. Opened a second time in
// one run it is the same stream, so a FIFO's writer is never lost between
// two opens. A FIFO is opened without waiting for a writer: the wait is in
// the first read, where a terminating signal ends it.
//
// Failures raise, as everywhere: an input that does not exist (or is a
// folder) is 53 on open; a missing folder for the output is 76 "Path not
// found"; a folder as the output is 72, with EISDIR; the host's other
// refusals map as errorFromHost says. Each carries the host's errno, and
// lastHostFailure() tells which path it concerned.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"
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

// Where the new output is made: unnamed wherever the output's file system
// allows (the named file only where it refuses), or always under a short
// hidden name (for the tests of that fallback).
enum class NewOutput { UnnamedWherePossible, Named };

// A refusal of the host and the path it concerned, as the user named it.
struct HostFailure {
  std::string path;
  int hostError = 0;
};

// A non-seekable input read front to back (path_folders.cpp).
class ForwardStream;

class PathFolders : public Folders {
 public:
  // The paths are kept as the texts they are, never split into parts: only
  // the output's folder is ever cut from its text, where a file is made.
  // outputIsNew: the caller knows that no file has the output's name (it
  // listed the folder), so the name is not looked up before the new file is
  // made in its folder; were one there after all, it is found where the new
  // file is put in place, and replaced as it stands.
  PathFolders(std::string input, std::string output,
              NewOutput newOutput = NewOutput::UnnamedWherePossible, bool outputIsNew = false);
  // Lets go of a new output that was never committed.
  ~PathFolders() override;
  PathFolders(const PathFolders&) = delete;
  PathFolders& operator=(const PathFolders&) = delete;

  // {"INPUT"} while the input exists (always for "-"), else nothing. The
  // listing opens the input, and the open of INPUT that follows takes it.
  std::vector<std::string> fileNames(char drive) override;
  // INPUT in any mode is opened for reading only; OUTPUT in any mode
  // creates the new file (a second open replaces it).
  std::unique_ptr<HostFile> openFile(char drive, std::string_view hostName, OpenMode mode) override;

  // Puts the new file in place under the output's name (through a link:
  // the name of the file it leads to), replacing a file there with the old
  // one's mode, owner and group. Nothing for "-", or when OUTPUT was never
  // opened.
  void commit();
  // Puts the new file in place as commit() would, but only where no file
  // has the name: true once it is there. False, with nothing done, where it
  // would replace a file (one there at the open, or come since), where it is
  // not an unnamed file, or where the host refuses the link: commit() then
  // does what is left, and says why the host refused.
  bool commitIfNew();
  // Lets go of the new file now (a run that failed or was interrupted).
  void discard() noexcept;
  // The file commit() puts the new output in place as (the output with the
  // links of its last name followed); empty while there is none to put in
  // place ("-", a FIFO or device, OUTPUT not opened, or let go of). Read it
  // before OUTPUT is opened again or let go of, which change what it holds.
  const std::string& outputFile() const;

  // The last refusal of the host met in opening, reading, writing, closing
  // or committing either file, with the path it concerned (input or
  // output); nothing while none came.
  //   output in a folder that may not be written -> {"locked/OUT.DIF", EACCES}
  std::optional<HostFailure> lastHostFailure() const;

  // Whether a file it opened is there still, open or closed but not yet
  // destroyed (the input the listing holds for the open that follows
  // counts): when none is, whoever opened them holds none of them.
  bool anyFileThere() const;

  // The two paths and the last refusal met, in one piece shared with the
  // host files that note their refusals (path_folders.cpp).
  struct Notes;

 private:
  std::unique_ptr<HostFile> openInput();
  // Whether the input is there for the listing to hold, opening it for the
  // open of INPUT that follows.
  bool openedForListing();
  std::unique_ptr<HostFile> openOutput();
  // Raises the host's refusal of the output, noting it.
  [[noreturn]] void refuseOutput(ErrorCode code, int hostError);
  // Closes the new file's descriptor once the file has that name; a
  // failure of the close takes the name back and is raised.
  void closeNamed(const std::string& name);

  std::shared_ptr<Notes> notes_;
  const std::string& input_;
  const std::string& output_;
  NewOutput newOutput_;
  bool outputIsNew_;
  // The output's file: output_ with the links of its last name followed,
  // which is output_ itself unless its name is a link (linkedTo_, the file
  // it leads to).
  const std::string& target() const { return linkedTo_.empty() ? output_ : linkedTo_; }
  std::string linkedTo_;
  // The input's identity once it is open (device and file number), so that
  // the output is checked against it without looking the input up again.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> inputIdentity_;
  // What the file the output replaces had, as found when OUTPUT was opened.
  struct Replaced {
    std::uint32_t mode = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
  };
  std::optional<Replaced> replaced_;
  // The new output while it is not in place: its descriptor (the file
  // services' close lets go of it; the commit closes it), and its name when
  // it has one.
  int newFd_ = -1;
  std::string newName_;
  // The input as the listing opened it, for the open of INPUT to take.
  std::unique_ptr<HostFile> opened_;
  // A non-seekable input, once opened.
  std::shared_ptr<ForwardStream> stream_;
};

}  // namespace runtime::platform
