#include "runtime/errors/error_trap.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace runtime {
namespace {

enum class Point { Start, DriveScreen, OutputPrompt, Done };

// A program loop in the shape the programs use: each step may raise, the
// trap point resumes at the state the handler names.
struct LoopProgram {
  ErrorTrap trap;
  std::vector<ErrorCode> seen;
  std::vector<Point> visited;

  // steps[i] is raised by the i-th step (nothing: the step goes on to Done).
  void run(const std::vector<std::optional<ErrorCode>>& steps) {
    Point state = Point::Start;
    for (const auto& step : steps) {
      try {
        visited.push_back(state);
        if (step) raise(*step);
        state = Point::Done;
      } catch (const Error& error) {
        state = trap.handle(error, [&](ErrorCode code) {
          seen.push_back(code);
          EXPECT_TRUE(trap.handling());
          EXPECT_EQ(trap.errorCode(), code);
          return code == ErrorCode::DiskFull ? Point::OutputPrompt : Point::DriveScreen;
        });
      }
    }
    visited.push_back(state);
  }
};

TEST(ErrorTrap, ResumesWhereTheHandlerSaysAndStaysArmed) {
  LoopProgram program;
  program.trap.setErrorTrap();
  program.run({ErrorCode::DiskNotReady, ErrorCode::DiskFull, std::nullopt, ErrorCode::FileNotFound,
               std::nullopt});
  EXPECT_EQ(program.seen, (std::vector<ErrorCode>{ErrorCode::DiskNotReady, ErrorCode::DiskFull,
                                                  ErrorCode::FileNotFound}));
  EXPECT_EQ(program.visited,
            (std::vector<Point>{Point::Start, Point::DriveScreen, Point::OutputPrompt, Point::Done,
                                Point::DriveScreen, Point::Done}));
  EXPECT_TRUE(program.trap.armed());
  EXPECT_FALSE(program.trap.handling());
  EXPECT_EQ(program.trap.errorCode(), ErrorCode::FileNotFound);
}

TEST(ErrorTrap, WithNoTrapArmedTheErrorGoesOn) {
  LoopProgram program;
  try {
    program.run({ErrorCode::BadFileName});
    FAIL() << "the error was kept";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::BadFileName);
  }
  EXPECT_TRUE(program.seen.empty());
  EXPECT_FALSE(program.trap.handling());
}

TEST(ErrorTrap, AnErrorWhileHandlingGoesOn) {
  ErrorTrap trap;
  trap.setErrorTrap();
  // The handler itself fails (for instance while it closes the files).
  try {
    trap.handle(Error(ErrorCode::DiskFull),
                [&](ErrorCode) -> Point { raise(ErrorCode::DiskMediaError); });
    FAIL() << "the handler's error was kept";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::DiskMediaError);
  }
  EXPECT_TRUE(trap.handling());
  // Should it reach the trap point again, it is not handled a second time.
  int calls = 0;
  try {
    trap.handle(Error(ErrorCode::FileNotFound), [&](ErrorCode) {
      ++calls;
      return Point::DriveScreen;
    });
    FAIL() << "an error while handling was handled";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::FileNotFound);
  }
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(trap.errorCode(), ErrorCode::DiskFull);
  trap.resumeAt();
  EXPECT_FALSE(trap.handling());
  EXPECT_TRUE(trap.armed());
}

}  // namespace
}  // namespace runtime
