#include "converter/batch.h"

#include <memory>

#include "converter/conversion.h"
#include "converter/csv_output.h"
#include "converter/dif_output.h"
#include "converter/program.h"
#include "converter/screens.h"
#include "runtime/command_line.h"
#include "runtime/errors/errors.h"
#include "runtime/platform/posix/path_folders.h"
#include "runtime/program.h"

namespace converter {
namespace {

using runtime::platform::kStandardStream;

std::string countOfLines(int count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines");
}

// What one file came to: the line count and, for CSV, the lines left out.
struct Converted {
  int lineCount = 0;
  int leftOut = 0;
};

// One quote file through the dialogue's steps: the start-up settings, the
// load of INPUT and the line conversion (their screens drawn where nobody
// sees them), then the DIF writer on OUTPUT, or the CSV text written there
// as it is (a CSV file has no end mark and no records).
Converted convertOne(runtime::System& system, runtime::platform::Folders& folders,
                     const std::string& file, OutputFormat format) {
  auto program = std::make_unique<Program>(Program{system, {}, {}});
  startup(*program);
  ConversionState& conversion = program->conversion;
  conversion.typedName = file;
  conversion.inputPath = runtime::platform::kInputName;
  runConversion(*program);

  Converted converted{conversion.lineCount, 0};
  if (format == OutputFormat::Dif) {
    conversion.outputName = runtime::platform::kOutputName;
    writeDifFile(*program);
    return converted;
  }
  system.where("while writing the CSV file");
  const CsvText csv = csvText(conversion.table);
  converted.leftOut = csv.leftOut;
  auto output = folders.openFile(runtime::platform::kNoDrive, runtime::platform::kOutputName,
                                 runtime::platform::OpenMode::Replace);
  output->writeAt(0, csv.text);
  output->close();
  return converted;
}

std::string reportLine(const std::string& file, const Converted& converted,
                       const std::filesystem::path& output, OutputFormat format) {
  std::string line = file + ": " + countOfLines(converted.lineCount) + " -> " + output.string();
  if (format == OutputFormat::Csv) line += ", " + countOfLines(converted.leftOut) + " left out";
  return line + "\n";
}

}  // namespace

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
    }
  }
  request.files = words.operands;
  if (request.files.empty()) return refuse("no FILE to convert");
  if (request.output && request.files.size() > 1) return refuse("-o names the output of one FILE");
  return request;
}

std::variant<BatchRequest, BatchRefusal> readBatchWords(const std::vector<std::string>& words,
                                                        const std::string& invokedName) {
  auto read = runtime::readWords(words, kBatchOptions, invokedName);
  if (auto* refusal = std::get_if<runtime::WordsRefusal>(&read)) return std::move(*refusal);
  return requestOf(std::get<runtime::ReadWords>(read), invokedName);
}

std::filesystem::path defaultOutputPath(const std::string& file, OutputFormat format) {
  if (file == kStandardStream) return std::string(kStandardStream);
  std::filesystem::path output(file);
  output.replace_extension(format == OutputFormat::Dif ? ".DIF" : ".csv");
  return output;
}

int runBatch(const runtime::ReadWords& words, const std::string& invokedName) {
  const auto read = requestOf(words, invokedName);
  if (const auto* refusal = std::get_if<BatchRefusal>(&read)) {
    runtime::printError(refusal->line);
    return runtime::kUsageStatus;
  }
  const BatchRequest& request = std::get<BatchRequest>(read);

  runtime::CommandLineHost host;
  bool anyFailed = false;
  for (const std::string& file : request.files) {
    const std::filesystem::path output = request.output ? std::filesystem::path(*request.output)
                                                        : defaultOutputPath(file, request.format);
    if (runtime::platform::sameHostFile(file, output)) {
      runtime::printError(file + ": " + output.string() + " is the quote file itself\n");
      anyFailed = true;
      continue;
    }
    runtime::platform::PathFolders folders(file, output);
    try {
      Converted converted;
      host.run(folders, [&](runtime::System& system) {
        converted = convertOne(system, folders, file, request.format);
      });
      // A signal that came while the file was written: the output is not
      // put in place, however far it got.
      if (const int signal = host.pendingSignal(); signal != 0) return 128 + signal;
      folders.commit();
      runtime::printError(reportLine(file, converted, output, request.format));
    } catch (const runtime::Error& error) {
      folders.discard();
      runtime::printError(file + ": " + std::string(runtime::errorMessage(error.code())) + "\n");
      anyFailed = true;
    } catch (const runtime::Interrupted& interrupted) {
      return 128 + interrupted.signal;
    }
  }
  return anyFailed ? 1 : 0;
}

}  // namespace converter
