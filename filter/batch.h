// The filter's second way in: one copy named on the command line, with the
// answers given as options and no screen, by the dialogue's own copy loop.
// What the command line takes and what it does is told once, in kUsage
// (filter/command_line.cpp); the manual page and the README tell it again
// for people. The two files are opened through the scripted host
// (runtime/scripted/scripted_host.h): the source once, by record of 1 byte
// as the dialogue opens it, the output sequential, committed only when the
// copy ends well (or, with --records, at the position limit, as the
// dialogue keeps it).
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "filter/filter_options.h"
#include "runtime/command_line.h"

namespace filter {

struct BatchRequest {
  FilterOptions options;
  bool records = false;  // --records: the dialogue's bytes
  std::string source;
  std::string output;
};

// Arguments that are no request: the line for standard error, and status 2.
using BatchRefusal = runtime::ArgumentRefusal;

inline constexpr std::string_view kRecordsOption = "records";

// The options of a scripted copy: one for each question but the echo, and
// the form of the output.
inline constexpr runtime::OptionRule kBatchOptionList[] = {
    {"drop-controls"}, {"upper"},         {"fold-high"},    {"truncate-high"},
    {"expand-cr"},     {"compress-crlf"}, {kRecordsOption},
};
inline constexpr std::span<const runtime::OptionRule> kBatchOptions = kBatchOptionList;

// The request the arguments make, once read by the usual rules.
std::variant<BatchRequest, BatchRefusal> requestOf(const runtime::Arguments& arguments,
                                                   const std::string& invokedName);

// Reads the arguments (never empty, never --help or --version) and makes the
// request: readArguments with kBatchOptions, then requestOf. "--" ends the
// options; "-" is a file.
//   {"--upper", "in", "out"}                  -> {toUpper, "in", "out"}
//   {"--fold-high", "--truncate-high", "a", "b"}
//     -> refusal "filter: --fold-high and --truncate-high exclude each other\n"
std::variant<BatchRequest, BatchRefusal> readBatchArguments(
    const std::vector<std::string>& arguments, const std::string& invokedName);

// The whole run, from the arguments to the exit status (runtime::ArgumentsBody).
int runBatch(const runtime::Arguments& arguments, const std::string& invokedName);

}  // namespace filter
