/*
 * Turns typed names into DIF names by cutting and joining text alone; no disk is looked at and no
 * name is checked for validity.
 */
#include "converter/dialogue/names.h"

namespace converter {
namespace {

// A name longer than this is taken to carry ".XXX" at its end.
constexpr std::size_t kShortNameLength = 8;
constexpr std::size_t kExtensionLength = 4;  // the point and three letters
constexpr std::string_view kDifExtension = ".DIF";

}  // namespace

bool isExitWord(std::string_view typedName) {
  return typedName == "end" || typedName == "END" || typedName == "End";
}

std::string defaultStem(std::string_view typedName) {
  // More than eight characters guarantees the four to cut; whether they start with a point is not
  // checked.
  if (typedName.size() > kShortNameLength) typedName.remove_suffix(kExtensionLength);
  return std::string(typedName);
}

std::string difFileName(std::string_view driveText, std::string_view answer,
                        std::string_view stem) {
  std::string name(driveText);
  name += answer.empty() ? stem : answer;
  name += kDifExtension;
  return name;
}

std::string withDifExtension(std::string_view name) {
  const std::size_t colon = name.rfind(':');
  const std::size_t nameStart = colon == std::string_view::npos ? 0 : colon + 1;
  const std::size_t point = name.find('.', nameStart);
  // Without a point, npos keeps the whole name: A:XYZ gives A:XYZ.DIF.
  std::string result(name.substr(0, point));
  result += kDifExtension;
  return result;
}

}  // namespace converter
