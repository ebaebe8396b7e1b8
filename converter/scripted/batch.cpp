#include "converter/scripted/batch.h"

#include "converter/scripted/each_file.h"
#include "converter/scripted/history_run.h"
#include "converter/scripted/listing.h"
#include "converter/scripted/merged_table.h"
#include "converter/scripted/request.h"
#include "converter/writers/xlsx_library.h"
#include "runtime/platform/standard_output.h"
#include "runtime/scripted/scripted_host.h"

namespace converter {
namespace {

// A workbook's bytes are no text for a person to read: never written to a
// terminal, as compressors refuse to write there.
constexpr std::string_view kNoWorkbookOnATerminal =
    "a workbook is not written to a terminal; name an output with -o, or redirect standard "
    "output";

// Whether the request writes a workbook to a terminal: standard output ("-o
// -", or a FILE "-" of its own), or an output that names one.
bool workbookToATerminal(const runtime::ScriptedHost& host, const BatchRequest& request) {
  if (request.format != OutputFormat::Xlsx) return false;
  if (request.output) return host.paths().namesTerminal(*request.output);
  for (const std::string& file : request.files) {
    if (file == runtime::kStandardStream) return host.paths().namesTerminal(file);
  }
  return false;
}

}  // namespace

int runBatch(const runtime::Arguments& arguments, const std::string& invokedName) {
  const auto read = requestOf(arguments, invokedName);
  const BatchRequest* asked = runtime::requestOrRefused(read);
  if (asked == nullptr) return runtime::kUsageStatus;
  // A progress line where standard error is a terminal and the report is
  // not to be quiet; the report lines scroll above it.
  RunProgress progress(runtime::printError,
                       asked->quiet ? std::nullopt : runtime::platform::standardErrorColumns());
  runtime::ScriptedHost host(invokedName, runtime::platform::hostPaths(),
                             [&](std::string_view line) { progress.say(line); });
  const int status = runRequest(host, *asked, &progress);
  progress.finish();
  return status;
}

int runRequest(runtime::ScriptedHost& host, const BatchRequest& request, RunProgress* progress) {
  const runtime::FileRules rules = fileRulesOf(request);
  if (workbookToATerminal(host, request)) {
    host.say(kNoWorkbookOnATerminal);
    return runtime::kUsageStatus;
  }
  // Without the library no FILE can become a workbook: one line says why.
  if (std::string why; request.format == OutputFormat::Xlsx && xlsxLibrary(&why) == nullptr) {
    host.say("cannot write XLSX workbooks: " + why);
    return 1;
  }
  if (request.list) return runListing(host, request, rules, progress);
  if (request.history) return runHistory(host, request, rules, progress);
  // With -r, -o names one table, however many files the walk finds.
  if (request.output && (request.files.size() > 1 || request.recursive)) {
    return runMerged(host, request, rules, progress);
  }
  return runEach(host, request, rules, progress);
}

}  // namespace converter
