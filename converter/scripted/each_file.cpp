#include "converter/scripted/each_file.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "converter/scripted/file_job.h"
#include "converter/scripted/jobs_in_order.h"
#include "converter/scripted/output_paths.h"
#include "converter/scripted/report.h"
#include "runtime/platform/processors.h"
#include "runtime/scripted/path_text.h"

namespace converter {
namespace {

using runtime::kStandardStream;

// Whether the output is the quote file: the same path, with no system
// call. The same file under another path, or through a link, is found
// where the output is opened, by the identity of the open input (the host
// refuses it as a file already open), and said the same way.
bool namesTheInput(const std::string& file, const std::string& output) {
  return file != kStandardStream && runtime::samePath(file, output);
}

// How many FILEs are converted at once: --jobs, or by default as many as
// the processors the process may use allow, at most kDefaultJobs; at most
// kMostJobs and never more than the FILEs.
int jobsAtOnce(const BatchRequest& request) {
  const int asked =
      request.jobs.value_or(std::min(runtime::platform::processorsAvailable(), kDefaultJobs));
  return static_cast<int>(
      std::min(static_cast<std::size_t>(std::clamp(asked, 1, kMostJobs)), request.files.size()));
}

// A FILE's body that has run: what it converted, and its job with the
// output not yet committed.
struct ConvertedFile {
  runtime::UncommittedJob job;
  Converted converted;
  // The FILE's name is a link (known only where the body ran on a worker,
  // where it may lead to an output committed since).
  bool fileIsLink = false;
};

}  // namespace

int runEach(runtime::ScriptedHost& host, const BatchRequest& request,
            const runtime::FileRules& rules) {
  std::vector<std::string> outputs;
  outputs.reserve(request.files.size());
  for (const std::string& file : request.files) {
    outputs.push_back(request.output ? *request.output
                                     : defaultOutputPath(file, request.format, request.outputDir));
  }
  const auto convert = [&](std::size_t i, const runtime::JobFiles& files) {
    ConvertedFile done;
    done.job = host.runBody(files, [&](runtime::System& system) {
      convertFile(system, request, request.files[i], outputs[i], done.converted);
    });
    return done;
  };
  // The bodies run on workers, while the calling thread finishes the FILEs
  // before them; an output that is its FILE is refused there, unread.
  const int jobs = jobsAtOnce(request);
  std::optional<JobsInOrder<ConvertedFile>> workers;
  if (jobs > 1) {
    workers.emplace(request.files.size(), jobs, [&](std::size_t i) {
      const std::string& file = request.files[i];
      if (namesTheInput(file, outputs[i])) return ConvertedFile{};
      ConvertedFile done =
          convert(i, {.input = file, .output = outputs[i], .rules = rules, .onWorker = true});
      done.fileIsLink =
          host.paths().ownFactsOf(file).kind == runtime::platform::PathFacts::Kind::Link;
      return done;
    });
  }

  // The outputs written so far, by the path they have once links and "."
  // and ".." are resolved, each with its FILE: in one call an output is
  // written once. The paths are normal ones, so their texts tell them apart.
  ResolvedPaths resolvedPaths(host.paths());
  std::unordered_map<std::string, std::string> written;
  long rows = 0;
  int failed = 0;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const std::string& file = request.files[i];
    const std::string& output = outputs[i];
    // The FILE's body that has run, on a worker or here; dropped unused,
    // its output is discarded.
    std::optional<ConvertedFile> body;
    if (workers) body = workers->take(i);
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
      fail(file + ": " + output + " is already written, from " + earlier->second);
      continue;
    }

    // An output whose name is a link is known by the file it leads to once
    // that file is found, before it is replaced.
    bool refused = false;
    const auto beforeCommit = [&](const std::string& target) -> std::optional<std::string> {
      resolved = resolvedPaths.of(target);
      if (const auto earlier = written.find(resolved); earlier != written.end()) {
        refused = true;
        return file + ": " + output + " is already written, from " + earlier->second;
      }
      return std::nullopt;
    };
    const runtime::JobFiles files{
        .input = file, .output = output, .rules = rules, .beforeCommit = beforeCommit};

    // A body that ran on a worker stands where it did what it would do
    // here, now. Where what it read may have changed since, it is run again
    // here: its FILE is one an earlier output was committed as (by its
    // name, or as the file its link leads to). So is one whose finish finds
    // it did otherwise (a stream, an output's name that is no new or
    // ordinary file).
    if (body && (written.contains(resolvedPaths.of(file)) ||
                 (body->fileIsLink && written.contains(resolvedPaths.throughLinks(file))))) {
      body.reset();
    }
    std::optional<runtime::JobOutcome> end;
    if (body) end = host.finish(files, std::move(body->job));
    if (!end) {
      body = convert(i, files);
      end = host.finish(files, std::move(body->job));
    }
    if (end->signal != 0) return 128 + end->signal;
    const Converted& converted = body->converted;
    const bool committed = !refused && (!end->failure || converted.linesNotRead);
    if (committed) {
      rows += converted.dataRows;
      if (output != kStandardStream) written.emplace(std::move(resolved), file);
    }
    if (end->failure) {
      fail(*end->failure);
    } else if (!request.quiet) {
      host.say(reportText(file, converted, output, request.format));
    }
  }
  if (request.files.size() > 1) {
    host.say(summaryText(static_cast<long>(request.files.size()), rows, failed));
  }
  return failed != 0 ? 1 : 0;
}

}  // namespace converter
