/*
 * Output bytes collect in one record-sized block per open file, and a full block goes to the host
 * only when another byte or more room is asked for. Texts, single bytes and directly stored bytes
 * all advance the same fill count, so they can be mixed freely on one file number. Full records
 * either go straight to the host or join a larger batch first. Every host write passes through one
 * routine that closes the number when it fails.
 */
#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>
#include <string_view>

#include "runtime/errors/errors.h"
#include "runtime/files/files.h"
#include "runtime/files/files_state.h"
#include "runtime/text/control_codes.h"
#include "runtime/text/short_copy.h"

// Writing a sequential output file: texts and bytes through the record
// being filled, the room handed to a writer that stores bytes itself, and
// the records' way to the host (each by itself, gathered, or plain).
namespace runtime {

// On a failed write the file is cut back to where that write began, so no part of it stays behind,
// and the number leaves the file table before the error goes on to the caller.
void Files::State::writeOrClose(int number, OutputFile& open, std::uint64_t at,
                                std::span<const char> bytes) {
  try {
    open.host->writeAt(at, bytes);
  } catch (const Error&) {
    open.host->cutTo(at);
    takeOut(number);
    throw;
  }
}

void Files::State::writeRecord(int number, OutputFile& open) {
  if (open.gathers) {
    const auto* bytes = reinterpret_cast<const char*>(open.block.get());
    // The record is copied, so the block can be refilled at once. It counts as written from here
    // on, though a host failure may only show when the batch goes out.
    open.gathered.insert(open.gathered.end(), bytes, bytes + open.blockSize);
    ++open.recordsWritten;
    open.fill = 0;
    if (open.gathered.size() >= kGatheredWrite) writeGathered(number, open);
    return;
  }
  writeOrClose(number, open, open.recordsWritten * open.blockSize,
               std::span(reinterpret_cast<const char*>(open.block.get()), open.blockSize));
  ++open.recordsWritten;
  open.fill = 0;
}

void Files::State::writeGathered(int number, OutputFile& open) {
  if (open.gathered.empty()) return;
  // The count already includes the gathered records, so the batch starts its own size earlier:
  // with blocks of 128, 7 records counted and 3 gathered, at 896 - 384 = 512.
  writeOrClose(number, open, open.recordsWritten * open.blockSize - open.gathered.size(),
               open.gathered);
  open.gathered.clear();
}

void Files::State::writeTail(int number, OutputFile& open) {
  if (open.fill == 0) return;
  writeOrClose(number, open, open.recordsWritten * open.blockSize,
               std::span(reinterpret_cast<const char*>(open.block.get()), open.fill));
  open.fill = 0;
}

// With blocks of 128, 300 bytes into an empty record go as 128, 128 and 44: two records written,
// fill left at 44.
void Files::State::put(int number, OutputFile& open, std::string_view bytes) {
  while (!bytes.empty()) {
    if (open.fill == open.blockSize) writeRecord(number, open);
    std::size_t take = std::min(bytes.size(), open.blockSize - open.fill);
    std::memcpy(open.block.get() + open.fill, bytes.data(), take);
    open.fill += take;
    bytes.remove_prefix(take);
  }
}

void Files::State::putAcross(int number, OutputFile& open, std::string_view text, LineEnd end) {
  put(number, open, text);
  if (end == LineEnd::Yes) put(number, open, "\r\n");
}

void Files::writeText(int number, std::string_view text, LineEnd end) {
  State::OutputFile& open = state_->file<State::OutputFile>(number);
  const std::size_t lineEnd = end == LineEnd::Yes ? 2 : 0;
  // Most texts fit in the record being filled (one that fills it exactly is
  // written when the next byte comes).
  // The copy comes last, so that nothing waits on it.
  if (text.size() + lineEnd <= open.blockSize - open.fill) {
    char8_t* at = open.block.get() + open.fill;
    open.fill += text.size() + lineEnd;
    if (lineEnd != 0) {
      at[text.size()] = static_cast<char8_t>(kCarriageReturn);
      at[text.size() + 1] = static_cast<char8_t>(kLineFeed);
    }
    copyShort(at, text);
    return;
  }
  state_->putAcross(number, open, text, end);
}

void Files::writeByte(int number, char byte) {
  State::OutputFile& open = state_->file<State::OutputFile>(number);
  if (open.fill == open.blockSize) state_->writeRecord(number, open);
  open.block[open.fill++] = static_cast<char8_t>(byte);
}

std::span<char8_t> Files::roomOf(int number) {
  State::OutputFile& open = state_->file<State::OutputFile>(number);
  if (open.fill == open.blockSize) state_->writeRecord(number, open);
  return std::span(open.block.get() + open.fill, open.blockSize - open.fill);
}

void Files::filled(int number, std::size_t count) {
  State::OutputFile& open = state_->file<State::OutputFile>(number);
  assert(count <= open.blockSize - open.fill);
  // A fill beyond the block size would slip past the equality tests for a full record and wrap the
  // unsigned room left.
  open.fill += count;
}

}  // namespace runtime
