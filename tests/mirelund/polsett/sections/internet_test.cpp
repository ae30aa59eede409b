// Section 11 through the front door: the proxy password stored only as
// its cipher text and read back whole, and stored texts that are NULL, too
// long or not a cipher text at all.
#include <gtest/gtest.h>

#include <string>

#include "shared/dbcipher.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

// Fixture that goes through DBSetPolicySettings and GetSection with no filter, and reads the raw
// Password column.
class InternetSectionTest : public polsett_test::PolsettTest {
 protected:
  BOOL Set(WORD wPolicyId, const INTERNET_SETTINGS& record, DWORD* pdwError) {
    return DBSetPolicySettings(wPolicyId, SECTION_INTERNET_SETTINGS, &record, nullptr, pdwError)
               ? TRUE
               : FALSE;
  }
  // Gives null when the read fails, with the reason left in *pdwError.
  polsett_test::Handed<INTERNET_SETTINGS> Get(WORD wPolicyId, DWORD* pdwError) {
    return GetSection<INTERNET_SETTINGS>(wPolicyId, SECTION_INTERNET_SETTINGS, pdwError);
  }
  std::string StoredPassword(WORD wPolicyId) {
    return Text(
        "select Password from InternetSettings where PolicyId=" + std::to_string(wPolicyId) + ";");
  }
};

// Covers an empty password, 255 ASCII units, 255 euro signs, and a quote with a surrogate pair.
TEST_F(InternetSectionTest, PasswordsOfEveryLengthRoundTripAsTheirCipherText) {
  const std::u16string passwords[] = {
      u"",
      std::u16string(255, u'x'),
      std::u16string(255, u'\u20ac'),  // 765 UTF-8 bytes
      u"p\u00e4\u00df w'rd \U0001F600",
  };
  for (const std::u16string& wstrPassword : passwords) {
    INTERNET_SETTINGS record = InternetSample(2);
    SetWide(record.Password, wstrPassword);
    DWORD dwError = 77;
    ASSERT_TRUE(Set(3, record, &dwError)) << NewLog();
    // A second policy with the same password shows that the cipher text depends only on the
    // password.
    ASSERT_TRUE(Set(4, record, &dwError));
    // Only the cipher text is stored, the same for the same password.
    std::u16string wstrCipher;
    ASSERT_TRUE(EncryptDataW(wstrPassword.c_str(), wstrCipher));
    EXPECT_EQ(StoredPassword(3), EncodedText(wstrCipher));
    EXPECT_EQ(StoredPassword(3), StoredPassword(4));
    const auto pRead = Get(3, &dwError);
    ASSERT_NE(pRead, nullptr) << NewLog();
    EXPECT_EQ(dwError, 0u);
    EXPECT_TRUE(*pRead == record);
  }
  // Each round rewrites policies 3 and 4, so two rows remain.
  EXPECT_EQ(Count("select count(*) from InternetSettings;"), 2);
}

TEST_F(InternetSectionTest, TextThatDoesNotDecipherFailsTheReadWithOne) {
  DWORD dwError = 0;
  ASSERT_TRUE(Set(3, InternetSample(1), &dwError));
  // Stored in the same encoded form real passwords take, so the failure comes from deciphering
  // rather than from decoding.
  Exec("update InternetSettings set Password='" + EncodedText(u"not a cipher text!") + "';");
  dwError = 77;
  // The read gives no record and error 1. The log holds the decipher failure and then the section
  // failure.
  EXPECT_EQ(Get(3, &dwError), nullptr);
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("DecryptDataW() failed..."), std::string::npos);
  EXPECT_NE(NewLog().find("GetInternetSetting failed."), std::string::npos);
}

// NULL text columns read empty and a NULL AddAsException reads 0. A 400-unit ProxyServer is cut to
// the field's 259 units, and each case is logged.
TEST_F(InternetSectionTest, NullAndOversizeStoredTextsReadSafely) {
  DWORD dwError = 0;
  ASSERT_TRUE(Set(3, InternetSample(1), &dwError));
  Exec(
      "update InternetSettings set UserName=NULL, Password=NULL, AddAsException=NULL, "
      "ProxyServer='" +
      EncodedText(std::u16string(400, u's')) + "';");
  const auto pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr) << NewLog();
  EXPECT_EQ(std::u16string(pRead->UserName), u"");
  EXPECT_EQ(std::u16string(pRead->Password), u"");
  EXPECT_EQ(pRead->AddAsException, 0);
  EXPECT_EQ(std::u16string(pRead->ProxyServer), std::u16string(259, u's'));
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("(InternetSettings.UserName) is NULL."), std::string::npos);
  EXPECT_NE(strLog.find("(InternetSettings.Password) is NULL."), std::string::npos);
  EXPECT_NE(
      strLog.find("Value of column ProxyServer cut to fit its field (400 to 259 characters)."),
      std::string::npos);
}

// A stored password longer than the field (not one this writer makes) is
// cut at a character boundary.
TEST_F(InternetSectionTest, LongerStoredPasswordIsCut) {
  DWORD dwError = 0;
  ASSERT_TRUE(Set(3, InternetSample(1), &dwError));
  std::u16string wstrCipher;
  // 254 units plus a two-unit surrogate pair make 256 units. The field keeps 255, as the
  // round-trip test shows, so a cut would split the pair. Both of its units are dropped instead,
  // leaving 254.
  ASSERT_TRUE(EncryptDataW((std::u16string(254, u'a') + u"\U0001F600").c_str(), wstrCipher));
  Exec("update InternetSettings set Password='" + EncodedText(wstrCipher) + "';");
  const auto pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr);
  EXPECT_EQ(std::u16string(pRead->Password), std::u16string(254, u'a'));
}

}  // namespace
