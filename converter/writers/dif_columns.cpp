/*
 * Collects a quote file's DIF lines field by field and hands them back one field at a time. Both
 * forms of add append a row's cells to the per-field buffers; added then counts the row and has
 * every buffer spilled once their total passes the budget. All rows must be added before
 * writeDifBytes, which takes the row count first and then each field's runs.
 */
#include "converter/writers/dif_columns.h"

#include <algorithm>
#include <span>
#include <string>

#include "runtime/errors/errors.h"

namespace converter {
namespace {

// What the fields of a capture take, kept from the start.
constexpr std::size_t kFieldReserve = 2048;
// A temporary file's lines are read back so many bytes at a time.
constexpr std::size_t kReadBack = 64 * 1024;

}  // namespace

DifColumns::DifColumns(std::size_t memoryBudget) : budget_(memoryBudget) {
  for (DifValueLines& lines : memory_) lines = DifValueLines(std::min(kFieldReserve, budget_ + 1));
}

DifColumns::~DifColumns() = default;

void DifColumns::add(const RowView& row) {
  DifValueLines::addRow(row, memory_);
  added();
}

void DifColumns::add(const QuoteLine& line) {
  DifValueLines::addRow(line.cells(), memory_,
                        line.kind() == LineKind::Header ? nullptr : &line.day().figures);
  added();
}

void DifColumns::added() {
  ++rowCount_;
  std::size_t held = 0;
  for (const DifValueLines& lines : memory_) held += lines.bytes().size();
  // Checked after the row is in, so memory can pass the budget by one row; with a budget of 100, a
  // total of 100 stays and 101 spills.
  if (held > budget_) [[unlikely]] {
    spill();
  }
}

void DifColumns::spill() {
  for (std::size_t field = 0; field < spills_.size(); ++field) {
    Spill& spill = spills_[field];
    if (!spill.file) spill.file = runtime::platform::makeTemporaryFile();
    const std::string_view lines = memory_[field].bytes();
    spill.file->writeAt(spill.size, lines);
    // The size grows and the buffer is cleared only after the write returns, so the next spill
    // goes on right behind these lines.
    spill.size += lines.size();
    memory_[field].clear();
  }
}

// Spilled bytes come first because they hold the older rows. Runs are cut by size, not at line
// ends: 100000 spilled bytes come as 65536 and 34464, then the buffer. Each view into `run` holds
// only during the call, as the next read overwrites it.
void DifColumns::forEachRun(int field, const std::function<void(std::string_view)>& each) const {
  const auto index = static_cast<std::size_t>(field);
  if (const Spill& spill = spills_[index]; spill.file) {
    std::string run(kReadBack, '\0');
    for (std::uint64_t at = 0; at < spill.size;) {
      const std::size_t got = spill.file->readAt(
          at, std::span<char>(run.data(), std::min<std::uint64_t>(run.size(), spill.size - at)));
      // Fewer bytes than were written: the file was cut short under us.
      if (got == 0) runtime::raise(runtime::ErrorCode::DiskMediaError);
      each(std::string_view(run.data(), got));
      at += got;
    }
  }
  const std::string_view lines = memory_[index].bytes();
  if (!lines.empty()) each(lines);
}

void writeDifBytes(const DifColumns& columns, const std::function<void(std::string_view)>& write) {
  writeDifBytes(
      columns.rowCount(),
      [&](int field, const std::function<void(std::string_view)>& run) {
        columns.forEachRun(field, run);
      },
      write);
}

}  // namespace converter
