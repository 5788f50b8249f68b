/*
 * Checks the SHA-256 code in two steps: the one-shot hex function against fixed digests, then the
 * incremental object against the one-shot result. The second test therefore proves something only
 * while the first one passes.
 */
#include "util/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelt {
namespace {

// The span points into `text` and owns nothing, so it is good only while that string lives; a
// temporary lasts until the end of the full expression.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Sha256Test, MatchesTheStandardsVectors) {
  struct Case {
    std::string input;
    const char* digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the padding needs a second block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) EXPECT_EQ(Sha256Hex(Bytes(c.input)), c.digest) << c.input.size() << " bytes";
}

TEST(Sha256Test, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  std::string input;
  // The cast keeps the low 8 bits, so i = 37 gives 259 - 256 = 3; as 7 is odd, every byte value
  // turns up.
  for (int i = 0; i < 1000; ++i) input += static_cast<char>(i * 7);
  const std::string whole = Sha256Hex(Bytes(input));
  // Sizes around the 64-byte block: 63 stops one byte short, 65 spills one over, and 200 is three
  // blocks and 8 bytes.
  for (const std::size_t piece : {1U, 3U, 63U, 64U, 65U, 200U}) {
    Sha256 hash;
    for (std::size_t at = 0; at < input.size(); at += piece) {
      hash.Update(Bytes(input.substr(at, piece)));
    }
    std::string text;
    for (const std::uint8_t byte : hash.Finish()) {
      static constexpr char kDigits[] = "0123456789abcdef";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0x0F];
    }
    EXPECT_EQ(text, whole) << "pieces of " << piece;
  }
}

}  // namespace
}  // namespace zelt
