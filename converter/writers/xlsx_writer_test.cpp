#include "converter/writers/xlsx_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "converter/testing/tables.h"
#include "runtime/errors/errors.h"
#include "runtime/testing/child_process.h"

namespace converter {
namespace {

TEST(XlsxWriter, SheetNamesAreValidAndUniqueInAnyCase) {
  SheetNames names;
  const std::string longName(40, 'L');
  struct Case {
    std::string wanted;
    std::string name;
  };
  const Case cases[] = {
      {"QVX", "QVX"},
      {"qvx", "qvx (2)"},
      {"QVX", "QVX (3)"},
      // Excel's forbidden characters, and apostrophes (see take()).
      {"A:B\\C/D?E*F[G]H", "A_B_C_D_E_F_G_H"},
      {"'QUOTE'", "_QUOTE_"},
      {"IT'S", "IT_S"},
      // 31 characters at most, with the number of a duplicate inside them.
      {longName, std::string(31, 'L')},
      {longName, std::string(27, 'L') + " (2)"},
      // No name, and the name Excel keeps for itself.
      {"", "Sheet"},
      {"", "Sheet (2)"},
      {"history", "history (2)"},
      // Code page 437 in UTF-8, folded by its own case pairs.
      {"\x82T\x90", "\xC3\xA9T\xC3\x89"},
      {"\x90T\x90", "\xC3\x89T\xC3\x89 (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(names.take(c.wanted), c.name);
  }
}

TEST(XlsxWriter, ACapturesSheetAndItsChartSheetAreNamedAsAPair) {
  // A workbook of many captures: "All" first, then each capture's sheet,
  // whose chart sheet is its name and " Chart", both free and within 31.
  SheetNames names;
  EXPECT_EQ(names.take("All"), "All");
  const std::string letters31 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";
  const struct {
    std::string wanted;
    std::string name;  // and name + " Chart"
  } cases[] = {
      {"QVX", "QVX"},
      {"All", "All (2)"},
      {"all", "all (3)"},
      {"QVX", "QVX (2)"},
      // A symbol that is another's chart sheet, and one whose chart sheet
      // would be a taken name.
      {"QVX CHART", "QVX CHART (2)"},
      {"IBM Chart", "IBM Chart"},
      {"IBM", "IBM (2)"},
      // Long symbols cut so that both names fit, and stay distinct.
      {letters31, letters31.substr(0, 25)},
      {letters31, letters31.substr(0, 21) + " (2)"},
      {letters31 + "XYZ", letters31.substr(0, 21) + " (3)"},
      {"", "Sheet"},
      {"History", "History (2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    const std::string name = names.takeWithChart(c.wanted);
    EXPECT_EQ(name, c.name);
    EXPECT_LE((name + " Chart").size(), 31u);
  }
  // Every name taken is taken in any case: the pairs and the single names.
  for (const std::string& taken :
       std::vector<std::string>{"QVX CHART", "qvx (2) chart", "ALL (2) CHART", "Sheet Chart",
                                "ibm chart chart", letters31.substr(0, 25) + " chart"}) {
    SCOPED_TRACE(taken);
    EXPECT_NE(names.take(taken), taken);
  }
}

// A workbook of two rows, in a fresh temporary folder.
std::string smallWorkbook(XlsxOptions options) {
  XlsxWorkbook book(options);
  book.beginCapture("QVX");
  book.addRow(RowRead({"01/03/84", "23.5", "22.75", "23", "6214"}).day);
  book.addRow(RowRead({"13/01/84", "-.5", "22.625", "22.625", "5198"}).day);
  return book.finish();
}

class XlsxWorkbookTest : public ::testing::Test {
 protected:
  bool folderEmpty() const { return std::filesystem::is_empty(folder_); }

  runtime::testing::TemporaryFolder tmp_;
  const std::filesystem::path& folder_ = tmp_.root();
};

TEST_F(XlsxWorkbookTest, TheSameRowsGiveTheSameBytesAndLeaveNoFileBehind) {
  const std::string inMemory = smallWorkbook({});
  const std::string constantMemory = smallWorkbook({.constantMemory = true});
  // Past the two-second step of a ZIP entry's time.
  ::sleep(2);
  EXPECT_TRUE(inMemory.starts_with("PK\x03\x04"));
  EXPECT_EQ(smallWorkbook({}), inMemory);
  EXPECT_EQ(smallWorkbook({.constantMemory = true}), constantMemory);
  EXPECT_TRUE(folderEmpty());
}

// The lowest descriptor free: the same before and after when nothing is
// left open.
int lowestFreeDescriptor() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(fd);
  return fd;
}

// The descriptors the process holds open (Linux: /proc/self/fd, less the
// one the listing holds).
long openDescriptors() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count - 1;
}

TEST_F(XlsxWorkbookTest, AWorkbookDroppedBeforeItsEndWritesNothingAndKeepsNothingOpen) {
  for (const bool constantMemory : {false, true}) {
    SCOPED_TRACE(constantMemory ? "constant memory" : "in memory");
    const long open = openDescriptors();
    {
      XlsxWorkbook book({.allSheet = true, .constantMemory = constantMemory});
      book.beginCapture("QVX");
      book.beginCapture("IBM");
      book.addRow(RowRead({"01/03/84", "23.5", "22.75", "23", "6214"}).day);
    }
    EXPECT_TRUE(folderEmpty());
    EXPECT_EQ(openDescriptors(), open);
  }
}

TEST_F(XlsxWorkbookTest, ARowBeforeAnyCaptureOrACallAfterTheEndIsAFaultOfTheCaller) {
  const RowRead read({"01/03/84", "23.5", "22.75", "23", "6214"});
  const TableRow& row = read.day;
  const auto codeOf = [](const std::function<void()>& call) -> std::optional<runtime::ErrorCode> {
    try {
      call();
    } catch (const runtime::Error& error) {
      return error.code();
    }
    return std::nullopt;
  };
  XlsxWorkbook book;
  EXPECT_EQ(codeOf([&] { book.addRow(row); }), runtime::ErrorCode::InternalError);
  book.beginCapture("QVX");
  book.addRow(row);
  EXPECT_FALSE(book.finish().empty());
  EXPECT_EQ(codeOf([&] { book.addRow(row); }), runtime::ErrorCode::InternalError);
  EXPECT_EQ(codeOf([&] { book.beginCapture("IBM"); }), runtime::ErrorCode::InternalError);
  EXPECT_EQ(codeOf([&] { book.finish(); }), runtime::ErrorCode::InternalError);
}

TEST_F(XlsxWorkbookTest, AMissingTemporaryFolderIsTheHostsError) {
  ::setenv("TMPDIR", (folder_ / "missing").c_str(), 1);
  try {
    XlsxWorkbook book;
    FAIL() << "no error";
  } catch (const runtime::Error& error) {
    EXPECT_NE(error.hostError(), 0);
  }
}

TEST_F(XlsxWorkbookTest, ConstantMemoryHoldsAFilePerSheetAndRunsOutOfThemAsTheHostSays) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' run-time checks the object thrown through a pipe of
  // its own, which a process out of descriptors cannot open: it then
  // reports the error it cannot check as a fault.
  GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
  // A few descriptors above those open now.
  const int lowest = lowestFreeDescriptor();
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit few = old;
  few.rlim_cur = static_cast<rlim_t>(lowest + 8);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  std::optional<runtime::ErrorCode> code;
  int captures = 0;
  try {
    XlsxWorkbook book({.allSheet = true, .constantMemory = true});
    for (; captures < 100; ++captures) {
      book.beginCapture("S" + std::to_string(captures));
      book.addRow(RowRead({"01/03/84", "23.5", "22.75", "23", "6214"}).day);
    }
  } catch (const runtime::Error& error) {
    code = error.code();
  }
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_EQ(code, runtime::ErrorCode::TooManyFiles) << captures << " captures";
  EXPECT_LT(captures, 8);
  // Without constant memory the sheets hold no descriptor.
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  EXPECT_NO_THROW({
    XlsxWorkbook book({.allSheet = true});
    for (int i = 0; i < 100; ++i) {
      book.beginCapture("S" + std::to_string(i));
      book.addRow(RowRead({"01/03/84", "23.5", "22.75", "23", "6214"}).day);
    }
    book.finish();
  });
  ::setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_TRUE(folderEmpty());
}

}  // namespace
}  // namespace converter
