#include "runtime/testing/test_host.h"

namespace runtime::testing {

const TestVt& TestHost::vt() const {
  const std::string& output = terminal.output();
  if (replayed_ < output.size()) {
    vt_.feed(std::string_view(output).substr(replayed_));
    replayed_ = output.size();
  }
  return vt_;
}

TestVt TestHost::screenAtWait(std::size_t index) const {
  TestVt vt(kColumns, kRows);
  vt.feed(std::string_view(terminal.output()).substr(0, terminal.waitMarks().at(index)));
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
