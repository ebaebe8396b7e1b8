#include "runtime/console/console.h"
#include "runtime/files/file_listing.h"
#include "runtime/files/files.h"

namespace runtime {

// Kept apart from files.cpp and file_listing.cpp: this is the one place where
// the file services meet the console, so everything else links without it.
void Files::listFiles(std::string_view pattern, Console& console) {
  std::vector<std::string> entries = listEntries(pattern);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    console.printText(entries[i]);
    int column = console.screen().cursorColumn();
    if (i + 1 < entries.size()) {
      if (nextEntryFits(column)) {
        console.printText(" ");
      } else {
        console.printText("", LineEnd::Yes);
      }
    } else if (column != 1) {
      console.printText("", LineEnd::Yes);
    }
  }
}

}  // namespace runtime
