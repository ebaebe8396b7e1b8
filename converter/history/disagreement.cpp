/*
 * Compares two versions of a trading day by their numeric values and, where any differ, builds a
 * record that disagreementText turns into a sentence. The flags in differs link the two steps: the
 * comparison sets them, and the sentence names just the figures they mark. Values decide whether
 * versions disagree, while the wording comes from the texts, so figures appear as their sources
 * spelled them.
 */
#include "converter/history/disagreement.h"

#include "runtime/text/shown_name.h"

namespace converter {

std::string_view figureName(Figure figure) {
  // The enum value is the index, so these names must stay in the order of Figure.
  static constexpr std::string_view kNames[kFigureCount] = {"high", "low", "close", "volume"};
  return kNames[figure];
}

namespace {

Disagreement::Side sideOf(const DayVersion& version) {
  Disagreement::Side side;
  // The views are copied into strings here, so a Disagreement stays good after the storage behind
  // the DayVersion has gone.
  side.source = version.source;
  side.line = version.line;
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    side.texts[figure] = version.texts[figure];
  }
  return side;
}

// "a", "a and b", "a, b and c": the parts of one side of the sentence.
std::string listed(const std::string* parts, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    // The separator is chosen by the part that follows it: with three parts, the second gets a
    // comma and the third, being last, gets the word.
    if (i > 0) text += i + 1 == count ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

std::string lineOf(int line) {
  return "line " + std::to_string(line);
}

}  // namespace

std::optional<Disagreement> disagreementOf(std::string_view symbol, const CalendarDate& date,
                                           const DayVersion& later, const DayVersion& earlier,
                                           bool withinCapture, bool keepEarlier) {
  Disagreement disagreement;
  bool any = false;
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    // By value: the same figure in another spelling agrees. A figure that
    // is not there (a database's NULL, read as NaN) agrees with nothing.
    disagreement.differs[figure] = !(later.values[figure] == earlier.values[figure]);
    // The loop goes on after the first difference, because the sentence needs every figure that
    // differs.
    any = any || disagreement.differs[figure];
  }
  // Agreeing versions leave before any text is copied.
  if (!any) return std::nullopt;
  disagreement.symbol = symbol;
  disagreement.date = date;
  disagreement.later = sideOf(later);
  disagreement.earlier = sideOf(earlier);
  disagreement.withinCapture = withinCapture;
  disagreement.laterKept = !keepEarlier;
  return disagreement;
}

std::string disagreementText(const Disagreement& disagreement) {
  std::string laterParts[kFigureCount];
  std::string earlierParts[kFigureCount];
  // Counts the differing figures and packs them at the front of both arrays. If high and close
  // differ, count is 2 and slot 1 holds the close on both sides.
  std::size_t count = 0;
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    if (!disagreement.differs[figure]) continue;
    laterParts[count] = std::string(figureName(static_cast<Figure>(figure))) + " " +
                        disagreement.later.texts[figure];
    // No figure name here: the earlier side is read by its position, so both lists must keep the
    // same order.
    earlierParts[count] = disagreement.earlier.texts[figure];
    ++count;
  }
  std::string text =
      disagreement.symbol + " " + isoDate(disagreement.date) + ": " + listed(laterParts, count);
  if (disagreement.withinCapture) {
    // Both lines share one source, so it is named once and the line numbers tell the versions
    // apart.
    const Disagreement::Side& kept =
        disagreement.laterKept ? disagreement.later : disagreement.earlier;
    return text + " on " + lineOf(disagreement.later.line) + ", " + listed(earlierParts, count) +
           " on " + lineOf(disagreement.earlier.line) + " of " +
           runtime::shownName(disagreement.later.source) + "; " + lineOf(kept.line) + " kept";
  }
  const std::string later = runtime::shownName(disagreement.later.source);
  std::string earlier = disagreement.earlier.source.empty()
                            ? "the database"
                            : runtime::shownName(disagreement.earlier.source);
  // Without the suffix, two sources shown alike would leave the closing words ambiguous. It is
  // added before the sentence is built, so both mentions of the earlier source carry it.
  if (earlier == later) earlier += " (earlier)";
  return text + " in " + later + ", " + listed(earlierParts, count) + " in " + earlier + "; " +
         (disagreement.laterKept ? later : earlier) + " kept";
}

}  // namespace converter
