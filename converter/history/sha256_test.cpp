/*
 * Checks Sha256 against known digests, each text once whole through of and once in pieces through
 * begin, add and finish.
 */
#include "converter/history/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace converter {
namespace {

TEST(Sha256, GivesTheStandardDigests) {
  struct Case {
    std::string bytes;
    const char* digest;
  };
  // The test vectors of FIPS 180-2.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    // Cut to 20 bytes, so a failure does not print the million-byte text.
    SCOPED_TRACE(c.bytes.substr(0, 20));
    std::string why;
    EXPECT_EQ(Sha256::of(c.bytes, &why), c.digest) << why;
    // The same bytes added in pieces of every length from 1 to 7.
    const std::unique_ptr<Sha256> digest = Sha256::begin(&why);
    ASSERT_TRUE(digest) << why;
    std::size_t piece = 1;
    // The position moves by the piece just added before the length changes, 7 going back to 1:
    // "abc" is added as "a", "bc". The empty text adds nothing, so finish follows begin directly.
    for (std::size_t at = 0; at < c.bytes.size(); at += piece, piece = piece % 7 + 1) {
      digest->add(std::string_view(c.bytes).substr(at, piece));
    }
    EXPECT_EQ(digest->finish(), c.digest);
  }
}

}  // namespace
}  // namespace converter
