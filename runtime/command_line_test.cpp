#include "runtime/command_line.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace runtime
