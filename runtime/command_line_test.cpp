#include "runtime/command_line.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "runtime/platform/posix/path_folders.h"
#include "runtime/system.h"
#include "runtime/version.h"

namespace runtime {
namespace {

TEST(CommandLine, HelpAndVersionAreSeenAmongAnyWords) {
  const struct {
    std::vector<std::string> words;
    StandardRequest expected;
  } cases[] = {
      {{"--help"}, StandardRequest::Help},
      {{"--version"}, StandardRequest::Version},
      {{"a.txt", "--version", "b.txt"}, StandardRequest::Version},
      // --help wins wherever it stands.
      {{"--version", "--help"}, StandardRequest::Help},
      {{"--help", "--version"}, StandardRequest::Help},
      // Near misses and plain words are the program's to read.
      {{"-help"}, StandardRequest::None},
      {{"--Version"}, StandardRequest::None},
      {{"--versions"}, StandardRequest::None},
      {{"-"}, StandardRequest::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    EXPECT_EQ(standardRequestOf(c.words), c.expected);
  }
}

TEST(CommandLine, VersionLineCarriesTheProjectRelease) {
  EXPECT_EQ(kVersion, "1.0.0");
  EXPECT_EQ(versionLine("filter"), "filter 1.0.0\n");
}

TEST(CommandLine, InvokedNameDropsTheFolder) {
  char path[] = "/usr/local/bin/tallyverse";
  char word[] = "x";
  char* argv[] = {path, word, nullptr};
  EXPECT_EQ(invokedNameOf(2, argv), "tallyverse");
  EXPECT_EQ(invokedNameOf(0, argv), "program");
}

TEST(CommandLineHost, AWaitForAKeyEndsAtATerminatingSignal) {
  // No key ever comes to a run from the command line; a wait for one sleeps
  // until a signal ends the run.
  CommandLineHost host;
  platform::PathFolders folders("-", "-");
  std::thread signaller([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(::getpid(), SIGTERM);
  });
  int signal = 0;
  try {
    host.run(folders, [](System& system) { system.console().waitKey(); });
  } catch (const Interrupted& interrupted) {
    signal = interrupted.signal;
  }
  signaller.join();
  EXPECT_EQ(signal, SIGTERM);
  EXPECT_EQ(host.pendingSignal(), SIGTERM);
}

}  // namespace
}  // namespace runtime
