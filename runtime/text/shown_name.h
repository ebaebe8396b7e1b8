// A host name as a message shows it to a person: as it is, unless it holds a
// control character or bytes that are no UTF-8, which could split a report
// line or drive the terminal. Such a name is shown quoted as a POSIX shell
// reads it back, the way `ls` quotes names for a terminal: printable runs
// between single quotes, the other bytes as $'...' escapes.
//
//   shownName("data/ibm 1984.txt")  -> data/ibm 1984.txt   (as it is)
//   shownName("CAFÉ.TXT")           -> CAFÉ.TXT            (valid UTF-8)
//   shownName("a\nb.TXT")           -> 'a'$'\n''b.TXT'
//   shownName("\x1b[31mred")        -> $'\033''[31mred'
//   shownName("it's\t")             -> 'it'\''s'$'\t'
//   shownName("caf\xe9.txt")        -> 'caf'$'\351''.txt'  (Latin-1, no UTF-8)
#pragma once

#include <string>
#include <string_view>

namespace runtime {

std::string shownName(std::string_view name);

}  // namespace runtime
