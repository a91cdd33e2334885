/*
 * Tests the text scrambler together with a Huffman packing of text into a byte stream and a keyed
 * packing of bytes into six-bit characters. Scramble and Unscramble wrap the calls in a 1024-byte
 * buffer and turn a failure into a marker string. The tests fix the stream layout of small texts
 * and the limits at which packing refuses a text. They also check that decoding fails on bad
 * input, that every length from 1 to 255 round-trips, and that the key read from
 * ZRSCHED_SCRAMBLE_KEY changes the output.
 */
#include "host/scrambler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/huffman.h"
#include "support/environment_variable.h"

namespace {

using zrsched::HuffmanPack;
using zrsched::HuffmanUnpack;
using zrsched::ScrambleText;
using zrsched::UnscrambleText;

constexpr size_t kBuffer = 1024;

std::string Scramble(const std::string& plain) {
  char out[kBuffer];
  return ScrambleText(plain.c_str(), out, sizeof out) ? std::string(out) : std::string("<refused>");
}

std::string Unscramble(const std::string& scrambled) {
  char out[kBuffer];
  return UnscrambleText(scrambled.c_str(), out, sizeof out) ? std::string(out) : std::string("<failed>");
}

// Texts whose byte values occur with counts in the given list.
std::string TextWithCounts(const std::vector<int>& counts) {
  std::string text;
  for (size_t i = 0; i < counts.size(); ++i) text += std::string(static_cast<size_t>(counts[i]), static_cast<char>('a' + i));
  return text;
}

TEST(HuffmanTest, StreamLayoutOfKnownTexts) {
  struct Case {
    std::string text;
    std::vector<uint8_t> stream;
  };
  const std::vector<Case> cases = {
      // One leaf: eight one-bit codes fill one byte, and one zero byte more follows.
      {"aaaaaaaa", {0x08, 0x01, 0x61, 0x08, 0x00, 0x00}},
      // a and b once each: b (first child on the tie) codes 0, a codes 1.
      {"ab", {0x02, 0x02, 0x61, 0x01, 0xB1, 0x40, 0x00}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> stream;
    ASSERT_TRUE(HuffmanPack(c.text, &stream)) << c.text;
    EXPECT_EQ(stream, c.stream) << c.text;
  }
}

TEST(HuffmanTest, RefusesTextsBeyondTheLimitsOfTheForm) {
  struct Case {
    const char* why;
    std::string text;
    bool packs;
  };
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"a byte 254 times in 255 characters", std::string(254, 'x') + "y", false},
      {"255 characters, counts within 127", TextWithCounts({127, 127, 1}), true},
      {"256 characters", TextWithCounts({100, 100, 56}), false},
      {"a byte 127 times", std::string(127, 'x'), true},
      {"a byte 128 times", std::string(128, 'x'), false},
      {"codes of 8 bits", TextWithCounts({1, 1, 2, 3, 5, 8, 13, 21, 34}), true},
      {"a code of 9 bits", TextWithCounts({1, 1, 2, 3, 5, 8, 13, 21, 34, 55}), false},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> stream;
    EXPECT_EQ(HuffmanPack(c.text, &stream), c.packs) << c.why;
    // Scramble is expected to refuse exactly the texts the packing refuses.
    EXPECT_EQ(Scramble(c.text) != "<refused>", c.packs) << c.why;
  }
}

TEST(HuffmanTest, UnpackStopsWhenTheCodesRunOut) {
  // Claims 200 characters of two kinds but carries no code bytes.
  std::vector<uint8_t> stream;
  ASSERT_TRUE(HuffmanPack("ab", &stream));
  stream[0] = 200;
  stream.resize(5);
  char out[kBuffer];
  EXPECT_FALSE(HuffmanUnpack(stream, out, sizeof out));
  EXPECT_FALSE(HuffmanUnpack(stream, out, 201)) << "200 characters and two NULs do not fit";
}

TEST(KeyedSixBitTest, PacksSixBitsPerCharacterAfterTheKey) {
  char out[8];
  ASSERT_TRUE(zrsched::KeyedSixBitPack({0x00}, "0", out, sizeof out));
  EXPECT_STREQ(out, "K0") << "0x30: six bits 48 -> 'K', two bits 0 -> '0'";
  ASSERT_TRUE(zrsched::KeyedSixBitPack({0x00, 0x00, 0x00}, "\x3F", out, sizeof out));
  EXPECT_STREQ(out, "ZWNd") << "0x3F3F3F, low bits first: groups 63, 60, 51, 15";
  EXPECT_FALSE(zrsched::KeyedSixBitPack({0x00, 0x00, 0x00}, "k", out, 5)) << "4*3/3 + 2 exceeds 5";
  EXPECT_FALSE(zrsched::KeyedSixBitPack({0x00}, "", out, sizeof out));

  std::vector<uint8_t> stream;
  ASSERT_TRUE(zrsched::KeyedSixBitUnpack("K0", "0", &stream));
  EXPECT_EQ(stream, (std::vector<uint8_t>{0x00, 0x30})) << "every byte of the buffer takes the key";
  // A space and a byte above 0x7F are outside the six-bit alphabet, so unpacking fails on them.
  EXPECT_FALSE(zrsched::KeyedSixBitUnpack("K 0", "0", &stream));
  EXPECT_FALSE(zrsched::KeyedSixBitUnpack("K\xC3", "0", &stream));
}

TEST(ScramblerTest, EveryLengthFrom1To255RoundTrips) {
  const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789.-_@ABCDEFGHIJKLMNOP!#$%&'()*+,/:;<=>?[]^{|}~";
  for (size_t length = 1; length <= 255; ++length) {
    std::string text;
    // Stepping by 7 through the 81-character alphabet, offset by the length, gives each length a
    // different text. At length 255, each character appears at most four times, well within the
    // 127 limit.
    for (size_t i = 0; i < length; ++i) text += alphabet[(i * 7 + length) % alphabet.size()];
    const std::string scrambled = Scramble(text);
    ASSERT_NE(scrambled, "<refused>") << length;
    // The scrambled form may hold only letters, digits, '+' and '/'.
    EXPECT_EQ(scrambled.find_first_not_of(
                  "0123456789+/abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"),
              std::string::npos);
    EXPECT_EQ(Unscramble(scrambled), text) << length;
  }
}

TEST(ScramblerTest, SpecialTextsRoundTrip) {
  // Covers non-ASCII and control bytes, a byte at the 127-count limit, and codes at the 8-bit
  // limit from the tests above.
  for (const std::string& text : {std::string("aaaaaaaa"), std::string("x"), std::string("smtp.example.org"),
                                  std::string("p\xE4ssw\xF6rd \x01\x7F"), std::string(127, 'z') + "y",
                                  TextWithCounts({1, 1, 2, 3, 5, 8, 13, 21, 34})}) {
    EXPECT_EQ(Unscramble(Scramble(text)), text);
  }
}

TEST(ScramblerTest, SameTextSameFormAndTheKeyMatters) {
  const std::string first = Scramble("mail.example.org");
  EXPECT_EQ(Scramble("mail.example.org"), first);

  // The key is set and removed around two calls only, so the last check reads the first form back
  // with the default key again.
  SetEnvironmentValue("ZRSCHED_SCRAMBLE_KEY", "00000000-1111-2222-3333-444444444444");
  const std::string other_key = Scramble("mail.example.org");
  const std::string read_with_other_key = Unscramble(first);
  RemoveEnvironmentValue("ZRSCHED_SCRAMBLE_KEY");

  EXPECT_NE(other_key, first);
  // With another key, the first form either fails to decode or decodes to a different text; this
  // check allows either.
  EXPECT_NE(read_with_other_key, "mail.example.org");
  EXPECT_EQ(Unscramble(first), "mail.example.org");
}

TEST(ScramblerTest, TextsThatAreNotScrambledFormsFail) {
  // The empty text, a space and a byte outside ASCII all fall outside the scrambled form's
  // alphabet.
  for (const char* text : {"", "has space", "caf\xE9"}) EXPECT_EQ(Unscramble(text), "<failed>") << text;
}

}  // namespace
