#include <algorithm>
#include <cassert>
#include <cstdint>
#include <string>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/files_state.h"

// Reading a file by records: a record whole, its first byte, and the bytes
// read ahead of a file of 1-byte records, for a copy that takes them itself.
namespace runtime {

std::uint64_t Files::State::recordOffset(const RecordFile& open, long recordNumber) {
  if (recordNumber < 0) raise(ErrorCode::IllegalFunctionCall);
  if (recordNumber == 0) raise(ErrorCode::BadRecordNumber);
  const auto index = static_cast<std::uint64_t>(recordNumber - 1);
  if (index > open.lastRecordIndex) raise(ErrorCode::BadRecordNumber);
  return index * open.recordLength;
}

std::string Files::readRecord(int number, long recordNumber) {
  State::RecordFile& open = state_->file<State::RecordFile>(number);
  const std::uint64_t length = open.recordLength;
  std::string record(length, '\0');
  std::uint64_t offset = State::recordOffset(open, recordNumber);
  std::size_t done = 0;
  while (done < length) {
    // Bytes past the end of the file are the zeros the window answers with.
    const std::size_t within = State::cover(open, offset);
    const std::size_t take = std::min<std::size_t>(length - done, open.seen.span - within);
    std::copy_n(open.window.get() + within, take, record.data() + done);
    done += take;
    offset += take;
  }
  return record;
}

std::uint8_t Files::readRecordByte(int number, long recordNumber) {
  State::RecordFile& open = state_->file<State::RecordFile>(number);
  const std::uint64_t offset = State::recordOffset(open, recordNumber);
  const std::size_t within = State::cover(open, offset);
  return open.seen.bytes[within];
}

HeldBytes Files::heldAt(int number, long recordNumber) {
  State::RecordFile& open = state_->file<State::RecordFile>(number);
  const std::uint64_t offset = State::recordOffset(open, recordNumber);
  // For record length 1 every record number from 1 up is a valid record, so
  // the bytes read ahead need no bound of their own.
  assert(open.recordLength == 1);
  const std::size_t within = State::cover(open, offset);
  const State::Window& seen = open.seen;
  return {offset + 1, seen.bytes + within, seen.span - within,
          seen.held > within ? seen.held - within : 0};
}

}  // namespace runtime
