// A copy's own way into two open files, for a copy that reads and stores
// bytes itself between calls (the copy window, filter/copy_window.h): the
// bytes of a file of 1-byte records as they were read ahead, and the room in
// the record (in plain output, the block) an output file is filling.
//
//   HeldBytes held = FileBytes::heldAt(files, 1, 5);   // record 5 on
//   std::span<char8_t> room = FileBytes::roomOf(files, 2);
//   room[0] = u8'A';  FileBytes::filled(files, 2, 1);  // == writeText(2, "A")
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace runtime {

class Files;

// Records first .. first + count - 1 of a file of 1-byte records are
// bytes[0 .. count - 1] (past the end of the file, zeros). The first `held`
// of them are the file's own; when held is less than count the rest are the
// zeros past its physical end, which is then known.
//   records "abc", heldAt(files, 1, 1) -> {1, "abc\0...", 128, 3}
struct HeldBytes {
  std::uint64_t first = 0;
  const std::uint8_t* bytes = nullptr;
  std::uint64_t count = 0;
  std::uint64_t held = 0;
};

struct FileBytes {
  // The bytes read ahead from record n on, read as readRecordByte(n) would
  // read them (the same checks and errors; a file of 1-byte records). They
  // stay valid until the next call on the file.
  static HeldBytes heldAt(Files& files, int number, long recordNumber);
  // The room left in the record being filled of an output file; a full
  // record is written first, as the next byte written would write it (with
  // its errors). The writer stores bytes there itself and says how many
  // (filled) before any other call on the file.
  static std::span<char8_t> roomOf(Files& files, int number);
  static void filled(Files& files, int number, std::size_t count);
};

}  // namespace runtime
