/*
 * Checks the in-memory disk by opening files on it, reading and writing at offsets, and comparing
 * both the error raised and the bytes left behind. Calls that may fail run inside errorOf, whose
 * result is compared with nullopt for success and with an error code otherwise. Contents are
 * mostly checked through the disk's own readFile, which opens no host file and so leaves the
 * open-file count alone and works for files opened by Replace. The last test puts FaultFolders
 * around the same disk and follows which read fails and how many blocks have been counted.
 */
#include "runtime/testing/memory_folders.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/testing/error_of.h"
#include "runtime/testing/fault_folders.h"

namespace runtime::testing {
namespace {

using platform::kNoDrive;
using platform::OpenMode;

// The whole of an open file, read 128 bytes at a time.
std::string readAll(platform::HostFile& file) {
  std::string bytes;
  std::array<char, 128> block{};
  // The length gathered so far is the next offset, and the loop ends at the first read that brings
  // nothing. For "old bytes" that is a read of 9 at offset 0 and a read of 0 at offset 9.
  for (std::size_t got; (got = file.readAt(bytes.size(), block)) > 0;)
    bytes.append(block.data(), got);
  return bytes;
}

// The length comes from the string_view, so a literal is written without its terminating zero.
void write(platform::HostFile& file, std::uint64_t offset, std::string_view bytes) {
  file.writeAt(offset, std::span<const char>(bytes.data(), bytes.size()));
}

TEST(MemoryFolders, OpeningFollowsTheModes) {
  MemoryFolders disk;
  disk.writeFile('A', "OLD.TXT", "old bytes");
  disk.writeFile(kNoDrive, "HERE.TXT", "here");
  struct Case {
    const char* what;
    char drive;
    const char* name;
    OpenMode mode;
    std::optional<ErrorCode> error;
    std::string contents;  // of the open file, when it opens
  };
  // The cases share one disk and run in this order. Replacing OLD.TXT has to come after the cases
  // that expect its old bytes, and the NEW.REC made by the update is still there for the listing
  // at the end.
  const Case cases[] = {
      {"read an existing file", 'A', "OLD.TXT", OpenMode::Read, std::nullopt, "old bytes"},
      {"read in the working folder", kNoDrive, "HERE.TXT", OpenMode::Read, std::nullopt, "here"},
      {"names are matched exactly", 'A', "old.txt", OpenMode::Read, ErrorCode::DiskNotReady, ""},
      {"read a missing file", 'A', "NONE.TXT", OpenMode::Read, ErrorCode::DiskNotReady, ""},
      {"read on a missing drive", 'B', "OLD.TXT", OpenMode::Read, ErrorCode::DiskNotReady, ""},
      {"replace on a missing drive", 'B', "X.TXT", OpenMode::Replace, ErrorCode::DiskNotReady, ""},
      {"update on a missing drive", 'B', "X.TXT", OpenMode::Update, ErrorCode::DiskNotReady, ""},
      {"update keeps the bytes", 'A', "OLD.TXT", OpenMode::Update, std::nullopt, "old bytes"},
      {"update creates empty", 'A', "NEW.REC", OpenMode::Update, std::nullopt, ""},
      {"replace empties", 'A', "OLD.TXT", OpenMode::Replace, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared inside the loop so that each file is let go before the next case; the count of 0 at
    // the end depends on it.
    std::unique_ptr<platform::HostFile> file;
    EXPECT_EQ(errorOf([&] { file = disk.openFile(c.drive, c.name, c.mode); }), c.error);
    if (!file) continue;
    // A file opened by Replace raises when read through its handle, so its contents are taken from
    // the disk.
    const std::string contents =
        c.mode == OpenMode::Replace ? disk.readFile(c.drive, c.name) : readAll(*file);
    EXPECT_EQ(contents, c.contents);
  }
  // The updated file was created even though nothing was written to it, and it sorts first because
  // N comes before O.
  EXPECT_EQ(disk.fileNames('A'), (std::vector<std::string>{"NEW.REC", "OLD.TXT"}));
  EXPECT_EQ(errorOf([&] { disk.fileNames('B'); }), ErrorCode::DiskNotReady);
  EXPECT_EQ(disk.openFileCount(), 0u);
}

TEST(MemoryFolders, ReadsAndWritesAtOffsets) {
  MemoryFolders disk;
  disk.makeDrive('A');
  auto file = disk.openFile('A', "R.DAT", OpenMode::Update);
  write(*file, 0, "abc");
  write(*file, 5, "xy");  // past the end: the gap is zeros
  write(*file, 1, "B");
  // The length of 7 is given because the string would otherwise end at the first zero of the gap,
  // leaving only "aBc".
  EXPECT_EQ(disk.readFile('A', "R.DAT"), std::string("aBc\0\0xy", 7));
  std::array<char, 4> buffer{};
  EXPECT_EQ(file->readAt(5, buffer), 2u);  // fewer at the end
  EXPECT_EQ(std::string(buffer.data(), 2), "xy");
  // Offset 7 is exactly the size and 100 is well past it; both are an ordinary end of file, not an
  // error.
  EXPECT_EQ(file->readAt(7, buffer), 0u);
  EXPECT_EQ(file->readAt(100, buffer), 0u);
  file->cutTo(2);
  EXPECT_EQ(disk.readFile('A', "R.DAT"), "aB");
  file->close();
  // A second close must neither raise nor lower the count of open files again.
  file->close();  // once only
  EXPECT_EQ(errorOf([&] { write(*file, 0, "z"); }), ErrorCode::DiskMediaError);
  EXPECT_EQ(disk.readFile('A', "R.DAT"), "aB");

  // Each file only in the direction it was opened for.
  auto reader = disk.openFile('A', "R.DAT", OpenMode::Read);
  EXPECT_EQ(errorOf([&] { write(*reader, 0, "z"); }), ErrorCode::DiskMediaError);
  // Unlike the write above, a cut on a file opened for reading raises nothing; it just leaves the
  // bytes alone.
  reader->cutTo(0);
  EXPECT_EQ(disk.readFile('A', "R.DAT"), "aB");
  auto writer = disk.openFile('A', "W.DAT", OpenMode::Replace);
  // The direction is checked before the offset, so even an empty file raises here instead of
  // reporting its end.
  EXPECT_EQ(errorOf([&] { writer->readAt(0, buffer); }), ErrorCode::DiskMediaError);
}

TEST(MemoryFolders, AnOpenFileKeepsItsBytesWhenTheNameIsReplaced) {
  MemoryFolders disk;
  disk.writeFile('A', "IN.TXT", "first");
  auto reader = disk.openFile('A', "IN.TXT", OpenMode::Read);
  // The reader is still open here: Replace gives the name a new string and leaves the reader
  // holding the old one.
  auto writer = disk.openFile('A', "IN.TXT", OpenMode::Replace);
  write(*writer, 0, "second");
  EXPECT_EQ(readAll(*reader), "first");
  EXPECT_EQ(disk.readFile('A', "IN.TXT"), "second");
}

// Quota 300 on drive A, which holds 100 bytes already.
TEST(MemoryFolders, AQuotaFillsWithWhatFitsThenRaisesDiskFull) {
  struct Case {
    const char* what;
    std::uint64_t offset;
    std::size_t length;
    std::optional<ErrorCode> error;
    std::size_t sizeAfter;  // of the written file
  };
  // OTHER.TXT takes 100 of the 300, which leaves 200. A write of 50 at 150 ends at 200 and fits,
  // its gap of 150 zeros counting as room used. A write at 500 starts beyond that room, so the
  // file stays at 0 bytes without even a gap.
  const Case cases[] = {
      {"fits", 0, 200, std::nullopt, 200},
      {"fits exactly with a gap", 150, 50, std::nullopt, 200},
      {"one byte too many: all but it", 0, 201, ErrorCode::DiskFull, 200},
      {"starting past the room: nothing", 500, 10, ErrorCode::DiskFull, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFolders disk;
    disk.setQuota('A', 300);  // before the drive is there: it holds all the same
    disk.writeFile('A', "OTHER.TXT", std::string(100, 'o'));
    auto file = disk.openFile('A', "OUT.TXT", OpenMode::Replace);
    const std::string bytes(c.length, 'w');
    EXPECT_EQ(errorOf([&] { write(*file, c.offset, bytes); }), c.error);
    const std::string after = disk.readFile('A', "OUT.TXT");
    EXPECT_EQ(after.size(), c.sizeAfter);
    // Only a write from offset 0 leaves a file that is a prefix of the bytes written; with a gap
    // the zeros would come first.
    if (c.offset == 0) {
      EXPECT_EQ(after, bytes.substr(0, c.sizeAfter));
    }
  }

  // Rewriting bytes already there takes no room; a cut gives room back; other
  // drives and a lifted quota are not bounded.
  MemoryFolders disk;
  disk.setQuota('A', 256);
  disk.makeDrive('A');
  disk.makeDrive('B');
  auto file = disk.openFile('A', "OUT.TXT", OpenMode::Update);
  write(*file, 0, std::string(256, 'a'));
  // The drive is full, yet the write ends at 256, the size the file already has, so it needs no
  // room.
  EXPECT_EQ(errorOf([&] { write(*file, 0, std::string(256, 'b')); }), std::nullopt);
  // One byte at 256 would end at 257 with no room left.
  EXPECT_EQ(errorOf([&] { write(*file, 256, "c"); }), ErrorCode::DiskFull);
  // The cut brings the drive down to 128 of its 256 bytes, just enough for the 128 written next.
  file->cutTo(128);
  EXPECT_EQ(errorOf([&] { write(*file, 128, std::string(128, 'd')); }), std::nullopt);
  auto other = disk.openFile('B', "BIG.TXT", OpenMode::Replace);
  EXPECT_EQ(errorOf([&] { write(*other, 0, std::string(1000, 'e')); }), std::nullopt);
  disk.setQuota('A', std::nullopt);
  // The file was opened under the quota; it grows freely now because the quota is looked up at
  // each write.
  EXPECT_EQ(errorOf([&] { write(*file, 256, std::string(1000, 'f')); }), std::nullopt);
}

TEST(MemoryFolders, AReadOnlyDriveRefusesEveryOpenForWriting) {
  MemoryFolders disk;
  disk.writeFile('A', "OLD.TXT", "old");
  disk.setReadOnly('A', true);
  struct Case {
    const char* name;
    OpenMode mode;
    std::optional<ErrorCode> error;
  };
  // Both modes for writing are refused whether or not the file exists, and reading goes through.
  const Case cases[] = {
      {"OLD.TXT", OpenMode::Read, std::nullopt},
      {"OLD.TXT", OpenMode::Replace, ErrorCode::DiskWriteProtect},
      {"OLD.TXT", OpenMode::Update, ErrorCode::DiskWriteProtect},
      {"NEW.TXT", OpenMode::Replace, ErrorCode::DiskWriteProtect},
      {"NEW.TXT", OpenMode::Update, ErrorCode::DiskWriteProtect},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(static_cast<int>(c.mode)));
    EXPECT_EQ(errorOf([&] { disk.openFile('A', c.name, c.mode); }), c.error);
  }
  // A refused open must leave no trace: NEW.TXT was not created, and OLD.TXT was not emptied by
  // the refused Replace.
  EXPECT_EQ(disk.fileNames('A'), std::vector<std::string>{"OLD.TXT"});
  EXPECT_EQ(disk.readFile('A', "OLD.TXT"), "old");
  disk.setReadOnly('A', false);
  EXPECT_EQ(errorOf([&] { disk.openFile('A', "NEW.TXT", OpenMode::Replace); }), std::nullopt);
}

TEST(MemoryFolders, TheOpenFileLimitCountsFilesOpenNow) {
  MemoryFolders disk;
  disk.writeFile('A', "F.TXT", "x");
  disk.writeFile('B', "G.TXT", "y");
  disk.setOpenFileLimit(2);
  auto first = disk.openFile('A', "F.TXT", OpenMode::Read);
  auto second = disk.openFile('B', "G.TXT", OpenMode::Read);
  EXPECT_EQ(disk.openFileCount(), 2u);
  // F.TXT is open already, but opening it again still needs a place of its own: the limit counts
  // opens, not names, over both drives together.
  EXPECT_EQ(errorOf([&] { disk.openFile('A', "F.TXT", OpenMode::Read); }), ErrorCode::TooManyFiles);
  EXPECT_EQ(errorOf([&] { disk.openFile('A', "NEW.TXT", OpenMode::Replace); }),
            ErrorCode::TooManyFiles);
  EXPECT_FALSE(disk.hasFile('A', "NEW.TXT"));  // refused before anything was made
  first->close();
  EXPECT_EQ(disk.openFileCount(), 1u);
  auto third = disk.openFile('A', "F.TXT", OpenMode::Read);
  // The destructor has to give the place back as a close does, so the count falls from 2 to 1.
  second.reset();  // destroyed without a close
  EXPECT_EQ(disk.openFileCount(), 1u);
  disk.setOpenFileLimit(std::nullopt);
  std::vector<std::unique_ptr<platform::HostFile>> many;
  for (int i = 0; i < 20; ++i) many.push_back(disk.openFile('A', "F.TXT", OpenMode::Read));
  // The 20 files opened here and the third one, which is still open.
  EXPECT_EQ(disk.openFileCount(), 21u);
}

TEST(MemoryFolders, ADriveThatVanishesIsNotReadyButWhatIsOpenStays) {
  MemoryFolders disk;
  disk.writeFile('A', "IN.TXT", "line");
  disk.setQuota('A', 10);
  auto reader = disk.openFile('A', "IN.TXT", OpenMode::Read);
  auto writer = disk.openFile('A', "OUT.TXT", OpenMode::Replace);
  disk.removeDrive('A');
  EXPECT_FALSE(disk.hasDrive('A'));
  EXPECT_EQ(readAll(*reader), "line");
  // The quota of 10 no longer applies: the file's drive is gone, so its 100 bytes count against
  // nothing.
  EXPECT_EQ(errorOf([&] { write(*writer, 0, std::string(100, 'x')); }), std::nullopt);
  EXPECT_EQ(errorOf([&] { disk.fileNames('A'); }), ErrorCode::DiskNotReady);
  for (OpenMode mode : {OpenMode::Read, OpenMode::Replace, OpenMode::Update}) {
    EXPECT_EQ(errorOf([&] { disk.openFile('A', "IN.TXT", mode); }), ErrorCode::DiskNotReady);
  }
  EXPECT_THROW(disk.readFile('A', "IN.TXT"), std::out_of_range);
  // The working folder can vanish as well; a drive made again is empty and
  // keeps its settings.
  disk.removeDrive(kNoDrive);
  EXPECT_EQ(errorOf([&] { disk.fileNames(kNoDrive); }), ErrorCode::DiskNotReady);
  disk.makeDrive('A');
  EXPECT_EQ(disk.fileNames('A'), std::vector<std::string>{});
  auto again = disk.openFile('A', "OUT.TXT", OpenMode::Replace);
  // The quota of 10 set before the drive vanished holds for the new one, so 11 bytes are one too
  // many. The old writer still holds its 100 bytes, but they are not on this drive.
  EXPECT_EQ(errorOf([&] { write(*again, 0, std::string(11, 'x')); }), ErrorCode::DiskFull);
}

// The fault shim counts reads by the block: a read of many blocks is that
// many block reads, and one that reaches the chosen block stops short of it,
// leaving it to the next read, which fails.
TEST(FaultFolders, AReadOfManyBlocksCountsEachAndStopsBeforeTheFailingOne) {
  MemoryFolders disk;
  disk.writeFile('A', "IN.TXT", std::string(600, 'x'));  // five blocks, the last of 88
  // Far more than the 600 bytes of the file, so that one read can reach the end unless the chosen
  // block stops it.
  constexpr std::size_t kAhead = 64 * 1024;
  struct Read {
    std::uint64_t offset;
    std::size_t size;
    std::optional<std::size_t> got;  // nothing: it fails
  };
  struct Case {
    const char* what;
    int failing;  // the chosen block read; 0: none
    std::vector<Read> reads;
    // The failed read counts as one block, and so does a read that finds nothing.
    int counted;  // block reads counted at the end
  };
  // With the third block chosen, the first read brings blocks 1 and 2, which is 256 bytes, and the
  // second fails as number 3. The fault is then spent, and the last read brings 344 bytes, two
  // whole blocks and one of 88, making 6. Past the end, five blocks, the failed read and the empty
  // one make 7.
  const Case cases[] = {
      {"no fault: one read, five blocks", 0, {{0, kAhead, 600}}, 5},
      {"at the end, a read that finds nothing is one", 0, {{0, kAhead, 600}, {640, kAhead, 0}},
       6},
      {"the first block: the read fails", 1, {{0, kAhead, std::nullopt}, {0, kAhead, 600}}, 6},
      {"the third: two blocks, then the read of it fails, then the rest",
       3,
       {{0, kAhead, 256}, {256, kAhead, std::nullopt}, {256, kAhead, 344}},
       6},
      {"the last, short one",
       5,
       {{0, kAhead, 512}, {512, kAhead, std::nullopt}, {512, kAhead, 88}},
       6},
      {"past the end", 6, {{0, kAhead, 600}, {640, kAhead, std::nullopt}, {640, kAhead, 0}}, 7},
      {"a read of one block meets it as its own",
       2,
       {{0, 128, 128}, {128, 128, std::nullopt}, {128, kAhead, 472}},
       6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultFolders faults(disk);
    // EIO is the host error expected to come out as DiskMediaError in the checks below.
    if (c.failing > 0) faults.failAt(FaultFolders::Step::Read, c.failing, EIO);
    auto file = faults.openFile('A', "IN.TXT", OpenMode::Read);
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      const Read& read = c.reads[i];
      std::vector<char> buffer(read.size);
      std::size_t got = 0;
      const auto error = errorOf([&] { got = file->readAt(read.offset, buffer); });
      if (read.got) {
        // Stops the test here on an error, since got would still be 0 and the comparison after it
        // would say nothing more.
        ASSERT_EQ(error, std::nullopt) << "read " << i;
        EXPECT_EQ(got, *read.got) << "read " << i;
      } else {
        EXPECT_EQ(error, ErrorCode::DiskMediaError) << "read " << i;
      }
    }
    // Shows that the chosen block really was reached, so a case cannot pass because its fault
    // never came.
    EXPECT_EQ(faults.fired(), c.failing > 0);
    EXPECT_EQ(faults.count(FaultFolders::Step::Read), c.counted);
    file->close();
  }
}

}  // namespace
}  // namespace runtime::testing
