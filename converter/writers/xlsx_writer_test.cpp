#include "converter/writers/xlsx_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <latch>
#include <set>
#include <string>
#include <thread>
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

// Rows of a capture of `days` trading days from the start of 1984, its
// prices in eighths moving with the day's number and `seed`: different
// captures give different workbooks.
void addDays(XlsxWorkbook& book, int days, int seed = 0) {
  for (int day = 0; day < days; ++day) {
    const int month = day / 28 % 12 + 1;
    const int year = 84 + day / (28 * 12);
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", month, day % 28 + 1, year % 100);
    const auto price = [&](int offset) {
      const int eighths = 160 + (day * 7 + seed * 13 + offset) % 97;
      return std::to_string(eighths / 8) + "." + std::to_string(eighths % 8 * 125);
    };
    const std::string high = price(9), low = price(0), close = price(4);
    const std::string volume = std::to_string(1000 + (day * 31 + seed) % 9000);
    book.addRow(RowRead({date, high, low, close, volume}).day);
  }
}

// Rows whose date is a text of 2,000 characters, each its own (a
// workbook in memory keeps one of texts that are alike): the sheet, or the
// workbook's texts, pass the megabyte a library's file keeps in memory
// (kLibraryFileInMemory) within about 500 of them.
void addLongRows(XlsxWorkbook& book, int rows) {
  for (int r = 0; r < rows; ++r) {
    const std::string text = std::string(2000, 'x') + std::to_string(r);
    book.addRow(RowRead({text, "23.5", "22.75", "23", "6214"}).day);
  }
}
constexpr int kRowsPastAMegabyte = 600;

// The descriptors this process holds open, by number (less the one the
// listing held).
std::set<int> descriptors() {
  std::set<int> open;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    open.insert(std::stoi(entry.path().filename().string()));
  }
  std::erase_if(open, [](int descriptor) { return ::fcntl(descriptor, F_GETFD) == -1; });
  return open;
}

// What a descriptor is open on (Linux: the link in /proc/self/fd): a file
// of no name in folder F reads "F/#12345 (deleted)".
std::string openOn(int descriptor) {
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor)).string();
}

TEST_F(XlsxWorkbookTest, TheLibrarysFilesAreInMemoryUpToAMegabyteThenUnnamedInTheFolder) {
  std::set<int> before = descriptors();
  XlsxWorkbook book({.constantMemory = true});
  // The workbook's own file, which the library writes the zip to.
  std::set<int> now = descriptors();
  ASSERT_EQ(now.size(), before.size() + 1);
  before = now;
  book.beginCapture("QVX");
  addDays(book, 2000);
  // The sheet's 2,000 rows in memory: no file, no descriptor.
  EXPECT_EQ(descriptors(), before);
  addLongRows(book, kRowsPastAMegabyte);
  now = descriptors();
  ASSERT_EQ(now.size(), before.size() + 1);
  for (const int descriptor : now) {
    if (before.contains(descriptor)) continue;
    const std::string on = openOn(descriptor);
    SCOPED_TRACE(on);
    EXPECT_TRUE(on.starts_with(folder_.string() + "/"));
    EXPECT_TRUE(on.ends_with(" (deleted)"));
  }
  EXPECT_TRUE(folderEmpty());
  EXPECT_TRUE(book.finish().starts_with("PK\x03\x04"));
  EXPECT_TRUE(folderEmpty());
}

TEST_F(XlsxWorkbookTest, ALibrarysFileTheHostRefusesIsRaisedNotWrittenIntoTheWorkbook) {
  // The library's file of a sheet past a megabyte is made when its rows
  // pass it (constant memory), or when the close writes the sheet (in
  // memory); the temporary folder is gone by then.
  for (const bool constantMemory : {true, false}) {
    SCOPED_TRACE(constantMemory ? "constant memory" : "in memory");
    std::optional<int> hostError;
    try {
      XlsxWorkbook book({.constantMemory = constantMemory});
      book.beginCapture("QVX");
      ::setenv("TMPDIR", (folder_ / "gone").c_str(), 1);
      addLongRows(book, kRowsPastAMegabyte);
      book.finish();
    } catch (const runtime::Error& error) {
      hostError = error.hostError();
      // Raised as the temporary folder's, which a scripted run names.
      EXPECT_TRUE(error.inTemporaryFolder());
    }
    ::setenv("TMPDIR", folder_.c_str(), 1);
    EXPECT_EQ(hostError, ENOENT);
  }
}

TEST_F(XlsxWorkbookTest, AWorkbookWhoseCloseFailsKeepsNoFileOpen) {
  // The close fails as it writes the zip, past the process's file size
  // limit (its signal ignored, a write past it fails with EFBIG), at the
  // first sheet, the rows of both sheets in files of their own.
  const std::set<int> before = descriptors();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old {};
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &old), 0);
  rlimit oldLimit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
  std::optional<runtime::ErrorCode> code;
  {
    XlsxWorkbook book({.allSheet = true, .constantMemory = true});
    book.beginCapture("QVX");
    addLongRows(book, kRowsPastAMegabyte);
    rlimit small = oldLimit;
    small.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    try {
      book.finish();
    } catch (const runtime::Error& error) {
      code = error.code();
    }
    ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  }
  ::sigaction(SIGXFSZ, &old, nullptr);
  EXPECT_TRUE(code.has_value());
  EXPECT_EQ(descriptors(), before);
  EXPECT_TRUE(folderEmpty());
}

TEST_F(XlsxWorkbookTest, WorkbooksClosedAtOnceOnThreadsHaveTheBytesOfOneAfterAnother) {
  // Small and large sheets, kept in memory and in constant memory, so that
  // the closes write parts in memory and in files at the same time.
  struct Book {
    XlsxOptions options;
    int days;
  };
  const Book books[] = {
      {{}, 40},
      {{.constantMemory = true}, 2000},
      {{.constantMemory = true}, 8000},
      {{.symbolColumn = true}, 8000},
      {{.allSheet = true, .constantMemory = true}, 500},
      {{.allSheet = true}, 300},
  };
  const auto write = [](const Book& book, int seed, const std::function<void()>& beforeClose) {
    XlsxWorkbook workbook(book.options);
    workbook.beginCapture("S" + std::to_string(seed));
    addDays(workbook, book.days, seed);
    if (book.options.allSheet) {
      workbook.beginCapture("T" + std::to_string(seed));
      addDays(workbook, book.days, seed + 1);
    }
    beforeClose();
    return workbook.finish();
  };
  std::vector<std::string> oneAfterAnother;
  for (std::size_t b = 0; b < std::size(books); ++b) {
    oneAfterAnother.push_back(write(books[b], static_cast<int>(b), [] {}));
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> atOnce(std::size(books));
    // Every workbook waits for the others before it closes.
    std::latch ready(static_cast<std::ptrdiff_t>(std::size(books)));
    {
      std::vector<std::jthread> threads;
      for (std::size_t b = 0; b < std::size(books); ++b) {
        threads.emplace_back([&, b] {
          atOnce[b] = write(books[b], static_cast<int>(b), [&] { ready.arrive_and_wait(); });
        });
      }
    }
    for (std::size_t b = 0; b < std::size(books); ++b) {
      SCOPED_TRACE(b);
      EXPECT_EQ(atOnce[b], oneAfterAnother[b]);
    }
  }
  EXPECT_TRUE(folderEmpty());
}

// Past memory the library's files of a workbook share one unnamed file of
// the temporary folder: a workbook of many sheets of more than a megabyte
// each holds one descriptor for them all, whatever the number of its
// captures (here 10, with 8 descriptors left), and reads each back whole.
TEST_F(XlsxWorkbookTest, ConstantMemoryHoldsOneFileForAllItsLargeSheets) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' run-time checks the object thrown through a pipe of
  // its own, which a process out of descriptors cannot open: it then
  // reports the error it cannot check as a fault.
  GTEST_SKIP() << "needs free descriptors under the sanitizers";
#endif
  const int lowest = lowestFreeDescriptor();
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit few = old;
  few.rlim_cur = static_cast<rlim_t>(lowest + 8);
  for (const bool constantMemory : {true, false}) {
    SCOPED_TRACE(constantMemory ? "constant memory" : "in memory");
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    std::optional<runtime::ErrorCode> code;
    std::string bytes;
    try {
      XlsxWorkbook book({.allSheet = true, .constantMemory = constantMemory});
      for (int capture = 0; capture < 10; ++capture) {
        book.beginCapture("S" + std::to_string(capture));
        addLongRows(book, kRowsPastAMegabyte);
      }
      bytes = book.finish();
    } catch (const runtime::Error& error) {
      code = error.code();
    }
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(code, std::nullopt);
    EXPECT_NE(bytes.find("xl/worksheets/sheet11.xml"), std::string::npos);
  }
  EXPECT_TRUE(folderEmpty());
}

}  // namespace
}  // namespace converter
