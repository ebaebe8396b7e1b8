#include "filter/batch.h"

#include "filter/filter.h"
#include "runtime/command_line.h"
#include "runtime/errors/errors.h"
#include "runtime/scripted/scripted_host.h"
#include "runtime/system.h"

namespace filter {
namespace {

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

// The two files opened once, the source by record of 1 byte as the dialogue
// opens it (a missing one is error 53 before the output is made), the copy,
// then the close. In the dialogue's form the position limit ends the copy
// with what was written so far, closed with its end mark: the output is
// kept, as the dialogue keeps it, and the run has failed all the same.
void copyFiles(runtime::System& system, const BatchRequest& request) {
  openFiles(system, {std::string(runtime::kJobInput), std::string(runtime::kJobOutput)});
  const CopyForm form = request.records ? CopyForm::Dialogue : CopyForm::Plain;
  try {
    copyOpenFiles(system, request.options, form);
  } catch (const runtime::Error& error) {
    if (form != CopyForm::Dialogue || error.code() != runtime::ErrorCode::IllegalFunctionCall) {
      throw;
    }
    system.files().closeAll();
    throw runtime::JobFailure{request.source + ": " +
                                  std::string(runtime::errorMessage(error.code())) + " " +
                                  std::string(kWhileCopying),
                              true};
  }
  system.files().closeAll();
}

}  // namespace

std::variant<BatchRequest, BatchRefusal> requestOf(const runtime::ReadWords& words,
                                                   const std::string& invokedName) {
  const auto refuse = [&](const std::string& why) { return runtime::refusalOf(invokedName, why); };
  BatchRequest request;
  for (const runtime::ReadWords::Option& given : words.options) {
    if (given.name == kRecordsOption) request.records = true;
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
  const BatchRequest* asked = runtime::requestOrRefused(read);
  if (asked == nullptr) return runtime::kUsageStatus;
  const BatchRequest& request = *asked;
  runtime::ScriptedHost host(invokedName);
  if (host.sameFile(request.source, request.output)) {
    host.say(request.output + " is the source file itself");
    return 1;
  }
  runtime::JobFiles files;
  files.input = request.source;
  files.output = request.output;
  files.rules.output =
      request.records ? runtime::FileRules::Output::Records : runtime::FileRules::Output::Plain;
  const runtime::JobOutcome end =
      host.run(files, [&request](runtime::System& system) { copyFiles(system, request); });
  if (end.signal != 0) return 128 + end.signal;
  if (end.failure) {
    host.say(*end.failure);
    return 1;
  }
  return 0;
}

}  // namespace filter
