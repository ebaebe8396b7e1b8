// The in-memory host of paths answers as the real host does, where the
// scripted runs can tell: each case runs on both (paths_under_test.h). What
// only the in-memory host has (hidden names by setting, refusals, the
// commit hook) is tested on it alone.
#include "runtime/testing/memory_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/testing/paths_under_test.h"

namespace runtime::testing {
namespace {

using platform::PathFacts;
using Kind = PathFacts::Kind;

// The host's error number an operation raises, or 0.
template <typename Step>
int hostErrorOf(Step step) {
  try {
    step();
  } catch (const Error& error) {
    return error.hostError();
  }
  return 0;
}

void writeNew(platform::NewFile& made, const std::string& bytes) {
  made.file().writeAt(0, std::span<const char>(bytes.data(), bytes.size()));
  made.file().close();
}

TEST(MemoryPaths, LookupsAnswerAsOnTheRealHost) {
  // A kind, or the host's refusal.
  struct Answer {
    std::optional<Kind> kind;
    int failure = 0;
  };
  const Answer file{Kind::File};
  const Answer folder{Kind::Folder};
  const Answer link{Kind::Link};
  const struct {
    std::string path;
    Answer through;  // factsOf
    Answer own;      // ownFactsOf
    std::optional<std::string> holds;
    std::optional<std::string> resolved;  // from the test's folder
  } cases[] = {
      {"a/Q.TXT", file, file, std::nullopt, "/a/Q.TXT"},
      {"a/sub", folder, folder, std::nullopt, "/a/sub"},
      {"l", folder, link, "a", "/a"},
      {"l/Q.TXT", file, file, std::nullopt, "/a/Q.TXT"},
      {"a/L.TXT", file, link, "Q.TXT", "/a/Q.TXT"},
      {"l/L.TXT", file, link, "Q.TXT", "/a/Q.TXT"},
      {"./l/../a/./Q.TXT", file, file, std::nullopt, "/a/Q.TXT"},
      {"dangling", {std::nullopt, ENOENT}, link, "nowhere/X", "/dangling"},
      {"missing/sub/Q",
       {std::nullopt, ENOENT},
       {std::nullopt, ENOENT},
       std::nullopt,
       "/missing/sub/Q"},
      {"a/Q.TXT/x", {std::nullopt, ENOTDIR}, {std::nullopt, ENOTDIR}, std::nullopt, "/a/Q.TXT/x"},
      {"loop1", {std::nullopt, ELOOP}, link, "loop2", std::nullopt},
  };
  for (const auto& paths : PathsUnderTest::both()) {
    SCOPED_TRACE(paths->name());
    paths->writeFile("a/Q.TXT", "x");
    paths->makeFolder("a/sub");
    paths->makeLink("l", "a");
    paths->makeLink("a/L.TXT", "Q.TXT");
    paths->makeLink("dangling", "nowhere/X");
    paths->makeLink("loop1", "loop2");
    paths->makeLink("loop2", "loop1");
    platform::HostPaths& host = paths->host();
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      const std::string path = paths->path(c.path);
      for (const auto& [facts, expected] :
           {std::pair{host.factsOf(path), c.through}, std::pair{host.ownFactsOf(path), c.own}}) {
        EXPECT_EQ(facts.failure, expected.failure);
        if (expected.kind) {
          EXPECT_EQ(facts.kind, *expected.kind);
        }
      }
      EXPECT_EQ(host.linkText(path), c.holds);
      if (c.resolved) {
        EXPECT_EQ(host.resolved(path), paths->resolvedRoot() + *c.resolved);
      }
    }
    // One file, whatever the path that names it.
    const platform::FileIdentity q = host.factsOf(paths->path("a/Q.TXT")).identity;
    EXPECT_EQ(host.factsOf(paths->path("l/L.TXT")).identity, q);
    EXPECT_EQ(host.openToRead(paths->path("a/L.TXT")).identity, q);
    EXPECT_FALSE(host.factsOf(paths->path("a/sub")).identity == q);
    EXPECT_FALSE(host.ownFactsOf(paths->path("a/L.TXT")).identity == q);
    // A file's bytes, through any path; none for what is no file.
    EXPECT_EQ(host.factsOf(paths->path("l/L.TXT")).size, 1u);
    EXPECT_EQ(host.factsOf(paths->path("a/sub")).size, 0u);
    EXPECT_EQ(host.ownFactsOf(paths->path("a/L.TXT")).size, 0u);
  }
}

TEST(MemoryPaths, OpensAndNewFilesFailAsOnTheRealHost) {
  for (const auto& paths : PathsUnderTest::both()) {
    SCOPED_TRACE(paths->name());
    paths->writeFile("a/Q.TXT", "x");
    paths->makeFolder("a/sub");
    platform::HostPaths& host = paths->host();
    const struct {
      const char* what;
      std::function<void()> step;
      int error;
    } cases[] = {
        {"a folder to read", [&] { host.openToRead(paths->path("a/sub")); }, EISDIR},
        {"no file to read", [&] { host.openToRead(paths->path("a/NOPE")); }, ENOENT},
        {"a file in no folder", [&] { host.openToRead(paths->path("nowhere/Q")); }, ENOENT},
        {"a file under a file", [&] { host.openToRead(paths->path("a/Q.TXT/Q")); }, ENOTDIR},
        {"a new file in no folder", [&] { host.makeNewFile(paths->path("nowhere")); }, ENOENT},
        {"a new file in a file", [&] { host.makeNewFile(paths->path("a/Q.TXT")); }, ENOTDIR},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      EXPECT_EQ(hostErrorOf(c.step), c.error);
    }
  }
}

// A folder lists its entries with their own kinds (a link as a link,
// whatever it leads to), "." and ".." left out; folders are made with their
// parents, and one there already is no refusal.
TEST(MemoryPaths, FoldersAreListedAndMadeAsOnTheRealHost) {
  using Listing = std::vector<platform::FolderEntry>;
  for (const auto& paths : PathsUnderTest::both()) {
    SCOPED_TRACE(paths->name());
    paths->writeFile("a/sub/deep/X.TXT", "x");
    paths->writeFile("a/Q.TXT", "q");
    paths->makeLink("a/L", "sub");
    paths->makeLink("a/F", "Q.TXT");
    paths->makeLink("a/D", "nowhere");
    paths->makeFolder("a/empty");
    platform::HostPaths& host = paths->host();
    const auto sortedListing = [&](const std::string& relative) {
      platform::FolderListing listing = host.listFolder(paths->path(relative));
      std::sort(listing.entries.begin(), listing.entries.end(),
                [](const auto& x, const auto& y) { return x.name < y.name; });
      return listing;
    };
    const struct {
      const char* folder;
      int failure;
      Listing entries;
    } listings[] = {
        {"a",
         0,
         {{"D", Kind::Link},
          {"F", Kind::Link},
          {"L", Kind::Link},
          {"Q.TXT", Kind::File},
          {"empty", Kind::Folder},
          {"sub", Kind::Folder}}},
        {"a/L", 0, {{"deep", Kind::Folder}}},
        {"a/empty", 0, {}},
        {"a/Q.TXT", ENOTDIR, {}},
        {"a/F", ENOTDIR, {}},
        {"a/D", ENOENT, {}},
        {"nowhere", ENOENT, {}},
    };
    for (const auto& c : listings) {
      SCOPED_TRACE(c.folder);
      const platform::FolderListing listing = sortedListing(c.folder);
      EXPECT_EQ(listing.failure, c.failure);
      EXPECT_EQ(listing.entries, c.entries);
    }

    const struct {
      const char* folder;
      int failure;
    } made[] = {
        {"out/1984/q1", 0},   {"out/1984", 0},        {"out/1985/", 0},   {"a/L/new", 0},
        {"a/Q.TXT", ENOTDIR}, {"a/Q.TXT/x", ENOTDIR}, {"a/F/x", ENOTDIR}, {"a/./sub/../two", 0},
    };
    // Every folder made, by its path: each one's own, and its identity.
    std::vector<platform::MadeFolder> allMade;
    for (const auto& c : made) {
      SCOPED_TRACE(c.folder);
      platform::FoldersMade folders = host.makeFolders(paths->path(c.folder));
      EXPECT_EQ(folders.failure, c.failure);
      for (platform::MadeFolder& one : folders.made) allMade.push_back(std::move(one));
    }
    std::vector<std::string> madePaths;
    for (const platform::MadeFolder& one : allMade) {
      madePaths.push_back(one.path);
      EXPECT_EQ(host.factsOf(one.path).identity, one.identity) << one.path;
    }
    EXPECT_EQ(madePaths,
              (std::vector<std::string>{paths->path("out"), paths->path("out/1984"),
                                        paths->path("out/1984/q1"), paths->path("out/1985"),
                                        paths->path("a/L/new"), paths->path("a/./sub/../two")}));
    EXPECT_EQ(paths->namesIn("out"), (std::vector<std::string>{"1984", "1985"}));
    EXPECT_EQ(paths->namesIn("out/1984"), std::vector<std::string>{"q1"});
    EXPECT_EQ(paths->namesIn("a/sub"), (std::vector<std::string>{"deep", "new"}));
    EXPECT_EQ(host.factsOf(paths->path("a/two")).kind, Kind::Folder);

    // Only an empty folder goes, and only the one that was made.
    const platform::FileIdentity out = allMade[0].identity;
    const platform::FileIdentity q1 = allMade[2].identity;
    EXPECT_FALSE(host.removeEmptyFolder(paths->path("out"), out));
    EXPECT_FALSE(host.removeEmptyFolder(paths->path("out/1984/q1"), out));
    EXPECT_TRUE(host.removeEmptyFolder(paths->path("out/1984/q1"), q1));
    EXPECT_EQ(paths->namesIn("out/1984"), std::vector<std::string>{});
    EXPECT_FALSE(host.removeEmptyFolder(paths->path("out/1984/q1"), q1));
  }
}

// A new file has no name until it is committed; its commit makes a file or
// replaces one in one step, keeping the mode the caller found or, for a
// file that came since, the mode it has; dropped uncommitted it is gone.
TEST(MemoryPaths, ANewFileIsNamedOnlyByItsCommit) {
  for (const auto& paths : PathsUnderTest::both()) {
    SCOPED_TRACE(paths->name());
    paths->makeFolder("out");
    paths->writeFile("out/OLD.DIF", "old", 0640);
    platform::HostPaths& host = paths->host();
    {
      std::unique_ptr<platform::NewFile> made = host.makeNewFile(paths->path("out"));
      writeNew(*made, "never");
      EXPECT_EQ(paths->namesIn("out"), std::vector<std::string>{"OLD.DIF"});
    }
    EXPECT_EQ(paths->namesIn("out"), std::vector<std::string>{"OLD.DIF"});

    std::unique_ptr<platform::NewFile> made = host.makeNewFile(paths->path("out"));
    writeNew(*made, "new");
    made->commit(paths->path("out/NEW.DIF"), std::nullopt);
    EXPECT_EQ(paths->read("out/NEW.DIF"), "new");

    const platform::PathFacts old = host.factsOf(paths->path("out/OLD.DIF"));
    made = host.makeNewFile(paths->path("out"));
    writeNew(*made, "replaced");
    made->commit(paths->path("out/OLD.DIF"), old);
    EXPECT_EQ(paths->read("out/OLD.DIF"), "replaced");
    EXPECT_EQ(paths->modeOf("out/OLD.DIF"), 0640u);
    EXPECT_FALSE(host.factsOf(paths->path("out/OLD.DIF")).identity == old.identity);

    made = host.makeNewFile(paths->path("out"));
    writeNew(*made, "came since");
    paths->writeFile("out/SINCE.DIF", "there", 0600);
    made->commit(paths->path("out/SINCE.DIF"), std::nullopt);
    EXPECT_EQ(paths->read("out/SINCE.DIF"), "came since");
    EXPECT_EQ(paths->modeOf("out/SINCE.DIF"), 0600u);
    EXPECT_EQ(paths->namesIn("out"), (std::vector<std::string>{"NEW.DIF", "OLD.DIF", "SINCE.DIF"}));
  }
}

// An empty file made by linkIfFree is removed again only while it is the
// file made and empty: not once bytes are in it, nor another file put in
// its place.
TEST(MemoryPaths, AnEmptyFileMadeGoesOnlyWhileItIsThatFileAndEmpty) {
  for (const auto& paths : PathsUnderTest::both()) {
    SCOPED_TRACE(paths->name());
    paths->makeFolder("out");
    platform::HostPaths& host = paths->host();
    const auto makeEmpty = [&](const std::string& name) {
      EXPECT_TRUE(host.makeNewFile(paths->path("out"))->linkIfFree(paths->path(name)));
      return host.factsOf(paths->path(name)).identity;
    };
    const platform::FileIdentity a = makeEmpty("out/a.db");
    EXPECT_FALSE(host.makeNewFile(paths->path("out"))->linkIfFree(paths->path("out/a.db")));
    EXPECT_TRUE(host.removeEmptyFile(paths->path("out/a.db"), a));
    EXPECT_FALSE(host.removeEmptyFile(paths->path("out/a.db"), a));

    const platform::FileIdentity b = makeEmpty("out/b.db");
    paths->writeFile("out/b.db", "bytes");
    EXPECT_FALSE(host.removeEmptyFile(paths->path("out/b.db"), b));
    const platform::FileIdentity c = makeEmpty("out/c.db");
    EXPECT_FALSE(host.removeEmptyFile(paths->path("out/c.db"), b));
    EXPECT_FALSE(host.removeEmptyFile(paths->path("out"), c));
    EXPECT_EQ(paths->namesIn("out"), (std::vector<std::string>{"b.db", "c.db"}));
  }
}

// A folder with no unnamed files gives a new file a hidden name at once; it
// goes with the commit or the drop, and a drop removes it only while it is
// still the new file.
TEST(MemoryPaths, HiddenNamesWhereAFolderHasNoUnnamedFiles) {
  MemoryPaths host;
  host.makeFolder("out");
  host.noUnnamedFiles("out");
  {
    std::unique_ptr<platform::NewFile> made = host.makeNewFile("out");
    writeNew(*made, "x");
    EXPECT_EQ(host.namesIn("out"), std::vector<std::string>{".tv1"});
    EXPECT_EQ(host.newFilesMade(), 1);
  }
  EXPECT_TRUE(host.namesIn("out").empty());
  EXPECT_EQ(host.newFilesMade(), 0);

  std::unique_ptr<platform::NewFile> made = host.makeNewFile("out");
  made->commit("out/Q.DIF", std::nullopt);
  EXPECT_EQ(host.namesIn("out"), std::vector<std::string>{"Q.DIF"});

  // Someone else's file under the hidden name by the time of the drop.
  made = host.makeNewFile("out");
  host.remove("out/.tv3");
  host.writeFile("out/.tv3", "not ours");
  made.reset();
  EXPECT_EQ(host.read("out/.tv3"), "not ours");
}

TEST(MemoryPaths, RefusalsAndTheCommitHook) {
  MemoryPaths host;
  host.writeFile("a/Q.TXT", "x");
  host.refuse(MemoryPaths::Step::Open, "a/Q.TXT", EIO);
  host.refuse(MemoryPaths::Step::Make, "locked", EACCES);
  host.refuse(MemoryPaths::Step::Write, "full", ENOSPC);
  host.refuse(MemoryPaths::Step::Commit, "a/R.DIF", EDQUOT);
  host.makeFolder("locked");
  host.makeFolder("full");
  std::vector<std::string> named;
  host.onCommit = [&](const std::string& path) {
    named.push_back(path + (host.read(path) ? " there" : " not there"));
  };
  EXPECT_EQ(hostErrorOf([&] { host.openToRead("a/Q.TXT"); }), EIO);
  EXPECT_EQ(hostErrorOf([&] { host.makeNewFile("locked"); }), EACCES);
  EXPECT_EQ(hostErrorOf([&] { writeNew(*host.makeNewFile("full"), "x"); }), ENOSPC);
  std::unique_ptr<platform::NewFile> made = host.makeNewFile("a");
  EXPECT_EQ(hostErrorOf([&] { made->commit("a/R.DIF", std::nullopt); }), EDQUOT);
  EXPECT_EQ(host.newFilesMade(), 0);
  made = host.makeNewFile("a");
  made->commit("a/S.DIF", std::nullopt);
  EXPECT_EQ(named, std::vector<std::string>{"a/S.DIF there"});
  EXPECT_EQ(host.namesIn("a"), (std::vector<std::string>{"Q.TXT", "S.DIF"}));
}

// The in-memory host lists a folder in the order its entries were made (a
// walk that relies on the host's order shows it), and refuses listings
// and folders by setting and by mode.
TEST(MemoryPaths, FolderListingsInTheOrderMadeAndTheirRefusals) {
  MemoryPaths host;
  host.writeFile("f/b.TXT", "");
  host.makeStream("f/pipe");
  host.writeFile("f/a.TXT", "");
  host.makeFolder("f/c");
  std::vector<std::string> names;
  for (const platform::FolderEntry& entry : host.listFolder("f").entries) {
    names.push_back(entry.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"b.TXT", "pipe", "a.TXT", "c"}));
  EXPECT_EQ(host.listFolder("f").entries[1].kind, Kind::Other);

  host.refuse(MemoryPaths::Step::List, "f/c", EIO);
  host.refuse(MemoryPaths::Step::MakeFolder, "out/x", ENOSPC);
  host.makeFolder("locked");
  host.setMode("locked", 0555);
  host.makeFolder("hidden");
  host.setMode("hidden", 0311);
  EXPECT_EQ(host.listFolder("f/c").failure, EIO);
  EXPECT_EQ(host.listFolder("hidden").failure, EACCES);
  const platform::FoldersMade refused = host.makeFolders("out/x/y");
  EXPECT_EQ(refused.failure, ENOSPC);
  ASSERT_EQ(refused.made.size(), 1u);
  EXPECT_EQ(refused.made[0].path, "out");
  EXPECT_EQ(host.namesIn("out"), std::vector<std::string>{});
  EXPECT_EQ(host.makeFolders("locked/x").failure, EACCES);
}

TEST(MemoryPaths, StreamsAreReadOnceAndKeepWhatIsWritten) {
  MemoryPaths host;
  host.makeStream("fifo", "some bytes");
  host.standardInputBytes = "typed";
  const platform::OpenedInput opened = host.openToRead("fifo");
  ASSERT_TRUE(opened.stream);
  EXPECT_EQ(host.factsOf("fifo").kind, Kind::Other);
  std::string buffer(64, '\0');
  EXPECT_EQ(opened.stream->readSome(std::span<char>(buffer.data(), 4)), 4u);
  EXPECT_EQ(opened.stream->readSome(buffer), 6u);
  EXPECT_EQ(opened.stream->readSome(buffer), 0u);
  host.openToWrite("fifo")->writeAll(std::string_view("out"));
  EXPECT_EQ(host.written("fifo"), "out");
  EXPECT_EQ(host.standardInput()->readSome(buffer), 5u);
  host.standardOutput()->writeAll(std::string_view("printed"));
  EXPECT_EQ(host.written("-"), "printed");
  host.standardInputClosed = true;
  host.standardOutputClosed = true;
  EXPECT_EQ(hostErrorOf([&] { host.standardInput(); }), EBADF);
  EXPECT_EQ(hostErrorOf([&] { host.standardOutput(); }), EBADF);
}

}  // namespace
}  // namespace runtime::testing
