// The host of the scripted runs (a program started with words): no screen,
// host paths in place of drive folders, and the one place where the end of a
// job becomes what the user sees, a line on standard error and a status.
//
// A job reads one input path and writes one output path. Its body runs on a
// system whose one folder holds two names, INPUT (the input path, or standard
// input for "-") and OUTPUT (a new file beside the output path, put in its
// place only when the job ends well), so the programs open them through the
// file services like any file on a drive.
//
//   ScriptedHost host("tallyverse");
//   const JobEnd end = host.run({"q.txt", "q.DIF"}, [&](System& system) { ... });
//   if (end.signal != 0) return 128 + end.signal;   // interrupted: nothing put in place
//   if (end.failure) host.say(*end.failure);         // "tallyverse: q.txt: File not found"
//
// Nothing here draws: the console of a job shows nothing and no key ever
// comes, but a terminating signal (SIGINT, SIGTERM, SIGHUP) is seen by its
// key polls and waits as by any console operation.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/files/files.h"
#include "runtime/program.h"

namespace runtime {

// The names a job's body opens its two files by, in the folder of no drive.
inline constexpr std::string_view kJobInput = "INPUT";
inline constexpr std::string_view kJobOutput = "OUTPUT";

// The paths are texts, as the user gave them: a job never splits them into
// parts (only the output's folder is cut from its text, where it is made).
struct JobFiles {
  std::string input;
  std::string output;
  // The file services' rules for the job (plain output, line ends). A run
  // from the command line converts many files in a row, so its output's
  // records are gathered into large writes.
  FileRules rules = {.writes = FileRules::Writes::Gathered};
  // Asked before a new output whose name is a link is put in place, with
  // the file it replaces or makes (the output path with the links of its
  // last name followed, which only then is known): a text refuses it, as a
  // JobFailure would ("out/Q.DIF is already written"). An output that is no
  // link is put in place as its own name, and not asked about.
  std::function<std::optional<std::string>(const std::string& file)> beforeInPlace = nullptr;
  // The caller knows that no file has the output's name (it listed the
  // folder): the name is not looked up before the new output is made.
  bool outputIsNew = false;
};

// A body that fails by its own rules (not a run-time error) throws this:
// the text names what failed ("q.txt: no data line"); the output is put in
// place all the same when keepOutput is set.
struct JobFailure {
  std::string text;
  bool keepOutput = false;
};

// How a job ended: well (neither set), failed (the text for the user, without
// the program's name), or interrupted by a terminating signal.
struct JobEnd {
  std::optional<std::string> failure;
  int signal = 0;
};

namespace platform {
class PathFolders;
}

// A job whose body has run (ScriptedHost::runBody), its output made but not
// yet put in place: the finishing step (ScriptedHost::finish) puts it in
// place or lets it go. Dropped unfinished, or discarded, it lets go of the
// output, which never appears.
class RanBody {
 public:
  RanBody();
  ~RanBody();
  RanBody(RanBody&&) noexcept;
  RanBody& operator=(RanBody&&) noexcept;

  // Lets go of the output now (a job found, in its turn, not to be written).
  void discard() noexcept;

 private:
  friend class ScriptedHost;
  std::unique_ptr<platform::PathFolders> folders_;
  JobEnd end_;
};

class ScriptedHost {
 public:
  explicit ScriptedHost(std::string invokedName);
  ~ScriptedHost();
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  // Runs the body, then puts the output in place; on a run-time error, a
  // JobFailure or a signal the output is discarded (or kept, as the failure
  // says). A refusal of the host becomes "PATH: reason", the path it
  // concerned (input or output) and the host's reason ("locked/OUT.DIF:
  // Permission denied"); another run-time error "INPUT: message".
  // It is the two steps below, one after the other.
  JobEnd run(const JobFiles& files, const std::function<void(System&)>& body);

  // The body on its own system and folders, its output made but not put in
  // place; a run-time error, JobFailure or signal is noted, the output let go
  // as run says. Safe on any thread, several at once: a job's body shares
  // nothing with another's but the signals. (The jobs one thread runs in turn
  // keep one Files, which a job always finds with nothing open and its own
  // rules: nothing of an earlier job shows.)
  RanBody runBody(const JobFiles& files, const std::function<void(System&)>& body) const;
  // The rest of run, on the thread that says what happened: a signal that
  // has come discards the output, then beforeInPlace, then the output put in
  // place. The files are those the body ran with.
  JobEnd finish(const JobFiles& files, RanBody ran) const;
  // finish ahead of the job's turn, for a body that ended well whose new
  // output takes a name no file has: its end, once the output is in place.
  // Nothing, with the body left as it was for finish in its turn, where
  // there is more to do (a signal to see, a refusal to say, a file to
  // replace, one that has come since the open, a link to follow).
  std::optional<JobEnd> finishAhead(const JobFiles& files, RanBody& ran) const;

  // The terminating signal that has come (SIGINT, SIGTERM, SIGHUP), or 0.
  int pendingSignal() const { return host_.pendingSignal(); }

  // Writes "NAME: text" and a line end on standard error at once.
  void say(std::string_view text) const;

  const std::string& invokedName() const { return invokedName_; }

 private:
  std::string invokedName_;
  CommandLineHost host_;
};

// Whether two host paths name one file (through links and other spellings
// too; "-" names none): an output that is its input is refused before
// anything is written.
bool sameHostFile(const std::filesystem::path& a, const std::filesystem::path& b);

// How many processors the process may run on (its affinity, else the
// host's), at least 1: how many jobs a run may run at once by default.
int processorsAvailable();

// The path that names standard input or output.
inline constexpr std::string_view kStandardStream = "-";

}  // namespace runtime
