#include "filter/copy_loop.h"

#include "runtime/errors/errors.h"

namespace filter {
namespace {

// The byte at position + offset. The count is a 16-bit signed number: a read
// beyond 32767 would need a position that no longer fits, which is error 5.
std::uint8_t readAt(CopyPorts& ports, const CopyState& state, int offset) {
  const int position = state.position + offset;
  if (position > kLastPosition) runtime::raise(runtime::ErrorCode::IllegalFunctionCall);
  return ports.readByte(position);
}

bool stopTest(CopyPorts& ports, const CopyState& state) {
  const bool endMark = state.workText.size() == 1 && state.workText.front() == char(kEndMark);
  // The poll is made whatever the comparison found, so a key pressed during
  // the last pass is consumed even when the end mark stops the copy.
  const std::string key = ports.pollKey();
  return endMark || (key.size() == 1 && key.front() == char(kSpace));
}

// One pass, from reading the next byte to writing its translated form.
// Dropped bytes loop here, so the stop test (and its key poll) only runs
// between written passes.
void pass(const FilterOptions& options, CopyPorts& ports, CopyState& state) {
  std::uint8_t code = 0;
  for (;;) {
    const std::uint8_t raw = readAt(ports, state, 1);
    ++state.position;
    if (options.truncateHigh && raw > 127) continue;
    code = raw;
    if (options.foldHigh) code = foldLow(code);
    if (options.toUpper) code = foldUpper(code);
    // The control filter sees the byte after folding: 129 folds to 1 and is
    // dropped, 138 folds to LF and passes.
    if (options.filterControl && code < kEndMark && code != kCr && code != kLf) continue;
    break;
  }

  state.workText.assign(1, char(code));
  if (code == kCr) {
    if (options.expandCr && readAt(ports, state, 1) != kLf) state.workText.push_back(char(kLf));
    // A CR LF pair keeps its CR; the LF is stepped over, never read as a
    // pass's byte. Only one LF per CR goes: CR LF LF leaves CR LF.
    if (options.compressCrLf && readAt(ports, state, 1) == kLf) ++state.position;
  }

  if (options.display) {
    // On the screen both CR and LF start a new row, so the expanded pair is
    // echoed as its CR alone: one line break, as in the source.
    ports.echo(std::string_view(state.workText).substr(0, 1));
  }
  ports.write(state.workText);
}

}  // namespace

void copyLoop(const FilterOptions& options, CopyPorts& ports, CopyState& state) {
  while (!stopTest(ports, state)) pass(options, ports, state);
}

}  // namespace filter
