// Terminal bytes to PC key texts: one character for an ordinary key, code 0
// and the PC scan code for an extended key.
//
//   "a"            -> "a"
//   "\x7f"         -> "\x08"          (Backspace as xterm sends it)
//   "\x1b[A"       -> "\0H"           (Up: scan code 72)
//   "\x1b[1;5D"    -> "\0s"           (Ctrl-Left: 115)
//   "\x1b[6;5~"    -> "\0v"           (Ctrl-PgDn: 118)
//   "\x1b"         -> need more; after kEscapeTimeout alone: "\x1b"
//   "\xc3\xa9"     -> "\x82"          (é, code 130 of code page 437)
//   "\xe2\x82\xac" -> nothing         (€ is not in code page 437)
//
// The sequences understood are those of the xterm family (CSI and SS3 with
// modifier parameters, as xterm, tmux, GNOME Terminal and screen send them),
// the VT220 "~" forms, rxvt's and the Linux console's. A modifier the PC key
// list has no code for (Shift or Alt, or Ctrl with a key that has no Ctrl
// code) gives the plain key: Shift-Up is Up.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

// How long the bytes of one escape sequence may take to arrive. An Escape not
// followed by the rest of a sequence within this time is the Escape key.
// Terminals send a sequence in one write, so it arrives at once even over a
// slow link; a person cannot type Escape and then "[A" this fast.
inline constexpr std::chrono::milliseconds kEscapeTimeout{50};

enum class MatchKind {
  Key,           // key and length are set
  Ignored,       // a complete sequence or byte that is no key: skip length bytes
  NeedMore,      // could still become a key: wait for more bytes
  NotASequence,  // an Escape that begins no sequence: it is the Escape key
};

struct Match {
  MatchKind kind = MatchKind::Ignored;
  std::size_t length = 0;
  std::string key;
};

// The key at the start of bytes (not empty), by the tables in key_decoder.cpp.
Match matchKey(std::string_view bytes);

// Collects terminal bytes and hands out keys in the order typed.
class KeyDecoder {
 public:
  // Bytes as they arrive, with the time they arrived.
  void feed(std::string_view bytes, std::chrono::nanoseconds now);
  // The next key, or nullopt when none is complete yet. Bytes that may begin
  // a sequence are held until kEscapeTimeout after they arrived, then taken
  // as keys of their own.
  std::optional<std::string> next(std::chrono::nanoseconds now);
  // When held bytes will be decided if nothing more comes; nullopt when no
  // bytes are held.
  std::optional<std::chrono::nanoseconds> deadline() const;
  // Whether bytes are held: keys to hand out, or the start of a sequence
  // waiting for its timeout. One comparison, no clock.
  bool holdsBytes() const { return !bytes_.empty(); }
  // Forgets held bytes.
  void clear() { bytes_.clear(); }

 private:
  std::string bytes_;
  std::chrono::nanoseconds heldSince_{0};
  std::chrono::nanoseconds lastFeed_{0};
};

}  // namespace runtime
