#include "converter/writers/dif_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "converter/capture/cell_item.h"
#include "runtime/numbers/number_item.h"
#include "runtime/numbers/number_text.h"
#include "runtime/text/short_copy.h"

namespace converter {
namespace {

const std::string kEmptyString(2, kTextMarker);

// A count as the number item of the VECTORS line: as a counter prints it,
// and past the seven digits of a counter (a file of ten million lines) with
// all its digits, as double precision prints them.
std::string countItem(long count) {
  constexpr long kCounterDigits = 10'000'000;
  if (count < kCounterDigits) return runtime::numberItem(static_cast<float>(count));
  return runtime::numberItem(runtime::parseNumber(std::to_string(count)), kCellExponentLetter);
}

class TableCells : public DifCells {
 public:
  explicit TableCells(const QuoteTable& table) : table_(table) {}
  long rowCount() const override { return table_.rowCount(); }
  void forEachCell(int field, const std::function<void(std::string_view)>& each) const override {
    for (const StoredRow& row : table_.rows) each(row[static_cast<std::size_t>(field)]);
  }

 private:
  const QuoteTable& table_;
};

// Where the lines go: each made whole for a caller that takes lines
// (EachLine), or put one after the other in a block of bytes (Blocks). A
// line is given in parts, which make it when put together.

class EachLine {
 public:
  explicit EachLine(const std::function<void(std::string_view)>& writeLine)
      : writeLine_(writeLine) {}
  template <typename... Parts>
  void line(const Parts&... parts) {
    if constexpr (sizeof...(Parts) == 1) {
      writeLine_(parts...);
    } else {
      // The caller's line buffer keeps its room from line to line.
      line_.clear();
      (line_.append(parts), ...);
      writeLine_(line_);
    }
  }

 private:
  const std::function<void(std::string_view)>& writeLine_;
  std::string line_;
};

// The two lines of a cell, "<lead><middle><tail>", at `at`, which has room
// for them: the fixed pieces copied by their sizes known here.
template <std::size_t LeadSize, std::size_t TailSize>
[[gnu::always_inline]] inline void putCell(char* at, const char (&lead)[LeadSize],
                                           std::string_view middle, const char (&tail)[TailSize]) {
  std::memcpy(at, lead, LeadSize - 1);
  at += LeadSize - 1;
  runtime::copyShort(at, middle);
  std::memcpy(at + middle.size(), tail, TailSize - 1);
}

class Blocks {
 public:
  explicit Blocks(const std::function<void(std::string_view)>& write) : write_(write) {}
  template <typename... Parts>
  void line(const Parts&... parts) {
    const std::size_t length = (std::string_view(parts).size() + ...) + kLineEnd.size();
    if (length > kDifBlockSize - fill_) flush();
    if (length > kDifBlockSize) {
      (writeAlone(parts), ...);
      write_(kLineEnd);
      return;
    }
    (put(parts), ...);
    put(kLineEnd);
  }
  // The two lines of a cell, "<lead><middle><tail>" with the line end
  // between them inside the lead or the tail: one look at the room, and the
  // fixed pieces copied by size known here. A cell too long for a block
  // goes line by line, a longer line alone.
  template <std::size_t LeadSize, std::size_t TailSize>
  void cell(const char (&lead)[LeadSize], std::string_view middle, const char (&tail)[TailSize]) {
    constexpr std::size_t fixed = LeadSize - 1 + TailSize - 1;
    const std::size_t length = fixed + middle.size();
    if (length > kDifBlockSize - fill_) {
      if (length > kDifBlockSize) return cellLineByLine(lead, middle, tail);
      flush();
    }
    putCell(bytes_.data() + fill_, lead, middle, tail);
    fill_ += length;
  }
  void flush() {
    if (fill_ != 0) write_(std::string_view(bytes_.data(), fill_));
    fill_ = 0;
  }
  // Lines made already, put on as they are, a block at a time.
  void bytes(std::string_view run) {
    while (!run.empty()) {
      if (fill_ == kDifBlockSize) flush();
      const std::size_t take = std::min(run.size(), kDifBlockSize - fill_);
      std::memcpy(bytes_.data() + fill_, run.data(), take);
      fill_ += take;
      run.remove_prefix(take);
    }
  }

 private:
  static constexpr std::string_view kLineEnd = "\r\n";
  // The cell's text as its two lines, each cut at the line end it holds.
  void cellLineByLine(std::string_view lead, std::string_view middle, std::string_view tail) {
    const std::size_t leadEnd = lead.find(kLineEnd);
    if (leadEnd != std::string_view::npos) {
      line(lead.substr(0, leadEnd));
      line(lead.substr(leadEnd + kLineEnd.size()), middle, tail.substr(0, tail.size() - 2));
    } else {
      const std::size_t tailEnd = tail.find(kLineEnd);
      line(lead, middle, tail.substr(0, tailEnd));
      line(tail.substr(tailEnd + kLineEnd.size(), tail.size() - tailEnd - 2 * kLineEnd.size()));
    }
  }
  void writeAlone(std::string_view part) {
    if (!part.empty()) write_(part);
  }
  void put(std::string_view part) {
    // An empty part may have no bytes at all to copy from.
    if (part.empty()) return;
    std::memcpy(bytes_.data() + fill_, part.data(), part.size());
    fill_ += part.size();
  }

  const std::function<void(std::string_view)>& write_;
  std::array<char, kDifBlockSize> bytes_;  // the first fill_ are the block's
  std::size_t fill_ = 0;
};

// The two lines of a text cell, "1,0" and the text between markers; of a
// number cell whose item is the sign position, the digits and a blank, the
// item and "V". Where the lines go to bytes (Blocks, DifValueLines), each
// cell's two lines are put in one piece.
static_assert(kTextMarker == '"');
template <typename Out>
concept TakesCells = requires(Out& out) {
  out.cell("1", std::string_view(), "2");
};

// A text with every marker in it doubled. A DIF reader takes the text
// between the first marker and the last and reads each pair of markers in
// it as one (LibreOffice Calc does, and keeps a lone marker as it is): so
// two markers together in a text, written as they are, would read as one.
//   a"b -> a""b;   a""b -> a""""b
std::string withMarkersDoubled(std::string_view text) {
  std::string doubled;
  doubled.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == kTextMarker) doubled += kTextMarker;
    doubled += c;
  }
  return doubled;
}

template <typename Out>
[[gnu::always_inline]] inline void markedTextLines(std::string_view text, Out& out) {
  if constexpr (TakesCells<Out>) {
    out.cell("1,0\r\n\"", text, "\"\r\n");
  } else {
    const std::string_view marker(&kTextMarker, 1);
    out.line("1,0");
    out.line(marker, text, marker);
  }
}
template <typename Out>
[[gnu::always_inline]] inline void textLines(std::string_view text, Out& out) {
  // Few texts hold a marker: the rest are put as they are.
  if (text.find(kTextMarker) != std::string_view::npos) [[unlikely]] {
    return markedTextLines(withMarkersDoubled(text), out);
  }
  markedTextLines(text, out);
}
template <typename Out>
[[gnu::always_inline]] inline void numberLines(bool negative, std::string_view digits, Out& out) {
  if constexpr (TakesCells<Out>) {
    if (negative) return out.cell("0,-", digits, " \r\nV\r\n");
    out.cell("0, ", digits, " \r\nV\r\n");
  } else {
    out.line(negative ? "0,-" : "0, ", digits, " ");
    out.line("V");
  }
}

// The two lines of a text cell, without a leading text marker.
template <typename Out>
[[gnu::always_inline]] inline void writeText(std::string_view cell, Out& out) {
  if (!cell.empty() && cell.front() == kTextMarker) cell.remove_prefix(1);
  textLines(cell, out);
}

// The two lines of a cell whose item cellItem gave: a number's item and
// "V", or the text.
template <typename Out>
[[gnu::always_inline]] inline void writeItem(std::string_view cell, const runtime::NumberItem& item,
                                             Out& out) {
  if (item.kind == runtime::NumberItem::Kind::Number) {
    return numberLines(item.negative, item.digits(), out);
  }
  writeText(cell, out);
}

// The two lines of a cell as difValue gives them.
template <typename Out>
[[gnu::always_inline]] inline void writeValue(std::string_view cell, Out& out) {
  runtime::NumberItemRoom room;
  writeItem(cell, cellItem(cell, room), out);
}

// The lines before the fields, and each field's (its lines between), and
// after them.
template <typename Out, typename Fields>
void writeLines(long rowCount, Out& out, const Fields& eachField) {
  out.line("TABLE");
  out.line("0,1");
  out.line(kEmptyString);
  out.line("VECTORS");
  out.line("0,", countItem(rowCount));
  out.line(kEmptyString);
  out.line("TUPLES");
  out.line("0,", runtime::numberItem(static_cast<float>(kFieldCount)));
  out.line(kEmptyString);
  out.line("DATA");
  out.line("0,0");
  out.line(kEmptyString);
  for (int field = 0; field < kFieldCount; ++field) {
    out.line("-1,0");
    out.line("BOT");
    eachField(field);
  }
  out.line("-1,0");
  out.line("EOD");
}

template <typename Out>
void writeLines(const DifCells& cells, Out& out) {
  writeLines(cells.rowCount(), out, [&](int field) {
    cells.forEachCell(field, [&](std::string_view cell) { writeValue(cell, out); });
  });
}

// The two lines an Out was given, as a DifValue.
class ValueLines {
 public:
  template <typename... Parts>
  void line(const Parts&... parts) {
    std::string& text = lines_++ == 0 ? value.typeLine : value.valueLine;
    (text.append(parts), ...);
  }
  DifValue value;

 private:
  int lines_ = 0;
};

}  // namespace

void DifValueLines::reserve(std::size_t needed) {
  if (needed <= room_) return;
  const std::size_t larger = std::max(needed, 2 * room_);
  auto more = std::make_unique_for_overwrite<char[]>(larger);
  if (size_ != 0) std::memcpy(more.get(), bytes_.get(), size_);
  bytes_ = std::move(more);
  room_ = larger;
}

template <typename... Parts>
void DifValueLines::line(const Parts&... parts) {
  constexpr std::string_view kLineEnd = "\r\n";
  reserve(size_ + (std::string_view(parts).size() + ...) + kLineEnd.size());
  for (const std::string_view part : {std::string_view(parts)..., kLineEnd}) {
    if (part.empty()) continue;
    std::memcpy(bytes_.get() + size_, part.data(), part.size());
    size_ += part.size();
  }
}

template <std::size_t LeadSize, std::size_t TailSize>
[[gnu::always_inline]] inline void DifValueLines::cell(const char (&lead)[LeadSize],
                                                       std::string_view middle,
                                                       const char (&tail)[TailSize]) {
  constexpr std::size_t fixed = LeadSize - 1 + TailSize - 1;
  const std::size_t length = fixed + middle.size();
  if (size_ + length > room_) [[unlikely]] {
    reserve(size_ + length);
  }
  putCell(bytes_.get() + size_, lead, middle, tail);
  size_ += length;
}

void DifValueLines::add(std::string_view cell) {
  writeValue(cell, *this);
}

void DifValueLines::addRow(const RowView& row, std::array<DifValueLines, kFieldCount>& fields,
                           const std::array<runtime::NumberItem, kFieldCount - 1>* figures) {
  if (figures == nullptr) {
    for (std::size_t field = 0; field < kFieldCount; ++field) writeValue(row[field], fields[field]);
    return;
  }
  writeValue(row[0], fields[0]);
  for (std::size_t field = 1; field < kFieldCount; ++field) {
    writeItem(row[field], (*figures)[field - 1], fields[field]);
  }
}

void writeDifBytes(
    long rowCount,
    const std::function<void(int field, const std::function<void(std::string_view)>& run)>&
        eachField,
    const std::function<void(std::string_view)>& write) {
  const auto out = std::make_unique<Blocks>(write);
  const std::function<void(std::string_view)> run = [&](std::string_view bytes) {
    out->bytes(bytes);
  };
  writeLines(rowCount, *out, [&](int field) { eachField(field, run); });
  out->flush();
}

DifValue difValue(std::string_view cell) {
  ValueLines lines;
  writeValue(cell, lines);
  return std::move(lines.value);
}

void forEachDifLine(const DifCells& cells, const std::function<void(std::string_view)>& writeLine) {
  EachLine out(writeLine);
  writeLines(cells, out);
}

void forEachDifLine(const QuoteTable& table,
                    const std::function<void(std::string_view)>& writeLine) {
  forEachDifLine(TableCells(table), writeLine);
}

void writeDifBytes(const DifCells& cells, const std::function<void(std::string_view)>& write) {
  // The block is large for the stack of a program's dialogue: it lives on
  // the heap while the file is written.
  const auto out = std::make_unique<Blocks>(write);
  writeLines(cells, *out);
  out->flush();
}

void writeDifBytes(const QuoteTable& table, const std::function<void(std::string_view)>& write) {
  writeDifBytes(TableCells(table), write);
}

std::vector<std::string> difLines(const QuoteTable& table) {
  std::vector<std::string> lines;
  forEachDifLine(table, [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

}  // namespace converter
