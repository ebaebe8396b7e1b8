#include "filter/filter.h"

#include "runtime/system.h"

namespace filter {
namespace {

using runtime::FileMode;
using runtime::LineEnd;
using runtime::System;

// The copy loop's view of the open files and the console. A final class
// whose members the loop calls directly, so that the four calls of a pass
// can be inlined: at one pass per source byte, every call saved is saved
// 32767 times in a copy. What a pass needs most is held here, in the loop's
// own variables (registers): the source's bytes read ahead and the
// keyboard's answers in advance; a pass beyond them asks the services.
class SystemPorts final {
 public:
  explicit SystemPorts(System& system) : files_(system.files()), console_(system.console()) {}

  // Record n of a file opened with records of 1 byte is its n-th byte.
  std::uint8_t readByte(std::int64_t position) {
    const std::uint64_t within = static_cast<std::uint64_t>(position) - ahead_.first;
    if (within < ahead_.count) return ahead_.bytes[within];
    const std::uint8_t byte = files_.readRecordByte(kSourceFile, position);
    ahead_ = files_.recordBytes(kSourceFile);
    return byte;
  }
  // The bytes read ahead tell where the file ends once they reach its end.
  bool sourceHas(std::int64_t position) {
    readByte(position);
    return static_cast<std::uint64_t>(position) - ahead_.first < ahead_.held;
  }
  // No key's text is made while the answers in advance last.
  bool pollSpace() {
    if (quiet_.take()) return false;
    const std::string key = console_.pollKey();
    quiet_ = console_.takeQuietAnswers();
    return key.size() == 1 && key.front() == runtime::kSpace;
  }
  // A run of passes takes the source bytes held, the room in the output's
  // record and the answers in advance.
  CopyRun beginRun(std::int64_t position) {
    CopyRun run;
    // With no answers in advance, or with their word up, a run could not
    // make even its first poll.
    if (!quiet_.hold()) return run;
    const std::uint64_t last = ahead_.first + ahead_.count - 1;
    if (ahead_.count != 0 && ahead_.first <= static_cast<std::uint64_t>(position) + 1) {
      run.bytes = ahead_.bytes;
      run.first = static_cast<std::int64_t>(ahead_.first);
      run.last = static_cast<std::int64_t>(last);
      run.sourceLast = static_cast<std::int64_t>(ahead_.first + ahead_.held) - 1;
    }
    const std::span<char8_t> room = files_.recordRoom(kOutputFile);
    run.room = room.data();
    run.roomSize = room.size();
    run.raised = quiet_.raised;
    run.polls = quiet_.count;
    return run;
  }
  void endRun(std::size_t written, unsigned polls) {
    files_.recordFilled(kOutputFile, written);
    quiet_.count -= polls;
  }
  // What is shown ends the answers in advance (console.h).
  void echo(std::string_view text) {
    quiet_ = {};
    console_.printText(text);
  }
  // One write per pass: the byte alone, or CR LF after an expansion.
  void write(std::string_view text) {
    if (text.size() == 1) {
      files_.writeByte(kOutputFile, text.front());
    } else {
      files_.writeText(kOutputFile, text);
    }
  }

 private:
  runtime::Files& files_;
  runtime::Console& console_;
  runtime::Files::RecordBytes ahead_;
  runtime::platform::QuietAnswers quiet_;
};
static_assert(RunPorts<SystemPorts>);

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
  SystemPorts ports(system);
  CopyState state;
  copyLoop(options, ports, state, form);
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
