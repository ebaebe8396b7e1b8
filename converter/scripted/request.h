// What the arguments of a scripted conversion ask for: the format, the
// outputs, the options, the FILEs, read by the usual rules (getopt_long's).
// The command line itself is described once, in kUsage (command_line.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/command_line.h"
#include "runtime/files/files.h"

namespace converter {

enum class OutputFormat { Dif, Csv, Xlsx };

struct BatchRequest {
  OutputFormat format = OutputFormat::Dif;
  std::optional<std::string> output;     // -o
  std::optional<std::string> outputDir;  // --output-dir
  bool records = false;                  // --records: the dialogue's bytes
  bool quiet = false;                    // --quiet: no line for a file that went well
  bool symbolColumn = false;             // --symbol: a first column Symbol (CSV, XLSX)
  std::optional<std::string> symbol;     // --symbol=NAME: every FILE's symbol
  bool isoDates = true;                  // CSV dates as 1984-01-03 (--dates=text: as captured)
  bool strict = false;                   // --strict: a capture with a line left out fails
  std::optional<int> jobs;               // --jobs: FILEs converted at once (1 or more)
  bool recursive = false;                // -r: a FILE that is a folder is walked
  std::vector<std::string> files;
};

// Arguments that are no request: the line to show on standard error (with its
// line end) and status 2. An option the converter does not know gets the
// one refusal line (runtime/command_line.h).
using BatchRefusal = runtime::ArgumentRefusal;

// The options of a scripted conversion.
inline constexpr runtime::OptionRule kBatchOptionList[] = {
    {"format", 0, true},   {"output", 'o', true}, {"output-dir", 0, true},
    {"records", 0, false}, {"quiet", 'q', false}, {"symbol", 0, false, true},
    {"dates", 0, true},    {"jobs", 'j', true},   {"recursive", 'r', false},
    {"strict", 0, false},
};

// The most FILEs converted at once, whatever --jobs says.
inline constexpr int kMostJobs = 16;
// FILEs converted at once without --jobs, where the processors allow. Small
// captures into one folder are mostly the file system's work: the workers
// make and write each file while the calling thread names them one after
// another. Two workers keep it busy on a fast disk, four on slower ones and
// larger captures; more only contend for the folder. Workbooks gain as much
// from two as from more.
inline constexpr int kDefaultJobs = 4;
inline constexpr std::span<const runtime::OptionRule> kBatchOptions = kBatchOptionList;

// The request the arguments make, once read by the usual rules.
std::variant<BatchRequest, BatchRefusal> requestOf(const runtime::Arguments& arguments,
                                                   const std::string& invokedName);

// Reads the arguments (never empty, never --help or --version) and makes the
// request: readArguments with kBatchOptions, then requestOf. "--" ends the
// options; "-" is a FILE.
//   {"--format=csv", "a.txt"}      -> {Csv, nullopt, {"a.txt"}}
//   {"-o", "x.DIF", "a", "b"}      -> refusal: "tallyverse: -o names the output of one
//                                     FILE, or with --format csv or xlsx one table\n"
//   {"--format=csv", "-o", "x.csv", "a", "b"} -> {Csv, "x.csv", {"a", "b"}}: one table
//   {"--upper", "a"}               -> refusal: the refusal line
std::variant<BatchRequest, BatchRefusal> readBatchArguments(
    const std::vector<std::string>& arguments, const std::string& invokedName);

// The file services' rules of the request's jobs: a job's own (its writes
// gathered), with plain output and any line end unless the dialogue's
// records are asked for.
runtime::FileRules fileRulesOf(const BatchRequest& request);

// The output of a FILE when -o does not name it: the extension replaced,
// in the folder when one is given.
//   ("data/QUOTES.TXT", Dif) -> "data/QUOTES.DIF";  ("ibm84", Csv) -> "ibm84.csv";  ("-", _) -> "-"
//   ("data/QUOTES.TXT", Dif, "out") -> "out/QUOTES.DIF"
std::string defaultOutputPath(const std::string& file, OutputFormat format,
                              const std::optional<std::string>& folder = std::nullopt);

// The output of a file a walk found, with --output-dir: its path below the
// folder walked, below the output folder, the extension replaced.
//   ("1984/IBM.TXT", Csv, "out") -> "out/1984/IBM.csv"
std::string mirroredOutputPath(std::string_view below, OutputFormat format,
                               const std::string& folder);

}  // namespace converter
