// The converter's program: its dialogue states, its lasting settings and the
// state of one conversion, and the one loop that runs them.
//
//   Startup -> NoticeScreen -> TitleScreen -> DriveScreen -> FileScreen
//     -> Conversion (load, convert lines) -> OutputPrompt (name, write DIF)
//     -> AnotherPrompt -> DriveScreen again, or Exit
//
// FileScreen also goes to itself (empty name) and to Exit ("end", "END",
// "End"). Every error goes to the disk-error trap (disk_error_trap.h), which
// resumes at DriveScreen or OutputPrompt.
#pragma once

#include <string>
#include <vector>

#include "converter/capture/quote_table.h"
#include "runtime/system.h"

namespace converter {

enum class State {
  Startup,
  NoticeScreen,
  TitleScreen,
  DriveScreen,
  FileScreen,
  Conversion,
  OutputPrompt,
  AnotherPrompt,
  Exit,
};

// Made once at start-up and kept for the whole run.
struct StartupSettings {
  int lineCapacity = 0;   // the most lines one quote file gives a conversion
  std::string bellText;   // rung ahead of the disk-not-ready and disk-full messages
  std::string quoteText;  // the text marker put before each date cell
};

// One conversion, discarded as a whole (assigned {}) before the next; its
// lines and cells give their text storage back as they go.
struct ConversionState {
  std::string driveText;  // the drive key and ":"
  std::string typedName;  // as typed; shortened to the default output stem after conversion
  std::string inputPath;  // driveText + the name as typed
  std::vector<runtime::StoredText> rawLines;  // texts of the text storage, as the cells
  int lineCount = 0;
  QuoteTable table;
  std::string outputName;
  // From the DIF file's open to its close: an error there resumes at the
  // output-name prompt (the table is whole, only the writing failed).
  bool writingDif = false;
};

struct Program {
  runtime::System& system;
  StartupSettings settings;
  ConversionState conversion;
};

// File numbers: one file is open at a time, the quote file while loading and
// the DIF file while writing.
inline constexpr int kQuoteFile = 1;
inline constexpr int kDifFile = 1;

// Runs one state and returns the next.
State step(Program& program, State state);

// The converter: the loop of states with its trap point. Ends through
// system.endProgram() at Exit (or the standard report).
void run(runtime::System& system);

}  // namespace converter
