#include "converter/conversion.h"

#include <string>
#include <string_view>

#include "converter/line_parser.h"
#include "converter/load_rules.h"
#include "converter/names.h"
#include "converter/screens.h"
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

// Texts of a previous conversion that an error cut short are replaced now:
// they become garbage in the text storage, as every replaced text does.
void releasePrevious(Program& program) {
  runtime::TextStorage& storage = program.system.textStorage();
  ConversionState& conversion = program.conversion;
  for (const std::string& line : conversion.rawLines) storage.replace(line.size(), 0);
  for (const Row& row : conversion.table.rows) {
    for (const std::string& cell : row) storage.replace(cell.size(), 0);
  }
  conversion.rawLines.clear();
  conversion.lineCount = 0;
  conversion.table = {};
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

  releasePrevious(program);
  // A file that an error left open (the trap closes none for a read error)
  // would block this conversion's own.
  files.closeAll();
  files.openFile(kQuoteFile, conversion.inputPath, runtime::FileMode::Input);
  // Each line is charged to the text storage as it is kept, so that the lines
  // a read error leaves behind are counted as well: the next conversion
  // releases every kept line.
  runtime::TextStorage& storage = system.textStorage();
  conversion.lineCount = loadQuoteLines(
      [&] {
        std::string line = files.readLine(kQuoteFile);
        storage.replace(0, line.size());
        return line;
      },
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

  QuoteTable& table = conversion.table;
  table.rows.assign(static_cast<std::size_t>(conversion.lineCount), Row{});
  for (int i = 1; i <= conversion.lineCount; ++i) {
    console.locate(22, 34);
    console.printText(countItem(i));
    console.printText(countItem(storage.freeText(false)), LineEnd::Yes);

    std::string& line = conversion.rawLines[static_cast<std::size_t>(i - 1)];
    const std::size_t lengthBefore = line.size();
    const bool headerLine = i <= kHeaderLineCount;
    expandTabs(line);
    cutLine(line, headerLine);
    storage.replace(lengthBefore, line.size());
    if (headerLine) continue;

    Row& row = table.rows[static_cast<std::size_t>(i - 1)];
    row = dataRow(line, program.settings.quoteText);
    storage.replace(line.size(), 0);
    line.clear();
    for (const std::string& cell : row) storage.replace(0, cell.size());

    if (storage.freeText(false) < kCompactBelow) {
      console.locate(22, 34);
      console.printText(countItem(storage.freeText(true)), LineEnd::Yes);
    }
  }

  console.locate(23, 12);
  console.printText(std::string(44, ' '), LineEnd::Yes);
  // Header lines 1, 3 and 4 as expanded and cut; line 2 is not carried over.
  for (const int header : {1, 3, 4}) {
    if (header > conversion.lineCount) break;
    const std::size_t index = static_cast<std::size_t>(header - 1);
    table.rows[index][0] = conversion.rawLines[index];
    storage.replace(0, table.rows[index][0].size());
  }
  table.rowCount = conversion.lineCount;
  table.fieldCount = kFieldCount;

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
