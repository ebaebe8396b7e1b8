#include "converter/writers/csv_writer.h"

#include <algorithm>
#include <cstring>
#include <span>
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

void appendHistoryCsvRow(const HistoryRow& row, std::string& out) {
  std::size_t room = 2 * (row.symbol.size() + row.source.size()) + 4 + kIsoDateSize + 2;
  for (const std::string_view figure : row.texts) room += figure.size() + 1;
  const std::size_t at = out.size();
  out.resize(at + room);
  char* put = putField(out.data() + at, row.symbol);
  *put++ = ',';
  putIsoDay(row.date, put);
  put += kIsoDateSize;
  for (const std::string_view figure : row.texts) {
    *put++ = ',';
    put = std::copy_n(figure.data(), figure.size(), put);
  }
  *put++ = ',';
  put = putField(put, row.source);
  out.resize(static_cast<std::size_t>(put - out.data()));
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
  return {first, static_cast<std::size_t>(put(day, first) - first)};
}

char* CsvRows::put(const TableRow& day, char* out) const {
  if (!symbolField_.empty()) {
    std::memcpy(out, symbolField_.data(), symbolField_.size());
    out += symbolField_.size();
  }
  if (columns_.isoDates && putIsoDate(day.date, out)) {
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
  return out;
}

CsvTable::CsvTable(const CsvColumns& columns, runtime::Files& files, int number)
    : columns_(columns), files_(files), number_(number) {}

void CsvTable::beginCapture(std::string_view symbol, bool holdBack) {
  rows_.emplace(columns_, symbol);
  holdBack_ = holdBack;
  held_.clear();
  rowsWritten_ = 0;
}

void CsvTable::put(std::string_view text, runtime::LineEnd end) {
  if (!headerWritten_) files_.writeText(number_, csvHeader(columns_), runtime::LineEnd::Yes);
  headerWritten_ = true;
  files_.writeText(number_, text, end);
}

void CsvTable::addDay(const TableRow& day) {
  if (holdBack_) {
    held_.append(rows_->row(day)).append("\r\n");
    return;
  }
  ++rowsWritten_;
  if (headerWritten_) {
    // Made where it goes, when the room left in the output's block holds
    // the longest row and its line end.
    const std::span<char8_t> room = files_.roomOf(number_);
    if (room.size() >= rows_->longest() + 2) {
      char* const first = reinterpret_cast<char*>(room.data());
      char* const end = rows_->put(day, first);
      end[0] = '\r';
      end[1] = '\n';
      files_.filled(number_, static_cast<std::size_t>(end + 2 - first));
      return;
    }
  }
  put(rows_->row(day), runtime::LineEnd::Yes);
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
