#include "filter/batch.h"

#include <iterator>
#include <optional>
#include <string>

#include "filter/filter.h"
#include "runtime/command_line.h"
#include "runtime/errors/errors.h"
#include "runtime/scripted/scripted_host.h"
#include "runtime/system.h"
#include "runtime/text/control_codes.h"
#include "runtime/text/grouped_count.h"
#include "runtime/text/shown_name.h"

namespace filter {
namespace {

// The refusal of an OUTPUT that is the SOURCE, under any name.
std::string isTheSource(const std::string& output) {
  return runtime::shownName(output) + " is the source file itself";
}

// The answer each option gives, one per question but Display; --records
// is the form of the output.
struct OptionAnswer {
  std::string_view name;
  bool FilterOptions::*answer;
};
constexpr OptionAnswer kAnswers[] = {
    {"drop-controls", &FilterOptions::filterControl},
    {"upper", &FilterOptions::toUpper},
    {"fold-high", &FilterOptions::foldHigh},
    {"truncate-high", &FilterOptions::truncateHigh},
    {"expand-cr", &FilterOptions::expandCr},
    {"compress-crlf", &FilterOptions::compressCrLf},
};
// Every option of the command line but --records, by the same name.
static_assert([] {
  if (std::size(kAnswers) + 1 != std::size(kBatchOptionList)) return false;
  for (std::size_t i = 0; i < std::size(kAnswers); ++i) {
    if (kAnswers[i].name != kBatchOptionList[i].name) return false;
  }
  return true;
}());

// The two files opened once, the source by record of 1 byte as the dialogue
// opens it (a missing one is error 53 before the output is made), the copy,
// then the close. In the dialogue's form the position limit ends the copy
// with what was written so far, closed with its end mark: the output is
// kept, as the dialogue keeps it, and the run has failed all the same.
CopyState copyFiles(runtime::System& system, const BatchRequest& request) {
  try {
    openFiles(system, {std::string(runtime::kJobInput), std::string(runtime::kJobOutput)});
  } catch (const runtime::InputAsOutput&) {
    throw runtime::JobFailure{isTheSource(request.output)};
  }
  const CopyForm form = request.records ? CopyForm::Dialogue : CopyForm::Plain;
  CopyState state;
  try {
    state = copyOpenFiles(system, request.options, form);
  } catch (const runtime::Error& error) {
    if (form != CopyForm::Dialogue || error.code() != runtime::ErrorCode::IllegalFunctionCall) {
      throw;
    }
    system.files().closeAll();
    throw runtime::JobFailure{runtime::shownName(request.source) + ": " +
                                  std::string(runtime::errorMessage(error.code())) + " " +
                                  std::string(kWhileCopying),
                              true};
  }
  system.files().closeAll();
  return state;
}

// The note of a plain copy that its source's end-of-text mark ended before
// the source's end: the bytes copied, and the mark and those after it,
// which were not. A stream is never read past the mark, so its rest is not
// known: nothing is said of it.
//   ("SRC", mark at byte 300 of 1,048,576) -> "SRC: ended at the end-of-text mark
//   (code 26) after 299 bytes; the mark and the 1,048,276 bytes after it not copied"
std::optional<std::string> endMarkNote(runtime::ScriptedHost& host, const std::string& source,
                                       const CopyState& copied) {
  if (copied.workText.text() != std::string_view(&runtime::kEndMark, 1)) return std::nullopt;
  if (source == runtime::kStandardStream) return std::nullopt;
  const runtime::platform::PathFacts facts = host.paths().factsOf(source);
  const auto position = static_cast<std::uint64_t>(copied.position);
  if (!facts.exists() || facts.kind != runtime::platform::PathFacts::Kind::File ||
      facts.size <= position) {
    return std::nullopt;
  }
  const auto count = [](std::uint64_t bytes) {
    return runtime::groupedCount(static_cast<long long>(bytes)) + (bytes == 1 ? " byte" : " bytes");
  };
  return runtime::shownName(source) + ": ended at the end-of-text mark (code 26) after " +
         count(position - 1) + "; the mark and the " + count(facts.size - position) +
         " after it not copied";
}

}  // namespace

std::variant<BatchRequest, BatchRefusal> requestOf(const runtime::Arguments& arguments,
                                                   const std::string& invokedName) {
  const auto refuse = [&](const std::string& why) { return runtime::refusalOf(invokedName, why); };
  BatchRequest request;
  for (const runtime::Arguments::Option& given : arguments.options) {
    if (given.name == kRecordsOption) request.records = true;
    for (const OptionAnswer& option : kAnswers) {
      if (option.name == given.name) request.options.*option.answer = true;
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
  if (arguments.operands.size() != 2) return refuse("needs SOURCE and OUTPUT");
  request.source = arguments.operands[0];
  request.output = arguments.operands[1];
  return request;
}

std::variant<BatchRequest, BatchRefusal> readBatchArguments(
    const std::vector<std::string>& arguments, const std::string& invokedName) {
  return runtime::readRequest<BatchRequest>(arguments, kBatchOptions, invokedName, requestOf);
}

int runBatch(const runtime::Arguments& arguments, const std::string& invokedName) {
  const auto read = requestOf(arguments, invokedName);
  const BatchRequest* asked = runtime::requestOrRefused(read);
  if (asked == nullptr) return runtime::kUsageStatus;
  const BatchRequest& request = *asked;
  runtime::ScriptedHost host(invokedName);
  if (host.sameFile(request.source, request.output)) {
    host.say(isTheSource(request.output));
    return 1;
  }
  const std::string sources[] = {request.source};
  const std::string outputs[] = {request.output};
  runtime::CallFiles callFiles(host.paths(), sources, outputs);
  runtime::JobFiles files;
  files.input = request.source;
  files.output = request.output;
  files.callFiles = &callFiles;
  files.rules.output =
      request.records ? runtime::FileRules::Output::Records : runtime::FileRules::Output::Plain;
  CopyState copied;
  const runtime::JobOutcome end =
      host.run(files, [&](runtime::System& system) { copied = copyFiles(system, request); });
  if (end.signal != 0) return 128 + end.signal;
  if (end.failure) {
    host.say(*end.failure);
    return 1;
  }
  if (!request.records) {
    if (const std::optional<std::string> note = endMarkNote(host, request.source, copied)) {
      host.say(*note);
    }
  }
  return 0;
}

}  // namespace filter
