#include "runtime/text_storage.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "runtime/errors/errors.h"

namespace runtime {
namespace {

long used(TextStorage& storage, bool compact = false) {
  return TextStorage::kCapacity - storage.freeText(compact);
}

TEST(TextStorage, ReleasedTextsAreGarbageUntilACompaction) {
  TextStorage storage;
  EXPECT_EQ(storage.freeText(false), TextStorage::kCapacity);
  std::optional<StoredText> first(std::in_place, storage, std::string(255, 'a'));
  std::optional<StoredText> second(std::in_place, storage, std::string(10, 'b'));
  struct Step {
    const char* what;
    std::function<void()> change;
    bool compact;
    long used;  // kCapacity - freeText after the step
  };
  const Step steps[] = {
      {"a line of 255 and one of 10", [] {}, false, 265},
      {"the first shortened to 100: its 255 become garbage",
       [&] { *first = std::string(100, 'c'); }, false, 365},
      {"compaction gives the garbage back", [] {}, true, 110},
      {"the 10 reset", [&] { second->reset(); }, false, 110},
      {"compaction", [] {}, true, 100},
      {"compacting twice changes nothing", [] {}, true, 100},
      {"an empty text costs nothing", [&] { *second = ""; }, false, 100},
      {"moved: the charge goes with it", [&] { *second = std::move(*first); }, false, 100},
      {"the moved-from text goes: nothing released", [&] { first.reset(); }, false, 100},
      {"the other goes: its 100 are garbage", [&] { second.reset(); }, false, 100},
      {"compaction", [] {}, true, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    EXPECT_EQ(used(storage, step.compact), step.used);
  }
}

TEST(TextStorage, ATextMovedToAnotherStorageIsChargedThere) {
  TextStorage here;
  TextStorage there;
  StoredText a(here, "twelve bytes");
  StoredText b(there, "four");
  b = std::move(a);
  EXPECT_EQ(b.text(), "twelve bytes");
  EXPECT_EQ(a.text(), "");
  EXPECT_EQ(used(here, true), 0);    // released there, and compacted
  EXPECT_EQ(used(there, true), 12);  // the four released, the twelve charged
  StoredText c(std::move(b));        // a new text takes the charge over
  EXPECT_EQ(used(there, true), 12);
}

TEST(TextStorage, AnEditInPlaceIsChargedAsAReplacement) {
  TextStorage storage;
  StoredText line(storage, std::string(50, 'x'));
  line.edit([](std::string& text) { text.resize(30); });
  EXPECT_EQ(line.text(), std::string(30, 'x'));
  EXPECT_EQ(used(storage), 80);  // 30 in use, the old 50 garbage
  EXPECT_EQ(used(storage, true), 30);
  line.edit([](std::string&) {});  // unchanged, and still a new text
  EXPECT_EQ(used(storage), 60);
  StoredText empty(storage);
  empty.edit([](std::string&) {});
  EXPECT_EQ(used(storage, true), 30);
}

TEST(TextStorage, CompactionNeverLowersTheFigure) {
  std::mt19937 random(7);
  TextStorage storage;
  std::vector<StoredText> texts;
  for (int i = 0; i < 300; ++i) texts.emplace_back(storage);
  for (int i = 0; i < 20000; ++i) {
    texts[random() % texts.size()] = std::string(random() % 320, 'x');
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
    std::vector<StoredText> lines;
    std::vector<StoredText> cells;
    for (int line = 0; line < 250; ++line) lines.emplace_back(storage, std::string(255, 'l'));
    for (StoredText& line : lines) {
      line = std::string(303, 'e');
      for (int cell = 0; cell < 5; ++cell) cells.emplace_back(storage, std::string(304, 'c'));
      line.reset();
      ASSERT_GE(storage.freeText(false), 0);
    }
  }
  EXPECT_EQ(storage.freeText(true), TextStorage::kCapacity);
}

TEST(TextStorage, TextsInUseBeyondTheCapacityAreOutOfStringSpace) {
  TextStorage storage;
  StoredText big(storage, std::string(static_cast<std::size_t>(TextStorage::kCapacity) - 10, 'b'));
  StoredText small(storage, std::string(10, 's'));
  EXPECT_EQ(storage.freeText(false), 0);
  StoredText more(storage);
  try {
    more = "x";
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::OutOfStringSpace);
  }
  // A text that finds no room loses its old text as well: it was released
  // first, and the figure agrees.
  try {
    small = std::string(11, 's');
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::OutOfStringSpace);
  }
  EXPECT_EQ(small.text(), "");
  EXPECT_EQ(storage.freeText(true), 10);
}

}  // namespace
}  // namespace runtime
