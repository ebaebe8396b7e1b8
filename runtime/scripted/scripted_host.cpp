#include "runtime/scripted/scripted_host.h"

#include <utility>

#include "runtime/command_line.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/posix/path_folders.h"

namespace runtime {

static_assert(kJobInput == platform::kInputName && kJobOutput == platform::kOutputName);

ScriptedHost::ScriptedHost(std::string invokedName) : invokedName_(std::move(invokedName)) {}

ScriptedHost::~ScriptedHost() = default;

JobEnd ScriptedHost::run(const JobFiles& files, const std::function<void(System&)>& body) {
  platform::PathFolders folders(files.input, files.output,
                                files.writes == OutputWrites::Gathered
                                    ? platform::OutputWrites::Gathered
                                    : platform::OutputWrites::PerRecord);
  JobEnd end;
  try {
    host_.run(folders, body, files.rules);
  } catch (const JobFailure& failure) {
    end.failure = failure.text;
    if (!failure.keepOutput) folders.discard();
  } catch (const Error& error) {
    end.failure = files.input.string() + ": " + std::string(errorMessage(error.code()));
    folders.discard();
  } catch (const Interrupted& interrupted) {
    folders.discard();
    end.signal = interrupted.signal;
    return end;
  }
  // A signal that came while the output was written: it is not put in
  // place, however far it got.
  if (const int signal = host_.pendingSignal(); signal != 0) {
    folders.discard();
    end.signal = signal;
    return end;
  }
  try {
    folders.commit();
  } catch (const Error& error) {
    end.failure = files.output.string() + ": " + std::string(errorMessage(error.code()));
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

}  // namespace runtime
