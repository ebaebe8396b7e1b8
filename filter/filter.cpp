#include "filter/filter.h"

#include "runtime/system.h"

namespace filter {
namespace {

using runtime::FileMode;
using runtime::LineEnd;
using runtime::System;

// The copy loop's view of the open files and the console.
class SystemPorts final : public CopyPorts {
 public:
  explicit SystemPorts(System& system) : system_(system) {}

  std::uint8_t readByte(int position) override {
    // Record n of a file opened with records of 1 byte is its n-th byte.
    const std::string record = system_.files().readRecord(kSourceFile, position);
    return record.empty() ? 0 : static_cast<std::uint8_t>(record.front());
  }
  std::string pollKey() override { return system_.console().pollKey(); }
  void echo(std::string_view text) override { system_.console().printText(text); }
  void write(std::string_view text) override { system_.files().writeText(kOutputFile, text); }

 private:
  System& system_;
};

FilterState showTitle(System& system) {
  system.where("at the title");
  runtime::Console& console = system.console();
  console.clearScreen();
  console.printText(kTitle, LineEnd::Yes);
  console.printText(kStopHint, LineEnd::Yes);
  console.printText("", LineEnd::Yes);
  return FilterState::TitleShown;
}

FilterState takeSource(System& system, FilterProgram& program) {
  system.where("at the source name");
  program.names.sourceName = system.console().itemInput(kSourcePrompt);
  // Opened and closed again only to learn that the file exists; a missing one
  // ends the program here, before the output name is asked or any file made.
  system.where("while looking for the source file");
  // An empty answer names no file at all, so the source is missing; the file
  // services would call it a bad name.
  if (program.names.sourceName.empty()) runtime::raise(runtime::ErrorCode::FileNotFound);
  system.files().openFile(kSourceFile, program.names.sourceName, FileMode::Input);
  system.files().closeFile(kSourceFile);
  return FilterState::SourceFound;
}

FilterState takeOutput(System& system, FilterProgram& program) {
  system.where("at the output name");
  program.names.outputName = system.console().itemInput(kOutputPrompt);
  return FilterState::NamesTaken;
}

FilterState takeOptions(System& system, FilterProgram& program) {
  system.where("at the questions");
  program.options = askOptions(
      [&system](std::string_view question) { return askYesNo(system.console(), question); });
  return FilterState::OptionsTaken;
}

FilterState openFiles(System& system, FilterProgram& program) {
  system.where("while opening the source file");
  system.files().openFile(kSourceFile, program.names.sourceName, FileMode::Record, 1);
  // Opening for output a file that is already open (the source under another
  // name form) is error 55, so the source is never emptied by its own copy.
  system.where("while opening the output file");
  system.files().openFile(kOutputFile, program.names.outputName, FileMode::Output);
  program.copy = CopyState{};
  return FilterState::Translating;
}

FilterState translate(System& system, FilterProgram& program) {
  system.where("while copying");
  SystemPorts ports(system);
  copyLoop(program.options, ports, program.copy);
  return FilterState::Ended;
}

// One state's work; returns the state that follows it.
FilterState step(System& system, FilterProgram& program, FilterState state) {
  switch (state) {
    case FilterState::Start:
      return showTitle(system);
    case FilterState::TitleShown:
      return takeSource(system, program);
    case FilterState::SourceFound:
      return takeOutput(system, program);
    case FilterState::NamesTaken:
      return takeOptions(system, program);
    case FilterState::OptionsTaken:
      return openFiles(system, program);
    case FilterState::Translating:
      return translate(system, program);
    case FilterState::Ended:
      break;
  }
  return FilterState::Ended;
}

}  // namespace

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

FilterProgram runDialogue(System& system) {
  FilterProgram program;
  FilterState state = FilterState::Start;
  while (state != FilterState::Translating) state = step(system, program, state);
  return program;
}

void run(System& system) {
  FilterProgram program = runDialogue(system);
  FilterState state = FilterState::Translating;
  while (state != FilterState::Ended) state = step(system, program, state);
  // Closing the files writes the output's last record with its end mark.
  system.endProgram(0);
}

}  // namespace filter
