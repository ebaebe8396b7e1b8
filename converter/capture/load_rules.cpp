/*
 * Feeds lines one at a time to a LineLoad, storing each before asking for its verdict, until that
 * verdict or the capacity ends the loop.
 */
#include "converter/capture/load_rules.h"

namespace converter {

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
      // Only the count shrinks; both texts stay in `lines`. Three blank-led lines came earlier, so
      // at least 2 remain: seven read give 5.
      lineCount -= 2;
      break;
    }
  }
  return lineCount;
}

}  // namespace converter
