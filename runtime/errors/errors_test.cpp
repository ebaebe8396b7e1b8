/*
 * Checks the numbering and texts of the error codes, and that raise delivers both through a caught
 * Error. The first test calls errorMessage directly over a table of plain numbers, while the
 * second goes through throw and catch.
 */
#include "runtime/errors/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace runtime {
namespace {

TEST(Errors, EveryCodeHasItsMessage) {
  struct Case {
    // A plain int rather than an ErrorCode, so that the table pins the numeric values too: giving
    // an enumerator another number makes its row fail.
    int code;
    const char* message;
  };
  const Case cases[] = {
      {2, "Syntax error"},
      {3, "RETURN without GOSUB"},
      {4, "Out of DATA"},
      {5, "Illegal function call"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {14, "Out of string space"},
      {16, "String formula too complex"},
      {19, "No RESUME"},
      {20, "RESUME without error"},
      {24, "Device Timeout"},
      {25, "Device Fault"},
      {27, "Out of Paper"},
      {50, "FIELD overflow"},
      {51, "Internal error"},
      {52, "Bad file number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O Error"},
      {58, "File already exists"},
      {61, "Disk full"},
      {62, "Input past end"},
      {63, "Bad record number"},
      {64, "Bad file name"},
      {67, "Too many files"},
      {68, "Device Unavailable"},
      {69, "Communication buffer overflow"},
      {70, "Disk Write Protect"},
      {71, "Disk not Ready"},
      {72, "Disk Media Error"},
      {76, "Path not found"},
      // every other number
      {0, "Unprintable error"},
      {1, "Unprintable error"},
      {8, "Unprintable error"},
      {10, "Unprintable error"},
      {26, "Unprintable error"},
      {49, "Unprintable error"},
      {56, "Unprintable error"},
      {73, "Unprintable error"},
      {255, "Unprintable error"},
      {-1, "Unprintable error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The cast is well defined even for unlisted numbers such as -1 or 255, because the enum has
    // int as its fixed underlying type. The comparison is by content, string_view against C
    // string.
    EXPECT_EQ(errorMessage(static_cast<ErrorCode>(c.code)), c.message);
  }
  EXPECT_EQ(errorMessage(ErrorCode::DiskNotReady), "Disk not Ready");
}

TEST(Errors, RaiseThrowsTheCode) {
  try {
    raise(ErrorCode::FileNotFound);
    FAIL() << "no throw";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::FileNotFound);
    EXPECT_EQ(error.number(), 53);
    // Compares characters, not pointers, and so also depends on the text being zero-terminated.
    EXPECT_STREQ(error.what(), "File not found");
  }
}

}  // namespace
}  // namespace runtime
