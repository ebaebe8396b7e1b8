// Host paths as the two files of a command-line run, on the real disk.
#include "runtime/platform/posix/path_folders.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/platform/posix/posix_signals.h"
#include "runtime/testing/child_process.h"

namespace runtime::platform {
namespace {

using runtime::testing::ChildRun;
using runtime::testing::ChildStart;
using runtime::testing::HostFolder;
using runtime::testing::runChild;
using runtime::testing::underAddressSanitizer;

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

// The two ways a new output is made: unnamed (no name in the folder until
// it is in place), and the short hidden name used where the file system
// refuses unnamed files; with how many names a folder of `before` names
// holds while the output is not in place.
struct NewOutputCase {
  const char* what;
  NewOutput kind;
  std::size_t extraNames;
};
constexpr NewOutputCase kNewOutputs[] = {
    {"unnamed", NewOutput::UnnamedWherePossible, 0},
    {"named", NewOutput::Named, 1},
};

TEST(PathFolders, OutputRecordsReachTheFileWholeOnlyWhenCommitted) {
  // Record-sized writes, many of them, before the close.
  for (const NewOutputCase& made : kNewOutputs) {
    {
      SCOPED_TRACE(made.what);
      HostFolder folder;
      folder.writeFile("data/in put.txt", "x");
      folder.writeFile("data/OUT.DIF", "an older output");
      const std::string content = patterned(200 * 1024 + 77);
      PathFolders folders(folder.root() / "data/in put.txt", folder.root() / "data/OUT.DIF",
                          made.kind);
      auto file = folders.openFile(kNoDrive, kOutputName, OpenMode::Replace);
      for (std::size_t at = 0; at < content.size(); at += 128) {
        const std::size_t size = std::min<std::size_t>(128, content.size() - at);
        file->writeAt(at, std::span<const char>(content.data() + at, size));
      }
      file->close();
      // Until it is put in place the old output stands, and the new one has
      // no name beside it, or a hidden one.
      EXPECT_EQ(folder.readFile("data/OUT.DIF"), "an older output");
      EXPECT_EQ(folder.namesIn("data").size(), 2u + made.extraNames);
      folders.commit();
      EXPECT_EQ(folder.readFile("data/OUT.DIF"), content);
      EXPECT_EQ(folder.namesIn("data"), (std::vector<std::string>{"OUT.DIF", "in put.txt"}));
    }
  }
}

TEST(PathFolders, AnOutputTakenBackOrNeverCommittedLeavesNothing) {
  for (const NewOutputCase& made : kNewOutputs) {
    SCOPED_TRACE(made.what);
    HostFolder folder;
    folder.writeFile("IN.TXT", "x");
    {
      PathFolders folders(folder.root() / "IN.TXT", folder.root() / "OUT.DIF", made.kind);
      auto file = folders.openFile(kNoDrive, kOutputName, OpenMode::Replace);
      const std::string record(128, 'r');
      file->writeAt(0, record);
      file->writeAt(128, record);
      // A record the disk refused is cut back.
      file->cutTo(128);
      file->close();
      EXPECT_EQ(folder.namesIn().size(), 1u + made.extraNames);
    }
    EXPECT_EQ(folder.namesIn(), std::vector<std::string>{"IN.TXT"});

    PathFolders folders(folder.root() / "IN.TXT", folder.root() / "OUT.DIF", made.kind);
    auto file = folders.openFile(kNoDrive, kOutputName, OpenMode::Replace);
    file->writeAt(0, std::string(300, 'a'));
    file->cutTo(128);
    file->close();
    folders.commit();
    EXPECT_EQ(folder.readFile("OUT.DIF"), std::string(128, 'a'));
  }
}

// Writes `bytes` as the output of folders and puts it in place.
void writeOutput(PathFolders& folders, std::string_view bytes) {
  auto file = folders.openFile(kNoDrive, kOutputName, OpenMode::Replace);
  file->writeAt(0, std::span<const char>(bytes.data(), bytes.size()));
  file->close();
  folders.commit();
}

struct stat statOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

TEST(PathFolders, AReplacedOutputKeepsItsModeOwnerAndGroup) {
  // Root may give a file away: then the owner and group are kept as well.
  const bool root = ::geteuid() == 0;
  const uid_t owner = root ? 65534 : ::geteuid();
  const gid_t group = root ? 65534 : ::getegid();
  for (const NewOutputCase& made : kNewOutputs) {
    for (const mode_t mode : {0640u, 0600u, 0755u, 0444u, 02750u}) {
      SCOPED_TRACE(made.what);
      SCOPED_TRACE(mode);
      HostFolder folder;
      folder.writeFile("IN.TXT", "x");
      folder.writeFile("OUT.DIF", "old");
      ASSERT_EQ(::chown((folder.root() / "OUT.DIF").c_str(), owner, group), 0);
      ASSERT_EQ(::chmod((folder.root() / "OUT.DIF").c_str(), mode), 0);
      PathFolders folders(folder.root() / "IN.TXT", folder.root() / "OUT.DIF", made.kind);
      writeOutput(folders, "new");
      EXPECT_EQ(folder.readFile("OUT.DIF"), "new");
      const struct stat info = statOf(folder.root() / "OUT.DIF");
      EXPECT_EQ(info.st_mode & 07777, mode);
      EXPECT_EQ(info.st_uid, owner);
      EXPECT_EQ(info.st_gid, group);
    }
  }
  // A new output gets what any new file gets: 0666 less the umask.
  HostFolder folder;
  folder.writeFile("IN.TXT", "x");
  const mode_t mask = ::umask(027);
  PathFolders folders(folder.root() / "IN.TXT", folder.root() / "NEW.DIF");
  writeOutput(folders, "new");
  ::umask(mask);
  EXPECT_EQ(statOf(folder.root() / "NEW.DIF").st_mode & 07777, 0640u);
}

// A new file is made 0666 less the umask, and a replaced file's mode is set
// on it only where it differs from that: every mode is kept all the same,
// the new file's own and those one bit away from it.
TEST(PathFolders, AReplacedOutputWithTheModeOfANewFileKeepsItToo) {
  const mode_t mask = ::umask(022);
  for (const NewOutputCase& made : kNewOutputs) {
    for (const mode_t mode : {0644u, 0666u, 0664u, 0645u, 0604u, 04644u}) {
      SCOPED_TRACE(made.what);
      SCOPED_TRACE(mode);
      HostFolder folder;
      folder.writeFile("IN.TXT", "x");
      folder.writeFile("OUT.DIF", "old");
      ASSERT_EQ(::chmod((folder.root() / "OUT.DIF").c_str(), mode), 0);
      PathFolders folders(folder.root() / "IN.TXT", folder.root() / "OUT.DIF", made.kind);
      writeOutput(folders, "new");
      EXPECT_EQ(folder.readFile("OUT.DIF"), "new");
      EXPECT_EQ(statOf(folder.root() / "OUT.DIF").st_mode & 07777, mode);
    }
  }
  ::umask(mask);
}

TEST(PathFolders, AnOutputThatIsALinkIsWrittenThrough) {
  const struct {
    const char* what;
    // Links made in order: {link path, what it holds}, all under the root.
    std::vector<std::pair<std::string, std::string>> links;
    std::string output;
    std::string target;  // the file that gets the bytes
    bool targetExists;
  } cases[] = {
      {"a relative link to another folder",
       {{"out/Q.DIF", "../real/T.DIF"}},
       "out/Q.DIF",
       "real/T.DIF",
       true},
      {"a link to a link",
       {{"out/L2", "../real/T.DIF"}, {"out/Q.DIF", "L2"}},
       "out/Q.DIF",
       "real/T.DIF",
       true},
      {"a link that leads to no file yet",
       {{"out/Q.DIF", "../real/NEW.DIF"}},
       "out/Q.DIF",
       "real/NEW.DIF",
       false},
  };
  for (const NewOutputCase& made : kNewOutputs) {
    for (const auto& c : cases) {
      SCOPED_TRACE(made.what);
      SCOPED_TRACE(c.what);
      HostFolder folder;
      folder.writeFile("IN.TXT", "x");
      std::filesystem::create_directories(folder.root() / "out");
      std::filesystem::create_directories(folder.root() / "real");
      if (c.targetExists) {
        folder.writeFile(c.target, "old");
        ASSERT_EQ(::chmod((folder.root() / c.target).c_str(), 0640), 0);
      }
      for (const auto& [link, holds] : c.links) {
        std::filesystem::create_symlink(holds, folder.root() / link);
      }
      PathFolders folders(folder.root() / "IN.TXT", folder.root() / c.output, made.kind);
      writeOutput(folders, "new");
      EXPECT_EQ(folder.readFile(c.target), "new");
      // Every link is still the link it was.
      for (const auto& [link, holds] : c.links) {
        EXPECT_TRUE(S_ISLNK(statOf(folder.root() / link).st_mode)) << link;
        EXPECT_EQ(std::filesystem::read_symlink(folder.root() / link), holds);
      }
      if (c.targetExists) {
        EXPECT_EQ(statOf(folder.root() / c.target).st_mode & 07777, 0640u);
      }
      // Nothing left beside the link or the file.
      EXPECT_EQ(folder.namesIn("real").size(), 1u);
      EXPECT_EQ(folder.namesIn("out").size(), c.links.size());
    }
  }
}

TEST(PathFolders, TheInputIsNeverReplacedAlsoThroughALink) {
  HostFolder folder;
  folder.writeFile("data/Q.TXT", "the input");
  std::filesystem::create_symlink("data/Q.TXT", folder.root() / "Q.DIF");
  std::filesystem::create_symlink("Q.TXT", folder.root() / "data/L.TXT");
  const struct {
    const char* what;
    std::string input;
    std::string output;
  } cases[] = {
      {"the output a link to the input", "data/Q.TXT", "Q.DIF"},
      {"the input a link to the output", "data/L.TXT", "data/Q.TXT"},
      {"both links", "data/L.TXT", "Q.DIF"},
  };
  for (const auto& c : cases) {
    for (const bool inputFirst : {false, true}) {
      SCOPED_TRACE(c.what);
      SCOPED_TRACE(inputFirst ? "the input opened first" : "the output opened first");
      EXPECT_TRUE(sameHostFile(folder.root() / c.input, folder.root() / c.output));
      PathFolders folders(folder.root() / c.input, folder.root() / c.output);
      std::unique_ptr<HostFile> input;
      if (inputFirst) input = folders.openFile(kNoDrive, kInputName, OpenMode::Read);
      try {
        folders.openFile(kNoDrive, kOutputName, OpenMode::Replace);
        ADD_FAILURE() << "opened";
      } catch (const Error& error) {
        EXPECT_EQ(error.code(), ErrorCode::FileAlreadyOpen);
      }
      folders.commit();
      EXPECT_EQ(folder.readFile("data/Q.TXT"), "the input");
      EXPECT_TRUE(S_ISLNK(statOf(folder.root() / "Q.DIF").st_mode));
    }
  }
}

TEST(PathFolders, OutputNamesUpToTheLongestTheHostTakes) {
  // The longest name a Linux file system takes is 255 bytes; the new file's
  // own name (if any) must not push past it.
  for (const NewOutputCase& made : kNewOutputs) {
    for (const std::size_t length : {243u, 250u, 255u}) {
      SCOPED_TRACE(made.what);
      SCOPED_TRACE(length);
      HostFolder folder;
      folder.writeFile("IN.TXT", "x");
      const std::string name = std::string(length - 4, 'n') + ".DIF";
      // Made, then replaced.
      for (const char* bytes : {"first", "second"}) {
        PathFolders folders(folder.root() / "IN.TXT", folder.root() / name, made.kind);
        writeOutput(folders, bytes);
        EXPECT_EQ(folder.readFile(name), bytes);
      }
      EXPECT_EQ(folder.namesIn(), (std::vector<std::string>{"IN.TXT", name}));
    }
  }
}

// The output's folder is cut from its path's text, whatever its length: a
// short one, and one past the room kept for usual folders (255 bytes and
// more), each named as a relative path, from the root, and as a bare name.
TEST(PathFolders, OutputsInFoldersOfAnyPathLength) {
  for (const NewOutputCase& made : kNewOutputs) {
    for (const std::size_t depth : {1u, 5u, 6u, 12u}) {
      SCOPED_TRACE(made.what);
      SCOPED_TRACE(depth);
      HostFolder folder;
      folder.writeFile("IN.TXT", "x");
      // Folders of 50 bytes each: 255 bytes of folder path from 6 on.
      std::string sub;
      for (std::size_t i = 0; i < depth; ++i) {
        sub += (i ? "/" : "") + std::string(50, static_cast<char>('a' + i));
      }
      const std::string output = sub + "/OUT.DIF";
      std::filesystem::create_directories(folder.root() / sub);
      for (const std::string& named : {(folder.root() / output).native(), output}) {
        SCOPED_TRACE(named.size());
        ChildStart start;
        start.folder = folder.root();
        start.function = [&] {
          PathFolders folders(folder.root() / "IN.TXT", named, made.kind);
          writeOutput(folders, named);
          return 0;
        };
        EXPECT_EQ(runChild(start).status, 0);
        EXPECT_EQ(folder.readFile(output), named);
        EXPECT_EQ(folder.namesIn(sub), (std::vector<std::string>{"OUT.DIF"}));
      }
    }
  }
}

TEST(PathFolders, HostRefusalsCarryTheHostsReasonAndThePath) {
  HostFolder folder;
  folder.writeFile("IN.TXT", "x");
  folder.writeFile("sub/F", "x");
  const struct {
    const char* what;
    std::string input;
    std::string output;
    std::string_view open;
    int hostError;
    bool concernsOutput;
  } cases[] = {
      {"a folder as the output", "IN.TXT", "sub", kOutputName, EISDIR, true},
      {"a folder as the input", "sub", "OUT", kInputName, EISDIR, false},
      {"no such input", "NOPE.TXT", "OUT", kInputName, ENOENT, false},
      {"the output in no folder", "IN.TXT", "nowhere/OUT", kOutputName, ENOENT, true},
      {"the output under a file", "IN.TXT", "sub/F/OUT", kOutputName, ENOTDIR, true},
      {"a name too long", "IN.TXT", std::string(256, 'n'), kOutputName, ENAMETOOLONG, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path input = folder.root() / c.input;
    const std::filesystem::path output = folder.root() / c.output;
    PathFolders folders(input, output);
    EXPECT_FALSE(folders.lastHostFailure());
    try {
      folders.openFile(kNoDrive, c.open, OpenMode::Replace);
      ADD_FAILURE() << "opened";
    } catch (const Error& error) {
      EXPECT_EQ(error.hostError(), c.hostError);
    }
    const std::optional<HostFailure> failure = folders.lastHostFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->hostError, c.hostError);
    EXPECT_EQ(failure->path, c.concernsOutput ? output : input);
  }
  // A write that meets a full device.
  {
    PathFolders folders(folder.root() / "IN.TXT", "/dev/full");
    try {
      auto file = folders.openFile(kNoDrive, kOutputName, OpenMode::Replace);
      file->writeAt(0, std::string(128, 'x'));
      file->close();
      ADD_FAILURE() << "written";
    } catch (const Error& error) {
      EXPECT_EQ(error.code(), ErrorCode::DiskFull);
      EXPECT_EQ(error.hostError(), ENOSPC);
    }
    ASSERT_TRUE(folders.lastHostFailure());
    EXPECT_EQ(folders.lastHostFailure()->path, "/dev/full");
  }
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

// Paths of files not there are one file when they are one path by their
// parts, as std::filesystem::path compares them: runs of slashes are one
// slash, and nothing else is taken as the same (no "." or ".." folded, a
// trailing slash kept). Compared on the texts, with nothing split.
TEST(PathFolders, FilesNotThereAreOneFileWhenTheirPathsAreOnePath) {
  HostFolder folder;
  const std::string root = folder.root().native();
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"NEW.TXT", "NEW.TXT", true},
      {"sub//NEW.TXT", "sub/NEW.TXT", true},
      {"sub///NEW.TXT", "sub//NEW.TXT", true},
      {"/sub/NEW.TXT", "//sub/NEW.TXT", true},
      {"NEW.TXT", "new.txt", false},
      {"NEW.TXT", "NEW.TXTX", false},
      {"NEW.TXT", "NEW.TX", false},
      {"./NEW.TXT", "NEW.TXT", false},
      {"sub/NEW.TXT/", "sub/NEW.TXT", false},
      {"sub/../NEW.TXT", "NEW.TXT", false},
      {"subNEW.TXT", "sub/NEW.TXT", false},
      {"sub/", "sub//", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a + " | " + c.b);
    const std::string a = root + "/nowhere/" + c.a;
    const std::string b = root + "/nowhere/" + c.b;
    EXPECT_EQ(std::filesystem::path(a) == std::filesystem::path(b), c.same);
    EXPECT_EQ(sameHostFile(a, b), c.same);
    EXPECT_EQ(sameHostFile(b, a), c.same);
  }
}

// The listing opens the input for the open that follows; an input it
// cannot open is still listed while it is there, and its open then fails
// with the host's reason.
TEST(PathFolders, TheListingHoldsTheInputWhileItIsThere) {
  HostFolder folder;
  folder.writeFile("IN.TXT", "the input");
  folder.writeFile("sub/IN.TXT", "x");
  const struct {
    const char* what;
    std::string input;
    bool listed;
    int hostError;  // of the open that follows, or 0 when it opens
  } cases[] = {
      {"a file", "IN.TXT", true, 0},
      {"a folder", "sub", true, EISDIR},
      {"not there", "NOPE.TXT", false, ENOENT},
      {"in no folder", "nowhere/IN.TXT", false, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PathFolders folders(folder.root() / c.input, folder.root() / "OUT");
    EXPECT_EQ(folders.fileNames(kNoDrive).size(), c.listed ? 1u : 0u);
    // Listed again (as the open of the output does) without losing it.
    EXPECT_EQ(folders.fileNames(kNoDrive).size(), c.listed ? 1u : 0u);
    try {
      auto input = folders.openFile(kNoDrive, kInputName, OpenMode::Read);
      std::array<char, 128> block{};
      EXPECT_EQ(std::string(block.data(), input->readAt(0, block)), "the input");
      EXPECT_EQ(c.hostError, 0);
    } catch (const Error& error) {
      EXPECT_EQ(error.code(), ErrorCode::FileNotFound);
      EXPECT_EQ(error.hostError(), c.hostError);
    }
  }
}

// A file read to the end as it is when it is read: the size it had at its
// open only spares the read that would return nothing.
TEST(PathFolders, AnInputThatGrowsOrShrinksIsReadAsItIsNow) {
  HostFolder folder;
  const std::string content = patterned(3000);
  for (const std::size_t now : {std::size_t{200}, std::size_t{3000}, std::size_t{70000}}) {
    SCOPED_TRACE(now);
    folder.writeFile("IN.TXT", content);
    PathFolders folders(folder.root() / "IN.TXT", folder.root() / "OUT");
    auto input = folders.openFile(kNoDrive, kInputName, OpenMode::Read);
    const std::string changed = patterned(now);
    folder.writeFile("IN.TXT", changed);
    EXPECT_EQ(readAll(*input, 4096), changed);
  }
}

// Limits this process (a child) to the address space it has now and
// `more` bytes besides: a run that keeps what it reads fails to allocate.
// Under ASan nothing is limited: the run is still checked, its memory not.
void limitAddressSpace(std::size_t more) {
  if (underAddressSanitizer()) return;
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  const auto bytes =
      static_cast<rlim_t>(pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + more);
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_AS, &limit);
}

constexpr std::size_t kMegabyte = 1024 * 1024;

TEST(PathFolders, AStreamInputIsReadAtBoundedMemory) {
  // 200 MB through a pipe as standard input, read as the file services
  // read (a 64 KB read ahead from a block boundary, always forward), by a
  // child that may grow by 16 MB.
  constexpr std::size_t kInput = 200 * kMegabyte;
  ChildStart start;
  start.timeout = std::chrono::seconds(60);
  start.function = [] {
    int fds[2];
    if (::pipe(fds) != 0) return 90;
    const pid_t writer = ::fork();
    if (writer == 0) {
      ::close(fds[0]);
      const std::string chunk = patterned(kMegabyte);
      for (std::size_t sent = 0; sent < kInput; sent += chunk.size()) {
        for (std::size_t done = 0; done < chunk.size();) {
          const ssize_t put = ::write(fds[1], chunk.data() + done, chunk.size() - done);
          if (put <= 0) ::_exit(1);
          done += std::size_t(put);
        }
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
    limitAddressSpace(16 * kMegabyte);
    PathFolders folders(std::string(kStandardStream), "unused");
    auto file = folders.openFile(kNoDrive, kInputName, OpenMode::Read);
    const std::string expected = patterned(kMegabyte);
    std::vector<char> window(64 * 1024);
    std::uint64_t offset = 0;
    for (;;) {
      const std::size_t got = file->readAt(offset, window);
      // Every byte where it belongs: the pattern repeats every megabyte.
      for (std::size_t i = 0; i < got; i += 4093) {
        if (window[i] != expected[(offset + i) % kMegabyte]) return 91;
      }
      offset += got;
      if (got < window.size()) break;
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    std::printf("%llu\n", static_cast<unsigned long long>(offset));
    return 0;
  };
  const ChildRun run = runChild(start);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::to_string(kInput) + "\n");
}

TEST(PathFolders, AnEndlessInputOfZerosRunsAtConstantMemoryUntilASignal) {
  // Lines read through the file services from /dev/zero, which skip the
  // zeros and never find a line: it reads until SIGTERM, with 16 MB to grow
  // in, at some hundreds of megabytes a second.
  ChildStart start;
  start.timeout = std::chrono::seconds(30);
  start.function = [] {
    limitAddressSpace(16 * kMegabyte);
    SignalHandlers handlers;
    PathFolders folders("/dev/zero", "unused");
    Files files(folders);
    files.openFile(1, kInputName, FileMode::Input);
    std::printf("reading\n");
    std::fflush(stdout);
    try {
      for (;;) files.readLine(1);
    } catch (const Interrupted& interrupted) {
      return 128 + interrupted.signal;
    }
  };
  // Half a second of reading (50 polls of 10 ms) once it has begun.
  int polls = 0;
  start.signalWhen = [&polls](const ChildRun& sofar) {
    return sofar.out == "reading\n" && ++polls > 50;
  };
  start.signal = SIGTERM;
  const ChildRun run = runChild(start);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
}

// A FIFO in a fresh folder.
std::filesystem::path fifoIn(const HostFolder& folder) {
  const std::filesystem::path fifo = folder.root() / "fifo";
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  return fifo;
}

TEST(PathFolders, AFifoWhoseWriterComesLateIsReadWholeAcrossTwoOpens) {
  // The writer opens the FIFO only after the input has been opened, closed
  // (as a check that it exists does) and opened again; its bytes are not
  // lost between the two opens, and neither open waits for it.
  HostFolder folder;
  const std::filesystem::path fifo = fifoIn(folder);
  const std::string content = patterned(300 * 1000);
  ChildStart start;
  start.timeout = std::chrono::seconds(20);
  start.function = [&] {
    PathFolders folders(fifo, folder.root() / "OUT");
    folders.openFile(kNoDrive, kInputName, OpenMode::Read)->close();
    auto file = folders.openFile(kNoDrive, kInputName, OpenMode::Read);
    const pid_t writer = ::fork();
    if (writer == 0) {
      ::usleep(300 * 1000);
      const int fd = ::open(fifo.c_str(), O_WRONLY);
      for (std::size_t done = 0; fd >= 0 && done < content.size();) {
        const ssize_t put = ::write(fd, content.data() + done, content.size() - done);
        if (put <= 0) ::_exit(1);
        done += std::size_t(put);
      }
      ::_exit(fd >= 0 ? 0 : 1);
    }
    const std::string bytes = readAll(*file, 64 * 1024);
    int status = 0;
    ::waitpid(writer, &status, 0);
    return bytes == content && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
  };
  const ChildRun run = runChild(start);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST(PathFolders, AWaitForAFifosWriterEndsOnATerminatingSignal) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    HostFolder folder;
    const std::filesystem::path fifo = fifoIn(folder);
    ChildStart start;
    start.timeout = std::chrono::seconds(10);
    start.function = [&] {
      SignalHandlers handlers;
      PathFolders folders(fifo, folder.root() / "OUT");
      auto file = folders.openFile(kNoDrive, kInputName, OpenMode::Read);
      std::printf("opened\n");
      std::fflush(stdout);
      try {
        readAll(*file, 64 * 1024);
      } catch (const Interrupted& interrupted) {
        return 128 + interrupted.signal;
      }
      return 1;
    };
    start.signalWhen = [](const ChildRun& sofar) { return sofar.out == "opened\n"; };
    start.signal = signal;
    const ChildRun run = runChild(start);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 128 + signal);
  }
}

}  // namespace
}  // namespace runtime::platform
