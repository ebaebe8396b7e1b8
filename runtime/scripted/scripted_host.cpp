#include "runtime/scripted/scripted_host.h"

#include <cstring>
#include <utility>

#include "runtime/command_line.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/posix/path_folders.h"
#include "runtime/platform/processors.h"

namespace runtime {
namespace {

// What the user reads of a run-time error: the path it concerned and the
// host's own reason when the host refused ("locked/OUT.DIF: Permission
// denied"), else the input and the code's message ("q.txt: Input past
// end"). A host error that the folders did not see is the input's.
std::string failureText(const Error& error, const platform::PathFolders& folders,
                        const std::string& input) {
  if (error.hostError() == 0) return input + ": " + std::string(errorMessage(error.code()));
  const std::optional<platform::HostFailure> met = folders.lastHostFailure();
  const std::string& path = met && met->hostError == error.hostError() ? met->path : input;
  return path + ": " + std::strerror(error.hostError());
}

static_assert(sizeof(FileRules) == sizeof(FileRules::Output) + sizeof(FileRules::LineEnds) +
                                       sizeof(FileRules::Writes),
              "every rule of FileRules is compared by sameRules");
bool sameRules(const FileRules& a, const FileRules& b) {
  return a.output == b.output && a.lineEnds == b.lineEnds && a.writes == b.writes;
}

// The file services of the jobs one thread runs one after another: made
// once, over folders that hand every listing and open to the job's own
// PathFolders, and kept from job to job for as long as each job leaves
// none of its files there. They then hold nothing, and with the same rules
// are as new ones: a run that converts many files makes and takes down no
// table of 127 files for each. A job that leaves a file there (an error
// in the middle) has them let go of as a job's own System would, and the
// next job makes new ones.
class ThreadFiles {
 public:
  // The calling thread's: the jobs of a run may run on several at once.
  static ThreadFiles& mine() {
    thread_local ThreadFiles files;
    return files;
  }

  // While it lives, the thread's file services are the job's. A job that
  // starts while another is under way on the thread gets services of its
  // own.
  class InUse {
   public:
    InUse(ThreadFiles& thread, platform::PathFolders& job, const FileRules& rules)
        : thread_(thread), job_(job), busy_(thread.folders_.job != nullptr) {
      if (busy_) {
        own_.emplace(job, rules);
        return;
      }
      thread_.folders_.job = &job;
      if (!thread_.files_ || !sameRules(thread_.rules_, rules)) {
        thread_.files_.reset();
        thread_.files_.emplace(thread_.folders_, rules);
        thread_.rules_ = rules;
      }
    }
    ~InUse() {
      if (busy_) return;
      if (job_.anyFileThere()) thread_.files_.reset();
      thread_.folders_.job = nullptr;
    }
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

    platform::Folders& folders() {
      return busy_ ? static_cast<platform::Folders&>(job_) : thread_.folders_;
    }
    Files& files() { return busy_ ? *own_ : *thread_.files_; }

   private:
    ThreadFiles& thread_;
    platform::PathFolders& job_;
    const bool busy_;
    std::optional<Files> own_;
  };

 private:
  // The folders of the job under way, whichever it is.
  class JobFolders : public platform::Folders {
   public:
    std::vector<std::string> fileNames(char drive) override { return job->fileNames(drive); }
    std::unique_ptr<platform::HostFile> openFile(char drive, std::string_view hostName,
                                                 platform::OpenMode mode) override {
      return job->openFile(drive, hostName, mode);
    }
    platform::PathFolders* job = nullptr;
  };

  // Declared first, so that the files made over them go first.
  JobFolders folders_;
  std::optional<Files> files_;
  FileRules rules_;
};

}  // namespace

static_assert(kJobInput == platform::kInputName && kJobOutput == platform::kOutputName);

ScriptedHost::ScriptedHost(std::string invokedName) : invokedName_(std::move(invokedName)) {}

ScriptedHost::~ScriptedHost() = default;

RanBody::RanBody() = default;
RanBody::~RanBody() = default;
RanBody::RanBody(RanBody&&) noexcept = default;
RanBody& RanBody::operator=(RanBody&&) noexcept = default;

void RanBody::discard() noexcept {
  if (folders_) folders_->discard();
}

JobEnd ScriptedHost::run(const JobFiles& files, const std::function<void(System&)>& body) {
  return finish(files, runBody(files, body));
}

RanBody ScriptedHost::runBody(const JobFiles& files,
                              const std::function<void(System&)>& body) const {
  RanBody ran;
  ran.folders_ = std::make_unique<platform::PathFolders>(
      files.input, files.output, platform::NewOutput::UnnamedWherePossible, files.outputIsNew);
  platform::PathFolders& folders = *ran.folders_;
  try {
    ThreadFiles::InUse use(ThreadFiles::mine(), folders, files.rules);
    host_.run(use.folders(), use.files(), body);
  } catch (const JobFailure& failure) {
    ran.end_.failure = failure.text;
    if (!failure.keepOutput) folders.discard();
  } catch (const Error& error) {
    ran.end_.failure = failureText(error, folders, files.input);
    folders.discard();
  } catch (const Interrupted& interrupted) {
    folders.discard();
    ran.end_.signal = interrupted.signal;
  }
  return ran;
}

JobEnd ScriptedHost::finish(const JobFiles& files, RanBody ran) const {
  JobEnd end = std::move(ran.end_);
  if (end.signal != 0) return end;
  platform::PathFolders& folders = *ran.folders_;
  // A signal that came while the output was written: it is not put in
  // place, however far it got.
  if (const int signal = host_.pendingSignal(); signal != 0) {
    folders.discard();
    end.signal = signal;
    return end;
  }
  // Only an output whose name leads elsewhere (a link) is asked about: its
  // file is known only now.
  if (const std::string& file = folders.outputFile();
      files.beforeInPlace && !file.empty() && file != files.output) {
    if (std::optional<std::string> refusal = files.beforeInPlace(file)) {
      folders.discard();
      end.failure = std::move(refusal);
      return end;
    }
  }
  try {
    folders.commit();
  } catch (const Error& error) {
    end.failure = failureText(error, folders, files.output);
  }
  return end;
}

std::optional<JobEnd> ScriptedHost::finishAhead(const JobFiles& files, RanBody& ran) const {
  if (ran.end_.signal != 0 || ran.end_.failure || host_.pendingSignal() != 0) return std::nullopt;
  platform::PathFolders& folders = *ran.folders_;
  // An output whose name is a link is for beforeInPlace, in its turn.
  if (folders.outputFile() != files.output) {
    return std::nullopt;
  }
  try {
    if (!folders.commitIfNew()) return std::nullopt;
  } catch (const Error& error) {
    return JobEnd{.failure = failureText(error, folders, files.output)};
  }
  return JobEnd{};
}

void ScriptedHost::say(std::string_view text) const {
  std::string line = invokedName_;
  line += ": ";
  line += text;
  line += '\n';
  printError(line);
}

bool sameHostFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  return platform::sameHostFile(a, b);
}

int processorsAvailable() {
  return platform::processorsAvailable();
}

}  // namespace runtime
