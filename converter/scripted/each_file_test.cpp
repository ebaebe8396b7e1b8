// Each FILE to its own output, on the in-memory host of paths: the order in
// which outputs are named, the host's refusals, and what a call leaves
// behind, with one job at a time and several at once. The whole program, with
// signals, is tested as a process in batch_test.cpp.
#include "converter/scripted/each_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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

// One call of the converter with these arguments on the host; each line it
// says is noted, and `atCommit` is asked at every commit with the lines so
// far.
Call runOn(
    MemoryPaths& host, const std::vector<std::string>& words,
    const std::function<void(const std::string& path, const Call& sofar)>& atCommit = nullptr) {
  Call call;
  runtime::ScriptedHost scripted("tallyverse", host,
                                 [&](std::string_view line) { call.lines.emplace_back(line); });
  if (atCommit) host.onCommit = [&](const std::string& path) { atCommit(path, call); };
  const auto read = readBatchArguments(words, "tallyverse");
  const BatchRequest& request = std::get<BatchRequest>(read);
  call.status = runEach(scripted, request, fileRulesOf(request));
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
    EXPECT_EQ(call.lines[3], "tallyverse: F03.TXT: File not found\n");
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
                              "tallyverse: h/NOPE.TXT: File not found\n",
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
                                // A.DIF's lines, read as the first FILE left them
                                "tallyverse: l/L.TXT: 364 lines -> l/L.DIF\n",
                                "tallyverse: T.TXT: T.DIF is already written, from B.TXT\n",
                                "tallyverse: 7 files, 404 rows, 1 failed\n",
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

}  // namespace
}  // namespace converter
