/*
 * Cuts one word out of a line with two searches and no copying.
 */
#include "converter/capture/capture_symbol.h"

namespace converter {

std::string_view captureSymbol(std::string_view firstLine) {
  constexpr std::string_view kBlanks = " \t";
  const std::size_t start = firstLine.find_first_not_of(kBlanks);
  if (start == std::string_view::npos) return {};
  const std::string_view rest = firstLine.substr(start);
  // With no blank after the word, npos as the length keeps the whole rest.
  return rest.substr(0, rest.find_first_of(kBlanks));
}

}  // namespace converter
