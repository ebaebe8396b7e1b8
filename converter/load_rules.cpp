#include "converter/load_rules.h"

namespace converter {
namespace {

// An escape-led line ends the captured data only after this many empty or
// blank-led lines: the trailing lines of a capture. Fewer means the escape
// came inside the data and reading goes on.
constexpr int kBlankLinesBeforeEnd = 3;

}  // namespace

int loadQuoteLines(const std::function<runtime::StoredText()>& readLine,
                   const std::function<bool()>& atEnd, int capacity,
                   std::vector<runtime::StoredText>& lines) {
  int lineCount = 0;
  int blankCount = 0;
  for (int i = 1; i <= capacity; ++i) {
    lines.push_back(readLine());
    ++lineCount;
    if (atEnd()) break;
    const std::string& line = lines.back().text();
    if (line.empty() || line.front() == ' ') {
      ++blankCount;
      continue;
    }
    if (blankCount >= kBlankLinesBeforeEnd && line.front() == runtime::kEscape) {
      lineCount -= 2;
      break;
    }
  }
  return lineCount;
}

}  // namespace converter
