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

// Each cell, in memory and in a temporary file, is its length in two bytes,
// then its bytes (a cell is never longer than a line, 255 characters).
constexpr std::size_t kPrefixBytes = 2;
// What the fields of a capture take, kept from the start.
constexpr std::size_t kFieldReserve = 1024;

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
  const auto length = static_cast<std::uint16_t>(cell.size());
  reserve(size + kPrefixBytes + cell.size());
  char* const at = bytes.get() + size;
  at[0] = static_cast<char>(length & 0xFF);
  at[1] = static_cast<char>(length >> 8);
  runtime::copyShort(at + kPrefixBytes, cell);
  size += kPrefixBytes + cell.size();
}

DifColumns::DifColumns(std::size_t memoryBudget) : budget_(memoryBudget) {
  for (HeldCells& cells : memory_) cells.reserve(std::min(kFieldReserve, budget_ + 1));
}

DifColumns::~DifColumns() = default;

void DifColumns::add(const Row& row) {
  ++rowCount_;
  if (spilled()) {
    for (std::size_t field = 0; field < row.size(); ++field) put(spill_[field].get(), row[field]);
    return;
  }
  for (std::size_t field = 0; field < row.size(); ++field) {
    memory_[field].append(row[field]);
    held_ += row[field].size() + kPrefixBytes;
  }
  if (held_ > budget_) spill();
}

void DifColumns::put(std::FILE* file, std::string_view cell) {
  const auto length = static_cast<std::uint16_t>(cell.size());
  const unsigned char prefix[kPrefixBytes] = {static_cast<unsigned char>(length & 0xFF),
                                              static_cast<unsigned char>(length >> 8)};
  if (std::fwrite(prefix, 1, kPrefixBytes, file) != kPrefixBytes ||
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

void DifColumns::forEachCell(int field, const std::function<void(std::string_view)>& each) const {
  const auto index = static_cast<std::size_t>(field);
  if (!spilled()) {
    const std::string_view cells = memory_[index].view();
    for (std::size_t at = 0; at < cells.size();) {
      const std::size_t length =
          static_cast<unsigned char>(cells[at]) |
          (static_cast<std::size_t>(static_cast<unsigned char>(cells[at + 1])) << 8);
      each(cells.substr(at + kPrefixBytes, length));
      at += kPrefixBytes + length;
    }
    return;
  }
  std::FILE* file = spill_[index].get();
  if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) raiseFileFailure();
  std::string cell;
  for (long row = 0; row < rowCount_; ++row) {
    unsigned char prefix[kPrefixBytes];
    if (std::fread(prefix, 1, kPrefixBytes, file) != kPrefixBytes) raiseFileFailure();
    cell.resize(static_cast<std::size_t>(prefix[0] | (prefix[1] << 8)));
    if (std::fread(cell.data(), 1, cell.size(), file) != cell.size()) raiseFileFailure();
    each(cell);
  }
  // Back to the end, where the next rows go.
  if (std::fseek(file, 0, SEEK_END) != 0) raiseFileFailure();
}

}  // namespace converter
