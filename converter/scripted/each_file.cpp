#include "converter/scripted/each_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "converter/scripted/file_job.h"
#include "converter/scripted/jobs_in_order.h"
#include "converter/scripted/output_paths.h"
#include "converter/scripted/report.h"
#include "runtime/scripted/folder_listings.h"

namespace converter {
namespace {

using runtime::kStandardStream;

// Whether the output is the quote file: the same path, with no look at
// the host. The same file under another path, or through a link, is found
// where the output is opened, by the identity of the open input (the host
// refuses it as a file already open), and said the same way.
bool namesTheInput(const std::string& file, const std::string& output) {
  return file != kStandardStream && samePath(file, output);
}

// the processors the process may use allow, at most kMostJobs and never
// more than the FILEs. One at a time where their order could show: standard
// input or output is one stream (and "-" FILEs read it in turn), and a FILE
// that is by its name an output of the call must be read as the FILEs before
// it left it. An output that is its own FILE is refused unread, so it does
// not count. (A FILE that is a link to an output, or one that an output
// leads to through a link, is found in its own turn, which reads it again:
// runEach.)
int jobsAtOnce(const BatchRequest& request, const std::vector<std::string>& outputs,
               ResolvedPaths& resolvedPaths) {
  const int asked = request.jobs.value_or(std::min(runtime::processorsAvailable(), kDefaultJobs));
  const int jobs = static_cast<int>(
      std::min(static_cast<std::size_t>(std::clamp(asked, 1, kMostJobs)), outputs.size()));
  if (jobs <= 1) return 1;
  std::unordered_set<std::string> written;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string& file = request.files[i];
    if (file == kStandardStream || outputs[i] == kStandardStream) return 1;
    if (!namesTheInput(file, outputs[i])) written.insert(resolvedPaths.of(outputs[i]));
  }
  for (const std::string& file : request.files) {
    if (written.contains(resolvedPaths.of(file))) return 1;
  }
  return jobs;
}

// A FILE's job as it runs ahead on a worker: its body's end, what it
// converted and whether the FILE's name is a link, until its turn comes;
// or, where the worker put its output in place too, how the job ended.
struct RanAhead {
  std::optional<runtime::RanBody> ran;
  std::optional<runtime::JobEnd> ended;
  Converted converted;
  bool fileIsLink = false;
};

// Which outputs the workers may put in place themselves, each as soon as its
// body ends, ahead of its turn. A new output that no other FILE's job can
// reach goes where it would go in its turn, and nothing the call reads or
// writes before its turn can tell it came early: so for an output that did
// not exist when the call began (the folder's listing has no such name), that
// is the first of the call's outputs to resolve to its path, in a call where
// every FILE is an ordinary file or none (no FILE is a link, FIFO or the like,
// which could lead to an output). Even then the worker only gives the new
// file a name no file has: a name taken since (by an earlier output written
// through a link) leaves the output to its turn. Every other output is put in
// place in its turn. A call whose FILEs or outputs are spread over too many
// folders to list puts every output in place in its turn.
struct PlacedAhead {
  bool filesAreOrdinary = false;       // no FILE is a link, FIFO or the like
  std::vector<unsigned char> outputs;  // by FILE: its output may be put in place ahead
};

PlacedAhead outputsToPlaceAhead(const BatchRequest& request,
                                const std::vector<std::string>& outputs,
                                ResolvedPaths& resolvedPaths) {
  using Kind = runtime::FolderListings::Kind;
  PlacedAhead ahead{.outputs = std::vector<unsigned char>(outputs.size(), 0)};
  runtime::FolderListings listings;
  for (const std::string& file : request.files) {
    const Kind kind = listings.kindOf(file);
    if (kind != Kind::File && kind != Kind::Absent) return ahead;
  }
  ahead.filesAreOrdinary = true;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const bool first = seen.insert(resolvedPaths.of(outputs[i])).second;
    ahead.outputs[i] = first && !namesTheInput(request.files[i], outputs[i]) &&
                       listings.kindOf(outputs[i]) == Kind::Absent;
  }
  return ahead;
}

// Each FILE to its own output. The bodies (open, read, convert, write the

}  // namespace

int runEach(runtime::ScriptedHost& host, const BatchRequest& request,
            const runtime::FileRules& rules) {
  std::vector<std::string> outputs;
  outputs.reserve(request.files.size());
  for (const std::string& file : request.files) {
    outputs.push_back(request.output ? *request.output
                                     : defaultOutputPath(file, request.format, request.outputDir));
  }
  ResolvedPaths resolvedPaths;
  const int jobs = jobsAtOnce(request, outputs, resolvedPaths);
  // Declared before the workers, which fill them, so that they outlive them:
  // a job left waiting (after a signal) lets go of its output as it goes.
  std::vector<RanAhead> ahead(jobs > 1 ? JobsInOrder::slotsFor(jobs) : 0);
  const PlacedAhead placeAhead =
      jobs > 1 ? outputsToPlaceAhead(request, outputs, resolvedPaths) : PlacedAhead{};
  // By FILE: its output was put in place ahead of its turn (set by the
  // worker, read in the job's turn or once the workers have ended).
  std::vector<unsigned char> placed(outputs.size(), 0);
  std::optional<JobsInOrder> workers;
  if (jobs > 1) {
    workers.emplace(request.files.size(), jobs, [&](std::size_t i) {
      const std::string& file = request.files[i];
      if (namesTheInput(file, outputs[i])) return;
      RanAhead& slot = ahead[i % ahead.size()];
      slot.converted = {};
      slot.ended.reset();
      const runtime::JobFiles files{.input = file,
                                    .output = outputs[i],
                                    .rules = rules,
                                    .outputIsNew = placeAhead.outputs[i] != 0};
      slot.ran = host.runBody(files, [&](runtime::System& system) {
        convertFile(system, request, file, outputs[i], slot.converted);
      });
      slot.fileIsLink = !placeAhead.filesAreOrdinary && isLink(file);
      if (placeAhead.outputs[i]) {
        slot.ended = host.finishAhead(files, *slot.ran);
        if (slot.ended) slot.ran.reset();
        placed[i] = slot.ended && !slot.ended->failure;
      }
    });
  }
  // A signal: the outputs put in place ahead of their turn, from the job in
  // turn on, are taken away again, once the workers have ended.
  const auto interrupted = [&](std::size_t turn, int signal) {
    workers.reset();
    for (std::size_t j = turn; j < placed.size(); ++j) {
      if (placed[j]) removeFile(outputs[j]);
    }
    return 128 + signal;
  };

  // The outputs written so far, by the path they have once links and "."
  // and ".." are resolved, each with its FILE: in one call an output is
  // written once.
  // The paths are normal ones, so their texts tell them apart.
  std::unordered_map<std::string, std::string> written;
  long rows = 0;
  int failed = 0;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const std::string& file = request.files[i];
    const std::string& output = outputs[i];
    RanAhead* slot = nullptr;
    if (workers) {
      workers->await(i);
      slot = &ahead[i % ahead.size()];
    }
    const auto fail = [&](const std::string& text) {
      host.say(text);
      ++failed;
    };
    if (namesTheInput(file, output)) {
      fail(isTheInput(file, output));
      continue;
    }
    std::string resolved = resolvedPaths.of(output);
    if (const auto earlier = written.find(resolved); earlier != written.end()) {
      if (slot) slot->ran.reset();
      fail(file + ": " + output + " is already written, from " + earlier->second);
      continue;
    }

    // An output whose name is a link is known by the file it leads to once
    // that file is found, before it is replaced.
    bool refused = false;
    const auto beforeInPlace = [&](const std::string& target) -> std::optional<std::string> {
      resolved = resolvedPaths.of(target);
      if (const auto earlier = written.find(resolved); earlier != written.end()) {
        refused = true;
        return file + ": " + output + " is already written, from " + earlier->second;
      }
      return std::nullopt;
    };
    const runtime::JobFiles files{
        .input = file, .output = output, .rules = rules, .beforeInPlace = beforeInPlace};

    Converted here;
    Converted& converted = slot ? slot->converted : here;
    // A FILE that an earlier output was put in place as (by its name, or as
    // the file its link leads to) may have been read before it was: it is
    // read again, now (and its output, if it was put in place ahead, is
    // replaced).
    const bool readBefore =
        slot && !written.contains(resolvedPaths.of(file)) &&
        !(slot->fileIsLink && written.contains(resolvedPaths.throughLinks(file)));
    runtime::JobEnd end;
    if (readBefore && slot->ended) {
      end = *slot->ended;
      // A signal that came after the output was put in place ends the call
      // here all the same.
      if (end.signal == 0) end.signal = host.pendingSignal();
    } else {
      runtime::RanBody ran;
      if (readBefore) {
        ran = std::move(*slot->ran);
      } else {
        if (slot) slot->ran.reset();
        converted = {};
        ran = host.runBody(files, [&](runtime::System& system) {
          convertFile(system, request, file, output, converted);
        });
      }
      if (slot) slot->ran.reset();
      end = host.finish(files, std::move(ran));
    }
    if (end.signal != 0) return interrupted(i, end.signal);
    const bool inPlace = !refused && (!end.failure || converted.linesNotRead);
    if (inPlace) {
      rows += converted.dataRows;
      if (output != kStandardStream) written.emplace(std::move(resolved), file);
    }
    if (end.failure) {
      fail(*end.failure);
    } else if (!request.quiet) {
      host.say(reportText(file, converted, output, request.format));
    }
  }
  if (request.files.size() > 1) {
    host.say(countOf(static_cast<long>(request.files.size()), "file", "files") + ", " +
             countOf(rows, "row", "rows") + ", " + groupedCount(failed) + " failed");
  }
  return failed != 0 ? 1 : 0;
}

}  // namespace converter
