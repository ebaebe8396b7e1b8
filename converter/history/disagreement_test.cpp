/*
 * Tests the rule for two versions of one day and the sentence that reports it. The version helper
 * builds each side from literal texts and parses the values from them, so a case needs to state
 * only the spelling. The first test passes each pair through disagreementOf and disagreementText
 * and compares the full sentence. The second looks at whether versions agree at all, including
 * other spellings of one value and a figure that is absent.
 */
#include "converter/history/disagreement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace converter {
namespace {

// A version of the day 1984-01-04 of IBM.
DayVersion version(std::string_view source, int line, std::array<const char*, 4> texts) {
  DayVersion day{.source = source, .line = line, .values = {}, .texts = {}};
  for (std::size_t figure = 0; figure < kFigureCount; ++figure) {
    // The version stores views. The cases pass string literals, which last for the whole program,
    // so the tables can hold these versions without owning the texts.
    day.texts[figure] = texts[figure];
    // Parsing the same text keeps value and spelling in step: 6.214E3 becomes 6214 and so equals a
    // plain 6214.
    day.values[figure] = std::strtod(texts[figure], nullptr);
  }
  return day;
}

TEST(Disagreement, TheSentenceNamesTheFiguresThatDifferBothSourcesAndTheOneKept) {
  struct Case {
    const char* what;
    DayVersion later;
    DayVersion earlier;
    bool withinCapture;
    bool keepEarlier;
    const char* sentence;
  };
  // The line numbers show up only in the case within one capture. The other cases give them too,
  // some as 0 for not known, and their sentences must leave them out.
  const Case cases[] = {
      {"one figure, the later kept", version("B.TXT", 7, {"24", "23", "23.25", "6214"}),
       version("A.TXT", 9, {"24", "23", "23.375", "6214"}), false, false,
       "IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; B.TXT kept"},
      {"the earlier kept (a database loaded with keep-existing)",
       version("B.TXT", 7, {"24", "23", "23.25", "6214"}),
       version("A.TXT", 0, {"24", "23", "23.375", "6214"}), false, true,
       "IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in A.TXT; A.TXT kept"},
      {"two figures", version("B.TXT", 7, {"24", "23", "23.25", "6214"}),
       version("A.TXT", 9, {"24.5", "23", "23.375", "6214"}), false, false,
       "IBM 1984-01-04: high 24 and close 23.25 in B.TXT, 24.5 and 23.375 in A.TXT; B.TXT kept"},
      {"all four", version("B.TXT", 7, {"24", "22", "23.25", "100"}),
       version("A.TXT", 9, {"24.5", "22.5", "23.375", "200"}), false, false,
       "IBM 1984-01-04: high 24, low 22, close 23.25 and volume 100 in B.TXT, "
       "24.5, 22.5, 23.375 and 200 in A.TXT; B.TXT kept"},
      {"two lines of one capture", version("B.TXT", 9, {"24", "23", "23.25", "6214"}),
       version("B.TXT", 7, {"24", "23", "23.375", "6214"}), true, false,
       "IBM 1984-01-04: close 23.25 on line 9, 23.375 on line 7 of B.TXT; line 9 kept"},
      {"two captures of one name (loaded by two calls)",
       version("QUOTES.TXT", 9, {"24", "23", "23.25", "6214"}),
       version("QUOTES.TXT", 0, {"24", "23", "23.375", "6214"}), false, true,
       "IBM 1984-01-04: close 23.25 in QUOTES.TXT, 23.375 in QUOTES.TXT (earlier); "
       "QUOTES.TXT (earlier) kept"},
      {"a name that holds a control byte, quoted",
       version("new\nB.TXT", 9, {"24", "23", "23.25", "6214"}),
       version("A.TXT", 0, {"24", "23", "23.375", "6214"}), false, false,
       "IBM 1984-01-04: close 23.25 in 'new'$'\\n''B.TXT', 23.375 in A.TXT; "
       "'new'$'\\n''B.TXT' kept"},
      {"a row of the database with no source", version("B.TXT", 9, {"24", "23", "23.25", "6214"}),
       version("", 0, {"24", "23", "23.375", "6214"}), false, false,
       "IBM 1984-01-04: close 23.25 in B.TXT, 23.375 in the database; B.TXT kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Disagreement> disagreement =
        disagreementOf("IBM", {1984, 1, 4}, c.later, c.earlier, c.withinCapture, c.keepEarlier);
    // A fatal check, because the lines below dereference the optional.
    ASSERT_TRUE(disagreement.has_value());
    // Which side is kept depends on keepEarlier alone, not on the figures or the sources.
    EXPECT_EQ(disagreement->laterKept, !c.keepEarlier);
    EXPECT_EQ(disagreementText(*disagreement), c.sentence);
  }
}

TEST(Disagreement, FiguresAgreeByValueNotBySpelling) {
  struct Case {
    const char* what;
    DayVersion earlier;
    bool agree;
  };
  // One later version serves all the cases, so the outcome turns on the earlier side alone.
  const DayVersion later = version("B.TXT", 7, {"24", "23", "23.125", "6214"});
  // Prices in eighths are exact as doubles, so equality needs no tolerance: 23.1250 equals 23.125,
  // while 23.25 differs.
  const Case cases[] = {
      {"the same texts", version("A.TXT", 9, {"24", "23", "23.125", "6214"}), true},
      {"other texts of the same values",
       version("A.TXT", 9, {"24.0", "23.00", "23.1250", "6.214E3"}), true},
      {"an eighth apart", version("A.TXT", 9, {"24", "23", "23.25", "6214"}), false},
      {"the volume alone", version("A.TXT", 9, {"24", "23", "23.125", "6215"}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty optional is how the rule reports agreement, hence the negation.
    EXPECT_EQ(!disagreementOf("IBM", {1984, 1, 4}, later, c.earlier, false, false), c.agree);
  }
  // A figure that is not there (a database's NULL) agrees with nothing.
  DayVersion missing = later;
  // NaN compares unequal to every number, so the volume differs whatever the later version holds.
  // The other three figures are copies and still agree.
  missing.values[kVolume] = std::numeric_limits<double>::quiet_NaN();
  // The text is set apart from the value, since the sentence prints the text and never formats the
  // number.
  missing.texts[kVolume] = "NULL";
  const std::optional<Disagreement> disagreement =
      disagreementOf("IBM", {1984, 1, 4}, later, missing, false, false);
  ASSERT_TRUE(disagreement.has_value());
  // Checks that the absent volume does not mark its neighbours as differing.
  EXPECT_EQ(disagreement->differs, (std::array<bool, 4>{false, false, false, true}));
  // The copy kept its source, so both sides are named B.TXT and the earlier one gets the suffix.
  EXPECT_EQ(disagreementText(*disagreement),
            "IBM 1984-01-04: volume 6214 in B.TXT, NULL in B.TXT (earlier); B.TXT kept");
}

}  // namespace
}  // namespace converter
