#include "filter/filter_options.h"

namespace filter {

std::string foldUpper(std::string_view text) {
  if (text.empty()) return {};
  return std::string(1, static_cast<char>(foldUpper(static_cast<std::uint8_t>(text.front()))));
}

std::optional<bool> yesNoAnswer(std::string_view key) {
  // An extended key arrives as code 0 and its scan code; folding keeps only
  // the 0, so a scan code that happens to be 'Y' or 'N' is not an answer.
  const std::string folded = foldUpper(key);
  if (folded == "Y") return true;
  if (folded == "N") return false;
  return std::nullopt;
}

FilterOptions askOptions(const std::function<bool(std::string_view question)>& ask) {
  FilterOptions options;
  options.filterControl = ask(kFilterControlQuestion);
  options.toUpper = ask(kToUpperQuestion);
  options.foldHigh = ask(kFoldHighQuestion);
  if (!options.foldHigh) options.truncateHigh = ask(kTruncateHighQuestion);
  options.expandCr = ask(kExpandCrQuestion);
  if (!options.expandCr) options.compressCrLf = ask(kCompressCrLfQuestion);
  options.display = ask(kDisplayQuestion);
  return options;
}

}  // namespace filter
