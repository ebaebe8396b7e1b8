/*
 * Draws the converter's text screens and reads the keys and names typed on them. The state
 * functions keep the answers in the shared Program and return the state the loop runs next. The
 * drive screen must come before the file screen, which puts the chosen drive ahead of both the
 * listing pattern and the typed name. Errors are not caught here, so a failed listing leaves the
 * file screen before a name is asked.
 */
#include "converter/dialogue/screens.h"

#include <array>
#include <string>
#include <string_view>

#include "converter/dialogue/names.h"
#include "converter/capture/quote_rows.h"
#include "runtime/text/control_codes.h"
#include "runtime/errors/errors.h"

namespace converter {
namespace {

using runtime::Console;
using runtime::LineEnd;

// Code-page-437 glyphs of the frames and rules.
constexpr char kTopLeft = static_cast<char>(214);  // double vertical, single horizontal
constexpr char kTopRight = static_cast<char>(183);
constexpr char kBottomLeft = static_cast<char>(211);
constexpr char kBottomRight = static_cast<char>(189);
constexpr char kVertical = static_cast<char>(186);    // double
constexpr char kHorizontal = static_cast<char>(196);  // single
constexpr char kDoubleRule = static_cast<char>(205);

constexpr int kPollsToDiscard = 10;

// The maker's wording: the notice line (35 characters), the author credit
// (15) and the two address rows (20 and 16).
constexpr std::string_view kMakerNotice = "(C) 1984 Cobaltfield Software Works";
constexpr std::string_view kAuthorCredit = "Cobaltfield R&D";
constexpr std::string_view kStreetAddress = "77 Quillmoor Bend Rd";
constexpr std::string_view kCityLine = "Orvale, QZ 09999";

// The notice frame is 62 characters wide inside its two sides.
constexpr std::size_t kNoticeWidth = 62;
// The title frame is 34.
constexpr std::size_t kTitleWidth = 34;

struct NoticeText {
  std::size_t leadingSpaces;
  std::string_view text;
};

// Each row is padded or cut to the frame's 62 columns when drawn: 20 leading spaces and 23
// characters of text leave 19 blanks before the right side.
constexpr std::array<NoticeText, 11> kNoticeTexts{{
    {4, ""},
    {4, ""},
    {0, ""},
    {20, "***** Cobaltfield *****"},
    {22, kStreetAddress},
    {23, kCityLine},
    {0, ""},
    {7, ""},
    {2, ""},
    {2, ""},
    {2, ""},
}};

// Title frame rows 3 to 16: the text and its tab column (0: an empty row).
struct TitleText {
  int column;
  std::string_view text;
};

// Columns count from the screen's edge, not the frame's. The inside runs from 23 to 56, so the 22
// characters at 29 have six blanks on either side.
constexpr std::array<TitleText, 14> kTitleTexts{{
    {0, ""},
    {29, "***** Tallyverse *****"},
    {0, ""},
    {34, "the program"},
    {38, "to"},
    {34, "interchange"},
    {0, ""},
    {26, "* Dow Jones  News/Retrieval *"},
    {29, "Daily Historical Quotes"},
    {0, ""},
    {34, "from  text"},
    {38, "to"},
    {32, "DIF  variables"},
    {0, ""},
}};
// A zero-based index into kTitleTexts; it must move with its row when the table changes.
constexpr std::size_t kBrightTitleRow = 1;  // "***** Tallyverse *****"

// The result is two characters wider than width: the notice frame takes columns 7 to 70 and the
// title frame 22 to 57.
std::string frameLine(char left, char right, std::size_t width) {
  std::string line(1, left);
  line.append(width, kHorizontal);
  line += right;
  return line;
}

void newLine(Console& console) {
  console.printText("", LineEnd::Yes);
}

void normal(Console& console) {
  console.setColor(7, 0);
}

// Swaps the two normal colours for this text alone and puts them back, so callers need no reset.
void highlighted(Console& console, std::string_view text) {
  console.setColor(0, 7);
  console.printText(text);
  normal(console);
}

}  // namespace

// Tabs set only the column, so the banner starts on the cursor's row; both screens that use it
// clear first to get rows 1 to 3. The rule has ten glyphs to match the ten letters above it.
void programBanner(Console& console) {
  console.tabTo(34);
  console.printText("Tallyverse", LineEnd::Yes);
  console.tabTo(34);
  console.printText(std::string(10, kDoubleRule), LineEnd::Yes);
  console.tabTo(32);
  console.printText("by Cobaltfield", LineEnd::Yes);
}

// The number of polls is fixed, so this ends even while keys keep arriving.
void discardPendingKeys(Console& console) {
  for (int poll = 0; poll < kPollsToDiscard; ++poll) console.pollKey();
}

State startup(Program& program) {
  runtime::System& system = program.system;
  system.where("at start-up");
  program.settings.lineCapacity = kDialogueLineCapacity;
  program.settings.bellText = std::string(3, runtime::kBell);
  // The bell text that goes ahead of disk messages is set before the trap is armed; an error
  // earlier than this goes to the standard report.
  system.trap().setErrorTrap();
  program.settings.quoteText = std::string(1, kTextMarker);

  Console& console = system.console();
  console.selectTextScreen();
  console.clearScreen();
  console.setKeyLine(false);
  console.locate(std::nullopt, std::nullopt, false);
  return State::NoticeScreen;
}

State noticeScreen(Program& program) {
  program.system.where("at the notice screen");
  Console& console = program.system.console();
  newLine(console);
  console.tabTo(18);
  console.printText(std::string(14, '*') + " COBALTFIELD " + std::string(15, '*'), LineEnd::Yes);
  newLine(console);
  console.tabTo(28);
  console.printText("User-Supported Software", LineEnd::Yes);
  newLine(console);
  console.tabTo(7);
  console.printText(frameLine(kTopLeft, kTopRight, kNoticeWidth), LineEnd::Yes);
  for (const NoticeText& notice : kNoticeTexts) {
    std::string row(notice.leadingSpaces, ' ');
    row += notice.text;
    row.resize(kNoticeWidth, ' ');
    console.tabTo(7);
    console.printText(kVertical + row + kVertical, LineEnd::Yes);
  }
  console.tabTo(7);
  console.printText(frameLine(kBottomLeft, kBottomRight, kNoticeWidth), LineEnd::Yes);
  console.tabTo(27);
  console.printText(kMakerNotice, LineEnd::Yes);
  console.printText(std::string(2, runtime::kBell), LineEnd::Yes);
  // Keys typed during the pause stay waiting: the first one ends the title.
  console.countingPause(kNoticePause);
  return State::TitleScreen;
}

State titleScreen(Program& program) {
  program.system.where("at the title screen");
  Console& console = program.system.console();
  console.clearScreen();
  console.tabTo(29);
  console.printText("**** Cobaltfield *****", LineEnd::Yes);
  console.tabTo(22);
  console.printText(frameLine(kTopLeft, kTopRight, kTitleWidth), LineEnd::Yes);
  for (std::size_t row = 0; row < kTitleTexts.size(); ++row) {
    const TitleText& title = kTitleTexts[row];
    console.tabTo(22);
    console.printText(std::string(1, kVertical));
    if (title.column != 0) {
      // The bright title takes its colour before the spaces that lead to it.
      if (row == kBrightTitleRow) console.setColor(15, 0);
      console.tabTo(title.column);
      console.printText(title.text);
      if (row == kBrightTitleRow) normal(console);
    }
    console.tabTo(57);
    console.printText(std::string(1, kVertical), LineEnd::Yes);
  }
  console.tabTo(22);
  console.printText(frameLine(kBottomLeft, kBottomRight, kTitleWidth), LineEnd::Yes);
  console.tabTo(42);
  console.printText(kAuthorCredit, LineEnd::Yes);
  // The heading, 16 frame rows and the credit fill rows 1 to 18, so four empty lines put the
  // prompt on row 23.
  for (int row = 19; row <= 22; ++row) newLine(console);
  console.tabTo(33);
  console.printText("Press any Key", LineEnd::Yes);
  console.waitKey();
  return State::DriveScreen;
}

State driveScreen(Program& program) {
  program.system.where("at the drive screen");
  Console& console = program.system.console();
  console.clearScreen();
  // A key left over from an earlier screen must not be taken as the drive.
  discardPendingKeys(console);
  programBanner(console);
  console.printText("\n\n\n\n\n", LineEnd::Yes);
  newLine(console);
  newLine(console);
  console.printText("Select drive for data retrieval and storage: ", LineEnd::Yes);
  newLine(console);
  console.tabTo(22);
  highlighted(console, " A ");
  console.printText("  ");
  highlighted(console, " B ");
  // A starts in column 22 and B ends in 29, so this tab leaves the same gap of two as the printed
  // blanks.
  console.tabTo(32);
  highlighted(console, " C ");
  console.printText("  ");
  highlighted(console, " D ");
  console.printText("  ");
  highlighted(console, " E ");
  console.printText(std::string(2, runtime::kBell), LineEnd::Yes);
  // Any key is a drive: what names no drive fails at the listing.
  program.conversion.driveText = console.waitKey() + ":";
  return State::FileScreen;
}

State fileScreen(Program& program) {
  runtime::System& system = program.system;
  ConversionState& conversion = program.conversion;
  system.where("at the file screen");
  Console& console = system.console();
  console.clearScreen();
  programBanner(console);
  console.printText("\n", LineEnd::Yes);
  console.printText("AVAILABLE FILES ON DISK: ");
  console.printText(conversion.driveText, LineEnd::Yes);
  // Drive A gives the pattern A:*.*. This is the first disk access on the chosen drive, so a bad
  // drive key shows up here.
  system.listFiles(conversion.driveText + "*.*");
  newLine(console);
  console.printText("What Dow Jones Daily Historical text file do you want to convert?",
                    LineEnd::Yes);
  console.printText("Specify 'end' to exit", LineEnd::Yes);
  newLine(console);
  conversion.typedName = console.lineInput("TYPE IN ENTIRE FILE NAME AND PRESS RETURN: ");
  // Keeps the full name for opening the file, since typedName is later shortened to the output
  // stem.
  conversion.inputPath = conversion.driveText + conversion.typedName;
  if (conversion.typedName.empty()) {
    newLine(console);
    console.printText("ERROR!!  TRY AGAIN!!", LineEnd::Yes);
    // The file screen clears itself on the next pass, so without the pause the message would
    // vanish at once.
    console.countingPause(kEmptyNamePause);
    return State::FileScreen;
  }
  // The whole name must match, so a quote file called END cannot be chosen, but END.TXT can.
  if (isExitWord(conversion.typedName)) return State::Exit;
  return State::Conversion;
}

State anotherPrompt(Program& program) {
  runtime::System& system = program.system;
  system.where("at the convert-another question");
  Console& console = system.console();
  for (int line = 0; line < 3; ++line) newLine(console);
  console.printText("File save completed, Want to convert another ");
  highlighted(console, " y ");
  console.printText(" / ");
  highlighted(console, " n ");
  // Keys typed while the file was being converted and saved must not answer the question.
  discardPendingKeys(console);
  console.printText(std::string(2, runtime::kBell), LineEnd::Yes);
  const std::string key = console.waitKey();
  // Any key but y or Y ends the program, Return included.
  if (key != "y" && key != "Y") return State::Exit;
  console.clearScreen();
  // The conversion's files, texts and names go; the start-up settings and the
  // armed trap stay.
  system.files().closeAll();
  program.conversion = {};
  return State::DriveScreen;
}

State exitProgram(Program& program) {
  runtime::System& system = program.system;
  system.where("at the exit");
  Console& console = system.console();
  console.printText("Exiting at ");
  console.printText(console.timeOfDay(), LineEnd::Yes);
  // Does not come back, which is why no state is returned after it.
  system.endProgram();
}

}  // namespace converter
