// The quote-free text form is a stored format: these vectors pin it byte for
// byte, and the round trips check that any input survives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "wrappers/CppSQLite3.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Encode(const Bytes& in) {
  Bytes out(EncodedCapacity(static_cast<int>(in.size())), 0xCC);
  int n = EncodeBinary(in.data(), static_cast<int>(in.size()), out.data());
  EXPECT_EQ(out[n], 0) << "terminator";
  out.resize(n);
  return out;
}

Bytes Decode(const Bytes& text) {
  Bytes in(text);
  in.push_back(0);
  Bytes out(in.size());
  int n = DecodeBinary(in.data(), out.data());
  if (n < 0) return Bytes{0xDE, 0xAD};  // marker that never decodes from tests below
  out.resize(n);
  return out;
}

struct Vector {
  const char* name;
  Bytes plain;
  Bytes encoded;
};

Bytes Repeat(unsigned char b, size_t n) { return Bytes(n, b); }

Bytes Prefixed(unsigned char first, Bytes rest) {
  rest.insert(rest.begin(), first);
  return rest;
}

class EncodingVectors : public ::testing::TestWithParam<Vector> {};

TEST_P(EncodingVectors, EncodesAndDecodesExactly) {
  const Vector& v = GetParam();
  EXPECT_EQ(Encode(v.plain), v.encoded);
  EXPECT_EQ(Decode(v.encoded), v.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Stored, EncodingVectors,
    ::testing::Values(
        Vector{"Empty", {}, {'x'}},
        // offset 1 has a sum of 1, offset 2 is the first with 0
        Vector{"ZeroOneApostrophe", {0x00, 0x01, 0x27}, {0x02, 0xFE, 0xFF, 0x25}},
        // the UTF-16LE text "Pr"
        Vector{"Utf16Pr", {0x50, 0x00, 0x72, 0x00}, {0x01, 0x4F, 0xFF, 0x71, 0xFF}},
        Vector{"ZeroFill145", Repeat(0x00, 145), Prefixed(0x01, Repeat(0xFF, 145))}),
    [](const ::testing::TestParamInfo<Vector>& info) { return info.param.name; });

TEST(EncodeBinary, AllByteValuesUseOffsetOneAndTakeFourEscapes) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<unsigned char>(i);
  Bytes text = Encode(all);
  ASSERT_EQ(text.size(), 260u);
  EXPECT_EQ(text[0], 0x01);
  EXPECT_EQ(Decode(text), all);
}

TEST(EncodeBinary, NegativeLengthGivesEmptyForm) {
  unsigned char in[1] = {7};
  unsigned char out[4] = {0};
  EXPECT_EQ(EncodeBinary(in, -5, out), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "x");
}

// Random inputs of many sizes and byte distributions: the text never holds a
// NUL or an apostrophe, fits the promised capacity, and decodes back.
TEST(EncodeBinary, RandomRoundTripsStayQuoteFree) {
  std::mt19937 rng(20240601);
  for (int round = 0; round < 400; ++round) {
    size_t n = rng() % 600;
    // Narrow alphabets make the offset search work harder.
    unsigned alphabet = 1 + rng() % 256;
    Bytes plain(n);
    for (auto& b : plain) b = static_cast<unsigned char>(rng() % alphabet + (round % 3) * 39);
    Bytes text = Encode(plain);
    ASSERT_LE(text.size() + 1, static_cast<size_t>(EncodedCapacity(static_cast<int>(n))));
    EXPECT_NE(text[0], 0x27);
    for (unsigned char c : text) {
      ASSERT_NE(c, 0x00);
      ASSERT_NE(c, 0x27);
    }
    ASSERT_EQ(Decode(text), plain) << "round " << round << " size " << n;
  }
}

TEST(DecodeBinary, InPlaceDecodingMatches) {
  Bytes plain = {0x27, 0x27, 0x00, 0x01, 0x02, 0xFF, 0x27};
  Bytes text = Encode(plain);
  text.push_back(0);
  int n = DecodeBinary(text.data(), text.data());
  ASSERT_EQ(n, static_cast<int>(plain.size()));
  EXPECT_EQ(Bytes(text.begin(), text.begin() + n), plain);
}

// Long runs between escapes, decoded in place and into a buffer of their
// own, as the readers decode stored names and blocks.
TEST(DecodeBinary, LongRunsDecodeInPlaceAndApart) {
  std::mt19937 rng(20250117);
  for (size_t n : {31u, 64u, 145u, 520u, 4099u}) {
    Bytes plain(n);
    for (auto& b : plain) b = static_cast<unsigned char>(rng() % 200 + 30);
    plain[n / 2] = 0x27;  // one escape in the middle
    Bytes text = Encode(plain);
    EXPECT_EQ(Decode(text), plain) << n;
    text.push_back(0);
    const int nInPlace = DecodeBinary(text.data(), text.data());
    ASSERT_EQ(nInPlace, static_cast<int>(n));
    EXPECT_EQ(Bytes(text.begin(), text.begin() + nInPlace), plain) << n;
  }
}

TEST(DecodeBinary, MalformedEscapesAreRefused) {
  struct Case {
    Bytes text;
  } cases[] = {{{0x05, 0x01, 0x04}}, {{0x05, 0x01}}, {{0x05, 0x41, 0x01, 0xFF}}};
  for (auto& c : cases) {
    Bytes in(c.text);
    in.push_back(0);
    Bytes out(in.size());
    EXPECT_EQ(DecodeBinary(in.data(), out.data()), -1);
  }
}

TEST(DecodeBinary, EmptyTextGivesNoBytes) {
  unsigned char in[1] = {0};
  unsigned char out[1];
  EXPECT_EQ(DecodeBinary(in, out), 0);
}

TEST(BlobBuffer, BinaryAndEncodedStatesAlternate) {
  const unsigned char name[] = {0x50, 0x00, 0x72, 0x00};
  CppSQLite3BlobBuffer blob;
  blob.setBinary(name, 4);
  const char* text = blob.getEncoded();
  EXPECT_EQ(std::string(text), std::string("\x01\x4F\xFF\x71\xFF"));

  CppSQLite3BlobBuffer reader;
  reader.setEncoded(text);
  const unsigned char* bytes = reader.getBinary();
  ASSERT_EQ(reader.binaryLength(), 4);
  EXPECT_EQ(std::memcmp(bytes, name, 4), 0);
}

// A buffer that was read from text is only as long as that text; encoding
// its bytes again must not write past it (the text form is longer).
TEST(BlobBuffer, ReencodingDecodedTextDoesNotOverflow) {
  Bytes zeros = Repeat(0x00, 300);  // 301 bytes of text
  Bytes text = Encode(zeros);
  text.push_back(0);
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(reinterpret_cast<const char*>(text.data()));
  unsigned char* bytes = const_cast<unsigned char*>(blob.getBinary());
  // Make every byte need an escape for the offset the encoder will choose.
  for (int i = 0; i < 300; ++i) bytes[i] = static_cast<unsigned char>(i % 256);
  std::string again = blob.getEncoded();
  Bytes back = Decode(Bytes(again.begin(), again.end()));
  ASSERT_EQ(back.size(), 300u);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(back[i], static_cast<unsigned char>(i % 256));
}

TEST(BlobBuffer, EmptyValuesUseTheEmptyForm) {
  CppSQLite3BlobBuffer blob;
  blob.allocBuffer(0);
  EXPECT_STREQ(blob.getEncoded(), "x");
  blob.setEncoded("x");
  blob.getBinary();
  EXPECT_EQ(blob.binaryLength(), 0);
}

TEST(BlobBuffer, MalformedTextThrowsCannotDecode) {
  CppSQLite3BlobBuffer blob;
  blob.setEncoded("\x05\x01\x04");
  try {
    blob.getBinary();
    FAIL() << "no exception";
  } catch (CppSQLite3Exception& e) {
    EXPECT_EQ(e.code(), CPPSQLITE_ERROR);
    EXPECT_STREQ(e.message(), "CPPSQLITE_ERROR[1000]: Cannot decode binary");
  }
}

TEST(BlobBuffer, NegativeLengthIsRefused) {
  CppSQLite3BlobBuffer blob;
  EXPECT_THROW(blob.allocBuffer(-1), CppSQLite3Exception);
}

}  // namespace
