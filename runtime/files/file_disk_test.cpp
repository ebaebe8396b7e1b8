// The file services on the in-memory disk: the disk conditions (write
// protect, disk full, media errors, case twins, vanishing drives, host limits).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/testing/files_fixture.h"
#include "runtime/testing/error_of.h"
#include "runtime/testing/fault_folders.h"

namespace runtime {
namespace {

using testing::errorOf;
using testing::FilesTest;
using testing::sampleBytes;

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
  disk_.writeFile("A/IN.TXT", sampleBytes(300) + "\r\n");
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
      files.writeText(2, sampleBytes(200));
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
  const std::string text = sampleBytes(2000);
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
  const std::string text = sampleBytes(2000);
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
  const std::string text = sampleBytes(384);
  files_.openFile(1, "A:EXACT.TXT", FileMode::Output);
  files_.writeText(1, text);
  EXPECT_EQ(errorOf([&] { files_.closeFile(1); }), ErrorCode::DiskFull);
  EXPECT_EQ(errorOf([&] { files_.closeFile(1); }), std::nullopt);
  EXPECT_EQ(errorOf([&] { files_.closeAll(); }), std::nullopt);
  EXPECT_EQ(disk_.readFile("A/EXACT.TXT"), text);
}

// --- gathered writes -----------------------------------------------------------

TEST_F(FilesTest, GatheredRecordsAreTheSameBytesInWritesOf64K) {
  // Sizes about the records and about the gathered write of 64 KB, written
  // in pieces that do not line up with either; the end mark makes the
  // records one more where the text fills its last one.
  struct Case {
    std::size_t size;
    std::size_t gatheredWrites;
  };
  constexpr Case kCases[] = {
      {0, 1}, {1, 1}, {127, 1}, {128, 1}, {65535, 1}, {65536, 2}, {200 * 1024 + 77, 4}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.size);
    const std::string text = sampleBytes(c.size);
    std::string bytes[2];
    int hostWrites[2] = {};
    for (const FileRules::Writes writes :
         {FileRules::Writes::PerRecord, FileRules::Writes::Gathered}) {
      testing::MemoryFolders disk;
      disk.makeDrive('A');
      testing::FaultFolders counting(disk);
      Files files(counting, {.writes = writes});
      files.openFile(1, "A:OUT.TXT", FileMode::Output);
      for (std::size_t at = 0; at < text.size(); at += 1000) {
        files.writeText(1, std::string_view(text).substr(at, 1000));
      }
      files.closeFile(1);
      const auto which = static_cast<std::size_t>(writes == FileRules::Writes::Gathered);
      bytes[which] = disk.readFile("A/OUT.TXT");
      hostWrites[which] = counting.count(testing::FaultFolders::Step::Write);
    }
    EXPECT_EQ(bytes[1], bytes[0]);
    EXPECT_EQ(bytes[0].substr(0, c.size), text);
    EXPECT_EQ(static_cast<std::size_t>(hostWrites[0]), c.size / kRecordSize + 1);
    EXPECT_EQ(static_cast<std::size_t>(hostWrites[1]), c.gatheredWrites);
  }
}

TEST_F(FilesTest, AFullDiskUnderGatheredWritesIsMetByALaterWriteOrTheClose) {
  using Step = testing::FaultFolders::Step;
  // The first gathered write fits, the second does not: the write that
  // gathers its 64 KB meets the full disk, and the file keeps the first.
  {
    disk_.setQuota('A', 100000);
    Files files(disk_, {.writes = FileRules::Writes::Gathered});
    const std::string text = sampleBytes(200000);
    files.openFile(1, "A:BIG.TXT", FileMode::Output);
    std::size_t written = 0;
    std::optional<ErrorCode> error;
    while (written < text.size() && !error) {
      error = errorOf([&] { files.writeText(1, std::string_view(text).substr(written, 1000)); });
      if (!error) written += 1000;
    }
    EXPECT_EQ(error, ErrorCode::DiskFull);
    EXPECT_EQ(written, 131000u);  // the piece that filled the second 64 KB
    EXPECT_EQ(disk_.readFile("A/BIG.TXT"), text.substr(0, 65536));
    EXPECT_EQ(errorOf([&] { files.closeFile(1); }), std::nullopt);
    EXPECT_EQ(errorOf([&] { files.writeText(1, "x"); }), ErrorCode::BadFileNumber);
  }
  // Nothing reaches the disk before the close, which meets the full disk
  // and leaves nothing of what was gathered.
  {
    disk_.makeDrive('B');
    disk_.setQuota('B', 1000);
    testing::FaultFolders counting(disk_);
    Files files(counting, {.writes = FileRules::Writes::Gathered});
    const std::string text = sampleBytes(2000);
    files.openFile(1, "B:SMALL.TXT", FileMode::Output);
    EXPECT_EQ(errorOf([&] { files.writeText(1, text); }), std::nullopt);
    EXPECT_EQ(counting.count(Step::Write), 0);
    EXPECT_EQ(errorOf([&] { files.closeFile(1); }), ErrorCode::DiskFull);
    EXPECT_EQ(disk_.readFile("B/SMALL.TXT"), "");
    EXPECT_EQ(errorOf([&] { files.closeFile(1); }), std::nullopt);
    EXPECT_EQ(counting.openFiles(), 0);
  }
}

TEST_F(FilesTest, CloseAllClosesEveryFileEvenWhenOneFails) {
  // Drive B has room for two records; the files on A are not bounded.
  disk_.makeDrive('B');
  disk_.setQuota('B', 256);
  const std::string text = sampleBytes(300);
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
