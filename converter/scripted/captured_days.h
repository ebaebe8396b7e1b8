// A capture read for a listing (--list) or a history (--history, --format
// sqlite): its lines counted as every table counts them, and its trading
// days with a valid date as one capture's days (history/capture_days.h),
// each date once. The FILEs are read on workers, as FILEs converted one by
// one are, and taken on the calling thread in FILE order.
//
//   CapturesInOrder captures(host, request, rules, files, "all.csv");
//   for (std::size_t i = 0; i < files.size(); ++i) {
//     CapturedFile taken = captures.take(i, progress, {i, files.size(), rows});
//     if (taken.end.signal != 0) ...;  if (taken.end.failure) ...;
//     taken.days->days() ...   // 1984-01-03, 1984-01-04, ...
//   }
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "converter/history/capture_days.h"
#include "converter/scripted/file_job.h"
#include "converter/scripted/jobs_in_order.h"
#include "converter/scripted/progress_line.h"
#include "converter/scripted/request.h"
#include "runtime/scripted/scripted_host.h"

namespace converter {

// What one FILE came to.
struct CapturedFile {
  runtime::JobOutcome end;  // failed (its line), interrupted, or read
  Converted converted;      // its lines, counts and symbol
  // Its days with a valid date; the size and digest of its bytes where it is
  // an ordinary file and they are asked for.
  std::optional<CaptureDays> days;
  // Its trading days whose date is no valid date (02/30/84), left out of
  // the history, and the first one's line and date text.
  long invalidDates = 0;
  int firstInvalidDate = 0;
  std::string firstInvalidText;
};

// The body of a FILE's job: INPUT read whole (readCapture), failing as a
// table's capture fails (requireTradingDay), into `captured`.
void readCapturedDays(runtime::System& system, const BatchRequest& request, const std::string& file,
                      CapturedFile& captured);

// The size and SHA-256 of an ordinary file's bytes, read anew (the capture
// is read only up to the end of its session): false, with nothing set, for
// a file that is no ordinary file (standard input, a FIFO), whose bytes
// cannot be read twice, or one that cannot be read.
bool digestOf(runtime::platform::HostPaths& host, const std::string& file, CaptureDays& days);

// The FILEs of a listing or a history read on workers, at most `jobs` at
// once, each taken in FILE order; a body that could not run on a worker (a
// stream) is run again on the calling thread when it is taken. With
// `digests`, each ordinary file's size and SHA-256 are taken too (digestOf).
class CapturesInOrder {
 public:
  CapturesInOrder(runtime::ScriptedHost& host, const BatchRequest& request,
                  const runtime::FileRules& rules, const std::vector<std::string>& files,
                  std::string output, bool digests);
  ~CapturesInOrder();

  // FILE i, once its body has run; called with 0, 1, 2, ... in turn. The
  // progress is shown while the calling thread waits.
  CapturedFile take(std::size_t i, RunProgress* progress, const Progress& sofar);

 private:
  struct Read {
    runtime::UncommittedJob job;
    CapturedFile captured;
  };
  Read read(std::size_t i, bool onWorker);

  runtime::ScriptedHost& host_;
  const BatchRequest& request_;
  const runtime::FileRules& rules_;
  const std::vector<std::string>& files_;
  std::string output_;
  bool digests_;
  std::unique_ptr<JobsInOrder<Read>> workers_;
};

// How many FILEs a listing or a history reads at once: --jobs, or by
// default every processor the process may run on (the calling thread only
// takes each capture's days whole), at most kMostJobs and the FILEs.
int readersAtOnce(const BatchRequest& request, std::size_t files);

}  // namespace converter
