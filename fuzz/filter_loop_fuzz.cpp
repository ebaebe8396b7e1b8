// The filter's copy loop with every set of the seven options (also the two
// pairs the dialogue never asks together), over any source bytes and any
// keys pressed while it copies. The loop ends at a written code 26, a space,
// or error 5 at the position limit, and nothing else; the output keeps every
// promise of the options chosen; with no option and no key the output is
// the source up to its first code 26; the echo shows one text per write;
// runs of passes, whatever pieces they are handed, copy as the passes one by
// one do. A plain copy ends at the first code 26, unwritten, or the source's
// end, and never at a limit.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "filter/copy_loop.h"
#include "filter/testing/fake_copy_windows.h"
#include "filter/filter_options.h"
#include "fuzz/fuzz_input.h"
#include "runtime/errors/errors.h"

namespace {

using fuzz::FuzzInput;
using fuzz::require;

// What the loop did wrong by the window's rules, and where the one-by-one
// windows saw it read or write what a pass may not.
void requireWindowsKept(const filter::FakeCopyWindows& windows, bool plain,
                        std::size_t sourceSize) {
  require(windows.problems.empty(), "the loop keeps to its windows");
  require(plain || windows.lastRead <= filter::kLastPosition, "reads stay in 1-32767");
  require(!plain || windows.lastRead <= static_cast<std::int64_t>(sourceSize) + 1,
          "a plain copy reads at most a look-ahead past the end");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const std::uint8_t bits = in.byte();
  filter::FilterOptions options;
  options.filterControl = (bits & 1) != 0;
  options.toUpper = (bits & 2) != 0;
  options.foldHigh = (bits & 4) != 0;
  options.truncateHigh = (bits & 8) != 0;
  options.expandCr = (bits & 16) != 0;
  options.compressCrLf = (bits & 32) != 0;
  options.display = (bits & 64) != 0;
  const bool plain = (bits & 128) != 0;
  const filter::CopyForm form = plain ? filter::CopyForm::Plain : filter::CopyForm::Dialogue;
  // Keys: each poll takes the next; most polls find none.
  std::deque<std::string> keys;
  for (int count = in.below(4); count > 0; --count) {
    std::string key = in.chunk(2);
    for (int polls = in.below(16); polls > 0; --polls) keys.emplace_back();
    keys.push_back(std::move(key));
  }
  const bool noKeys = keys.empty();
  // Most sources end with a code 26; one in eight runs on into the zeros past
  // the end up to the position limit, which takes 32767 passes.
  const bool toTheLimit = in.below(8) == 0;
  // The pieces a run is handed, for the same copy made by runs of passes.
  const int sourcePiece = 1 + in.below(200);
  const auto roomPiece = static_cast<std::size_t>(in.below(130));
  const auto pollPiece = static_cast<unsigned>(in.below(256));
  const std::string source = in.rest() + (toTheLimit ? "" : "\x1a");

  filter::FakeCopyWindows ports(source, keys);
  if (plain) ports.limit = std::numeric_limits<std::int64_t>::max();
  filter::CopyState state;
  bool atLimit = false;
  try {
    filter::copyLoop(options, ports, state, form);
  } catch (const runtime::Error& error) {
    require(error.code() == runtime::ErrorCode::IllegalFunctionCall, "only error 5 ends a copy");
    atLimit = true;
  }

  // Runs of passes do what the passes one by one do.
  const filter::WindowShape shape{"fuzzed", sourcePiece, roomPiece, pollPiece, false};
  filter::FakeCopyWindows runs(source, std::move(keys), shape);
  if (plain) runs.limit = std::numeric_limits<std::int64_t>::max();
  filter::CopyState runState;
  bool runAtLimit = false;
  try {
    filter::copyLoop(options, runs, runState, form);
  } catch (const runtime::Error& error) {
    require(error.code() == runtime::ErrorCode::IllegalFunctionCall, "only error 5 ends a copy");
    runAtLimit = true;
  }
  require(runs.output == ports.output && runAtLimit == atLimit && runs.polls == ports.polls &&
              runState.position == state.position &&
              runState.workText.text() == state.workText.text(),
          "runs of passes copy as passes one by one");
  requireWindowsKept(ports, plain, source.size());
  requireWindowsKept(runs, plain, source.size());
  require(ports.oddWrites == 0, "a pass writes one byte or CR LF");
  require(!plain || !atLimit, "a plain copy has no limit");
  if (atLimit) require(state.position >= filter::kLastPosition - 1, "error 5 only at the limit");
  // A plain copy makes no write for the code 26 that ends it, and no last
  // poll when the source's end ends it.
  if (!atLimit && !plain) {
    require(ports.polls == ports.writes + 1, "one poll before every pass and one last");
  }
  if (plain) {
    require(ports.polls == ports.writes || ports.polls == ports.writes + 1 ||
                ports.polls == ports.writes + 2,
            "one poll before every pass, written or the unwritten 26");
  }
  for (const std::string& echo : ports.echoes) {
    require(echo.size() == 1, "the echo shows one character a pass");
  }
  require(plain || static_cast<int>(ports.echoes.size()) == (options.display ? ports.writes : 0),
          "one echo per write, if asked");

  const std::string& out = ports.output;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto code = static_cast<std::uint8_t>(out[i]);
    if (options.truncateHigh || options.foldHigh) require(code <= 127, "no byte above 127");
    if (options.toUpper) require(code < 'a' || code > 'z', "no lower-case letter");
    if (options.filterControl) {
      require(code >= 26 || code == 13 || code == 10, "no control code but CR and LF");
    }
    if (options.expandCr && !options.compressCrLf && code == 13 && i + 1 < out.size()) {
      require(out[i + 1] == '\n', "every CR is followed by LF");
    }
  }
  const bool anyOption = (bits & 0x3F) != 0;
  if (!anyOption && noKeys && plain) {
    require(out == source.substr(0, source.find('\x1a')),
            "with no option a plain copy is the source up to its first code 26");
  }
  if (!anyOption && noKeys && !plain) {
    const std::size_t endMark = source.find('\x1a');
    if (endMark != std::string::npos && endMark < static_cast<std::size_t>(filter::kLastPosition)) {
      require(!atLimit && out == source.substr(0, endMark + 1),
              "with no option the copy is the source to its first code 26");
    }
  }
  return 0;
}
