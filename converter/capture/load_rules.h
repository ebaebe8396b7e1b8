// Which lines of a quote file a conversion takes.
//
// A captured quote file holds four header lines, one data line per trading
// day, and then a few trailing lines of which the last begins with the escape
// character (the terminal program's sign-off). Reading stops at the end of the
// file, at that escape-led line once three or more empty or blank-led lines
// have been read, or after the line capacity (250).
//
// Empty and blank-led lines are kept in place and counted, so line numbers of
// the file stay row numbers of the table. An escape-led stop drops the
// escape-led line and the line before it, whatever that line holds.
//
//   lines "T", "", "H", " -", "d1", "", "\x1b..." and more -> line count 5
//   (the stop after three blank lines drops "" and "\x1b...")
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/text/control_codes.h"
#include "runtime/text_storage.h"

namespace converter {

// The loading rules for one line after another: what the line just read
// means for the reading. A reader that keeps the lines elsewhere, or only
// one at a time, follows the same rules as loadQuoteLines.
//   take("T", false) -> More;  ... after three blank lines, take("\x1b[0m", false) -> DropLastTwo
class LineLoad {
 public:
  enum class Verdict {
    More,         // counted; read on
    Last,         // counted, and the file ended after it
    DropLastTwo,  // the end of the captured data: neither it nor the line before counts
  };
  // The line just read, and whether nothing is left to read after it.
  // Inline: a script's conversion asks it of every line.
  Verdict take(std::string_view line, bool atEnd) {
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

 private:
  // An escape-led line ends the captured data only after this many empty or
  // blank-led lines: the trailing lines of a capture. Fewer means the escape
  // came inside the data and reading goes on.
  static constexpr int kBlankLinesBeforeEnd = 3;
  int blankCount_ = 0;
};

// Reads lines one by one into `lines` (appending) by the loading rules and
// returns the line count. readLine() yields the next line, a text of the
// program's text storage, so that each line is counted as soon as it is
// kept, whatever error may stop the loading later; atEnd() says
// whether nothing more can be read (end of file or code 26 next). The last
// line before the end is counted whatever it holds.
//   lines {"a","b","c"}, capacity 250 -> 3 (every line read and counted)
//   300 data lines, capacity 250      -> 250 (lines 251 to 300 never read)
int loadQuoteLines(const std::function<runtime::StoredText()>& readLine,
                   const std::function<bool()>& atEnd, int capacity,
                   std::vector<runtime::StoredText>& lines);

}  // namespace converter
