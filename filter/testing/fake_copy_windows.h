// Copy windows for the copy loop's tests and fuzz target: a source in memory,
// keys typed ahead (a poll that asks takes the next; a poll spent from the
// window's polls, known to find no key, takes an empty one), windows handed
// out in pieces of the sizes a shape gives, and a record of everything the
// loop did. What the loop does wrong by the window's rules is noted in
// `problems`.
//
//   FakeCopyWindows windows("ab\x1a");              // a byte at a time
//   CopyState state;
//   copyLoop({.toUpper = true}, windows, state);     // windows.output "AB\x1a"
#pragma once

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "filter/copy_loop.h"
#include "filter/copy_window.h"

namespace filter {

// The pieces a fake hands out at each call: source bytes (at least one when
// the loop asks for them), room, and polls known to find no key (never past
// a key that waits: the attention flag is raised then), and now and then a
// flag raised with no key, so that windows end at every kind of boundary.
struct WindowShape {
  const char* name;
  int sourcePiece;        // source bytes a window holds, from the next position
  std::size_t roomPiece;  // room for output bytes
  unsigned pollPiece;     // polls known to find no key
  bool raisedSometimes;   // at every third call, the flag is raised
};
// Every step a call: one source byte a window, room for one pass, every poll
// asking. Each written pass is one call that finds bytes stored.
inline constexpr WindowShape kOneByOne{"a byte at a time", 1, 2, 0, false};

class FakeCopyWindows final : public CopyWindows {
 public:
  explicit FakeCopyWindows(std::string source, std::deque<std::string> keys = {},
                           const WindowShape& shape = kOneByOne)
      : source_(std::move(source)), keys_(std::move(keys)), shape_(shape) {
    // The source as windows hand it out: position n is padded_[n - 1], zeros
    // past its end, far enough for a window at the position limit.
    padded_.assign(std::max<std::size_t>(source_.size(), kLastPosition) + 1 +
                       static_cast<std::size_t>(std::max(shape.sourcePiece, 1)),
                   0);
    std::copy(source_.begin(), source_.end(), padded_.begin());
  }

  bool serve(filter::CopyWindow& window, filter::CopyNeed need) override {
    ++calls;
    takeStored(window);
    const bool quietRun = takeSpentPolls(window);
    bool answer = true;
    switch (need) {
      case filter::CopyNeed::Nothing:
        break;
      case filter::CopyNeed::Poll: {
        ++polls;
        std::string key;
        if (!keys_.empty()) {
          key = keys_.front();
          keys_.pop_front();
        }
        answer = key == " ";
        break;
      }
      case filter::CopyNeed::Source: {
        const std::int64_t at = window.position + 1;
        const auto piece = static_cast<std::size_t>(std::max(shape_.sourcePiece, 1));
        if (at < 1 || at > limit || static_cast<std::size_t>(at) + piece > padded_.size()) {
          problems.push_back("read at position " + std::to_string(at));
          const auto needed = static_cast<std::size_t>(std::max<std::int64_t>(at, 0)) + piece;
          padded_.resize(std::max(padded_.size(), needed));
        }
        ++reads;
        lastRead = at;
        const auto index = static_cast<std::size_t>(std::max<std::int64_t>(at - 1, 0));
        const std::size_t held =
            index < source_.size() ? std::min(piece, source_.size() - index) : 0;
        window.source = padded_.data() + index;
        window.sourceEnd = window.source + piece;
        window.heldEnd = window.source + held;
        answer = held != 0;
        break;
      }
      case filter::CopyNeed::Room:
        break;
    }
    // Room at every call; when the loop asks for it, at least a byte.
    room_.assign(need == filter::CopyNeed::Room ? std::max<std::size_t>(shape_.roomPiece, 1)
                                                 : shape_.roomPiece,
                 kLeftOver);
    window.out = room_.data();
    window.roomEnd = room_.data() + room_.size();
    // As a terminal does: the polls are handed out whatever comes, and a key
    // that waits within them has raised the attention flag (and now and
    // then the flag is raised with nothing there).
    std::size_t quiet = 0;
    while (quiet < keys_.size() && keys_[quiet].empty()) ++quiet;
    const bool keyWithin = quiet < keys_.size() && quiet < shape_.pollPiece;
    raised_ = keyWithin || (shape_.raisedSometimes && calls % 3 == 0) ? 1 : 0;
    window.polls = {&raised_, shape_.pollPiece};
    handed_ = shape_.pollPiece;
    if (quietRun) ++runs;
    return answer;
  }

  void echo(filter::CopyWindow& window, std::string_view text) override {
    if (takeSpentPolls(window)) ++runs;
    echoes.emplace_back(text);
    window.polls = {};
    handed_ = 0;
  }

  // The last position a copy may read (a plain copy has no limit).
  std::int64_t limit = kLastPosition;
  int calls = 0;
  // Calls for source bytes, and the position the last one asked for.
  int reads = 0;
  std::int64_t lastRead = 0;
  // Polls made: those that asked and those spent from the window's.
  int polls = 0;
  // Calls that found bytes stored since the one before, and those of them
  // that found neither one byte nor CR LF (with windows a byte at a time,
  // each is one pass's).
  int writes = 0;
  int oddWrites = 0;
  // Stretches of passes made on the window's polls, with no call, and the
  // bytes they stored.
  int runs = 0;
  std::size_t runWritten = 0;
  std::vector<std::string> echoes;
  std::string output;
  std::vector<std::string> problems;

 private:
  static constexpr char8_t kLeftOver = 0xA5;

  void takeStored(const filter::CopyWindow& window) {
    if (window.out < room_.data() || window.out > room_.data() + room_.size()) {
      if (window.out != nullptr || !room_.empty()) problems.push_back("stored outside the room");
      return;
    }
    const auto stored = static_cast<std::size_t>(window.out - room_.data());
    for (std::size_t i = 0; i < stored; ++i) output.push_back(static_cast<char>(room_[i]));
    for (std::size_t i = stored; i < room_.size(); ++i) {
      if (room_[i] != kLeftOver) problems.push_back("stored past what it wrote");
    }
    if (stored != 0) ++writes;
    const std::string_view piece(output.data() + output.size() - stored, stored);
    if (stored > 1 && piece != "\r\n") ++oddWrites;
    if (handed_ != window.polls.count) runWritten += stored;
  }
  // Whether any polls were spent from those handed out.
  bool takeSpentPolls(const filter::CopyWindow& window) {
    if (window.polls.count > handed_) problems.push_back("more polls spent than handed out");
    const std::size_t spent = handed_ - std::min(handed_, window.polls.count);
    polls += static_cast<int>(spent);
    for (std::size_t i = 0; i < spent && !keys_.empty(); ++i) {
      if (!keys_.front().empty()) problems.push_back("a poll that did not ask took a key");
      keys_.pop_front();
    }
    handed_ = window.polls.count;
    return spent != 0;
  }

  std::string source_;
  std::deque<std::string> keys_;
  WindowShape shape_;
  std::vector<std::uint8_t> padded_;
  std::u8string room_;
  std::size_t handed_ = 0;
  runtime::platform::RaisedWord raised_ = 0;
};

}  // namespace filter
