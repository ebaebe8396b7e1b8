// The drives on real folders: how host errors become error codes, and the
// rules that only a real folder can show (drive folders in either case, a
// drive that is a file, folders and links inside a drive). The file services
// themselves are tested on the in-memory disk (files/files_test.cpp); the
// end-to-end runs cover a real full disk and a real read-only folder.
#include "runtime/platform/posix/posix_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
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

// A working folder of its own under the system's temporary folder, with the
// file services on it; removed afterwards.
class PosixFoldersTest : public ::testing::Test {
 protected:
  static fs::path makeFolder() {
    std::string pattern = (fs::temp_directory_path() / "posix_folders_test_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
  }
  ~PosixFoldersTest() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void put(const fs::path& relative, std::string_view bytes) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }

  // The names in a folder, as the host has them, sorted.
  std::vector<std::string> hostNames(const fs::path& relative) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / relative)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_ = makeFolder();
  PosixFolders folders_{root_};
  Files files_{folders_};
};

TEST_F(PosixFoldersTest, DriveFoldersAreFoundInEitherCaseAndMustBeFolders) {
  put("b/LOWER.DAT", "from b\r\n");
  put("C", "a file, not a folder");
  put("D/UPPER.TXT", "u");
  put("d/LOWER.TXT", "l");
  put("ROOT.TXT", "in the working folder\r\n");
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
  EXPECT_EQ(hostNames("b"), (std::vector<std::string>{"LOWER.DAT", "NEW.DIF"}));
  EXPECT_EQ(hostNames("D"), (std::vector<std::string>{"UPPER.TXT"}));
  EXPECT_EQ(hostNames("d"), (std::vector<std::string>{"LOWER.TXT"}));
}

TEST_F(PosixFoldersTest, FoldersAndLinksInADriveAreNoFilesOfIt) {
  put("OUTSIDE.TXT", "outside\r\n");
  put("A/SUB/INNER.TXT", "inner\r\n");
  put("A/REAL.TXT", "real\r\n");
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
  EXPECT_EQ(hostNames("A"), (std::vector<std::string>{"LINK.TXT", "REAL.TXT", "SUB"}));
}

TEST_F(PosixFoldersTest, ADriveFolderThatVanishesIsNotReady) {
  put("A/IN.TXT", "line\r\n");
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

}  // namespace
}  // namespace runtime::platform
