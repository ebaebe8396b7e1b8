// Writes the seed corpora of the fuzz targets: a few small inputs per target
// in the layout each target takes apart, from the inputs the unit tests and
// the example drive use.
//   seed_maker CORPUS_FOLDER   -> CORPUS_FOLDER/<target>/<n>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::string quoteFile() {
  std::string bytes =
      "QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES\r\n\r\n"
      "DATE        HIGH      LOW       CLOSE     VOLUME (100S)\r\n"
      " --------  --------  --------  --------  --------\r\n";
  const char* days[] = {"01/03/84    23 1/2    22 3/4    23          6214",
                        "01/04/84    23 3/8    22 5/8    22 5/8      5198",
                        "01/05/84\t23 1/2\t22 5/8\t23 1/4\t4028"};
  for (const char* day : days) bytes += day + "\r\n"s;
  bytes += "\r\n\r\n \r\n\x1b[0m END OF DATA\r\n";
  return bytes;
}

// One byte giving the length of a piece, then the piece (FuzzInput::chunk).
std::string piece(const std::string& text) {
  return std::string(1, static_cast<char>(text.size())) + text;
}

std::map<std::string, std::vector<std::string>> seeds() {
  std::map<std::string, std::vector<std::string>> s;
  // mode 0: any text; 1: 15 digits; 2: a plain text against the oracle.
  for (const char* text : {"  45.125", "1E20", "&HFFFF", "9E99", "12/31/84", "-  4 .5", "1E-56",
                           "0.1E40", "&O777", "123456789012345678D-3!"}) {
    s["number_text"].push_back("\x00"s + text);
  }
  s["number_text"].push_back(
      "\x01\x01\x01\x02\x03\x04\x05\x06\x07\x08\x09\x00\x01\x02\x03\x04\x07\x20"s);
  s["number_text"].push_back(
      "\x02\x11\x00\x09\x09\x09\x09\x09\x09\x09\x09\x09\x09\x09\x09\x09\x09\x09\x09\x09\x05\x50"s);

  // no cuts, or two cuts, then terminal bytes
  for (const char* bytes : {"a\r", "\x1b[A\x1b[1;5D\x1b[6;5~", "\x1bOP\x1b[15~\x1b[24~", "\x1b",
                            "\xc3\xa9\xe2\x82\xac", "\x7f\t\n\x1b[2~\x1b[3~", "\x1b[[A\x1b[Z"}) {
    s["key_decoder"].push_back("\x00"s + bytes);
    s["key_decoder"].push_back("\x02\x01\x03"s + bytes);
  }

  // odd first byte: the editor at row, column over keys; even: itemInput
  s["line_editor"].push_back(
      "\x01\x00\x2b\x00"
      "abc\x00\x4b\x00\x47\x08x\x00\x52yz\r"s);
  s["line_editor"].push_back(
      "\x01\x17\x4f\x00"
      "a\tb\t\x1b"
      "cd\x00\x75\r"s);
  s["line_editor"].push_back("\x01\x00\x00\x00" + std::string(300, 'w') + "\r");
  s["line_editor"].push_back("\x00  in.txt  \r"s);
  s["line_editor"].push_back(
      "\x00"
      "a, b\r\" q, r \"\r"s);

  s["read_line"] = {quoteFile(),
                    "a\rb\nc\r\n\n\rd\x00"
                    "e\x1a"
                    "f"s,
                    std::string(300, 'x') + "\r\n", "\n\r\n\r\r"};

  // a typed name or the default, the output answer, the quote file
  s["converter"].push_back("\x00" + piece("") + quoteFile());
  s["converter"].push_back("\x01" + piece("a:quotes.txt") + piece("OUT.DIF") + quoteFile());
  s["converter"].push_back("\x01" + piece("QUOTES.TXT") + piece("B:X.DIF") + "\r\n");
  s["converter"].push_back("\x01" + piece("end") + piece(""));

  // option bits, keys, the source
  // options, keys, the limit, the pieces a run is handed (source, room,
  // polls), then the source
  s["filter_loop"].push_back(
      "\x00\x00\x01\xc7\x80\xff"
      "ab\r\nc\x1a"s);
  s["filter_loop"].push_back(
      "\x23\x00\x01\x02\x03\x02"
      "ab\r\ncd\x09\x1a"s);
  s["filter_loop"].push_back(
      "\x5c\x01\x01 \x03\x01\x06\x05\x04"
      "\xe1\x8d\x0a\r\x9a"
      "z"s);
  s["filter_loop"].push_back("\x7f\x00\x00\x40\x81\x10"s + quoteFile());

  for (const char* name : {"a:quotes.txt", "VERYLONGNAME.TXT", "B:XYZ.TXT.DIF", "A:../x", "LPT1:X",
                           "c:\x82t\xe9.dif", "A:.X", "A:a b.txt", "readme", "E:{}~.!#$"}) {
    s["file_name"].push_back(name);
  }

  // rows flag, then groups of changes (count, then operations)
  s["renderer"].push_back("\x01\x02\x00\x0aTallyverse\x03\x01\x21"s);
  s["renderer"].push_back("\x00\x03\x02\x1f\x00\x05hello\x01\x07\x05\x17\x4f\xdb"s);
  s["renderer"].push_back("\x01\x05\x06\x04\x01\x07\x28\x00\x03\xcd\xcd\xcd\x08\x00"s);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: seed_maker CORPUS_FOLDER\n");
    return 2;
  }
  for (const auto& [target, inputs] : seeds()) {
    const fs::path folder = fs::path(argv[1]) / target;
    fs::create_directories(folder);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      std::ofstream out(folder / std::to_string(i + 1), std::ios::binary | std::ios::trunc);
      out.write(inputs[i].data(), static_cast<std::streamsize>(inputs[i].size()));
    }
  }
  return 0;
}
