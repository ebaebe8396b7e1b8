// Error codes, their messages, and the exceptions that carry them.
//
// No run-time operation returns a failure status. An operation that fails calls
// raise(code), which throws Error. Only a program's one trap point (ErrorTrap,
// error_trap.h) or the standard report at the top level (program.h) catches it.
//
//   raise(ErrorCode::FileNotFound)           -> throws Error{53}
//   errorMessage(ErrorCode::FileNotFound)    -> "File not found"
//   errorMessage(static_cast<ErrorCode>(99)) -> "Unprintable error"
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace runtime {

// One numbering for every error of both programs. The numbers are part of the
// user interface (the converter's trap tells codes 71, 61 and 53 apart).
enum class ErrorCode : int {
  SyntaxError = 2,
  ReturnWithoutGosub = 3,
  OutOfData = 4,
  IllegalFunctionCall = 5,
  Overflow = 6,
  OutOfMemory = 7,
  SubscriptOutOfRange = 9,
  DivisionByZero = 11,
  TypeMismatch = 13,
  OutOfStringSpace = 14,
  StringFormulaTooComplex = 16,
  NoResume = 19,
  ResumeWithoutError = 20,
  DeviceTimeout = 24,
  DeviceFault = 25,
  OutOfPaper = 27,
  FieldOverflow = 50,
  InternalError = 51,
  BadFileNumber = 52,
  FileNotFound = 53,
  BadFileMode = 54,
  FileAlreadyOpen = 55,
  DeviceIoError = 57,
  FileAlreadyExists = 58,
  DiskFull = 61,
  InputPastEnd = 62,
  BadRecordNumber = 63,
  BadFileName = 64,
  TooManyFiles = 67,
  DeviceUnavailable = 68,
  CommunicationBufferOverflow = 69,
  DiskWriteProtect = 70,
  DiskNotReady = 71,
  DiskMediaError = 72,
  // A folder named in a host path does not exist (command-line runs only:
  // drive folders that are missing are drives not ready).
  PathNotFound = 76,
};

constexpr int toInt(ErrorCode code) { return static_cast<int>(code); }

// The fixed message of a code; "Unprintable error" for a number with none.
std::string_view errorMessage(ErrorCode code);

// A run-time error in flight. Carries its code and, when the host refused
// something, the host's own error number (errno), so that a scripted run can
// give the host's reason beside the path; the dialogues show only the code's
// message. Where the program was is known to the program, not to the
// operation that failed.
class Error : public std::exception {
 public:
  explicit Error(ErrorCode code, int hostError = 0) : code_(code), hostError_(hostError) {}
  ErrorCode code() const { return code_; }
  int number() const { return toInt(code_); }
  // The errno the host gave, or 0 for an error of the system's own rules.
  int hostError() const { return hostError_; }
  // Whether the host refused one of the program's own temporary files
  // (platform/temporary_file.h), which no path the user named concerns:
  // a scripted run then names the temporary folder.
  bool inTemporaryFolder() const { return inTemporaryFolder_; }
  // The same error, of a temporary file.
  //   Error(ErrorCode::DiskFull, ENOSPC).ofTemporaryFile().inTemporaryFolder() -> true
  Error ofTemporaryFile() const {
    Error error = *this;
    error.inTemporaryFolder_ = true;
    return error;
  }
  const char* what() const noexcept override;

 private:
  ErrorCode code_;
  int hostError_;
  bool inTemporaryFolder_ = false;
};

// The reason of a run-time error, as a scripted run's line says it after
// the path: the host's own words where the host refused, else the code's
// message.
//   Error{61, ENOSPC} -> "No space left on device";  Error{62} -> "Input past end"
std::string errorReason(const Error& error);

// Raising an error is this one call.
[[noreturn]] void raise(ErrorCode code);
// The same for a refusal of the host: its code and the host's errno.
//   raiseFromHost(ErrorCode::DiskWriteProtect, EACCES) -> throws Error{70, EACCES}
[[noreturn]] void raiseFromHost(ErrorCode code, int hostError);
// The same for a host error number alone: the host layer (platform/posix)
// gives its code, by its one mapping of errno to codes.
//   raiseHostError(ENOSPC) -> throws Error{61 Disk full, ENOSPC}
[[noreturn]] void raiseHostError(int errorNumber);

// Thrown by endProgram() once the files are closed and the screen is given
// back; the top level (program.h) turns it into the process exit status.
// Not an Error: no trap can catch the end of a program.
struct ProgramEnd {
  int status = 0;
};

// Thrown by any console operation that finds a terminating signal pending
// (Ctrl-C, SIGTERM, SIGHUP). The top level closes the open files with what
// they hold, gives the terminal back and exits with 128 + signal.
struct Interrupted {
  int signal = 0;
};

}  // namespace runtime
