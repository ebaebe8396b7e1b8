/*
 * Runs one line behind its reading: LineLoad judges each raw line, and only then is the line held
 * before it parsed and given.
 */
#include "converter/quote_rows.h"

#include <optional>
#include <utility>

#include "converter/load_rules.h"

namespace converter {

ConversionEnd readQuoteRows(const LineSource& source, const ConversionRules& rules,
                            const std::function<void(int number, const Row& row)>& takeRow,
                            ConversionProgress* progress) {
  ConversionEnd end;
  if (source.atEnd()) return end;
  LineLoad load;
  // The line read before the last one, not yet given: an escape-led end
  // would drop it.
  std::optional<std::string> held;
  const auto give = [&](std::string& line, int number) {
    takeRow(number, rowOfLine(line, number, rules.textMarker));
  };
  for (int number = 1;; ++number) {
    std::string line = source.readLine();
    if (progress) progress->lineRead(number);
    // atEnd is asked after the read, so it tells whether this line was the last.
    const LineLoad::Verdict verdict = load.take(line, source.atEnd());
    if (verdict == LineLoad::Verdict::DropLastTwo) {
      end.lineCount = number - 2;
      return end;
    }
    if (held) give(*held, number - 1);
    held = std::move(line);
    if (verdict == LineLoad::Verdict::Last || number == rules.lineCapacity) {
      give(*held, number);
      end.lineCount = number;
      // A file of exactly lineCapacity lines ends with Last, so this stays false.
      end.linesNotRead = verdict != LineLoad::Verdict::Last;
      return end;
    }
  }
}

}  // namespace converter
