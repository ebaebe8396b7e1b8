#include "runtime/scripted/scripted_host.h"

#include <cstring>
#include <utility>

#include "runtime/command_line.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/posix/path_folders.h"
#include "runtime/platform/posix/processors.h"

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
  ran.folders_ = std::make_unique<platform::PathFolders>(files.input, files.output);
  platform::PathFolders& folders = *ran.folders_;
  try {
    host_.run(folders, body, files.rules);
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
