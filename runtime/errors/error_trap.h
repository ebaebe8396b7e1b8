// The one error trap of a program.
//
// A program arms the trap once; while it is armed and no error is being
// handled, an Error thrown by any operation is caught at the program's trap
// point, whose handler reads the code and chooses the point where the program
// resumes; handle() then ends the handling with resumeAt().
// An error while handling, or with no trap armed, goes to the standard report.
//
//   trap.setErrorTrap();
//   for (;;) {
//     try { state = step(state); }
//     catch (const Error& e) { state = trap.handle(e, [&](ErrorCode c) { return onError(c); }); }
//   }
#pragma once

#include <utility>

#include "runtime/errors/errors.h"

namespace runtime {

class ErrorTrap {
 public:
  void setErrorTrap() { armed_ = true; }
  bool armed() const { return armed_; }
  bool handling() const { return handling_; }
  // The code of the error being handled.
  ErrorCode errorCode() const { return code_; }
  // Ends the handling; the program continues at the point the handler
  // chose. handle() calls it once the handler has returned that point.
  void resumeAt() { handling_ = false; }

  // Runs the program's handler for an error that reached the trap point and
  // returns where it resumes. With no trap armed, or an error arriving while
  // one is handled, the error is thrown on to the standard report. An Error
  // thrown by the handler itself also goes to the standard report.
  template <typename Handler>
  auto handle(const Error& error, Handler&& handler) {
    if (!armed_ || handling_) throw error;
    handling_ = true;
    code_ = error.code();
    auto resumePoint = std::forward<Handler>(handler)(code_);
    resumeAt();
    return resumePoint;
  }

 private:
  bool armed_ = false;
  bool handling_ = false;
  ErrorCode code_ = ErrorCode::InternalError;
};

}  // namespace runtime
