// The small value functions of the policy document: GUID text and the
// decoding of XML entity references.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>

#include "guid_failure.h"
#include "lodestow_policy/guidtext.h"
#include "lodestow_policy/xmlentities.h"

namespace {

TEST(CreateGuidText, GivesDistinctLowerCaseGuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    char szGuid[40];
    // Filling with 'x' makes any byte written past the 36 characters and the terminator show up.
    std::memset(szGuid, 'x', sizeof(szGuid));
    ASSERT_TRUE(CreateGuidText(szGuid));
    ASSERT_EQ(std::strlen(szGuid), 36u);
    EXPECT_TRUE(std::regex_match(
        szGuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << szGuid;
    EXPECT_EQ(szGuid[37], 'x') << "37 bytes are enough";
    seen.insert(szGuid);
  }
  // A hundred calls must give a hundred distinct texts.
  EXPECT_EQ(seen.size(), 100u);
}

TEST(CreateGuidText, FailuresWriteNothing) {
  // A null buffer is refused with false.
  EXPECT_FALSE(CreateGuidText(nullptr));
  char szGuid[40] = "untouched";
  // While failing is in scope, CreateGuidText must return false and leave the buffer as it was.
  orvtest::ScopedGuidFailure failing;
  EXPECT_FALSE(CreateGuidText(szGuid));
  EXPECT_STREQ(szGuid, "untouched");
}

struct EntityCase {
  const char* text;
  const char* decoded;
};

class DecodeXmlEntitiesCases : public ::testing::TestWithParam<EntityCase> {};

// Each case pairs an input with its exact output, covering plain text, the five named references,
// re-reading of decoded text, and unknown and unterminated references.
TEST_P(DecodeXmlEntitiesCases, DecodesInOneLeftToRightPass) {
  EXPECT_EQ(DecodeXmlEntities(GetParam().text), GetParam().decoded);
}

// The last case shows UTF-8 bytes on either side of a reference passing through byte for byte.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeXmlEntitiesCases,
    ::testing::Values(EntityCase{"", ""}, EntityCase{"plain text", "plain text"},
                      EntityCase{"a&amp;b", "a&b"},
                      EntityCase{"&lt;rule&gt; &quot;x&quot; &apos;y&apos;", "<rule> \"x\" 'y'"},
                      // A decoded ampersand is not read again.
                      EntityCase{"&amp;lt;", "&lt;"}, EntityCase{"&amp;amp;", "&amp;"},
                      EntityCase{"&&amp;&", "&&&"},
                      // Numeric and unknown references, and cut ones, stay.
                      EntityCase{"&#39;&#x27;", "&#39;&#x27;"}, EntityCase{"&nbsp;", "&nbsp;"},
                      EntityCase{"x&am", "x&am"}, EntityCase{"&lt", "&lt"},
                      EntityCase{"\xC3\xA4&gt;\xC3\xB6", "\xC3\xA4>\xC3\xB6"}));

}  // namespace
