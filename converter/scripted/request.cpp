/*
 * Turns a command line into a BatchRequest or a refusal that says why, and works out what follows
 * from a request: the number of jobs, the file rules and the output paths. readBatchArguments
 * passes the arguments and the option table to runtime::readRequest, with requestOf as the step
 * that judges them. requestOf first records every option and then checks the combinations, because
 * a clash can be seen only when all options are known. The checks run from the special modes to
 * the plain ones: --list, then a history, then ordinary conversions, and the first clash found is
 * the one told. The functions keep no state between calls.
 */
#include "converter/scripted/request.h"

#include <algorithm>
#include <string>

#include "converter/scripted/output_paths.h"
#include "runtime/scripted/scripted_host.h"

namespace converter {

using runtime::kStandardStream;
namespace {

// The value of --jobs: digits, 1 or more (a larger count than is ever used
// stands for the most).
//   "4" -> 4;  "0", "x", "-1", "" -> nothing
std::optional<int> jobCountOf(const std::string& value) {
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  // Leading zeros are skipped so that the number of digits left tells the size: "0004" is 4, and a
  // value of zeros alone is refused.
  const std::size_t first = value.find_first_not_of('0');
  if (first == std::string::npos) return std::nullopt;
  // Four digits or more mean at least 1000 and are taken as the most without being parsed, since
  // std::stoi throws on a number too long for an int. This relies on kMostJobs being no more than
  // 1000.
  if (value.size() - first > 3) return kMostJobs;
  return std::min(std::stoi(value.substr(first)), kMostJobs);
}

}  // namespace

std::variant<BatchRequest, BatchRefusal> requestOf(const runtime::Arguments& arguments,
                                                   const std::string& invokedName) {
  const auto refuse = [&](const std::string& why) { return runtime::refusalOf(invokedName, why); };
  BatchRequest request;
  // Kept besides request.isoDates, which cannot tell an option that was given from the default;
  // the checks below refuse --dates only where it was asked for.
  std::optional<std::string> datesAsked;  // --dates=VALUE, the last one given
  bool formatAsked = false;
  for (const runtime::Arguments::Option& option : arguments.options) {
    if (option.name == "format") {
      // In any case, as the extensions are written: CSV, Dif, xlsx.
      std::string name = option.value;
      // Lowers ASCII letters by hand, so the result does not depend on the locale. The refusal
      // below still quotes the value as typed.
      for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      if (name == "dif") {
        request.format = OutputFormat::Dif;
      } else if (name == "csv") {
        request.format = OutputFormat::Csv;
      } else if (name == "xlsx") {
        request.format = OutputFormat::Xlsx;
      } else if (name == "sqlite") {
        request.format = OutputFormat::Sqlite;
      } else {
        return refuse("--format takes dif, csv, xlsx or sqlite, not " + option.value);
      }
      // Tells a format that was asked for from the default one, which --list must accept.
      formatAsked = true;
    } else if (option.name == "symbol") {
      request.symbolColumn = true;
      // A bare --symbol asks for the column and leaves the name unset; "--symbol=" has a value, an
      // empty one, and is refused.
      if (option.valued) {
        if (option.value.empty()) return refuse("--symbol=NAME takes a name, not an empty one");
        request.symbol = option.value;
      }
    } else if (option.name == "dates") {
      if (option.value != "iso" && option.value != "text") {
        return refuse("--dates takes iso or text, not " + option.value);
      }
      request.isoDates = option.value == "iso";
      datesAsked = option.value;
    } else if (option.name == "strict") {
      request.strict = true;
    } else if (option.name == "output") {
      request.output = option.value;
    } else if (option.name == "output-dir") {
      request.outputDir = option.value;
    } else if (option.name == "records") {
      request.records = true;
    } else if (option.name == "recursive") {
      request.recursive = true;
    } else if (option.name == "list") {
      request.list = true;
    } else if (option.name == "history") {
      request.history = true;
    } else if (option.name == "keep-existing") {
      request.keepExisting = true;
    } else if (option.name == "quiet") {
      request.quiet = true;
    } else if (option.name == "jobs") {
      const std::optional<int> jobs = jobCountOf(option.value);
      if (!jobs) {
        return refuse("--jobs takes a number of FILEs at once, 1 or more, not " + option.value);
      }
      request.jobs = jobs;
    }
  }
  request.files = arguments.operands;
  if (request.files.empty()) return refuse("no FILE to convert");
  if (request.output && request.outputDir) {
    return refuse("-o and --output-dir name one output two ways");
  }
  if (request.list) {
    if (request.output || request.outputDir) {
      return refuse("--list writes no output: it lists on standard output");
    }
    if (formatAsked && request.format != OutputFormat::Csv) {
      return refuse("--list lists as text, or with --format csv as a CSV table");
    }
    if (request.history || request.records || request.keepExisting || datesAsked) {
      return refuse("--list takes none of --history, --records, --keep-existing, --dates");
    }
    // Returns before the rules about outputs, which do not concern a listing.
    return request;
  }
  // The database is a history of the FILEs.
  if (request.format == OutputFormat::Sqlite) request.history = true;
  if (request.keepExisting && request.format != OutputFormat::Sqlite) {
    return refuse("--keep-existing is for --format sqlite");
  }
  if (request.history) {
    if (request.format == OutputFormat::Dif) {
      return refuse("--history makes one table: give --format csv, xlsx or sqlite");
    }
    // With both -o and --output-dir already refused, this catches a history with no output name
    // and one given just a folder.
    if (!request.output || request.outputDir) {
      return refuse(request.format == OutputFormat::Sqlite
                        ? "--format sqlite writes one database: name it with -o"
                        : "--history writes one table: name it with -o");
    }
    // A CSV or XLSX history may name the standard stream; the database may not.
    if (request.format == OutputFormat::Sqlite && *request.output == runtime::kStandardStream) {
      return refuse("--format sqlite writes a database file, not standard output");
    }
    if (request.records) return refuse("--records is for DIF files");
    // --dates=iso asks for what a history does anyway and is let through; only text is refused.
    if (datesAsked && *datesAsked != "iso") {
      return refuse("--dates=" + *datesAsked +
                    " is for tables of captures; a history's dates are "
                    "ISO dates");
    }
    return request;
  }
  if (request.output && request.files.size() > 1 && request.format == OutputFormat::Dif) {
    return refuse("-o names the output of one FILE, or with --format csv or xlsx one table");
  }
  // One operand can stand for many files under -r, so the count of operands tested above does not
  // settle this case.
  if (request.output && request.recursive && request.format == OutputFormat::Dif) {
    return refuse("-o with -r names one table, with --format csv or xlsx");
  }
  // From here on the format is DIF, CSV or XLSX: SQLite set the history flag and has returned
  // above.
  if (request.records && request.format == OutputFormat::Csv) {
    return refuse("--records is for DIF files; a CSV file has no records");
  }
  if (request.records && request.format == OutputFormat::Xlsx) {
    return refuse("--records is for DIF files; a workbook has no records");
  }
  if (request.symbolColumn && request.format == OutputFormat::Dif) {
    return refuse("--symbol is for CSV and XLSX files");
  }
  if (datesAsked && request.format != OutputFormat::Csv) {
    const std::string option = "--dates=" + *datesAsked;
    return refuse(request.format == OutputFormat::Xlsx
                      ? option + " is for CSV files; a workbook's dates are dates"
                      : option + " is for CSV files");
  }
  return request;
}

// A workbook gets the most jobs at any size. For other formats the count grows with the size: a
// file of two and a half times kBytesAJob rounds up to 3, plus 1 makes 4, if the two limits allow
// it.
int defaultJobs(OutputFormat format, int processors, std::uint64_t bytesAFile) {
  const int most = std::clamp(processors, 1, kMostJobs);
  if (format == OutputFormat::Xlsx) return most;
  const std::uint64_t workers = (bytesAFile + kBytesAJob - 1) / kBytesAJob;
  // The upper limit is applied last, so it wins over kFewestDefaultJobs: with one processor the
  // answer is 1. The sum stays in 64 bits until it is known to fit an int.
  return static_cast<int>(std::min<std::uint64_t>(
      std::max<std::uint64_t>(1 + workers, kFewestDefaultJobs), static_cast<std::uint64_t>(most)));
}

int jobsFor(int asked, std::size_t files) {
  if (files <= 1) return 1;
  // The clamp comes before the cast, because a negative count would turn into a huge unsigned one.
  // Asking for 8 with 3 files gives 3, where kMostJobs allows that many.
  return static_cast<int>(
      std::min(static_cast<std::size_t>(std::clamp(asked, 1, kMostJobs)), files));
}

std::variant<BatchRequest, BatchRefusal> readBatchArguments(
    const std::vector<std::string>& arguments, const std::string& invokedName) {
  return runtime::readRequest<BatchRequest>(arguments, kBatchOptions, invokedName, requestOf);
}

runtime::FileRules fileRulesOf(const BatchRequest& request) {
  // Starts from the rules a JobFiles has by default, which --records keeps unchanged; other
  // requests replace the output and line-end rules.
  runtime::FileRules rules = runtime::JobFiles{}.rules;
  if (!request.records) {
    rules.output = runtime::FileRules::Output::Plain;
    rules.lineEnds = runtime::FileRules::LineEnds::Any;
  }
  return rules;
}

namespace {

std::string_view extensionOf(OutputFormat format) {
  switch (format) {
    case OutputFormat::Dif:
      return ".DIF";
    case OutputFormat::Csv:
      return ".csv";
    case OutputFormat::Xlsx:
      return ".xlsx";
    // Leaves the switch for the return below, which also gives the function a value on every path.
    // With no default label, a compiler can warn when a new format is not handled here.
    case OutputFormat::Sqlite:
      break;
  }
  return ".db";
}

}  // namespace

std::string defaultOutputPath(const std::string& file, OutputFormat format,
                              const std::optional<std::string>& folder) {
  // Standard input is answered by standard output, whatever the format, and even when a folder was
  // given.
  if (file == kStandardStream) return file;
  std::string output = withExtension(file, extensionOf(format));
  return folder ? inFolder(*folder, output) : output;
}

std::string mirroredOutputPath(std::string_view below, OutputFormat format,
                               const std::string& folder) {
  // The extension is set before the folder is joined, so a dot in the folder's name plays no part.
  // Unlike defaultOutputPath, this has no case for the standard stream.
  return joinedPath(folder, withExtension(below, extensionOf(format)));
}
}  // namespace converter
