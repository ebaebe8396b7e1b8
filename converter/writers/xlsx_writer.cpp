#include "converter/writers/xlsx_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <span>
#include <system_error>
#include <utility>
#include <vector>

#include "converter/capture/quote_dates.h"
#include "converter/capture/trading_day.h"
#include "converter/writers/xlsx_library.h"
#include "runtime/errors/errors.h"
#include "runtime/numbers/number_item.h"
#include "runtime/platform/standard_error_held.h"
#include "runtime/platform/temporary_file.h"
#include "runtime/text/cp437.h"
#include "runtime/text/shown_name.h"

namespace converter {
namespace {

// The library's functions. A workbook is begun only where the library could
// be loaded (runBatch refuses --format xlsx otherwise); without it the
// output fails as a device not there would.
const XlsxLibrary& lxw() {
  const XlsxLibrary* library = xlsxLibrary();
  if (library == nullptr) runtime::raise(runtime::ErrorCode::DeviceUnavailable);
  return *library;
}

// The UTF-8 of a code page 437 text.
std::string utf8Of(std::string_view text) {
  std::string utf8;
  utf8.reserve(text.size());
  for (const char c : text) utf8 += runtime::glyphUtf8(static_cast<std::uint8_t>(c));
  return utf8;
}

// Excel's limits on a sheet name, and the name it keeps for itself. Excel
// forbids an apostrophe only at either end of a name; here it is replaced
// everywhere, because libxlsxwriter 1.1.4 cannot find a sheet with one in
// its name when it fills a chart's values (it warns on standard error).
constexpr std::size_t kSheetNameLimit = 31;
constexpr std::string_view kSheetNameForbidden = ":\\/?*[]'";
constexpr std::string_view kReservedSheetName = "HISTORY";
constexpr std::string_view kUnnamedSheet = "Sheet";
// The chart sheet of a workbook of one capture.
constexpr std::string_view kChartSheet = "Chart";

// The case pairs of code page 437 (capital, small) besides A-Z/a-z, so that
// names that Excel holds equal are held equal here.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 9> kCasePairs = {{
    {128, 135},  // Ç ç
    {154, 129},  // Ü ü
    {144, 130},  // É é
    {142, 132},  // Ä ä
    {143, 134},  // Å å
    {146, 145},  // Æ æ
    {153, 148},  // Ö ö
    {165, 164},  // Ñ ñ
    {228, 229},  // Σ σ
}};

std::string folded(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) {
    const auto code = static_cast<std::uint8_t>(c);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const auto& [capital, small] : kCasePairs) {
      if (code == small) c = static_cast<char>(capital);
    }
  }
  return upper;
}

// The header row's texts, in the order of the columns.
constexpr std::string_view kSymbolHeader = "Symbol";
constexpr std::string_view kSourceHeader = "Source";
constexpr std::string_view kAllSheet = "All";
constexpr std::array<std::string_view, 5> kQuoteHeaders = {"Date", "High", "Low", "Close",
                                                           "Volume"};

// No time of the run reaches the workbook: its creation time is the start
// of 1980, the earliest time a ZIP entry can hold (1980-01-01T00:00:00Z).
constexpr time_t kCreationTime = 315532800;

constexpr std::string_view kDateFormat = "yyyy-mm-dd";
// Room in a header cell for the autofilter's button, beside the longest entry.
constexpr double kFilterButtonWidth = 3;

// The workbook's bytes are read back so many at a time, or as many as read
// already, whichever is more.
constexpr std::size_t kReadBack = 64 * 1024;

// The close's mark, in points: as wide as a price tick on a printed chart.
constexpr std::uint8_t kCloseMarkSize = 5;

// A sheet holds LXW_ROW_MAX rows, the header row among them.
static_assert(LXW_ROW_MAX == kRowsPerSheet);
constexpr lxw_row_t kDataRowLimit = LXW_ROW_MAX - 1;
static_assert(XlsxWorkbook::kMostRows == kDataRowLimit);

// libxlsxwriter's answers as the system's errors: the temporary and zip
// files are the host's (with the errno the C library left), a full memory
// is error 7, and anything else is a call this writer should never make.
void check(lxw_error error) {
  switch (error) {
    case LXW_NO_ERROR:
      return;
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
      runtime::raise(runtime::ErrorCode::OutOfMemory);
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
    case LXW_ERROR_READING_TMPFILE:
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
      runtime::raiseHostError(errno != 0 ? errno : EIO);
    default:
      runtime::raise(runtime::ErrorCode::InternalError);
  }
}

// The object a libxlsxwriter call makes. Its "no object" means a full
// memory or, for a sheet in constant_memory mode and for the workbook, a
// temporary file the host refused (the errno it left says which).
template <typename Make>
auto made(Make make) {
  errno = 0;
  auto* const object = make();
  if (object != nullptr) return object;
  if (errno != 0 && errno != ENOMEM) runtime::raiseHostError(errno);
  runtime::raise(runtime::ErrorCode::OutOfMemory);
}

// The cells of a column, rows first to last (0 is the header row), as a
// chart's series refers to them: "'QVX'!$B$2:$B$35", or "'QVX'!$B$1" for
// one cell. The sheet's name is always quoted (its apostrophes doubled):
// libxlsxwriter 1.1.4 leaves a name that looks like a cell (IBM1, R1C1)
// bare, and Excel then reads the reference as a cell's.
std::string cellsReference(std::string_view sheet, lxw_col_t column, lxw_row_t first,
                           lxw_row_t last) {
  std::string letters;
  for (unsigned n = column + 1u; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  std::string reference = "'";
  for (const char c : sheet) {
    if (c == '\'') reference += '\'';
    reference += c;
  }
  reference += "'!";
  const auto cell = [&](lxw_row_t row) { return "$" + letters + "$" + std::to_string(row + 1); };
  reference += cell(first);
  if (last != first) reference += ":" + cell(last);
  return reference;
}

// A wanted name with the characters a sheet name may not hold replaced.
std::string validName(std::string_view wanted) {
  std::string name;
  for (const char c : wanted) {
    name += kSheetNameForbidden.find(c) == std::string_view::npos ? c : '_';
  }
  return name;
}

}  // namespace

bool SheetNames::free(std::string_view name) const {
  const std::string key = folded(name);
  return !taken_.contains(key) && key != kReservedSheetName;
}

std::string SheetNames::take(std::string_view wanted) {
  return takeWithin(wanted, kSheetNameLimit, "");
}

std::string SheetNames::takeWithChart(std::string_view wanted) {
  return takeWithin(wanted, kSheetNameLimit - kChartSuffix.size(), kChartSuffix);
}

std::string SheetNames::takeWithin(std::string_view wanted, std::size_t limit,
                                   std::string_view suffix) {
  std::string name = validName(wanted);
  if (name.size() > limit) name.resize(limit);
  if (name.empty()) name = kUnnamedSheet;

  std::string candidate = name;
  const auto isFree = [&] {
    return free(candidate) && (suffix.empty() || free(candidate + std::string(suffix)));
  };
  for (int n = 2; !isFree(); ++n) {
    const std::string number = " (" + std::to_string(n) + ")";
    candidate = name.substr(0, limit - number.size()) + number;
  }
  taken_.insert(folded(candidate));
  if (!suffix.empty()) taken_.insert(folded(candidate + std::string(suffix)));
  return utf8Of(candidate);
}

namespace {

// A trading day as the sheets show it, made once for the capture's sheet
// and the All sheet: the symbol, the date's text and the day it names, each
// figure's value and the width of the text it shows, and for a history the
// capture the row came from.
struct ShownRow {
  ShownRow(std::string_view capture, const TableRow& trading)
      : symbol(capture), date(trading.date), day(quoteDate(date)) {
    for (std::size_t f = 0; f < kFigureCount; ++f) {
      const runtime::NumberItem& figure = trading.figures[f];
      values[f] = figureValue(figure);
      widths[f] = figure.size + (figure.negative ? 1u : 0u);
    }
  }
  explicit ShownRow(const HistoryRow& row)
      : symbol(row.symbol), day(row.date), values(row.values), source(row.source) {
    for (std::size_t f = 0; f < kFigureCount; ++f) widths[f] = row.texts[f].size();
  }

  std::string_view symbol;
  std::string_view date;
  std::optional<CalendarDate> day;
  std::array<double, kFigureCount> values{};
  std::array<std::size_t, kFigureCount> widths{};
  std::string_view source;
};

}  // namespace

// One sheet of rows under a header row, and what its ending needs: the
// number of rows, the longest entry of each column.
struct Sheet {
  lxw_worksheet* worksheet = nullptr;
  std::string name;  // UTF-8
  bool symbolColumn = false;
  bool sourceColumn = false;
  lxw_row_t rows = 0;  // data rows, below the header row
  std::vector<std::size_t> widths;

  lxw_col_t dateColumn() const { return symbolColumn ? 1 : 0; }
  lxw_col_t lastColumn() const {
    return static_cast<lxw_col_t>(dateColumn() + 4 + (sourceColumn ? 1 : 0));
  }
};

struct XlsxWorkbook::State {
  XlsxOptions options;
  // Where the library writes the workbook, by the name that opens it.
  std::unique_ptr<runtime::platform::TemporaryFile> file;
  std::string temporaryFolder;
  lxw_workbook* book = nullptr;
  lxw_format* bold = nullptr;
  lxw_format* date = nullptr;
  LibraryFiles libraryFiles;  // the library's temporary files of the workbook
  SheetNames names;
  std::vector<lxw_worksheet*> worksheets;  // every one added, for a workbook dropped
  std::optional<Sheet> all;
  std::optional<Sheet> capture;
  std::string allName;  // a history's All, taken before any symbol's sheet
  std::string symbol;  // the capture's, in code page 437
  std::string symbolUtf8;

  // A capture's sheet of a workbook of many captures is named with room
  // for its chart sheet's name.
  Sheet addSheet(std::string_view wanted, bool symbolColumn, bool withChart = false,
                 std::optional<std::string> name = std::nullopt) {
    Sheet sheet;
    sheet.name = name ? *name : withChart ? names.takeWithChart(wanted) : names.take(wanted);
    check(lxw().workbook_validate_sheet_name(book, sheet.name.c_str()));
    sheet.worksheet = made([&] { return lxw().workbook_add_worksheet(book, sheet.name.c_str()); });
    worksheets.push_back(sheet.worksheet);
    sheet.symbolColumn = symbolColumn;
    sheet.sourceColumn = options.history;
    lxw_col_t column = 0;
    const auto header = [&](std::string_view text) {
      check(lxw().worksheet_write_string(sheet.worksheet, 0, column++, std::string(text).c_str(),
                                         bold));
      sheet.widths.push_back(text.size());
    };
    if (symbolColumn) header(kSymbolHeader);
    for (const std::string_view text : kQuoteHeaders) header(text);
    if (sheet.sourceColumn) header(kSourceHeader);
    lxw().worksheet_freeze_panes(sheet.worksheet, 1, 0);
    return sheet;
  }

  void writeRow(Sheet& sheet, const ShownRow& shown) {
    if (sheet.rows >= kDataRowLimit) runtime::raise(runtime::ErrorCode::SubscriptOutOfRange);
    const lxw_row_t row = ++sheet.rows;
    lxw_col_t column = 0;
    const auto note = [&](std::size_t width) {
      std::size_t& widest = sheet.widths[column];
      widest = std::max(widest, width);
      ++column;
    };
    const auto text = [&](std::string_view cell) {
      if (!cell.empty()) {
        check(lxw().worksheet_write_string(sheet.worksheet, row, column, utf8Of(cell).c_str(),
                                           nullptr));
      }
      note(cell.size());
    };
    if (sheet.symbolColumn) text(shown.symbol);
    if (shown.day) {
      check(
          lxw().worksheet_write_number(sheet.worksheet, row, column, serialDay(*shown.day), date));
      note(kDateFormat.size());
    } else {
      text(shown.date);
    }
    for (std::size_t f = 0; f < kFigureCount; ++f) {
      check(lxw().worksheet_write_number(sheet.worksheet, row, column, shown.values[f], nullptr));
      note(shown.widths[f]);
    }
    // A capture's name as a person is shown it (valid UTF-8, a control
    // quoted), as every report line shows it.
    if (sheet.sourceColumn) {
      const std::string source = runtime::shownName(shown.source);
      check(lxw().worksheet_write_string(sheet.worksheet, row, column, source.c_str(), nullptr));
      note(source.size());
    }
  }

  void endSheet(const Sheet& sheet) {
    check(lxw().worksheet_autofilter(sheet.worksheet, 0, 0, sheet.rows, sheet.lastColumn()));
    for (lxw_col_t column = 0; column <= sheet.lastColumn(); ++column) {
      const double width = static_cast<double>(sheet.widths[column]) + kFilterButtonWidth;
      check(lxw().worksheet_set_column(sheet.worksheet, column, column, width, nullptr));
    }
  }

  // A high-low-close chart of every row of the capture's sheet, on a chart
  // sheet of its own. libxlsxwriter has no stock chart type; this is the
  // form Excel draws one in: a line chart of the three series without their
  // lines, a high-low line joining each day's High and Low, and a mark at
  // each Close. The mark is a plus, whose upright lies on the high-low line
  // and leaves a tick: libxlsxwriter 1.1.4 writes its dash markers as
  // "short_dash" and "long_dash", which are no marker of the XLSX format.
  void addChart(const Sheet& sheet) {
    lxw_chart* chart = made([&] { return lxw().workbook_add_chart(book, LXW_CHART_LINE); });
    const lxw_col_t dateColumn = sheet.dateColumn();
    const std::string dates = cellsReference(sheet.name, dateColumn, 1, sheet.rows);
    lxw_chart_line noLine{};
    noLine.none = LXW_TRUE;
    for (lxw_col_t step = 1; step <= 3; ++step) {
      const auto column = static_cast<lxw_col_t>(dateColumn + step);
      const std::string values = cellsReference(sheet.name, column, 1, sheet.rows);
      const std::string title = "=" + cellsReference(sheet.name, column, 0, 0);
      lxw_chart_series* series =
          made([&] { return lxw().chart_add_series(chart, dates.c_str(), values.c_str()); });
      lxw().chart_series_set_name(series, title.c_str());
      lxw().chart_series_set_line(series, &noLine);
      const bool close = step == 3;
      lxw().chart_series_set_marker_type(series,
                                         close ? LXW_CHART_MARKER_PLUS : LXW_CHART_MARKER_NONE);
      if (close) lxw().chart_series_set_marker_size(series, kCloseMarkSize);
    }
    lxw().chart_set_high_low_lines(chart, nullptr);
    // A title beginning with "=" would be read as a formula.
    if (!symbolUtf8.empty() && !symbolUtf8.starts_with('=')) {
      lxw().chart_title_set_name(chart, symbolUtf8.c_str());
    }
    lxw().chart_legend_set_position(chart, LXW_CHART_LEGEND_NONE);
    lxw().chart_axis_set_num_format(chart->x_axis, std::string(kDateFormat).c_str());

    // In a workbook of many captures the chart sheet is named after the
    // capture's sheet (SheetNames::takeWithChart kept the name free).
    const std::string chartName = options.allSheet || options.history
                                      ? sheet.name + std::string(SheetNames::kChartSuffix)
                                      : names.take(kChartSheet);
    lxw_chartsheet* chartsheet =
        made([&] { return lxw().workbook_add_chartsheet(book, chartName.c_str()); });
    check(lxw().chartsheet_set_chart(chartsheet, chart));
  }

  // The first failure of the library's temporary files, raised as the
  // temporary folder's: the library itself goes on as if the bytes had
  // been written.
  void checkFiles() const { libraryFiles.raiseFailure(); }

  void endCapture() {
    if (!capture) return;
    endSheet(*capture);
    if (capture->rows > 0) addChart(*capture);
    capture.reset();
  }
};

XlsxWorkbook::XlsxWorkbook(XlsxOptions options) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.options = options;
  // What the library prints on stderr is held, here and in every call below:
  // its failures reach the user as the errors they raise, in one line.
  const runtime::platform::StandardErrorHeld quiet;
  s.file = runtime::platform::makeTemporaryFile();
  // The library's temporary files (a constant_memory sheet's rows, the
  // parts of the zip) are the program's, in the same folder
  // (xlsx_library.h); the library is told the folder all the same.
  s.temporaryFolder = runtime::platform::temporaryFolder();
  lxw_workbook_options bookOptions{};
  bookOptions.constant_memory = options.constantMemory ? LXW_TRUE : LXW_FALSE;
  bookOptions.tmpdir = s.temporaryFolder.data();
  const std::string path = s.file->reopenPath();
  s.book = made([&] { return lxw().workbook_new_opt(path.c_str(), &bookOptions); });
  lxw_doc_properties properties{};
  properties.created = kCreationTime;
  check(lxw().workbook_set_properties(s.book, &properties));
  s.bold = made([&] { return lxw().workbook_add_format(s.book); });
  lxw().format_set_bold(s.bold);
  s.date = made([&] { return lxw().workbook_add_format(s.book); });
  lxw().format_set_num_format(s.date, std::string(kDateFormat).c_str());
  if (options.allSheet) {
    const LibraryFiles::MadeFor made(s.libraryFiles);
    s.all = s.addSheet(kAllSheet, true);
  }
  // A history's All comes last, under the name it would have first.
  if (options.history) s.allName = s.names.take(kAllSheet);
}

namespace {

// The one place this writer reaches into the library's own state, for a
// workbook dropped before it is written (a capture that fails part way, an
// interrupt). In constant_memory mode each worksheet keeps its rows in a
// temporary file of its own, open from workbook_add_worksheet on, and only
// workbook_close closes it, as it copies the rows into the workbook:
// lxw_workbook_free (and the lxw_worksheet_free it calls) frees the sheet's
// memory and calls no fclose (libxlsxwriter 1.1.4). Left so, a dropped
// workbook would keep one file per sheet for the rest of the process, and a
// scripted run of many captures that fail would run out of them. The
// library's documented way, workbook_close, would write the whole workbook
// first: every row read back and compressed, seconds of work on a large
// capture for a file nobody keeps, on the way out of an interrupt. The
// files are the program's own (LibraryFiles, xlsx_library.h), which closes
// them; the sheets are told so, as the header declares the field
// (lxw_worksheet.optimize_tmpfile), and the library never reads it after
// this, since the workbook is freed next.
void freeWithoutWriting(lxw_workbook* book, const std::vector<lxw_worksheet*>& worksheets,
                        LibraryFiles& files) {
  files.closeLeftOpen();
  for (lxw_worksheet* worksheet : worksheets) worksheet->optimize_tmpfile = nullptr;
  lxw().lxw_workbook_free(book);
}

}  // namespace

XlsxWorkbook::~XlsxWorkbook() {
  if (!state_ || state_->book == nullptr) return;
  const runtime::platform::StandardErrorHeld quiet;
  freeWithoutWriting(state_->book, state_->worksheets, state_->libraryFiles);
}

// The workbook's calls after finish() are faults of the caller.
XlsxWorkbook::State& XlsxWorkbook::open() {
  if (state_->book == nullptr) runtime::raise(runtime::ErrorCode::InternalError);
  return *state_;
}

void XlsxWorkbook::beginCapture(std::string_view symbol) {
  State& s = open();
  const runtime::platform::StandardErrorHeld quiet;
  s.endCapture();
  s.symbol = symbol;
  s.symbolUtf8 = utf8Of(symbol);
  // A constant_memory sheet's rows have a temporary file of their own.
  const LibraryFiles::MadeFor made(s.libraryFiles);
  s.capture = s.addSheet(symbol, s.options.symbolColumn, s.options.allSheet || s.options.history);
}

void XlsxWorkbook::beginAll() {
  State& s = open();
  if (!s.options.history || s.all) runtime::raise(runtime::ErrorCode::InternalError);
  const runtime::platform::StandardErrorHeld quiet;
  s.endCapture();
  const LibraryFiles::MadeFor made(s.libraryFiles);
  s.all = s.addSheet(kAllSheet, true, false, s.allName);
}

void XlsxWorkbook::addRow(const HistoryRow& row) {
  State& s = open();
  const runtime::platform::StandardErrorHeld quiet;
  const ShownRow shown(row);
  if (s.all) {
    s.writeRow(*s.all, shown);
  } else if (s.capture && s.options.history) {
    s.writeRow(*s.capture, shown);
  } else {
    runtime::raise(runtime::ErrorCode::InternalError);
  }
  s.checkFiles();
}

void XlsxWorkbook::addRow(const TableRow& day) {
  State& s = open();
  if (!s.capture) runtime::raise(runtime::ErrorCode::InternalError);
  const runtime::platform::StandardErrorHeld quiet;
  const ShownRow shown(s.symbol, day);
  s.writeRow(*s.capture, shown);
  if (s.all) s.writeRow(*s.all, shown);
  s.checkFiles();
}

const std::string& XlsxWorkbook::sheetName() const {
  static const std::string none;
  return state_->capture ? state_->capture->name : none;
}

std::string XlsxWorkbook::finish() {
  State& s = open();
  const runtime::platform::StandardErrorHeld quiet;
  s.endCapture();
  if (s.all) s.endSheet(*s.all);
  // workbook_close frees the workbook, whatever it answers.
  lxw_workbook* const book = std::exchange(s.book, nullptr);
  errno = 0;
  {
    // Workbooks close on several threads at once (a scripted run's jobs):
    // what the close shares with other threads, its date and its temporary
    // files, is the program's own (xlsx_library.h).
    const LibraryFiles::MadeFor made(s.libraryFiles);
    const lxw_error closed = lxw().workbook_close(book);
    // (The errno of a failure is the close's, not the files'.)
    const int closeErrno = errno;
    s.libraryFiles.closeLeftOpen();
    // A part cut short by the temporary folder is what failed the close.
    s.checkFiles();
    errno = closeErrno;
    try {
      check(closed);
    } catch (const runtime::Error& error) {
      // The zip the library wrote is a temporary file too.
      if (error.hostError() != 0) throw error.ofTemporaryFile();
      throw;
    }
  }
  // What the library wrote, read to the file's end (a read short by whole
  // blocks may be one that met a failure, which the next read raises).
  std::string bytes;
  for (std::size_t at = 0;;) {
    bytes.resize(at + std::max<std::size_t>(kReadBack, at));
    const std::size_t got =
        s.file->readAt(at, std::span<char>(bytes.data() + at, bytes.size() - at));
    at += got;
    if (got == 0) {
      bytes.resize(at);
      return bytes;
    }
  }
}

}  // namespace converter
