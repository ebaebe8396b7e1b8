// The host's paths on the real disk: new files with no name or a hidden
// one, committed with the replaced file's mode, owner and group, names and
// folders of any length the host takes, and the streams, whose waits end on
// a terminating signal. What the in-memory host answers alike is tested on
// both (runtime/testing/memory_paths_test.cpp).
#include "runtime/platform/posix/posix_paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/platform/posix/posix_signals.h"
#include "runtime/platform/posix/standard_streams.h"
#include "runtime/testing/child_process.h"

namespace runtime::platform {
namespace {

namespace fs = std::filesystem;
using runtime::testing::ChildRun;
using runtime::testing::ChildStart;
using runtime::testing::HostFolder;
using runtime::testing::runChild;

// The two ways a new file is made: unnamed (no name in the folder until it
// is committed), and under the short hidden name used where the file system
// refuses unnamed files; with how many names the folder has for it until
// then.
struct NewFileCase {
  const char* what;
  std::function<std::unique_ptr<NewFile>(const std::string& folder)> make;
  std::size_t extraNames;
};
const NewFileCase kNewFiles[] = {
    {"unnamed", [](const std::string& folder) { return hostPaths().makeNewFile(folder); }, 0},
    {"hidden", makeHiddenFile, 1},
};

void writeNew(NewFile& made, const std::string& bytes) {
  made.file().writeAt(0, std::span<const char>(bytes.data(), bytes.size()));
  made.file().close();
}

struct stat statOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(PosixPaths, ANewFileHasANameOnlyOnceCommittedAndLeavesNothingDropped) {
  for (const NewFileCase& made : kNewFiles) {
    SCOPED_TRACE(made.what);
    HostFolder folder;
    folder.writeFile("data/OUT.DIF", "an older output");
    const std::string data = (folder.root() / "data").native();
    {
      std::unique_ptr<NewFile> file = made.make(data);
      writeNew(*file, "dropped");
      EXPECT_EQ(folder.namesIn("data").size(), 1 + made.extraNames);
    }
    EXPECT_EQ(folder.namesIn("data"), std::vector<std::string>{"OUT.DIF"});
    std::unique_ptr<NewFile> file = made.make(data);
    writeNew(*file, "the new one");
    EXPECT_EQ(folder.readFile("data/OUT.DIF"), "an older output");
    file->commit(data + "/OUT.DIF", hostPaths().factsOf(data + "/OUT.DIF"));
    EXPECT_EQ(folder.readFile("data/OUT.DIF"), "the new one");
    EXPECT_EQ(folder.namesIn("data"), std::vector<std::string>{"OUT.DIF"});
  }
}

// A hidden name is removed with a dropped file only while it is still that
// file: one put there since under that name is someone else's.
TEST(PosixPaths, ADroppedHiddenFileRemovesOnlyItself) {
  HostFolder folder;
  folder.writeFile("other", "someone else's");
  std::unique_ptr<NewFile> file = makeHiddenFile(folder.root().native());
  std::vector<std::string> names = folder.namesIn();
  ASSERT_EQ(names.size(), 2u);
  const std::string hidden = names.front() == "other" ? names.back() : names.front();
  fs::rename(folder.root() / "other", folder.root() / hidden);
  file.reset();
  EXPECT_EQ(folder.readFile(hidden), "someone else's");
}

TEST(PosixPaths, AReplacedFileKeepsItsModeOwnerAndGroup) {
  // Root may give a file away: then the owner and group are kept as well.
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 65534 : ::geteuid();
  const gid_t group = root ? 65534 : ::getegid();
  for (const NewFileCase& made : kNewFiles) {
    for (const mode_t mode : {0640u, 0600u, 0755u, 0444u, 02750u}) {
      SCOPED_TRACE(made.what);
      SCOPED_TRACE(mode);
      HostFolder folder;
      folder.writeFile("OUT.DIF", "old");
      const fs::path out = folder.root() / "OUT.DIF";
      ASSERT_EQ(::chown(out.c_str(), owner, group), 0);
      ASSERT_EQ(::chmod(out.c_str(), mode), 0);
      std::unique_ptr<NewFile> file = made.make(folder.root().native());
      writeNew(*file, "new");
      file->commit(out.native(), hostPaths().factsOf(out.native()));
      EXPECT_EQ(folder.readFile("OUT.DIF"), "new");
      const struct stat info = statOf(out);
      EXPECT_EQ(info.st_mode & 07777, mode);
      EXPECT_EQ(info.st_uid, owner);
      EXPECT_EQ(info.st_gid, group);
    }
  }
  // A new file gets what any new file gets: 0666 less the umask.
  for (const NewFileCase& made : kNewFiles) {
    SCOPED_TRACE(made.what);
    HostFolder folder;
    const mode_t mask = ::umask(027);
    std::unique_ptr<NewFile> file = made.make(folder.root().native());
    writeNew(*file, "new");
    file->commit((folder.root() / "NEW.DIF").native(), std::nullopt);
    ::umask(mask);
    EXPECT_EQ(statOf(folder.root() / "NEW.DIF").st_mode & 07777, 0640u);
  }
}

// A new file is made 0666 less the umask, and a replaced file's mode is set
// on it only where it differs from that: every mode is kept all the same,
// the new file's own and those one bit away from it.
TEST(PosixPaths, AReplacedFileWithTheModeOfANewFileKeepsItToo) {
  const mode_t mask = ::umask(022);
  for (const NewFileCase& made : kNewFiles) {
    for (const mode_t mode : {0644u, 0666u, 0664u, 0645u, 0604u, 04644u}) {
      SCOPED_TRACE(made.what);
      SCOPED_TRACE(mode);
      HostFolder folder;
      folder.writeFile("OUT.DIF", "old");
      const fs::path out = folder.root() / "OUT.DIF";
      ASSERT_EQ(::chmod(out.c_str(), mode), 0);
      std::unique_ptr<NewFile> file = made.make(folder.root().native());
      writeNew(*file, "new");
      file->commit(out.native(), hostPaths().factsOf(out.native()));
      EXPECT_EQ(statOf(out).st_mode & 07777, mode);
    }
  }
  ::umask(mask);
}

// The longest name a Linux file system takes is 255 bytes; the new file's
// own name (if any) must not push past it.
TEST(PosixPaths, NamesUpToTheLongestTheHostTakes) {
  for (const NewFileCase& made : kNewFiles) {
    for (const std::size_t length : {243u, 250u, 255u}) {
      SCOPED_TRACE(made.what);
      SCOPED_TRACE(length);
      HostFolder folder;
      const std::string name = std::string(length - 4, 'n') + ".DIF";
      const std::string path = (folder.root() / name).native();
      // Made, then replaced.
      for (const char* bytes : {"first", "second"}) {
        std::unique_ptr<NewFile> file = made.make(folder.root().native());
        writeNew(*file, bytes);
        const PathFacts there = hostPaths().factsOf(path);
        file->commit(path, there.exists() ? std::optional(there) : std::nullopt);
        EXPECT_EQ(folder.readFile(name), bytes);
      }
      EXPECT_EQ(folder.namesIn(), std::vector<std::string>{name});
    }
  }
}

// A folder named by a path of any length: a short one, and one past the
// room a system call takes in one piece (folders of 50 bytes: 255 bytes of
// path from 6 on), named from the root and relative to the working folder.
TEST(PosixPaths, NewFilesInFoldersOfAnyPathLength) {
  for (const NewFileCase& made : kNewFiles) {
    for (const std::size_t depth : {1u, 5u, 6u, 12u}) {
      SCOPED_TRACE(made.what);
      SCOPED_TRACE(depth);
      HostFolder folder;
      std::string sub;
      for (std::size_t i = 0; i < depth; ++i) {
        sub += (i ? "/" : "") + std::string(50, static_cast<char>('a' + i));
      }
      fs::create_directories(folder.root() / sub);
      for (const std::string& named : {(folder.root() / sub).native(), sub}) {
        SCOPED_TRACE(named.size());
        ChildStart start;
        start.folder = folder.root();
        start.function = [&] {
          std::unique_ptr<NewFile> file = made.make(named);
          writeNew(*file, named);
          file->commit(named + "/OUT.DIF", std::nullopt);
          return 0;
        };
        EXPECT_EQ(runChild(start).status, 0);
        EXPECT_EQ(folder.readFile(sub + "/OUT.DIF"), named);
        EXPECT_EQ(folder.namesIn(sub), (std::vector<std::string>{"OUT.DIF"}));
        fs::remove(folder.root() / sub / "OUT.DIF");
      }
    }
  }
}

TEST(PosixPaths, AFifoIsAStreamWhoseWaitsEndOnATerminatingSignal) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    HostFolder folder;
    const std::string fifo = (folder.root() / "fifo").native();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ChildStart start;
    start.timeout = std::chrono::seconds(10);
    start.function = [&] {
      SignalHandlers handlers;
      // No reader: a write end cannot be opened without waiting for one.
      try {
        hostPaths().openToWrite(fifo);
        return 1;
      } catch (const Error& error) {
        if (error.hostError() != ENXIO) return 2;
      }
      OpenedInput opened = hostPaths().openToRead(fifo);
      if (!opened.stream || opened.file) return 3;
      std::printf("opened\n");
      std::fflush(stdout);
      char buffer[16];
      try {
        opened.stream->readSome(buffer);
      } catch (const Interrupted& interrupted) {
        return 128 + interrupted.signal;
      }
      return 4;
    };
    start.signalWhen = [](const ChildRun& sofar) { return sofar.out == "opened\n"; };
    start.signal = signal;
    const ChildRun run = runChild(start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 128 + signal);
  }
}

TEST(PosixPaths, AStandardStreamClosedAtTheStartIsABadDescriptor) {
  for (const int closed : {STDIN_FILENO, STDOUT_FILENO}) {
    SCOPED_TRACE(closed);
    ChildStart start;
    start.closed = {closed};
    start.function = [closed] {
      claimStandardStreams();
      try {
        if (closed == STDIN_FILENO) {
          hostPaths().standardInput();
        } else {
          hostPaths().standardOutput();
        }
      } catch (const Error& error) {
        return error.hostError() == EBADF ? 0 : 1;
      }
      return 2;
    };
    EXPECT_EQ(runChild(start).status, 0);
  }
}

}  // namespace
}  // namespace runtime::platform
