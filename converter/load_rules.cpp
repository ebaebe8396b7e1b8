#include "converter/load_rules.h"

namespace converter {
namespace {

// An escape-led line ends the captured data only after this many empty or
// blank-led lines: the trailing lines of a capture. Fewer means the escape
// came inside the data and reading goes on.
constexpr int kBlankLinesBeforeEnd = 3;

}  // namespace

LineLoad::Verdict LineLoad::take(std::string_view line, bool atEnd) {
  if (atEnd) return Verdict::Last;
  if (line.empty() || line.front() == ' ') {
    ++blankCount_;
    return Verdict::More;
  }
  if (blankCount_ >= kBlankLinesBeforeEnd && line.front() == runtime::kEscape) {
    return Verdict::DropLastTwo;
  }
  return Verdict::More;
}

int loadQuoteLines(const std::function<runtime::StoredText()>& readLine,
                   const std::function<bool()>& atEnd, int capacity,
                   std::vector<runtime::StoredText>& lines) {
  LineLoad load;
  int lineCount = 0;
  for (int i = 1; i <= capacity; ++i) {
    lines.push_back(readLine());
    ++lineCount;
    const LineLoad::Verdict verdict = load.take(lines.back().text(), atEnd());
    if (verdict == LineLoad::Verdict::Last) break;
    if (verdict == LineLoad::Verdict::DropLastTwo) {
      // Only the count shrinks: with 42 lines read into an empty vector, the result is 40 while
      // lines still holds 42.
      lineCount -= 2;
      break;
    }
  }
  return lineCount;
}

}  // namespace converter
