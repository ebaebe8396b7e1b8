#include "runtime/files/text_storage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>

#include "runtime/errors/errors.h"

namespace runtime {
namespace {

TEST(TextStorage, ReleasedTextsAreGarbageUntilACompaction) {
  struct Step {
    const char* what;
    std::size_t oldLength;
    std::size_t newLength;
    bool compact;
    long used;  // kCapacity - freeText after the step
  };
  const Step steps[] = {
      {"a new line of 255", 0, 255, false, 255},
      {"another of 10", 0, 10, false, 265},
      {"the first shortened to 100: its 255 become garbage", 255, 100, false, 365},
      {"compaction gives the garbage back", 0, 0, true, 110},
      {"the 10 released", 10, 0, false, 110},
      {"compaction", 0, 0, true, 100},
      {"compacting twice changes nothing", 0, 0, true, 100},
  };
  TextStorage storage;
  EXPECT_EQ(storage.freeText(false), TextStorage::kCapacity);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    storage.replace(step.oldLength, step.newLength);
    EXPECT_EQ(TextStorage::kCapacity - storage.freeText(step.compact), step.used);
  }
  // A new conversion releases everything; compaction gives it all back.
  storage.reset();
  EXPECT_EQ(storage.freeText(false), TextStorage::kCapacity - 100);
  EXPECT_EQ(storage.freeText(true), TextStorage::kCapacity);
}

TEST(TextStorage, CompactionNeverLowersTheFigure) {
  std::mt19937 random(7);
  TextStorage storage;
  std::vector<std::size_t> texts(300, 0);
  for (int i = 0; i < 20000; ++i) {
    std::size_t& text = texts[random() % texts.size()];
    std::size_t length = random() % 320;
    storage.replace(text, length);
    text = length;
    long before = storage.freeText(false);
    ASSERT_GE(before, 0);
    if (random() % 10 == 0) {
      long after = storage.freeText(true);
      ASSERT_GE(after, before);
      ASSERT_EQ(storage.freeText(false), after);
    }
  }
}

// The most the converter keeps: 250 lines of 255 characters lengthened by tab
// expansion to 303, and 5 cells a line, each as long as a whole line and its
// text marker. Done over and over, as in conversion after conversion, with
// no compaction asked for, it never runs out.
TEST(TextStorage, TheLargestConversionsNeverRunOut) {
  TextStorage storage;
  for (int conversion = 0; conversion < 20; ++conversion) {
    for (int line = 0; line < 250; ++line) storage.replace(0, 255);
    for (int line = 0; line < 250; ++line) {
      storage.replace(255, 303);
      for (int cell = 0; cell < 5; ++cell) storage.replace(0, 304);
      storage.replace(303, 0);
      ASSERT_GE(storage.freeText(false), 0);
    }
    storage.reset();
  }
  EXPECT_EQ(storage.freeText(true), TextStorage::kCapacity);
}

TEST(TextStorage, TextsInUseBeyondTheCapacityAreOutOfStringSpace) {
  TextStorage storage;
  storage.replace(0, static_cast<std::size_t>(TextStorage::kCapacity) - 10);
  storage.replace(0, 10);
  EXPECT_EQ(storage.freeText(false), 0);
  try {
    storage.replace(0, 1);
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::OutOfStringSpace);
  }
}

}  // namespace
}  // namespace runtime
