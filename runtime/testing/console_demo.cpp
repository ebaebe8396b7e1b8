// A small program for the end-to-end test of the console on a real
// terminal: it draws every glyph and colour, shows the codes of the keys
// pressed until Enter, reads a line and ends with the time of day.
#include <string>

#include "runtime/program.h"

namespace {

using runtime::Console;
using runtime::LineEnd;

std::string keyCodes(const std::string& key) {
  std::string text;
  for (char c : key) {
    if (!text.empty()) text += ' ';
    text += std::to_string(static_cast<unsigned char>(c));
  }
  return text;
}

// Codes the character rules act on are drawn as "." here.
bool hasRule(int code) {
  return code == 7 || code == 9 || code == 10 || code == 12 || code == 13 || code == 28 ||
         code == 29;
}

void demo(runtime::System& system) {
  Console& c = system.console();
  c.selectTextScreen();
  c.clearScreen();
  c.setKeyLine(false);
  c.locate(std::nullopt, std::nullopt, false);
  c.tabTo(34);
  c.printText("Console demo", LineEnd::Yes);
  c.tabTo(34);
  c.printText(std::string(12, '\xcd'), LineEnd::Yes);
  // Rows 3-10: codes 0-255, 32 to a row.
  for (int row = 0; row < 8; ++row) {
    std::string glyphs;
    for (int i = 0; i < 32; ++i) {
      const int code = row * 32 + i;
      glyphs += hasRule(code) ? '.' : static_cast<char>(code);
    }
    c.printText(glyphs, LineEnd::Yes);
  }
  // Row 11: the sixteen foregrounds; row 12: the eight backgrounds; row 13 blinks.
  for (int foreground = 0; foreground < 16; ++foreground) {
    c.setColor(foreground, foreground == 0 ? 7 : 0);
    const char label[] = {'F', static_cast<char>('0' + foreground % 10), '\0'};
    c.printText(label);
  }
  c.setColor(7, 0);
  c.printText("", LineEnd::Yes);
  for (int background = 0; background < 8; ++background) {
    c.setColor(15, background);
    const char label[] = {'B', static_cast<char>('0' + background), '\0'};
    c.printText(label);
  }
  c.setColor(7, 0);
  c.printText("", LineEnd::Yes);
  c.setColor(30, 4);
  c.printText("BLINK");
  c.setColor(7, 0);
  c.printText("", LineEnd::Yes);
  c.printText("\xd6\xc4\xc4\xb7 \xba\xba \xd3\xc4\xc4\xbd", LineEnd::Yes);
  c.printText("Press keys, Enter to go on", LineEnd::Yes);
  for (;;) {
    const std::string key = c.waitKey();
    if (key == "\r") break;
    c.locate(16, 1);
    std::string shown = "key ";
    shown += keyCodes(key);
    shown.append(10, ' ');  // blanks out a longer earlier one
    c.printText(shown);
    c.locate(17, 1);
  }
  c.locate(17, 1);
  const std::string line = c.lineInput("Type a line: ");
  std::string echo = "You typed [";
  echo += line;
  echo += ']';
  c.printText(echo, LineEnd::Yes);
  std::string exiting = "Exiting at ";
  exiting += c.timeOfDay();
  c.printText(exiting, LineEnd::Yes);
  system.endProgram();
}

}  // namespace

int main(int argc, char** argv) { return runtime::runOnTerminal(argc, argv, demo); }
