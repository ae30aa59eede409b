// The text form of the blob columns: wide texts go in and come back whole,
// without their terminator, and a malformed text is an error, never a
// shorter text.
#include "shared/blobtext.h"

#include <gtest/gtest.h>

#include <string>

#include "wrappers/CppSQLite3.h"

namespace {

struct RoundTrip {
  const char* name;
  std::u16string text;
};

class BlobTextRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(BlobTextRoundTrip, DecodesToWhatWasEncoded) {
  const std::u16string& wstrText = GetParam().text;
  const std::string strEncoded = EncodeWideText(wstrText);
  EXPECT_EQ(strEncoded.find('\''), std::string::npos);
  EXPECT_EQ(DecodeWideText(strEncoded.c_str()), wstrText);
  EXPECT_EQ(strEncoded, EncodeBlobText(wstrText.data(), wstrText.size() * 2));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, BlobTextRoundTrip,
    ::testing::Values(RoundTrip{"Empty", u""}, RoundTrip{"Ascii", u"Sales 'EU'"},
                      RoundTrip{"Surrogates", u"\xD83D\xDE00 \x00E9\x4E2D"},
                      RoundTrip{"Long", std::u16string(300, u'\x0101')}),
    [](const ::testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

TEST(BlobText, NullDecodesToEmpty) { EXPECT_EQ(DecodeWideText(nullptr), u""); }

TEST(BlobText, EmbeddedZeroUnitEndsTheText) {
  const std::u16string wstrStored(u"ab\0cd", 5);
  EXPECT_EQ(DecodeWideText(EncodeWideText(wstrStored).c_str()), u"ab");
}

TEST(BlobText, MalformedTextThrows) {
  // Offset byte 1 and an escape followed by a code that is not one.
  EXPECT_THROW(DecodeWideText("\x01\x01\x09"), CppSQLite3Exception);
}

}  // namespace
