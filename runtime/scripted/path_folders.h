// Host paths in place of drive folders, for the runs from the command line.
//
// The file services open names on drives; a command-line run names its two
// files by host path (any folder, any name, or "-" for standard input or
// output). PathFolders is a host with one folder, the one a name without a
// drive lives in, holding two names:
//
//   kJobInput  "INPUT"   the input path, read (standard input for "-")
//   kJobOutput "OUTPUT"  a new file with no name yet in the output's folder,
//                        given the output's name by commit() and gone if the
//                        run ends without it (standard output for "-", and
//                        an existing FIFO or device such as /dev/null, are
//                        written as it comes)
//
// so the programs open "INPUT" and "OUTPUT" through the file services and
// every rule of those (line reading, 128-byte records, zero padding, the
// code-26 end mark) applies as it does on a drive. The host's paths are
// reached only through platform::HostPaths.
//
//   PathFolders folders(platform::hostPaths(), "data/ibm 1984.txt", "data/ibm 1984.DIF");
//   files.openFile(1, kJobInput, FileMode::Input);   // data/ibm 1984.txt
//   files.openFile(2, kJobOutput, FileMode::Output); // a new file in data/, no name yet
//   ...; files.closeAll(); folders.commit();         // now data/ibm 1984.DIF
//
// An output that exists is replaced in one step, and the new file keeps the
// old one's mode, and its owner and group where the host permits; an output
// that is a symbolic link is written through, in the folder of the file it
// leads to, and stays a link. An output that names a descriptor the program
// was started with (/dev/stdout, /dev/fd/3, /proc/self/fd/1) is written to
// that descriptor where it stands, as "-" is standard output: never a new
// file in the place of the file behind it. An output that is the input, or
// any input of the call (CallFiles), under any name (a link, a hard link, a
// descriptor, "-"), is refused before anything is made (InputAsOutput).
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
// found"; a folder as the output is 72, with EISDIR; a FIFO with no reader
// 68; the host's other refusals map as raiseHostError says. Each carries the
// host's errno, and lastHostFailure() tells which path it concerned.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/platform/folders.h"
#include "runtime/platform/host_paths.h"

namespace runtime {

// The names a job's body opens its two files by, in the folder of no drive.
inline constexpr std::string_view kJobInput = "INPUT";
inline constexpr std::string_view kJobOutput = "OUTPUT";
// The path that names standard input (as input) or standard output.
inline constexpr std::string_view kStandardStream = "-";

// Standard output's descriptor, which "-" names as an output.
inline constexpr int kStandardOutputDescriptor = 1;

class CallFiles;

// Thrown by the open of an output that is an input of the call (`input`,
// as the call names it: the job's own, or any of CallFiles), under any
// name: nothing has been made, and the input is as it was.
struct InputAsOutput {
  std::string input;
};

// Thrown by the open of an output that is one the call has written already
// from another input (`from`), under another name (a second spelling on a
// case-insensitive mount, a link to it): nothing has been made.
struct OutputWritten {
  std::string from;
};

// A refusal of the host and the path it concerned, as the user named it.
struct HostFailure {
  std::string path;
  int hostError = 0;
};

// Thrown by the open of an input or output that is a stream (standard input
// or output, a FIFO, a device) for a job whose body runs on a worker, while
// the jobs before it may not have finished: its bytes would come or go
// before theirs. Nothing has been opened; the job is for the calling
// thread, in FILE order.
struct StreamOnWorker {};

// Whether two host paths name one file: the same identity, so also through
// links and other spellings, or, when that cannot be learned (a file not
// there yet, a folder that may not be searched), the same path (samePath).
// "-" names no file.
//   sameHostFile(host, "a/Q.TXT", "./a/../a/Q.TXT") -> true (when it exists)
//   sameHostFile(host, "new.txt", "new.txt")         -> true (even when it does not)
bool sameHostFile(platform::HostPaths& host, const std::string& a, const std::string& b);

// The same against one path, looked up once: a call's one output against
// each of its FILEs in turn, one lookup a FILE.
//   const SameHostFile isTheTable(host, "all.csv");
//   isTheTable("a.TXT") -> false;  isTheTable("./all.csv") -> true
class SameHostFile {
 public:
  SameHostFile(platform::HostPaths& host, std::string path);
  bool operator()(const std::string& other) const;

 private:
  platform::HostPaths& host_;
  std::string path_;
  platform::PathFacts facts_;
};

// A non-seekable input read front to back (path_folders.cpp).
class ForwardStream;

class PathFolders : public platform::Folders {
 public:
  // The paths are kept as the texts they are, never split into parts: only
  // the output's folder is ever cut from its text, where a file is made.
  // onWorker: the job's body runs on a worker, while the jobs before it
  // may not have finished. It opens no stream (StreamOnWorker), and it makes
  // a new output in the output's folder without a system call on the
  // output's name (one in a folder that the calling thread commits into
  // holds up its commits), as a new output is made; its commit tells
  // whether that is what the job would have made on the calling thread.
  // call: the files of the whole call: its inputs, none of which the output
  // may be (without them, only the job's own input is known), and the
  // outputs it has written, none of which it may replace (OutputWritten);
  // the commit notes the output written.
  PathFolders(platform::HostPaths& host, std::string input, std::string output,
              bool onWorker = false, CallFiles* call = nullptr);
  // Discards a new output that was never committed.
  ~PathFolders() override;
  PathFolders(const PathFolders&) = delete;
  PathFolders& operator=(const PathFolders&) = delete;

  // {"INPUT"}. The listing opens the input, and the open of INPUT that
  // follows takes it, or raises the listing's refusal (a missing input:
  // 53 with ENOENT, "No such file or directory" in a message).
  std::vector<std::string> fileNames(char drive) override;
  // INPUT in any mode is opened for reading only; OUTPUT in any mode
  // makes the new file (a second open replaces it).
  std::unique_ptr<platform::HostFile> openFile(char drive, std::string_view hostName,
                                               platform::OpenMode mode) override;

  // Commits the new file under the output's name (through a link: the name
  // of the file it leads to), replacing a file there with the old one's
  // mode, owner and group. Nothing for "-", a stream, or when OUTPUT was
  // never opened. False, with the new file discarded, for an output made on
  // a worker whose name is not free or an ordinary file other than the
  // input (a link, a stream, a folder, the input, a name the host refuses):
  // on the calling thread the job would have written elsewhere, or failed.
  //   on a worker, out/NEW.DIF free      -> true, out/NEW.DIF made
  //   on a worker, out/L.DIF a link      -> false, nothing committed
  bool commit();
  // Whether what the job did with OUTPUT stands as the calling thread would
  // have done it: false only for an output made on a worker (also one since
  // discarded) whose name commit() would refuse. For a job that failed,
  // whose output is not committed.
  bool outputStands();
  // Discards the new file now (a run that failed or was interrupted).
  void discard() noexcept;
  // The file commit() names (the output with the links of its last name
  // followed); empty while there is none to commit ("-", a FIFO or device,
  // OUTPUT not opened, or discarded). Read it before OUTPUT is opened again
  // or discarded, which change what it holds.
  const std::string& outputFile() const;

  // The last refusal of the host met in opening, reading, writing, closing
  // or committing either file, with the path it concerned (input or
  // output); nothing while none came.
  //   output in a folder that may not be written -> {"locked/OUT.DIF", EACCES}
  std::optional<HostFailure> lastHostFailure() const;

  // For an output that is a stream (standard output, a pipe, a device),
  // once OUTPUT is opened: the line ends that went out to it, which a job
  // that fails afterwards cannot take back; nothing for any other output.
  //   a CSV table to a pipe that broke after its header and 3 rows -> 4
  std::optional<std::uint64_t> linesToStream() const;

  // Whether a file it opened is there still, open or closed but not yet
  // destroyed (the input the listing holds for the open that follows
  // counts): when none is, whoever opened them holds none of them.
  bool anyFileThere() const;

  // On a worker, once INPUT was opened: whether its name is a link (its
  // own facts are looked up there, to keep a worker from a FIFO); nothing
  // otherwise.
  std::optional<bool> inputIsLink() const { return inputIsLink_; }

  // The two paths and the last refusal met, in one piece shared with the
  // host files that note their refusals (path_folders.cpp).
  struct Notes;

 private:
  std::unique_ptr<platform::HostFile> openInput();
  std::unique_ptr<platform::HostFile> openOutput();
  // Raises the host's refusal of the output, noting it.
  [[noreturn]] void refuseOutput(ErrorCode code, int hostError);
  // The same for a refusal of a file made or named in the output's folder:
  // a folder that is not there is 76 Path not found.
  [[noreturn]] void refuseCreate(int hostError);
  // Throws InputAsOutput where the file of these facts (the output's file,
  // found at target) is an input, OutputWritten where it is an output the
  // call has written.
  void refuseAnInput(const platform::PathFacts& file, const std::string& target);
  // OUTPUT as a descriptor the program was started with, written where it
  // stands ("-", /dev/stdout, /dev/fd/3), whose file has these facts.
  std::unique_ptr<platform::HostFile> openDescriptor(int descriptor,
                                                     const platform::PathFacts& facts);
  // The new file committed: noted as written (CallFiles), and released.
  void noteCommitted();
  // OUTPUT as a stream, its line ends counted (linesToStream).
  std::unique_ptr<platform::HostFile> streamOutput(std::unique_ptr<platform::HostStream> stream);

  platform::HostPaths& host_;
  std::shared_ptr<Notes> notes_;
  const std::string& input_;
  const std::string& output_;
  bool onWorker_;
  CallFiles* call_;
  // The output's file: output_ with the links of its last name followed,
  // which is output_ itself unless its name is a link (linkedTo_, the file
  // it leads to).
  const std::string& target() const { return linkedTo_.empty() ? output_ : linkedTo_; }
  std::string linkedTo_;
  // The input's identity once it is open, so that the output is checked
  // against it without looking the input up again.
  std::optional<platform::FileIdentity> inputIdentity_;
  std::optional<bool> inputIsLink_;
  // What the file the output replaces had, as found when OUTPUT was opened.
  std::optional<platform::PathFacts> replaced_;
  // The new output while it is not committed.
  std::unique_ptr<platform::NewFile> newFile_;
  // An output was made on a worker, its name not looked up.
  bool madeUnchecked_ = false;
  // Whether the facts of the output's name are those of a file this job
  // may replace (or of no file): an ordinary file that is not the input.
  bool mayReplace(const platform::PathFacts& facts);
  // The input as the listing opened it, for the open of INPUT to take, or
  // the host's refusal of that open, for the open of INPUT to raise.
  std::unique_ptr<platform::HostFile> opened_;
  std::optional<Error> openRefusal_;
  // A non-seekable input, once opened.
  std::shared_ptr<ForwardStream> stream_;
};

}  // namespace runtime
