// The key decoder. Terminal bytes fed in one piece, and the same bytes fed
// in pieces cut at points the input chooses (all arriving within the escape
// timeout, as one terminal write split by the kernel would), give the same
// keys in the same order. Every key is one character, or code 0 and a scan
// code.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "runtime/keys/key_decoder.h"

namespace {

using fuzz::FuzzInput;
using fuzz::require;
using std::chrono::nanoseconds;

constexpr nanoseconds kLater = nanoseconds{runtime::kEscapeTimeout} * 2;

void drain(runtime::KeyDecoder& decoder, nanoseconds now, std::vector<std::string>& keys) {
  while (std::optional<std::string> key = decoder.next(now)) keys.push_back(std::move(*key));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  // The first bytes choose the cuts; the rest is what the terminal sent.
  std::vector<std::size_t> cuts;
  for (int count = in.below(8); count > 0; --count) cuts.push_back(in.byte());
  const std::string bytes = in.rest();

  runtime::KeyDecoder whole;
  std::vector<std::string> wholeKeys;
  whole.feed(bytes, nanoseconds{0});
  drain(whole, nanoseconds{0}, wholeKeys);
  drain(whole, kLater, wholeKeys);
  require(!whole.deadline().has_value(), "nothing is held once the timeout has passed");

  runtime::KeyDecoder split;
  std::vector<std::string> splitKeys;
  std::size_t at = 0;
  for (std::size_t cut : cuts) {
    const std::size_t length = bytes.empty() ? 0 : cut % (bytes.size() - at + 1);
    split.feed(std::string_view(bytes).substr(at, length), nanoseconds{0});
    drain(split, nanoseconds{0}, splitKeys);
    at += length;
  }
  split.feed(std::string_view(bytes).substr(at), nanoseconds{0});
  drain(split, nanoseconds{0}, splitKeys);
  drain(split, kLater, splitKeys);

  require(wholeKeys == splitKeys, "split bytes give the keys the whole bytes give");
  for (const std::string& key : wholeKeys) {
    require(key.size() == 1 || (key.size() == 2 && key[0] == '\0'),
            "a key is one character or code 0 and a scan code");
  }
  return 0;
}
