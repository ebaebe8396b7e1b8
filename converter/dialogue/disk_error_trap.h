// The converter's one error handling: an alarm, a message, a pause, and the
// state the dialogue resumes at.
//
//   71 disk not ready -> bells, message, pause, DriveScreen
//   61 disk full      -> all files closed, bells, message, pause, cleared
//                        screen, "TRY AGAIN" on row 8, OutputPrompt
//   53 file not found -> message (no bells), pause, DriveScreen;
//                        62 (an empty quote file) is taken as 53
//   any other code    -> its message, pause; then as for 61 when it arose
//                        while the DIF file was open or being written,
//                        otherwise DriveScreen
//
// Every case begins with the alarm: five times two bells and a new line with
// a 250-step pause. An error raised while the trap is at work is not trapped
// again: the standard report ends the program.
#pragma once

#include <string_view>

#include "converter/dialogue/program.h"
#include "runtime/errors/errors.h"

namespace converter {

inline constexpr long kAlarmPause = 250;
inline constexpr long kMessagePause = 12000;

inline constexpr std::string_view kDiskNotReadyText =
    "ERROR!!!!  DISK NOT READY.  SPECIFY ONLY VALID DRIVES OR MAKE SURE DISK         "
    "IS IN PLACE AND DOOR IS CLOSED";
inline constexpr std::string_view kDiskFullText =
    "ERROR!!!!  DISK FULL.  PLEASE USE ANOTHER DATA DISK";
inline constexpr std::string_view kFileNotFoundText =
    "ERROR!!!! THAT FILE NOT ON SELECTED DISK OR INVALID DRIVE SELECTED.             "
    "PLEASE CORRECT AND RETRY";

State diskErrorTrap(Program& program, runtime::ErrorCode code);

}  // namespace converter
