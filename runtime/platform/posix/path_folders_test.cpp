// Host paths as the two files of a command-line run, on the real disk.
#include "runtime/platform/posix/path_folders.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/testing/child_process.h"

namespace runtime::platform {
namespace {

using runtime::testing::HostFolder;

// Bytes that tell every position apart (a shifted or repeated block shows).
std::string patterned(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 256);
  return bytes;
}

std::string readAll(HostFile& file, std::size_t chunk) {
  std::string bytes;
  std::string buffer(chunk, '\0');
  for (std::uint64_t offset = 0;; offset += chunk) {
    const std::size_t got = file.readAt(offset, std::span<char>(buffer.data(), chunk));
    bytes.append(buffer.data(), got);
    if (got < chunk) return bytes;
  }
}

TEST(PathFolders, OutputRecordsReachTheFileWholeOnlyWhenCommitted) {
  // Record-sized writes, gathered or not, and a size past the gathering
  // buffer, so that it is written out more than once before the close.
  for (const OutputWrites writes : {OutputWrites::Gathered, OutputWrites::PerRecord}) {
    SCOPED_TRACE(writes == OutputWrites::Gathered ? "gathered" : "per record");
    HostFolder folder;
    folder.writeFile("data/in put.txt", "x");
    folder.writeFile("data/OUT.DIF", "an older output");
    const std::string content = patterned(200 * 1024 + 77);
    PathFolders folders(folder.root() / "data/in put.txt", folder.root() / "data/OUT.DIF", writes);
    auto file = folders.openFile(kNoDrive, kOutputName, OpenMode::Replace);
    for (std::size_t at = 0; at < content.size(); at += 128) {
      const std::size_t size = std::min<std::size_t>(128, content.size() - at);
      file->writeAt(at, std::span<const char>(content.data() + at, size));
    }
    file->close();
    // Until the rename the old output stands, and the new one is a hidden
    // file beside it.
    EXPECT_EQ(folder.readFile("data/OUT.DIF"), "an older output");
    EXPECT_EQ(folder.namesIn("data").size(), 3u);
    folders.commit();
    EXPECT_EQ(folder.readFile("data/OUT.DIF"), content);
    EXPECT_EQ(folder.namesIn("data"), (std::vector<std::string>{"OUT.DIF", "in put.txt"}));
  }
}

TEST(PathFolders, AnOutputTakenBackOrNeverCommittedLeavesNothing) {
  HostFolder folder;
  folder.writeFile("IN.TXT", "x");
  {
    PathFolders folders(folder.root() / "IN.TXT", folder.root() / "OUT.DIF");
    auto file = folders.openFile(kNoDrive, kOutputName, OpenMode::Replace);
    const std::string record(128, 'r');
    file->writeAt(0, record);
    file->writeAt(128, record);
    // A record the disk refused is cut back, also from what is gathered.
    file->cutTo(128);
    file->close();
    EXPECT_EQ(folder.namesIn().size(), 2u);
  }
  EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"IN.TXT"});

  PathFolders folders(folder.root() / "IN.TXT", folder.root() / "OUT.DIF");
  auto file = folders.openFile(kNoDrive, kOutputName, OpenMode::Replace);
  file->writeAt(0, std::string(300, 'a'));
  file->cutTo(128);
  file->close();
  folders.commit();
  EXPECT_EQ(folder.readFile("OUT.DIF"), std::string(128, 'a'));
}

TEST(PathFolders, InputReadAtAnyOffsetAndInAnyChunk) {
  HostFolder folder;
  const std::string content = patterned(150 * 1024 + 5);
  folder.writeFile("QUOTES.TXT", content);
  PathFolders folders(folder.root() / "QUOTES.TXT", folder.root() / "OUT");
  EXPECT_EQ(folders.fileNames(kNoDrive), std::vector<std::string>{"INPUT"});
  auto file = folders.openFile(kNoDrive, kInputName, OpenMode::Read);
  for (const std::size_t chunk : {1u, 128u, 4096u, 100000u}) {
    SCOPED_TRACE(chunk);
    EXPECT_EQ(readAll(*file, chunk), content);
  }
  // Backwards and across the read-ahead window.
  std::array<char, 128> block{};
  for (const std::uint64_t offset : {150000ull, 3ull, 65535ull, 131071ull, 153600ull}) {
    SCOPED_TRACE(offset);
    const std::size_t got = file->readAt(offset, block);
    EXPECT_EQ(std::string(block.data(), got), content.substr(offset, 128));
  }
  EXPECT_EQ(file->readAt(content.size() + 10, block), 0u);
}

TEST(PathFolders, MissingFilesAndFolders) {
  HostFolder folder;
  folder.writeFile("sub/IN.TXT", "x");
  const struct {
    const char* what;
    std::string input;
    std::string output;
    std::string open;
    ErrorCode expected;
  } cases[] = {
      {"no such input", "NOPE.TXT", "OUT", "INPUT", ErrorCode::FileNotFound},
      {"input in no folder", "nowhere/IN.TXT", "OUT", "INPUT", ErrorCode::FileNotFound},
      {"input is a folder", "sub", "OUT", "INPUT", ErrorCode::FileNotFound},
      {"output in no folder", "sub/IN.TXT", "nowhere/OUT", "OUTPUT", ErrorCode::PathNotFound},
      {"output under a file", "sub/IN.TXT", "sub/IN.TXT/OUT", "OUTPUT", ErrorCode::PathNotFound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PathFolders folders(folder.root() / c.input, folder.root() / c.output);
    try {
      folders.openFile(kNoDrive, c.open, OpenMode::Replace);
      ADD_FAILURE() << "opened";
    } catch (const Error& error) {
      EXPECT_EQ(error.code(), c.expected);
    }
  }
  PathFolders missing(folder.root() / "NOPE.TXT", folder.root() / "OUT");
  EXPECT_TRUE(missing.fileNames(kNoDrive).empty());
  EXPECT_TRUE(sameHostFile(folder.root() / "sub/IN.TXT", folder.root() / "sub/../sub/IN.TXT"));
  EXPECT_FALSE(sameHostFile(folder.root() / "sub/IN.TXT", folder.root() / "sub/OUT.TXT"));
  EXPECT_FALSE(sameHostFile("-", "-"));
  // A file not there yet is the same as itself, by its path.
  EXPECT_TRUE(sameHostFile(folder.root() / "sub/NEW.TXT", folder.root() / "sub/NEW.TXT"));
  EXPECT_FALSE(sameHostFile(folder.root() / "sub/NEW.TXT", folder.root() / "sub/OLD.TXT"));
}

}  // namespace
}  // namespace runtime::platform
