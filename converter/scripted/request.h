// What the arguments of a scripted conversion ask for: the format, the
// outputs, the options, the FILEs, read by the usual rules (getopt_long's).
// The command line itself is described once, in kUsage (command_line.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/command_line.h"
#include "runtime/files/files.h"

namespace converter {

enum class OutputFormat { Dif, Csv, Xlsx, Sqlite };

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
  bool list = false;                     // --list: what the FILEs hold, no output
  bool history = false;                  // --history: one series per symbol (always for sqlite)
  bool keepExisting = false;             // --keep-existing: a database's days stay
  std::vector<std::string> files;
};

// Arguments that are no request: the line to show on standard error (with its
// line end) and status 2. An option the converter does not know gets the
// one refusal line (runtime/command_line.h).
using BatchRefusal = runtime::ArgumentRefusal;

// The options of a scripted conversion.
inline constexpr runtime::OptionRule kBatchOptionList[] = {
    {"format", 0, true},         {"output", 'o', true}, {"output-dir", 0, true},
    {"records", 0, false},       {"quiet", 'q', false}, {"symbol", 0, false, true},
    {"dates", 0, true},          {"jobs", 'j', true},   {"recursive", 'r', false},
    {"strict", 0, false},        {"list", 0, false},    {"history", 0, false},
    {"keep-existing", 0, false},
};

// The most FILEs converted at once, whatever --jobs says.
inline constexpr int kMostJobs = 16;
// The bytes of a FILE that keep one worker as busy as the calling thread,
// for a DIF or CSV output. The calling thread names every output in turn,
// which takes about as long whatever the FILE (on ext4, 20 us for a name
// in a folder of 20,000), while a worker's conversion grows with the
// FILE's bytes; more workers than keep up with the naming only contend
// with it for the folder. Measured on 15 processors, the fastest counts:
// 2 to 4 alike for captures of 4 kB (the example's size), 16 slower by
// 2-4%; 3 for 12 kB (about 240 days), 5 for 25 kB, 8 or more for 51 kB
// (1,000 days).
inline constexpr std::uint64_t kBytesAJob = 6 * 1024;
// The fewest DIF or CSV jobs by default (where the processors allow).
inline constexpr int kFewestDefaultJobs = 4;
inline constexpr std::span<const runtime::OptionRule> kBatchOptions = kBatchOptionList;

// FILEs converted at once without --jobs, for FILEs of bytesAFile bytes on
// average, on the processors the process may run on; at most kMostJobs.
// A workbook is its processor's work (its zip: 5 ms for 1,000 days) and
// takes them all; a DIF or CSV file one job for the calling thread and one
// for each kBytesAJob of the FILE, at least kFewestDefaultJobs.
//   defaultJobs(Xlsx, 15, 4 kB)  -> 15     defaultJobs(Xlsx, 32, 4 kB)  -> 16
//   defaultJobs(Dif, 15, 4 kB)   -> 4      defaultJobs(Csv, 15, 25 kB)  -> 6
//   defaultJobs(Dif, 15, 51 kB)  -> 10     defaultJobs(Dif, 4, 51 kB)   -> 4
//   defaultJobs(Dif, 2, 4 kB)    -> 2      defaultJobs(Dif, 1, 51 kB)   -> 1
int defaultJobs(OutputFormat format, int processors, std::uint64_t bytesAFile);

// The FILEs a call takes at once, of those `asked` (--jobs, or the
// default): one for a single FILE, never more than kMostJobs or the FILEs.
//   jobsFor(8, 3) -> 3     jobsFor(40, 100) -> 16     jobsFor(4, 1) -> 1
int jobsFor(int asked, std::size_t files);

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
