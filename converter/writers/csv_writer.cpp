#include "converter/writers/csv_writer.h"

#include <cstring>
#include <optional>
#include <utility>

#include "converter/capture/quote_dates.h"
#include "runtime/text/short_copy.h"

namespace converter {
namespace {

// Whether the text must be quoted: it holds a comma, a double quote or a
// line end.
bool mustQuote(std::string_view text) {
  for (const char c : text) {
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

// The field of a text at `out`, quoted when it must be; the end of it.
// `out` has room for twice the text and two quotes.
char* putField(char* out, std::string_view text) {
  if (!mustQuote(text)) {
    runtime::copyShort(out, text);
    return out + text.size();
  }
  *out++ = '"';
  for (const char c : text) {
    if (c == '"') *out++ = '"';
    *out++ = c;
  }
  *out++ = '"';
  return out;
}

// The longest field a figure makes: a comma, a sign and its digits.
constexpr std::size_t kFigureRoom = 2 + std::tuple_size_v<runtime::NumberItemRoom>;

}  // namespace

std::string csvField(std::string_view text) {
  std::string field(2 * text.size() + 2, '\0');
  field.resize(static_cast<std::size_t>(putField(field.data(), text) - field.data()));
  return field;
}

std::string csvHeader(const CsvColumns& columns) {
  return (columns.symbol ? "Symbol," : "") + std::string(kCsvHeader);
}

CsvRows::CsvRows(const CsvColumns& columns, std::string_view symbol) : columns_(columns) {
  if (columns.symbol) symbolField_ = csvField(symbol) + ",";
  // A date text is a field of at most kFieldWidth characters (the date
  // field's columns), twice that and two quotes when quoted.
  room_.resize(symbolField_.size() + 2 * kFieldWidth + 2 + kFigureCount * kFigureRoom);
}

std::string_view CsvRows::row(const TableRow& day) {
  char* const first = room_.data();
  char* out = first;
  if (!symbolField_.empty()) {
    std::memcpy(out, symbolField_.data(), symbolField_.size());
    out += symbolField_.size();
  }
  std::optional<CalendarDate> date;
  if (columns_.isoDates) date = quoteDate(day.date);
  if (date) {
    putIsoDate(*date, out);
    out += kIsoDateSize;
  } else {
    out = putField(out, day.date);
  }
  for (const runtime::NumberItem& figure : day.figures) {
    *out++ = ',';
    if (figure.negative) *out++ = '-';
    runtime::copyShort(out, figure.digits());
    out += figure.size;
  }
  return {first, static_cast<std::size_t>(out - first)};
}

CsvTable::CsvTable(const CsvColumns& columns, Write write)
    : columns_(columns), write_(std::move(write)) {}

void CsvTable::beginCapture(std::string_view symbol, bool holdBack) {
  rows_.emplace(columns_, symbol);
  holdBack_ = holdBack;
  held_.clear();
  rowsWritten_ = 0;
}

void CsvTable::put(std::string_view text, runtime::LineEnd end) {
  if (!headerWritten_) write_(csvHeader(columns_), runtime::LineEnd::Yes);
  headerWritten_ = true;
  write_(text, end);
}

void CsvTable::addDay(const TableRow& day) {
  const std::string_view row = rows_->row(day);
  if (holdBack_) {
    held_.append(row).append("\r\n");
    return;
  }
  put(row, runtime::LineEnd::Yes);
  ++rowsWritten_;
}

void CsvTable::endCapture() {
  if (!held_.empty()) put(held_, runtime::LineEnd::No);
  dropCapture();
}

void CsvTable::dropCapture() {
  held_.clear();
  rowsWritten_ = 0;
}

}  // namespace converter
