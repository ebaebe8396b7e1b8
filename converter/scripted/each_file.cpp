#include "converter/scripted/each_file.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "converter/scripted/file_job.h"
#include "converter/scripted/jobs_in_order.h"
#include "converter/scripted/output_paths.h"
#include "converter/scripted/report.h"
#include "converter/scripted/walked_files.h"
#include "runtime/platform/processors.h"
#include "runtime/scripted/path_text.h"
#include "runtime/text/shown_name.h"
#include "runtime/text_map.h"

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

// FILEs looked at for the size of the work: a system call each.
constexpr std::size_t kFilesSampled = 8;

// The mean bytes of the ordinary files among up to kFilesSampled of the
// FILEs, spread evenly over them; 0 where none is one (standard input,
// FIFOs, names of nothing).
std::uint64_t bytesAFile(runtime::ScriptedHost& host, const std::vector<std::string>& files) {
  const std::size_t sampled = std::min(files.size(), kFilesSampled);
  std::uint64_t bytes = 0;
  std::uint64_t counted = 0;
  for (std::size_t n = 0; n < sampled; ++n) {
    const std::string& file = files[n * files.size() / sampled];
    if (file == kStandardStream) continue;
    const runtime::platform::PathFacts facts = host.paths().factsOf(file);
    if (!facts.exists() || facts.kind != runtime::platform::PathFacts::Kind::File) continue;
    bytes += facts.size;
    ++counted;
  }
  return counted == 0 ? 0 : bytes / counted;
}

// How many FILEs are converted at once: --jobs, or by default as many as
// the work and the processors the process may use call for (defaultJobs);
// at most kMostJobs and never more than the FILEs.
int jobsAtOnce(runtime::ScriptedHost& host, const BatchRequest& request,
               const std::vector<std::string>& files) {
  if (files.size() <= 1) return 1;
  const int asked = request.jobs
                        ? *request.jobs
                        : defaultJobs(request.format, runtime::platform::processorsAvailable(),
                                      bytesAFile(host, files));
  return jobsFor(asked, files.size());
}

// The files a FILE's job holds open at once, at most: its input, its
// output's new file and, past their budgets, a DIF's rows kept aside (a
// file for each of its fields, DifColumns) or a workbook's pieces; a
// workbook also the temporary file of its zip, and that file once more
// while the library writes it.
int filesOfAJob(OutputFormat format) {
  if (format == OutputFormat::Dif) return 2 + kFieldCount;
  return format == OutputFormat::Xlsx ? 5 : 2;
}

// As many of the jobs as the files the process may still open allow: each
// worker's, and the calling thread's own (a FILE run again there), with a
// few to spare for the host's own lookups. Below two, none on workers.
int jobsTheOpenFilesAllow(int jobs, OutputFormat format) {
  if (jobs <= 1) return jobs;
  constexpr int kSpare = 2;
  const int perJob = filesOfAJob(format);
  const int left = runtime::platform::openFilesLeft((jobs + 1) * perJob + kSpare);
  return std::clamp((left - kSpare) / perJob - 1, 1, jobs);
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

// The outputs of the FILEs: -o, or next to the FILE, the extension
// replaced; with --output-dir in it, a walked file's below it as it is below
// the folder walked.
std::vector<std::string> outputsOf(const BatchRequest& request, const WalkedFiles& walked) {
  std::vector<std::string> outputs;
  outputs.reserve(walked.files.size());
  for (std::size_t i = 0; i < walked.files.size(); ++i) {
    const std::string& file = walked.files[i];
    if (request.output) {
      outputs.push_back(*request.output);
    } else if (request.outputDir && walked.walked(i)) {
      outputs.push_back(mirroredOutputPath(walked.below(i), request.format, *request.outputDir));
    } else {
      outputs.push_back(defaultOutputPath(file, request.format, request.outputDir));
    }
  }
  return outputs;
}

// The folders a call makes for its outputs: --output-dir and, for a walk,
// the folders below it, made before any job starts (a new output is made in
// its folder). At the end of the call those that hold nothing (a folder of
// notes, of files that failed) are removed again, the deepest first; a
// signal leaves them as they are.
class OutputFolders {
 public:
  explicit OutputFolders(runtime::platform::HostPaths& host) : host_(host) {}

  // The folder made where it is missing: the host's refusal, or 0.
  int make(const std::string& folder) {
    runtime::platform::FoldersMade made = host_.makeFolders(folder);
    for (runtime::platform::MadeFolder& one : made.made) made_.push_back(std::move(one));
    return made.failure;
  }

  // The folders below --output-dir that walked files' outputs go to; the
  // line of each that could not be made, by its path.
  runtime::TextMap<std::string> makeMirrored(const BatchRequest& request, const WalkedFiles& walked,
                                             const std::vector<std::string>& outputs) {
    runtime::TextMap<std::string> refused;
    if (!request.outputDir || !walked.folderWalked) return refused;
    std::string last;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
      if (!walked.walked(i)) continue;
      std::string folder = runtime::folderOf(outputs[i]);
      // A walk gives a folder's files one after another.
      if (folder == last) continue;
      last = folder;
      if (refused.contains(folder)) continue;
      if (const int failure = make(folder); failure != 0) {
        refused.emplace(folder, runtime::shownName(folder) + ": " + std::strerror(failure));
      }
    }
    return refused;
  }

  void removeEmpty() {
    for (auto folder = made_.rbegin(); folder != made_.rend(); ++folder) {
      host_.removeEmptyFolder(folder->path, folder->identity);
    }
    made_.clear();
  }

 private:
  runtime::platform::HostPaths& host_;
  std::vector<runtime::platform::MadeFolder> made_;
};

}  // namespace

int runEach(runtime::ScriptedHost& host, const BatchRequest& request,
            const runtime::FileRules& rules, RunProgress* progress) {
  // The output folder first, made when missing: when it cannot be, nothing
  // can be written, which one line says. It is not walked.
  OutputFolders folders(host.paths());
  std::optional<runtime::platform::FileIdentity> outputFolder;
  if (request.outputDir) {
    if (const int failure = folders.make(*request.outputDir); failure != 0) {
      folders.removeEmpty();
      host.say(runtime::shownName(*request.outputDir) + ": " + std::strerror(failure));
      return 1;
    }
    outputFolder = host.paths().factsOf(*request.outputDir).identity;
  }
  const WalkedFiles walked = walkedFiles(host.paths(), request, outputFolder);
  // A signal in a long walk ends the call before any folder below is made.
  if (const int signal = host.pendingSignal(); signal != 0) return 128 + signal;
  const std::vector<std::string>& files = walked.files;
  const std::vector<std::string> outputs = outputsOf(request, walked);
  const runtime::TextMap<std::string> refusedFolders =
      folders.makeMirrored(request, walked, outputs);
  // A walked file's output folder that could not be made: its line, or
  // nothing.
  const auto refusedFolderOf = [&](std::size_t i) -> const std::string* {
    if (refusedFolders.empty() || !walked.walked(i)) return nullptr;
    const auto refused = refusedFolders.find(runtime::folderOf(outputs[i]));
    return refused == refusedFolders.end() ? nullptr : &refused->second;
  };

  // No output is any FILE, under any name.
  TradingDayLooks looks(host, request, rules);
  const std::vector<std::string> replaceable = replaceableOutputs(looks, files, outputs);
  runtime::CallFiles callFiles(host.paths(), files, replaceable);
  const auto convert = [&](std::size_t i, const runtime::JobFiles& jobFiles) {
    ConvertedFile done;
    done.job = host.runBody(jobFiles, [&](runtime::System& system) {
      convertFile(system, request, files[i], outputs[i], done.converted);
    });
    return done;
  };
  // The bodies run on workers, while the calling thread finishes the FILEs
  // before them; an output that is its FILE is refused there, unread, as is
  // one whose folder could not be made.
  const int jobs = jobsTheOpenFilesAllow(jobsAtOnce(host, request, files), request.format);
  std::optional<JobsInOrder<ConvertedFile>> workers;
  if (jobs > 1) {
    workers.emplace(files.size(), jobs, [&](std::size_t i) {
      const std::string& file = files[i];
      if (namesTheInput(file, outputs[i]) || refusedFolderOf(i) != nullptr) return ConvertedFile{};
      ConvertedFile done = convert(i, {.input = file,
                                       .output = outputs[i],
                                       .rules = rules,
                                       .onWorker = true,
                                       .callFiles = &callFiles});
      // Whether the FILE's name is a link, as the job looked when it opened
      // it, or as looked up now.
      const std::optional<bool> looked = done.job.inputIsLink();
      done.fileIsLink =
          looked ? *looked
                 : host.paths().ownFactsOf(file).kind == runtime::platform::PathFacts::Kind::Link;
      return done;
    });
    if (workers->threads() < static_cast<std::size_t>(jobs)) {
      host.say(workersNote(workers->threads(), jobs, workers->refusal()));
      if (workers->threads() == 0) workers.reset();
    }
  }

  // The outputs written so far, by the path they have once links and "."
  // and ".." are resolved, each with its FILE: in one call an output is
  // written once. The paths are normal ones, so their texts tell them apart.
  ResolvedPaths resolvedPaths(host.paths());
  std::unordered_map<std::string, std::string> written;
  // The output folders whose refusal has been said: once each.
  runtime::TextSet refusalsSaid;
  FileTurns turns(host, request, walked);
  long rows = 0;
  const auto all = static_cast<long>(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    const std::string& output = outputs[i];
    turns.before(i);
    // The FILE's body that has run, on a worker or here; dropped unused,
    // its output is discarded.
    std::optional<ConvertedFile> body;
    if (workers) body = takeShowing(*workers, i, progress, {static_cast<long>(i), all, rows});
    if (const std::string* refused = refusedFolderOf(i)) {
      turns.failSaid();
      if (refusalsSaid.insert(*refused).second) host.say(*refused);
      continue;
    }
    if (namesTheInput(file, output)) {
      // In a walk, most likely an output of an earlier call.
      turns.skipOrFail(file, walked.walked(i) && looks.noTradingDay(file),
                       isTheInput(file, output));
      continue;
    }
    std::string resolved = resolvedPaths.of(output);
    if (const auto earlier = written.find(resolved); earlier != written.end()) {
      // In a walk, most likely an output of an earlier call (QVX.csv beside
      // QVX.TXT, whose DIF file it would be too), skipped as any walked file
      // with no trading day is.
      turns.skipOrFail(file, walked.walked(i) && looks.noTradingDay(file),
                       alreadyWritten(file, output, earlier->second));
      continue;
    }

    // An output whose name is a link is known by the file it leads to once
    // that file is found, before it is replaced.
    bool refused = false;
    const auto beforeCommit = [&](const std::string& target) -> std::optional<std::string> {
      resolved = resolvedPaths.of(target);
      if (const auto earlier = written.find(resolved); earlier != written.end()) {
        refused = true;
        return alreadyWritten(file, output, earlier->second);
      }
      return std::nullopt;
    };
    const runtime::JobFiles jobFiles{.input = file,
                                     .output = output,
                                     .rules = rules,
                                     .beforeCommit = beforeCommit,
                                     .callFiles = &callFiles};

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
    if (body) end = host.finish(jobFiles, std::move(body->job));
    if (!end) {
      body = convert(i, jobFiles);
      end = host.finish(jobFiles, std::move(body->job));
    }
    if (end->signal != 0) return 128 + end->signal;
    const Converted& converted = body->converted;
    const bool committed = !refused && (!end->failure || converted.linesNotRead);
    if (committed) {
      rows += converted.counts.tradingDays;
      if (output != kStandardStream) written.emplace(std::move(resolved), file);
    }
    if (end->failure && walked.walked(i) && converted.noTradingDay) {
      turns.skip(file);
    } else if (end->failure) {
      turns.failed(file, *end->failure);
    } else if (!request.quiet) {
      host.say(reportText(file, converted, output, request.format));
    }
    if (progress) progress->show({static_cast<long>(i) + 1, all, rows});
  }
  turns.afterLast();
  folders.removeEmpty();
  if (files.size() > 1 || walked.folderWalked) {
    host.say(summaryText(static_cast<long>(files.size()), rows, turns.failures()));
    turns.saySkipped();
  }
  return turns.failures() != 0 ? 1 : 0;
}

}  // namespace converter
