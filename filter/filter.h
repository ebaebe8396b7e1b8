// The text filter program: its dialogue, then the copy loop, then the end.
//
// The dialogue runs once: the title and the stop hint, the source name (which
// must name an existing file), the output name, up to seven yes/no questions,
// and the two files opened (1: the source, by record of 1 byte; 2: the output,
// sequential, replacing any file of that name). The copy loop then runs until
// a code 26 or a space ends it, and the program ends; closing the output adds
// its end mark. No error trap is armed: every error ends the program with the
// standard report (exit status 1), all files closed.
//
//   runtime::runProgram(host, filter::run);   // the dialogue on a host (program.h)
//   // the real terminal, or the words of a batch run: command_line.h
//   int main(int argc, char** argv) { return filter::runCommandLine(argc, argv); }
#pragma once

#include <string>

#include "filter/copy_loop.h"
#include "filter/filter_options.h"

namespace runtime {
class Console;
class System;
}  // namespace runtime

namespace filter {

inline constexpr int kSourceFile = 1;
inline constexpr int kOutputFile = 2;

inline constexpr std::string_view kTitle = "Filter for text files.";
inline constexpr std::string_view kStopHint = "Press space to close files and end";
inline constexpr std::string_view kSourcePrompt = "Enter source filename ";
inline constexpr std::string_view kOutputPrompt = "Enter output filename ";

// Where the copy is, in an error's report ("Disk full while copying").
inline constexpr std::string_view kWhileCopying = "while copying";

// The two names as itemInput returned them (blanks around them removed, case
// kept; a leading drive letter and ":" allowed).
struct FilterNames {
  std::string sourceName;
  std::string outputName;
};

// Everything the program keeps while it runs.
struct FilterProgram {
  FilterNames names;
  FilterOptions options;
  CopyState copy;
};

// One yes/no question on the console: prints the question with no line end,
// waits (sleeping) for a y, Y, n or N, ignoring every other key without a
// sound, then prints the letter in upper case with a line end.
//   "Filter control chars [Y or N]", key y -> row "Filter control chars [Y or N]Y", true
bool askYesNo(runtime::Console& console, std::string_view question);

// The dialogue, once: from the cleared screen to the two files open, with the
// cursor at column 1 of the row after the last answer and the copy state at
// its start (position 0). Returns what the copy loop needs.
FilterProgram runDialogue(runtime::System& system);

// Whether the source exists, learnt as the dialogue learns it: file 1 opened
// for input and closed again, "while looking for the source file". A missing
// one (or an empty name) is error 53, before any output is made. The
// dialogue's check after the source name. A command-line run opens its source
// once (openFiles), so that a FIFO's writer meets the one open that reads.
void findSource(runtime::System& system, const std::string& sourceName);

// The two files opened as the copy needs them: 1, the source, by record of
// 1 byte; 2, the output, sequential, replacing any file of that name. The
// dialogue's last step before the copy, and a command-line run's only one
// (a missing source is then error 53 there, before the output is made).
void openFiles(runtime::System& system, const FilterNames& names);

// The copy itself, once the files are open (1: the source, by record of 1
// byte; 2: the output, sequential): the copy loop (copy_loop.h) over those
// two files and the console, from position 0, until a code 26 or a space
// ends it; the files stay open. What waits to be shown is shown first. The
// dialogue's copy, and the one a run from the command line (batch.h) makes
// after opening its own two files. Errors leave by exception with the files
// still open (endProgram closes them, which adds the output's end mark).
// Returns the loop's state at its end. A script's copy is CopyForm::Plain
// (copy_loop.h): to the source's end, with no position limit.
//   files 1 "ab" 26 and 2 open, {.toUpper = true} -> file 2 gets "AB" 26; position 3
CopyState copyOpenFiles(runtime::System& system, const FilterOptions& options,
                        CopyForm form = CopyForm::Dialogue);

// The whole program on a system: the dialogue, the copy loop, the end.
// Ends by system.endProgram() or an error.
void run(runtime::System& system);

}  // namespace filter
