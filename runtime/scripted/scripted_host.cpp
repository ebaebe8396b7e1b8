#include "runtime/scripted/scripted_host.h"

#include <cstring>
#include <utility>

#include "runtime/errors/errors.h"
#include "runtime/platform/temporary_file.h"
#include "runtime/text/shown_name.h"

namespace runtime {
namespace {

// What the user reads of a run-time error of a job: errorLine of the path
// it concerned. A refusal of the host that the folders saw is of the path
// they saw it on, input or output ("locked/OUT.DIF: Permission denied");
// one of a temporary file, and the system's own errors, are the input's;
// any other is of `unseen`: the input for the body's, the output for the
// commit's.
std::string failureText(const Error& error, const PathFolders& folders, const JobFiles& files,
                        const std::string& unseen) {
  if (error.hostError() == 0 || error.inTemporaryFolder()) return errorLine(files.input, error);
  const std::optional<HostFailure> met = folders.lastHostFailure();
  const bool seen = met && met->hostError == error.hostError();
  return errorLine(seen ? met->path : unseen, error);
}

// The file services of the jobs one thread runs one after another: made
// once, over folders that hand every listing and open to the job's own
// PathFolders, and kept from job to job for as long as each job leaves
// none of its files there. They then hold nothing, and with the same rules
// are as new ones: a run that converts many files makes and takes down no
// table of 127 files for each. A job that leaves a file there (an error in
// the middle) has them discarded as a job's own System would, and the next
// job makes new ones.
struct ThreadFiles {
  // The folders of the job under way, whichever it is.
  class JobFolders : public platform::Folders {
   public:
    std::vector<std::string> fileNames(char drive) override { return job->fileNames(drive); }
    std::unique_ptr<platform::HostFile> openFile(char drive, std::string_view hostName,
                                                 platform::OpenMode mode) override {
      return job->openFile(drive, hostName, mode);
    }
    PathFolders* job = nullptr;
  };

  // Declared first, so that the files made over them go first.
  JobFolders folders;
  std::optional<Files> files;
  FileRules rules;
};

// Runs the body of a job on the calling thread's file services (the jobs of
// a run may run on several threads at once). A job that starts while
// another is under way on the thread (a job inside a job) gets services of
// its own.
void runOnThreadFiles(const CommandLineHost& host, PathFolders& job, const FileRules& rules,
                      const std::function<void(System&)>& body) {
  thread_local ThreadFiles thread;
  if (thread.folders.job != nullptr) {
    host.run(job, body, rules);
    return;
  }
  thread.folders.job = &job;
  if (!thread.files || thread.rules != rules) {
    thread.files.reset();
    thread.files.emplace(thread.folders, rules);
    thread.rules = rules;
  }
  struct Leave {
    ThreadFiles& thread;
    PathFolders& job;
    ~Leave() {
      if (job.anyFileThere()) thread.files.reset();
      thread.folders.job = nullptr;
    }
  } leave{thread, job};
  host.run(thread.folders, *thread.files, body);
}

}  // namespace

UncommittedJob::UncommittedJob() = default;
UncommittedJob::~UncommittedJob() = default;
UncommittedJob::UncommittedJob(UncommittedJob&&) noexcept = default;
UncommittedJob& UncommittedJob::operator=(UncommittedJob&&) noexcept = default;

std::optional<bool> UncommittedJob::inputIsLink() const {
  return folders_ ? folders_->inputIsLink() : std::nullopt;
}

ScriptedHost::ScriptedHost(std::string invokedName, platform::HostPaths& paths,
                           std::function<void(std::string_view line)> errorOutput)
    : invokedName_(std::move(invokedName)), paths_(paths), errorOutput_(std::move(errorOutput)) {}

ScriptedHost::~ScriptedHost() = default;

JobOutcome ScriptedHost::run(const JobFiles& files, const std::function<void(System&)>& body) {
  JobFiles here = files;
  here.onWorker = false;
  return *finish(here, runBody(here, body));
}

UncommittedJob ScriptedHost::runBody(const JobFiles& files,
                                     const std::function<void(System&)>& body) const {
  UncommittedJob job;
  job.folders_ = std::make_unique<PathFolders>(paths_, files.input, files.output, files.onWorker,
                                               files.callFiles);
  PathFolders& folders = *job.folders_;
  try {
    runOnThreadFiles(host_, folders, files.rules, body);
  } catch (const JobFailure& failure) {
    job.outcome_.failure = failure.text;
    if (!failure.keepOutput) folders.discard();
  } catch (const Error& error) {
    job.outcome_.failure = failureText(error, folders, files, files.input);
    folders.discard();
  } catch (const Interrupted& interrupted) {
    folders.discard();
    job.outcome_.signal = interrupted.signal;
  } catch (const StreamOnWorker&) {
    folders.discard();
    job.metStream_ = true;
  } catch (const InputAsOutput& refused) {
    // A body that does not say it in its own words.
    folders.discard();
    job.outcome_.failure = shownName(files.output) + " is the input " + shownName(refused.input);
  } catch (const OutputWritten& refused) {
    folders.discard();
    job.outcome_.failure =
        shownName(files.output) + " is already written, from " + shownName(refused.from);
  }
  return job;
}

std::optional<JobOutcome> ScriptedHost::finish(const JobFiles& files, UncommittedJob job) const {
  JobOutcome outcome = std::move(job.outcome_);
  outcome.linesToStream = job.folders_->linesToStream();
  if (outcome.signal != 0) return outcome;
  PathFolders& folders = *job.folders_;
  // A signal that came while the output was written: it is not committed,
  // however far it got.
  if (const int signal = host_.pendingSignal(); signal != 0) {
    folders.discard();
    outcome.signal = signal;
    return outcome;
  }
  if (job.metStream_) return std::nullopt;
  // A failure on a worker stands where the output's name is one the job
  // would have made or replaced on the calling thread (where it is not, the
  // job would have gone otherwise there from its open of OUTPUT on).
  if (outcome.failure && folders.outputFile().empty() && !folders.outputStands()) {
    return std::nullopt;
  }
  // Only an output whose name leads elsewhere (a link) is asked about: its
  // file is known only now.
  if (const std::string& file = folders.outputFile();
      files.beforeCommit && !file.empty() && file != files.output) {
    if (std::optional<std::string> refusal = files.beforeCommit(file)) {
      folders.discard();
      outcome.failure = std::move(refusal);
      return outcome;
    }
  }
  try {
    if (!folders.commit()) return std::nullopt;
  } catch (const Error& error) {
    outcome.failure = failureText(error, folders, files, files.output);
  }
  return outcome;
}

std::string errorLine(const std::string& path, const Error& error) {
  std::string line = shownName(path);
  line += ": ";
  if (error.hostError() != 0 && error.inTemporaryFolder()) {
    line += "temporary folder ";
    line += shownName(platform::temporaryFolder());
    line += ": ";
  }
  line += errorReason(error);
  return line;
}

void ScriptedHost::say(std::string_view text) const {
  std::string line = invokedName_;
  line += ": ";
  line += text;
  line += '\n';
  errorOutput_(line);
}

bool ScriptedHost::sameFile(const std::string& a, const std::string& b) const {
  return sameHostFile(paths_, a, b);
}

}  // namespace runtime
