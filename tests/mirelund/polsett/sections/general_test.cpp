// The general settings: the client password stored enciphered, read back
// deciphered, and never written to the log in either form.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "grppol/schema.h"
#include "shared/dbcipher.h"
#include "polsett/sections/general_section.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

// Builds sample record 1 with only the password replaced. The whole Password array is zeroed
// first, so no sample bytes are left after the copied UTF-16 units. The copy adds no terminator,
// so the zero fill ends the text whenever it is shorter than the array.
GENERAL_SETTINGS WithPassword(const std::u16string& wstrPassword) {
  GENERAL_SETTINGS s = GeneralSample(1);
  std::memset(s.Password, 0, sizeof(s.Password));
  std::memcpy(s.Password, wstrPassword.data(), wstrPassword.size() * sizeof(char16_t));
  return s;
}

// Fixture that puts the general-settings table and its set and get functions behind short Write
// and Read helpers.
class PolsettGeneralTest : public PolsettTest {
 protected:
  // The first write for a policy inserts its row and any later write updates it, as the log test
  // shows.
  BOOL Write(const GENERAL_SETTINGS& s, WORD wPolicyId, DWORD* pdwError) {
    return WriteSection(PolicyTable(POLSETT_TABLE_ID_GENERAL_SETTINGS), &SetGeneralSetting, s,
                        wPolicyId, pdwError);
  }
  BOOL Read(GENERAL_SETTINGS* p, WORD wPolicyId, DWORD* pdwError) {
    return ReadSection(&GetGeneralSetting, p, wPolicyId, pdwError);
  }
  // Raw column text, to be compared with the blob text form of an expected cipher text.
  std::string StoredPassword(WORD wPolicyId) {
    return Text("select Password from GeneralSettings where PolicyId=" + std::to_string(wPolicyId));
  }
};

// Writes each password to policy 2 and reads it back.
TEST_F(PolsettGeneralTest, PasswordsRoundTripEnciphered) {
  const std::u16string cases[] = {
      u"",
      u"nineteen-characters",                        // the most the field holds
      u"P\u00e4\u00df w\u00f6rt \u20ac \U0001F511",  // non-ASCII, a surrogate pair
  };
  for (const std::u16string& wstrPassword : cases) {
    const GENERAL_SETTINGS written = WithPassword(wstrPassword);
    // Preset to 77 so that a call which leaves the error untouched is caught.
    DWORD dwError = 77;
    ASSERT_TRUE(Write(written, 2, &dwError)) << NewLog();
    EXPECT_EQ(dwError, 0u);
    GENERAL_SETTINGS read;
    dwError = 77;
    ASSERT_TRUE(Read(&read, 2, &dwError)) << NewLog();
    EXPECT_EQ(dwError, 0u);
    // The whole record must match, not only the password.
    EXPECT_EQ(read, written);
    // Stored as the blob text form of the cipher text's UTF-16 units.
    std::u16string wstrCipher;
    // Enciphering the same text again yields the same cipher text, so the stored column can be
    // predicted.
    ASSERT_TRUE(EncryptDataW(wstrPassword.c_str(), wstrCipher));
    EXPECT_EQ(StoredPassword(2), EncodedText(wstrCipher));
  }
  // Three writes to policy 2 leave one row: the second and third update it.
  EXPECT_EQ(Count("select count(*) from GeneralSettings;"), 1);
}

// The statement is logged with the password masked: neither the password
// nor its cipher text reaches the log.
TEST_F(PolsettGeneralTest, LogHoldsNoPasswordNorCipherText) {
  DWORD dwError = 0;
  const GENERAL_SETTINGS s = WithPassword(u"Hidden-Secret-42");
  // Writing twice puts both an insert and an update statement in the log, and each must mask the
  // password.
  ASSERT_TRUE(Write(s, 3, &dwError));  // insert
  ASSERT_TRUE(Write(s, 3, &dwError));  // update
  GENERAL_SETTINGS read;
  ASSERT_TRUE(Read(&read, 3, &dwError));
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("Insert=insert into GeneralSettings (PolicyId,PasswordProtForClient,"
                        "Password,SelfProtection,NewsAlert,SafeModeProtection,ARWBkup,SafeBanking,"
                        "SecureBrowse,ChangeTrayIconColorAfter ) values (3, 1, '********', 18, "),
            std::string::npos)
      << strLog;
  EXPECT_NE(strLog.find("Update=update GeneralSettings set PasswordProtForClient=1,"
                        "Password='********',SelfProtection=18,"),
            std::string::npos);
  // The secret is searched for in three forms: its cipher text, the encoded column text, and a
  // prefix of the plain text.
  std::u16string wstrCipher;
  ASSERT_TRUE(EncryptDataW(u"Hidden-Secret-42", wstrCipher));
  const std::string strCipher(wstrCipher.begin(), wstrCipher.end());  // Base64 is ASCII
  EXPECT_EQ(strLog.find(strCipher), std::string::npos);
  EXPECT_EQ(strLog.find(StoredPassword(3)), std::string::npos);
  EXPECT_EQ(strLog.find("Hidden-Secret"), std::string::npos);
}

// The NULL column reads as an all-zero Password while the rest of the record stays as written. The
// NULL is logged.
TEST_F(PolsettGeneralTest, NullPasswordReadsEmpty) {
  DWORD dwError = 0;
  ASSERT_TRUE(Write(WithPassword(u"x"), 4, &dwError));
  Exec("update GeneralSettings set Password=NULL;");
  GENERAL_SETTINGS read;
  ASSERT_TRUE(Read(&read, 4, &dwError));
  EXPECT_EQ(read, WithPassword(u""));
  EXPECT_NE(NewLog().find("(GeneralSettings.Password) is NULL."), std::string::npos);
}

// A stored text that does not decipher fails the read with 1.
TEST_F(PolsettGeneralTest, UndecipherableTextGivesOne) {
  std::u16string wstrCipher;
  // The cipher text of "pw" is the base of the third case: 300 extra char16_t units are 600 bytes,
  // so any cipher text plus them overflows the 600-byte buffer.
  ASSERT_TRUE(EncryptDataW(u"pw", wstrCipher));
  const struct {
    const char* pszName;
    std::u16string wstrStored;
  } undecipherable[] = {
      {"not Base64", u"not a cipher text!"},
      {"not a whole block", u"QUJD"},
      {"longer than the 600-byte buffer", wstrCipher + std::u16string(300, u'=')},
  };
  DWORD dwError = 0;
  // The row must exist so each update below has something to overwrite.
  ASSERT_TRUE(Write(WithPassword(u"pw"), 5, &dwError));
  for (const auto& c : undecipherable) {
    Exec("update GeneralSettings set Password='" + EncodedText(c.wstrStored) + "';");
    GENERAL_SETTINGS read;
    // Only the log lines written by this read are searched.
    const size_t nLogStart = NewLog().size();
    dwError = 77;
    EXPECT_FALSE(Read(&read, 5, &dwError)) << c.pszName;
    EXPECT_EQ(dwError, 1u) << c.pszName;
    const std::string strLog = NewLog().substr(nLogStart);
    EXPECT_NE(strLog.find("[DEBUG] DecryptDataW() failed..."), std::string::npos) << c.pszName;
  }

  // A cipher text within the buffer deciphers; a plain text longer than the
  // field is cut to it.
  const std::u16string wstrLong(200, u'L');
  ASSERT_TRUE(EncryptDataW(wstrLong.c_str(), wstrCipher));
  // 299 units is 598 bytes, which stays under the 600-byte buffer.
  ASSERT_LE(wstrCipher.size(), 299u);
  Exec("update GeneralSettings set Password='" + EncodedText(wstrCipher) + "';");
  GENERAL_SETTINGS read;
  ASSERT_TRUE(Read(&read, 5, &dwError)) << NewLog();
  // The 200 deciphered characters are cut to the field's 19, and the cut is logged.
  EXPECT_EQ(read, WithPassword(std::u16string(19, u'L')));
  EXPECT_NE(NewLog().find("Value of column Password cut to fit its field (200 to 19 characters)."),
            std::string::npos);
}

}  // namespace
