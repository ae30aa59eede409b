// The file format apart from the writer: rows put into "hestoril.db" with
// plain SQL, in the forms other programs of the product write, read back
// field for field.
#include <gtest/gtest.h>

#include <string>

#include "shared/dbcipher.h"
#include "store_fixture.h"
#include "system_time.h"

namespace admin_store_test {
namespace {

// The blob text of bytes, and of a UTF-16 text's code units.
std::string BlobText(const void* pBytes, size_t nBytes) {
  // CppSQLite3BlobBuffer's encoded text is the literal form these rows use for blob columns.
  CppSQLite3BlobBuffer blob;
  blob.setBinary(static_cast<const unsigned char*>(pBytes), static_cast<int>(nBytes));
  return blob.getEncoded();
}
// Each UTF-16 code unit is two bytes, so "pu" becomes a four-byte blob.
std::string WideText(const std::u16string& text) { return BlobText(text.data(), text.size() * 2); }
// The clear text is enciphered with EncryptDataW and the cipher's code units stored as a blob,
// which the read must decipher back to the clear text.
std::string Enciphered(const std::u16string& clear) {
  std::u16string cipher;
  EXPECT_TRUE(EncryptDataW(clear.c_str(), cipher));
  return WideText(cipher);
}
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

class FileFormat : public StoreTest {
 protected:
  // All tables are created up front so rows can go in with plain SQL before any writer has run.
  void SetUp() override {
    StoreTest::SetUp();
    CreateAllTables();
  }
};

TEST_F(FileFormat, SmtpAndProxyRows) {
  // The server address is a plain text literal while the user name is a wide blob and the password
  // an enciphered one; all three read back as wide text.
  Exec("insert into SmtpSett values ('MAIL.EXAMPLE', 465, " + Quoted(WideText(u"m\u00e4iler")) +
       ", " + Quoted(Enciphered(u"p\u00e4ss")) + ", 'from@example.com', 1, 2);");
  Exec("insert into ServerIntSett values (1, 2, " + Quoted(WideText(u"proxy.example")) +
       ", 3128, 1, " + Quoted(WideText(u"pu")) + ", NULL);");
  Read smtp(2);
  ASSERT_TRUE(smtp.ok) << smtp.error;
  const SMTP_SETTINGS_INFO& s = smtp.As<SMTP_SETTINGS_INFO>();
  EXPECT_EQ(GET_WIDE(s.ServerIp), u"MAIL.EXAMPLE");
  EXPECT_EQ(+s.Port, 465u);
  EXPECT_EQ(GET_WIDE(s.Username), u"m\u00e4iler");
  EXPECT_EQ(GET_WIDE(s.wszPassword), u"p\u00e4ss");
  EXPECT_STREQ(s.FromId, "from@example.com");
  EXPECT_EQ(s.ReqAuthentication, 1);
  EXPECT_EQ(s.EncryptType, 2);
  Read proxy(22);
  ASSERT_TRUE(proxy.ok) << proxy.error;
  const SERVER_INTERNET_SETTINGS_INFO& p = proxy.As<SERVER_INTERNET_SETTINGS_INFO>();
  EXPECT_EQ(p.ProxyType, 2);
  EXPECT_EQ(GET_WIDE(p.ProxyServer), u"proxy.example");
  EXPECT_EQ(+p.ProxyPort, 3128u);
  EXPECT_EQ(GET_WIDE(p.UserName), u"pu");
  EXPECT_EQ(GET_WIDE(p.Password), u"");  // NULL: no password
}

TEST_F(FileFormat, RedirectionInstallAndScheduleRows) {
  Exec("insert into ACRedirection values ('SRV', 8080, 1, 0, 'ALT');"
       "insert into ClientInstall values (" + Quoted(WideText(u"C:\\ORV")) + ", 1, 0, 1, 1000);"
       "insert into BkupSchdSett values (1, 3, 4, 5, 6);"
       "insert into ClnActionVirScan values (0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14);");
  Read redirection(3);
  ASSERT_TRUE(redirection.ok);
  const AC_REDIRECTION_INFO& r = redirection.As<AC_REDIRECTION_INFO>();
  EXPECT_EQ(GET_WIDE(r.Server), u"SRV");
  EXPECT_EQ(GET_WIDE(r.AlternateServer), u"ALT");
  EXPECT_EQ(+r.Port, 8080u);
  EXPECT_EQ(r.isAllClients, 1);
  Read install(5);
  ASSERT_TRUE(install.ok);
  EXPECT_EQ(GET_WIDE(install.As<CLIENT_INSTALL_INFO>().InstallPath), u"C:\\ORV");
  EXPECT_EQ(+install.As<CLIENT_INSTALL_INFO>().Bandwidth, 1000u);
  Read schedule(23);
  ASSERT_TRUE(schedule.ok);
  // The schedule record is compared byte for byte with the five values in column order.
  const BACKUP_SCHEDULE_INFO expected{1, 3, 4, 5, 6};
  EXPECT_EQ(std::memcmp(schedule.record, &expected, sizeof(expected)), 0);
  Read scan(12);
  ASSERT_TRUE(scan.ok);
  EXPECT_EQ(scan.As<CLACTION_VIRSCAN_INFO>().ScanPriority, 14);
  EXPECT_EQ(Read(8).error, 1u);  // no SettType 1 row
}

TEST_F(FileFormat, UserRowWrittenWithTextLiterals) {
  // LockTime 4102444800 exceeds a signed 32-bit value and reads back whole.
  Exec("insert into WebConUsers values (" + Quoted(WideText(u"Admin")) +
       ", 'guid-1', " + Quoted(Enciphered(u"Pw\u00e9")) +
       ", 1, 2, 5, 'admin@example.com', 'Tmp12', 1, 0, 4102444800, 3);");
  // The filter's "admin" finds the row stored as "Admin", so user names are matched without regard
  // to case.
  const HESTORIL_FILTER filter = UserFilter(u"admin");
  Read one(6, &filter);
  ASSERT_TRUE(one.ok) << one.error;
  const WEBCON_USER_INFO& u = one.As<WEBCON_USER_INFO>();
  EXPECT_EQ(GET_WIDE(u.Username), u"Admin");
  EXPECT_STREQ(u.UserGUID, "guid-1");
  EXPECT_EQ(GET_WIDE(u.Password), u"Pw\u00e9");
  EXPECT_EQ(u.UserType, 1);
  EXPECT_EQ(u.UserStatus, 2);
  EXPECT_EQ(+u.PendingTask, 5u);
  EXPECT_STREQ(u.EmailId, "admin@example.com");
  EXPECT_EQ(GET_WIDE(u.TempPassword), u"Tmp12");
  EXPECT_EQ(u.bIsTempPwdAuthenticated, 1);
  EXPECT_EQ(u.bIsAdminEmailIdSet, 0);
  EXPECT_EQ(+u.LockTime, 4102444800LL);
  EXPECT_EQ(+u.LoginAttempts, 3u);
}

TEST_F(FileFormat, EventAndReportRows) {
  BYTE days[40];
  // Every byte differs by position, so a shifted or cut copy of the 40 days fails the comparison.
  for (int i = 0; i < 40; ++i) days[i] = static_cast<BYTE>(i * 3);
  // LastEmailTime as the 32-bit writers left it: a time past 2038 stored
  // negative reads as it always did.
  Exec("insert into EvtNotifDb values (5, 2, 1, " + Quoted(BlobText(days, 40)) + ", NULL);"
       "insert into EvtNotifCfg values (7, 1, -2147483643, NULL);"
       "insert into EvtNotifMisc values (1);"
       "insert into ReportSett values (1, 1, 30, 7, 2, 3, 4, 5, 6, 1709214330);"
       "insert into AssetAccounting values ('Ann', 1, 2, 3);");
  Read events(0);
  ASSERT_TRUE(events.ok);
  const auto& rows = events.As<std::vector<EVTNOTIF_DB_INFO>>();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(std::memcmp(rows[0].EmailSendDays, days, 40), 0);
  // The NULL SmsSendDays column reads as zeros, checked at its first and last byte.
  EXPECT_EQ(rows[0].SmsSendDays[0] | rows[0].SmsSendDays[39], 0);
  Read cfg(1, nullptr, HESTORIL_EVT_PART_CFG_LIST);
  ASSERT_TRUE(cfg.ok);
  const EVTNOTIF_CFG_INFO row = cfg.As<EVTNOTIF_SETTINGS>().vtEvtNotifCfg.at(0);
  EXPECT_EQ(+row.LastEmailTime, -2147483643LL);
  // The NULL LastSmsTime reads as 0.
  EXPECT_EQ(+row.LastSmsTime, 0);
  Read report(16);
  ASSERT_TRUE(report.ok);
  const REPORT_SETTINGS_INFO& r = report.As<REPORT_SETTINGS_INFO>();
  EXPECT_EQ(r.DeleteAfterDays, 30);
  EXPECT_EQ(r.MailPastDays, 7);
  EXPECT_EQ(r.CheckValues, 6);
  // The stored seconds count 1709214330 comes back as this SYSTEMTIME, day of week included.
  const SYSTEMTIME expected{2024, 2, 4, 29, 13, 45, 30, 0};
  EXPECT_TRUE(orvtest::SameTime(r.LastSentTime, expected));
  HESTORIL_FILTER filter{};
  // Upper-case "ANN" finds 'Ann' in AssetAccounting too.
  SET_WIDE(filter.Username, u"ANN");
  Read account(19, &filter);
  ASSERT_TRUE(account.ok) << account.error;
  EXPECT_EQ(GET_WIDE(account.As<ASSET_ACCOUNTING_INFO>().Username), u"Ann");
  EXPECT_EQ(+account.As<ASSET_ACCOUNTING_INFO>().SessionID, 3);
}

TEST_F(FileFormat, StoredValuesLongerThanTheirFieldsAreCut) {
  // Values of 400, 300 and 500 characters read back as 259, 259 and 349: each is cut to fit its
  // field instead of failing the read.
  const std::u16string longName(300, u'n');
  Exec("insert into SmtpSett values ('" + std::string(400, 's') + "', 1, " +
       Quoted(WideText(longName)) + ", NULL, '" + std::string(500, 'f') + "', 0, 0);");
  Read smtp(2);
  ASSERT_TRUE(smtp.ok) << smtp.error;
  const SMTP_SETTINGS_INFO& s = smtp.As<SMTP_SETTINGS_INFO>();
  EXPECT_EQ(GET_WIDE(s.ServerIp), std::u16string(259, u's'));
  EXPECT_EQ(GET_WIDE(s.Username), std::u16string(259, u'n'));
  EXPECT_EQ(std::string(s.FromId), std::string(349, 'f'));
}

}  // namespace
}  // namespace admin_store_test
