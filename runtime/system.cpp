#include "runtime/system.h"

#include <optional>
#include <string>
#include <vector>

#include "runtime/file_listing.h"
#include "runtime/platform/platform.h"

namespace runtime {

System::System(platform::Host& host, FileRules fileRules)
    : console_(host.terminal, host.clock,
               host.colour ? ColourMode::Colour : ColourMode::Monochrome),
      ownFiles_(std::in_place, host.folders, fileRules),
      files_(*ownFiles_) {}

System::System(platform::Host& host, Files& files)
    : console_(host.terminal, host.clock,
               host.colour ? ColourMode::Colour : ColourMode::Monochrome),
      files_(files) {}

void System::listFiles(std::string_view pattern) {
  const std::vector<std::string> entries = files_.listEntries(pattern);
  for (const ListingPrint& print : listingPrints(entries, console_.screen().cursorColumn())) {
    console_.printText(print.text, print.end);
  }
}

void System::endProgram(int status) {
  // Reaching the end while an error is being handled means the handler never
  // resumed: that is itself an error, and the report ends the program.
  if (trap_.handling()) standardReport(Error(ErrorCode::NoResume));
  end(status);
}

void System::end(int status) {
  console_.printText("", LineEnd::Yes);
  try {
    files_.closeAll();
  } catch (const Error& error) {
    // The last records could not be written (a full disk at the very end).
    // Every file is closed by now; the program is ending and nothing can
    // resume it, so the failure goes straight to the report, whose own end
    // finds no file left to close.
    standardReport(error);
  }
  console_.setKeyLine(false);
  console_.locate(std::nullopt, std::nullopt, true);
  console_.flush();
  throw ProgramEnd{status};
}

void System::standardReport(const Error& error) {
  std::string message(errorMessage(error.code()));
  if (!position_.empty()) message += " " + position_;
  console_.printText("", LineEnd::Yes);
  console_.printText(message, LineEnd::Yes);
  // Not endProgram: a handling under way is what the report is about, not a
  // missing resumption.
  end(1);
}

}  // namespace runtime
