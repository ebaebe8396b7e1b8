#include "converter/dif_columns.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "runtime/short_copy.h"
#include "runtime/errors/errors.h"

namespace converter {
namespace {

// What the fields of a capture take, kept from the start.
constexpr std::size_t kFieldReserve = 1024;
// A temporary file's cells are handed to the writer in runs of about so
// many bytes.
constexpr std::size_t kRunFromFile = 64 * 1024;

// Callers zero errno before the stream calls, so an old ENOSPC can't pass for a full disk.
[[noreturn]] void raiseFileFailure() {
  const int host = errno;
  runtime::raiseFromHost(
      host == ENOSPC ? runtime::ErrorCode::DiskFull : runtime::ErrorCode::DeviceIoError, host);
}

}  // namespace

void DifColumns::HeldCells::reserve(std::size_t needed) {
  if (needed <= room) return;
  const std::size_t larger = std::max(needed, 2 * room);
  auto more = std::make_unique_for_overwrite<char[]>(larger);
  if (size != 0) std::memcpy(more.get(), bytes.get(), size);
  bytes = std::move(more);
  room = larger;
}

[[gnu::always_inline]] inline void DifColumns::HeldCells::append(std::string_view cell) {
  reserve(size + packedSize(cell));
  size = static_cast<std::size_t>(packedCell(bytes.get() + size, cell) - bytes.get());
}

DifColumns::DifColumns(std::size_t memoryBudget) : budget_(memoryBudget) {
  for (HeldCells& cells : memory_) cells.reserve(std::min(kFieldReserve, budget_ + 1));
}

DifColumns::~DifColumns() = default;

void DifColumns::add(const RowView& row) {
  ++rowCount_;
  if (spilled()) [[unlikely]] {
    for (std::size_t field = 0; field < row.size(); ++field) put(spill_[field].get(), row[field]);
    return;
  }
  for (std::size_t field = 0; field < row.size(); ++field) {
    HeldCells& cells = memory_[field];
    const std::string_view cell = row[field];
    // Room for the longest length there is, so that one look will do.
    if (cells.size + kLongPackedLength + cell.size() > cells.room) [[unlikely]] {
      cells.reserve(cells.size + kLongPackedLength + cell.size());
    }
    char* const at = cells.bytes.get() + cells.size;
    const std::size_t packed =
        static_cast<std::size_t>(packedCell(at, cell) - at);
    cells.size += packed;
    held_ += packed;
  }
  if (held_ > budget_) spill();
}

void DifColumns::add(const Row& row) {
  RowView cells;
  for (std::size_t field = 0; field < row.size(); ++field) cells[field] = row[field];
  add(cells);
}

void DifColumns::put(std::FILE* file, std::string_view cell) {
  char length[kLongPackedLength];
  const std::size_t lengthBytes = packLength(length, cell.size());
  if (std::fwrite(length, 1, lengthBytes, file) != lengthBytes ||
      std::fwrite(cell.data(), 1, cell.size(), file) != cell.size()) {
    raiseFileFailure();
  }
}

void DifColumns::spill() {
  for (std::size_t field = 0; field < spill_.size(); ++field) {
    errno = 0;
    File file(std::tmpfile());
    if (!file) raiseFileFailure();
    const std::string_view cells = memory_[field].view();
    if (std::fwrite(cells.data(), 1, cells.size(), file.get()) != cells.size()) raiseFileFailure();
    spill_[field] = std::move(file);
    memory_[field] = HeldCells{};
  }
  held_ = 0;
}

void DifColumns::forEachRun(int field, const std::function<void(std::string_view)>& each) const {
  const auto index = static_cast<std::size_t>(field);
  if (!spilled()) {
    if (memory_[index].size != 0) each(memory_[index].view());
    return;
  }
  std::FILE* file = spill_[index].get();
  if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) raiseFileFailure();
  // Read back cell by cell (each a length, then its bytes), packed as they
  // are, and handed on a run at a time.
  std::string run;
  run.reserve(kRunFromFile);
  const auto readInto = [&](std::size_t count) {
    const std::size_t at = run.size();
    run.resize(at + count);
    if (std::fread(run.data() + at, 1, count, file) != count) raiseFileFailure();
    return run.data() + at;
  };
  for (long row = 0; row < rowCount_; ++row) {
    const std::size_t start = run.size();
    if (static_cast<unsigned char>(readInto(kPackedLength)[0]) == 0xFF &&
        static_cast<unsigned char>(run[start + 1]) == 0xFF) {
      readInto(kLongPackedLength - kPackedLength);
    }
    // The length as the writer reads it (its bytes only are looked at).
    const char* length = run.data() + start;
    readInto(unpackedCell(length).size());
    if (run.size() >= kRunFromFile) {
      each(run);
      run.clear();
    }
  }
  if (!run.empty()) each(run);
  // Back to the end, where the next rows go.
  if (std::fseek(file, 0, SEEK_END) != 0) raiseFileFailure();
}

}  // namespace converter
