#include "runtime/text_storage.h"

#include <utility>

#include "runtime/errors/errors.h"

namespace runtime {

// The most the programs ever keep at once is the converter's conversion:
//   250 lines of at most 255 characters, which tab expansion can lengthen by
//   at most 48 blanks (tabs only expand up to column 49):  250 x 303 =  75,750
//   250 x 5 cells, each cut from such a line and led by at
//   most one text marker, so at most 304 characters each:  1250 x 304 = 380,000
// together 455,750 bytes, below 2^19. The line and cell bounds are far above
// what the fixed columns really put in a cell, so the figure has room to
// spare, and the garbage is taken back whenever it would be needed.
const long TextStorage::kCapacity = 524288;

void TextStorage::raiseOutOfStringSpace() {
  raise(ErrorCode::OutOfStringSpace);
}

StoredText& StoredText::operator=(StoredText&& other) {
  if (this == &other) return *this;
  if (other.storage_ == storage_) {
    reset();
    text_ = std::exchange(other.text_, {});
  } else {
    std::string text = other.text_;
    other.reset();
    *this = std::move(text);
  }
  return *this;
}

}  // namespace runtime
