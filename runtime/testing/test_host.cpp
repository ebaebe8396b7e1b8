#include "runtime/testing/test_host.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <stdexcept>

namespace runtime::testing {
namespace {

std::filesystem::path freshFolder() {
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate =
        base / ("tallyverse-test-" + std::to_string(::getpid()) + "-" +
                std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) return candidate;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

}  // namespace

TestHost::TestHost() : root_(freshFolder()), ownsRoot_(true), folders(root_) {}

TestHost::TestHost(std::filesystem::path root) : root_(std::move(root)), folders(root_) {}

TestHost::~TestHost() {
  if (ownsRoot_) {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
}

std::filesystem::path TestHost::makeDrive(char letter) {
  std::filesystem::path drive = root_ / std::string(1, letter);
  std::filesystem::create_directories(drive);
  return drive;
}

void TestHost::writeFile(const std::filesystem::path& relative, std::string_view bytes) {
  const std::filesystem::path path = root_ / relative;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string TestHost::readFile(const std::filesystem::path& relative) const {
  const std::filesystem::path path = root_ / relative;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::string bytes(static_cast<std::size_t>(std::filesystem::file_size(path)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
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

std::string TestHost::rowText(int row) const { return vt().rowText(row); }

std::string TestHost::rowTrimmed(int row) const {
  std::string text = rowText(row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

Cell TestHost::cell(int row, int column) const { return vt().modelCell(row, column); }

}  // namespace runtime::testing
