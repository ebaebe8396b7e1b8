/*
 * Checks that libxlsxwriter's calls to gmtime and lxw_tmpfile reach the program's own definitions.
 * Inside the test process, dlsym shows which definition is found first, and a second thread shows
 * that gmtime's struct belongs to the calling thread. The last test runs the real program on a
 * small capture and searches the dynamic linker's log for both bindings, since the test binary's
 * exports say nothing of the program's.
 */
#include "converter/writers/xlsx_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/testing/child_process.h"

namespace converter {
namespace {

TEST(XlsxLibrary, TheLibraryIsBoundToTheProgramsGmtimeAndTemporaryFiles) {
  ASSERT_NE(xlsxLibrary(), nullptr);
  // The library's calls go to the first definition the dynamic linker
  // finds, which dlsym finds as well: this program's, where it exports it.
  EXPECT_EQ(::dlsym(RTLD_DEFAULT, "gmtime"), reinterpret_cast<void*>(&::gmtime));
  EXPECT_EQ(::dlsym(RTLD_DEFAULT, "lxw_tmpfile"), reinterpret_cast<void*>(&::lxw_tmpfile));
}

TEST(XlsxLibrary, GmtimeAnswersInAStructOfTheCallingThread) {
  // 3,652 days of 86,400 seconds: ten years from 1970 with two leap days. tm_year counts from
  // 1900, hence 80.
  const time_t start1980 = 315532800;
  const struct tm* here = ::gmtime(&start1980);
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(here->tm_year, 80);
  EXPECT_EQ(here->tm_yday, 0);
  EXPECT_EQ(here->tm_hour, 0);
  const struct tm* there = nullptr;
  std::thread([&] { there = ::gmtime(&start1980); }).join();
  EXPECT_NE(there, here);
  // The same struct for every call of one thread, as the C library's.
  const time_t leapDay2000 = 951782400;
  // This call overwrites the struct that here points to, so the checks below read the new date
  // through the old pointer; tm_mon counts from 0, so 1 is February.
  EXPECT_EQ(::gmtime(&leapDay2000), here);
  EXPECT_EQ(here->tm_mon, 1);
  EXPECT_EQ(here->tm_mday, 29);
}

TEST(XlsxLibrary, TheProgramGivesTheLibraryItsGmtimeAndTemporaryFiles) {
  // The dynamic linker says what it bound each call of the library to
  // (glibc: LD_DEBUG=bindings, into LD_DEBUG_OUTPUT.PID).
  runtime::testing::HostFolder folder;
  folder.writeFile("QUOTES.TXT",
                   "QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES\r\n\r\n"
                   "DATE        HIGH      LOW       CLOSE     VOLUME (100S)\r\n"
                   " --------  --------  --------  --------  --------\r\n"
                   "01/03/84    23 1/2    22 3/4    23          6214\r\n");
  const std::filesystem::path program = TALLYVERSE_PROGRAM;
  runtime::testing::ChildStart start;
  start.program = program;
  // The format matters: the library is loaded only when a workbook is asked for, so another format
  // would log no bindings of it.
  start.arguments = {"--format", "xlsx", "QUOTES.TXT"};
  start.folder = folder.root();
  ::setenv("LD_DEBUG", "bindings", 1);
  ::setenv("LD_DEBUG_OUTPUT", (folder.root() / "bindings").c_str(), 1);
  const runtime::testing::ChildRun run = runtime::testing::runChild(start);
  ::unsetenv("LD_DEBUG");
  ::unsetenv("LD_DEBUG_OUTPUT");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string bindings;
  for (const auto& entry : std::filesystem::directory_iterator(folder.root())) {
    if (!entry.path().filename().string().starts_with("bindings")) continue;
    std::ostringstream text;
    text << std::ifstream(entry.path()).rdbuf();
    bindings += text.str();
  }
  if (bindings.empty()) GTEST_SKIP() << "the dynamic linker says nothing of its bindings";
  for (const std::string symbol : {"gmtime", "lxw_tmpfile"}) {
    SCOPED_TRACE(symbol);
    const std::string bound = "to " + std::filesystem::canonical(program).string() +
                              " [0]: normal symbol `" + symbol + "'";
    bool found = false;
    std::istringstream lines(bindings);
    for (std::string line; std::getline(lines, line);) {
      // Both texts must stand on one line, because other libraries in the process may bind the
      // same symbols.
      if (line.find("libxlsxwriter.so") != std::string::npos &&
          line.find(bound) != std::string::npos) {
        found = true;
      }
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace converter
