#include "runtime/keys/key_decoder.h"

#include <array>
#include <vector>

#include "runtime/text/control_codes.h"
#include "runtime/keys/pc_keys.h"
#include "runtime/text/cp437.h"

namespace runtime {
namespace {

// Longer than any key sequence; an introducer left open longer is garbage.
constexpr std::size_t kLongestSequence = 32;

enum class Intro { Csi, Ss3, LinuxF };

// One key sequence: ESC, the introducer ("[", "O", or "[[" for the Linux
// console's F1-F5), the first parameter (0 for none), the final byte, whether
// Ctrl is held, and the key: an extended key, or (character not 0) a key that
// is one character.
struct Sequence {
  Intro intro;
  int parameter;
  char final;
  bool ctrl;
  ScanCode key;
  char character = 0;
};

using enum ScanCode;

// clang-format off
constexpr Sequence kSequences[] = {
    // xterm, tmux, GNOME Terminal, screen: CSI letter forms, with "1;m" for modifiers
    {Intro::Csi, 0, 'A', false, Up},       {Intro::Csi, 0, 'B', false, Down},
    {Intro::Csi, 0, 'C', false, Right},    {Intro::Csi, 0, 'D', false, Left},
    {Intro::Csi, 0, 'H', false, Home},     {Intro::Csi, 0, 'F', false, End},
    {Intro::Csi, 0, 'C', true, CtrlRight}, {Intro::Csi, 0, 'D', true, CtrlLeft},
    {Intro::Csi, 0, 'H', true, CtrlHome},  {Intro::Csi, 0, 'F', true, CtrlEnd},
    {Intro::Csi, 0, 'P', false, F1},       {Intro::Csi, 0, 'Q', false, F2},
    {Intro::Csi, 0, 'R', false, F3},       {Intro::Csi, 0, 'S', false, F4},
    {Intro::Csi, 0, 'Z', false, ShiftTab},
    // the same keys in SS3 form (application cursor and keypad modes)
    {Intro::Ss3, 0, 'A', false, Up},       {Intro::Ss3, 0, 'B', false, Down},
    {Intro::Ss3, 0, 'C', false, Right},    {Intro::Ss3, 0, 'D', false, Left},
    {Intro::Ss3, 0, 'H', false, Home},     {Intro::Ss3, 0, 'F', false, End},
    {Intro::Ss3, 0, 'C', true, CtrlRight}, {Intro::Ss3, 0, 'D', true, CtrlLeft},
    {Intro::Ss3, 0, 'H', true, CtrlHome},  {Intro::Ss3, 0, 'F', true, CtrlEnd},
    {Intro::Ss3, 0, 'P', false, F1},       {Intro::Ss3, 0, 'Q', false, F2},
    {Intro::Ss3, 0, 'R', false, F3},       {Intro::Ss3, 0, 'S', false, F4},
    {Intro::Ss3, 0, 'M', false, {}, kCarriageReturn},
    // VT220 and xterm "~" forms, with ";m" for modifiers
    {Intro::Csi, 1, '~', false, Home},     {Intro::Csi, 2, '~', false, Ins},
    {Intro::Csi, 3, '~', false, Del},      {Intro::Csi, 4, '~', false, End},
    {Intro::Csi, 5, '~', false, PgUp},     {Intro::Csi, 6, '~', false, PgDn},
    {Intro::Csi, 1, '~', true, CtrlHome},  {Intro::Csi, 4, '~', true, CtrlEnd},
    {Intro::Csi, 5, '~', true, CtrlPgUp},  {Intro::Csi, 6, '~', true, CtrlPgDn},
    {Intro::Csi, 11, '~', false, F1},      {Intro::Csi, 12, '~', false, F2},
    {Intro::Csi, 13, '~', false, F3},      {Intro::Csi, 14, '~', false, F4},
    {Intro::Csi, 15, '~', false, F5},      {Intro::Csi, 17, '~', false, F6},
    {Intro::Csi, 18, '~', false, F7},      {Intro::Csi, 19, '~', false, F8},
    {Intro::Csi, 20, '~', false, F9},      {Intro::Csi, 21, '~', false, F10},
    {Intro::Csi, 23, '~', false, F11},     {Intro::Csi, 24, '~', false, F12},
    // rxvt: Home and End as 7~ and 8~, Ctrl shown by the final "^", Ctrl-arrows in SS3 lower case
    {Intro::Csi, 7, '~', false, Home},     {Intro::Csi, 8, '~', false, End},
    {Intro::Csi, 7, '^', false, CtrlHome}, {Intro::Csi, 8, '^', false, CtrlEnd},
    {Intro::Csi, 5, '^', false, CtrlPgUp}, {Intro::Csi, 6, '^', false, CtrlPgDn},
    {Intro::Csi, 2, '^', false, Ins},      {Intro::Csi, 3, '^', false, Del},
    {Intro::Ss3, 0, 'c', false, CtrlRight}, {Intro::Ss3, 0, 'd', false, CtrlLeft},
    {Intro::Ss3, 0, 'a', false, Up},       {Intro::Ss3, 0, 'b', false, Down},
    {Intro::Csi, 0, 'a', false, Up},       {Intro::Csi, 0, 'b', false, Down},
    {Intro::Csi, 0, 'c', false, Right},    {Intro::Csi, 0, 'd', false, Left},
    // the Linux console: F1-F5 as ESC [ [ A to E (F6 on are the "~" forms)
    {Intro::LinuxF, 0, 'A', false, F1},    {Intro::LinuxF, 0, 'B', false, F2},
    {Intro::LinuxF, 0, 'C', false, F3},    {Intro::LinuxF, 0, 'D', false, F4},
    {Intro::LinuxF, 0, 'E', false, F5},
};
// clang-format on

std::string keyText(const Sequence& s) {
  if (s.character != 0) return std::string(1, s.character);
  return extendedKey(s.key);
}

// The key of a sequence; a Ctrl combination with no code of its own falls
// back to the plain key.
std::optional<std::string> lookUp(Intro intro, int parameter, char final, bool ctrl) {
  for (int pass = 0; pass < 2; ++pass) {
    const bool wantCtrl = pass == 0 && ctrl;
    if (pass == 1 && !ctrl) break;
    for (const Sequence& s : kSequences) {
      if (s.intro == intro && s.parameter == parameter && s.final == final && s.ctrl == wantCtrl) {
        return keyText(s);
      }
    }
  }
  return std::nullopt;
}

bool isFinal(unsigned char c) { return c >= 0x40 && c <= 0x7E; }

// xterm's modifier parameter is 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
bool ctrlOf(int modifier) { return modifier > 1 && ((modifier - 1) & 4) != 0; }

Match key(std::size_t length, std::string text) {
  return {MatchKind::Key, length, std::move(text)};
}
Match ignored(std::size_t length) { return {MatchKind::Ignored, length, {}}; }
Match needMore() { return {MatchKind::NeedMore, 0, {}}; }

// ESC [ parameters intermediates final. Parameters are digits, ";" and the
// private markers "<=>?"; intermediates are 0x20-0x2F.
Match matchCsi(std::string_view bytes) {
  std::size_t i = 2;
  std::vector<int> parameters{0};
  bool privateMarker = false;
  for (;; ++i) {
    if (i >= bytes.size()) return i >= kLongestSequence ? ignored(i) : needMore();
    if (i >= kLongestSequence) return ignored(i);
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= '0' && c <= '9') {
      int& p = parameters.back();
      if (p < 10000) p = p * 10 + (c - '0');
    } else if (c == ';' || c == ':') {
      parameters.push_back(0);
    } else if (c >= 0x3C && c <= 0x3F) {
      privateMarker = true;
    } else if (c >= 0x20 && c <= 0x2F) {
      privateMarker = true;  // intermediates: no key of ours has them
    } else if (isFinal(c)) {
      break;
    } else {
      // A control character inside: the Escape was typed on its own.
      return {MatchKind::NotASequence, 1, {}};
    }
  }
  const std::size_t length = i + 1;
  const char final = bytes[i];
  if (privateMarker) return ignored(length);
  int first = parameters[0];
  const int modifier = parameters.size() > 1 ? parameters[1] : 1;
  // The letter forms carry "1" as a placeholder before the modifier.
  if (final != '~' && final != '^' && first == 1) first = 0;
  if (auto k = lookUp(Intro::Csi, first, final, ctrlOf(modifier))) return key(length, *k);
  return ignored(length);
}

// ESC O, an optional modifier digit (older xterms: ESC O 5 D), a final byte.
Match matchSs3(std::string_view bytes) {
  std::size_t i = 2;
  int modifier = 1;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') {
    modifier = bytes[i] - '0';
    ++i;
  }
  if (i >= bytes.size()) return needMore();
  const auto c = static_cast<unsigned char>(bytes[i]);
  if (!isFinal(c)) return {MatchKind::NotASequence, 1, {}};
  if (auto k = lookUp(Intro::Ss3, 0, static_cast<char>(c), ctrlOf(modifier))) {
    return key(i + 1, *k);
  }
  return ignored(i + 1);
}

Match matchEscape(std::string_view bytes) {
  if (bytes.size() < 2) return needMore();
  if (bytes[1] == '[') {
    if (bytes.size() < 3) return needMore();
    if (bytes[2] == '[') {
      if (bytes.size() < 4) return needMore();
      if (auto k = lookUp(Intro::LinuxF, 0, bytes[3], false)) return key(4, *k);
      return ignored(4);
    }
    return matchCsi(bytes);
  }
  if (bytes[1] == 'O') return matchSs3(bytes);
  return {MatchKind::NotASequence, 1, {}};
}

}  // namespace

Match matchKey(std::string_view bytes) {
  const auto first = static_cast<unsigned char>(bytes[0]);
  if (first == kEscape) return matchEscape(bytes);
  // xterm and most terminals send DEL for Backspace; the PC key is code 8.
  if (first == 0x7F) return key(1, std::string(1, kBackspace));
  // Ctrl-Space and Ctrl-@ send NUL; the PC gives it the extended code 3.
  if (first == 0) return key(1, extendedKey(CtrlAt));
  if (first < 0x80) return key(1, std::string(1, static_cast<char>(first)));
  const Utf8Step step = decodeUtf8(bytes);
  switch (step.status) {
    case Utf8Status::Incomplete:
      return needMore();
    case Utf8Status::Invalid:
      return ignored(step.length);
    case Utf8Status::Complete:
      break;
  }
  // Only the upper half maps back: a glyph of the lower half (♪ is 13) is a
  // picture, not the control key that shares its code.
  const std::optional<std::uint8_t> code = codeOfGlyph(step.character);
  if (code && *code >= 0x80) return key(step.length, std::string(1, static_cast<char>(*code)));
  return ignored(step.length);
}

void KeyDecoder::feed(std::string_view bytes, std::chrono::nanoseconds now) {
  if (bytes.empty()) return;
  if (bytes_.empty()) heldSince_ = now;
  bytes_.append(bytes);
  lastFeed_ = now;
}

std::optional<std::string> KeyDecoder::next(std::chrono::nanoseconds now) {
  while (!bytes_.empty()) {
    Match m = matchKey(bytes_);
    if (m.kind == MatchKind::NeedMore) {
      if (now - heldSince_ < kEscapeTimeout) return std::nullopt;
      // Nothing more came in time: the first byte stands alone.
      m = bytes_[0] == kEscape ? key(1, std::string(1, kEscape)) : ignored(1);
    } else if (m.kind == MatchKind::NotASequence) {
      m = key(1, std::string(1, kEscape));
    }
    bytes_.erase(0, m.length);
    // What is left arrived with the last feed at the latest.
    heldSince_ = lastFeed_;
    if (m.kind == MatchKind::Key) return std::move(m.key);
  }
  return std::nullopt;
}

std::optional<std::chrono::nanoseconds> KeyDecoder::deadline() const {
  if (bytes_.empty()) return std::nullopt;
  return heldSince_ + std::chrono::nanoseconds{kEscapeTimeout};
}

}  // namespace runtime
