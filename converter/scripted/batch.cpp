#include "converter/scripted/batch.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "converter/capture/capture_symbol.h"
#include "converter/writers/csv_writer.h"
#include "converter/writers/dif_columns.h"
#include "converter/writers/dif_writer.h"
#include "converter/scripted/output_paths.h"
#include "converter/capture/quote_rows.h"
#include "converter/capture/quote_table.h"
#include "converter/writers/xlsx_library.h"
#include "converter/writers/xlsx_writer.h"
#include "runtime/command_line.h"
#include "runtime/files/files.h"
#include "runtime/scripted/folder_listings.h"
#include "converter/scripted/jobs_in_order.h"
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

// A workbook of at most so many captures is written in constant memory
// (xlsx_writer.h), one temporary file open per sheet; a larger merge keeps
// its rows in memory, clear of the process's limit of open files.
constexpr std::size_t kConstantMemoryCaptures = 500;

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
  long dataRows = 0;   // the rows of trading days (see readCapture)
  int leftOut = 0;     // CSV: lines after the header lines that are no data line
  int firstDated = 0;  // the first of them that began as a data line does, or 0
  bool linesNotRead = false;
  std::string symbol;  // the first word of line 1 (capture_symbol.h)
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

// Where the rows of a capture go: a CSV row (with its line end), or the
// cells of a row a workbook or a DIF file holds.
struct RowTaker {
  std::function<void(std::string_view line)> csvRow = nullptr;
  // XLSX: a row of a trading day, with the capture's symbol.
  std::function<void(const Row& row, std::string_view symbol)> dataRow = nullptr;
  DifColumns* difColumns = nullptr;  // DIF: every row, headers too
};

// INPUT's lines, each a view of the file services' bytes.
struct InputLines {
  runtime::Files& files;
  std::string_view readLine() { return files.readLineView(kInputFile); }
  bool atEnd() { return files.atEnd(kInputFile); }
};

// INPUT read whole by the rules, each row given to the taker as the format
// wants it, and counted. The rows of trading days are, for CSV, the lines
// after the header lines that are data lines (csvRow); for DIF and XLSX,
// which hold every cell as it stands, those that begin as a data line does
// too. The symbol is known from line 1 on, before any row of a trading day.
Converted readCapture(runtime::System& system, const BatchRequest& request, const RowTaker& take) {
  runtime::Files& files = system.files();
  system.where("while converting the quote file");
  files.openFile(kInputFile, runtime::kJobInput, runtime::FileMode::Input);
  InputLines source{files};
  const ConversionRules rules{.lineCapacity = request.records ? kDialogueLineCapacity : kWholeFile,
                              .textMarker = kTextMarkerText};
  const CsvColumns columns{.symbol = request.symbolColumn, .isoDates = request.isoDates};
  PollingProgress progress(system.console());

  Converted converted;
  // The cells as texts, for the rules that take a row of them; its strings
  // keep their room from row to row.
  Row row;
  const auto fillRow = [&](const RowView& cells) {
    for (std::size_t field = 0; field < row.size(); ++field) row[field] = cells[field];
  };
  const ConversionEnd end = readQuoteRowsOf(
      source, rules,
      [&](int number, const LineCells& lineCells) {
        const RowView& cells = lineCells.view();
        if (number == 1) converted.symbol = captureSymbol(cells[0]);
        if (take.difColumns) take.difColumns->add(cells);
        if (number <= kHeaderLineCount) return;
        if (take.csvRow) {
          fillRow(cells);
          if (const std::optional<std::string> line = csvRow(row, columns, converted.symbol)) {
            ++converted.dataRows;
            take.csvRow(*line);
          } else {
            ++converted.leftOut;
            if (converted.firstDated == 0 && beginsAsDataLine(row)) converted.firstDated = number;
          }
          return;
        }
        // Most rows of trading days are known by their first cell.
        bool counts = beginsAsDataLine(cells[0]);
        if (!counts) {
          fillRow(cells);
          counts = csvRow(row).has_value();
        }
        if (!counts) return;
        ++converted.dataRows;
        if (take.dataRow) {
          fillRow(cells);
          take.dataRow(row, converted.symbol);
        }
      },
      &progress);
  files.closeFile(kInputFile);
  converted.lineCount = end.lineCount;
  converted.linesNotRead = end.linesNotRead;
  return converted;
}

void addCells(XlsxWorkbook& book, const Row& cells) {
  book.addRow({cells[0], cells[1], cells[2], cells[3], cells[4]});
}

XlsxOptions workbookOptions(const BatchRequest& request, bool merged) {
  // A constant-memory workbook holds a temporary file open per sheet until
  // it is written: a merge of very many captures keeps its rows in memory
  // instead, far from the process's limit of open files.
  return {.symbolColumn = request.symbolColumn,
          .allSheet = merged,
          .constantMemory = !merged || request.files.size() <= kConstantMemoryCaptures};
}

// The whole bytes of a workbook (or any output made whole in memory) as
// OUTPUT.
void writeOutput(runtime::System& system, std::string_view bytes) {
  runtime::Files& files = system.files();
  files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
  files.writeText(kOutputFile, bytes);
  files.closeFile(kOutputFile);
}

// One quote file, INPUT, read whole by the rules and written as OUTPUT.
Converted convertOne(runtime::System& system, const BatchRequest& request) {
  runtime::Files& files = system.files();
  Converted converted;
  switch (request.format) {
    case OutputFormat::Csv: {
      files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
      files.writeText(kOutputFile, csvHeader({.symbol = request.symbolColumn}),
                      runtime::LineEnd::Yes);
      converted = readCapture(system, request, {.csvRow = [&](std::string_view line) {
                                files.writeText(kOutputFile, line, runtime::LineEnd::Yes);
                              }});
      files.closeFile(kOutputFile);
      break;
    }
    case OutputFormat::Xlsx: {
      // One capture: its rows go to the workbook as they are read (a
      // workbook of a file that fails is never written).
      XlsxWorkbook book(workbookOptions(request, false));
      bool begun = false;
      converted =
          readCapture(system, request, {.dataRow = [&](const Row& row, std::string_view symbol) {
                        if (!begun) book.beginCapture(symbol);
                        begun = true;
                        addCells(book, shownCells(row));
                      }});
      if (converted.dataRows == 0) break;
      system.where("while writing the workbook");
      writeOutput(system, book.finish());
      break;
    }
    case OutputFormat::Dif: {
      DifColumns columns;
      converted = readCapture(system, request, {.difColumns = &columns});
      system.where("while writing the DIF file");
      files.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
      writeDifBytes(columns, [&](std::string_view bytes) { files.writeText(kOutputFile, bytes); });
      files.closeFile(kOutputFile);
      break;
    }
  }
  return converted;
}

std::string reportText(const std::string& file, const Converted& converted,
                       const std::string& output, OutputFormat format) {
  std::string text = file + ": " + countOfLines(converted.lineCount) + " -> " + output;
  if (format == OutputFormat::Csv) {
    text += ", " + countOfLines(converted.leftOut) + " left out";
    if (converted.firstDated != 0) {
      text += " (first: line " + std::to_string(converted.firstDated) + ")";
    }
  }
  return text;
}

// Whether the output is the quote file: the same path, with no look at
// the host. The same file under another path, or through a link, is found
// where the output is opened, by the identity of the open input (the host
// refuses it as a file already open), and said the same way.
bool namesTheInput(const std::string& file, const std::string& output) {
  return file != kStandardStream && samePath(file, output);
}

std::string isTheInput(const std::string& file, const std::string& output) {
  return file + ": " + output + " is the quote file itself";
}

// The value of --jobs: digits, 1 or more (a larger count than is ever used
// stands for the most).
//   "4" -> 4;  "0", "x", "-1", "" -> nothing
std::optional<int> jobCountOf(const std::string& value) {
  if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const std::size_t first = value.find_first_not_of('0');
  if (first == std::string::npos) return std::nullopt;
  if (value.size() - first > 3) return kMostJobs;
  return std::min(std::stoi(value.substr(first)), kMostJobs);
}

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
      } else if (option.value == "xlsx") {
        request.format = OutputFormat::Xlsx;
      } else {
        return refuse("--format takes dif, csv or xlsx, not " + option.value);
      }
    } else if (option.name == "symbol") {
      request.symbolColumn = true;
    } else if (option.name == "dates") {
      if (option.value != "iso") return refuse("--dates takes iso, not " + option.value);
      request.isoDates = true;
    } else if (option.name == "output") {
      request.output = option.value;
    } else if (option.name == "output-dir") {
      request.outputDir = option.value;
    } else if (option.name == "records") {
      request.records = true;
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
  request.files = words.operands;
  if (request.files.empty()) return refuse("no FILE to convert");
  if (request.output && request.outputDir) {
    return refuse("-o and --output-dir name one output two ways");
  }
  if (request.output && request.files.size() > 1 && request.format == OutputFormat::Dif) {
    return refuse("-o names the output of one FILE, or with --format csv or xlsx one table");
  }
  if (request.records && request.format == OutputFormat::Csv) {
    return refuse("--records is for DIF files; a CSV file has no records");
  }
  if (request.records && request.format == OutputFormat::Xlsx) {
    return refuse("--records is for DIF files; a workbook has no records");
  }
  if (request.symbolColumn && request.format == OutputFormat::Dif) {
    return refuse("--symbol is for CSV and XLSX files");
  }
  if (request.isoDates && request.format != OutputFormat::Csv) {
    return refuse(request.format == OutputFormat::Xlsx
                      ? "--dates=iso is for CSV files; a workbook's dates are dates"
                      : "--dates=iso is for CSV files");
  }
  return request;
}

std::variant<BatchRequest, BatchRefusal> readBatchWords(const std::vector<std::string>& words,
                                                        const std::string& invokedName) {
  auto read = runtime::readWords(words, kBatchOptions, invokedName);
  if (auto* refusal = std::get_if<runtime::WordsRefusal>(&read)) return std::move(*refusal);
  return requestOf(std::get<runtime::ReadWords>(read), invokedName);
}

std::string defaultOutputPath(const std::string& file, OutputFormat format,
                              const std::optional<std::string>& folder) {
  if (file == kStandardStream) return file;
  std::string output = withExtension(file, format == OutputFormat::Dif   ? ".DIF"
                                           : format == OutputFormat::Csv ? ".csv"
                                                                         : ".xlsx");
  return folder ? inFolder(*folder, output) : output;
}

namespace {

// Several FILEs into one table (-o with --format csv or xlsx). One job
// writes OUTPUT; within it each FILE is read by a job of its own, which opens
// its INPUT and nothing else, and gives its rows to the table: CSV rows go to
// OUTPUT as they are read (a merge of any size runs in the memory of a row),
// while a workbook, which cannot take a sheet back, takes a capture's rows
// once its whole file has been read, so that a file that fails adds nothing.
// The table is put in place when any FILE gave it rows, with a line for each
// one that failed (status 1); a failure of OUTPUT itself, or a CSV FILE whose
// reading failed after some of its rows were written, ends it unwritten.
int runMerged(runtime::ScriptedHost& host, const BatchRequest& request,
              const runtime::FileRules& rules) {
  const std::string& output = *request.output;
  const auto failureOf = [](const std::string& name, const runtime::Error& error) {
    return name + ": " + std::string(runtime::errorMessage(error.code()));
  };
  // Every row of a table of CSV rows has its capture's symbol.
  BatchRequest each = request;
  each.symbolColumn = request.format == OutputFormat::Csv || request.symbolColumn;
  long rows = 0;
  int failed = 0;
  std::optional<std::string> outputFailure;
  const runtime::JobEnd end = host.run(
      {.input = request.files.front(), .output = output, .rules = rules},
      [&](runtime::System& table) {
        runtime::Files& out = table.files();
        // OUTPUT's own failure, met within a FILE's job too, ends the table.
        const auto onOutput = [&](const std::function<void()>& step) {
          try {
            step();
          } catch (const runtime::Error& error) {
            outputFailure = failureOf(output, error);
            throw runtime::JobFailure{*outputFailure};
          }
        };
        std::optional<XlsxWorkbook> book;
        if (request.format == OutputFormat::Xlsx) {
          book.emplace(workbookOptions(request, true));
        } else {
          onOutput([&] {
            out.openFile(kOutputFile, runtime::kJobOutput, runtime::FileMode::Output);
            out.writeText(kOutputFile, csvHeader({.symbol = true}), runtime::LineEnd::Yes);
          });
        }
        for (const std::string& file : request.files) {
          const auto fail = [&](const std::string& text) {
            host.say(text);
            ++failed;
          };
          if (runtime::sameHostFile(file, output)) {
            fail(isTheInput(file, output));
            continue;
          }
          std::vector<Row> kept;
          long written = 0;  // CSV rows of this FILE already in OUTPUT
          Converted converted;
          RowTaker taker;
          if (book) {
            taker.dataRow = [&](const Row& row, std::string_view) {
              kept.push_back(shownCells(row));
            };
          } else {
            taker.csvRow = [&](std::string_view line) {
              onOutput([&] { out.writeText(kOutputFile, line, runtime::LineEnd::Yes); });
              ++written;
            };
          }
          // The FILE's job never opens its OUTPUT, so it puts nothing in place.
          const runtime::JobEnd read = host.run(
              {.input = file, .output = output, .rules = rules}, [&](runtime::System& system) {
                converted = readCapture(system, each, taker);
                if (converted.dataRows == 0) throw runtime::JobFailure{file + ": no data line"};
              });
          if (read.signal != 0) throw runtime::Interrupted{read.signal};
          if (outputFailure) throw runtime::JobFailure{*outputFailure};
          if (read.failure) {
            fail(*read.failure);
            // A read that failed part way (a host error) left rows of the
            // FILE in the CSV table, which then holds half a capture.
            if (written != 0) {
              throw runtime::JobFailure{output + ": not written, it would hold part of " + file};
            }
            continue;
          }
          if (book) {
            try {
              book->beginCapture(converted.symbol);
              for (const Row& row : kept) addCells(*book, row);
            } catch (const runtime::Error& error) {
              throw runtime::JobFailure{failureOf(file, error) + "; " + output + " not written"};
            }
          }
          rows += converted.dataRows;
          if (!request.quiet) host.say(reportText(file, converted, output, request.format));
        }
        if (rows == 0) {
          throw runtime::JobFailure{output + ": no rows from any FILE; not written"};
        }
        table.where("while writing the table");
        if (book) {
          onOutput([&] { writeOutput(table, book->finish()); });
        } else {
          onOutput([&] { out.closeFile(kOutputFile); });
        }
      });
  if (end.signal != 0) return 128 + end.signal;
  if (end.failure) {
    host.say(*end.failure);
    rows = 0;  // nothing was put in place
  }
  host.say(countOf(static_cast<long>(request.files.size()), "file", "files") + ", " +
           countOf(rows, "row", "rows") + ", " + groupedCount(failed) + " failed");
  return failed != 0 || end.failure ? 1 : 0;
}

}  // namespace

namespace {

// The body of a FILE's job: the FILE converted to OUTPUT, failing by the
// converter's own rules (no data line, lines not read).
void convertFile(runtime::System& system, const BatchRequest& request, const std::string& file,
                 const std::string& output, Converted& converted) {
  try {
    converted = convertOne(system, request);
  } catch (const runtime::Error& error) {
    // Only the open of OUTPUT onto the open input is refused so.
    if (error.code() == runtime::ErrorCode::FileAlreadyOpen && error.hostError() == 0) {
      throw runtime::JobFailure{isTheInput(file, output)};
    }
    throw;
  }
  if (converted.dataRows == 0) throw runtime::JobFailure{file + ": no data line"};
  if (converted.linesNotRead) {
    throw runtime::JobFailure{file + ": " + countOfLines(converted.lineCount) + " -> " + output +
                                  "; lines after " + std::to_string(converted.lineCount) +
                                  " not read",
                              true};
  }
}

// How many FILEs are converted at once: --jobs, else kDefaultJobs as far as
// the processors the process may use allow, at most kMostJobs and never
// more than the FILEs. One at a time where their order could show: standard
// input or output is one stream (and "-" FILEs read it in turn), and a FILE
// that is by its name an output of the call must be read as the FILEs before
// it left it. An output that is its own FILE is refused unread, so it does
// not count. (A FILE that is a link to an output, or one that an output
// leads to through a link, is found in its own turn, which reads it again:
// runEach.)
int jobsAtOnce(const BatchRequest& request, const std::vector<std::string>& outputs,
               ResolvedPaths& resolvedPaths) {
  const int asked = request.jobs.value_or(std::min(runtime::processorsAvailable(), kDefaultJobs));
  const int jobs = static_cast<int>(
      std::min(static_cast<std::size_t>(std::clamp(asked, 1, kMostJobs)), outputs.size()));
  if (jobs <= 1) return 1;
  std::unordered_set<std::string> written;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const std::string& file = request.files[i];
    if (file == kStandardStream || outputs[i] == kStandardStream) return 1;
    if (!namesTheInput(file, outputs[i])) written.insert(resolvedPaths.of(outputs[i]));
  }
  for (const std::string& file : request.files) {
    if (written.contains(resolvedPaths.of(file))) return 1;
  }
  return jobs;
}

// A FILE's job as it runs ahead on a worker: its body's end, what it
// converted and whether the FILE's name is a link, until its turn comes;
// or, where the worker put its output in place too, how the job ended.
struct RanAhead {
  std::optional<runtime::RanBody> ran;
  std::optional<runtime::JobEnd> ended;
  Converted converted;
  bool fileIsLink = false;
};

// Which outputs the workers may put in place themselves, each as soon as its
// body ends, ahead of its turn. A new output that no other FILE's job can
// reach goes where it would go in its turn, and nothing the call reads or
// writes before its turn can tell it came early: so for an output that did
// not exist when the call began (the folder's listing has no such name), that
// is the first of the call's outputs to resolve to its path, in a call where
// every FILE is an ordinary file or none (no FILE is a link, FIFO or the like,
// which could lead to an output). Even then the worker only gives the new
// file a name no file has: a name taken since (by an earlier output written
// through a link) leaves the output to its turn. Every other output is put in
// place in its turn. A call whose FILEs or outputs are spread over too many
// folders to list puts every output in place in its turn.
struct PlacedAhead {
  bool filesAreOrdinary = false;       // no FILE is a link, FIFO or the like
  std::vector<unsigned char> outputs;  // by FILE: its output may be put in place ahead
};

PlacedAhead outputsToPlaceAhead(const BatchRequest& request,
                                const std::vector<std::string>& outputs,
                                ResolvedPaths& resolvedPaths) {
  using Kind = runtime::FolderListings::Kind;
  PlacedAhead ahead{.outputs = std::vector<unsigned char>(outputs.size(), 0)};
  runtime::FolderListings listings;
  for (const std::string& file : request.files) {
    const Kind kind = listings.kindOf(file);
    if (kind != Kind::File && kind != Kind::Absent) return ahead;
  }
  ahead.filesAreOrdinary = true;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const bool first = seen.insert(resolvedPaths.of(outputs[i])).second;
    ahead.outputs[i] = first && !namesTheInput(request.files[i], outputs[i]) &&
                       listings.kindOf(outputs[i]) == Kind::Absent;
  }
  return ahead;
}

// Each FILE to its own output. The bodies (open, read, convert, write the
// new output) may run ahead on workers; everything after a body happens
// here, in FILE order, as if they had run one after the other: whether the
// output was written already in this call (a body that ran ahead for such
// an output is let go of), putting it in place, the FILE's line.
int runEach(runtime::ScriptedHost& host, const BatchRequest& request,
            const runtime::FileRules& rules) {
  std::vector<std::string> outputs;
  outputs.reserve(request.files.size());
  for (const std::string& file : request.files) {
    outputs.push_back(request.output ? *request.output
                                     : defaultOutputPath(file, request.format, request.outputDir));
  }
  ResolvedPaths resolvedPaths;
  const int jobs = jobsAtOnce(request, outputs, resolvedPaths);
  // Declared before the workers, which fill them, so that they outlive them:
  // a job left waiting (after a signal) lets go of its output as it goes.
  std::vector<RanAhead> ahead(jobs > 1 ? JobsInOrder::slotsFor(jobs) : 0);
  const PlacedAhead placeAhead =
      jobs > 1 ? outputsToPlaceAhead(request, outputs, resolvedPaths) : PlacedAhead{};
  // By FILE: its output was put in place ahead of its turn (set by the
  // worker, read in the job's turn or once the workers have ended).
  std::vector<unsigned char> placed(outputs.size(), 0);
  std::optional<JobsInOrder> workers;
  if (jobs > 1) {
    workers.emplace(request.files.size(), jobs, [&](std::size_t i) {
      const std::string& file = request.files[i];
      if (namesTheInput(file, outputs[i])) return;
      RanAhead& slot = ahead[i % ahead.size()];
      slot.converted = {};
      slot.ended.reset();
      const runtime::JobFiles files{.input = file,
                                    .output = outputs[i],
                                    .rules = rules,
                                    .outputIsNew = placeAhead.outputs[i] != 0};
      slot.ran = host.runBody(files, [&](runtime::System& system) {
        convertFile(system, request, file, outputs[i], slot.converted);
      });
      slot.fileIsLink = !placeAhead.filesAreOrdinary && isLink(file);
      if (placeAhead.outputs[i]) {
        slot.ended = host.finishAhead(files, *slot.ran);
        if (slot.ended) slot.ran.reset();
        placed[i] = slot.ended && !slot.ended->failure;
      }
    });
  }
  // A signal: the outputs put in place ahead of their turn, from the job in
  // turn on, are taken away again, once the workers have ended.
  const auto interrupted = [&](std::size_t turn, int signal) {
    workers.reset();
    for (std::size_t j = turn; j < placed.size(); ++j) {
      if (placed[j]) removeFile(outputs[j]);
    }
    return 128 + signal;
  };

  // The outputs written so far, by the path they have once links and "."
  // and ".." are resolved, each with its FILE: in one call an output is
  // written once.
  // The paths are normal ones, so their texts tell them apart.
  std::unordered_map<std::string, std::string> written;
  long rows = 0;
  int failed = 0;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const std::string& file = request.files[i];
    const std::string& output = outputs[i];
    RanAhead* slot = nullptr;
    if (workers) {
      workers->await(i);
      slot = &ahead[i % ahead.size()];
    }
    const auto fail = [&](const std::string& text) {
      host.say(text);
      ++failed;
    };
    if (namesTheInput(file, output)) {
      fail(isTheInput(file, output));
      continue;
    }
    std::string resolved = resolvedPaths.of(output);
    if (const auto earlier = written.find(resolved); earlier != written.end()) {
      if (slot) slot->ran.reset();
      fail(file + ": " + output + " is already written, from " + earlier->second);
      continue;
    }

    // An output whose name is a link is known by the file it leads to once
    // that file is found, before it is replaced.
    bool refused = false;
    const auto beforeInPlace = [&](const std::string& target) -> std::optional<std::string> {
      resolved = resolvedPaths.of(target);
      if (const auto earlier = written.find(resolved); earlier != written.end()) {
        refused = true;
        return file + ": " + output + " is already written, from " + earlier->second;
      }
      return std::nullopt;
    };
    const runtime::JobFiles files{
        .input = file, .output = output, .rules = rules, .beforeInPlace = beforeInPlace};

    Converted here;
    Converted& converted = slot ? slot->converted : here;
    // A FILE that an earlier output was put in place as (by its name, or as
    // the file its link leads to) may have been read before it was: it is
    // read again, now (and its output, if it was put in place ahead, is
    // replaced).
    const bool readBefore =
        slot && !written.contains(resolvedPaths.of(file)) &&
        !(slot->fileIsLink && written.contains(resolvedPaths.throughLinks(file)));
    runtime::JobEnd end;
    if (readBefore && slot->ended) {
      end = *slot->ended;
      // A signal that came after the output was put in place ends the call
      // here all the same.
      if (end.signal == 0) end.signal = host.pendingSignal();
    } else {
      runtime::RanBody ran;
      if (readBefore) {
        ran = std::move(*slot->ran);
      } else {
        if (slot) slot->ran.reset();
        converted = {};
        ran = host.runBody(files, [&](runtime::System& system) {
          convertFile(system, request, file, output, converted);
        });
      }
      if (slot) slot->ran.reset();
      end = host.finish(files, std::move(ran));
    }
    if (end.signal != 0) return interrupted(i, end.signal);
    const bool inPlace = !refused && (!end.failure || converted.linesNotRead);
    if (inPlace) {
      rows += converted.dataRows;
      if (output != kStandardStream) written.emplace(std::move(resolved), file);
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

}  // namespace

int runBatch(const runtime::ReadWords& words, const std::string& invokedName) {
  const auto read = requestOf(words, invokedName);
  const BatchRequest* asked = runtime::requestOrRefused(read);
  if (asked == nullptr) return runtime::kUsageStatus;
  const BatchRequest& request = *asked;
  // A job's rules (its writes gathered), with plain output and any line end
  // unless the dialogue's records are asked for.
  runtime::FileRules rules = runtime::JobFiles{}.rules;
  if (!request.records) {
    rules.output = runtime::FileRules::Output::Plain;
    rules.lineEnds = runtime::FileRules::LineEnds::Any;
  }

  runtime::ScriptedHost host(invokedName);
  // Without the library no FILE can become a workbook: one line says why.
  if (std::string why; request.format == OutputFormat::Xlsx && xlsxLibrary(&why) == nullptr) {
    host.say("cannot write XLSX workbooks: " + why);
    return 1;
  }
  if (request.output && request.files.size() > 1) return runMerged(host, request, rules);
  return runEach(host, request, rules);
}

}  // namespace converter
