// The drives on real folders: how host errors become error codes, and the
// rules that only a real folder can show (drive folders in either case, a
// drive that is a file, folders and links inside a drive). The file services
// themselves are tested on the in-memory disk (files/files_test.cpp); the
// end-to-end runs cover a real full disk and a real read-only folder.
#include "runtime/platform/posix/posix_folders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/testing/child_process.h"
#include "runtime/testing/error_of.h"

namespace runtime::platform {
namespace {

using testing::errorOf;
namespace fs = std::filesystem;

TEST(HostErrors, EachHostErrorHasItsCode) {
  struct Case {
    int errorNumber;
    ErrorCode code;
  };
  const Case cases[] = {
      {EACCES, ErrorCode::DiskWriteProtect}, {EPERM, ErrorCode::DiskWriteProtect},
      {EROFS, ErrorCode::DiskWriteProtect},  {ENOSPC, ErrorCode::DiskFull},
      {EDQUOT, ErrorCode::DiskFull},         {EFBIG, ErrorCode::DiskFull},
      {ENOENT, ErrorCode::DiskNotReady},     {ENOTDIR, ErrorCode::DiskNotReady},
      {EMFILE, ErrorCode::TooManyFiles},     {ENFILE, ErrorCode::TooManyFiles},
      {EIO, ErrorCode::DiskMediaError},      {EISDIR, ErrorCode::DiskMediaError},
      {ELOOP, ErrorCode::DiskMediaError},    {EINVAL, ErrorCode::DiskMediaError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorNumber);
    EXPECT_EQ(errorFromHost(c.errorNumber), c.code);
  }
}

TEST(HostErrors, AFileThatMayNotBeReadIsNotFoundAndOnlyThere) {
  struct Case {
    int errorNumber;
    OpenMode mode;
    ErrorCode code;
  };
  const Case cases[] = {
      {EACCES, OpenMode::Read, ErrorCode::FileNotFound},
      {EACCES, OpenMode::Replace, ErrorCode::DiskWriteProtect},
      {EACCES, OpenMode::Update, ErrorCode::DiskWriteProtect},
      {EPERM, OpenMode::Read, ErrorCode::DiskWriteProtect},
      {EROFS, OpenMode::Read, ErrorCode::DiskWriteProtect},
      {ENOENT, OpenMode::Read, ErrorCode::DiskNotReady},
      {EIO, OpenMode::Read, ErrorCode::DiskMediaError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.errorNumber);
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(errorFromHostOpen(c.errorNumber, c.mode), c.code);
  }
}

// A working folder of its own under the system's temporary folder, with the
// file services on it; removed afterwards.
class PosixFoldersTest : public ::testing::Test {
 protected:
  runtime::testing::HostFolder host_;
  fs::path root_ = host_.root();
  PosixFolders folders_{root_};
  Files files_{folders_};
};

TEST_F(PosixFoldersTest, DriveFoldersAreFoundInEitherCaseAndMustBeFolders) {
  host_.writeFile("b/LOWER.DAT", "from b\r\n");
  host_.writeFile("C", "a file, not a folder");
  host_.writeFile("D/UPPER.TXT", "u");
  host_.writeFile("d/LOWER.TXT", "l");
  host_.writeFile("ROOT.TXT", "in the working folder\r\n");
  struct Case {
    std::string name;
    FileMode mode;
    std::optional<ErrorCode> error;
  };
  const Case cases[] = {
      {"B:LOWER.DAT", FileMode::Input, std::nullopt},          // a drive folder in lower case
      {"root.txt", FileMode::Input, std::nullopt},             // no drive: the working folder
      {"E:X.TXT", FileMode::Output, ErrorCode::DiskNotReady},  // no folder
      {"C:X.TXT", FileMode::Input, ErrorCode::DiskNotReady},   // not a folder
      {"C:X.TXT", FileMode::Output, ErrorCode::DiskNotReady},
      {"D:UPPER.TXT", FileMode::Input, std::nullopt},  // the upper-case folder wins
      {"D:LOWER.TXT", FileMode::Input, ErrorCode::FileNotFound},
      {"B:NEW.DIF", FileMode::Output, std::nullopt},  // made in the lower-case folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " mode " + std::to_string(static_cast<int>(c.mode)));
    EXPECT_EQ(errorOf([&] { files_.openFile(1, c.name, c.mode); }), c.error);
    files_.closeAll();
  }
  EXPECT_EQ(host_.namesIn("b"), (std::vector<std::string>{"LOWER.DAT", "NEW.DIF"}));
  EXPECT_EQ(host_.namesIn("D"), (std::vector<std::string>{"UPPER.TXT"}));
  EXPECT_EQ(host_.namesIn("d"), (std::vector<std::string>{"LOWER.TXT"}));
}

TEST_F(PosixFoldersTest, FoldersAndLinksInADriveAreNoFilesOfIt) {
  host_.writeFile("OUTSIDE.TXT", "outside\r\n");
  host_.writeFile("A/SUB/INNER.TXT", "inner\r\n");
  host_.writeFile("A/REAL.TXT", "real\r\n");
  fs::create_symlink(root_ / "OUTSIDE.TXT", root_ / "A" / "LINK.TXT");
  EXPECT_EQ(folders_.fileNames('A'), std::vector<std::string>{"REAL.TXT"});
  EXPECT_EQ(files_.listEntries("A:*.*"), std::vector<std::string>{"REAL    .TXT"});
  EXPECT_EQ(errorOf([&] { files_.openFile(1, "A:SUB", FileMode::Input); }),
            ErrorCode::FileNotFound);
  EXPECT_EQ(errorOf([&] { files_.openFile(1, "A:LINK.TXT", FileMode::Input); }),
            ErrorCode::FileNotFound);
  // Output replaces the link by a file of its own; the target stays as it was.
  files_.openFile(1, "A:LINK.TXT", FileMode::Output);
  files_.writeText(1, "new");
  files_.closeFile(1);
  EXPECT_FALSE(fs::is_symlink(root_ / "A" / "LINK.TXT"));
  std::ifstream link(root_ / "A" / "LINK.TXT", std::ios::binary);
  std::string bytes(4, '\0');
  link.read(bytes.data(), 4);
  EXPECT_EQ(bytes, "new\x1A");
  std::ifstream outside(root_ / "OUTSIDE.TXT", std::ios::binary);
  std::string line;
  std::getline(outside, line);
  EXPECT_EQ(line, "outside\r");
  EXPECT_EQ(host_.namesIn("A"), (std::vector<std::string>{"LINK.TXT", "REAL.TXT", "SUB"}));
}

TEST_F(PosixFoldersTest, ADriveFolderThatVanishesIsNotReady) {
  host_.writeFile("A/IN.TXT", "line\r\n");
  files_.openFile(1, "A:IN.TXT", FileMode::Input);
  fs::remove_all(root_ / "A");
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

// A file the user may not read, in a folder the user may write: reading it
// is "not found", writing to it (record mode opens for both) write protected.
// Root may read anything, so a child process gives root up for "nobody".
TEST_F(PosixFoldersTest, AFileThatMayNotBeReadIsNotFound) {
  host_.writeFile("A/SECRET.TXT", "secret\r\n");
  fs::permissions(root_, fs::perms::all, fs::perm_options::replace);
  fs::permissions(root_ / "A", fs::perms::all, fs::perm_options::replace);
  fs::permissions(root_ / "A" / "SECRET.TXT", fs::perms::none, fs::perm_options::replace);
  testing::ChildStart start;
  start.unprivileged = true;
  start.function = [&] {
    if (::geteuid() == 0) return 91;
    if (errorOf([&] { files_.openFile(1, "A:SECRET.TXT", FileMode::Input); }) !=
        ErrorCode::FileNotFound) {
      return 1;
    }
    if (errorOf([&] { files_.openFile(1, "A:SECRET.TXT", FileMode::Record); }) !=
        ErrorCode::DiskWriteProtect) {
      return 2;
    }
    return 0;
  };
  EXPECT_EQ(testing::runChild(start).status, 0);
  fs::permissions(root_ / "A" / "SECRET.TXT", fs::perms::owner_all, fs::perm_options::replace);
  EXPECT_EQ(host_.readFile("A/SECRET.TXT"), "secret\r\n");
}

// A name typed with codes 128-255 is made on the host in UTF-8 (é, not the
// byte 130 that a UTF-8 listing shows as "?"), and found again by that name.
TEST_F(PosixFoldersTest, NamesWithCodesAbove127AreUtf8OnTheHost) {
  fs::create_directory(root_ / "A");
  files_.openFile(1, "A:caf\x82.dif", FileMode::Output);
  files_.closeFile(1);
  EXPECT_EQ(host_.namesIn("A"), std::vector<std::string>{"CAF\xC3\xA9.DIF"});
  EXPECT_EQ(files_.listEntries("A:*.*"), std::vector<std::string>{"CAF\x82    .DIF"});
  files_.openFile(1, "a:CAF\x82.DIF", FileMode::Input);
  EXPECT_TRUE(files_.atEnd(1));
  files_.closeFile(1);
}

}  // namespace
}  // namespace runtime::platform
