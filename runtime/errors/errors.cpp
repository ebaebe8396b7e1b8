/*
 * Turns error codes into their fixed text and throws the exceptions that carry them. Both raise
 * functions build an Error, and whoever catches it reads text back through what() or
 * errorReason(). These two part once a host errno is present: what() keeps to the code's message,
 * errorReason() gives the host's words.
 */
#include "runtime/errors/errors.h"

#include <cstring>
#include <utility>

namespace runtime {
namespace {

// Keep each message a whole string literal: what() hands out its data() as a C string, which needs
// the closing null and storage that outlives the Error.
constexpr std::pair<ErrorCode, std::string_view> kMessages[] = {
    {ErrorCode::SyntaxError, "Syntax error"},
    {ErrorCode::ReturnWithoutGosub, "RETURN without GOSUB"},
    {ErrorCode::OutOfData, "Out of DATA"},
    {ErrorCode::IllegalFunctionCall, "Illegal function call"},
    {ErrorCode::Overflow, "Overflow"},
    {ErrorCode::OutOfMemory, "Out of memory"},
    {ErrorCode::SubscriptOutOfRange, "Subscript out of range"},
    {ErrorCode::DivisionByZero, "Division by zero"},
    {ErrorCode::TypeMismatch, "Type mismatch"},
    {ErrorCode::OutOfStringSpace, "Out of string space"},
    {ErrorCode::StringFormulaTooComplex, "String formula too complex"},
    {ErrorCode::NoResume, "No RESUME"},
    {ErrorCode::ResumeWithoutError, "RESUME without error"},
    {ErrorCode::DeviceTimeout, "Device Timeout"},
    {ErrorCode::DeviceFault, "Device Fault"},
    {ErrorCode::OutOfPaper, "Out of Paper"},
    {ErrorCode::FieldOverflow, "FIELD overflow"},
    {ErrorCode::InternalError, "Internal error"},
    {ErrorCode::BadFileNumber, "Bad file number"},
    {ErrorCode::FileNotFound, "File not found"},
    {ErrorCode::BadFileMode, "Bad file mode"},
    {ErrorCode::FileAlreadyOpen, "File already open"},
    {ErrorCode::DeviceIoError, "Device I/O Error"},
    {ErrorCode::FileAlreadyExists, "File already exists"},
    {ErrorCode::DiskFull, "Disk full"},
    {ErrorCode::InputPastEnd, "Input past end"},
    {ErrorCode::BadRecordNumber, "Bad record number"},
    {ErrorCode::BadFileName, "Bad file name"},
    {ErrorCode::TooManyFiles, "Too many files"},
    {ErrorCode::DeviceUnavailable, "Device Unavailable"},
    {ErrorCode::CommunicationBufferOverflow, "Communication buffer overflow"},
    {ErrorCode::DiskWriteProtect, "Disk Write Protect"},
    {ErrorCode::DiskNotReady, "Disk not Ready"},
    {ErrorCode::DiskMediaError, "Disk Media Error"},
    {ErrorCode::PathNotFound, "Path not found"},
};

}  // namespace

std::string_view errorMessage(ErrorCode code) {
  // The codes have gaps, so they are compared one by one, not used as an index; 99 matches no
  // entry and drops to the fallback.
  for (const auto& [listed, message] : kMessages) {
    if (listed == code) return message;
  }
  return "Unprintable error";
}

const char* Error::what() const noexcept {
  return errorMessage(code_).data();
}

void raise(ErrorCode code) {
  throw Error(code);
}

void raiseFromHost(ErrorCode code, int hostError) {
  throw Error(code, hostError);
}

std::string errorReason(const Error& error) {
  // raise() leaves hostError at its default 0; raiseFromHost() called with 0 would give the code's
  // message too.
  if (error.hostError() == 0) return std::string(errorMessage(error.code()));
  // strerror() may reuse its buffer on a later call, but the conversion to std::string gives the
  // caller its own copy.
  return std::strerror(error.hostError());
}

}  // namespace runtime
