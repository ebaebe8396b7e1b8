#include "runtime/platform/temporary_file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "runtime/errors/errors.h"
#include "runtime/testing/child_process.h"

namespace runtime::platform {
namespace {

TEST(TemporaryFile, IsInTheTemporaryFolderWithNoNameAndHoldsWhatIsWritten) {
  testing::TemporaryFolder tmp;
  EXPECT_EQ(temporaryFolder(), tmp.root().string());
  {
    std::unique_ptr<TemporaryFile> file = makeTemporaryFile();
    // Nothing in the folder: no end of the process can leave a name.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.root()));
    std::string content(200000, 'x');
    content[0] = '\0';
    content[199999] = '\x1a';
    file->writeAt(0, content);
    std::string back(content.size(), '?');
    EXPECT_EQ(file->readAt(0, back), content.size());
    EXPECT_EQ(back, content);

    // Its path opens the same file (a library writes it by name): an open
    // for writing truncates it, and what that writer wrote is read back here.
    const std::string path = file->reopenPath();
    std::ofstream(path, std::ios::binary) << "ABC";
    std::string three(8, '?');
    EXPECT_EQ(file->readAt(0, three), 3u);
    EXPECT_EQ(three.substr(0, 3), "ABC");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.root()));
}

TEST(TemporaryFile, AMissingTemporaryFolderRaisesTheHostsReason) {
  testing::TemporaryFolder tmp;
  ::setenv("TMPDIR", (tmp.root() / "gone").c_str(), 1);
  EXPECT_EQ(temporaryFolder(), (tmp.root() / "gone").string());
  try {
    makeTemporaryFile();
    ADD_FAILURE() << "no error raised";
  } catch (const Error& error) {
    EXPECT_EQ(error.hostError(), ENOENT);
  }
}

TEST(TemporaryFile, TheFolderIsTmpWhenTmpdirIsUnsetOrEmpty) {
  testing::TemporaryFolder tmp;
  ::setenv("TMPDIR", "", 1);
  EXPECT_EQ(temporaryFolder(), "/tmp");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(temporaryFolder(), "/tmp");
}

}  // namespace
}  // namespace runtime::platform
