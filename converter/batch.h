// The converter's second way in: quote files named on the command line,
// converted with no screen and no questions, by the dialogue's own steps.
//
//   tallyverse [--format dif|csv] [-o OUTPUT] FILE...
//
// Each FILE (a host path, or "-" for standard input) is loaded, parsed and
// written by the same loadQuoteFile, convertLines and writeDifFile that the
// dialogue runs, on a system whose one folder holds the FILE as INPUT and a
// temporary file beside the output as OUTPUT (platform/posix/path_folders.h);
// the DIF file is the dialogue's byte for byte. The temporary file is renamed
// onto the output once it is whole, so a failed or interrupted run leaves no
// partial output behind.
//
// The output is FILE with its extension replaced by .DIF (or .csv), "-" (or
// -o -) is standard output; -o names it when there is one FILE. One line per
// file goes to standard error:
//
//   QUOTES.TXT: 39 lines -> QUOTES.DIF
//   QUOTES.TXT: 39 lines -> QUOTES.csv, 1 line left out
//   IBM84.TXT: File not found
//
// Exit status: 0 when every file was converted, 1 when any failed (the
// others are still converted), 2 for words it does not take (nothing is
// converted), 128 + signal when interrupted.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "runtime/command_line.h"

namespace converter {

enum class OutputFormat { Dif, Csv };

struct BatchRequest {
  OutputFormat format = OutputFormat::Dif;
  std::optional<std::string> output;  // -o
  std::vector<std::string> files;
};

// Words that are no request: the line to show on standard error (with its
// line end) and status 2. An option the converter does not know gets the
// one refusal line (runtime/command_line.h).
using BatchRefusal = runtime::WordsRefusal;

// The options of a scripted conversion.
inline constexpr runtime::OptionSpec kBatchOptionList[] = {
    {"format", 0, true},
    {"output", 'o', true},
};
inline constexpr std::span<const runtime::OptionSpec> kBatchOptions = kBatchOptionList;

// The request the words make, once read by the usual rules.
std::variant<BatchRequest, BatchRefusal> requestOf(const runtime::ReadWords& words,
                                                   const std::string& invokedName);

// Reads the words (never empty, never --help or --version) and makes the
// request: readWords with kBatchOptions, then requestOf. "--" ends the
// options; "-" is a FILE.
//   {"--format", "csv", "a.txt"} -> {Csv, nullopt, {"a.txt"}}
//   {"-o", "x.DIF", "a", "b"}    -> refusal: "tallyverse: -o names the output of one FILE\n"
//   {"--upper", "a"}             -> refusal: the refusal line
std::variant<BatchRequest, BatchRefusal> readBatchWords(const std::vector<std::string>& words,
                                                        const std::string& invokedName);

// The output of a FILE when -o does not name it: the extension replaced.
//   ("data/QUOTES.TXT", Dif) -> "data/QUOTES.DIF";  ("ibm84", Csv) -> "ibm84.csv";  ("-", _) -> "-"
std::filesystem::path defaultOutputPath(const std::string& file, OutputFormat format);

// The whole run, from the words to the exit status (runtime::WordsBody).
int runBatch(const runtime::ReadWords& words, const std::string& invokedName);

}  // namespace converter
