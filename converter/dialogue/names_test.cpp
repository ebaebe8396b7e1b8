/*
 * Checks the three name functions on tables of typed text and expected results, with no console or
 * disk. The cases fix the odd results as well as the plain ones, so a tidier rule for extensions
 * would fail here.
 */
#include "converter/dialogue/names.h"

#include <gtest/gtest.h>

namespace converter {
namespace {

TEST(Names, OnlyThreeSpellingsAreExitWords) {
  struct Case {
    const char* typed;
    bool exits;
  };
  const Case cases[] = {
      {"end", true},  {"END", true},   {"End", true},   {"eNd", false},    {"enD", false},
      {"ENd", false}, {" end", false}, {"end ", false}, {"ending", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    EXPECT_EQ(isExitWord(c.typed), c.exits);
  }
}

TEST(Names, DifFileNamesFromTheAnswerOrTheStem) {
  struct Case {
    const char* typedName;
    const char* answer;
    const char* expected;
  };
  // ABCDEFGHI has nine characters and loses its last four though none is a point, while XYZ.TXT
  // has seven and keeps its extension.
  const Case cases[] = {
      {"QUOTES.TXT", "", "A:QUOTES.DIF"}, {"QUOTES", "", "A:QUOTES.DIF"},
      {"XYZ.TXT", "", "A:XYZ.TXT.DIF"},   {"ABCDEFGHI", "", "A:ABCDE.DIF"},
      {"QUOTES.TXT", "OUT", "A:OUT.DIF"}, {"QUOTES.TXT", "OUT.DIF", "A:OUT.DIF.DIF"},
      {"QUOTES.TXT", "   ", "A:   .DIF"}, {"QUOTES.TXT", "B:OUT", "A:B:OUT.DIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.typedName) + " / \"" + c.answer + "\"");
    EXPECT_EQ(difFileName("A:", c.answer, defaultStem(c.typedName)), c.expected);
  }
}

TEST(Names, ReplacingTheExtensionByDif) {
  struct Case {
    const char* name;
    const char* expected;
  };
  // A:Q.1.2.DIF shows that the cut is at the first point, not the last.
  const Case cases[] = {
      {"A:XYZ.TXT.DIF", "A:XYZ.DIF"}, {"A:QUOTES.DIF", "A:QUOTES.DIF"}, {"A:Q.1.2.DIF", "A:Q.DIF"},
      {"A:.TXT.DIF", "A:.DIF"},       {"XYZ.TXT.DIF", "XYZ.DIF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(withDifExtension(c.name), c.expected);
  }
}

}  // namespace
}  // namespace converter
