// A copy's own way into the open files (file_bytes.h): the bytes read ahead
// of a file of 1-byte records, and the room left in an output record.
#include "runtime/files/file_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/testing/error_of.h"
#include "runtime/testing/memory_folders.h"

namespace runtime {
namespace {

using testing::errorOf;

class FileBytesTest : public ::testing::Test {
 protected:
  FileBytesTest() { disk_.makeDrive('A'); }

  testing::MemoryFolders disk_;
  Files files_{disk_};
};

// Bytes that differ from their neighbours, so a misplaced block shows.
std::string sample(std::size_t length) {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 23);
  return text;
}

// Where the file's own bytes end among those read ahead: a copy that stops
// at the physical end of its source learns it there, whatever the size.
TEST_F(FileBytesTest, HeldBytesTellWhereTheFileEnds) {
  const struct {
    const char* what;
    std::size_t size;
    long record;  // asked for
    std::uint64_t first;
    std::uint64_t count;
    std::uint64_t held;
  } cases[] = {
      {"empty", 0, 1, 1, 128, 0},
      {"a block cut short", 200, 1, 1, 256, 200},
      {"whole blocks, read past them", 256, 257, 257, 128, 0},
      {"more than is read ahead", 70000, 1, 1, 65536, 65536},
      {"the rest of it", 70000, 65537, 65537, 4480, 4464},
      {"from within what was read ahead", 1000, 5, 5, 1020, 996},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disk_.writeFile("A/SRC.TXT", sample(c.size));
    Files files(disk_);
    files.openFile(1, "A:SRC.TXT", FileMode::Record, 1);
    const HeldBytes bytes = FileBytes::heldAt(files, 1, c.record);
    EXPECT_EQ(bytes.first, c.first);
    EXPECT_EQ(bytes.count, c.count);
    EXPECT_EQ(bytes.held, c.held);
    files.closeAll();
  }
}

// What a copy that stores its bytes itself is handed: the bytes read ahead
// of a file of 1-byte records, and the room left in an output record.
TEST_F(FileBytesTest, HeldBytesAndRoomAreTheFilesOwn) {
  const std::string source = sample(1000);
  disk_.writeFile("A/SRC.TXT", source);
  files_.openFile(1, "A:SRC.TXT", FileMode::Record, 1);
  const HeldBytes held = FileBytes::heldAt(files_, 1, 1);
  EXPECT_EQ(held.first, 1u);
  // The end of the file cut its last block short: the rest of it reads as
  // zeros.
  ASSERT_EQ(held.count, 1024u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(held.bytes), 1000), source);
  EXPECT_EQ(held.bytes[1023], 0);
  EXPECT_EQ(held.held, 1000u);
  // As readRecordByte checks: the number and the mode.
  EXPECT_EQ(errorOf([&] { FileBytes::heldAt(files_, 2, 1); }), ErrorCode::BadFileNumber);
  EXPECT_EQ(errorOf([&] { FileBytes::heldAt(files_, 1, 0); }), ErrorCode::BadRecordNumber);
  files_.closeFile(1);
  EXPECT_EQ(errorOf([&] { FileBytes::heldAt(files_, 1, 1); }), ErrorCode::BadFileNumber);

  // Bytes stored in the room and counted are as if written; a full record
  // is written when room is asked for again.
  files_.openFile(2, "A:ROOM.TXT", FileMode::Output);
  files_.openFile(3, "A:TEXT.TXT", FileMode::Output);
  EXPECT_EQ(errorOf([&] { FileBytes::heldAt(files_, 2, 1); }), ErrorCode::BadFileMode);
  const std::string text = sample(300);
  std::size_t done = 0;
  while (done < text.size()) {
    const std::span<char8_t> room = FileBytes::roomOf(files_, 2);
    ASSERT_FALSE(room.empty());
    const std::size_t take = std::min(room.size(), std::min<std::size_t>(50, text.size() - done));
    for (std::size_t i = 0; i < take; ++i) room[i] = static_cast<char8_t>(text[done + i]);
    FileBytes::filled(files_, 2, take);
    done += take;
  }
  files_.writeText(3, text);
  files_.closeAll();
  EXPECT_EQ(disk_.readFile("A/ROOM.TXT"), disk_.readFile("A/TEXT.TXT"));
  EXPECT_EQ(errorOf([&] { FileBytes::roomOf(files_, 2); }), ErrorCode::BadFileNumber);
}

// A full disk meets the room asked for after the record that does not fit,
// as the byte written after it would.
TEST_F(FileBytesTest, AFullRecordIsWrittenWhenRoomIsAskedFor) {
  testing::MemoryFolders small;
  small.makeDrive('A');
  small.setQuota('A', 128);
  Files files(small);
  files.openFile(1, "A:OUT.TXT", FileMode::Output);
  for (int record = 0; record < 2; ++record) {
    const std::span<char8_t> room = FileBytes::roomOf(files, 1);
    ASSERT_EQ(room.size(), 128u);
    std::fill(room.begin(), room.end(), u8'x');
    FileBytes::filled(files, 1, room.size());
  }
  EXPECT_EQ(errorOf([&] { FileBytes::roomOf(files, 1); }), ErrorCode::DiskFull);
  EXPECT_EQ(small.readFile("A/OUT.TXT"), std::string(128, 'x'));
}

}  // namespace
}  // namespace runtime
