#include "runtime/text/shown_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace runtime {
namespace {

TEST(ShownName, ControlsAndBytesThatAreNoUtf8AreQuotedAsAShellReadsThem) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      // Shown as they are: printable ASCII (blanks and quotes too) and UTF-8.
      {"QUOTES.TXT", "QUOTES.TXT"},
      {"data/ibm 1984.txt", "data/ibm 1984.txt"},
      {"it's.txt", "it's.txt"},
      {"CAF\xc3\x89.TXT", "CAF\xc3\x89.TXT"},
      {"\xe2\x82\xac\xf0\x9f\x93\x88", "\xe2\x82\xac\xf0\x9f\x93\x88"},
      {"", ""},
      // Controls: a line end that would split a report line, an escape that
      // would drive the terminal, a tab, DEL, and a quote beside them.
      {"a\nb.TXT", "'a'$'\\n''b.TXT'"},
      {"\x1b[31mred", "$'\\033''[31mred'"},
      {"it's\t", "'it'\\''s'$'\\t'"},
      {"x\x7f", "'x'$'\\177'"},
      {"\r\n", "$'\\r\\n'"},
      // Bytes that are no UTF-8: Latin-1, a lone continuation byte, an
      // overlong slash, a cut-short sequence, a surrogate; a C1 control.
      {"caf\xe9.txt", "'caf'$'\\351''.txt'"},
      {"\x80", "$'\\200'"},
      {"a\xc0\xaf", "'a'$'\\300\\257'"},
      {"x\xe2\x82", "'x'$'\\342\\202'"},
      {"\xed\xa0\x80", "$'\\355\\240\\200'"},
      {"\xc2\x9b"
       "2J",
       "$'\\302\\233''2J'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shownName(c.name), c.shown);
  }
}

// What a shell makes of a quoted name is the name, byte for byte.
TEST(ShownName, AShellReadsTheQuotedNameBackAsTheName) {
  const std::string script = ::testing::TempDir() + "shown_name_test.sh";
  const std::string names[] = {"a\nb.TXT",
                               "\x1b[31mred",
                               "it's\t'",
                               "caf\xe9.txt",
                               "\x01\x02'\\'$x",
                               "\xc2\x9b"
                               "2J"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::ofstream(script, std::ios::binary) << "printf '%s' " << shownName(name) << "\n";
    FILE* shell = ::popen(("bash " + script).c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string read;
    char chunk[256];
    while (const std::size_t got = std::fread(chunk, 1, sizeof chunk, shell))
      read.append(chunk, got);
    EXPECT_EQ(::pclose(shell), 0);
    EXPECT_EQ(read, name);
  }
  std::remove(script.c_str());
}

}  // namespace
}  // namespace runtime
