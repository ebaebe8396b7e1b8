#include "filter/filter_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/keys/pc_keys.h"

namespace filter {
namespace {

TEST(FoldUpper, FoldsOnlyTheLettersAToZ) {
  struct Row {
    int code;
    int expected;
  };
  const Row rows[] = {
      {'a', 'A'},
      {'m', 'M'},
      {'z', 'Z'},
      // The neighbours of the lower-case range stay.
      {'`', '`'},
      {'{', '{'},
      // Upper case, digits, controls and the high half are untouched.
      {'A', 'A'},
      {'5', '5'},
      {0, 0},
      {13, 13},
      {127, 127},
      {128, 128},
      {225, 225},
      {161, 161},
      {255, 255},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    EXPECT_EQ(foldUpper(static_cast<std::uint8_t>(row.code)), row.expected);
  }
}

TEST(FoldUpper, OnATextKeepsTheFirstCharacterOnly) {
  struct Row {
    std::string text;
    std::string expected;
  };
  const Row rows[] = {
      {"y", "Y"},
      {"yes", "Y"},
      {"N", "N"},
      {"", ""},
      {runtime::extendedKey(runtime::ScanCode::Up), std::string(1, '\0')},  // the Up arrow
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(foldUpper(row.text), row.expected);
  }
}

TEST(YesNoAnswer, AcceptsYAndNInEitherCaseOnly) {
  struct Row {
    std::string key;
    std::optional<bool> expected;
  };
  const Row rows[] = {
      {"y", true},
      {"Y", true},
      {"n", false},
      {"N", false},
      // Ignored keys: Enter, space, digits, other letters, Esc.
      {"\r", std::nullopt},
      {" ", std::nullopt},
      {"1", std::nullopt},
      {"x", std::nullopt},
      {"\x1b", std::nullopt},
      // Extended keys whose scan codes are the codes of Y and N (F-keys on
      // some layouts): the leading 0 is what counts.
      {std::string("\0Y", 2), std::nullopt},
      {std::string("\0N", 2), std::nullopt},
      {runtime::extendedKey(runtime::ScanCode::Up), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.key));
    EXPECT_EQ(yesNoAnswer(row.key), row.expected);
  }
}

TEST(AskOptions, AsksInOrderAndSkipsWhatAnEarlierAnswerRulesOut) {
  struct Row {
    const char* name;
    std::vector<bool> answers;
    std::vector<std::string_view> questions;
    FilterOptions expected;
  };
  const Row rows[] = {
      // Answers n y Y n y N: no Truncate question after the Y to Convert values.
      {"first worked dialogue",
       {false, true, true, false, true, false},
       {kFilterControlQuestion, kToUpperQuestion, kFoldHighQuestion, kExpandCrQuestion,
        kCompressCrLfQuestion, kDisplayQuestion},
       {.filterControl = false,
        .toUpper = true,
        .foldHigh = true,
        .truncateHigh = false,
        .expandCr = false,
        .compressCrLf = true,
        .display = false}},
      // Answers Y N N Y Y Y: no Compress question after the Y to Expand.
      {"second worked dialogue",
       {true, false, false, true, true, true},
       {kFilterControlQuestion, kToUpperQuestion, kFoldHighQuestion, kTruncateHighQuestion,
        kExpandCrQuestion, kDisplayQuestion},
       {.filterControl = true,
        .toUpper = false,
        .foldHigh = false,
        .truncateHigh = true,
        .expandCr = true,
        .compressCrLf = false,
        .display = true}},
      {"all seven asked",
       {false, false, false, false, false, false, false},
       {kFilterControlQuestion, kToUpperQuestion, kFoldHighQuestion, kTruncateHighQuestion,
        kExpandCrQuestion, kCompressCrLfQuestion, kDisplayQuestion},
       {}},
      {"both skips",
       {true, true, true, true, true},
       {kFilterControlQuestion, kToUpperQuestion, kFoldHighQuestion, kExpandCrQuestion,
        kDisplayQuestion},
       {.filterControl = true,
        .toUpper = true,
        .foldHigh = true,
        .truncateHigh = false,
        .expandCr = true,
        .compressCrLf = false,
        .display = true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string_view> asked;
    const FilterOptions options = askOptions([&](std::string_view question) {
      const std::size_t index = asked.size();
      asked.push_back(question);
      return index < row.answers.size() && row.answers[index];
    });
    EXPECT_EQ(asked, row.questions);
    EXPECT_EQ(options, row.expected);
  }
}

TEST(AskOptions, QuestionTextsAreExact) {
  // The Display question has two blanks before its bracket; the answer
  // letters land in fixed columns (question length + 1).
  struct Row {
    std::string_view question;
    std::size_t answerColumn;
  };
  const Row rows[] = {
      {kFilterControlQuestion, 30}, {kToUpperQuestion, 46},  {kFoldHighQuestion, 58},
      {kTruncateHighQuestion, 42},  {kExpandCrQuestion, 33}, {kCompressCrLfQuestion, 35},
      {kDisplayQuestion, 40},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.question);
    EXPECT_EQ(row.question.size() + 1, row.answerColumn);
    EXPECT_TRUE(row.question.ends_with(" [Y or N]"));
  }
  EXPECT_TRUE(kDisplayQuestion.ends_with("translate  [Y or N]"));
}

}  // namespace
}  // namespace filter
