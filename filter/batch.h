// The filter's second way in: one copy named on the command line, with the
// answers given as options and no screen, by the dialogue's own copy loop.
//
//   tallyverse-filter [--drop-controls] [--upper] [--fold-high | --truncate-high]
//                     [--expand-cr | --compress-crlf] [--records] SOURCE OUTPUT
//
// The options are the answers to the questions (display is off): each one
// given is a yes, each one left out a no. SOURCE and OUTPUT are host paths,
// or "-" for standard input and standard output, opened through the scripted
// host (runtime/scripted/scripted_host.h): the source once, by record of 1
// byte as the dialogue opens it, the output sequential, put in place only
// when the copy ends well.
//
// By default the copy is plain, as a script expects of a filter: from the
// first byte to the source's first code 26 or its physical end, whichever
// comes first, writing exactly the translated bytes (the code 26 that ends
// it is the source's end mark and is not written; no end mark is added, no
// record padding), with no position limit, streamed whatever the size. So
// with --upper, on text with no code 26, it is `tr a-z A-Z`.
//
// --records writes the dialogue's output byte for byte instead: code 0 read
// past the source's end, the 128-byte records and the end mark, and the
// position limit, which ends the copy at byte 32767 with
// "SOURCE: Illegal function call while copying" and status 1, the output
// kept with what was copied, as the dialogue keeps it.
//
// Exit status: 0 after the copy ended; 1 when it failed, with one line on
// standard error that starts with the program's name, and no output left
// behind (but at the position limit); 2 for words it does not take (an
// unknown option, two answers the dialogue never gives together, not two
// files); 128 + signal when interrupted (no output left behind).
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

// Words that are no request: the line for standard error, and status 2.
using BatchRefusal = runtime::WordsRefusal;

inline constexpr std::string_view kRecordsOption = "records";

// The options of a scripted copy: one for each question but the echo, and
// the form of the output.
inline constexpr runtime::OptionSpec kBatchOptionList[] = {
    {"drop-controls"}, {"upper"},         {"fold-high"},    {"truncate-high"},
    {"expand-cr"},     {"compress-crlf"}, {kRecordsOption},
};
inline constexpr std::span<const runtime::OptionSpec> kBatchOptions = kBatchOptionList;

// The request the words make, once read by the usual rules.
std::variant<BatchRequest, BatchRefusal> requestOf(const runtime::ReadWords& words,
                                                   const std::string& invokedName);

// Reads the words (never empty, never --help or --version) and makes the
// request: readWords with kBatchOptions, then requestOf. "--" ends the
// options; "-" is a file.
//   {"--upper", "in", "out"}                  -> {toUpper, "in", "out"}
//   {"--fold-high", "--truncate-high", "a", "b"}
//     -> refusal "filter: --fold-high and --truncate-high exclude each other\n"
std::variant<BatchRequest, BatchRefusal> readBatchWords(const std::vector<std::string>& words,
                                                        const std::string& invokedName);

// The whole run, from the words to the exit status (runtime::WordsBody).
int runBatch(const runtime::ReadWords& words, const std::string& invokedName);

}  // namespace filter
