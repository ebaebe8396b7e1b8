/*
 * Rebuilds what a terminal shows by feeding the fake terminal's recorded output to a TestVt, with
 * each resize at its place in the byte stream. The current screen is kept and only brought up to
 * date by new output, while a past wait is replayed from the first byte into a fresh terminal.
 */
#include "runtime/testing/test_host.h"

namespace runtime::testing {

namespace {

// Feeds the output from `from` up to `to`, with the resizes that came in
// between, from resize number `resize` on; returns the next resize number.
std::size_t replay(TestVt& vt, const FakeTerminal& terminal, std::size_t from, std::size_t to,
                   std::size_t resize) {
  const std::string_view output = terminal.output();
  const auto& marks = terminal.sizeMarks();
  // With output 0 to 100 and a resize at 40, bytes 0-39 are fed, the size changes, and bytes 40-99
  // follow. A resize exactly at `to` is applied too, and the returned number keeps it from being
  // applied twice.
  for (; resize < marks.size() && marks[resize].at <= to; ++resize) {
    vt.feed(output.substr(from, marks[resize].at - from));
    from = marks[resize].at;
    vt.resize(marks[resize].size.rows, marks[resize].size.columns);
  }
  vt.feed(output.substr(from, to - from));
  return resize;
}

}  // namespace

const TestVt& TestHost::vt() const {
  const std::size_t end = terminal.output().size();
  // The resizes are checked as well as the length, since a resize may come with no output after
  // it.
  if (replayed_ < end || resizesReplayed_ < terminal.sizeMarks().size()) {
    resizesReplayed_ = replay(vt_, terminal, replayed_, end, resizesReplayed_);
    replayed_ = end;
  }
  return vt_;
}

TestVt TestHost::screenAtWait(std::size_t index) const {
  TestVt vt(kColumns, kRows);
  replay(vt, terminal, 0, terminal.waitMarks().at(index), 0);
  return vt;
}

std::vector<std::string> TestHost::screenRows() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; ++row) rows.push_back(rowText(row));
  return rows;
}

std::string TestHost::rowText(int row) const {
  return vt().rowText(row);
}

std::string TestHost::rowTrimmed(int row) const {
  std::string text = rowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Cell TestHost::cell(int row, int column) const {
  return vt().modelCell(row, column);
}

}  // namespace runtime::testing
