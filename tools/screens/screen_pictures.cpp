// Makes the pictures of the README: the real converter and filter run on the
// in-memory terminal with scripted keys, and the screens they draw are
// written as SVG files.
//
//   screen_pictures SOURCE_DIR OUTPUT_DIR
//     -> OUTPUT_DIR/notice.svg, drive-screen.svg, file-screen.svg,
//        conversion-end.svg, filter-echo.svg
//
// SOURCE_DIR is the repository, for the example quote file. The same run
// always writes the same bytes: a test compares them with docs/screens.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "converter/dialogue/program.h"
#include "filter/filter.h"
#include "runtime/testing/test_host.h"
#include "tools/screens/svg_screen.h"

namespace {

using runtime::testing::TestHost;
using runtime::testing::TestVt;
using std::chrono::seconds;

struct Picture {
  std::string file;
  std::string title;
  TestVt screen;
};

screens::ScreenCells cellsOf(const TestVt& vt) {
  screens::ScreenCells cells;
  for (int row = 1; row <= runtime::kRows; ++row) {
    for (int column = 1; column <= runtime::kColumns; ++column) {
      cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] =
          vt.modelCell(row, column);
    }
  }
  return cells;
}

bool shows(const TestVt& vt, std::string_view text) {
  for (int row = 1; row <= runtime::kRows; ++row) {
    if (vt.rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

// The screen of the first wait for a key that shows the text.
std::optional<TestVt> firstWaitShowing(const TestHost& t, std::string_view text) {
  for (std::size_t i = 0; i < t.waitCount(); ++i) {
    TestVt vt = t.screenAtWait(i);
    if (shows(vt, text)) return vt;
  }
  return std::nullopt;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void putQuoteDrive(TestHost& t, const std::string& quotes) {
  t.writeFile("A/QUOTES.TXT", quotes);
  // A few more captures, so that the listing has a row of entries.
  t.writeFile("A/IBM84.TXT", quotes);
  t.writeFile("A/XON84.TXT", quotes);
  t.writeFile("A/NOTES", "notes\r\n");
}

// The notice: Ctrl-C during its ten-second pause leaves it on the terminal.
std::optional<TestVt> noticeScreen(const std::string& quotes) {
  TestHost t;
  putQuoteDrive(t, quotes);
  t.interruptAt(seconds{5}, SIGINT);
  t.run(converter::run);
  if (!shows(t.vt(), "User-Supported Software")) return std::nullopt;
  return t.vt();
}

// One conversion of the example, a key at a time, each after the last
// screen is drawn.
bool conversionScreens(const std::string& quotes, std::vector<Picture>& pictures) {
  TestHost t;
  putQuoteDrive(t, quotes);
  t.typeAt(seconds{20}, "x");
  t.typeAt(seconds{30}, "A");
  t.typeAt(seconds{40}, "QUOTES.TXT" + TestHost::kEnter);
  t.typeAt(seconds{60}, TestHost::kEnter);
  t.typeAt(seconds{80}, "n");
  t.run(converter::run);
  const auto drive = firstWaitShowing(t, "Select drive for data retrieval");
  const auto files = firstWaitShowing(t, "TYPE IN ENTIRE FILE NAME");
  const auto end = firstWaitShowing(t, "Want to convert another");
  if (!drive || !files || !end) return false;
  pictures.push_back({"drive-screen.svg", "Tallyverse: the drive screen", *drive});
  pictures.push_back(
      {"file-screen.svg", "Tallyverse: the file screen with the listing of drive A", *files});
  pictures.push_back(
      {"conversion-end.svg", "Tallyverse: the end of a conversion of QUOTES.TXT", *end});
  return true;
}

// The filter's questions answered, then a short copy with the echo on.
std::optional<TestVt> filterScreen() {
  TestHost t;
  t.writeFile("A/LETTER.TXT",
              "Dear reader,\r\n\r\nthe quotes of QVX for January are on drive A.\r\n"
              "Prices are in eighths: 23 1/8 is 23.125.\r\n\x1a");
  t.type("A:LETTER.TXT" + TestHost::kEnter + "A:LETTER.UP" + TestHost::kEnter + "nynnnny");
  t.run(filter::run);
  if (!shows(t.vt(), "PRICES ARE IN EIGHTHS")) return std::nullopt;
  return t.vt();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: screen_pictures SOURCE_DIR OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path source = argv[1];
  const std::filesystem::path output = argv[2];
  const std::string quotes = readFile(source / "examples/A/QUOTES.TXT");
  if (quotes.empty()) {
    std::fprintf(stderr, "screen_pictures: no example quote file under %s\n", argv[1]);
    return 1;
  }

  std::vector<Picture> pictures;
  const auto notice = noticeScreen(quotes);
  const auto filter = filterScreen();
  if (!notice || !filter || !conversionScreens(quotes, pictures)) {
    std::fprintf(stderr, "screen_pictures: a program did not draw the screen it should\n");
    return 1;
  }
  pictures.insert(pictures.begin(), {"notice.svg", "Tallyverse: the contribution notice", *notice});
  pictures.push_back(
      {"filter-echo.svg", "filter: the questions answered and the echo of a copy", *filter});

  std::filesystem::create_directories(output);
  for (const Picture& picture : pictures) {
    std::ofstream out(output / picture.file, std::ios::binary | std::ios::trunc);
    out << screens::svgOfScreen(cellsOf(picture.screen), picture.title);
    if (!out) {
      std::fprintf(stderr, "screen_pictures: cannot write %s\n",
                   (output / picture.file).string().c_str());
      return 1;
    }
  }
  return 0;
}
