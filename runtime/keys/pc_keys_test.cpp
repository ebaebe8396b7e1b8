#include "runtime/keys/pc_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace runtime {
namespace {

using namespace std::string_literals;

// The names against the PC's own scan codes, written out as key texts, so
// that a wrong number behind a name fails here and not only in agreement
// with itself elsewhere.
TEST(PcKeys, NamesSpellThePcScanCodes) {
  struct Row {
    ScanCode code;
    std::string text;
  };
  const Row rows[] = {
      {ScanCode::CtrlAt, "\0\x03"s}, {ScanCode::ShiftTab, "\0\x0f"s}, {ScanCode::F1, "\0;"s},
      {ScanCode::F10, "\0D"s},       {ScanCode::Home, "\0G"s},        {ScanCode::Up, "\0H"s},
      {ScanCode::PgUp, "\0I"s},      {ScanCode::Left, "\0K"s},        {ScanCode::Right, "\0M"s},
      {ScanCode::End, "\0O"s},       {ScanCode::Down, "\0P"s},        {ScanCode::PgDn, "\0Q"s},
      {ScanCode::Ins, "\0R"s},       {ScanCode::Del, "\0S"s},         {ScanCode::CtrlLeft, "\0s"s},
      {ScanCode::CtrlRight, "\0t"s}, {ScanCode::CtrlEnd, "\0u"s},     {ScanCode::CtrlPgDn, "\0v"s},
      {ScanCode::CtrlHome, "\0w"s},  {ScanCode::CtrlPgUp, "\0\x84"s}, {ScanCode::F11, "\0\x85"s},
      {ScanCode::F12, "\0\x86"s},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.code));
    EXPECT_EQ(extendedKey(row.code), row.text);
    EXPECT_EQ(scanCodeOf(row.text), row.code);
  }
}

TEST(PcKeys, OnlyACodeZeroAndOneMoreIsAnExtendedKey) {
  for (const std::string& text : {""s, "a"s, "\0"s, "H"s, "\0HH"s, "H\0"s, "\r"s}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(scanCodeOf(text), std::nullopt);
  }
}

}  // namespace
}  // namespace runtime
