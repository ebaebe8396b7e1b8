// The file services on the in-memory disk: the file table, lines, records,
// the listing and the disk conditions. What only real folders show is in
// platform/posix/posix_folders_test.cpp.
#include "runtime/files/files.h"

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
#include "runtime/files/file_bytes.h"
#include "runtime/files/file_listing.h"
#include "runtime/testing/error_of.h"
#include "runtime/testing/fault_folders.h"
#include "runtime/testing/memory_folders.h"

namespace runtime {
namespace {

using testing::errorOf;
using namespace std::string_literals;
using platform::kNoDrive;

// The working folder of a program with drive A in it.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() { disk_.makeDrive('A'); }

  // The names on a drive, as the host has them, sorted.
  std::vector<std::string> hostNames(char drive) { return disk_.fileNames(drive); }

  testing::MemoryFolders disk_;
  Files files_{disk_};
};

// Bytes that differ from their neighbours, so a misplaced block shows.
std::string sample(std::size_t length, char first = 'a') {
  std::string text(length, ' ');
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(first + static_cast<char>(i % 23));
  }
  return text;
}

// --- the file table ----------------------------------------------------------

TEST_F(FilesTest, FileNumbersAndOpenFilesAreChecked) {
  disk_.makeDrive('B');
  disk_.writeFile("A/IN.TXT", "x\r\n");
  struct Case {
    const char* what;
    std::function<void()> operation;
    std::optional<ErrorCode> error;
  };
  const Case cases[] = {
      {"number 0", [&] { files_.openFile(0, "A:IN.TXT", FileMode::Input); },
       ErrorCode::BadFileNumber},
      {"number 128", [&] { files_.openFile(128, "A:IN.TXT", FileMode::Input); },
       ErrorCode::BadFileNumber},
      {"number -1", [&] { files_.openFile(-1, "A:IN.TXT", FileMode::Output); },
       ErrorCode::BadFileNumber},
      {"number 127", [&] { files_.openFile(127, "A:IN.TXT", FileMode::Input); }, std::nullopt},
      {"number 127 again", [&] { files_.openFile(127, "A:OTHER.TXT", FileMode::Output); },
       ErrorCode::FileAlreadyOpen},
      {"output of a file open as input", [&] { files_.openFile(2, "a:in.txt", FileMode::Output); },
       ErrorCode::FileAlreadyOpen},
      {"output of the same file after the cut",
       [&] { files_.openFile(2, "A:IN.TXT.DIF", FileMode::Output); }, ErrorCode::FileAlreadyOpen},
      {"the same name on another drive", [&] { files_.openFile(2, "B:IN.TXT", FileMode::Output); },
       std::nullopt},
      {"output of that one again", [&] { files_.openFile(3, "b:In.Txt", FileMode::Output); },
       ErrorCode::FileAlreadyOpen},
      {"a second reader is allowed", [&] { files_.openFile(4, "A:IN.TXT", FileMode::Input); },
       std::nullopt},
      {"reading a number not open", [&] { files_.readLine(5); }, ErrorCode::BadFileNumber},
      {"at end of a number not open", [&] { files_.atEnd(128); }, ErrorCode::BadFileNumber},
      {"writing a number not open", [&] { files_.writeText(5, "x"); }, ErrorCode::BadFileNumber},
      {"a record of a number not open", [&] { files_.readRecord(0, 1); }, ErrorCode::BadFileNumber},
      {"a record byte of a number not open", [&] { files_.readRecordByte(5, 1); },
       ErrorCode::BadFileNumber},
      {"a byte to a number not open", [&] { files_.writeByte(5, 'x'); }, ErrorCode::BadFileNumber},
      {"closing a number not open", [&] { files_.closeFile(5); }, std::nullopt},
      {"closing a number out of range", [&] { files_.closeFile(200); }, std::nullopt},
      // modes
      {"writing to an input file", [&] { files_.writeText(127, "x"); }, ErrorCode::BadFileMode},
      {"a record of an input file", [&] { files_.readRecord(127, 1); }, ErrorCode::BadFileMode},
      {"a record byte of an input file", [&] { files_.readRecordByte(127, 1); },
       ErrorCode::BadFileMode},
      {"a byte to an input file", [&] { files_.writeByte(127, 'x'); }, ErrorCode::BadFileMode},
      {"reading an output file", [&] { files_.readLine(2); }, ErrorCode::BadFileMode},
      {"at end of an output file", [&] { files_.atEnd(2); }, ErrorCode::BadFileMode},
      {"record length 0", [&] { files_.openFile(9, "A:R.DAT", FileMode::Record, 0); },
       ErrorCode::IllegalFunctionCall},
      {"record length 32768", [&] { files_.openFile(9, "A:R.DAT", FileMode::Record, 32768); },
       ErrorCode::IllegalFunctionCall},
      {"record file", [&] { files_.openFile(9, "A:R.DAT", FileMode::Record, 32767); },
       std::nullopt},
      {"reading lines of a record file", [&] { files_.readLine(9); }, ErrorCode::BadFileMode},
      {"writing to a record file", [&] { files_.writeText(9, "x"); }, ErrorCode::BadFileMode},
      {"a byte to a record file", [&] { files_.writeByte(9, 'x'); }, ErrorCode::BadFileMode},
      // once closed, a number is free again
      {"close", [&] { files_.closeFile(127); }, std::nullopt},
      {"reading it", [&] { files_.readLine(127); }, ErrorCode::BadFileNumber},
      {"reopening it", [&] { files_.openFile(127, "A:IN.TXT", FileMode::Input); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(errorOf(c.operation), c.error);
  }
}

TEST_F(FilesTest, OpeningFindsCreatesAndReplacesByTheHostRules) {
  disk_.writeFile("A/Quotes.Txt", "old contents that are longer\r\n");
  disk_.writeFile("B/lower.dat", "from b\r\n");
  disk_.writeFile("ROOT.TXT", "in the working folder\r\n");

  // Found without regard to case, in the drive folder or the working folder.
  files_.openFile(1, "A:QUOTES.TXT", FileMode::Input);
  EXPECT_EQ(files_.readLine(1), "old contents that are longer");
  files_.closeFile(1);
  files_.openFile(1, "B:LOWER.DAT", FileMode::Input);
  EXPECT_EQ(files_.readLine(1), "from b");
  files_.closeFile(1);
  files_.openFile(1, "root.txt", FileMode::Input);
  EXPECT_EQ(files_.readLine(1), "in the working folder");
  files_.closeFile(1);

  // Input needs the file; output and record create it under the upper-case name.
  EXPECT_EQ(errorOf([&] { files_.openFile(1, "A:MISSING.TXT", FileMode::Input); }),
            ErrorCode::FileNotFound);
  files_.openFile(1, "a:new.dif", FileMode::Output);
  files_.openFile(2, "a:fresh.rec", FileMode::Record);
  EXPECT_EQ(hostNames('A'), (std::vector<std::string>{"FRESH.REC", "NEW.DIF", "Quotes.Txt"}));
  EXPECT_EQ(disk_.readFile("A/FRESH.REC"), "");  // created empty
  files_.closeAll();

  // An existing file is replaced under its own spelling.
  files_.openFile(1, "A:quotes.TXT", FileMode::Output);
  files_.writeText(1, "new", LineEnd::Yes);
  files_.closeFile(1);
  EXPECT_EQ(hostNames('A'), (std::vector<std::string>{"FRESH.REC", "NEW.DIF", "Quotes.Txt"}));
  EXPECT_EQ(disk_.readFile("A/Quotes.Txt"), "new\r\n\x1A" + std::string(122, '\0'));

  // Record mode keeps what is there.
  files_.openFile(1, "A:QUOTES.TXT", FileMode::Record, 3);
  EXPECT_EQ(files_.readRecord(1, 1), "new");
  files_.closeFile(1);
  EXPECT_EQ(disk_.readFile("A/Quotes.Txt").size(), 128u);
}

TEST_F(FilesTest, MissingDrivesAreNotReady) {
  struct Case {
    std::string name;
    FileMode mode;
  };
  const Case cases[] = {
      {"B:X.TXT", FileMode::Input},
      {"B:X.TXT", FileMode::Output},
      {"B:X.TXT", FileMode::Record},
      {"LPT1:X", FileMode::Output},  // no drive letter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " mode " + std::to_string(static_cast<int>(c.mode)));
    EXPECT_EQ(errorOf([&] { files_.openFile(1, c.name, c.mode); }), ErrorCode::DiskNotReady);
    files_.closeAll();
  }
  EXPECT_EQ(errorOf([&] { files_.listEntries("B:*.*"); }), ErrorCode::DiskNotReady);
  EXPECT_FALSE(disk_.hasDrive('B'));
}

TEST_F(FilesTest, NamesNeverLeaveTheDriveFolder) {
  disk_.writeFile("OUTSIDE.TXT", "outside\r\n");
  const std::string attempts[] = {
      "A:../OUTSIDE.TXT",
      "A:..\\OUTSIDE.TXT",
      "A:..",
      "/etc/passwd",
      "A:\\x",
      "A:SUB/INNER.TXT",
      "A:SUB\\INNER.TXT",
      "A:X\0/../OUTSIDE.TXT"s,
      "A:A:OUTSIDE.TXT",
      "A:*.TXT",
      "A:.",
  };
  for (const std::string& name : attempts) {
    SCOPED_TRACE(::testing::PrintToString(name));
    for (FileMode mode : {FileMode::Input, FileMode::Output, FileMode::Record}) {
      EXPECT_EQ(errorOf([&] { files_.openFile(1, name, mode); }), ErrorCode::BadFileName);
    }
  }
  EXPECT_EQ(disk_.readFile("OUTSIDE.TXT"), "outside\r\n");
  EXPECT_EQ(hostNames('A'), std::vector<std::string>{});
  EXPECT_EQ(hostNames(kNoDrive), std::vector<std::string>{"OUTSIDE.TXT"});
}

TEST_F(FilesTest, SameFileFollowsTheNameRules) {
  struct Case {
    std::string a;
    std::string b;
    bool same;
  };
  const Case cases[] = {
      {"A:QUOTES.TXT", "a:quotes.txt", true},
      {"A:XYZ.TXT.DIF", "A:XYZ.TXT", true},
      {"A:VERYLONGNAME.TXT", "A:VERYLONG.TXT", true},
      {"A:QUOTES .TXT", "A:QUOTES.TXT", true},
      {"A:QUOTES.TXT", "B:QUOTES.TXT", false},
      {"A:QUOTES.TXT", "QUOTES.TXT", false},
      {"A:QUOTES.TXT", "A:QUOTES.DIF", false},
      {"A:QUOTES", "A:QUOTES.", true},
      {"A:../X", "A:../X", false},  // not valid names: never the same, never an error
      {"AB:X", "AB:X", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    EXPECT_EQ(files_.sameFile(c.a, c.b), c.same);
    EXPECT_EQ(files_.sameFile(c.b, c.a), c.same);
  }
}

// --- reading lines -----------------------------------------------------------

TEST_F(FilesTest, ReadLineFollowsEveryLineRule) {
  const std::string x255(255, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"CR alone", "ab\rcd\r", {"ab", "cd"}},
      {"no line end at the end", "ab\r\ncd", {"ab", "cd"}},
      {"empty lines", "\r\n\r\r\nx", {"", "", "", "x"}},
      {"a lone LF belongs to the line", "ab\ncd\r\n", {"ab\ncd"}},
      {"a CR straight after such an LF too", "ab\n\rcd\r\nef", {"ab\n\rcd", "ef"}},
      {"an LF after a line end starts the next line", "ab\r\n\ncd\r", {"ab", "\ncd"}},
      {"CR CR is an empty line", "ab\r\rcd", {"ab", "", "cd"}},
      {"code 0 is skipped", "a\0b\r\0\ncd\0"s, {"ab", "cd"}},
      {"code 26 ends the file", "ab\r\ncd\032ef\r\n", {"ab", "cd"}},
      {"code 26 after a line end", "ab\r\n\x1A\r\nrest", {"ab"}},
      {"a line end split over two blocks",
       std::string(127, 'p') + "\r\nq",
       {std::string(127, 'p'), "q"}},
      {"300 characters",
       std::string(300, 'y') + "\r\n",
       {std::string(255, 'y'), std::string(45, 'y')}},
      {"255 characters and CR LF", x255 + "\r\nz", {x255, "z"}},
      {"255 characters and CR", x255 + "\rz", {x255, "z"}},
      {"255 characters, zeros, CR LF", x255 + "\0\0\r\nz"s, {x255, "z"}},
      {"255 characters at the end", x255, {x255}},
      {"510 characters and CR LF", x255 + x255 + "\r\n", {x255, x255}},
      {"an LF as 255th character keeps the CR after it",
       std::string(254, 'w') + "\n\rv\r\n",
       {std::string(254, 'w') + "\n", "\rv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disk_.writeFile("A/LINES.TXT", c.bytes);
    files_.openFile(1, "A:LINES.TXT", FileMode::Input);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_FALSE(files_.atEnd(1)) << "before line " << i + 1;
      EXPECT_EQ(files_.readLine(1), c.lines[i]) << "line " << i + 1;
    }
    EXPECT_TRUE(files_.atEnd(1));
    EXPECT_TRUE(files_.atEnd(1));  // consumes nothing
    EXPECT_EQ(errorOf([&] { files_.readLine(1); }), ErrorCode::InputPastEnd);
    files_.closeFile(1);
  }
}

// A script's files come from any system: LF, CR LF and a lone CR all end a
// line; the rest of the rules (code 0, code 26, the cut at 255) stay.
TEST_F(FilesTest, ReadLineWithAnyLineEnd) {
  Files any(disk_, {.lineEnds = FileRules::LineEnds::Any});
  const std::string x255(255, 'x');
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"LF", "ab\ncd\n", {"ab", "cd"}},
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"CR alone", "ab\rcd", {"ab", "cd"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF LF is an empty line", "ab\n\ncd", {"ab", "", "cd"}},
      {"LF CR is two line ends", "ab\n\rcd", {"ab", "", "cd"}},
      {"CR, zeros, LF is one", "ab\r\0\0\ncd"s, {"ab", "cd"}},
      {"code 26 ends the file", "ab\ncd\032ef\n", {"ab", "cd"}},
      {"255 characters and LF", x255 + "\nz", {x255, "z"}},
      {"an LF split from its line by a block boundary",
       std::string(127, 'p') + "\nq",
       {std::string(127, 'p'), "q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disk_.writeFile("A/LINES.TXT", c.bytes);
    any.openFile(1, "A:LINES.TXT", FileMode::Input);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_FALSE(any.atEnd(1)) << "before line " << i + 1;
      EXPECT_EQ(any.readLine(1), c.lines[i]) << "line " << i + 1;
    }
    EXPECT_TRUE(any.atEnd(1));
    any.closeFile(1);
  }
}

// What one host read brings is 64 KB: lines go on across its end as across
// any block boundary.
TEST_F(FilesTest, LinesRunOnAcrossTheEndOfWhatWasReadAhead) {
  constexpr std::size_t kAhead = 64 * 1024;
  // Lines of 62 characters and CR LF up to `size` bytes, the last one
  // shortened to fit: the bytes and the lines.
  const auto upTo = [](std::size_t size) {
    std::pair<std::string, std::vector<std::string>> file;
    while (file.first.size() < size) {
      std::string line = sample(std::min<std::size_t>(62, size - file.first.size() - 2));
      file.first += line + "\r\n";
      file.second.push_back(line);
    }
    return file;
  };
  struct Case {
    const char* what;
    std::size_t before;  // bytes of whole lines before the tail
    std::string tail;
    std::vector<std::string> lines;  // of the tail
  };
  const Case cases[] = {
      {"CR last before the end, its LF first after it", kAhead - 3, "a\r\nb", {"a", "b"}},
      {"CR last, then a byte that is no LF", kAhead - 3, "a\rb\r\n", {"a", "b"}},
      {"zeros across the end between CR and LF", kAhead - 4, "a\r\0\0\nb"s, {"a", "b"}},
      {"code 26 first after the end", kAhead - 2, "\x1A" "gone\r\n", {}},
      {"a line of 300 across the end", kAhead - 100, std::string(300, 'y') + "\r\n",
       {std::string(255, 'y'), std::string(45, 'y')}},
      {"the second read ahead, and a third", 2 * kAhead + 10, "end", {"end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [bytes, lines] = upTo(c.before);
    ASSERT_EQ(bytes.size(), c.before);
    bytes += c.tail;
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    disk_.writeFile("A/LONG.TXT", bytes);
    files_.openFile(1, "A:LONG.TXT", FileMode::Input);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_FALSE(files_.atEnd(1)) << "before line " << i + 1;
      ASSERT_EQ(files_.readLine(1), lines[i]) << "line " << i + 1;
    }
    EXPECT_TRUE(files_.atEnd(1));
    files_.closeFile(1);
  }
}

TEST_F(FilesTest, AnEmptyFileIsAtItsEndAtOnce) {
  for (const std::string& bytes : {""s, "\x1A"s,
                                   "\x1A"
                                   "after\r\n"s}) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    disk_.writeFile("A/EMPTY.TXT", bytes);
    files_.openFile(1, "A:EMPTY.TXT", FileMode::Input);
    EXPECT_TRUE(files_.atEnd(1));
    EXPECT_EQ(errorOf([&] { files_.readLine(1); }), ErrorCode::InputPastEnd);
    files_.closeFile(1);
  }
}

// --- records -----------------------------------------------------------------

TEST_F(FilesTest, OutputIsWrittenInWholeRecords) {
  const std::string s125 = sample(125), s126 = sample(126), s200 = sample(200, 'A');
  const std::string s256 = sample(256);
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
      {"127 bytes", sample(127)},
      {"exactly one record", sample(128)},
      {"a record and a byte", sample(129)},
      {"three records and some", sample(300)},
      // A plain file gathers its bytes in blocks of 64 KB.
      {"exactly one block", sample(65536)},
      {"blocks and some", sample(200000)},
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
      const std::span<char8_t> room = FileBytes::roomOf(plain, 7);
      if (room.empty() || done % 3 == 0) {
        plain.writeByte(7, c.text[done++]);
        continue;
      }
      const std::size_t take = std::min(room.size(), c.text.size() - done);
      for (std::size_t i = 0; i < take; ++i) room[i] = static_cast<char8_t>(c.text[done + i]);
      FileBytes::filled(plain, 7, take);
      done += take;
    }
    plain.closeFile(7);
    EXPECT_EQ(disk_.readFile("A/OUT.DAT"), c.text);
  }
  disk_.makeDrive('B');
  disk_.setQuota('B', 200);
  plain.openFile(1, "B:FULL.DAT", FileMode::Output);
  plain.writeText(1, sample(100));
  EXPECT_EQ(errorOf([&] { plain.closeFile(1); }), std::nullopt);
  EXPECT_EQ(disk_.readFile("B/FULL.DAT"), sample(100));
  // 100 bytes left: the tail of 101 does not fit, and the file keeps the
  // records before it (none).
  plain.openFile(1, "B:FULL2.DAT", FileMode::Output);
  plain.writeText(1, sample(101));
  EXPECT_EQ(errorOf([&] { plain.closeFile(1); }), ErrorCode::DiskFull);
  EXPECT_EQ(disk_.readFile("B/FULL2.DAT"), "");
}

TEST_F(FilesTest, ReadRecordReadsByRecordLength) {
  disk_.writeFile("A/R.DAT", "ABCDEFGHIJ");
  const std::string bytes300 = sample(300);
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
    const std::string bytes = sample(size);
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
  explicit CountedReads(platform::Folders& inner) : inner_(inner) {}
  std::vector<std::size_t> reads;  // the bytes each host read brought

  std::vector<std::string> fileNames(char drive) override { return inner_.fileNames(drive); }
  std::unique_ptr<platform::HostFile> openFile(char drive, std::string_view name,
                                               platform::OpenMode mode) override {
    return std::make_unique<File>(*this, inner_.openFile(drive, name, mode));
  }

 private:
  class File final : public platform::HostFile {
   public:
    File(CountedReads& counts, std::unique_ptr<platform::HostFile> inner)
        : counts_(counts), inner_(std::move(inner)) {}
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
    CountedReads& counts_;
    std::unique_ptr<platform::HostFile> inner_;
  };
  platform::Folders& inner_;
};

TEST_F(FilesTest, OneHostReadBringsWhatManyRecordsAndLinesNeed) {
  disk_.writeFile("A/SRC.TXT", sample(32767));
  disk_.writeFile("A/BIG.TXT", sample(100000));
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += sample(62) + "\r\n";  // 128000 bytes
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
  const std::string bytes = sample(1000);  // 8 blocks, the last of 104 bytes
  std::string lines;
  for (int i = 0; i < 16; ++i) lines += sample(62) + "\r\n";  // two lines a block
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
  EXPECT_EQ(errorOf([&] { files_.readRecord(1, 0); }), ErrorCode::BadRecordNumber);
  EXPECT_EQ(errorOf([&] { files_.readRecord(1, -1); }), ErrorCode::IllegalFunctionCall);
  EXPECT_EQ(errorOf([&] { files_.readRecord(1, -32768); }), ErrorCode::IllegalFunctionCall);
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
    const std::string text = sample(length);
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
  disk_.writeFile("A/ONE.TXT", "abcdefgh");
  disk_.writeFile("A/TWO.TXT", "ABCDEFGH");
  struct Case {
    const char* what;
    std::function<std::string(Files&)> steps;  // what they read, or the error
    std::string expected;
  };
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
         got += static_cast<char>(files.readRecordByte(1, 2));
         return got;
       },
       "bB"},
      {"the number closed",
       [&](Files& files) {
         files.openFile(1, "A:ONE.TXT", FileMode::Record, 1);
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
  std::mt19937 random(2024);
  for (int round = 0; round < kFiles; ++round) {
    SCOPED_TRACE(round);
    // Bytes other than the line-end codes, 0 (skipped) and 26 (the end).
    std::vector<std::string> lines(random() % 40);
    for (std::string& line : lines) {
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
    ASSERT_TRUE(files_.atEnd(1));
    files_.closeFile(1);

    std::string disk = disk_.readFile("A/ROUND.TXT");
    ASSERT_EQ(disk.size(), (expected.size() + 127) / 128 * 128);
    ASSERT_EQ(disk.substr(0, expected.size()), expected);
    files_.openFile(1, "A:ROUND.TXT", FileMode::Record, 1);
    for (std::size_t n = 1; n <= disk.size() + 2; ++n) {
      char byte = n <= disk.size() ? disk[n - 1] : '\0';
      ASSERT_EQ(files_.readRecord(1, static_cast<long>(n)), std::string(1, byte)) << n;
    }
    files_.closeFile(1);
  }
}

// --- the listing -------------------------------------------------------------

TEST_F(FilesTest, ListEntriesSortsShowsEachOnceAndSkipsWhatIsNoName) {
  for (const char* name : {"quotes.txt", "QUOTES.TXT", "b.dif", "A.TXT", "readme", "Z9",
                           "verylongname.txt", "my file.txt", "x.text", ".hidden", "a-b.c"}) {
    disk_.writeFile("A/"s + name, "x");
  }
  EXPECT_EQ(files_.listEntries("A:*.*"),
            (std::vector<std::string>{"A       .TXT", "A-B     .C  ", "B       .DIF",
                                      "QUOTES  .TXT", "README      ", "Z9          "}));
  EXPECT_EQ(files_.listEntries("a:*.TXT"),
            (std::vector<std::string>{"A       .TXT", "QUOTES  .TXT"}));
  EXPECT_EQ(files_.listEntries("A:"), files_.listEntries("A:*.*"));
  EXPECT_EQ(errorOf([&] { files_.listEntries("A:*.XLS"); }), ErrorCode::FileNotFound);
  EXPECT_EQ(errorOf([&] { files_.listEntries("B:*.*"); }), ErrorCode::DiskNotReady);
  EXPECT_EQ(errorOf([&] { files_.listEntries("A:../*.*"); }), ErrorCode::BadFileName);
  disk_.makeDrive('E');
  EXPECT_EQ(errorOf([&] { files_.listEntries("E:*.*"); }), ErrorCode::FileNotFound);
}

TEST(FileListing, SixEntriesToARow) {
  auto entries = [](int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
      std::string stem = "FILE" + std::to_string(i);
      stem.resize(8, ' ');
      names.push_back(stem + ".TXT");
    }
    return names;
  };
  // The prints as one text, with "\r" for each line end.
  auto text = [](const std::vector<ListingPrint>& prints) {
    std::string out;
    for (const ListingPrint& print : prints)
      out += print.text + (print.end == LineEnd::Yes ? "\r" : "");
    return out;
  };
  const std::string row1 =
      "FILE0   .TXT FILE1   .TXT FILE2   .TXT FILE3   .TXT FILE4   .TXT FILE5   .TXT";
  struct Case {
    int count;
    int startColumn;
    std::string text;
  };
  const Case cases[] = {
      {1, 1, "FILE0   .TXT\r"},
      {2, 1, "FILE0   .TXT FILE1   .TXT\r"},
      {6, 1, row1 + "\r"},
      // seven files: one row of six, the seventh at column 1 of the next row
      {7, 1, row1 + "\rFILE6   .TXT\r"},
      {12, 1,
       row1 + "\r" +
           "FILE6   .TXT FILE7   .TXT FILE8   .TXT FILE9   .TXT FILE10  .TXT "
           "FILE11  .TXT\r"},
      // a listing begun further right: the rows are packed from where it
      // stands; an entry with no room left on the row is moved to the next
      // by the console's line fit, and the count goes on from there
      {2, 70, "FILE0   .TXT FILE1   .TXT\r"},
      {2, 60, "FILE0   .TXT\rFILE1   .TXT\r"},
      {3, 54, "FILE0   .TXT FILE1   .TXT\rFILE2   .TXT\r"},
      {0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " entries from column " + std::to_string(c.startColumn));
    EXPECT_EQ(text(listingPrints(entries(c.count), c.startColumn)), c.text);
  }
  // Columns 1, 14, 27, 40, 53 and 66.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(row1.substr(static_cast<std::size_t>(13 * k), 4), "FILE");
  // Each entry, each space and each line end is a print of its own.
  EXPECT_EQ(listingPrints(entries(2), 1), (std::vector<ListingPrint>{{"FILE0   .TXT", LineEnd::No},
                                                                     {" ", LineEnd::No},
                                                                     {"FILE1   .TXT", LineEnd::No},
                                                                     {"", LineEnd::Yes}}));
}

// --- disk conditions ---------------------------------------------------------

TEST_F(FilesTest, AWriteProtectedDriveRefusesEveryOpenForWriting) {
  disk_.writeFile("A/OLD.TXT", "old\r\n");
  disk_.setReadOnly('A', true);
  struct Case {
    const char* name;
    FileMode mode;
  };
  const Case cases[] = {
      {"A:NEW.TXT", FileMode::Output},  // a new file
      {"A:OLD.TXT", FileMode::Output},  // an existing one to replace
      {"A:NEW.REC", FileMode::Record},  // a new record file
      {"A:OLD.TXT", FileMode::Record},  // an existing one to update
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(static_cast<int>(c.mode)));
    EXPECT_EQ(errorOf([&] { files_.openFile(1, c.name, c.mode); }), ErrorCode::DiskWriteProtect);
  }
  // Reading still works.
  files_.openFile(1, "A:OLD.TXT", FileMode::Input);
  EXPECT_EQ(files_.readLine(1), "old");
  files_.closeAll();
  EXPECT_EQ(hostNames('A'), std::vector<std::string>{"OLD.TXT"});
  EXPECT_EQ(disk_.readFile("A/OLD.TXT"), "old\r\n");
}

// The host's disk-full answer to a read names no full disk: the reads of the
// file services report it as a media error; the same answer to a write stays
// "Disk full".
TEST_F(FilesTest, AReadThatFindsTheDiskFullIsAMediaError) {
  using Step = testing::FaultFolders::Step;
  disk_.writeFile("A/IN.TXT", sample(300) + "\r\n");
  struct Case {
    const char* name;
    Step step;
    int hostError;
    ErrorCode code;
  };
  const Case cases[] = {
      {"listing", Step::List, ENOSPC, ErrorCode::DiskMediaError},
      {"open for input", Step::Open, ENOSPC, ErrorCode::DiskMediaError},
      {"first block", Step::Read, ENOSPC, ErrorCode::DiskMediaError},
      {"quota on a read", Step::Read, EDQUOT, ErrorCode::DiskMediaError},
      // the other answers keep their codes
      {"read, write protect", Step::Read, EROFS, ErrorCode::DiskWriteProtect},
      {"read, not ready", Step::Read, ENOENT, ErrorCode::DiskNotReady},
      {"write", Step::Write, ENOSPC, ErrorCode::DiskFull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FaultFolders faults(disk_);
    faults.failAt(c.step, 1, c.hostError);
    Files files(faults);
    std::optional<ErrorCode> error = errorOf([&] {
      files.listEntries("A:*.*");
      files.openFile(1, "A:IN.TXT", FileMode::Input);
      files.readLine(1);
      files.closeFile(1);
      files.openFile(2, "A:OUT.TXT", FileMode::Output);
      files.writeText(2, sample(200));
      files.closeFile(2);
    });
    EXPECT_TRUE(faults.fired());
    EXPECT_EQ(error, c.code);
    files.closeAll();
    EXPECT_EQ(faults.openFiles(), 0);
  }
}

// Several host spellings of one name: every open takes the first in byte
// order, reading and replacing the same file, and the listing shows the
// name once.
TEST_F(FilesTest, CaseTwinsAreOneFileTheFirstInByteOrder) {
  struct Case {
    std::vector<std::string> spellings;
    std::string chosen;
  };
  const Case cases[] = {
      {{"quotes.dif", "Quotes.Dif"}, "Quotes.Dif"},
      {{"quotes.dif", "QUOTES.DIF", "qUOTES.dif"}, "QUOTES.DIF"},
      {{"qUOTES.DIF", "quotes.DIF"}, "qUOTES.DIF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    disk_.removeDrive('A');
    disk_.makeDrive('A');
    for (const std::string& spelling : c.spellings) disk_.writeFile("A/" + spelling, spelling + "\r\n");
    EXPECT_EQ(files_.listEntries("A:*.*"), std::vector<std::string>{"QUOTES  .DIF"});

    files_.openFile(1, "a:quotes.dif", FileMode::Input);
    EXPECT_EQ(files_.readLine(1), c.chosen);
    files_.closeFile(1);

    files_.openFile(1, "A:QUOTES.DIF", FileMode::Output);
    files_.writeText(1, "new", LineEnd::Yes);
    files_.closeFile(1);
    std::vector<std::string> expected = c.spellings;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(hostNames('A'), expected);  // replaced under its own spelling, the others kept
    EXPECT_EQ(disk_.readFile("A/" + c.chosen).substr(0, 5), "new\r\n");
    files_.openFile(1, "A:Quotes.dif", FileMode::Input);
    EXPECT_EQ(files_.readLine(1), "new");  // what was written is what is read
    files_.closeFile(1);
    for (const std::string& spelling : c.spellings) {
      if (spelling != c.chosen) {
        EXPECT_EQ(disk_.readFile("A/" + spelling), spelling + "\r\n");
      }
    }
  }
}

// Names with codes 128-255 are UTF-8 on the host: a file the program makes
// is named with é in UTF-8, and a file made on the host under such a name is
// found by the program, listed and read.
TEST_F(FilesTest, NamesWithCodesAbove127AreUtf8OnTheHost) {
  files_.openFile(1, "a:caf\x82.dif", FileMode::Output);
  files_.writeText(1, "made here", LineEnd::Yes);
  files_.closeFile(1);
  disk_.writeFile(
      "A/\xC3\xBC"
      "ber.txt",
      "made there\r\n");                          // über.txt
  disk_.writeFile("A/old\x81.txt", "raw byte\r\n");   // not UTF-8: as it is
  disk_.writeFile("A/\xE2\x82\xAC.txt", "euro\r\n");  // € is not in the set
  EXPECT_EQ(hostNames('A'), (std::vector<std::string>{"CAF\xC3\xA9.DIF", "old\x81.txt",
                                                      "\xC3\xBC"
                                                      "ber.txt",
                                                      "\xE2\x82\xAC.txt"}));
  EXPECT_EQ(files_.listEntries("A:*.*"),
            (std::vector<std::string>{"CAF\x82    .DIF", "OLD\x81    .TXT",
                                      "\x81"
                                      "BER    .TXT"}));
  struct Case {
    const char* name;
    const char* line;
  };
  const Case cases[] = {
      {"A:CAF\x82.DIF", "made here"},
      {"A:\x81"
       "ber.TXT",
       "made there"},
      {"A:OLD\x81.TXT", "raw byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    files_.openFile(1, c.name, FileMode::Input);
    EXPECT_EQ(files_.readLine(1), c.line);
    files_.closeFile(1);
  }
}

TEST_F(FilesTest, ADriveFolderThatVanishesIsNotReady) {
  disk_.writeFile("A/IN.TXT", "line\r\n");
  files_.openFile(1, "A:IN.TXT", FileMode::Input);
  disk_.removeDrive('A');
  // What was open stays readable (the host keeps the file while it is open),
  // but the drive is gone for everything else.
  EXPECT_EQ(files_.readLine(1), "line");
  EXPECT_EQ(errorOf([&] { files_.openFile(2, "A:IN.TXT", FileMode::Input); }),
            ErrorCode::DiskNotReady);
  EXPECT_EQ(errorOf([&] { files_.openFile(2, "A:OUT.TXT", FileMode::Output); }),
            ErrorCode::DiskNotReady);
  EXPECT_EQ(errorOf([&] { files_.listEntries("A:*.*"); }), ErrorCode::DiskNotReady);
  files_.closeAll();
}

TEST_F(FilesTest, AFullDiskClosesTheFileWithWhatItHolds) {
  // 1000 bytes allow 7 whole records; the 8th gets only partly onto the disk
  // and is taken back.
  disk_.setQuota('A', 1000);
  disk_.makeDrive('B');
  const std::string text = sample(2000);
  files_.openFile(1, "A:BIG.TXT", FileMode::Output);
  std::size_t written = 0;
  std::optional<ErrorCode> error;
  while (written < text.size() && !error) {
    error = errorOf([&] { files_.writeText(1, text.substr(written, 10)); });
    if (!error) written += 10;
  }
  EXPECT_EQ(error, ErrorCode::DiskFull);
  EXPECT_EQ(written, 1020u);  // the byte that needed the 8th record written
  EXPECT_EQ(disk_.readFile("A/BIG.TXT"), text.substr(0, 896));  // seven records, no end mark
  // Closed already: a later close writes nothing, the number is free.
  EXPECT_EQ(errorOf([&] { files_.closeFile(1); }), std::nullopt);
  EXPECT_EQ(errorOf([&] { files_.writeText(1, "x"); }), ErrorCode::BadFileNumber);
  files_.openFile(1, "B:OTHER.TXT", FileMode::Output);
  files_.closeFile(1);
  EXPECT_EQ(disk_.readFile("A/BIG.TXT"), text.substr(0, 896));
  EXPECT_EQ(disk_.readFile("B/OTHER.TXT"), "\x1A" + std::string(127, '\0'));
}

TEST_F(FilesTest, AFullDiskStopsByteWritesAtTheRecordThatDoesNotFit) {
  // As above: seven records fit, and the byte after the eighth record's
  // 128 bytes is the one whose write of that record fails.
  disk_.setQuota('A', 1000);
  const std::string text = sample(2000);
  files_.openFile(1, "A:BIG.TXT", FileMode::Output);
  std::size_t written = 0;
  while (written < text.size() && !errorOf([&] { files_.writeByte(1, text[written]); })) {
    ++written;
  }
  EXPECT_EQ(written, 1024u);
  EXPECT_EQ(errorOf([&] { files_.writeByte(1, 'x'); }), ErrorCode::BadFileNumber);
  EXPECT_EQ(disk_.readFile("A/BIG.TXT"), text.substr(0, 896));
}

TEST_F(FilesTest, AFullDiskAtTheCloseRaisesThereAndKeepsTheRecordsBefore) {
  // Room for exactly three records: 384 bytes of text fill them, and the end
  // mark needs a fourth.
  disk_.setQuota('A', 384);
  const std::string text = sample(384);
  files_.openFile(1, "A:EXACT.TXT", FileMode::Output);
  files_.writeText(1, text);
  EXPECT_EQ(errorOf([&] { files_.closeFile(1); }), ErrorCode::DiskFull);
  EXPECT_EQ(errorOf([&] { files_.closeFile(1); }), std::nullopt);
  EXPECT_EQ(errorOf([&] { files_.closeAll(); }), std::nullopt);
  EXPECT_EQ(disk_.readFile("A/EXACT.TXT"), text);
}

TEST_F(FilesTest, CloseAllClosesEveryFileEvenWhenOneFails) {
  // Drive B has room for two records; the files on A are not bounded.
  disk_.makeDrive('B');
  disk_.setQuota('B', 256);
  const std::string text = sample(300);
  files_.openFile(1, "A:FIRST.TXT", FileMode::Output);
  files_.openFile(2, "B:FULL.TXT", FileMode::Output);
  files_.openFile(3, "A:LAST.TXT", FileMode::Output);
  files_.writeText(1, "one");
  files_.writeText(2, text);  // the third record, at the close, does not fit
  files_.writeText(3, "three");
  EXPECT_EQ(errorOf([&] { files_.closeAll(); }), ErrorCode::DiskFull);
  EXPECT_EQ(errorOf([&] { files_.writeText(3, "x"); }), ErrorCode::BadFileNumber);
  EXPECT_EQ(disk_.readFile("A/FIRST.TXT"), "one\x1A" + std::string(124, '\0'));
  EXPECT_EQ(disk_.readFile("B/FULL.TXT"), text.substr(0, 256));
  EXPECT_EQ(disk_.readFile("A/LAST.TXT"), "three\x1A" + std::string(122, '\0'));
  EXPECT_EQ(disk_.openFileCount(), 0u);
}

TEST_F(FilesTest, TooManyHostFilesOpenIsTooManyFiles) {
  for (int i = 1; i <= 6; ++i) disk_.writeFile("A/F" + std::to_string(i), "x");
  disk_.setOpenFileLimit(5);
  for (int i = 1; i <= 5; ++i) files_.openFile(i, "A:F" + std::to_string(i), FileMode::Input);
  EXPECT_EQ(errorOf([&] { files_.openFile(6, "A:F6", FileMode::Input); }), ErrorCode::TooManyFiles);
  EXPECT_EQ(errorOf([&] { files_.openFile(6, "A:NEW", FileMode::Output); }),
            ErrorCode::TooManyFiles);
  EXPECT_EQ(errorOf([&] { files_.readLine(6); }), ErrorCode::BadFileNumber);  // nothing opened
  // A closed file makes room again.
  files_.closeFile(1);
  EXPECT_EQ(errorOf([&] { files_.openFile(6, "A:F6", FileMode::Input); }), std::nullopt);
  EXPECT_EQ(files_.readLine(6), "x");
  files_.closeAll();
  EXPECT_EQ(disk_.openFileCount(), 0u);
}

}  // namespace
}  // namespace runtime
