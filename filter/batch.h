// The filter's second way in: one copy named on the command line, with the
// answers given as options and no screen, by the dialogue's own copy loop.
//
//   filter [--drop-controls] [--upper] [--fold-high | --truncate-high]
//          [--expand-cr | --compress-crlf] SOURCE OUTPUT
//
// The options are the answers to the questions (display is off): each one
// given is a yes, each one left out a no. SOURCE and OUTPUT are host paths,
// or "-" for standard input and standard output. The two files are opened as
// the dialogue opens them (the source by record of 1 byte, the output for
// sequential output) on a system whose one folder holds the source as INPUT
// and a temporary file beside OUTPUT as OUTPUT
// (platform/posix/path_folders.h); copyOpenFiles then runs the dialogue's
// copy, so the output is the dialogue's byte for byte. The temporary file is
// renamed onto OUTPUT when the copy has ended and the output is closed.
//
// Exit status: 0 after the copy ended at a code 26; 1 when it failed, with
// the dialogue's message on standard error ("filter: File not found while
// looking for the source file") and no output left behind, except at the
// position limit, where, as in the dialogue, the output keeps what was
// copied ("filter: Illegal function call while copying"); 2 for words it does
// not take (an unknown option, two answers the dialogue never gives
// together, not two files); 128 + signal when interrupted.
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
  std::string source;
  std::string output;
};

// Words that are no request: the line for standard error, and status 2.
using BatchRefusal = runtime::WordsRefusal;

// The options of a scripted copy: one for each question but the echo.
inline constexpr runtime::OptionSpec kBatchOptionList[] = {
    {"drop-controls"}, {"upper"},     {"fold-high"},
    {"truncate-high"}, {"expand-cr"}, {"compress-crlf"},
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
