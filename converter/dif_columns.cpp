#include "converter/dif_columns.h"

#include <cerrno>
#include <cstdint>

#include "runtime/errors/errors.h"

namespace converter {
namespace {

// What a cell costs in memory besides its bytes: the string itself.
constexpr std::size_t kCellCost = sizeof(std::string);

[[noreturn]] void raiseFileFailure() {
  const int host = errno;
  runtime::raiseFromHost(
      host == ENOSPC ? runtime::ErrorCode::DiskFull : runtime::ErrorCode::DeviceIoError, host);
}

}  // namespace

DifColumns::DifColumns(std::size_t memoryBudget) : budget_(memoryBudget) {}

DifColumns::~DifColumns() = default;

void DifColumns::add(const Row& row) {
  ++rowCount_;
  if (spilled()) {
    for (std::size_t field = 0; field < row.size(); ++field) put(spill_[field].get(), row[field]);
    return;
  }
  for (std::size_t field = 0; field < row.size(); ++field) {
    memory_[field].push_back(row[field]);
    held_ += row[field].size() + kCellCost;
  }
  if (held_ > budget_) spill();
}

// Each cell in a temporary file is its length in two bytes, then its bytes
// (a cell is never longer than a line, 255 characters).
void DifColumns::put(std::FILE* file, std::string_view cell) {
  const auto length = static_cast<std::uint16_t>(cell.size());
  const unsigned char prefix[2] = {static_cast<unsigned char>(length & 0xFF),
                                   static_cast<unsigned char>(length >> 8)};
  if (std::fwrite(prefix, 1, 2, file) != 2 ||
      std::fwrite(cell.data(), 1, cell.size(), file) != cell.size()) {
    raiseFileFailure();
  }
}

void DifColumns::spill() {
  for (std::size_t field = 0; field < spill_.size(); ++field) {
    errno = 0;
    File file(std::tmpfile());
    if (!file) raiseFileFailure();
    for (const std::string& cell : memory_[field]) put(file.get(), cell);
    spill_[field] = std::move(file);
    std::vector<std::string>().swap(memory_[field]);
  }
  held_ = 0;
}

void DifColumns::forEachCell(int field, const std::function<void(std::string_view)>& each) const {
  const auto index = static_cast<std::size_t>(field);
  if (!spilled()) {
    for (const std::string& cell : memory_[index]) each(cell);
    return;
  }
  std::FILE* file = spill_[index].get();
  if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0) raiseFileFailure();
  std::string cell;
  for (long row = 0; row < rowCount_; ++row) {
    unsigned char prefix[2];
    if (std::fread(prefix, 1, 2, file) != 2) raiseFileFailure();
    cell.resize(static_cast<std::size_t>(prefix[0] | (prefix[1] << 8)));
    if (std::fread(cell.data(), 1, cell.size(), file) != cell.size()) raiseFileFailure();
    each(cell);
  }
  // Back to the end, where the next rows go.
  if (std::fseek(file, 0, SEEK_END) != 0) raiseFileFailure();
}

}  // namespace converter
