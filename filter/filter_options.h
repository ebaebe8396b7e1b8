// The filter's seven answers and the questions that set them.
//
// The dialogue asks up to seven yes/no questions in a fixed order. Two of them
// are asked only when an earlier answer leaves them meaningful: the truncation
// of high bytes only when they are not folded, and the compression of CR LF
// only when CR is not expanded. A question that is not asked leaves its flag
// false, so foldHigh and truncateHigh are never both true, and neither are
// expandCr and compressCrLf.
//
//   keys n y Y n y N  -> toUpper, foldHigh, compressCrLf
//   keys Y N N Y Y Y  -> filterControl, truncateHigh, expandCr, display
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace filter {

struct FilterOptions {
  bool filterControl = false;  // drop codes below 26 other than CR and LF
  bool toUpper = false;        // a-z become A-Z
  bool foldHigh = false;       // 128-255 become 0-127 (code mod 128)
  bool truncateHigh = false;   // 128-255 are dropped
  bool expandCr = false;       // CR becomes CR LF unless an LF follows
  bool compressCrLf = false;   // the LF of a CR LF pair is dropped
  bool display = false;        // echo the copied text on the screen
  friend bool operator==(const FilterOptions&, const FilterOptions&) = default;
};

// The questions, exactly as shown. The Display question has two blanks before
// its bracket.
inline constexpr std::string_view kFilterControlQuestion = "Filter control chars [Y or N]";
inline constexpr std::string_view kToUpperQuestion =
    "Convert all lower case to upper case [Y or N]";
inline constexpr std::string_view kFoldHighQuestion =
    "Convert values greater than 127 to less than 128 [Y or N]";
inline constexpr std::string_view kTruncateHighQuestion =
    "Truncate values greater than 127 [Y or N]";
inline constexpr std::string_view kExpandCrQuestion = "Expand <CR> to <CR><LF> [Y or N]";
inline constexpr std::string_view kCompressCrLfQuestion = "Compress <CR><LF> to <CR> [Y or N]";
inline constexpr std::string_view kDisplayQuestion = "Display file during translate  [Y or N]";

// The upper-casing rule on one code: 97-122 (a-z) become the code minus 32,
// every other code 0-255 is unchanged.
//   foldUpper('a') -> 'A';  foldUpper('{') -> '{';  foldUpper(225) -> 225
constexpr std::uint8_t foldUpper(std::uint8_t code) {
  return code >= 'a' && code <= 'z' ? static_cast<std::uint8_t>(code - 32) : code;
}

// The rule on a text: its first character folded, as a one-character text
// (an empty text stays empty).
//   foldUpper("yes") -> "Y";  foldUpper("\0H") -> "\0" (an extended key)
std::string foldUpper(std::string_view text);

// The answer a key gives to a yes/no question: true for y or Y, false for n
// or N, nothing for any other key (extended keys included), which the
// question ignores.
//   yesNoAnswer("y") -> true;  yesNoAnswer("N") -> false;  yesNoAnswer("\r") -> nullopt
std::optional<bool> yesNoAnswer(std::string_view key);

// Asks the questions in order through ask(question) -> answer, skipping the
// two that an earlier answer rules out, and returns the answers.
FilterOptions askOptions(const std::function<bool(std::string_view question)>& ask);

}  // namespace filter
