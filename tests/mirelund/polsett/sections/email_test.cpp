// Section 3 through the front door: the white and black lists in one
// table, the trusted clients and extensions, and the lists' tables missing,
// empty or holding rows the writer never makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "polsett/polsett.h"
#include "polsett_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

// Set and Get run the email section through DBSetPolicySettings and the GetSection helper.
class EmailSectionTest : public polsett_test::PolsettTest {
 protected:
  BOOL Set(WORD wPolicyId, const EMAIL_SETTINGS& record, DWORD* pdwError) {
    // The result is brought to exactly TRUE or FALSE.
    return DBSetPolicySettings(wPolicyId, SECTION_EMAIL_SETTINGS, &record, nullptr, pdwError)
               ? TRUE
               : FALSE;
  }
  polsett_test::Handed<EMAIL_SETTINGS> Get(WORD wPolicyId, DWORD* pdwError) {
    return GetSection<EMAIL_SETTINGS>(wPolicyId, SECTION_EMAIL_SETTINGS, pdwError);
  }
};

TEST_F(EmailSectionTest, AddressInBothListsIsStoredTwiceAndReadIntoBoth) {
  EMAIL_SETTINGS record = EmailSample(0);
  record.vtWhiteList = {u"both@example.com", u"w@example.com"};
  record.vtBlackList = {u"both@example.com"};
  DWORD dwError = 77;
  ASSERT_TRUE(Set(3, record, &dwError)) << NewLog();
  // An address that is in both lists is stored as two rows, one per list, matched by its encoded
  // text.
  EXPECT_EQ(Count("select count(*) from EmailWhiteBlackList where EmailId='" +
                  EncodedText(u"both@example.com") + "';"),
            2);
  // The white list stores two rows and the black list one row, which has Type 2.
  EXPECT_EQ(Count("select count(*) from EmailWhiteBlackList where Type=2;"), 1);
  const auto pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr);
  EXPECT_TRUE(*pRead == record);
}

// Rows the writer never makes: other types read as black, a NULL address
// is passed over, a long address is cut to 255 characters.
TEST_F(EmailSectionTest, StoredRowsOfEveryKindReadSafely) {
  DWORD dwError = 0;
  ASSERT_TRUE(Set(3, EmailSample(0), &dwError));
  // The tables are recreated with untyped or loose columns, so rows with NULLs, odd types and an
  // oversized address can be stored.
  Exec("drop table EmailWhiteBlackList;");
  Exec("create table EmailWhiteBlackList (PolicyId integer, EmailId blob, Type integer);");
  Exec("drop table EmailTrustedClientList;");
  Exec("create table EmailTrustedClientList (email_id blob, PolicyId integer);");
  Exec("drop table EsExtensionSettings;");
  Exec("create table EsExtensionSettings (PolicyId integer, Extension varchar);");
  const std::u16string wstrLong(300, u'l');
  // Types 0, 3 and NULL read into the black list, and type 1 reads into the white list. The NULL
  // address is skipped, and the 300-character one is cut to 255.
  Exec("insert into EmailWhiteBlackList values (3, '" + EncodedText(u"zero@x") + "', 0), (3, '" +
       EncodedText(u"three@x") + "', 3), (3, NULL, 1), (3, '" + EncodedText(u"w@x") +
       "', NULL), (3, '" + EncodedText(u"white@x") + "', 1), (3, '" + EncodedText(wstrLong) +
       "', 1);");
  Exec("insert into EmailTrustedClientList values (NULL, 3), ('" + EncodedText(u"t@x") + "', 3);");
  // A NULL extension reads as an empty string, and the mixed case of an extension is kept.
  Exec("insert into EsExtensionSettings values (3, NULL), (3, 'MiXeD.ext');");
  const auto pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr) << NewLog();
  EXPECT_EQ(pRead->vtBlackList, (std::vector<std::u16string>{u"zero@x", u"three@x", u"w@x"}));
  EXPECT_EQ(pRead->vtWhiteList, (std::vector<std::u16string>{u"white@x", wstrLong.substr(0, 255)}));
  EXPECT_EQ(pRead->vtTrustedClientList, (std::vector<std::u16string>{u"t@x"}));
  EXPECT_EQ(pRead->AttachmentSettings.vtExtensions, (std::vector<std::string>{"", "MiXeD.ext"}));
  EXPECT_NE(NewLog().find("Value of column EmailId cut to fit its field (300 to 255 characters)."),
            std::string::npos);
}

TEST_F(EmailSectionTest, MissingOrEmptyListTablesReadAsEmptyLists) {
  DWORD dwError = 0;
  ASSERT_TRUE(Set(3, EmailSample(0), &dwError));
  // Every list table empty: the lists are empty and the read succeeds.
  auto pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr);
  EXPECT_TRUE(*pRead == EmailSample(0));
  EXPECT_NE(NewLog().find("No trusted client list available. Exit."), std::string::npos);
  EXPECT_NE(NewLog().find("No black/white list. Exit."), std::string::npos);
  EXPECT_NE(NewLog().find("No TABLE_NAME_EMAIL_EXTENSION_SETTINGS table."), std::string::npos);
  // Another policy's rows only: the reader queries and finds none.
  ASSERT_TRUE(Set(4, EmailSample(2), &dwError));
  pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr);
  EXPECT_TRUE(*pRead == EmailSample(0));
  // The white/black table missing altogether.
  Exec("drop table EmailWhiteBlackList;");
  pRead = Get(4, &dwError);
  ASSERT_NE(pRead, nullptr) << NewLog();
  EXPECT_TRUE(pRead->vtWhiteList.empty());
  EXPECT_EQ(pRead->vtTrustedClientList, EmailSample(2).vtTrustedClientList);
  // The writer makes it again.
  ASSERT_TRUE(Set(4, EmailSample(2), &dwError));
  pRead = Get(4, &dwError);
  ASSERT_NE(pRead, nullptr);
  EXPECT_TRUE(*pRead == EmailSample(2));
}

TEST_F(EmailSectionTest, FailedStatementGivesNineAndLogsIt) {
  DWORD dwError = 0;
  ASSERT_TRUE(Set(3, EmailSample(1), &dwError));
  // The trigger aborts every insert into EmailTrustedClientList, so a write with a non-empty list
  // fails partway.
  Exec(
      "create trigger RefuseTrusted before insert on EmailTrustedClientList "
      "begin select RAISE(ABORT, 'trusted refused'); end;");
  dwError = 77;
  EXPECT_FALSE(Set(3, EmailSample(2), &dwError));
  // The failed statement gives 9, and the exception and query text are logged.
  EXPECT_EQ(dwError, 9u);
  const std::string strLog = NewLog();
  EXPECT_NE(strLog.find("CppSQLite3Exception: "), std::string::npos);
  EXPECT_NE(strLog.find("Query: insert into EmailTrustedClientList (PolicyId,email_id ) values"),
            std::string::npos);
  // The failed write left policy 3 reading sample 1, the record it held before.
  const auto pRead = Get(3, &dwError);
  ASSERT_NE(pRead, nullptr);
  EXPECT_TRUE(*pRead == EmailSample(1));
}

}  // namespace
