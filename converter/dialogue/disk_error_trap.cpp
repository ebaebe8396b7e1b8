/*
 * Turns a runtime error code into an alarm, a message on the console and the State the dialogue
 * goes on from. The trap changes no state itself but returns it, so the caller has to act on the
 * result. Errors that leave the loaded table usable lead back through tryAgain to the output name;
 * the others lead to the drive choice.
 */
#include "converter/dialogue/disk_error_trap.h"

#include <string>

#include "runtime/text/control_codes.h"
#include "runtime/files/files.h"

namespace converter {
namespace {

using runtime::Console;
using runtime::ErrorCode;
using runtime::LineEnd;

constexpr int kAlarmRounds = 5;

// Each round moves the cursor down one row, so messages land relative to where the error struck:
// from row 9 the alarm fills rows 9 to 13, and a message after one empty line stands on row 15.
void errorAlarm(Console& console) {
  for (int round = 0; round < kAlarmRounds; ++round) {
    console.printText(std::string(2, runtime::kBell), LineEnd::Yes);
    console.countingPause(kAlarmPause);
  }
}

// What follows a disk-full message, and any failure of the DIF file: the
// table is whole, so the output-name prompt starts the writing again.
State tryAgain(Program& program) {
  Console& console = program.system.console();
  console.clearScreen();
  console.locate(8, 1);
  console.printText("TRY AGAIN", LineEnd::Yes);
  return State::OutputPrompt;
}

}  // namespace

State diskErrorTrap(Program& program, ErrorCode code) {
  runtime::System& system = program.system;
  Console& console = system.console();
  // Copied before the reset because the default case still needs it; the reset keeps a later read
  // error from being taken for a DIF failure.
  const bool writingDif = program.conversion.writingDif;
  program.conversion.writingDif = false;
  system.where("in the disk-error trap");

  errorAlarm(console);
  // A quote file with no line at all is reported like a missing one.
  if (code == ErrorCode::InputPastEnd) code = ErrorCode::FileNotFound;

  switch (code) {
    case ErrorCode::DiskNotReady:
      console.printText("", LineEnd::Yes);
      console.printText(program.settings.bellText);
      console.printText(kDiskNotReadyText, LineEnd::Yes);
      console.countingPause(kMessagePause);
      return State::DriveScreen;
    case ErrorCode::DiskFull:
      system.files().closeAll();
      console.printText(program.settings.bellText);
      console.printText(kDiskFullText, LineEnd::Yes);
      console.printText("", LineEnd::Yes);
      console.printText("", LineEnd::Yes);
      console.countingPause(kMessagePause);
      return tryAgain(program);
    case ErrorCode::FileNotFound:
      console.printText("", LineEnd::Yes);
      console.printText(kFileNotFoundText, LineEnd::Yes);
      console.countingPause(kMessagePause);
      return State::DriveScreen;
    default:
      console.printText("", LineEnd::Yes);
      console.printText(runtime::errorMessage(code), LineEnd::Yes);
      console.countingPause(kMessagePause);
      if (!writingDif) return State::DriveScreen;
      // Closed before the retry, since the output prompt leads to opening a DIF file again.
      system.files().closeAll();
      return tryAgain(program);
  }
}

}  // namespace converter
