// The converter's second way in: quote files named on the command line,
// converted with no screen and no questions, by the dialogue's own rules.
//
//   tallyverse [--format dif|csv|xlsx] [--records] [--symbol] [--dates=iso]
//              [-o OUTPUT | --output-dir DIR] [--quiet] [--jobs N] FILE...
//
// Each FILE (a host path, or "-" for standard input) is read whole, line by
// line (quote_rows.h), by the dialogue's loading and parsing rules, with the
// line ends of any system (CR LF, LF or a lone CR), and written as a plain
// file: its lines ended by CR LF and nothing after them. A CSV file is
// written row by row as the lines come; a DIF file, which needs the row
// count first, from rows kept aside (dif_columns.h); an XLSX workbook
// (xlsx_writer.h) takes the rows as they come and is written whole at the
// end. --symbol puts the capture's symbol (capture_symbol.h) in a first
// column of a CSV file or a workbook; --dates=iso writes a CSV file's valid
// dates as 1984-01-03 (quote_dates.h). --records reads and
// writes as the dialogue does instead, byte for byte: its line rule, its 250
// lines at most, its 128-byte records and end mark.
//
// The host of the run (runtime/scripted/scripted_host.h) gives the job the
// FILE as INPUT and a new file beside the output as OUTPUT, put in place
// only when the job ends well.
//
// The output is FILE with its extension replaced by .DIF (or .csv, .xlsx),
// in DIR with --output-dir; "-" (or -o -) is standard output; -o names it
// when there is one FILE. With several FILEs, -o and --format csv or xlsx
// write one table of them all: the CSV rows of every FILE in turn, each
// with its Symbol; or a workbook whose first sheet "All" holds every row
// with its symbol, then each capture's sheet and chart sheet. A FILE that
// fails adds nothing to the table, which is put in place with the rows of
// the others (status 1), unless no FILE gave a row or OUTPUT itself failed.
// In one call an output is written once. FILEs with an output each are
// converted several at once (--jobs, at most 16; by default four where the
// processors allow), what is seen and put in place coming in FILE order all the same;
// one at a time when a FILE or output is "-" or a FILE is an output of the
// call. One line per
// file goes to standard error (none for a file that went well with
// --quiet), and with more than one FILE a last line sums up:
//
//   tallyverse: QUOTES.TXT: 39 lines -> QUOTES.DIF
//   tallyverse: QUOTES.TXT: 39 lines -> QUOTES.csv, 2 lines left out (first: line 17)
//   tallyverse: IBM84.TXT: File not found
//   tallyverse: EMPTY.TXT: no data line
//   tallyverse: 3 files, 34 rows, 2 failed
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

enum class OutputFormat { Dif, Csv, Xlsx };

struct BatchRequest {
  OutputFormat format = OutputFormat::Dif;
  std::optional<std::string> output;     // -o
  std::optional<std::string> outputDir;  // --output-dir
  bool records = false;                  // --records: the dialogue's bytes
  bool quiet = false;                    // --quiet: no line for a file that went well
  bool symbolColumn = false;             // --symbol: a first column Symbol (CSV, XLSX)
  bool isoDates = false;                 // --dates=iso: CSV dates as 1984-01-03
  std::optional<int> jobs;               // --jobs: FILEs converted at once (1 or more)
  std::vector<std::string> files;
};

// Words that are no request: the line to show on standard error (with its
// line end) and status 2. An option the converter does not know gets the
// one refusal line (runtime/command_line.h).
using BatchRefusal = runtime::WordsRefusal;

// The options of a scripted conversion.
inline constexpr runtime::OptionSpec kBatchOptionList[] = {
    {"format", 0, true},   {"output", 'o', true}, {"output-dir", 0, true}, {"records", 0, false},
    {"quiet", 'q', false}, {"symbol", 0, false},  {"dates", 0, true},      {"jobs", 'j', true},
};

// The most FILEs converted at once, whatever --jobs says.
inline constexpr int kMostJobs = 16;
// FILEs converted at once without --jobs, where the processors allow. Small
// captures into one folder are mostly the file system's work (making,
// naming and writing each file), which four threads overlap with the
// conversions and with each other; more only contend for the folder.
// Workbooks, written out one at a time, gain from two.
inline constexpr int kDefaultJobs = 4;
inline constexpr std::span<const runtime::OptionSpec> kBatchOptions = kBatchOptionList;

// The request the words make, once read by the usual rules.
std::variant<BatchRequest, BatchRefusal> requestOf(const runtime::ReadWords& words,
                                                   const std::string& invokedName);

// Reads the words (never empty, never --help or --version) and makes the
// request: readWords with kBatchOptions, then requestOf. "--" ends the
// options; "-" is a FILE.
//   {"--format=csv", "a.txt"}      -> {Csv, nullopt, {"a.txt"}}
//   {"-o", "x.DIF", "a", "b"}      -> refusal: "tallyverse: -o names the output of one
//                                     FILE, or with --format csv or xlsx one table\n"
//   {"--format=csv", "-o", "x.csv", "a", "b"} -> {Csv, "x.csv", {"a", "b"}}: one table
//   {"--upper", "a"}               -> refusal: the refusal line
std::variant<BatchRequest, BatchRefusal> readBatchWords(const std::vector<std::string>& words,
                                                        const std::string& invokedName);

// The output of a FILE when -o does not name it: the extension replaced,
// in the folder when one is given.
//   ("data/QUOTES.TXT", Dif) -> "data/QUOTES.DIF";  ("ibm84", Csv) -> "ibm84.csv";  ("-", _) -> "-"
//   ("data/QUOTES.TXT", Dif, "out") -> "out/QUOTES.DIF"
std::string defaultOutputPath(const std::string& file, OutputFormat format,
                              const std::optional<std::string>& folder = std::nullopt);

// A count with its thousands grouped, as the summary line writes it.
//   2418 -> "2,418";  999 -> "999";  1234567 -> "1,234,567"
std::string groupedCount(long count);

// The whole run, from the words to the exit status (runtime::WordsBody).
int runBatch(const runtime::ReadWords& words, const std::string& invokedName);

}  // namespace converter
