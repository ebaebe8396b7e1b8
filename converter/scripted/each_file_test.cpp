// Each FILE to its own output, on the in-memory host of paths: the order in
// which outputs are named, the host's refusals, and what a call leaves
// behind, with one job at a time and several at once. The whole program, with
// signals, is tested as a process in batch_test.cpp.
#include "converter/scripted/each_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "converter/scripted/batch.h"
#include "converter/scripted/request.h"
#include "runtime/testing/memory_paths.h"

namespace converter {
namespace {

using runtime::testing::MemoryPaths;

const char* const kJobCounts[] = {"--jobs=1", "--jobs=4", "--jobs=16"};

// A capture of `days` data lines, CR LF ended: 4 + days lines.
std::string capture(int days) {
  std::string bytes =
      "QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES\r\n\r\n"
      "DATE        HIGH      LOW       CLOSE     VOLUME (100S)\r\n"
      " --------  --------  --------  --------  --------\r\n";
  for (int day = 0; day < days; ++day) {
    char line[64];
    std::snprintf(line, sizeof line, "%02d/%02d/84    %2d 1/8    %2d 3/4    %2d        %6d\r\n",
                  day % 12 + 1, day % 28 + 1, 20 + day % 7, 19 + day % 5, 20 + day % 3, 1000 + day);
    bytes += line;
  }
  return bytes;
}

struct Call {
  int status = -1;
  std::vector<std::string> lines;  // each "tallyverse: ...\n"
};

// One call of the converter with these arguments on the host (each FILE to
// its output, or one table); each line it says is noted, and `atCommit` is
// asked at every commit with the lines so far.
Call runOn(
    MemoryPaths& host, const std::vector<std::string>& words,
    const std::function<void(const std::string& path, const Call& sofar)>& atCommit = nullptr) {
  Call call;
  runtime::ScriptedHost scripted("tallyverse", host,
                                 [&](std::string_view line) { call.lines.emplace_back(line); });
  if (atCommit) host.onCommit = [&](const std::string& path) { atCommit(path, call); };
  const auto read = readBatchArguments(words, "tallyverse");
  const BatchRequest& request = std::get<BatchRequest>(read);
  call.status = runRequest(scripted, request);
  host.onCommit = nullptr;
  return call;
}

std::string fileName(int f) {
  char name[16];
  std::snprintf(name, sizeof name, "F%02d", f);
  return name;
}

// Every output is named in FILE order: after the lines of the FILEs before
// it, before its own, and none earlier (the outputs folder
// holds, at each commit, the outputs of the FILEs up to it that went well).
TEST(EachFile, OutputsAreNamedInFileOrderAndNoneEarly) {
  constexpr int kFiles = 40;
  for (const char* jobs : kJobCounts) {
    SCOPED_TRACE(jobs);
    MemoryPaths host;
    host.makeFolder("out");
    std::vector<std::string> words = {jobs, "--output-dir=out"};
    std::size_t good = 0;
    for (int f = 0; f < kFiles; ++f) {
      // Every seventh FILE missing; every eleventh empty, every ninth with
      // no day: no data line.
      const bool there = f % 7 != 3;
      const int days = f % 11 == 5 ? 0 : f % 9;
      if (there)
        host.writeFile(fileName(f) + ".TXT", days == 0 && f % 11 == 5 ? "" : capture(days));
      good += there && days != 0;
      words.push_back(fileName(f) + ".TXT");
    }
    std::vector<std::string> committed;
    bool inOrder = true;
    const Call call = runOn(host, words, [&](const std::string& path, const Call& sofar) {
      const int f = std::stoi(path.substr(5, 2));
      inOrder = inOrder && sofar.lines.size() == static_cast<std::size_t>(f);
      committed.push_back(fileName(f) + ".DIF");
      std::vector<std::string> names = committed;
      std::sort(names.begin(), names.end());
      inOrder = inOrder && host.namesIn("out") == names;
    });
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(call.status, 1);
    ASSERT_EQ(call.lines.size(), kFiles + 1u);
    EXPECT_EQ(call.lines[3], "tallyverse: F03.TXT: No such file or directory\n");
    EXPECT_EQ(call.lines[5], "tallyverse: F05.TXT: no data line\n");
    EXPECT_EQ(call.lines[8], "tallyverse: F08.TXT: 12 lines -> out/F08.DIF\n");
    EXPECT_TRUE(std::is_sorted(committed.begin(), committed.end()));
    EXPECT_EQ(committed.size(), good);
    EXPECT_EQ(host.newFilesMade(), 0);
  }
}

// A refusal of the host is its FILE's line, with the path it concerned,
// and the other FILEs go on: the same lines, status and files whatever the
// jobs at once, and no new file left.
TEST(EachFile, AHostsRefusalIsItsFilesLineAndTheOthersGoOn) {
  std::optional<std::map<std::string, std::string>> oneAfterAnother;
  for (const char* jobs : kJobCounts) {
    SCOPED_TRACE(jobs);
    MemoryPaths host;
    for (const char* file :
         {"A.TXT", "B.TXT", "C.TXT", "full/D.TXT", "E.TXT", "locked/F.TXT", "G.TXT", "H.TXT"}) {
      host.writeFile(file, capture(2));
    }
    host.refuse(MemoryPaths::Step::Commit, "B.DIF", ENOSPC);
    host.refuse(MemoryPaths::Step::Open, "C.TXT", EIO);
    host.refuse(MemoryPaths::Step::Write, "full", EDQUOT);
    host.refuse(MemoryPaths::Step::Make, "locked", EACCES);
    const Call call = runOn(host, {jobs, "A.TXT", "B.TXT", "C.TXT", "full/D.TXT", "E.TXT",
                                   "locked/F.TXT", "G.TXT", "H.TXT"});
    EXPECT_EQ(call.status, 1);
    EXPECT_EQ(call.lines, (std::vector<std::string>{
                              "tallyverse: A.TXT: 6 lines -> A.DIF\n",
                              "tallyverse: B.DIF: No space left on device\n",
                              "tallyverse: C.TXT: Input/output error\n",
                              "tallyverse: full/D.DIF: Disk quota exceeded\n",
                              "tallyverse: E.TXT: 6 lines -> E.DIF\n",
                              "tallyverse: locked/F.DIF: Permission denied\n",
                              "tallyverse: G.TXT: 6 lines -> G.DIF\n",
                              "tallyverse: H.TXT: 6 lines -> H.DIF\n",
                              "tallyverse: 8 files, 8 rows, 4 failed\n",
                          }));
    EXPECT_EQ(host.newFilesMade(), 0);
    if (!oneAfterAnother) {
      oneAfterAnother = host.contents();
    } else {
      EXPECT_EQ(host.contents(), *oneAfterAnother);
    }
  }
}

// On a file system without unnamed files a new output has a hidden name
// from the start; every output discarded (a FILE that failed, an output
// written already, a refused commit) takes it away, and no name that is
// not its own.
TEST(EachFile, DiscardedOutputsLeaveNoHiddenNameBehind) {
  std::optional<std::map<std::string, std::string>> oneAfterAnother;
  for (const char* jobs : kJobCounts) {
    SCOPED_TRACE(jobs);
    MemoryPaths host;
    host.makeFolder("h");
    host.noUnnamedFiles("h");
    host.writeFile("h/A.TXT", capture(3));
    host.writeFile("h/EMPTY.TXT", "");
    host.writeFile("h/R.TXT", capture(1));
    host.writeFile("h/Z.TXT", capture(4));
    host.refuse(MemoryPaths::Step::Commit, "h/R.DIF", ENOSPC);
    const Call call = runOn(
        host, {jobs, "h/A.TXT", "h/EMPTY.TXT", "h/./A.TXT", "h/R.TXT", "h/Z.TXT", "h/NOPE.TXT"});
    EXPECT_EQ(call.lines, (std::vector<std::string>{
                              "tallyverse: h/A.TXT: 7 lines -> h/A.DIF\n",
                              "tallyverse: h/EMPTY.TXT: no data line\n",
                              "tallyverse: h/./A.TXT: h/./A.DIF is already written, from h/A.TXT\n",
                              "tallyverse: h/R.DIF: No space left on device\n",
                              "tallyverse: h/Z.TXT: 8 lines -> h/Z.DIF\n",
                              "tallyverse: h/NOPE.TXT: No such file or directory\n",
                              "tallyverse: 6 files, 7 rows, 4 failed\n",
                          }));
    EXPECT_EQ(host.namesIn("h"),
              (std::vector<std::string>{"A.DIF", "A.TXT", "EMPTY.TXT", "R.TXT", "Z.DIF", "Z.TXT"}));
    EXPECT_EQ(host.newFilesMade(), 0);
    if (!oneAfterAnother) {
      oneAfterAnother = host.contents();
    } else {
      EXPECT_EQ(host.contents(), *oneAfterAnother);
    }
  }
}

// What a body on a worker could not do as the calling thread does it is
// done on the calling thread: a FILE that is a stream (a FIFO, standard
// input), an output
// that is a link or a stream, a FILE that is a link to an earlier output.
// The lines and what the call leaves are those of one after another.
TEST(EachFile, WhatAWorkerCannotDoIsDoneOnTheCallingThread) {
  std::optional<Call> firstCall;
  std::optional<std::map<std::string, std::string>> oneAfterAnother;
  for (const char* jobs : kJobCounts) {
    SCOPED_TRACE(jobs);
    MemoryPaths host;
    host.writeFile("A.TXT", capture(30));
    host.makeStream("fifo", capture(2));
    host.standardInputBytes = capture(3);
    host.writeFile("B.TXT", capture(4));
    host.writeFile("T.DIF", "old");
    host.makeLink("B.DIF", "T.DIF");
    host.writeFile("D.TXT", capture(5));
    host.makeStream("D.DIF");
    host.makeLink("l/L.TXT", "../A.DIF");
    host.writeFile("T.TXT", capture(6));
    const Call call =
        runOn(host, {jobs, "A.TXT", "fifo", "-", "B.TXT", "D.TXT", "l/L.TXT", "T.TXT"});
    if (!firstCall) {
      firstCall = call;
      oneAfterAnother = host.contents();
      EXPECT_EQ(call.lines, (std::vector<std::string>{
                                "tallyverse: A.TXT: 34 lines -> A.DIF\n",
                                "tallyverse: fifo: 6 lines -> fifo.DIF\n",
                                "tallyverse: -: 7 lines -> -\n",
                                "tallyverse: B.TXT: 8 lines -> B.DIF\n",
                                "tallyverse: D.TXT: 9 lines -> D.DIF\n",
                                // A.DIF, as the first FILE left it: no trading
                                // day (read before it, no file at all)
                                "tallyverse: l/L.TXT: no data line\n",
                                "tallyverse: T.TXT: T.DIF is already written, from B.TXT\n",
                                "tallyverse: 7 files, 44 rows, 2 failed\n",
                            }));
      EXPECT_NE(host.written("-"), "");
      EXPECT_NE(host.written("D.DIF"), "");
      EXPECT_NE(host.read("T.DIF"), "old");
    } else {
      EXPECT_EQ(call.lines, firstCall->lines);
      EXPECT_EQ(host.contents(), *oneAfterAnother);
    }
    EXPECT_EQ(call.status, 1);
    EXPECT_EQ(host.newFilesMade(), 0);
  }
}

// A tree of captures as users keep them, made in no order: captures in
// year folders and below, the same name in several folders, files that
// hold no trading day (a prose file, a capture of headers only), a link to
// a file and one to a folder, a FIFO, an empty folder.
void makeTree(MemoryPaths& host) {
  host.writeFile("many/README", "These are my captures.\r\nSee the folders.\r\n");
  host.writeFile("many/1985/IBM.TXT", capture(3));
  host.makeLink("many/latest", "1985");
  host.writeFile("many/1984/sub/deep/IBM.TXT", capture(4));
  host.writeFile("many/B.TXT", capture(0));
  host.makeStream("many/fifo");
  host.writeFile("many/1984/QVX.TXT", capture(2));
  host.makeFolder("many/empty");
  host.makeLink("many/a-link.TXT", "1984/QVX.TXT");
  host.writeFile("many/1984/IBM.TXT", capture(1));
  host.writeFile("many/notes/TODO", "Fetch 1986.\r\n");
  host.writeFile("x/Q.TXT", capture(1));
  host.writeFile("x/EMPTY.TXT", "");
}

// What the outputs folder holds: its entries, with a file's line count.
std::map<std::string, std::string> outputsUnder(const MemoryPaths& host,
                                                const std::string& folder) {
  std::map<std::string, std::string> shown;
  for (const auto& [path, bytes] : host.contents()) {
    if (!path.starts_with(folder + "/")) continue;
    shown[path] = bytes == "folder"
                      ? bytes
                      : std::to_string(std::count(bytes.begin(), bytes.end(), '\n')) + " lines";
  }
  return shown;
}

// -r walks each FILE that is a folder, each folder's names in byte order,
// and --output-dir makes the tree again below the folder it names, which
// it makes: the same lines, outputs and status for any jobs at once. A
// walked file that holds no trading day is skipped, counted apart; a FILE
// named that holds none still fails.
TEST(EachFile, AFolderIsWalkedInNameOrderIntoAMirroredTree) {
  const std::vector<std::string> expected = {
      "tallyverse: many/1984/IBM.TXT: 5 lines -> out/1984/IBM.DIF\n",
      "tallyverse: many/1984/QVX.TXT: 6 lines -> out/1984/QVX.DIF\n",
      "tallyverse: many/1984/sub/deep/IBM.TXT: 8 lines -> out/1984/sub/deep/IBM.DIF\n",
      "tallyverse: many/1985/IBM.TXT: 7 lines -> out/1985/IBM.DIF\n",
      "tallyverse: many/B.TXT: skipped: no data line\n",
      "tallyverse: many/README: skipped: no data line\n",
      "tallyverse: many/a-link.TXT: 6 lines -> out/a-link.DIF\n",
      "tallyverse: many/fifo: no ordinary file, not read\n",
      "tallyverse: many/latest: a link to a folder, not followed\n",
      "tallyverse: many/notes/TODO: skipped: no data line\n",
      "tallyverse: x/Q.TXT: 5 lines -> out/Q.DIF\n",
      "tallyverse: x/EMPTY.TXT: no data line\n",
      "tallyverse: 10 files, 13 rows, 1 failed\n",
      "tallyverse: 3 files skipped: no data line\n",
  };
  for (const char* jobs : kJobCounts) {
    SCOPED_TRACE(jobs);
    MemoryPaths host;
    makeTree(host);
    const Call call =
        runOn(host, {jobs, "-r", "--output-dir=out", "many/", "x/Q.TXT", "x/EMPTY.TXT"});
    EXPECT_EQ(call.lines, expected);
    EXPECT_EQ(call.status, 1);
    EXPECT_EQ(outputsUnder(host, "out"), (std::map<std::string, std::string>{
                                             {"out/1984", "folder"},
                                             {"out/1984/IBM.DIF", "74 lines"},
                                             {"out/1984/QVX.DIF", "84 lines"},
                                             {"out/1984/sub", "folder"},
                                             {"out/1984/sub/deep", "folder"},
                                             {"out/1984/sub/deep/IBM.DIF", "104 lines"},
                                             {"out/1985", "folder"},
                                             {"out/1985/IBM.DIF", "94 lines"},
                                             {"out/Q.DIF", "74 lines"},
                                             {"out/a-link.DIF", "84 lines"},
                                         }))
        << "out/notes, made for a file that was skipped, is taken away";
    EXPECT_EQ(host.newFilesMade(), 0);
  }
  // Outputs next to their files, and --quiet: only what did not go well.
  MemoryPaths host;
  makeTree(host);
  const Call call = runOn(host, {"-rq", "many"});
  EXPECT_EQ(call.lines, (std::vector<std::string>{
                            "tallyverse: many/fifo: no ordinary file, not read\n",
                            "tallyverse: many/latest: a link to a folder, not followed\n",
                            "tallyverse: 8 files, 12 rows, 0 failed\n",
                            "tallyverse: 3 files skipped: no data line\n",
                        }));
  EXPECT_EQ(call.status, 0);
  EXPECT_EQ(host.namesIn("many/1984"),
            (std::vector<std::string>{"IBM.DIF", "IBM.TXT", "QVX.DIF", "QVX.TXT", "sub"}));
  EXPECT_TRUE(host.read("many/a-link.DIF"));
}

// Without -r a FILE that is a folder fails, and the line says how to walk
// it; the others go on. A walk that finds nothing sums up all the same.
TEST(EachFile, WithoutRecursiveAFolderIsRefused) {
  const struct {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
    int status;
  } cases[] = {
      {{"many", "x/Q.TXT"},
       {"tallyverse: many: Is a directory (-r walks it)\n",
        "tallyverse: x/Q.TXT: 5 lines -> x/Q.DIF\n", "tallyverse: 2 files, 1 row, 1 failed\n"},
       1},
      {{"--format=csv", "-o", "all.csv", "x/Q.TXT", "many/"},
       {"tallyverse: x/Q.TXT: 5 lines read, 0 lines left out\n",
        "tallyverse: many/: Is a directory (-r walks it)\n", "tallyverse: 1 row -> all.csv\n",
        "tallyverse: 2 files, 1 row, 1 failed\n"},
       1},
      {{"-r", "many/empty"}, {"tallyverse: 0 files, 0 rows, 0 failed\n"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    MemoryPaths host;
    makeTree(host);
    const Call call = runOn(host, c.arguments);
    EXPECT_EQ(call.lines, c.lines);
    EXPECT_EQ(call.status, c.status);
  }
}

// The folders a call made for outputs that none of its FILEs gave are
// taken away again at its end: nothing is left of a call that wrote
// nothing, and a folder that was there stays.
TEST(EachFile, FoldersMadeForNoOutputAreTakenAway) {
  MemoryPaths host;
  makeTree(host);
  host.makeFolder("there");
  const Call none = runOn(host, {"-r", "--output-dir=new/out", "x/EMPTY.TXT", "many/notes"});
  EXPECT_EQ(none.lines, (std::vector<std::string>{
                            "tallyverse: x/EMPTY.TXT: no data line\n",
                            "tallyverse: many/notes/TODO: skipped: no data line\n",
                            "tallyverse: 2 files, 0 rows, 1 failed\n",
                            "tallyverse: 1 file skipped: no data line\n",
                        }));
  EXPECT_FALSE(host.factsOf("new").exists());
  runOn(host, {"-r", "--output-dir=there", "many/notes"});
  EXPECT_EQ(host.namesIn("there"), std::vector<std::string>{});
}

// What a walk cannot do is said in its place, once: a folder that cannot
// be listed (a failure), an output folder that cannot be made (each of its
// files fails; one line), the output folder itself (one line, and the call
// ends), the output folder inside the tree (not walked).
TEST(EachFile, AWalksRefusalsAreSaidOnceInTheirPlace) {
  const struct {
    const char* what;
    std::function<void(MemoryPaths&)> setUp;
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
    int status;
  } cases[] = {
      {"a folder that cannot be listed",
       [](MemoryPaths& host) { host.refuse(MemoryPaths::Step::List, "many/1984/sub", EACCES); },
       {"-r", "many"},
       {"tallyverse: many/1984/IBM.TXT: 5 lines -> many/1984/IBM.DIF\n",
        "tallyverse: many/1984/QVX.TXT: 6 lines -> many/1984/QVX.DIF\n",
        "tallyverse: many/1984/sub: Permission denied\n",
        "tallyverse: many/1985/IBM.TXT: 7 lines -> many/1985/IBM.DIF\n",
        "tallyverse: many/B.TXT: skipped: no data line\n",
        "tallyverse: many/README: skipped: no data line\n",
        "tallyverse: many/a-link.TXT: 6 lines -> many/a-link.DIF\n",
        "tallyverse: many/fifo: no ordinary file, not read\n",
        "tallyverse: many/latest: a link to a folder, not followed\n",
        "tallyverse: many/notes/TODO: skipped: no data line\n",
        "tallyverse: 7 files, 8 rows, 1 failed\n", "tallyverse: 3 files skipped: no data line\n"},
       1},
      {"an output folder that cannot be made",
       [](MemoryPaths& host) { host.refuse(MemoryPaths::Step::MakeFolder, "out/1984", ENOSPC); },
       {"-r", "-q", "--output-dir=out", "many"},
       {"tallyverse: out/1984: No space left on device\n",
        "tallyverse: out/1984/sub/deep: No space left on device\n",
        "tallyverse: many/fifo: no ordinary file, not read\n",
        "tallyverse: many/latest: a link to a folder, not followed\n",
        "tallyverse: 8 files, 5 rows, 3 failed\n", "tallyverse: 3 files skipped: no data line\n"},
       1},
      {"an output folder under a file",
       [](MemoryPaths& host) { host.writeFile("out", "a file"); },
       {"-r", "--output-dir=out/sub", "many", "x/Q.TXT"},
       {"tallyverse: out/sub: Not a directory\n"},
       1},
      {"the output folder in the tree",
       [](MemoryPaths& host) { host.writeFile("many/1985/out/IBM.DIF", "an output"); },
       {"-r", "-q", "--output-dir=many/1985/out", "many/1985"},
       {"tallyverse: many/1985/out: the output folder, not walked\n",
        "tallyverse: 1 file, 3 rows, 0 failed\n"},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* jobs : {"-j1", "-j4"}) {
      SCOPED_TRACE(jobs);
      MemoryPaths host;
      makeTree(host);
      c.setUp(host);
      std::vector<std::string> arguments = c.arguments;
      arguments.insert(arguments.begin(), jobs);
      const Call call = runOn(host, arguments);
      EXPECT_EQ(call.lines, c.lines);
      EXPECT_EQ(call.status, c.status);
      EXPECT_EQ(host.newFilesMade(), 0);
    }
  }
}

// A walked file that is its own output (an output of an earlier call in
// the tree) is read all the same: skipped when it holds no trading day, as
// any walked file is, and refused as the quote file when it holds some. A
// table of the tree inside it is skipped the same way.
TEST(EachFile, AWalkedFileThatIsItsOwnOutputIsSkippedOrRefused) {
  MemoryPaths host;
  host.writeFile("t/A.TXT", capture(2));
  host.writeFile("t/A.DIF", "TABLE\r\n0,1\r\n\"\"\r\n");
  host.writeFile("t/B.DIF", capture(1));
  host.writeFile("t/all.csv", "Symbol,Date,High,Low,Close,Volume\r\n");
  EXPECT_EQ(runOn(host, {"-r", "t"}).lines,
            (std::vector<std::string>{
                "tallyverse: t/A.DIF: skipped: no data line\n",
                "tallyverse: t/A.TXT: 6 lines -> t/A.DIF\n",
                "tallyverse: t/B.DIF: t/B.DIF is the quote file itself\n",
                "tallyverse: t/all.csv: skipped: no data line\n",
                "tallyverse: 4 files, 2 rows, 1 failed\n",
                "tallyverse: 2 files skipped: no data line\n",
            }));
  host.remove("t/B.DIF");
  const Call table = runOn(host, {"-r", "--format=csv", "-o", "t/all.csv", "t"});
  EXPECT_EQ(table.lines, (std::vector<std::string>{
                             "tallyverse: t/A.DIF: skipped: no data line\n",
                             "tallyverse: t/A.TXT: 6 lines read, 0 lines left out\n",
                             "tallyverse: t/all.csv: skipped: no data line\n",
                             "tallyverse: 2 rows -> t/all.csv\n",
                             "tallyverse: 3 files, 2 rows, 0 failed\n",
                             "tallyverse: 2 files skipped: no data line\n",
                         }));
  EXPECT_EQ(table.status, 0);
  const std::string rows = host.read("t/all.csv").value_or("");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 3);
}

}  // namespace
}  // namespace converter
