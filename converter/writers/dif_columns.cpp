#include "converter/writers/dif_columns.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include "runtime/errors/errors.h"

namespace converter {
namespace {

// What the fields of a capture take, kept from the start.
constexpr std::size_t kFieldReserve = 2048;
// A temporary file's lines are read back so many bytes at a time.
constexpr std::size_t kReadBack = 64 * 1024;

[[noreturn]] void raiseFileFailure() {
  const int host = errno;
  runtime::raiseFromHost(
      host == ENOSPC ? runtime::ErrorCode::DiskFull : runtime::ErrorCode::DeviceIoError, host);
}

}  // namespace

DifColumns::DifColumns(std::size_t memoryBudget) : budget_(memoryBudget) {
  for (DifValueLines& lines : memory_) lines = DifValueLines(std::min(kFieldReserve, budget_ + 1));
}

DifColumns::~DifColumns() = default;

void DifColumns::add(const RowView& row) {
  ++rowCount_;
  DifValueLines::addRow(row, memory_);
  std::size_t held = 0;
  for (const DifValueLines& lines : memory_) held += lines.bytes().size();
  if (held > budget_) [[unlikely]] {
    spill();
  }
}

void DifColumns::spill() {
  for (std::size_t field = 0; field < spill_.size(); ++field) {
    if (!spill_[field]) {
      errno = 0;
      File file(std::tmpfile());
      if (!file) raiseFileFailure();
      spill_[field] = std::move(file);
    }
    const std::string_view lines = memory_[field].bytes();
    errno = 0;
    if (std::fwrite(lines.data(), 1, lines.size(), spill_[field].get()) != lines.size()) {
      raiseFileFailure();
    }
    memory_[field].clear();
  }
}

void DifColumns::forEachRun(int field, const std::function<void(std::string_view)>& each) const {
  const auto index = static_cast<std::size_t>(field);
  if (std::FILE* file = spill_[index].get()) {
    errno = 0;
    if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) raiseFileFailure();
    std::string run(kReadBack, '\0');
    for (;;) {
      const std::size_t got = std::fread(run.data(), 1, run.size(), file);
      if (got != 0) each(std::string_view(run.data(), got));
      if (got < run.size()) break;
    }
    if (std::ferror(file) != 0) raiseFileFailure();
    // Back to the end, where the next rows go.
    if (std::fseek(file, 0, SEEK_END) != 0) raiseFileFailure();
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
