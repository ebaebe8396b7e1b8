// The rows of a quote file kept for its DIF file, which is written field by
// field (every date, then every high, ...) after the number of rows: the
// whole file has to be read before the first tuple is written. Each cell is
// kept as the two lines it becomes (DifValueLines), so that the file is
// then written as the lines stand. Rows are kept in memory up to a budget;
// past it, every field's lines go on in a temporary file of their own in the
// temporary folder (runtime/platform/temporary_file.h: unnamed, so nothing
// is left by any end of the program), read back once each when the file is
// written. So a file of any length is converted in the same small memory.
//
//   DifColumns columns;
//   columns.add(row);  ...
//   writeDifBytes(columns, write);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "converter/capture/line_parser.h"
#include "converter/capture/quote_line.h"
#include "converter/writers/dif_writer.h"
#include "runtime/platform/temporary_file.h"

namespace converter {

class DifColumns {
 public:
  // The bytes of lines held in memory before they go to the temporary files.
  static constexpr std::size_t kMemoryBudget = 1 << 20;

  explicit DifColumns(std::size_t memoryBudget = kMemoryBudget);
  ~DifColumns();
  DifColumns(const DifColumns&) = delete;
  DifColumns& operator=(const DifColumns&) = delete;

  // A failure of the temporary files raises the host's error (Disk full
  // when there is no room). A line of a capture is added with the items its
  // figures were read as (QuoteLine::day), a header line as its cells.
  void add(const RowView& row);
  void add(const QuoteLine& line);

  long rowCount() const { return rowCount_; }
  // Calls each with the lines of the field (0-based), row after row, in one
  // piece or more.
  void forEachRun(int field, const std::function<void(std::string_view lines)>& each) const;

 private:
  // A field's temporary file and how many of its bytes are lines.
  struct Spill {
    std::unique_ptr<runtime::platform::TemporaryFile> file;
    std::uint64_t size = 0;
  };

  void spill();
  void added();

  std::size_t budget_;
  long rowCount_ = 0;
  // The lines of every field not yet in its temporary file.
  std::array<DifValueLines, kFieldCount> memory_;
  std::array<Spill, kFieldCount> spills_;
};

// The DIF file of the rows, as writeDifBytes writes a table's.
void writeDifBytes(const DifColumns& columns,
                   const std::function<void(std::string_view bytes)>& write);

}  // namespace converter
