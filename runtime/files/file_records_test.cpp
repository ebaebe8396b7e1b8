// The file services on the in-memory disk: records, byte by byte and whole,
// the output written in records or plain, the reads ahead behind them, and
// a copy's own way into the bytes read ahead and the room of an output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/testing/error_of.h"
#include "runtime/testing/fault_folders.h"
#include "runtime/testing/files_fixture.h"

namespace runtime {
namespace {

using testing::errorOf;
using testing::FilesTest;
using testing::sampleBytes;
using namespace std::string_literals;

// --- records -----------------------------------------------------------------

TEST_F(FilesTest, OutputIsWrittenInWholeRecords) {
  const std::string s125 = sampleBytes(125), s126 = sampleBytes(126), s200 = sampleBytes(200, 'A');
  const std::string s256 = sampleBytes(256);
  struct Write {
    std::string text;
    LineEnd end;
  };
  struct Case {
    const char* what;
    std::vector<Write> writes;
    std::string disk;
  };
  const Case cases[] = {
      {"nothing written: the end mark and 127 zeros", {}, "\x1A" + std::string(127, '\0')},
      {"lines of 127 bytes: one record ending in the end mark",
       {{s125, LineEnd::Yes}},
       s125 + "\r\n\x1A"},
      {"lines of 128 bytes: the second record begins with the end mark and keeps the rest",
       {{s126, LineEnd::Yes}},
       s126 + "\r\n" + "\x1A" + (s126 + "\r\n").substr(1)},
      {"the last record keeps the leftover bytes of the one before",
       {{s200, LineEnd::No}},
       s200 + "\x1A" + s200.substr(73, 55)},
      {"256 bytes: three records", {{s256, LineEnd::No}}, s256 + "\x1A" + s256.substr(129, 127)},
      {"bytes as they are, no translation",
       {{"a\rb\nc\0d\x1A\xFF"s, LineEnd::No}, {"", LineEnd::Yes}, {"e", LineEnd::Yes}},
       "a\rb\nc\0d\x1A\xFF\r\ne\r\n\x1A"s + std::string(113, '\0')},
      {"no width limit in files",
       {{std::string(300, 'L'), LineEnd::Yes}},
       std::string(300, 'L') + "\r\n\x1A" + std::string(300, 'L').substr(47, 81)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files_.openFile(7, "A:OUT.DAT", FileMode::Output);
    for (const Write& write : c.writes) files_.writeText(7, write.text, write.end);
    files_.closeFile(7);
    std::string disk = disk_.readFile("A/OUT.DAT");
    EXPECT_EQ(disk.size() % 128, 0u);
    EXPECT_EQ(disk, c.disk);
    files_.closeFile(7);  // closed: nothing more is written
    EXPECT_EQ(disk_.readFile("A/OUT.DAT"), c.disk);
  }
}

TEST_F(FilesTest, PlainOutputIsExactlyTheBytesWritten) {
  // The same writes as the records above, with the rules of a script: no end
  // mark, no padding, whatever the length; a full disk still stops it.
  Files plain(disk_, {.output = FileRules::Output::Plain});
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"nothing written: an empty file", ""},
      {"127 bytes", sampleBytes(127)},
      {"exactly one record", sampleBytes(128)},
      {"a record and a byte", sampleBytes(129)},
      {"three records and some", sampleBytes(300)},
      // A plain file gathers its bytes in blocks of 64 KB.
      {"exactly one block", sampleBytes(65536)},
      {"blocks and some", sampleBytes(200000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    plain.openFile(7, "A:OUT.DAT", FileMode::Output);
    plain.writeText(7, c.text);
    plain.closeFile(7);
    EXPECT_EQ(disk_.readFile("A/OUT.DAT"), c.text);
    // Byte by byte, and through the room handed to a writer, the same.
    plain.openFile(7, "A:OUT.DAT", FileMode::Output);
    std::size_t done = 0;
    while (done < c.text.size()) {
      const std::span<char8_t> room = plain.roomOf(7);
      if (room.empty() || done % 3 == 0) {
        plain.writeByte(7, c.text[done++]);
        continue;
      }
      const std::size_t take = std::min(room.size(), c.text.size() - done);
      for (std::size_t i = 0; i < take; ++i) room[i] = static_cast<char8_t>(c.text[done + i]);
      plain.filled(7, take);
      done += take;
    }
    plain.closeFile(7);
    EXPECT_EQ(disk_.readFile("A/OUT.DAT"), c.text);
  }
  disk_.makeDrive('B');
  disk_.setQuota('B', 200);
  plain.openFile(1, "B:FULL.DAT", FileMode::Output);
  plain.writeText(1, sampleBytes(100));
  EXPECT_EQ(errorOf([&] { plain.closeFile(1); }), std::nullopt);
  EXPECT_EQ(disk_.readFile("B/FULL.DAT"), sampleBytes(100));
  // 100 bytes left: the tail of 101 does not fit, and the file keeps the
  // records before it (none).
  plain.openFile(1, "B:FULL2.DAT", FileMode::Output);
  plain.writeText(1, sampleBytes(101));
  EXPECT_EQ(errorOf([&] { plain.closeFile(1); }), ErrorCode::DiskFull);
  EXPECT_EQ(disk_.readFile("B/FULL2.DAT"), "");
}

TEST_F(FilesTest, ReadRecordReadsByRecordLength) {
  disk_.writeFile("A/R.DAT", "ABCDEFGHIJ");
  const std::string bytes300 = sampleBytes(300);
  disk_.writeFile("A/LONG.DAT", bytes300);
  disk_.writeFile("A/EMPTY.DAT", "");
  struct Case {
    std::string name;
    int recordLength;
    long record;
    std::string expected;
  };
  const Case cases[] = {
      {"A:R.DAT", 4, 1, "ABCD"},
      {"A:R.DAT", 4, 2, "EFGH"},
      {"A:R.DAT", 4, 3, "IJ\0\0"s},  // past the real end: zeros, no error
      {"A:R.DAT", 4, 1000, std::string(4, '\0')},
      {"A:R.DAT", 1, 10, "J"},
      {"A:R.DAT", 1, 11, "\0"s},
      {"A:EMPTY.DAT", 128, 1, std::string(128, '\0')},
      {"A:LONG.DAT", 200, 1, bytes300.substr(0, 200)},  // across blocks
      {"A:LONG.DAT", 200, 2, bytes300.substr(200) + std::string(100, '\0')},
      {"A:LONG.DAT", 1, 128, bytes300.substr(127, 1)},
      {"A:LONG.DAT", 1, 129, bytes300.substr(128, 1)},
      {"A:LONG.DAT", 1, 300, bytes300.substr(299, 1)},
      {"A:LONG.DAT", 1, 301, "\0"s},
      {"A:LONG.DAT", 128, 2, bytes300.substr(128, 128)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " length " + std::to_string(c.recordLength) + " record " +
                 std::to_string(c.record));
    files_.openFile(3, c.name, FileMode::Record, c.recordLength);
    EXPECT_EQ(files_.readRecord(3, c.record), c.expected);
    // The one-byte read gives the record's first byte.
    EXPECT_EQ(files_.readRecordByte(3, c.record), static_cast<std::uint8_t>(c.expected.front()));
    files_.closeFile(3);
  }
}

TEST_F(FilesTest, ByteByByteRecordsReadTheWholeFileInAnyOrder) {
  // Within what one host read brings, and across it (64 KB a read).
  for (std::size_t size : {1000u, 70000u}) {
    SCOPED_TRACE(size);
    const std::string bytes = sampleBytes(size);
    disk_.writeFile("A/SRC.TXT", bytes);
    files_.openFile(1, "A:SRC.TXT", FileMode::Record, 1);
    const long last = static_cast<long>(size);
    std::string forward, backward, bytewise;
    for (long n = 1; n <= last; ++n) forward += files_.readRecord(1, n);
    for (long n = last; n >= 1; --n) backward += files_.readRecord(1, n);
    for (long n = 1; n <= last; ++n) bytewise += static_cast<char>(files_.readRecordByte(1, n));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, bytes);
    EXPECT_EQ(backward, bytes);
    EXPECT_EQ(bytewise, bytes);
    EXPECT_EQ(files_.readRecord(1, last + 1), "\0"s);
    EXPECT_EQ(files_.readRecordByte(1, last + 1), 0);
    files_.closeFile(1);
  }
}

// The host folders with every host read counted (and its size), for what a
// read ahead costs.
class CountedReads final : public platform::Folders {
 public:
  // The wrapped folders are held by reference and not owned, so they must outlive this object and
  // the files opened through it.
  explicit CountedReads(platform::Folders& inner) : inner_(inner) {}
  std::vector<std::size_t> reads;  // the bytes each host read brought

  std::vector<std::string> fileNames(char drive) override { return inner_.fileNames(drive); }
  std::unique_ptr<platform::HostFile> openFile(char drive, std::string_view name,
                                               platform::OpenMode mode) override {
    // Each opened file is wrapped as well, since the reads happen on the file and not on the
    // folders. The wrapper takes ownership of the inner file and closes it with its own `close`.
    return std::make_unique<File>(*this, inner_.openFile(drive, name, mode));
  }

 private:
  class File final : public platform::HostFile {
   public:
    File(CountedReads& counts, std::unique_ptr<platform::HostFile> inner)
        : counts_(counts), inner_(std::move(inner)) {}
    // The size is recorded only after the inner read returns. A read at the end of the file
    // therefore counts as 0, and one that throws leaves no entry.
    std::size_t readAt(std::uint64_t offset, std::span<char> buffer) override {
      const std::size_t got = inner_->readAt(offset, buffer);
      counts_.reads.push_back(got);
      return got;
    }
    void writeAt(std::uint64_t offset, std::span<const char> bytes) override {
      inner_->writeAt(offset, bytes);
    }
    void cutTo(std::uint64_t length) noexcept override { inner_->cutTo(length); }
    void close() override { inner_->close(); }

   private:
    // This refers back to the folders object that made the file, so that all its files add to one
    // list in the order of their reads. The folders object must outlive them.
    CountedReads& counts_;
    std::unique_ptr<platform::HostFile> inner_;
  };
  platform::Folders& inner_;
};

TEST_F(FilesTest, OneHostReadBringsWhatManyRecordsAndLinesNeed) {
  disk_.writeFile("A/SRC.TXT", sampleBytes(32767));
  disk_.writeFile("A/BIG.TXT", sampleBytes(100000));
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += sampleBytes(62) + "\r\n";  // 128000 bytes
  disk_.writeFile("A/LINES.TXT", lines);
  struct Case {
    const char* what;
    std::function<void(Files&)> reads;
    std::vector<std::size_t> hostReads;
  };
  const Case cases[] = {
      {"a copy of 32767 bytes by records of 1",
       [](Files& files) {
         files.openFile(1, "A:SRC.TXT", FileMode::Record, 1);
         for (long n = 1; n <= 32767; ++n) files.readRecordByte(1, n);
       },
       {32767}},
      {"and on past its end, a block a read",
       [](Files& files) {
         files.openFile(1, "A:SRC.TXT", FileMode::Record, 1);
         for (long n = 1; n <= 32767 + 256; ++n) files.readRecordByte(1, n);
       },
       {32767, 0, 0}},
      {"records of 200 across the end of a read",
       [](Files& files) {
         files.openFile(1, "A:BIG.TXT", FileMode::Record, 200);
         for (long n = 1; n <= 500; ++n) files.readRecord(1, n);
       },
       {65536, 34464}},
      {"lines to the end",
       [](Files& files) {
         files.openFile(1, "A:LINES.TXT", FileMode::Input);
         while (!files.atEnd(1)) files.readLine(1);
       },
       // A read that ends at a block boundary leaves the end to be found.
       {65536, 62464, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CountedReads counted(disk_);
    Files files(counted);
    c.reads(files);
    EXPECT_EQ(counted.reads, c.hostReads);
    files.closeAll();
  }
}

// A host read that fails in some block fails when that block is asked for,
// as it did when each block was read alone: everything before it is read,
// and nothing is reported earlier (the fault comes once; the blocks after it
// read again as they are).
TEST_F(FilesTest, AReadFailureComesWhenItsBlockIsAskedFor) {
  using Step = testing::FaultFolders::Step;
  const std::string bytes = sampleBytes(1000);  // 8 blocks, the last of 104 bytes
  std::string lines;
  for (int i = 0; i < 16; ++i) lines += sampleBytes(62) + "\r\n";  // two lines a block
  disk_.writeFile("A/SRC.TXT", bytes);
  disk_.writeFile("A/LINES.TXT", lines);

  // Each way of reading, as a list of steps: the step, and the first and
  // last byte offset it needs.
  struct Reading {
    const char* what;
    std::function<void(Files&)> open;
    int steps;
    std::function<std::pair<std::size_t, std::size_t>(int)> needs;
    std::function<std::string(Files&, int)> step;  // what the step read
  };
  const Reading readings[] = {
      {"bytes by records of 1",
       [](Files& files) { files.openFile(1, "A:SRC.TXT", FileMode::Record, 1); }, 1000,
       [](int i) { return std::pair<std::size_t, std::size_t>(i, i); },
       [](Files& files, int i) {
         return std::string(1, static_cast<char>(files.readRecordByte(1, i + 1)));
       }},
      {"records of 200",
       [](Files& files) { files.openFile(1, "A:SRC.TXT", FileMode::Record, 200); }, 5,
       [](int i) { return std::pair<std::size_t, std::size_t>(200 * i, 200 * i + 199); },
       [](Files& files, int i) { return files.readRecord(1, i + 1); }},
      {"lines",
       [](Files& files) { files.openFile(1, "A:LINES.TXT", FileMode::Input); }, 16,
       [](int i) { return std::pair<std::size_t, std::size_t>(64 * i, 64 * i + 63); },
       [](Files& files, int i) { return files.readLine(1) + std::to_string(i); }},
  };
  for (const Reading& reading : readings) {
    // The steps' results without a fault.
    Files clean(disk_);
    reading.open(clean);
    std::vector<std::string> expected;
    for (int i = 0; i < reading.steps; ++i) expected.push_back(reading.step(clean, i));
    clean.closeAll();

    for (int block : {1, 2, 5, 8}) {
      SCOPED_TRACE(std::string(reading.what) + ", block " + std::to_string(block));
      testing::FaultFolders faults(disk_);
      faults.failAt(Step::Read, block, EIO);
      Files files(faults);
      reading.open(files);
      const std::size_t blockStart = static_cast<std::size_t>(block - 1) * 128;
      bool failed = false;
      for (int i = 0; i < reading.steps; ++i) {
        const auto [first, last] = reading.needs(i);
        // The first step that reaches into the block meets the failure.
        const bool meets = !failed && last >= blockStart;
        std::string got;
        const std::optional<ErrorCode> error = errorOf([&] { got = reading.step(files, i); });
        if (meets) {
          ASSERT_EQ(error, ErrorCode::DiskMediaError) << "step " << i;
          ASSERT_GE(first + 128, blockStart) << "step " << i;  // not a block earlier
          failed = true;
          // The step is taken again, and reads what it would have.
          got = reading.step(files, i);
        } else {
          ASSERT_EQ(error, std::nullopt) << "step " << i;
        }
        ASSERT_EQ(got, expected[static_cast<std::size_t>(i)]) << "step " << i;
      }
      EXPECT_TRUE(failed);
      files.closeAll();
    }
  }
}

TEST_F(FilesTest, BadRecordNumbers) {
  files_.openFile(1, "A:R.DAT", FileMode::Record);
  // Zero and negative numbers raise different errors: 0 is a bad record number, while -1 and
  // -32768 are illegal arguments.
  EXPECT_EQ(errorOf([&] { files_.readRecord(1, 0); }), ErrorCode::BadRecordNumber);
  EXPECT_EQ(errorOf([&] { files_.readRecord(1, -1); }), ErrorCode::IllegalFunctionCall);
  EXPECT_EQ(errorOf([&] { files_.readRecord(1, -32768); }), ErrorCode::IllegalFunctionCall);
  // The largest `long` must be refused before it is turned into an offset, because multiplying it
  // by a record length above 1 could overflow.
  EXPECT_EQ(errorOf([&] { files_.readRecord(1, std::numeric_limits<long>::max()); }),
            ErrorCode::BadRecordNumber);
  EXPECT_EQ(errorOf([&] { files_.readRecordByte(1, 0); }), ErrorCode::BadRecordNumber);
  EXPECT_EQ(errorOf([&] { files_.readRecordByte(1, -1); }), ErrorCode::IllegalFunctionCall);
  EXPECT_EQ(errorOf([&] { files_.readRecordByte(1, std::numeric_limits<long>::max()); }),
            ErrorCode::BadRecordNumber);
}

TEST_F(FilesTest, ByteWritesMakeTheRecordsTextWritesMake) {
  for (std::size_t length : {0u, 1u, 127u, 128u, 129u, 255u, 256u, 300u}) {
    SCOPED_TRACE(length);
    const std::string text = sampleBytes(length);
    files_.openFile(1, "A:TEXT.DAT", FileMode::Output);
    files_.openFile(2, "A:BYTES.DAT", FileMode::Output);
    files_.writeText(1, text);
    for (char byte : text) files_.writeByte(2, byte);
    files_.closeFile(1);
    files_.closeFile(2);
    EXPECT_EQ(disk_.readFile("A/BYTES.DAT"), disk_.readFile("A/TEXT.DAT"));
  }
}

// readRecordByte and writeByte serve the file read or written last that way
// inline; whatever happens to the file table in between, they read and
// write what the long way would.
TEST_F(FilesTest, InlineReadsAndWritesFollowTheFileTable) {
  // The two files hold the same letters in different case, so each byte read shows both its
  // position and the file it came from.
  disk_.writeFile("A/ONE.TXT", "abcdefgh");
  disk_.writeFile("A/TWO.TXT", "ABCDEFGH");
  struct Case {
    const char* what;
    std::function<std::string(Files&)> steps;  // what they read, or the error
    std::string expected;
  };
  // Turns an outcome into text, so that errors and bytes read can share the one `expected` string;
  // "none" means that nothing was raised.
  const auto code = [](std::optional<ErrorCode> error) {
    return error ? "error " + std::to_string(static_cast<int>(*error)) : std::string("none");
  };
  const Case cases[] = {
      {"another file opened under the number",
       [](Files& files) {
         files.openFile(1, "A:ONE.TXT", FileMode::Record, 1);
         std::string got(1, static_cast<char>(files.readRecordByte(1, 2)));
         files.closeFile(1);
         files.openFile(1, "A:TWO.TXT", FileMode::Record, 1);
         // The read before the close has made file 1 the one served last. If that state outlived
         // the close, this would give 'b' from the old file instead of 'B'.
         got += static_cast<char>(files.readRecordByte(1, 2));
         return got;
       },
       "bB"},
      {"the number closed",
       [&](Files& files) {
         files.openFile(1, "A:ONE.TXT", FileMode::Record, 1);
         // This read comes first on purpose: it sets up the quick way, which the close must then
         // undo so that the next read raises an error.
         files.readRecordByte(1, 1);
         files.closeFile(1);
         return code(errorOf([&] { files.readRecordByte(1, 1); }));
       },
       "error 52"},
      {"two files by turns",
       [](Files& files) {
         files.openFile(1, "A:ONE.TXT", FileMode::Record, 1);
         files.openFile(2, "A:TWO.TXT", FileMode::Record, 1);
         std::string got;
         for (long n = 1; n <= 4; ++n) {
           got += static_cast<char>(files.readRecordByte(1, n));
           got += static_cast<char>(files.readRecordByte(2, n));
         }
         return got;
       },
       "aAbBcCdD"},
      {"records of 4 after records of 1",
       [](Files& files) {
         files.openFile(1, "A:ONE.TXT", FileMode::Record, 1);
         files.openFile(2, "A:TWO.TXT", FileMode::Record, 4);
         std::string got(1, static_cast<char>(files.readRecordByte(1, 2)));
         // Record 2 of length 4 starts at offset 4, which is 'E'. Using the record length of the
         // file read before it would give 'B'.
         got += static_cast<char>(files.readRecordByte(2, 2));
         return got;
       },
       "bE"},
      {"bad record numbers still checked",
       [&](Files& files) {
         files.openFile(1, "A:ONE.TXT", FileMode::Record, 1);
         files.readRecordByte(1, 1);
         return code(errorOf([&] { files.readRecordByte(1, 0); })) + "," +
                code(errorOf([&] { files.readRecordByte(1, -1); }));
       },
       "error 63,error 5"},
      {"byte and text writes by turns",
       [&](Files& files) {
         files.openFile(2, "A:OUT.TXT", FileMode::Output);
         files.writeByte(2, 'x');
         // The text write moves the position between two byte writes, so the 'w' must land after
         // "yz" and not directly after the 'x'.
         files.writeText(2, "yz");
         files.writeByte(2, 'w');
         files.closeFile(2);
         return disk_.readFile("A/OUT.TXT").substr(0, 5);
       },
       "xyzw\x1A"},
      {"another output opened under the number",
       [&](Files& files) {
         files.openFile(2, "A:OUT.TXT", FileMode::Output);
         files.writeByte(2, 'x');
         files.closeFile(2);
         files.openFile(2, "A:NEXT.TXT", FileMode::Output);
         files.writeByte(2, 'n');
         files.closeFile(2);
         return disk_.readFile("A/OUT.TXT").substr(0, 2) + disk_.readFile("A/NEXT.TXT").substr(0, 2);
       },
       "x\x1An\x1A"},
      {"a byte written to a number closed",
       [&](Files& files) {
         files.openFile(2, "A:OUT.TXT", FileMode::Output);
         files.writeByte(2, 'x');
         files.closeFile(2);
         return code(errorOf([&] { files.writeByte(2, 'y'); }));
       },
       "error 52"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own file table, so numbers left open by one case cannot affect the next.
    Files files(disk_);
    EXPECT_EQ(c.steps(files), c.expected);
    files.closeAll();
  }
}

// Lines written and read back, over many random files: whatever the lengths,
// every block boundary and every cut falls somewhere in them.
TEST_F(FilesTest, RandomLinesComeBackAsWritten) {
#ifdef TALLYVERSE_LONG_SWEEPS
  constexpr int kFiles = 3000;
#else
  constexpr int kFiles = 60;
#endif
  // The seed is fixed and `std::mt19937` yields the same sequence everywhere, so a failure in a
  // given round can be repeated.
  std::mt19937 random(2024);
  for (int round = 0; round < kFiles; ++round) {
    SCOPED_TRACE(round);
    // Bytes other than the line-end codes, 0 (skipped) and 26 (the end).
    std::vector<std::string> lines(random() % 40);
    for (std::string& line : lines) {
      // About half the lines are under 20 bytes and the rest go up to 255, so some records hold
      // several lines and some lines span two or three records.
      line.resize(random() % 2 ? random() % 20 : random() % 256);
      for (char& c : line) {
        do {
          c = static_cast<char>(random() % 256);
        } while (c == 0 || c == 10 || c == 13 || c == 26);
      }
    }
    files_.openFile(1, "A:ROUND.TXT", FileMode::Output);
    std::string expected;
    for (const std::string& line : lines) {
      files_.writeText(1, line, LineEnd::Yes);
      expected += line + "\r\n";
    }
    files_.closeFile(1);
    expected += '\x1A';

    files_.openFile(1, "A:ROUND.TXT", FileMode::Input);
    for (const std::string& line : lines) ASSERT_EQ(files_.readLine(1), line);
    // The end must be seen at the mark, even though padding bytes usually follow it in the last
    // record.
    ASSERT_TRUE(files_.atEnd(1));
    files_.closeFile(1);

    std::string disk = disk_.readFile("A/ROUND.TXT");
    // Rounds up to whole records, with the end mark already counted: 128 bytes stay 128, and 129
    // become 256.
    ASSERT_EQ(disk.size(), (expected.size() + 127) / 128 * 128);
    // Only the part up to the end mark is compared, since what fills the rest of the last record
    // depends on the record before it.
    ASSERT_EQ(disk.substr(0, expected.size()), expected);
    files_.openFile(1, "A:ROUND.TXT", FileMode::Record, 1);
    // Record reads do not stop at the end mark: they return the padding as it stands on the disk,
    // and the two records past the real end read as zero.
    for (std::size_t n = 1; n <= disk.size() + 2; ++n) {
      char byte = n <= disk.size() ? disk[n - 1] : '\0';
      ASSERT_EQ(files_.readRecord(1, static_cast<long>(n)), std::string(1, byte)) << n;
    }
    files_.closeFile(1);
  }
}

// --- a copy's own way into the files ------------------------------------------

// Where the file's own bytes end among those read ahead: a copy that stops
// at the physical end of its source learns it there, whatever the size.
TEST_F(FilesTest, HeldBytesTellWhereTheFileEnds) {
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
    disk_.writeFile("A/SRC.TXT", sampleBytes(c.size));
    Files files(disk_);
    files.openFile(1, "A:SRC.TXT", FileMode::Record, 1);
    const HeldBytes bytes = files.heldAt(1, c.record);
    EXPECT_EQ(bytes.first, c.first);
    EXPECT_EQ(bytes.count, c.count);
    EXPECT_EQ(bytes.held, c.held);
    files.closeAll();
  }
}

// What a copy that stores its bytes itself is handed: the bytes read ahead
// of a file of 1-byte records, and the room left in an output record.
TEST_F(FilesTest, HeldBytesAndRoomAreTheFilesOwn) {
  const std::string source = sampleBytes(1000);
  disk_.writeFile("A/SRC.TXT", source);
  files_.openFile(1, "A:SRC.TXT", FileMode::Record, 1);
  const HeldBytes held = files_.heldAt(1, 1);
  EXPECT_EQ(held.first, 1u);
  // The end of the file cut its last block short: the rest of it reads as
  // zeros.
  ASSERT_EQ(held.count, 1024u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(held.bytes), 1000), source);
  EXPECT_EQ(held.bytes[1023], 0);
  EXPECT_EQ(held.held, 1000u);
  // As readRecordByte checks: the number and the mode.
  EXPECT_EQ(errorOf([&] { files_.heldAt(2, 1); }), ErrorCode::BadFileNumber);
  EXPECT_EQ(errorOf([&] { files_.heldAt(1, 0); }), ErrorCode::BadRecordNumber);
  files_.closeFile(1);
  EXPECT_EQ(errorOf([&] { files_.heldAt(1, 1); }), ErrorCode::BadFileNumber);

  // Bytes stored in the room and counted are as if written; a full record
  // is written when room is asked for again.
  files_.openFile(2, "A:ROOM.TXT", FileMode::Output);
  files_.openFile(3, "A:TEXT.TXT", FileMode::Output);
  EXPECT_EQ(errorOf([&] { files_.heldAt(2, 1); }), ErrorCode::BadFileMode);
  const std::string text = sampleBytes(300);
  std::size_t done = 0;
  while (done < text.size()) {
    const std::span<char8_t> room = files_.roomOf(2);
    ASSERT_FALSE(room.empty());
    const std::size_t take = std::min(room.size(), std::min<std::size_t>(50, text.size() - done));
    for (std::size_t i = 0; i < take; ++i) room[i] = static_cast<char8_t>(text[done + i]);
    files_.filled(2, take);
    done += take;
  }
  files_.writeText(3, text);
  files_.closeAll();
  EXPECT_EQ(disk_.readFile("A/ROOM.TXT"), disk_.readFile("A/TEXT.TXT"));
  EXPECT_EQ(errorOf([&] { files_.roomOf(2); }), ErrorCode::BadFileNumber);
}

// A full disk meets the room asked for after the record that does not fit,
// as the byte written after it would.
TEST_F(FilesTest, AFullRecordIsWrittenWhenRoomIsAskedFor) {
  testing::MemoryFolders small;
  small.makeDrive('A');
  small.setQuota('A', 128);
  Files files(small);
  files.openFile(1, "A:OUT.TXT", FileMode::Output);
  for (int record = 0; record < 2; ++record) {
    const std::span<char8_t> room = files.roomOf(1);
    ASSERT_EQ(room.size(), 128u);
    std::fill(room.begin(), room.end(), u8'x');
    files.filled(1, room.size());
  }
  EXPECT_EQ(errorOf([&] { files.roomOf(1); }), ErrorCode::DiskFull);
  EXPECT_EQ(small.readFile("A/OUT.TXT"), std::string(128, 'x'));
}

}  // namespace
}  // namespace runtime
