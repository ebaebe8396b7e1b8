// The converter's own screens and the waiting helpers they share with the
// loading screen and the disk-error trap.
//
// Each screen is drawn from the top-left corner of a cleared screen by prints
// with tab columns and line ends, in 7 on 0 unless said otherwise; after each
// highlighted (0 on 7) or bright (15 on 0) piece 7 on 0 is set again.
// Rows and columns count from 1.
#pragma once

#include "converter/dialogue/program.h"
#include "runtime/console/console.h"

namespace converter {

// Pause lengths, in counting steps.
inline constexpr long kNoticePause = 42000;
inline constexpr long kEmptyNamePause = 1500;

// "Tallyverse" at column 34, a double rule under it, "by Cobaltfield" at 32,
// on rows 1 to 3 of a cleared screen, in the colours in force; the cursor is
// left at row 4, column 1.
void programBanner(runtime::Console& console);

// Ten polls of the keyboard, whatever they return thrown away: up to ten keys
// typed ahead are not taken as the next answer.
void discardPendingKeys(runtime::Console& console);

State startup(Program& program);
State noticeScreen(Program& program);
State titleScreen(Program& program);
State driveScreen(Program& program);
State fileScreen(Program& program);
State anotherPrompt(Program& program);
State exitProgram(Program& program);

}  // namespace converter
