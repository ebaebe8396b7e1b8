// The FILEs of a call as its jobs take them: each FILE as it was named, and
// with -r (--recursive) a FILE that is a folder replaced by the files found
// in it and in the folders below it, walked on the calling thread before
// any job starts.
//
// A walk takes each folder's entries in the byte order of their names, a
// folder's files and folders mixed, each folder walked where its name
// comes, so that the same tree always gives the same FILEs in the same
// order:
//   many/1984/IBM.TXT  many/1984/QVX.TXT  many/1985/IBM.TXT  many/README
// A link met in the walk is taken as the file it leads to, but a link to a
// folder is not followed: it is reported, as is an entry that is no
// ordinary file (a FIFO, a device, a socket), which a walk does not read.
// A folder that cannot be listed is reported as a failure. A FILE named on
// the command line is taken as it is: a link named that leads to a folder
// is walked.
//
//   walkedFiles(host, {-r, files {"many", "x.TXT"}})
//     -> files {"many/1984/IBM.TXT", "many/1985/IBM.TXT", "x.TXT"},
//        belowAt {5, 5, kNamed}, notes {{1, "many/latest: a link to a folder, not followed"}}
#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "converter/scripted/request.h"
#include "runtime/files/files.h"
#include "runtime/platform/host_paths.h"
#include "runtime/scripted/scripted_host.h"
#include "runtime/text_map.h"

namespace converter {

// A line of the walk, told in FILE order before the FILE of index `before`
// (after the last FILE for the count of FILEs).
struct WalkNote {
  std::size_t before = 0;
  std::string text;     // without the program's name
  bool failed = false;  // a folder that could not be listed
};

struct WalkedFiles {
  // The belowAt of a FILE named on the command line.
  static constexpr std::size_t kNamed = std::numeric_limits<std::size_t>::max();

  // Every FILE in turn.
  std::vector<std::string> files;
  // For each FILE, where the part of its path below the folder walked
  // begins ("1984/IBM.TXT" of "many/1984/IBM.TXT": 5), or kNamed.
  std::vector<std::size_t> belowAt;
  // In the order of their `before`.
  std::vector<WalkNote> notes;
  // Whether any FILE was a folder that was walked: the call then sums up
  // whatever the count of FILEs.
  bool folderWalked = false;

  bool walked(std::size_t file) const { return belowAt[file] != kNamed; }
  std::string_view below(std::size_t file) const {
    return std::string_view(files[file]).substr(belowAt[file]);
  }
};

// The FILEs of the request. Without -r they are the FILEs named, and no
// system call is made; with it each FILE named (other than "-") is looked
// at, and the folders among them walked. The output folder (`notWalked`,
// by its identity) is not walked, but reported: what it holds is what
// calls wrote.
WalkedFiles walkedFiles(
    runtime::platform::HostPaths& host, const BatchRequest& request,
    const std::optional<runtime::platform::FileIdentity>& notWalked = std::nullopt);

// What a call says of its FILEs in their turn, and counts: the notes of
// its walk in FILE order (before each FILE those before it, after the last
// the rest), a FILE failed with its line, a walked FILE skipped for want of
// a trading day.
//   FileTurns turns(host, request, walked);
//   turns.before(i);                                  // the walk's notes before FILE i
//   turns.failed(file, failure)                       // "x.TXT: No such file or directory"
//   turns.skipOrFail(file, walked && none, line)      // "coll/NOTES.TXT: skipped: no data line"
//   turns.afterLast();  ... summary ...;  turns.saySkipped();  // "2 files skipped: no data line"
class FileTurns {
 public:
  FileTurns(const runtime::ScriptedHost& host, const BatchRequest& request,
            const WalkedFiles& walked)
      : host_(host), request_(request), walked_(walked) {}

  void before(std::size_t file);
  void afterLast() { before(walked_.files.size()); }
  // A failure: its line said (or said already, for a line said once), and counted.
  void fail(const std::string& line);
  void failSaid() { ++failed_; }
  // A FILE whose job failed, with the line of its failure (failureLine).
  void failed(const std::string& file, const std::string& failure);
  // A walked FILE with no trading day, skipped (its line unless --quiet).
  void skip(const std::string& file);
  // The one or the other: skipped where `skipIt`, else failed with `line`.
  void skipOrFail(const std::string& file, bool skipIt, const std::string& line);
  // The count of skipped FILEs, as the last line, where there are any.
  void saySkipped() const;

  int failures() const { return failed_; }
  long skipped() const { return skipped_; }

 private:
  const runtime::ScriptedHost& host_;
  const BatchRequest& request_;
  const WalkedFiles& walked_;
  std::size_t nextNote_ = 0;
  int failed_ = 0;
  long skipped_ = 0;
};

// The line of a FILE that failed, as the job's failure says it, but for a
// FILE that is a folder named without -r, which says how to walk it; the
// folder is looked at only here, once the job has failed.
//   ("many", "many: Is a directory") without -r -> "many: Is a directory (-r walks it)"
//   ("x.TXT", "x.TXT: File not found")           -> "x.TXT: File not found"
std::string failureLine(runtime::platform::HostPaths& host, const BatchRequest& request,
                        const std::string& file, const std::string& failure);

// Whether files hold no trading day, each read by the request's rules in a
// job that opens nothing but the file, and at most once in a call: a file
// is asked about as an output named as a FILE too (replaceableOutputs), and
// again in its turn, as a walked file that is the output it would be
// written to (an earlier call's, found in the tree), which is skipped when
// it holds none, as any walked file is.
//   TradingDayLooks looks(host, request, rules);
//   looks.noTradingDay("coll/IBM.csv") -> true (read);  again -> true (not read)
class TradingDayLooks {
 public:
  TradingDayLooks(runtime::ScriptedHost& host, const BatchRequest& request,
                  const runtime::FileRules& rules)
      : host_(host), request_(request), rules_(rules) {}
  bool noTradingDay(const std::string& file);

 private:
  runtime::ScriptedHost& host_;
  const BatchRequest& request_;
  const runtime::FileRules& rules_;
  runtime::TextMap<bool> known_;
};

// The outputs of a call that may replace a FILE of it by that FILE's own
// name (runtime::CallFiles takes such a FILE as the output, not an input):
// those that name no FILE, and those that name one that holds no trading
// day (an earlier call's table or DIF file, caught by a glob or a walk). A
// capture is never replaced: `-o B.TXT A.TXT B.TXT` leaves B.TXT as it was.
std::vector<std::string> replaceableOutputs(TradingDayLooks& looks,
                                            std::span<const std::string> files,
                                            std::span<const std::string> outputs);

}  // namespace converter
