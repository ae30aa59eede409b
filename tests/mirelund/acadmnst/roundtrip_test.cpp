// Every module written through export 61 and read back through export 60,
// field for field; the modules' own rules (partitions, parts, empty reads)
// and the failures of the whole call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shared/dbcipher.h"
#include "store_fixture.h"

namespace admin_store_test {
namespace {

// Fills a field to its last character with a three-byte UTF-8 character.
std::u16string FullNonAscii(size_t cchField) { return std::u16string(cchField - 1, u'\u20AC'); }

// The offset of the first differing byte, or -1.
long FirstDifference(const void* a, const void* b, size_t n) {
  const unsigned char* pa = static_cast<const unsigned char*>(a);
  const unsigned char* pb = static_cast<const unsigned char*>(b);
  // Stops at the first unequal byte, so a failure names where in the record the two differ.
  for (size_t i = 0; i < n; ++i)
    if (pa[i] != pb[i]) return static_cast<long>(i);
  return -1;
}

// One module's round-trip: its number, record size, owning table and row condition, how the record
// is filled, and how the expected read differs from what was written.
struct PlainCase {
  const char* name;
  DWORD module;
  size_t size;
  const char* table;  // the rows the module owns
  const char* rows;   // "where" of those rows
  void (*fill)(void*);
  void (*expect)(void*);  // what the read gives for the written record
};

// Treats the raw record buffer as the module's record type.
template <typename T>
T& As(void* p) {
  return *static_cast<T*>(p);
}

const PlainCase kPlainCases[] = {
    {"Smtp", 2, sizeof(SMTP_SETTINGS_INFO), "SmtpSett", "",
     [](void* p) {
       auto& r = As<SMTP_SETTINGS_INFO>(p);
       SET_WIDE(r.ServerIp, u"smtp.example.com");
       r.Port = 587;
       SET_WIDE(r.Username, u"mailer \u00fcn\u00efcode");
       // 259 three-byte characters fill the 260-character password field to its last place.
       SET_WIDE(r.wszPassword, FullNonAscii(260));
       SET_NARROW(r.FromId, "alerts@example.com");
       r.ReqAuthentication = 1;
       r.EncryptType = 2;
     },
     [](void* p) { SET_WIDE(As<SMTP_SETTINGS_INFO>(p).ServerIp, u"SMTP.EXAMPLE.COM"); }},
    {"Redirection", 3, sizeof(AC_REDIRECTION_INFO), "ACRedirection", "",
     [](void* p) {
       auto& r = As<AC_REDIRECTION_INFO>(p);
       SET_WIDE(r.Server, u"primary.example.com");
       SET_WIDE(r.AlternateServer, u"s\u00e9rveur.example");
       // 0xFFFFFFFE checks that the port is stored unsigned.
       r.Port = 0xFFFFFFFEu;
       r.isAllClients = 1;
       r.isAutoReboot = 1;
     },
     [](void* p) {
       auto& r = As<AC_REDIRECTION_INFO>(p);
       SET_WIDE(r.Server, u"PRIMARY.EXAMPLE.COM");
       // Only ASCII letters change case.
       SET_WIDE(r.AlternateServer, u"S\u00e9RVEUR.EXAMPLE");
     }},
    {"Sms", 4, sizeof(SMS_INFO), "SmsInfo", "",
     [](void* p) { As<SMS_INFO>(p) = SMS_INFO{0x80000001u, 7, 49}; }, nullptr},
    {"ClientInstall", 5, sizeof(CLIENT_INSTALL_INFO), "ClientInstall", "",
     [](void* p) {
       auto& r = As<CLIENT_INSTALL_INFO>(p);
       SET_WIDE(r.InstallPath, u"C:\\Program Files\\ORV\\\u00dcn\u00efcode");
       r.ScanVulnerabilities = 1;
       r.RestrictBandwidth = 1;
       r.Bandwidth = 0xFFFFFFFFu;
     },
     nullptr},
    {"WebConGeneral", 7, sizeof(WEBCON_GENERAL_INFO), "WebConGeneral", "",
     [](void* p) { As<WEBCON_GENERAL_INFO>(p) = WEBCON_GENERAL_INFO{65535, 1}; }, nullptr},
    {"VirScanType1", 8, sizeof(CLACTION_VIRSCAN_INFO), "ClnActionVirScan", "where SettType = 1",
     [](void* p) {
       // The first 14 bytes get 1 to 14; type 0 below uses 201 to 214, so the two partitions
       // cannot be mistaken for each other.
       for (int i = 0; i < 14; ++i) static_cast<BYTE*>(p)[i] = static_cast<BYTE>(i + 1);
     },
     nullptr},
    {"TuneupType1", 9, 1, "ClnActionTuneup", "where SettType = 1",
     [](void* p) { As<CLACTION_TUNEUP_INFO>(p).TuneupNow = 1; }, nullptr},
    {"AppScanType1", 10, 2, "ClnActionAppScan", "where SettType = 1",
     [](void* p) { As<CLACTION_APPSCAN_INFO>(p) = CLACTION_APPSCAN_INFO{1, 3}; }, nullptr},
    {"VulScanType1", 11, 2, "ClnActionVulScan", "where SettType = 1",
     [](void* p) { As<CLACTION_VULSCAN_INFO>(p) = CLACTION_VULSCAN_INFO{1, 2}; }, nullptr},
    {"VirScanType0", 12, sizeof(CLACTION_VIRSCAN_INFO), "ClnActionVirScan", "where SettType = 0",
     [](void* p) {
       for (int i = 0; i < 14; ++i) static_cast<BYTE*>(p)[i] = static_cast<BYTE>(201 + i);
     },
     nullptr},
    {"TuneupType0", 13, 1, "ClnActionTuneup", "where SettType = 0",
     [](void* p) { As<CLACTION_TUNEUP_INFO>(p).TuneupNow = 255; }, nullptr},
    {"AppScanType0", 14, 2, "ClnActionAppScan", "where SettType = 0",
     [](void* p) { As<CLACTION_APPSCAN_INFO>(p) = CLACTION_APPSCAN_INFO{2, 255}; }, nullptr},
    {"VulScanType0", 15, 2, "ClnActionVulScan", "where SettType = 0",
     [](void* p) { As<CLACTION_VULSCAN_INFO>(p) = CLACTION_VULSCAN_INFO{255, 1}; }, nullptr},
    {"AssetManagement", 18, 1, "AssetMgmntSett", "",
     [](void* p) { As<ASSET_MANAGEMENT_INFO>(p).AssetManagement = 1; }, nullptr},
    {"AssetAccounting", 19, sizeof(ASSET_ACCOUNTING_INFO), "AssetAccounting", "",
     [](void* p) {
       auto& r = As<ASSET_ACCOUNTING_INFO>(p);
       SET_WIDE(r.Username, u"O'Brien \u00fcn\u00ef");
       // 10^10 needs more than 32 bits, and a negative time must come back unchanged.
       r.EarlierVisitTime = 10000000000LL;
       r.LatestVisitTime = -5;
       r.SessionID = 65535;
     },
     nullptr},
    // 297 bytes of UTF-8: the row's condition outgrows any fixed buffer.
    {"AssetAccountingLongName", 19, sizeof(ASSET_ACCOUNTING_INFO), "AssetAccounting", "",
     [](void* p) {
       auto& r = As<ASSET_ACCOUNTING_INFO>(p);
       SET_WIDE(r.Username, FullNonAscii(100));
       r.LatestVisitTime = 1;
     },
     nullptr},
    {"Messenger", 20, sizeof(ORV_MESSENGER_INFO), "OrvMsgSettings", "",
     [](void* p) { As<ORV_MESSENGER_INFO>(p) = ORV_MESSENGER_INFO{1, 65535}; }, nullptr},
    {"InactiveClient", 21, sizeof(INACTIVE_CLIENT_INFO), "InactiveClient", "",
     [](void* p) { As<INACTIVE_CLIENT_INFO>(p) = INACTIVE_CLIENT_INFO{1, 400}; }, nullptr},
    {"ServerInternet", 22, sizeof(SERVER_INTERNET_SETTINGS_INFO), "ServerIntSett", "",
     [](void* p) {
       auto& r = As<SERVER_INTERNET_SETTINGS_INFO>(p);
       r.ProxyStatus = 1;
       r.ProxyType = 2;
       SET_WIDE(r.ProxyServer, u"proxy.example");
       r.ProxyPort = 8080;
       r.Authentication = 1;
       SET_WIDE(r.UserName, u"proxy-\u00fcser");
       SET_WIDE(r.Password, FullNonAscii(256));
     },
     nullptr},
    {"BackupSchedule", 23, sizeof(BACKUP_SCHEDULE_INFO), "BkupSchdSett", "",
     [](void* p) { As<BACKUP_SCHEDULE_INFO>(p) = BACKUP_SCHEDULE_INFO{1, 5, 23, 59, 7}; },
     nullptr},
    {"RWBackupType1", 24, 1, "ClnActRWSettings", "where SettType = 1",
     [](void* p) { As<CLACTION_RW_BACKUP_INFO>(p).RWBackupType = 3; }, nullptr},
    {"RWBackupType0", 25, 1, "ClnActRWSettings", "where SettType = 0",
     [](void* p) { As<CLACTION_RW_BACKUP_INFO>(p).RWBackupType = 4; }, nullptr},
};

// Runs the same round-trip for each entry of kPlainCases.
class PlainRoundTrip : public StoreTest, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainRoundTrip, ReadsBackEveryFieldAndKeepsOneRow) {
  const PlainCase& c = GetParam();
  // The record is zero-filled before fill, so every byte the case does not set is expected to read
  // back as zero.
  std::vector<unsigned char> written(c.size);
  c.fill(written.data());
  std::vector<unsigned char> expected = written;
  if (c.expect) c.expect(expected.data());
  // Module 19 reads the row of the user the filter names.
  HESTORIL_FILTER filter{};
  // For module 19 the filter takes its user name from the first sizeof(filter.Username) bytes of
  // the written record; for other modules the copy has length zero and the filter stays empty.
  std::memcpy(filter.Username, written.data(), c.module == 19 ? sizeof(filter.Username) : 0);

  for (int nRound = 0; nRound < 2; ++nRound) {
    // Writing twice must update the row, not add one, as the count below checks.
    ASSERT_EQ(Write(c.module, written.data()), 0u);
    Read read(c.module, c.module == 19 ? &filter : nullptr);
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.error, 0u);
    // The read is compared with the expected record, which already holds any upper-casing from the
    // expect function.
    EXPECT_EQ(FirstDifference(read.record, expected.data(), c.size), -1);
  }
  // Exactly one row in the module's own table or partition.
  const Rows rows = Select(std::string("select count(*) from ") + c.table + " " + c.rows + ";");
  EXPECT_EQ(rows[0][0], "1");
}

// Each test instance is named after its case.
INSTANTIATE_TEST_SUITE_P(Modules, PlainRoundTrip, ::testing::ValuesIn(kPlainCases),
                         [](const ::testing::TestParamInfo<PlainCase>& info) {
                           return info.param.name;
                         });

TEST_F(StoreTest, ClientActionPartitionsAreWrittenApart) {
  CLACTION_VIRSCAN_INFO type1{};
  type1.ScanType = 1;
  CLACTION_VIRSCAN_INFO type0{};
  type0.ScanType = 2;
  // Modules 8 and 12 share one table, split by SettType; the second write to 12 must change only
  // the type 0 row.
  ASSERT_EQ(Write(8, &type1), 0u);
  ASSERT_EQ(Write(12, &type0), 0u);
  type0.ScanMode = 9;
  ASSERT_EQ(Write(12, &type0), 0u);
  Read read1(8);
  ASSERT_TRUE(read1.ok);
  EXPECT_EQ(std::memcmp(read1.record, &type1, sizeof(type1)), 0);
  Read read0(12);
  ASSERT_TRUE(read0.ok);
  EXPECT_EQ(std::memcmp(read0.record, &type0, sizeof(type0)), 0);
  // One row for each partition after three writes.
  EXPECT_EQ(Select("select SettType from ClnActionVirScan order by SettType;"),
            (Rows{{"0"}, {"1"}}));
}

TEST_F(StoreTest, PasswordsAreStoredEncipheredAndServerNamesUpperCase) {
  SMTP_SETTINGS_INFO smtp{};
  SET_WIDE(smtp.ServerIp, u"mail.example");
  SET_WIDE(smtp.wszPassword, u"Smtp-Secret-1");
  SERVER_INTERNET_SETTINGS_INFO proxy{};
  SET_WIDE(proxy.Password, u"Proxy-Secret-2");
  ASSERT_EQ(Write(2, &smtp), 0u);
  ASSERT_EQ(Write(22, &proxy), 0u);

  // The server name is stored upper-case.
  EXPECT_EQ(Select("select ServerIp from SmtpSett;")[0][0], "MAIL.EXAMPLE");
  const std::pair<std::string, std::u16string> stored[] = {
      {"select Password, typeof(Password) from SmtpSett;", u"Smtp-Secret-1"},
      {"select Password, typeof(Password) from ServerIntSett;", u"Proxy-Secret-2"}};
  for (const auto& [sql, clear] : stored) {
    const Row row = Select(sql)[0];
    // Passwords are stored as blobs that contain neither the clear wide text nor the clear narrow
    // text.
    EXPECT_EQ(row[1], "blob");
    const std::u16string cipher = StoredWide(row[0]);
    EXPECT_EQ(cipher.find(clear), std::u16string::npos);
    EXPECT_EQ(row[0].find("Secret"), std::string::npos);
    std::u16string deciphered;
    // DecryptDataW gives back exactly the password that was written.
    ASSERT_TRUE(DecryptDataW(cipher.c_str(), deciphered));
    EXPECT_EQ(deciphered, clear);
  }
}

// Each module on a file without tables, then with every table empty.
struct EmptyCase {
  DWORD module;
  size_t allowedSize;  // an empty table reads as the allocated record of this size; 0: error 1
};

TEST_F(StoreTest, NeverWrittenModulesGiveOneOrTheirInitialRecord) {
  std::vector<EmptyCase> cases;
  for (DWORD module = 0; module <= 25; ++module)
    if (module != 16 && module != 17) cases.push_back({module, 0});  // 16 below
  for (EmptyCase& c : cases) {
    // Of the modules here, only these five read successfully from empty tables.
    if (c.module == 18) c.allowedSize = sizeof(ASSET_MANAGEMENT_INFO);
    if (c.module == 20) c.allowedSize = sizeof(ORV_MESSENGER_INFO);
    if (c.module == 21) c.allowedSize = sizeof(INACTIVE_CLIENT_INFO);
    if (c.module == 22) c.allowedSize = sizeof(SERVER_INTERNET_SETTINGS_INFO);
    if (c.module == 23) c.allowedSize = sizeof(BACKUP_SCHEDULE_INFO);
  }
  HESTORIL_FILTER userFilter{};
  SET_WIDE(userFilter.Username, u"nobody");
  for (bool bTables : {false, true}) {
    if (bTables) CreateAllTables();
    for (const EmptyCase& c : cases) {
      SCOPED_TRACE(testing::Message() << "module " << c.module << " tables " << bTables);
      // Module 19 needs a user filter; "nobody" names no stored row.
      Read read(c.module, c.module == 19 ? &userFilter : nullptr);
      const bool bAllowed = bTables && c.allowedSize != 0;
      EXPECT_EQ(read.ok, bAllowed);
      EXPECT_EQ(read.error, bAllowed ? 0u : 1u);
      if (!bAllowed) {
        EXPECT_EQ(read.record, nullptr);
        continue;
      }
      // Zero, but for the backup schedule's Day 1 and Frequency 1.
      void* pExpected = nullptr;
      // The expected record is the one AllocateStructure gives for the module.
      ASSERT_TRUE(AllocateStructure(&pExpected, nullptr, c.module, 0));
      EXPECT_EQ(FirstDifference(read.record, pExpected, c.allowedSize), -1);
      FreeStructure(nullptr, c.module, &pExpected);
    }
  }
}

TEST_F(StoreTest, EmptyReportTablesReadAsZeroSettings) {
  // Without tables the report read fails with error 1, but empty tables give zero settings.
  Read missing(16);
  EXPECT_EQ(missing.error, 1u);
  CreateAllTables();
  Read empty(16);
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_TRUE(empty.As<REPORT_SETTINGS_INFO>().vtRptMailIds.empty());
  EXPECT_EQ(empty.As<REPORT_SETTINGS_INFO>().ReportModules, 0);
}

TEST_F(StoreTest, ReportWithContactsOnlyReadsZeroSettingsAndTheContacts) {
  CreateAllTables();
  // Recipients without a settings row still read, with every setting zero.
  Exec("insert into ReportContact values ('a@example.com'); "
       "insert into ReportContact values ('b@example.com');");
  Read read(16);
  ASSERT_TRUE(read.ok) << read.error;
  const REPORT_SETTINGS_INFO& report = read.As<REPORT_SETTINGS_INFO>();
  ASSERT_EQ(report.vtRptMailIds.size(), 2u);
  EXPECT_STREQ(report.vtRptMailIds[1].szMailId, "b@example.com");
  EXPECT_EQ(report.AutoMailRpt, 0);
  EXPECT_EQ(report.LastSentTime.wYear, 0);
}

TEST_F(StoreTest, ModuleSeventeenAndAboveTwentyFiveAreRefused) {
  SMS_INFO record{};
  // 17, 26 and the largest DWORD are refused: read 5, write 4, free 2.
  for (DWORD module : {17u, 26u, 0xFFFFFFFFu}) {
    Read read(module);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.error, 5u);
    EXPECT_EQ(Write(module, &record), 4u);
    DWORD dwError = 77;
    EXPECT_FALSE(DBFreeACAdminSetting(module, nullptr, &record, &dwError));
    EXPECT_EQ(dwError, 2u);
  }
}

TEST_F(StoreTest, PasswordThatDoesNotDecipherFailsWithTwoAndFreesTheRecord) {
  CreateAllTables();
  CppSQLite3BlobBuffer blob;
  const std::u16string notCipher = u"!!not a cipher text!!";
  // The blob holds UTF-16 bytes that are not cipher text, so deciphering the password fails.
  blob.setBinary(reinterpret_cast<const unsigned char*>(notCipher.data()),
                 static_cast<int>(notCipher.size() * 2));
  Exec(std::string("insert into SmtpSett values ('S', 25, NULL, '") + blob.getEncoded() +
       "', 'f', 0, 0);");
  Read read(2);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, 2u);
  // The failed read returns error 2 and no record.
  EXPECT_EQ(read.record, nullptr);  // LeakSanitizer checks the rest
}

TEST_F(StoreTest, UnopenableFileGivesSeven) {
  // A directory at the database path cannot be opened as the file, so every call fails with error
  // 7.
  fs::create_directory(DbPath());
  SMS_INFO record{};
  Read read(4);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, 7u);
  EXPECT_EQ(read.record, nullptr);
  EXPECT_EQ(Write(4, &record), 7u);
}

TEST_F(StoreTest, InvalidArgumentsAreRefused) {
  DWORD dwError = 77;
  // A null record pointer is error 3.
  EXPECT_FALSE(DBGetACAdminSetting(2, nullptr, 0, nullptr, &dwError));
  EXPECT_EQ(dwError, 3u);
  void* pRecord = reinterpret_cast<void*>(1);
  EXPECT_FALSE(DBGetACAdminSetting(2, nullptr, 0, &pRecord, nullptr));
  // Flags of exactly 2 read only with sub-type 1.
  HESTORIL_FILTER filter = EventFilter(2, 5);
  Read flagsTwo(1, &filter, 0);
  EXPECT_FALSE(flagsTwo.ok);
  EXPECT_EQ(flagsTwo.error, 3u);
  EXPECT_EQ(Write(2, nullptr), 3u);
  EXPECT_FALSE(DBFreeACAdminSetting(2, nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 3u);
  // None of the refused calls created the database file.
  EXPECT_FALSE(fs::exists(DbPath()));
}

}  // namespace
}  // namespace admin_store_test
