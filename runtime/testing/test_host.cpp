#include "runtime/testing/test_host.h"

#include <utility>

namespace runtime::testing {
namespace {

// "A/NAME" names NAME on drive A; a name without a "/" is in the working
// folder.
std::pair<char, std::string_view> driveAndName(std::string_view file) {
  if (file.size() > 2 && file[1] == '/') return {file[0], file.substr(2)};
  return {platform::kNoDrive, file};
}

}  // namespace

void TestHost::writeFile(std::string_view file, std::string_view bytes) {
  const auto [drive, name] = driveAndName(file);
  folders.writeFile(drive, name, bytes);
}

bool TestHost::hasFile(std::string_view file) const {
  const auto [drive, name] = driveAndName(file);
  return folders.hasFile(drive, name);
}

std::string TestHost::readFile(std::string_view file) const {
  const auto [drive, name] = driveAndName(file);
  return folders.readFile(drive, name);
}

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
