// The file services on the in-memory disk: reading lines, by each rule of
// line ends and across the blocks read ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/testing/files_fixture.h"
#include "runtime/testing/error_of.h"

namespace runtime {
namespace {

using testing::errorOf;
using testing::FilesTest;
using testing::sampleBytes;
using namespace std::string_literals;

// --- reading lines -----------------------------------------------------------

TEST_F(FilesTest, ReadLineFollowsEveryLineRule) {
  const std::string x255(255, 'x');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"CR alone", "ab\rcd\r", {"ab", "cd"}},
      {"no line end at the end", "ab\r\ncd", {"ab", "cd"}},
      {"empty lines", "\r\n\r\r\nx", {"", "", "", "x"}},
      {"a lone LF belongs to the line", "ab\ncd\r\n", {"ab\ncd"}},
      {"a CR straight after such an LF too", "ab\n\rcd\r\nef", {"ab\n\rcd", "ef"}},
      {"an LF after a line end starts the next line", "ab\r\n\ncd\r", {"ab", "\ncd"}},
      {"CR CR is an empty line", "ab\r\rcd", {"ab", "", "cd"}},
      {"code 0 is skipped", "a\0b\r\0\ncd\0"s, {"ab", "cd"}},
      {"code 26 ends the file", "ab\r\ncd\032ef\r\n", {"ab", "cd"}},
      {"code 26 after a line end", "ab\r\n\x1A\r\nrest", {"ab"}},
      {"a line end split over two blocks",
       std::string(127, 'p') + "\r\nq",
       {std::string(127, 'p'), "q"}},
      {"300 characters",
       std::string(300, 'y') + "\r\n",
       {std::string(255, 'y'), std::string(45, 'y')}},
      {"255 characters and CR LF", x255 + "\r\nz", {x255, "z"}},
      {"255 characters and CR", x255 + "\rz", {x255, "z"}},
      {"255 characters, zeros, CR LF", x255 + "\0\0\r\nz"s, {x255, "z"}},
      {"255 characters at the end", x255, {x255}},
      {"510 characters and CR LF", x255 + x255 + "\r\n", {x255, x255}},
      {"an LF as 255th character keeps the CR after it",
       std::string(254, 'w') + "\n\rv\r\n",
       {std::string(254, 'w') + "\n", "\rv"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disk_.writeFile("A/LINES.TXT", c.bytes);
    files_.openFile(1, "A:LINES.TXT", FileMode::Input);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_FALSE(files_.atEnd(1)) << "before line " << i + 1;
      EXPECT_EQ(files_.readLine(1), c.lines[i]) << "line " << i + 1;
    }
    EXPECT_TRUE(files_.atEnd(1));
    EXPECT_TRUE(files_.atEnd(1));  // consumes nothing
    EXPECT_EQ(errorOf([&] { files_.readLine(1); }), ErrorCode::InputPastEnd);
    files_.closeFile(1);
  }
}

// A script's files come from any system: LF, CR LF and a lone CR all end a
// line; the rest of the rules (code 0, code 26, the cut at 255) stay.
TEST_F(FilesTest, ReadLineWithAnyLineEnd) {
  Files any(disk_, {.lineEnds = FileRules::LineEnds::Any});
  const std::string x255(255, 'x');
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"LF", "ab\ncd\n", {"ab", "cd"}},
      {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
      {"CR alone", "ab\rcd", {"ab", "cd"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"LF LF is an empty line", "ab\n\ncd", {"ab", "", "cd"}},
      {"LF CR is two line ends", "ab\n\rcd", {"ab", "", "cd"}},
      {"CR, zeros, LF is one", "ab\r\0\0\ncd"s, {"ab", "cd"}},
      {"code 26 ends the file", "ab\ncd\032ef\n", {"ab", "cd"}},
      {"255 characters and LF", x255 + "\nz", {x255, "z"}},
      {"an LF split from its line by a block boundary",
       std::string(127, 'p') + "\nq",
       {std::string(127, 'p'), "q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    disk_.writeFile("A/LINES.TXT", c.bytes);
    any.openFile(1, "A:LINES.TXT", FileMode::Input);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_FALSE(any.atEnd(1)) << "before line " << i + 1;
      EXPECT_EQ(any.readLine(1), c.lines[i]) << "line " << i + 1;
    }
    EXPECT_TRUE(any.atEnd(1));
    any.closeFile(1);
  }
}

// A line is scanned for its codes (0, LF, CR) many bytes at a time: each
// code is found wherever it stands, before, on and after the edges of such a
// step (16 bytes), in the last bytes of what is read, and with the line
// starting anywhere in the file.
using Lines = std::vector<std::string>;

// The lines of a + code + b: two, or one with both around an LF, or one.
Lines twoLines(const std::string& a, const std::string& b) {
  return {a, b};
}
Lines aroundLineFeed(const std::string& a, const std::string& b) {
  return {a + "\n" + b};
}
Lines oneLine(const std::string& a, const std::string& b) {
  return {a + b};
}

TEST_F(FilesTest, EveryLineCodeIsFoundWhereverItStands) {
  Files any(disk_, {.lineEnds = FileRules::LineEnds::Any});
  struct Code {
    const char* what;
    char code;
    // The lines of before + code + after + CR LF, by each rule.
    Lines (*dialogue)(const std::string&, const std::string&);
    Lines (*anyEnd)(const std::string&, const std::string&);
  };
  const Code codes[] = {
      {"CR", '\r', twoLines, twoLines},
      {"LF", '\n', aroundLineFeed, twoLines},
      {"code 0", '\0', oneLine, oneLine},
  };
  for (const Code& code : codes) {
    for (const std::size_t lead : {0u, 5u, 16u}) {
      for (std::size_t at = 0; at <= 40; ++at) {
        for (const std::size_t after : {0u, 1u, 15u, 16u, 17u, 40u}) {
          SCOPED_TRACE(std::string(code.what) + " after " + std::to_string(lead) + " + " +
                       std::to_string(at) + " bytes, " + std::to_string(after) + " after it");
          const std::string first = sampleBytes(lead, 'A');
          const std::string before = sampleBytes(at);
          const std::string rest = sampleBytes(after, 'A');
          // With a line end after the last line, and with none.
          for (const bool lineEnd : {true, false}) {
            disk_.writeFile("A/LINES.TXT",
                            first + "\r\n" + before + code.code + rest + (lineEnd ? "\r\n" : ""));
            for (Files* reader : {&files_, &any}) {
              Lines expected = (reader == &files_ ? code.dialogue : code.anyEnd)(before, rest);
              // A file that ends in the code 0 or an LF ends its last line there.
              if (!lineEnd && expected.size() == 2 && expected.back().empty()) expected.pop_back();
              // By the dialogue's rule a CR straight after a lone LF belongs to
              // the line, and so does the LF after that CR.
              if (reader == &files_ && code.code == '\n' && rest.empty() && lineEnd) {
                expected = {before + "\n\r\n"};
              }
              expected.insert(expected.begin(), first);
              reader->openFile(1, "A:LINES.TXT", FileMode::Input);
              Lines got;
              while (!reader->atEnd(1)) got.push_back(reader->readLine(1));
              reader->closeFile(1);
              EXPECT_EQ(got, expected) << (reader == &files_ ? "dialogue" : "any line end");
            }
          }
        }
      }
    }
  }
}

// What one host read brings is 64 KB: lines go on across its end as across
// any block boundary.
TEST_F(FilesTest, LinesRunOnAcrossTheEndOfWhatWasReadAhead) {
  constexpr std::size_t kAhead = 64 * 1024;
  // Lines of 62 characters and CR LF up to `size` bytes, the last one
  // shortened to fit: the bytes and the lines.
  const auto upTo = [](std::size_t size) {
    std::pair<std::string, std::vector<std::string>> file;
    while (file.first.size() < size) {
      std::string line = sampleBytes(std::min<std::size_t>(62, size - file.first.size() - 2));
      file.first += line + "\r\n";
      file.second.push_back(line);
    }
    return file;
  };
  struct Case {
    const char* what;
    std::size_t before;  // bytes of whole lines before the tail
    std::string tail;
    std::vector<std::string> lines;  // of the tail
  };
  const Case cases[] = {
      {"CR last before the end, its LF first after it", kAhead - 3, "a\r\nb", {"a", "b"}},
      {"CR last, then a byte that is no LF", kAhead - 3, "a\rb\r\n", {"a", "b"}},
      {"zeros across the end between CR and LF", kAhead - 4, "a\r\0\0\nb"s, {"a", "b"}},
      {"code 26 first after the end", kAhead - 2, "\x1A" "gone\r\n", {}},
      {"a line of 300 across the end", kAhead - 100, std::string(300, 'y') + "\r\n",
       {std::string(255, 'y'), std::string(45, 'y')}},
      {"the second read ahead, and a third", 2 * kAhead + 10, "end", {"end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [bytes, lines] = upTo(c.before);
    ASSERT_EQ(bytes.size(), c.before);
    bytes += c.tail;
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    disk_.writeFile("A/LONG.TXT", bytes);
    files_.openFile(1, "A:LONG.TXT", FileMode::Input);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      ASSERT_FALSE(files_.atEnd(1)) << "before line " << i + 1;
      ASSERT_EQ(files_.readLine(1), lines[i]) << "line " << i + 1;
    }
    EXPECT_TRUE(files_.atEnd(1));
    files_.closeFile(1);
  }
}

TEST_F(FilesTest, AnEmptyFileIsAtItsEndAtOnce) {
  for (const std::string& bytes : {""s, "\x1A"s,
                                   "\x1A"
                                   "after\r\n"s}) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    disk_.writeFile("A/EMPTY.TXT", bytes);
    files_.openFile(1, "A:EMPTY.TXT", FileMode::Input);
    EXPECT_TRUE(files_.atEnd(1));
    EXPECT_EQ(errorOf([&] { files_.readLine(1); }), ErrorCode::InputPastEnd);
    files_.closeFile(1);
  }
}

// readLineView hands out the same lines as readLine, each as it is read, a
// view of the read-ahead where the whole line is there and of the file's own
// copy where it is not: a line across the end of the 64 KB read ahead, a
// line end split by it (CR there, LF in the next), a line ending on its very
// last byte, a last line with no line end, zeros and the cut. What atEnd
// reads ahead never disturbs the line last handed out.
TEST_F(FilesTest, ReadLineViewGivesTheLinesAsReadLineDoesAcrossTheReadAhead) {
  constexpr std::size_t kReadAhead = 64 * 1024;
  const std::string pad = sampleBytes(200);
  // Bytes that bring the file up to `at`, in lines of the pad.
  const auto upTo = [&](std::size_t at) {
    std::string bytes;
    while (bytes.size() + pad.size() + 2 < at) bytes += pad + "\r\n";
    bytes += std::string(at - bytes.size() - 2, 'f') + "\r\n";
    return bytes;
  };
  struct Case {
    const char* what;
    std::size_t lineAt;  // where the line of interest begins
    std::string line;    // its bytes, line end and what follows included
    FileRules::LineEnds ends;
  };
  const Case cases[] = {
      {"a line across the end of the read-ahead", kReadAhead - 10, sampleBytes(30) + "\r\nnext\r\n",
       FileRules::LineEnds::Dialogue},
      {"CR at the end, LF in the next", kReadAhead - 21, sampleBytes(20) + "\r\nnext\r\n",
       FileRules::LineEnds::Dialogue},
      {"CR LF the last two bytes", kReadAhead - 22, sampleBytes(20) + "\r\nnext\r\n",
       FileRules::LineEnds::Dialogue},
      {"LF the last byte", kReadAhead - 21, sampleBytes(20) + "\nnext\n", FileRules::LineEnds::Any},
      {"a line ending where the read-ahead does", kReadAhead - 20, sampleBytes(20) + "\r\nnext\r\n",
       FileRules::LineEnds::Dialogue},
      {"a last line without a line end", 300, sampleBytes(40), FileRules::LineEnds::Dialogue},
      {"zeros and a cut", kReadAhead - 100, "a\0b"s + std::string(300, 'c') + "\r\nz\r\n",
       FileRules::LineEnds::Dialogue},
      {"the end mark after a line", kReadAhead - 30, sampleBytes(20) + "\r\n\x1A" + "rest",
       FileRules::LineEnds::Any},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Another read-ahead's worth of lines after it, all different bytes,
    // which a read ahead puts where the line was.
    std::string after;
    if (c.line.ends_with('\n')) {
      while (after.size() < kReadAhead + 1000) after += sampleBytes(90, 'A') + "\r\n";
    }
    disk_.writeFile("A/LINES.TXT", upTo(c.lineAt) + c.line + after);
    std::vector<std::string> expected;
    {
      Files copies(disk_, {.lineEnds = c.ends});
      copies.openFile(1, "A:LINES.TXT", FileMode::Input);
      while (!copies.atEnd(1)) expected.push_back(copies.readLine(1));
      copies.closeFile(1);
    }
    ASSERT_GT(expected.size(), c.lineAt / (pad.size() + 2));
    Files views(disk_, {.lineEnds = c.ends});
    views.openFile(1, "A:LINES.TXT", FileMode::Input);
    std::size_t i = 0;
    while (!views.atEnd(1)) {
      ASSERT_LT(i, expected.size());
      const std::string_view line = views.readLineView(1);
      const bool more = !views.atEnd(1);
      EXPECT_EQ(line, expected[i]) << "line " << i + 1;
      if (!more) break;
      ++i;
    }
    EXPECT_EQ(i + 1, expected.size());
    EXPECT_EQ(errorOf([&] { views.readLineView(1); }), ErrorCode::InputPastEnd);
    views.closeFile(1);
  }
}

}  // namespace
}  // namespace runtime
