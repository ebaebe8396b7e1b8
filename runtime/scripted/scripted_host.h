// The host of the scripted runs (a program started with arguments): no
// screen, host paths in place of drive folders, and the one place where the
// end of a job becomes what the user sees, a line on standard error and a
// status.
//
// Workers name nothing; the calling thread names every output in FILE
// order. A job's body (runBody, on any thread) reads its input and writes
// its output into a new file that has no name; only finish, on the thread
// that says what happened, gives it its name (or discards it), job after
// job in their order. So what a call shows and leaves at any moment, a
// signal's moment too, is what one job after another shows and leaves.
//
// A job reads one input path and writes one output path. Its body runs on a
// system whose one folder holds two names, INPUT (the input path, or
// standard input for "-") and OUTPUT (the new file, committed under the
// output path only when the job ends well), so the programs open them
// through the file services like any file on a drive (path_folders.h).
//
//   ScriptedHost host("tallyverse");
//   const JobOutcome end = host.run({"q.txt", "q.DIF"}, [&](System& system) { ... });
//   if (end.signal != 0) return 128 + end.signal;   // interrupted: nothing committed
//   if (end.failure) host.say(*end.failure);         // "tallyverse: q.txt: File not found"
//
// Nothing here draws: the console of a job shows nothing and no key ever
// comes, but a terminating signal (SIGINT, SIGTERM, SIGHUP) is seen by its
// key polls and waits as by any console operation.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/command_line.h"
#include "runtime/files/files.h"
#include "runtime/platform/host_paths.h"
#include "runtime/program.h"
#include "runtime/scripted/call_files.h"
#include "runtime/scripted/path_folders.h"

namespace runtime {

// The paths are texts, as the user gave them: a job never splits them into
// parts (only the output's folder is cut from its text, where it is made).
struct JobFiles {
  std::string input;
  std::string output;
  // The file services' rules for the job (plain output, line ends). A run
  // from the command line converts many files in a row, so its output's
  // records are gathered into large writes.
  FileRules rules = {.writes = FileRules::Writes::Gathered};
  // Asked before a new output whose name is a link is committed, with the
  // file it replaces or makes (the output path with the links of its last
  // name followed, which only then is known): a text refuses it, as a
  // JobFailure would ("out/Q.DIF is already written"). An output that is no
  // link is committed as its own name, and not asked about.
  std::function<std::optional<std::string>(const std::string& file)> beforeCommit = nullptr;
  // The body runs on a worker, while the jobs before it may not have
  // finished: it opens no stream, whose bytes would come or go before
  // theirs, and its output's name is looked at only by its commit (see
  // PathFolders); where either would differ from the job on the calling
  // thread, finish says so and the job runs again there.
  bool onWorker = false;
  // Every input of the call, none of which the output may be under any name
  // (call_files.h); without them, only the job's own input is known.
  CallFiles* callFiles = nullptr;
};

// A body that fails by its own rules (not a run-time error) throws this:
// the text names what failed ("q.txt: no data line"); the output is
// committed all the same when keepOutput is set.
struct JobFailure {
  std::string text;
  bool keepOutput = false;
};

// How a job ended: well (neither set), failed (the text for the user, without
// the program's name), or interrupted by a terminating signal.
struct JobOutcome {
  std::optional<std::string> failure;
  int signal = 0;
  // For an output that is a stream (standard output, a pipe): the line
  // ends that went out to it (PathFolders::linesToStream), which a failure
  // cannot take back.
  std::optional<std::uint64_t> linesToStream;
};

// A job whose body has run (ScriptedHost::runBody), its output written but
// not committed: finish commits or discards it. Destroyed unfinished it
// discards the output, which never gets a name.
class UncommittedJob {
 public:
  UncommittedJob();
  ~UncommittedJob();
  UncommittedJob(UncommittedJob&&) noexcept;
  UncommittedJob& operator=(UncommittedJob&&) noexcept;

  // Whether its input's name is a link, where a worker opened it and so
  // looked (PathFolders::inputIsLink); nothing otherwise.
  std::optional<bool> inputIsLink() const;

 private:
  friend class ScriptedHost;
  std::unique_ptr<PathFolders> folders_;
  JobOutcome outcome_;
  bool metStream_ = false;
};

// The line of a run-time error that concerned a path, without the
// program's name: the path as a person is shown it (text/shown_name.h),
// then the host's own reason where the host refused, put after the
// temporary folder for a refusal of one of the program's temporary files,
// else the code's message. One wording for each condition, the host's.
//   ("locked/Q.DIF", Error{70, EACCES}) -> "locked/Q.DIF: Permission denied"
//   ("big.TXT", Error{61, ENOSPC} of a temporary file)
//     -> "big.TXT: temporary folder /tmp: No space left on device"
//   ("a\nb.TXT", Error{62})  -> "'a'$'\n''b.TXT': Input past end"
std::string errorLine(const std::string& path, const Error& error);

class ScriptedHost {
 public:
  // The host's paths and where the lines go (standard error) are the real
  // ones but for tests.
  explicit ScriptedHost(std::string invokedName, platform::HostPaths& paths = platform::hostPaths(),
                        std::function<void(std::string_view line)> errorOutput = printError);
  ~ScriptedHost();
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  // Runs the body, then commits the output; on a run-time error, a
  // JobFailure or a signal the output is discarded (or kept, as the failure
  // says). A refusal of the host becomes "PATH: reason", the path it
  // concerned (input or output) and the host's reason ("locked/OUT.DIF:
  // Permission denied"); another run-time error "INPUT: message".
  // It is the two steps below, one after the other.
  JobOutcome run(const JobFiles& files, const std::function<void(System&)>& body);

  // The body on its own system and folders, its output written into a new
  // file with no name; a run-time error, JobFailure or signal is noted, the
  // output discarded as run says. Safe on any thread, several at once: a
  // job's body shares nothing with another's but the signals. (The jobs one
  // thread runs in turn keep one Files, which a job always finds with
  // nothing open and its own rules: nothing of an earlier job shows.)
  UncommittedJob runBody(const JobFiles& files, const std::function<void(System&)>& body) const;
  // The rest of run, on the thread that says what happened: a signal that
  // has come discards the output, then beforeCommit, then the commit. The
  // files are those the body ran with. Nothing, with nothing committed, for
  // a body run on a worker that did not do what it would have done on the
  // calling thread (it met a stream, or its output's name is not free or an
  // ordinary file other than its input): the job is to run again, now.
  //   finish(files, runBody(files, body))                    -> its outcome
  //   finish(files on a worker, FILE "-" or output a link)   -> nothing
  std::optional<JobOutcome> finish(const JobFiles& files, UncommittedJob job) const;

  // The terminating signal that has come (SIGINT, SIGTERM, SIGHUP), or 0.
  int pendingSignal() const { return host_.pendingSignal(); }

  // Writes "NAME: text" and a line end on standard error at once.
  void say(std::string_view text) const;

  // Whether two paths name one file (sameHostFile): an output that is its
  // input is refused before anything is written.
  bool sameFile(const std::string& a, const std::string& b) const;

  platform::HostPaths& paths() const { return paths_; }
  const std::string& invokedName() const { return invokedName_; }

 private:
  std::string invokedName_;
  platform::HostPaths& paths_;
  std::function<void(std::string_view)> errorOutput_;
  CommandLineHost host_;
};

}  // namespace runtime
