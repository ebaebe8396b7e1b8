// The rows of a quote file kept for its DIF file, which is written field by
// field (every date, then every high, ...) after the number of rows: the
// whole file has to be read before the first tuple is written. Rows are
// kept in memory up to a budget; past it, every field's cells go on in a
// temporary file of their own (unnamed, so nothing is left by any end of
// the program), read back once each when the file is written. So a file of
// any length is converted in the same small memory.
//
//   DifColumns columns;
//   columns.add(row);  ...
//   writeDifBytes(columns, write);
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "converter/dif_writer.h"
#include "converter/line_parser.h"

namespace converter {

class DifColumns : public DifCells {
 public:
  // The bytes of cells held in memory before they go to the temporary files.
  static constexpr std::size_t kMemoryBudget = 1 << 20;

  explicit DifColumns(std::size_t memoryBudget = kMemoryBudget);
  ~DifColumns() override;
  DifColumns(const DifColumns&) = delete;
  DifColumns& operator=(const DifColumns&) = delete;

  // A failure of the temporary files raises: Disk full when there is no
  // room, else Device I/O Error.
  void add(const RowView& row);
  void add(const Row& row);

  long rowCount() const override { return rowCount_; }
  void forEachRun(int field, const std::function<void(std::string_view)>& each) const override;

  // Whether the rows went past the budget into the temporary files.
  bool spilled() const { return spill_[0] != nullptr; }

 private:
  struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using File = std::unique_ptr<std::FILE, CloseFile>;

  void spill();
  static void put(std::FILE* file, std::string_view cell);

  std::size_t budget_;
  std::size_t held_ = 0;
  long rowCount_ = 0;
  // Every field's cells packed (dif_writer.h), as they also go into a
  // temporary file (put), so that a spill writes them as they are. The room
  // grows by doubling and is never cleared first: every byte of it is
  // written before it is read.
  struct HeldCells {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t room = 0;
    void reserve(std::size_t needed);
    void append(std::string_view cell);
    std::string_view view() const { return {bytes.get(), size}; }
  };
  std::array<HeldCells, kFieldCount> memory_;
  std::array<File, kFieldCount> spill_;
};

}  // namespace converter
