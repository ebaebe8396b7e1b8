// The keys of the PC keyboard as the programs see them (Console::pollKey and
// waitKey, LineEditor::press): an ordinary key is its one character, an
// extended key two, code 0 and the key's scan code. ScanCode names the scan
// codes this system produces or acts on.
//
//   extendedKey(ScanCode::Up)        -> "\0H"  (scan code 72)
//   extendedKey(ScanCode::CtrlLeft)  -> "\0s"  (115)
//   scanCodeOf("\0H")                -> ScanCode::Up
//   scanCodeOf("a"), scanCodeOf("")  -> nullopt
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

enum class ScanCode : std::uint8_t {
  CtrlAt = 3,  // Ctrl-Space and Ctrl-@
  ShiftTab = 15,
  F1 = 59,
  F2 = 60,
  F3 = 61,
  F4 = 62,
  F5 = 63,
  F6 = 64,
  F7 = 65,
  F8 = 66,
  F9 = 67,
  F10 = 68,
  Home = 71,
  Up = 72,
  PgUp = 73,
  Left = 75,
  Right = 77,
  End = 79,
  Down = 80,
  PgDn = 81,
  Ins = 82,
  Del = 83,
  CtrlLeft = 115,
  CtrlRight = 116,
  CtrlEnd = 117,
  CtrlPgDn = 118,
  CtrlHome = 119,
  CtrlPgUp = 132,
  F11 = 133,
  F12 = 134,
};

// The key text of an extended key.
inline std::string extendedKey(ScanCode code) {
  return std::string{'\0', static_cast<char>(code)};
}

// The scan code of an extended key's text; nothing for any other text.
constexpr std::optional<ScanCode> scanCodeOf(std::string_view key) {
  if (key.size() != 2 || key[0] != '\0') return std::nullopt;
  return static_cast<ScanCode>(static_cast<std::uint8_t>(key[1]));
}

}  // namespace runtime
