#include "converter/dialogue/program.h"

#include <memory>

#include "converter/dialogue/conversion.h"
#include "converter/dialogue/output_prompt.h"
#include "converter/dialogue/disk_error_trap.h"
#include "converter/dialogue/screens.h"

namespace converter {

State step(Program& program, State state) {
  switch (state) {
    case State::Startup:
      return startup(program);
    case State::NoticeScreen:
      return noticeScreen(program);
    case State::TitleScreen:
      return titleScreen(program);
    case State::DriveScreen:
      return driveScreen(program);
    case State::FileScreen:
      return fileScreen(program);
    case State::Conversion:
      return runConversion(program);
    case State::OutputPrompt:
      return outputPrompt(program);
    case State::AnotherPrompt:
      return anotherPrompt(program);
    case State::Exit:
      return exitProgram(program);
  }
  return State::Exit;
}

void run(runtime::System& system) {
  // One program state for the whole run, shared by every screen.
  auto program = std::make_unique<Program>(Program{system, {}, {}});
  runtime::ErrorTrap& trap = system.trap();
  State state = State::Startup;
  for (;;) {
    try {
      state = step(*program, state);
    } catch (const runtime::Error& error) {
      // The trap point: the failed operation and all that called it are
      // abandoned here. An error before the trap is armed, or raised by the
      // trap itself, goes on to the standard report.
      state = trap.handle(error,
                          [&](runtime::ErrorCode code) { return diskErrorTrap(*program, code); });
    }
  }
}

}  // namespace converter
