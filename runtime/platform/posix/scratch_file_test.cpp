/*
 * Follows scratch files through their life on the real file system: distinct names, owner-only
 * mode, binary contents, removal, and the error when the folder is missing. The fixture's folder
 * is where they land, until the last test points TMPDIR elsewhere.
 */
#include "runtime/platform/scratch_file.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "runtime/errors/errors.h"
#include "runtime/testing/child_process.h"

namespace runtime::platform {
namespace {

class ScratchFileTest : public ::testing::Test {
 protected:
  testing::TemporaryFolder tmp_;
  const std::filesystem::path& folder_ = tmp_.root();
};

TEST_F(ScratchFileTest, ANewPrivateFileInTheTemporaryFolderGoneAtTheEnd) {
  std::filesystem::path path;
  {
    ScratchFile a;
    ScratchFile b;
    path = a.path();
    EXPECT_EQ(a.path().parent_path(), folder_);
    EXPECT_NE(a.path(), b.path());
    struct stat status {};
    ASSERT_EQ(::stat(a.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(a.bytes(), "");

    // What another writer puts there, every byte, beyond one read's chunk.
    std::string content(200000, 'x');
    // In 65536-byte chunks, 200000 bytes take at least four reads; the NUL and 0x1a at the ends
    // show that neither cuts the content short.
    content[0] = '\0';
    content[199999] = '\x1a';
    std::ofstream(a.path(), std::ios::binary) << content;
    EXPECT_EQ(a.bytes(), content);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  // Empty only if b's file went too, as path names a's alone.
  EXPECT_TRUE(std::filesystem::is_empty(folder_));
}

TEST_F(ScratchFileTest, AMissingTemporaryFolderRaisesTheHostsError) {
  ::setenv("TMPDIR", (folder_ / "missing").c_str(), 1);
  try {
    ScratchFile scratch;
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.hostError(), ENOENT);
  }
}

}  // namespace
}  // namespace runtime::platform
