// Host paths as the two files of a command-line run. Each case runs on the
// real host and in memory alike (paths_under_test.h); what only a process
// shows (memory bounds, FIFOs and the signals that end their waits) runs on
// the real host, in a child.
#include "runtime/scripted/path_folders.h"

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
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/platform/posix/posix_signals.h"
#include "runtime/scripted/call_files.h"
#include "runtime/testing/child_process.h"
#include "runtime/testing/memory_paths.h"
#include "runtime/testing/paths_under_test.h"

namespace runtime {
namespace {

using platform::HostFile;
using platform::kNoDrive;
using platform::OpenMode;
using runtime::testing::ChildRun;
using runtime::testing::ChildStart;
using runtime::testing::HostFolder;
using runtime::testing::MemoryPaths;
using runtime::testing::PathsUnderTest;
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

// Writes `bytes` as the output of folders and commits it.
void writeOutput(PathFolders& folders, std::string_view bytes) {
  auto file = folders.openFile(kNoDrive, kJobOutput, OpenMode::Replace);
  file->writeAt(0, std::span<const char>(bytes.data(), bytes.size()));
  file->close();
  folders.commit();
}

// The error an operation raises, or nothing.
template <typename Step>
std::optional<Error> errorOf(Step step) {
  try {
    step();
  } catch (const Error& error) {
    return error;
  }
  return std::nullopt;
}

TEST(PathFolders, OutputRecordsReachTheFileWholeOnlyWhenCommitted) {
  for (const auto& paths : PathsUnderTest::both()) {
    SCOPED_TRACE(paths->name());
    paths->writeFile("data/in put.txt", "x");
    paths->writeFile("data/OUT.DIF", "an older output");
    const std::string content = patterned(200 * 1024 + 77);
    PathFolders folders(paths->host(), paths->path("data/in put.txt"), paths->path("data/OUT.DIF"));
    auto file = folders.openFile(kNoDrive, kJobOutput, OpenMode::Replace);
    // Record-sized writes, many of them, before the close.
    for (std::size_t at = 0; at < content.size(); at += 128) {
      const std::size_t size = std::min<std::size_t>(128, content.size() - at);
      file->writeAt(at, std::span<const char>(content.data() + at, size));
    }
    file->close();
    // Until it is committed the old output stands, and the new one has no
    // name beside it.
    EXPECT_EQ(paths->read("data/OUT.DIF"), "an older output");
    EXPECT_EQ(paths->namesIn("data"), (std::vector<std::string>{"OUT.DIF", "in put.txt"}));
    folders.commit();
    EXPECT_EQ(paths->read("data/OUT.DIF"), content);
    EXPECT_EQ(paths->namesIn("data"), (std::vector<std::string>{"OUT.DIF", "in put.txt"}));
  }
}

TEST(PathFolders, AnOutputDiscardedOrNeverCommittedLeavesNothing) {
  for (const auto& paths : PathsUnderTest::both()) {
    SCOPED_TRACE(paths->name());
    paths->writeFile("IN.TXT", "x");
    {
      PathFolders folders(paths->host(), paths->path("IN.TXT"), paths->path("OUT.DIF"));
      auto file = folders.openFile(kNoDrive, kJobOutput, OpenMode::Replace);
      const std::string record(128, 'r');
      file->writeAt(0, record);
      file->writeAt(128, record);
      // A record the disk refused is cut back.
      file->cutTo(128);
      file->close();
    }
    EXPECT_EQ(paths->namesIn(), std::vector<std::string>{"IN.TXT"});
    {
      PathFolders folders(paths->host(), paths->path("IN.TXT"), paths->path("OUT.DIF"));
      folders.openFile(kNoDrive, kJobOutput, OpenMode::Replace)->writeAt(0, std::string(9, 'd'));
      folders.discard();
      EXPECT_TRUE(folders.outputFile().empty());
      folders.commit();
    }
    EXPECT_EQ(paths->namesIn(), std::vector<std::string>{"IN.TXT"});

    PathFolders folders(paths->host(), paths->path("IN.TXT"), paths->path("OUT.DIF"));
    auto file = folders.openFile(kNoDrive, kJobOutput, OpenMode::Replace);
    file->writeAt(0, std::string(300, 'a'));
    file->cutTo(128);
    file->close();
    folders.commit();
    EXPECT_EQ(paths->read("OUT.DIF"), std::string(128, 'a'));
  }
}

// On a file system without unnamed files the new output has a hidden name
// until its commit, and none once it is committed or discarded.
TEST(PathFolders, AnOutputWithAHiddenNameLeavesNoNameBehind) {
  MemoryPaths host;
  host.writeFile("IN.TXT", "x");
  host.noUnnamedFiles(".");
  {
    PathFolders folders(host, "IN.TXT", "OUT.DIF");
    folders.openFile(kNoDrive, kJobOutput, OpenMode::Replace)->writeAt(0, std::string(9, 'd'));
    EXPECT_EQ(host.namesIn(), (std::vector<std::string>{".tv1", "IN.TXT"}));
  }
  EXPECT_EQ(host.namesIn(), std::vector<std::string>{"IN.TXT"});
  PathFolders folders(host, "IN.TXT", "OUT.DIF");
  writeOutput(folders, "new");
  EXPECT_EQ(host.namesIn(), (std::vector<std::string>{"IN.TXT", "OUT.DIF"}));
  EXPECT_EQ(host.newFilesMade(), 0);
}

TEST(PathFolders, AReplacedOutputKeepsItsMode) {
  for (const auto& paths : PathsUnderTest::both()) {
    for (const std::uint32_t mode : {0640u, 0600u, 0755u, 0444u}) {
      SCOPED_TRACE(paths->name());
      SCOPED_TRACE(mode);
      paths->writeFile("IN.TXT", "x");
      paths->writeFile("OUT.DIF", "old", mode);
      PathFolders folders(paths->host(), paths->path("IN.TXT"), paths->path("OUT.DIF"));
      writeOutput(folders, "new");
      EXPECT_EQ(paths->read("OUT.DIF"), "new");
      EXPECT_EQ(paths->modeOf("OUT.DIF"), mode);
    }
  }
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
  for (const auto& c : cases) {
    for (const auto& paths : PathsUnderTest::both()) {
      SCOPED_TRACE(paths->name());
      SCOPED_TRACE(c.what);
      paths->writeFile("IN.TXT", "x");
      paths->makeFolder("out");
      paths->makeFolder("real");
      if (c.targetExists) paths->writeFile(c.target, "old", 0640);
      for (const auto& [link, holds] : c.links) paths->makeLink(link, holds);
      PathFolders folders(paths->host(), paths->path("IN.TXT"), paths->path(c.output));
      folders.openFile(kNoDrive, kJobOutput, OpenMode::Replace)->writeAt(0, std::string("new"));
      // The file it commits, known before the commit.
      EXPECT_EQ(paths->host().resolved(folders.outputFile()),
                paths->resolvedRoot() + "/" + c.target);
      folders.commit();
      EXPECT_EQ(paths->read(c.target), "new");
      // Every link is still the link it was.
      for (const auto& [link, holds] : c.links) EXPECT_TRUE(paths->isLink(link)) << link;
      if (c.targetExists) {
        EXPECT_EQ(paths->modeOf(c.target), 0640u);
      }
      // Nothing left beside the link or the file.
      EXPECT_EQ(paths->namesIn("real").size(), 1u);
      EXPECT_EQ(paths->namesIn("out").size(), c.links.size());
    }
  }
}

TEST(PathFolders, TheInputIsNeverReplacedAlsoThroughALink) {
  const struct {
    const char* what;
    std::string input;
    std::string output;
  } cases[] = {
      {"the output a link to the input", "data/Q.TXT", "Q.DIF"},
      {"the input a link to the output", "data/L.TXT", "data/Q.TXT"},
      {"both links", "data/L.TXT", "Q.DIF"},
  };
  for (const auto& paths : PathsUnderTest::both()) {
    paths->writeFile("data/Q.TXT", "the input");
    paths->makeLink("Q.DIF", "data/Q.TXT");
    paths->makeLink("data/L.TXT", "Q.TXT");
    for (const auto& c : cases) {
      for (const bool inputFirst : {false, true}) {
        SCOPED_TRACE(paths->name());
        SCOPED_TRACE(c.what);
        SCOPED_TRACE(inputFirst ? "the input opened first" : "the output opened first");
        EXPECT_TRUE(sameHostFile(paths->host(), paths->path(c.input), paths->path(c.output)));
        PathFolders folders(paths->host(), paths->path(c.input), paths->path(c.output));
        std::unique_ptr<HostFile> input;
        if (inputFirst) input = folders.openFile(kNoDrive, kJobInput, OpenMode::Read);
        std::optional<std::string> refused;
        try {
          folders.openFile(kNoDrive, kJobOutput, OpenMode::Replace);
        } catch (const InputAsOutput& thrown) {
          refused = thrown.input;
        }
        EXPECT_EQ(refused, paths->path(c.input));
        folders.commit();
        EXPECT_EQ(paths->read("data/Q.TXT"), "the input");
        EXPECT_TRUE(paths->isLink("Q.DIF"));
      }
    }
  }
}

TEST(PathFolders, HostRefusalsCarryTheHostsReasonAndThePath) {
  const struct {
    const char* what;
    std::string input;
    std::string output;
    std::string_view open;
    ErrorCode code;
    int hostError;
    bool concernsOutput;
  } cases[] = {
      {"a folder as the output", "IN.TXT", "sub", kJobOutput, ErrorCode::DiskMediaError, EISDIR,
       true},
      {"a folder as the input", "sub", "OUT", kJobInput, ErrorCode::FileNotFound, EISDIR, false},
      {"no such input", "NOPE.TXT", "OUT", kJobInput, ErrorCode::FileNotFound, ENOENT, false},
      {"an input in no folder", "nowhere/IN.TXT", "OUT", kJobInput, ErrorCode::FileNotFound, ENOENT,
       false},
      {"an input under a file", "sub/F/IN", "OUT", kJobInput, ErrorCode::FileNotFound, ENOTDIR,
       false},
      {"the output in no folder", "IN.TXT", "nowhere/OUT", kJobOutput, ErrorCode::PathNotFound,
       ENOENT, true},
      {"the output under a file", "IN.TXT", "sub/F/OUT", kJobOutput, ErrorCode::PathNotFound,
       ENOTDIR, true},
      {"a loop of links as the output", "IN.TXT", "loop1", kJobOutput, ErrorCode::DiskMediaError,
       ELOOP, true},
  };
  for (const auto& paths : PathsUnderTest::both()) {
    paths->writeFile("IN.TXT", "x");
    paths->writeFile("sub/F", "x");
    paths->makeLink("loop1", "loop2");
    paths->makeLink("loop2", "loop1");
    for (const auto& c : cases) {
      SCOPED_TRACE(paths->name());
      SCOPED_TRACE(c.what);
      PathFolders folders(paths->host(), paths->path(c.input), paths->path(c.output));
      EXPECT_FALSE(folders.lastHostFailure());
      const std::optional<Error> refused =
          errorOf([&] { folders.openFile(kNoDrive, c.open, OpenMode::Replace); });
      ASSERT_TRUE(refused);
      EXPECT_EQ(refused->code(), c.code);
      EXPECT_EQ(refused->hostError(), c.hostError);
      const std::optional<HostFailure> failure = folders.lastHostFailure();
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->hostError, c.hostError);
      EXPECT_EQ(failure->path, paths->path(c.concernsOutput ? c.output : c.input));
    }
  }
  // Met in writing, in committing, and at a full device.
  MemoryPaths host;
  host.writeFile("IN.TXT", "x");
  host.makeFolder("full");
  host.refuse(MemoryPaths::Step::Write, "full", ENOSPC);
  host.refuse(MemoryPaths::Step::Commit, "OUT", EDQUOT);
  for (const std::string output : {"full/OUT", "OUT"}) {
    SCOPED_TRACE(output);
    PathFolders folders(host, "IN.TXT", output);
    const std::optional<Error> refused = errorOf([&] { writeOutput(folders, "x"); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), ErrorCode::DiskFull);
    ASSERT_TRUE(folders.lastHostFailure());
    EXPECT_EQ(folders.lastHostFailure()->path, output);
  }
  PathFolders full(platform::hostPaths(), "IN.TXT", "/dev/full");
  const std::optional<Error> refused = errorOf([&] {
    auto file = full.openFile(kNoDrive, kJobOutput, OpenMode::Replace);
    file->writeAt(0, std::string(128, 'x'));
  });
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->hostError(), ENOSPC);
  ASSERT_TRUE(full.lastHostFailure());
  EXPECT_EQ(full.lastHostFailure()->path, "/dev/full");
  EXPECT_EQ(host.newFilesMade(), 0);
}

TEST(PathFolders, InputReadAtAnyOffsetAndInAnyChunk) {
  const std::string content = patterned(150 * 1024 + 5);
  for (const auto& paths : PathsUnderTest::both()) {
    SCOPED_TRACE(paths->name());
    paths->writeFile("QUOTES.TXT", content);
    PathFolders folders(paths->host(), paths->path("QUOTES.TXT"), paths->path("OUT"));
    EXPECT_EQ(folders.fileNames(kNoDrive), std::vector<std::string>{"INPUT"});
    auto file = folders.openFile(kNoDrive, kJobInput, OpenMode::Read);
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
}

// Whether two paths name one file: by identity where both are there (also
// through links and other spellings), else by their names.
TEST(PathFolders, TwoPathsAreOneFileByIdentityOrElseByTheirNames) {
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"sub/IN.TXT", "sub/../sub/IN.TXT", true}, {"sub/IN.TXT", "sub/L.TXT", true},
      {"sub/IN.TXT", "sub/OUT.TXT", false},      {"sub/NEW.TXT", "sub/NEW.TXT", true},
      {"sub//NEW.TXT", "sub/NEW.TXT", true},     {"sub/NEW.TXT", "sub/OLD.TXT", false},
      {"./sub/NEW.TXT", "sub/NEW.TXT", false},
  };
  for (const auto& paths : PathsUnderTest::both()) {
    paths->writeFile("sub/IN.TXT", "x");
    paths->writeFile("sub/OUT.TXT", "x");
    paths->makeLink("sub/L.TXT", "IN.TXT");
    for (const auto& c : cases) {
      SCOPED_TRACE(paths->name());
      SCOPED_TRACE(c.a + " | " + c.b);
      EXPECT_EQ(sameHostFile(paths->host(), paths->path(c.a), paths->path(c.b)), c.same);
      EXPECT_EQ(sameHostFile(paths->host(), paths->path(c.b), paths->path(c.a)), c.same);
      // Against one path looked up once, the same answers.
      EXPECT_EQ(SameHostFile(paths->host(), paths->path(c.b))(paths->path(c.a)), c.same);
    }
    EXPECT_FALSE(sameHostFile(paths->host(), "-", "-"));
    EXPECT_FALSE(SameHostFile(paths->host(), "-")("-"));
  }
}

// The listing opens the input for the open that follows; an input it
// cannot open is still listed while it is there, and its open then fails
// with the host's reason.
// The listing always lists INPUT: it holds the input open for the open that
// follows, or the host's refusal, which that open raises with the host's
// reason (a missing input too, whose reason then reaches the user).
TEST(PathFolders, TheListingHoldsTheInputOrItsRefusal) {
  const struct {
    const char* what;
    std::string input;
    int hostError;  // of the open that follows, or 0 when it opens
  } cases[] = {
      {"a file", "IN.TXT", 0},
      {"a folder", "sub", EISDIR},
      {"not there", "NOPE.TXT", ENOENT},
      {"in no folder", "nowhere/IN.TXT", ENOENT},
  };
  for (const auto& paths : PathsUnderTest::both()) {
    paths->writeFile("IN.TXT", "the input");
    paths->writeFile("sub/IN.TXT", "x");
    for (const auto& c : cases) {
      SCOPED_TRACE(paths->name());
      SCOPED_TRACE(c.what);
      PathFolders folders(paths->host(), paths->path(c.input), paths->path("OUT"));
      EXPECT_EQ(folders.fileNames(kNoDrive), std::vector<std::string>{std::string(kJobInput)});
      // Listed again (as the open of the output does) without losing it.
      EXPECT_EQ(folders.fileNames(kNoDrive), std::vector<std::string>{std::string(kJobInput)});
      EXPECT_EQ(folders.anyFileThere(), c.hostError == 0);
      std::unique_ptr<HostFile> input;
      const std::optional<Error> refused =
          errorOf([&] { input = folders.openFile(kNoDrive, kJobInput, OpenMode::Read); });
      if (c.hostError == 0) {
        ASSERT_FALSE(refused);
        std::array<char, 128> block{};
        EXPECT_EQ(std::string(block.data(), input->readAt(0, block)), "the input");
      } else {
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code(), ErrorCode::FileNotFound);
        EXPECT_EQ(refused->hostError(), c.hostError);
      }
    }
  }
}

// A file read to the end as it is when it is read: the size it had at its
// open only spares the read that would return nothing.
TEST(PathFolders, AnInputThatGrowsOrShrinksIsReadAsItIsNow) {
  const std::string content = patterned(3000);
  for (const auto& paths : PathsUnderTest::both()) {
    for (const std::size_t now : {std::size_t{200}, std::size_t{3000}, std::size_t{70000}}) {
      SCOPED_TRACE(paths->name());
      SCOPED_TRACE(now);
      paths->writeFile("IN.TXT", content);
      PathFolders folders(paths->host(), paths->path("IN.TXT"), paths->path("OUT"));
      auto input = folders.openFile(kNoDrive, kJobInput, OpenMode::Read);
      const std::string changed = patterned(now);
      paths->writeFile("IN.TXT", changed);
      EXPECT_EQ(readAll(*input, 4096), changed);
    }
  }
}

// On a worker a job opens no stream: its input or standard output would be
// read or written before the jobs before it. Nothing is opened, and on the
// calling thread the same job reads and writes them. An output that is a
// stream is not looked up on a worker: its commit finds it.
TEST(PathFolders, AJobOnAWorkerOpensNoStream) {
  const struct {
    const char* what;
    std::string input;
    std::string output;
    std::string_view open;
  } cases[] = {
      {"standard input", "-", "OUT", kJobInput},
      {"a FIFO to read", "fifo", "OUT", kJobInput},
      {"standard output", "IN.TXT", "-", kJobOutput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryPaths host;
    host.writeFile("IN.TXT", "x");
    host.makeStream("fifo", "fifo bytes");
    host.standardInputBytes = "typed";
    {
      PathFolders onWorker(host, c.input, c.output, true);
      EXPECT_THROW(onWorker.openFile(kNoDrive, c.open, OpenMode::Replace), StreamOnWorker);
      if (c.input == "fifo") {
        EXPECT_THROW(onWorker.fileNames(kNoDrive), StreamOnWorker);
      }
      EXPECT_FALSE(onWorker.anyFileThere());
    }
    PathFolders here(host, c.input, c.output);
    auto file = here.openFile(kNoDrive, c.open, OpenMode::Replace);
    if (c.open == kJobInput) {
      EXPECT_EQ(readAll(*file, 64), c.input == "-" ? "typed" : "fifo bytes");
    } else {
      file->writeAt(0, std::string("out"));
      EXPECT_EQ(host.written(c.output), "out");
    }
  }
}

// An output made on a worker is committed where its name is free or an
// ordinary file other than the input, as on the calling thread (a replaced
// file's mode kept); any other name is left as it was, for the job to run
// again on the calling thread. A job that failed asks the same of its name.
TEST(PathFolders, AnOutputMadeOnAWorkerIsCommittedOnlyWhereItsNameIsFreeOrOrdinary) {
  const struct {
    const char* what;
    std::string output;
    bool stands;
  } cases[] = {
      {"a new output", "NEW.DIF", true},
      {"an ordinary file", "OLD.DIF", true},
      {"a link to a file", "LINK.DIF", false},
      {"a link to no file", "DANGLING.DIF", false},
      {"a folder", "sub", false},
      {"the input under another path", "l/IN.TXT", false},
      {"a name too long", std::string(300, 'n'), false},
  };
  for (const auto& paths : PathsUnderTest::both()) {
    paths->writeFile("IN.TXT", "the input");
    paths->writeFile("OLD.DIF", "old", 0640);
    paths->writeFile("T.DIF", "the link's");
    paths->makeLink("LINK.DIF", "T.DIF");
    paths->makeLink("DANGLING.DIF", "NONE.DIF");
    paths->makeLink("l", ".");
    paths->makeFolder("sub");
    for (const auto& c : cases) {
      SCOPED_TRACE(paths->name());
      SCOPED_TRACE(c.what);
      const std::vector<std::string> names = paths->namesIn();
      {
        PathFolders onWorker(paths->host(), paths->path("IN.TXT"), paths->path(c.output), true);
        onWorker.openFile(kNoDrive, kJobInput, OpenMode::Read);
        onWorker.openFile(kNoDrive, kJobOutput, OpenMode::Replace)->writeAt(0, std::string("new"));
        EXPECT_EQ(onWorker.outputStands(), c.stands);
        EXPECT_EQ(onWorker.commit(), c.stands);
      }
      if (c.stands) {
        EXPECT_EQ(paths->read(c.output), "new");
        if (c.output == "OLD.DIF") {
          EXPECT_EQ(paths->modeOf(c.output), 0640u);
        }
      } else {
        EXPECT_EQ(paths->namesIn(), names);
        EXPECT_EQ(paths->read("IN.TXT"), "the input");
        EXPECT_EQ(paths->read("T.DIF"), "the link's");
      }
    }
  }
  // A stream as the output: not written on a worker.
  MemoryPaths host;
  host.writeFile("IN.TXT", "x");
  host.makeStream("device");
  PathFolders onWorker(host, "IN.TXT", "device", true);
  onWorker.openFile(kNoDrive, kJobOutput, OpenMode::Replace)->writeAt(0, std::string("out"));
  EXPECT_FALSE(onWorker.commit());
  EXPECT_EQ(host.written("device"), "");
  EXPECT_EQ(host.namesIn(), (std::vector<std::string>{"IN.TXT", "device"}));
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
    PathFolders folders(platform::hostPaths(), std::string(kStandardStream), "unused");
    auto file = folders.openFile(kNoDrive, kJobInput, OpenMode::Read);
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
    platform::SignalHandlers handlers;
    PathFolders folders(platform::hostPaths(), "/dev/zero", "unused");
    Files files(folders);
    files.openFile(1, kJobInput, FileMode::Input);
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
    PathFolders folders(platform::hostPaths(), fifo, folder.root() / "OUT");
    folders.openFile(kNoDrive, kJobInput, OpenMode::Read)->close();
    auto file = folders.openFile(kNoDrive, kJobInput, OpenMode::Read);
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
      platform::SignalHandlers handlers;
      PathFolders folders(platform::hostPaths(), fifo, folder.root() / "OUT");
      auto file = folders.openFile(kNoDrive, kJobInput, OpenMode::Read);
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

// An output the call has written is never replaced by a later output under
// another name of the same file (as a case-insensitive mount gives, here a
// second name linked to it after it was written): refused before anything
// is made, on the calling thread and from a worker alike.
TEST(PathFolders, AnOutputTheCallWroteIsNotReplacedUnderAnotherName) {
  HostFolder folder;
  folder.writeFile("a.TXT", "first");
  folder.writeFile("b.TXT", "second");
  const std::string files[] = {(folder.root() / "a.TXT").string(),
                               (folder.root() / "b.TXT").string()};
  const std::string outputs[] = {(folder.root() / "X.DIF").string(),
                                 (folder.root() / "x.dif").string()};
  CallFiles call(platform::hostPaths(), files, outputs);
  {
    PathFolders first(platform::hostPaths(), files[0], outputs[0], false, &call);
    auto file = first.openFile(kNoDrive, kJobOutput, OpenMode::Replace);
    file->writeAt(0, std::span<const char>("X", 1));
    ASSERT_TRUE(first.commit());
  }
  std::filesystem::create_hard_link(folder.root() / "X.DIF", folder.root() / "x.dif");
  // On the calling thread: refused at the open, naming the FILE it came from.
  PathFolders second(platform::hostPaths(), files[1], outputs[1], false, &call);
  std::optional<std::string> refused;
  try {
    second.openFile(kNoDrive, kJobOutput, OpenMode::Replace);
  } catch (const OutputWritten& written) {
    refused = written.from;
  }
  EXPECT_EQ(refused, files[0]);
  // On a worker: made unnamed, but not committed.
  PathFolders worker(platform::hostPaths(), files[1], outputs[1], true, &call);
  auto file = worker.openFile(kNoDrive, kJobOutput, OpenMode::Replace);
  file->writeAt(0, std::span<const char>("Y", 1));
  EXPECT_FALSE(worker.commit());
  EXPECT_EQ(folder.readFile("X.DIF"), "X");
}

}  // namespace
}  // namespace runtime
