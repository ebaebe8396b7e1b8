#include "filter/batch.h"

#include <optional>

#include "filter/filter.h"
#include "runtime/command_line.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/posix/path_folders.h"
#include "runtime/program.h"
#include "runtime/system.h"

namespace filter {
namespace {

using runtime::platform::kInputName;
using runtime::platform::kOutputName;

// The options, one per question but Display, with the flag each sets.
struct OptionWord {
  std::string_view word;
  bool FilterOptions::*flag;
};
constexpr OptionWord kOptionWords[] = {
    {"drop-controls", &FilterOptions::filterControl},
    {"upper", &FilterOptions::toUpper},
    {"fold-high", &FilterOptions::foldHigh},
    {"truncate-high", &FilterOptions::truncateHigh},
    {"expand-cr", &FilterOptions::expandCr},
    {"compress-crlf", &FilterOptions::compressCrLf},
};

void say(const std::string& invokedName, const std::string& text) {
  runtime::printError(invokedName + ": " + text + "\n");
}

// How the copy ended: nothing failed, or the message of the error that
// ended it (with where it happened, as the dialogue's report gives it), and
// whether the output is kept all the same.
struct CopyEnd {
  std::optional<std::string> failure;
  bool keepOutput = true;
};

// The dialogue's check of the source, its opening of the two files and its
// copy, then the close: a missing source is "File not found" before any
// output is made.
CopyEnd copyFiles(runtime::System& system, const FilterOptions& options) {
  runtime::Files& files = system.files();
  try {
    findSource(system, std::string(kInputName));
    openFiles(system, {std::string(kInputName), std::string(kOutputName)});
    copyOpenFiles(system, options);
    system.where("while closing the files");
    files.closeAll();
    return {};
  } catch (const runtime::Error& error) {
    CopyEnd end{std::string(runtime::errorMessage(error.code())) + " " + system.position(), false};
    // The position limit ends the dialogue's copy with what was written so
    // far, closed with its end mark; the command line keeps the same file.
    if (error.code() == runtime::ErrorCode::IllegalFunctionCall &&
        system.position() == kWhileCopying) {
      try {
        files.closeAll();
        end.keepOutput = true;
      } catch (const runtime::Error& closing) {
        end.failure =
            std::string(runtime::errorMessage(closing.code())) + " while closing the files";
      }
    }
    return end;
  }
}

}  // namespace

std::variant<BatchRequest, BatchRefusal> requestOf(const runtime::ReadWords& words,
                                                   const std::string& invokedName) {
  const auto refuse = [&](const std::string& why) { return runtime::refusalOf(invokedName, why); };
  BatchRequest request;
  for (const runtime::ReadWords::Option& given : words.options) {
    for (const OptionWord& option : kOptionWords) {
      if (option.word == given.name) request.options.*(option.flag) = true;
    }
  }
  // The dialogue asks the second question of each pair only after a no to
  // the first, so it never gives both.
  if (request.options.foldHigh && request.options.truncateHigh) {
    return refuse("--fold-high and --truncate-high exclude each other");
  }
  if (request.options.expandCr && request.options.compressCrLf) {
    return refuse("--expand-cr and --compress-crlf exclude each other");
  }
  if (words.operands.size() != 2) return refuse("needs SOURCE and OUTPUT");
  request.source = words.operands[0];
  request.output = words.operands[1];
  return request;
}

std::variant<BatchRequest, BatchRefusal> readBatchWords(const std::vector<std::string>& words,
                                                        const std::string& invokedName) {
  auto read = runtime::readWords(words, kBatchOptions, invokedName);
  if (auto* refusal = std::get_if<runtime::WordsRefusal>(&read)) return std::move(*refusal);
  return requestOf(std::get<runtime::ReadWords>(read), invokedName);
}

int runBatch(const runtime::ReadWords& words, const std::string& invokedName) {
  const auto read = requestOf(words, invokedName);
  if (const auto* refusal = std::get_if<BatchRefusal>(&read)) {
    runtime::printError(refusal->line);
    return runtime::kUsageStatus;
  }
  const BatchRequest& request = std::get<BatchRequest>(read);
  if (runtime::platform::sameHostFile(request.source, request.output)) {
    say(invokedName, request.output + " is the source file itself");
    return 1;
  }

  runtime::CommandLineHost host;
  // Each record is written as the copy makes it, so that a failure names the
  // step it came in, as the dialogue's message does.
  runtime::platform::PathFolders folders(request.source, request.output,
                                         runtime::platform::OutputWrites::PerRecord);
  try {
    CopyEnd end;
    host.run(folders, [&](runtime::System& system) { end = copyFiles(system, request.options); });
    // A signal that came during the copy: the output is not put in place.
    if (const int signal = host.pendingSignal(); signal != 0) return 128 + signal;
    if (end.keepOutput) folders.commit();
    if (!end.failure) return 0;
    say(invokedName, *end.failure);
    return 1;
  } catch (const runtime::Error& error) {
    say(invokedName,
        std::string(runtime::errorMessage(error.code())) + " while renaming the output");
    return 1;
  } catch (const runtime::Interrupted& interrupted) {
    return 128 + interrupted.signal;
  }
}

}  // namespace filter
