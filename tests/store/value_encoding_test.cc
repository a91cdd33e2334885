/*
 * Checks the byte form that EncodeValue writes and DecodeValue reads, and how WriteStream and
 * ReadStream keep such a value in the stream "V" of storage "S". Table tests fix the encoded bytes
 * and the decoder's edge cases. The stream tests write through a fresh or an existing storage,
 * then compare the raw stream bytes and what reading gives back.
 */
#include "store/value_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "store/settings_file.h"
#include "store/store_test_support.h"

namespace zrsched {
namespace {

using testing::Bytes;

struct EncodeCase {
  std::string text;
  std::string stored;
};

// A byte below 0x80 is stored plus 0x80 with the marker 0x31, and a byte from 0x80 up is stored as
// itself with the marker 0x30: 'a' (0x61) becomes E1 31 and 0xA0 becomes A0 30. Empty text stores
// nothing, not even the terminator.
TEST(ValueEncodingTest, EncodesEachByteAsAPairAndEndsWithZero) {
  const EncodeCase cases[] = {
      {"12", Bytes({0xB1, 0x31, 0xB2, 0x31, 0x00})},
      {"\xE9", Bytes({0xE9, 0x30, 0x00})},
      {"a\xA0", Bytes({0xE1, 0x31, 0xA0, 0x30, 0x00})},
      {"\x01\x7F\x80\xFF", Bytes({0x81, 0x31, 0xFF, 0x31, 0x80, 0x30, 0xFF, 0x30, 0x00})},
      {"", ""},
  };
  for (const EncodeCase& c : cases) {
    EXPECT_EQ(EncodeValue(CString(c.text)), c.stored) << c.text;
    // Decoding of the empty buffer is a case of the decode table instead.
    if (!c.text.empty()) {
      EXPECT_EQ(DecodeValue(c.stored.data(), c.stored.size()).Str(), c.text) << c.text;
    }
  }
}

struct DecodeCase {
  const char* what;
  std::string stored;
  std::string text;
};

// Only the marker 0x30 keeps a byte as it is; any other marker takes off 0x80 with wrapping, so 69
// 31 gives 0xE9. Reading stops at the first zero or the end, and an odd last byte is dropped
// unless it is the only one, which then pairs with the terminator.
TEST(ValueEncodingTest, DecodesMarkerFormsOddLengthsAndTerminators) {
  const DecodeCase cases[] = {
      {"all markers 1", Bytes({0xE1, 0x31, 0xE2, 0x31, 0x00}), "ab"},
      {"mixed markers", Bytes({0xE1, 0x31, 0xE9, 0x30, 0x00}), "a\xE9"},
      {"high byte in 1 form", Bytes({0x69, 0x31, 0x00}), "\xE9"},
      {"any marker but 0 subtracts", Bytes({0xE1, 0x41, 0x00}), "a"},
      {"no terminator", Bytes({0xE1, 0x31, 0xE2, 0x31}), "ab"},
      {"odd last byte ignored", Bytes({0xE1, 0x31, 0xE2, 0x00}), "a"},
      {"single byte takes the terminator as marker", Bytes({0xE1, 0x00}), "a"},
      {"stops at the first zero", Bytes({0xE1, 0x31, 0x00, 0xE2, 0x31, 0x00}), "a"},
      {"starts with zero", Bytes({0x00, 0xE1, 0x31}), ""},
      {"nothing", "", ""},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(DecodeValue(c.stored.data(), c.stored.size()).Str(), c.text) << c.what;
  }
}

class ValueStreamTest : public testing::StoreTest {
 protected:
  // Writes value with WriteStream into the stream "V" of storage "S"; the
  // storage is made afresh when fresh is set.
  void Write(const CString& value, bool fresh = false) {
    ComPtr<IStorage> root = OpenRoot();
    if (fresh) {
      WriteStream(WriteStorage(root.Get(), "S").Get(), "V", value);
    } else {
      WriteStream(Storage(root.Get(), {"S"}, true).Get(), "V", value);
    }
  }
  CString Read() {
    ComPtr<IStorage> root = OpenRoot();
    const StoragePath storage = Storage(root.Get(), {"S"});
    ComPtr<IStream> stream;
    EXPECT_EQ(storage->OpenStream(AnsiToWide("V").c_str(), nullptr, 0x10, 0, stream.Receive()), S_OK);
    return ReadStream(stream.Get());
  }
  void SetUp() override {
    StoreTest::SetUp();
    CreateRoot();
  }
};

// "abcd" stores nine bytes, E1 31 E2 31 E3 31 E4 31 00. "xy" overwrites only the first five with
// F8 31 F9 31 00 and leaves 31 E4 31 00 behind, which reading never reaches.
TEST_F(ValueStreamTest, ShorterRewriteLeavesOldBytesAfterTheNewTerminator) {
  Write("abcd", true);
  Write("xy");
  EXPECT_EQ(StreamBytes({"S", "V"}), Bytes({0xF8, 0x31, 0xF9, 0x31, 0x00, 0x31, 0xE4, 0x31, 0x00}));
  EXPECT_EQ(Read(), "xy");
}

// An empty value encodes to no bytes, so writing it into the existing storage leaves the old
// content in place.
TEST_F(ValueStreamTest, EmptyRewriteKeepsTheEarlierValue) {
  Write("abc", true);
  Write("");
  EXPECT_EQ(Read(), "abc");
}

// A fresh storage replaces the earlier stream, so here the empty value leaves an empty stream.
TEST_F(ValueStreamTest, EmptyValueInAFreshStorageIsAnEmptyStream) {
  Write("abc", true);
  Write("", true);
  EXPECT_EQ(StreamBytes({"S", "V"}), "");
  EXPECT_EQ(Read(), "");
}

// A longer value comes back cut to its first 5000 characters.
TEST_F(ValueStreamTest, ReadsAtMostFiveThousandCharacters) {
  const std::string exact(5000, 'x');
  Write(CString(exact), true);
  EXPECT_EQ(Read().Str(), exact);
  const std::string longer = std::string(5000, 'y') + "tail";
  Write(CString(longer), true);
  EXPECT_EQ(Read().Str(), std::string(5000, 'y'));
}

TEST_F(ValueStreamTest, StreamStartingWithZeroReadsEmpty) {
  PutStream({"S", "V"}, Bytes({0x00, 0xE1, 0x31, 0x00}));
  EXPECT_EQ(Read(), "");
}

}  // namespace
}  // namespace zrsched
