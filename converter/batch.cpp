#include "converter/batch.h"

#include <map>
#include <utility>

#include "converter/csv_output.h"
#include "converter/dif_columns.h"
#include "converter/dif_writer.h"
#include "converter/quote_rows.h"
#include "converter/quote_table.h"
#include "runtime/command_line.h"
#include "runtime/files/files.h"
#include "runtime/scripted/scripted_host.h"
#include "runtime/system.h"

namespace converter {
namespace {

namespace fs = std::filesystem;
using runtime::kStandardStream;

// The quote file and the output, open together while a CSV file is written
// row by row.
constexpr int kInputFile = 1;
constexpr int kOutputFile = 2;

// A long file is read with the keyboard polled every so many lines, as the
// dialogue's prints would: an interrupt ends it there.
constexpr int kLinesBetweenPolls = 4096;

const std::string kTextMarkerText(1, kTextMarker);

std::string countOf(long count, std::string_view one, std::string_view many) {
  return groupedCount(count) + " " + std::string(count == 1 ? one : many);
}

std::string countOfLines(long count) {
  return countOf(count, "line", "lines");
}

// What one file came to.
struct Converted {
  int lineCount = 0;
  long dataRows = 0;   // the rows of trading days (see difOf)
  int leftOut = 0;     // CSV: lines after the header lines that are no data line
  int firstDated = 0;  // the first of them that began as a data line does, or 0
  bool linesNotRead = false;
};

class PollingProgress : public ConversionProgress {
 public:
  explicit PollingProgress(runtime::Console& console) : console_(console) {}
  void lineRead(int number) override {
    if (number % kLinesBetweenPolls == 0) console_.pollKey();
  }

 private:
  runtime::Console& console_;
};

// One quote file, INPUT, read whole by the rules and written as OUTPUT.
Converted convertOne(runtime::System& system, const BatchRequest& request) {
  runtime::Files& files = system.files();
  system.where("while converting the quote file");
  files.openFile(kInputFile, runtime::kJobInput, runtime::FileMode::Input);
  const LineSource source{[&] { return files.readLine(kInputFile); },
                          [&] { return files.atEnd(kInputFile); }};
  const ConversionRules rules{.lineCapacity = request.records ? kDialogueLineCapacity : kWholeFile,
                              .textMarker = kTextMarkerText};
  PollingProgress progress(system.console());

  Converted converted;
  // The CSV row of a row, counting the data rows and the lines left out.
  const auto csvOf = [&](int number, const Row& row) -> std::optional<std::string> {
    if (number <= kHeaderLineCount) return std::nullopt;
    std::optional<std::string> line = csvRow(row);
    if (line) {
      ++converted.dataRows;
    } else {
      ++converted.leftOut;
      if (converted.firstDated == 0 && beginsAsDataLine(row)) converted.firstDated = number;
    }
    return line;
  };
  // A DIF file holds every line as it stands: its data rows are the lines
  // after the header lines that begin as a data line does, or are one.
  const auto difOf = [&](int number, const Row& row) {
    if (number > kHeaderLineCount && (beginsAsDataLine(row) || csvRow(row))) ++converted.dataRows;
  };

  ConversionEnd end;
  if (request.format == OutputFormat::Csv) {
    files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
    files.writeText(kOutputFile, kCsvHeader, runtime::LineEnd::Yes);
    end = readQuoteRows(
        source, rules,
        [&](int number, const Row& row) {
          if (const auto line = csvOf(number, row)) {
            files.writeText(kOutputFile, *line, runtime::LineEnd::Yes);
          }
        },
        &progress);
    files.closeFile(kInputFile);
    files.closeFile(kOutputFile);
  } else {
    DifColumns columns;
    end = readQuoteRows(
        source, rules,
        [&](int number, const Row& row) {
          difOf(number, row);
          columns.add(row);
        },
        &progress);
    files.closeFile(kInputFile);
    system.where("while writing the DIF file");
    files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
    forEachDifLine(columns, [&](std::string_view line) {
      files.writeText(kOutputFile, line, runtime::LineEnd::Yes);
    });
    files.closeFile(kOutputFile);
  }
  converted.lineCount = end.lineCount;
  converted.linesNotRead = end.linesNotRead;
  return converted;
}

std::string reportText(const std::string& file, const Converted& converted, const fs::path& output,
                       OutputFormat format) {
  std::string text = file + ": " + countOfLines(converted.lineCount) + " -> " + output.string();
  if (format == OutputFormat::Csv) {
    text += ", " + countOfLines(converted.leftOut) + " left out";
    if (converted.firstDated != 0) {
      text += " (first: line " + std::to_string(converted.firstDated) + ")";
    }
  }
  return text;
}

// Paths as the host resolves them: absolute, links followed as far as the
// path exists, "." and ".." gone, so that two spellings of one output
// resolve alike. The folders are resolved once each (a call converts many
// files of one folder).
class ResolvedPaths {
 public:
  fs::path of(const fs::path& path) {
    std::error_code failure;
    if (fs::is_symlink(path, failure)) return resolved(path);
    const fs::path parent = fs::absolute(path, failure).parent_path();
    auto [folder, added] = folders_.try_emplace(parent);
    if (added) folder->second = resolved(parent);
    return folder->second / path.filename();
  }

 private:
  static fs::path resolved(const fs::path& path) {
    std::error_code failure;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, failure), failure);
    return failure ? fs::absolute(path, failure).lexically_normal() : resolved;
  }

  std::map<fs::path, fs::path> folders_;
};

}  // namespace

std::string groupedCount(long count) {
  std::string digits = std::to_string(count < 0 ? -count : count);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return count < 0 ? "-" + digits : digits;
}

std::variant<BatchRequest, BatchRefusal> requestOf(const runtime::ReadWords& words,
                                                   const std::string& invokedName) {
  const auto refuse = [&](const std::string& why) { return runtime::refusalOf(invokedName, why); };
  BatchRequest request;
  for (const runtime::ReadWords::Option& option : words.options) {
    if (option.name == "format") {
      if (option.value == "dif") {
        request.format = OutputFormat::Dif;
      } else if (option.value == "csv") {
        request.format = OutputFormat::Csv;
      } else {
        return refuse("--format takes dif or csv, not " + option.value);
      }
    } else if (option.name == "output") {
      request.output = option.value;
    } else if (option.name == "output-dir") {
      request.outputDir = option.value;
    } else if (option.name == "records") {
      request.records = true;
    } else if (option.name == "quiet") {
      request.quiet = true;
    }
  }
  request.files = words.operands;
  if (request.files.empty()) return refuse("no FILE to convert");
  if (request.output && request.outputDir) {
    return refuse("-o and --output-dir name one output two ways");
  }
  if (request.output && request.files.size() > 1) return refuse("-o names the output of one FILE");
  if (request.records && request.format == OutputFormat::Csv) {
    return refuse("--records is for DIF files; a CSV file has no records");
  }
  return request;
}

std::variant<BatchRequest, BatchRefusal> readBatchWords(const std::vector<std::string>& words,
                                                        const std::string& invokedName) {
  auto read = runtime::readWords(words, kBatchOptions, invokedName);
  if (auto* refusal = std::get_if<runtime::WordsRefusal>(&read)) return std::move(*refusal);
  return requestOf(std::get<runtime::ReadWords>(read), invokedName);
}

fs::path defaultOutputPath(const std::string& file, OutputFormat format,
                           const std::optional<std::string>& folder) {
  if (file == kStandardStream) return std::string(kStandardStream);
  fs::path output(file);
  output.replace_extension(format == OutputFormat::Dif ? ".DIF" : ".csv");
  if (folder) return fs::path(*folder) / output.filename();
  return output;
}

int runBatch(const runtime::ReadWords& words, const std::string& invokedName) {
  const auto read = requestOf(words, invokedName);
  if (const auto* refusal = std::get_if<BatchRefusal>(&read)) {
    runtime::printError(refusal->line);
    return runtime::kUsageStatus;
  }
  const BatchRequest& request = std::get<BatchRequest>(read);
  const runtime::FileRules rules =
      request.records ? runtime::FileRules{}
                      : runtime::FileRules{.output = runtime::FileRules::Output::Plain,
                                           .lineEnds = runtime::FileRules::LineEnds::Any};

  runtime::ScriptedHost host(invokedName);
  // The outputs written so far, by the path they have once links and "."
  // and ".." are resolved, each with its FILE: in one call an output is
  // written once.
  std::map<fs::path, std::string> written;
  ResolvedPaths resolvedPaths;
  long rows = 0;
  int failed = 0;
  for (const std::string& file : request.files) {
    const fs::path output = request.output
                                ? fs::path(*request.output)
                                : defaultOutputPath(file, request.format, request.outputDir);
    const auto fail = [&](const std::string& text) {
      host.say(text);
      ++failed;
    };
    if (runtime::sameHostFile(file, output)) {
      fail(file + ": " + output.string() + " is the quote file itself");
      continue;
    }
    const fs::path resolved = resolvedPaths.of(output);
    if (const auto earlier = written.find(resolved); earlier != written.end()) {
      fail(file + ": " + output.string() + " is already written, from " + earlier->second);
      continue;
    }

    Converted converted;
    const runtime::JobEnd end =
        host.run({.input = file, .output = output, .rules = rules}, [&](runtime::System& system) {
          converted = convertOne(system, request);
          if (converted.dataRows == 0) throw runtime::JobFailure{file + ": no data line"};
          if (converted.linesNotRead) {
            throw runtime::JobFailure{file + ": " + countOfLines(converted.lineCount) + " -> " +
                                          output.string() + "; lines after " +
                                          std::to_string(converted.lineCount) + " not read",
                                      true};
          }
        });
    if (end.signal != 0) return 128 + end.signal;
    const bool inPlace = !end.failure || converted.linesNotRead;
    if (inPlace) {
      rows += converted.dataRows;
      if (output != kStandardStream) written.emplace(resolved, file);
    }
    if (end.failure) {
      fail(*end.failure);
    } else if (!request.quiet) {
      host.say(reportText(file, converted, output, request.format));
    }
  }
  if (request.files.size() > 1) {
    host.say(countOf(static_cast<long>(request.files.size()), "file", "files") + ", " +
             countOf(rows, "row", "rows") + ", " + groupedCount(failed) + " failed");
  }
  return failed != 0 ? 1 : 0;
}

}  // namespace converter
