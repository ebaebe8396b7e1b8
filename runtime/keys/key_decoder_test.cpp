/*
 * Drives KeyDecoder from outside with made-up times, so the 50 ms escape timeout is tested without
 * waiting or reading a clock. Bytes go in through feed with an arrival time, and next is asked for
 * keys at a later time of the test's choosing. The first test feeds complete input and reads after
 * the timeout, which fixes what each byte sequence means. The other two move the times around: one
 * cuts sequences in two and expects the decoder to wait, the other checks the moment a held Escape
 * becomes a key.
 */
#include "runtime/keys/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/keys/pc_keys.h"

namespace runtime {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

using enum ScanCode;

// Every key the bytes give once they have all arrived and any held Escape
// has timed out.
std::vector<std::string> decodeAll(std::string_view bytes) {
  // A fresh decoder for each call, so no held bytes leak from one table row into the next.
  KeyDecoder decoder;
  decoder.feed(bytes, nanoseconds{0});
  std::vector<std::string> keys;
  // Twice the timeout is 100 ms after the feed at 0, so an unfinished start such as a lone "\x1b"
  // is decided instead of held. The loop then ends on the first nullopt, which here means that
  // nothing is left to hand out.
  const nanoseconds later = nanoseconds{kEscapeTimeout} * 2;
  while (auto key = decoder.next(later)) keys.push_back(*key);
  return keys;
}

// Fixes the meaning of complete input, row by row. An empty keys list says that the bytes must
// vanish without giving a key, and a trailing "a" or "b" after a dropped sequence shows that
// decoding resumes at exactly the next byte.
TEST(KeyDecoder, BytesToKeyTexts) {
  struct Row {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  };
  // Two spellings here matter. The zero byte is built with std::string(1, '\0'), because the
  // literal "\0" would convert to an empty string. "\xff" and "a" are separate literals, because a
  // hex escape takes in every hex digit after it and would swallow the "a".
  const Row rows[] = {
      // ordinary keys
      {"letter", "a", {"a"}},
      {"Enter", "\r", {"\r"}},
      {"line feed (Ctrl-J)", "\n", {"\n"}},
      {"Backspace as DEL", "\x7f", {"\x08"}},
      {"Backspace as Ctrl-H", "\x08", {"\x08"}},
      {"Tab", "\t", {"\t"}},
      {"Ctrl-A and Ctrl-Z", "\x01\x1a", {"\x01", "\x1a"}},
      {"Ctrl-Space", std::string(1, '\0'), {extendedKey(CtrlAt)}},
      {"typed ahead, in order", "ab\rc", {"a", "b", "\r", "c"}},
      // xterm CSI and SS3
      {"Up", "\x1b[A", {extendedKey(Up)}},
      {"Down", "\x1b[B", {extendedKey(Down)}},
      {"Right", "\x1b[C", {extendedKey(Right)}},
      {"Left", "\x1b[D", {extendedKey(Left)}},
      {"Home", "\x1b[H", {extendedKey(Home)}},
      {"End", "\x1b[F", {extendedKey(End)}},
      {"Up in application mode", "\x1bOA", {extendedKey(Up)}},
      {"End in application mode", "\x1bOF", {extendedKey(End)}},
      {"F1-F4",
       "\x1bOP\x1bOQ\x1bOR\x1bOS",
       {extendedKey(F1), extendedKey(F2), extendedKey(F3), extendedKey(F4)}},
      {"F1 with a modifier", "\x1b[1;2P", {extendedKey(F1)}},
      {"keypad Enter", "\x1bOM", {"\r"}},
      // "~" forms
      {"Ins Del PgUp PgDn",
       "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {extendedKey(Ins), extendedKey(Del), extendedKey(PgUp), extendedKey(PgDn)}},
      {"VT Home and End", "\x1b[1~\x1b[4~", {extendedKey(Home), extendedKey(End)}},
      {"F5-F10",
       "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {extendedKey(F5), extendedKey(F6), extendedKey(F7), extendedKey(F8), extendedKey(F9),
        extendedKey(F10)}},
      {"F11 F12", "\x1b[23~\x1b[24~", {extendedKey(F11), extendedKey(F12)}},
      {"rxvt F1", "\x1b[11~", {extendedKey(F1)}},
      // modifier parameters
      {"Ctrl-Left", "\x1b[1;5D", {extendedKey(CtrlLeft)}},
      {"Ctrl-Right", "\x1b[1;5C", {extendedKey(CtrlRight)}},
      {"Ctrl-End", "\x1b[1;5F", {extendedKey(CtrlEnd)}},
      {"Ctrl-Home", "\x1b[1;5H", {extendedKey(CtrlHome)}},
      {"Ctrl-PgUp", "\x1b[5;5~", {extendedKey(CtrlPgUp)}},
      {"Ctrl-PgDn", "\x1b[6;5~", {extendedKey(CtrlPgDn)}},
      {"Ctrl-Shift-Left counts as Ctrl-Left", "\x1b[1;6D", {extendedKey(CtrlLeft)}},
      {"Shift-Up is Up", "\x1b[1;2A", {extendedKey(Up)}},
      {"Alt-Right is Right", "\x1b[1;3C", {extendedKey(Right)}},
      {"Ctrl-Up has no code: Up", "\x1b[1;5A", {extendedKey(Up)}},
      {"old xterm Ctrl-Left", "\x1bO5D", {extendedKey(CtrlLeft)}},
      {"Shift-Tab", "\x1b[Z", {extendedKey(ShiftTab)}},
      // rxvt and the Linux console
      {"rxvt Ctrl-Left", "\x1bOd", {extendedKey(CtrlLeft)}},
      {"rxvt Ctrl-Home", "\x1b[7^", {extendedKey(CtrlHome)}},
      {"rxvt Home", "\x1b[7~", {extendedKey(Home)}},
      {"Linux F1 and F5", "\x1b[[A\x1b[[E", {extendedKey(F1), extendedKey(F5)}},
      // Escape
      {"lone Escape", "\x1b", {"\x1b"}},
      {"Escape then a letter (Alt-x)", "\x1bx", {"\x1b", "x"}},
      {"two Escapes", "\x1b\x1b", {"\x1b", "\x1b"}},
      {"Escape then an arrow", "\x1b\x1b[A", {"\x1b", extendedKey(Up)}},
      // sequences that are no key are dropped whole
      {"unknown CSI", "\x1b[99~a", {"a"}},
      {"bracketed paste marks", "\x1b[200~x\x1b[201~", {"x"}},
      {"private reply",
       "\x1b[?1;2c"
       "b",
       {"b"}},
      // UTF-8 to code page 437
      {"e acute", "\xc3\xa9", {"\x82"}},
      {"pound sign", "\xc2\xa3", {"\x9c"}},
      {"box corner", "\xe2\x95\x93", {"\xd6"}},
      {"euro: not in the set, dropped",
       "\xe2\x82\xac"
       "a",
       {"a"}},
      {"face: a lower-half glyph, dropped", "\xe2\x98\xba", {}},
      {"invalid byte dropped",
       "\xff"
       "a",
       {"a"}},
      {"cut short UTF-8 dropped", "\xe2\x95", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Whole lists are compared, so a missing key, an extra key or a wrong order fails as well as a
    // wrong key text.
    EXPECT_EQ(decodeAll(r.bytes), r.keys);
  }
}

// The list covers CSI, SS3, "~" and Linux console forms and a UTF-8 character, since a character
// cut short must wait just as an escape sequence does. Each entry gives a single key.
TEST(KeyDecoder, SequencesSplitAcrossReadsWaitForTheRest) {
  const std::string sequences[] = {"\x1b[1;5D", "\x1bOP", "\x1b[24~", "\x1b[[A", "\xe2\x95\x93"};
  for (const std::string& s : sequences) {
    // Cuts run from 1 to size - 1, so both parts hold at least one byte; the six bytes of
    // "\x1b[1;5D" are cut in five ways. Cutting "\x1b[[A" after three bytes shows that "\x1b[["
    // must not pass for a finished sequence.
    for (std::size_t cut = 1; cut < s.size(); ++cut) {
      SCOPED_TRACE(testing::PrintToString(s) + " cut at " + std::to_string(cut));
      KeyDecoder decoder;
      decoder.feed(s.substr(0, cut), milliseconds{0});
      // 10 ms is still inside the 50 ms timeout, so the first part has to be held.
      EXPECT_EQ(decoder.next(milliseconds{10}), std::nullopt);
      ASSERT_TRUE(decoder.deadline().has_value());
      decoder.feed(s.substr(cut), milliseconds{20});
      // The rest completes the key at once, without waiting for the deadline, and the key must
      // equal that of the uncut bytes.
      EXPECT_EQ(decoder.next(milliseconds{20}), decodeAll(s).at(0));
      // Long after any timeout nothing may come out, which shows that the joined sequence left no
      // stray bytes behind.
      EXPECT_EQ(decoder.next(milliseconds{200}), std::nullopt);
    }
  }
}

TEST(KeyDecoder, LoneEscapeIsDecidedByTheTimeout) {
  KeyDecoder decoder;
  decoder.feed("\x1b", milliseconds{100});
  EXPECT_EQ(decoder.deadline(), milliseconds{100} + kEscapeTimeout);
  // The limit is inclusive: fed at 100 ms, the Escape is still held at 149 ms and handed out at
  // exactly 150 ms, the time deadline gave. A caller that sleeps until the deadline therefore gets
  // the key on its first try.
  EXPECT_EQ(decoder.next(milliseconds{100} + kEscapeTimeout - milliseconds{1}), std::nullopt);
  EXPECT_EQ(decoder.next(milliseconds{100} + kEscapeTimeout), "\x1b");
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  // After its timeout, an Escape no longer joins what follows.
  decoder.feed("\x1b", milliseconds{500});
  // This read takes the Escape out before "[A" is fed, so those two bytes arrive at an empty
  // decoder and come out as two ordinary keys instead of Up.
  EXPECT_EQ(decoder.next(milliseconds{600}), "\x1b");
  decoder.feed("[A", milliseconds{600});
  EXPECT_EQ(decoder.next(milliseconds{600}), "[");
  EXPECT_EQ(decoder.next(milliseconds{600}), "A");
}

}  // namespace
}  // namespace runtime
