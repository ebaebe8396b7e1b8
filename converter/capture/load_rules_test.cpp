#include "converter/capture/load_rules.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "converter/capture/quote_rows.h"

namespace converter {
namespace {

struct Loaded {
  int lineCount = 0;
  std::size_t linesRead = 0;
};

// Feeds the lines as a file would: atEnd() is true once the last is read.
Loaded load(const std::vector<std::string>& file, int capacity = 250) {
  std::size_t next = 0;
  runtime::TextStorage storage;
  std::vector<runtime::StoredText> lines;
  Loaded result;
  result.lineCount = loadQuoteLines([&] { return runtime::StoredText(storage, file.at(next++)); },
                                    [&] { return next >= file.size(); }, capacity, lines);
  result.linesRead = next;
  EXPECT_EQ(lines.size(), next);
  return result;
}

// The lines of a file for readQuoteRows, one after another.
struct FileLines {
  const std::vector<std::string>& file;
  std::size_t next = 0;
  const std::string& readLine() { return file.at(next++); }
  bool atEnd() const { return next >= file.size(); }
};

const std::string kEscLine = std::string(1, runtime::kEscape) + "[0m signed off";

std::vector<std::string> quoteFile(int dataLines, std::vector<std::string> trailer) {
  std::vector<std::string> file{"TITLE", "", "HEADINGS", " -----"};
  for (int i = 0; i < dataLines; ++i) file.push_back("01/03/84    23 1/8");
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

TEST(LoadRules, StopsAndCountsByTheLoadingRules) {
  struct Case {
    const char* name;
    std::vector<std::string> file;
    int capacity;
    int lineCount;
    std::size_t linesRead;
  };
  const Case cases[] = {
      // 2 blank-led header lines + line 41 empty = 3: the escape line ends it
      // and drops itself and line 41.
      {"escape after three blank lines", quoteFile(36, {"", kEscLine, "more", "and more"}), 250, 40,
       42},
      // Only the two header blanks: the escape line is data, reading goes on.
      {"escape after two blank lines", quoteFile(36, {kEscLine, "more", "last"}), 250, 43, 43},
      // The line before the escape line goes whatever it holds.
      {"line before escape dropped even if data", quoteFile(3, {"", "DATA LINE", kEscLine, "x"}),
       250, 8, 10},
      {"blank-led lines count like empty ones", quoteFile(2, {" a", kEscLine, "x"}), 250, 6, 8},
      {"escape line last in the file is counted", quoteFile(5, {"", kEscLine}), 250, 11, 11},
      {"no escape line: every line", quoteFile(5, {"", ""}), 250, 11, 11},
      {"300 lines: capped at 250", quoteFile(296, {}), 250, 250, 250},
      {"three lines", {"A", "B", "C"}, 250, 3, 3},
      {"one line", {"only"}, 250, 1, 1},
      {"escape at line 250 after blanks", quoteFile(242, {"", "", "", kEscLine, "x"}), 250, 248,
       250},
      {"escape at line 251 never read", quoteFile(243, {"", "", "", kEscLine}), 250, 250, 250},
      {"300 lines, no limit", quoteFile(296, {}), kWholeFile, 300, 300},
      {"escape at line 251, no limit", quoteFile(243, {"", "", "", kEscLine, "x"}), kWholeFile, 249,
       251},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Loaded loaded = load(c.file, c.capacity);
    EXPECT_EQ(loaded.lineCount, c.lineCount);
    EXPECT_EQ(loaded.linesRead, c.linesRead);

    // Line by line, the same lines are read and counted, each given as its
    // row once it is known to count, in order.
    FileLines source{c.file};
    std::vector<int> given;
    const ConversionEnd end =
        readQuoteRows(source, {.lineCapacity = c.capacity},
                      [&](const QuoteLine& line) { given.push_back(line.number()); });
    EXPECT_EQ(end.lineCount, c.lineCount);
    EXPECT_EQ(source.next, c.linesRead);
    EXPECT_EQ(end.linesNotRead, c.linesRead < c.file.size() && c.lineCount == c.capacity);
    std::vector<int> numbers(static_cast<std::size_t>(c.lineCount));
    std::iota(numbers.begin(), numbers.end(), 1);
    EXPECT_EQ(given, numbers);
  }
}

}  // namespace
}  // namespace converter
