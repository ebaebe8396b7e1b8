#include "filter/filter.h"

#include "filter/copy_window.h"
#include "runtime/system.h"

namespace filter {
namespace {

using runtime::FileMode;
using runtime::LineEnd;
using runtime::System;

void showTitle(System& system) {
  system.where("at the title");
  runtime::Console& console = system.console();
  console.clearScreen();
  console.printText(kTitle, LineEnd::Yes);
  console.printText(kStopHint, LineEnd::Yes);
  console.printText("", LineEnd::Yes);
}

std::string takeSource(System& system) {
  system.where("at the source name");
  std::string sourceName = system.console().itemInput(kSourcePrompt);
  // A missing source ends the program here, before the output name is asked
  // or any file made.
  findSource(system, sourceName);
  return sourceName;
}

std::string takeOutput(System& system) {
  system.where("at the output name");
  return system.console().itemInput(kOutputPrompt);
}

FilterOptions takeOptions(System& system) {
  system.where("at the questions");
  return askOptions(
      [&system](std::string_view question) { return askYesNo(system.console(), question); });
}

}  // namespace

void findSource(System& system, const std::string& sourceName) {
  // Opened and closed again only to learn that the file exists.
  system.where("while looking for the source file");
  // An empty name names no file at all, so the source is missing; the file
  // services would call it a bad name.
  if (sourceName.empty()) runtime::raise(runtime::ErrorCode::FileNotFound);
  system.files().openFile(kSourceFile, sourceName, FileMode::Input);
  system.files().closeFile(kSourceFile);
}

void openFiles(System& system, const FilterNames& names) {
  system.where("while opening the source file");
  system.files().openFile(kSourceFile, names.sourceName, FileMode::Record, 1);
  // Opening for output a file that is already open (the source under another
  // name form) is error 55, so the source is never emptied by its own copy.
  system.where("while opening the output file");
  system.files().openFile(kOutputFile, names.outputName, FileMode::Output);
}

bool askYesNo(runtime::Console& console, std::string_view question) {
  console.printText(question);
  for (;;) {
    // waitKey sleeps in the kernel until a key comes, so an unanswered
    // question costs no processor time.
    if (const std::optional<bool> answer = yesNoAnswer(console.waitKey())) {
      console.printText(*answer ? "Y" : "N", runtime::LineEnd::Yes);
      return *answer;
    }
  }
}

CopyState copyOpenFiles(System& system, const FilterOptions& options, CopyForm form) {
  system.where(kWhileCopying);
  // What waits to be shown (the dialogue's last answer) is shown before the
  // copy starts. That also leaves the polls of a copy without echo nothing
  // to bring up to date, so they never read the clock.
  system.console().flush();
  filter::FileCopyWindows windows(system, kSourceFile, kOutputFile);
  CopyState state;
  copyLoop(options, windows, state, form);
  return state;
}

FilterProgram runDialogue(System& system) {
  // One way through: every step once, in this order, and no way back. An
  // error at any of them ends the program.
  FilterProgram program;
  showTitle(system);
  program.names.sourceName = takeSource(system);
  program.names.outputName = takeOutput(system);
  program.options = takeOptions(system);
  openFiles(system, program.names);
  return program;
}

void run(System& system) {
  FilterProgram program = runDialogue(system);
  program.copy = copyOpenFiles(system, program.options);
  // Closing the files writes the output's last record with its end mark.
  system.endProgram(0);
}

}  // namespace filter
