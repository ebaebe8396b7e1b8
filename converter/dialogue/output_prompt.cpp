/*
 * Asks for an output name, settles it against the quote file's path, then writes the converted
 * table under it. The name passes to the writer through conversion.outputName, so that must be set
 * before writeDifFile is called. Failures are not caught here but leave as exceptions for the
 * program loop.
 */
#include "converter/dialogue/output_prompt.h"

#include <string>

#include "converter/writers/dif_writer.h"
#include "converter/dialogue/names.h"
#include "runtime/text/control_codes.h"
#include "runtime/files/files.h"

namespace converter {

using runtime::Console;
using runtime::LineEnd;

void writeDifFile(Program& program) {
  runtime::System& system = program.system;
  ConversionState& conversion = program.conversion;
  runtime::Files& files = system.files();
  system.where("while writing the DIF file");
  // Set before the open, so that a failed open also counts as a writing error; an exception leaves
  // it true.
  conversion.writingDif = true;
  files.openFile(kDifFile, conversion.outputName, runtime::FileMode::Output);
  // The lines with their line ends in blocks: the bytes of line after line.
  writeDifBytes(conversion.table,
                [&](std::string_view bytes) { files.writeText(kDifFile, bytes); });
  // The close can fail too, so the flag is cleared only after it.
  files.closeFile(kDifFile);
  conversion.writingDif = false;
}

State outputPrompt(Program& program) {
  runtime::System& system = program.system;
  ConversionState& conversion = program.conversion;
  Console& console = system.console();
  system.where("at the output-name prompt");

  // Starting at row 9 leaves the refusal on row 8 standing when the name is asked again.
  console.locate(9, 1);
  console.printText(std::string(2, runtime::kBell), LineEnd::Yes);
  console.printText("", LineEnd::Yes);
  console.printText("Please assign a name to the Output File", LineEnd::Yes);
  const std::string answer =
      console.lineInput("Press <Return> for same filename with .DIF filespec: ");
  std::string name = difFileName(conversion.driveText, answer, conversion.typedName);
  console.printText("", LineEnd::Yes);

  const runtime::Files& files = system.files();
  if (files.sameFile(name, conversion.inputPath)) {
    name = withDifExtension(name);
    if (files.sameFile(name, conversion.inputPath)) {
      console.clearScreen();
      console.locate(8, 1);
      console.printText(kQuoteFileItselfText, LineEnd::Yes);
      return State::OutputPrompt;
    }
  }
  console.printText("Saving the Output File as: ");
  console.printText(name, LineEnd::Yes);
  conversion.outputName = name;
  writeDifFile(program);
  return State::AnotherPrompt;
}

}  // namespace converter
