#include "converter/dialogue/conversion.h"

#include <string>
#include <string_view>

#include "converter/capture/line_parser.h"
#include "converter/capture/load_rules.h"
#include "converter/dialogue/names.h"
#include "converter/capture/quote_rows.h"
#include "converter/dialogue/screens.h"
#include "runtime/files/files.h"
#include "runtime/numbers/number_text.h"

namespace converter {
namespace {

using runtime::Console;
using runtime::LineEnd;

// Erases the WORKING and loading lines: they are never longer than this
// unless the name is, and the later prints on the row overwrite from column 1.
const std::string kRowEraser(70, ' ');

std::string countItem(long count) {
  return runtime::numberItem(static_cast<float>(count));
}

// What each step of a conversion works on.
struct Step {
  runtime::System& system;
  ConversionState& conversion;
  Console& console;
};

// Names the step for the error report ("... while loading the quote file").
Step beginStep(Program& program, std::string_view where) {
  program.system.where(where);
  return {program.system, program.conversion, program.system.console()};
}

// Blanks the row of the loading and WORKING lines and puts the cursor at its
// start, where the next line is printed over it.
void clearStatusRow(Console& console) {
  console.locate(8, 1);
  console.printText(kRowEraser);
  console.locate(8, 1);
}

// The conversion's progress on rows 22 and 23: the number of the line and
// the free storage figure, and the figure again once compacted when it runs
// low.
class ScreenProgress : public ConversionProgress {
 public:
  ScreenProgress(Console& console, runtime::TextStorage& storage)
      : console_(console), storage_(storage) {}

  void converting(int number) override {
    console_.locate(22, 34);
    console_.printText(countItem(number));
    console_.printText(countItem(storage_.freeText(false)), LineEnd::Yes);
  }

  void rowStored(int /*number*/) override {
    if (storage_.freeText(false) < kCompactBelow) {
      console_.locate(22, 34);
      console_.printText(countItem(storage_.freeText(true)), LineEnd::Yes);
    }
  }

 private:
  Console& console_;
  runtime::TextStorage& storage_;
};

}  // namespace

void loadQuoteFile(Program& program) {
  auto [system, conversion, console] = beginStep(program, "while loading the quote file");
  runtime::Files& files = system.files();

  console.clearScreen();
  console.setColor(15, 0);
  programBanner(console);
  console.printText("\n\n\n", LineEnd::Yes);
  console.setColor(7, 0);
  console.printText("LOADING FROM DISK: ");
  console.printText(conversion.typedName, LineEnd::Yes);

  // The lines and cells of a conversion that an error cut short (the trap
  // keeps them) go now, before this conversion's lines are stored.
  conversion.rawLines.clear();
  conversion.lineCount = 0;
  conversion.table = {};
  // A file that an error left open (the trap closes none for a read error)
  // would block this conversion's own.
  files.closeAll();
  files.openFile(kQuoteFile, conversion.inputPath, runtime::FileMode::Input);
  runtime::TextStorage& storage = system.textStorage();
  conversion.rawLines.reserve(static_cast<std::size_t>(program.settings.lineCapacity));
  conversion.lineCount = loadQuoteLines(
      [&] { return runtime::StoredText(storage, files.readLine(kQuoteFile)); },
      [&] { return files.atEnd(kQuoteFile); }, program.settings.lineCapacity, conversion.rawLines);

  clearStatusRow(console);
  console.setColor(31, 0);
  console.printText("WORKING");
  console.setColor(7, 0);
  console.printText(" to convert : ");
  console.setColor(15, 0);
  console.printText(conversion.typedName);
  console.setColor(7, 0);
  console.printText(" : to Standard DIF Format.", LineEnd::Yes);
  files.closeFile(kQuoteFile);
}

void convertLines(Program& program) {
  auto [system, conversion, console] = beginStep(program, "while converting the quote lines");
  runtime::TextStorage& storage = system.textStorage();

  console.locate(20, 12);
  console.printText("File contains ");
  console.printText(countItem(conversion.lineCount));
  console.printText(" lines of data.", LineEnd::Yes);
  console.locate(22, 12);
  console.printText("Now working on line # ", LineEnd::Yes);

  ScreenProgress progress(console, storage);
  convertStoredLines(conversion.rawLines, conversion.lineCount, storage, program.settings.quoteText,
                     conversion.table, progress);

  console.locate(23, 12);
  console.printText(std::string(44, ' '), LineEnd::Yes);

  clearStatusRow(console);
  console.printText("File conversion of :");
  console.printText(conversion.typedName);
  console.printText(": completed.", LineEnd::Yes);
  conversion.typedName = defaultStem(conversion.typedName);
}

State runConversion(Program& program) {
  loadQuoteFile(program);
  convertLines(program);
  return State::OutputPrompt;
}

}  // namespace converter
