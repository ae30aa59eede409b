// The copy of one policy's settings from an export file (ImportPolicyByIdEx):
// a "rizuvu.db" with every policy table filled for policies 0 to 9, policy
// 3 exported (export 76) and copied back under another id, the file
// attached as the imports attach it. Older files are the same file
// rewritten by the older-layout builder.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "acpolset/tableset.h"
#include "export_test_util.h"
#include "import_session.h"
#include "shared/dbcipher.h"
#include "polimport/polimport.h"
#include "older_export.h"
#include "polsett/frame/blob_text.h"

namespace {

namespace fs = std::filesystem;
using export_test::Dump;
using export_test::ExportFile;
using export_test::Quoted;

// Ids handed to the copy as the application-control sub-categories to leave out.
// OlderFileConverted adds rows with sub-categories 74 and 2128, which are in this list, and 75,
// which is not, so only 75 comes through.
constexpr char kSkippedSubCategories[] =
    "74,123,391,449,507,508,509,510,526,571,676,757,771,802,813,820,1023,1145,1275,1297,1735,"
    "1790,1857,2008,2094,2128";

// Runs statements on a file through a connection of its own.
void OnFile(const fs::path& file, const std::string& strSql) {
  // A connection of its own, so the statements change the export file itself and not the fixture's
  // "rizuvu.db". The callers pass several statements separated by semicolons in one string.
  CppSQLite3DB db;
  db.open(file.c_str());
  db.runStatement(strSql.c_str());
}

// Builds an update manager entry for data_. At most sizeof(szGuid) - 1 characters of the guid are
// copied, so a longer guid is cut short.
UM_BASIC_INFO Manager(const char* pszGuid, const char* pszUrl, const char* pszName) {
  UM_BASIC_INFO manager;
  std::strncpy(manager.szGuid, pszGuid, sizeof(manager.szGuid) - 1);
  manager.strUrl = pszUrl;
  manager.strUmName = pszName;
  return manager;
}

// The export and the import run against the same "rizuvu.db" from ExportTest. So after a copy,
// policy 3's rows on the server are the reference the new id is compared with.
class PolicyCopyTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    // Every policy table gets rows for policies 0 to 9. The rule cases read a column kept from the
    // file as 3 and one filled from policy 0 as 0.
    export_test::SeedPolicyTables(Db());
    // Policy 0's rows, where every default comes from.
    export_test::InsertSettingsRows(Db(), 0, 0);
    // Extension 3 is a custom one (category 0), used by policy 3.
    Exec("update FAMAllExtensions set CategoryId = 0 where ExtensionId = 3;");
    // The defaults describe a current file: passwords already enciphered and version "7.4".
    // OlderFileConverted and PasswordsOfOlderFiles overwrite both before their copies.
    data_.bPasswordsEncrypted = 1;
    std::strcpy(data_.szORVImportVersion, "7.4");
    data_.strExcludedAppSubCategoryIds = kSkippedSubCategories;
    // One manager and one patch server, both with guid "v3". UpdateUrlsFollowTheServersManagers
    // replaces the managers, and DlpApplicationsAndPatchServer clears the servers to reach the
    // other paths.
    data_.vtUmBasicInfo = {Manager("v3", "v3", "v3")};
    PATCH_SERVER_INFO server;
    server.pm_server_guid = "v3";
    data_.vtPatchServers = {server};
  }

  // Policy 3 in a new export file.
  fs::path Export() {
    // Each call writes a fresh file holding only policy 3. The rule cases need this because each
    // case alters its own file.
    const std::vector<WORD> vtIds = {3};
    DWORD dwError = 99;
    // dwError starts at 99 so that a call which never sets it is still visible. The exported path
    // comes back in path_, and ExportedPath turns it into a filesystem path.
    EXPECT_TRUE(DBExportPoliciesEx(&vtIds, path_, MAX_PATH, &dwError));
    return ExportedPath();
  }

  // Policy wNewId's row as an import writes it before the copy.
  void AddPolicyRow(WORD wNewId) {
    // Copies policy 3's row under the new id with name "p<id>" and guid 'guid'.
    // CopiesAPolicyOntoANewAndAnExistingId then expects the copy to replace that guid.
    Exec("insert into policy select " + std::to_string(wNewId) + ", ExFlags, 'p" +
         std::to_string(wNewId) + "', OldPolicyName, 'guid', RpPolicyInfo, CpPolicyInfo, "
         "PolicyDescription from policy where PolicyId = 3;");
  }

  // The copy of the file's policy 3 onto wNewId, committed when it succeeds.
  BOOL Copy(const fs::path& file, WORD wNewId, DWORD* pdwError) {
    // Begin attaches the file; End commits only when the copy reported success and otherwise
    // leaves "rizuvu.db" as it was. This is why failing rule cases expect the value read before
    // the copy.
    polsett_test::ImportSession session;
    session.Begin(file);
    // The file's policy 3 is read through the attachment name "ImportedDB" and written under
    // wNewId, with data_ supplying the server's managers, patch servers, version and password
    // handling.
    const BOOL bDone = ImportPolicyByIdEx(&session.source, "ImportedDB", &session.rizuvu, 3,
                                          wNewId, &data_, pdwError);
    session.End(bDone != FALSE);
    return bDone;
  }

  // The per-policy tables of "rizuvu.db": those with a PolicyId column but
  // "policy" and the default firewall list's ICMP rows.
  std::vector<std::string> PolicyTables() {
    // "policy" is left out because its name and GUID differ by design. FirewallDefaultICMP is also
    // left out, so the comparison covers only tables that carry a PolicyId column and hold a
    // policy's own settings.
    std::vector<std::string> vtTables;
    for (const std::string& strTable : export_test::TableNames(Db()))
      if (strTable != "policy" && strTable != "FirewallDefaultICMP" &&
          Count("select count(*) from pragma_table_info('" + strTable +
                "') where name = 'PolicyId';") == 1)
        vtTables.push_back(strTable);
    return vtTables;
  }

  // A quoted column list without PolicyId and strLeftOut. For "UpdateURLs" with "Position" it
  // yields every other column. An empty strLeftOut matches no column name, so only PolicyId is
  // dropped.
  std::string ColumnsBut(const std::string& strTable, const std::string& strLeftOut) {
    std::string strColumns;
    CppSQLite3Table columns = Db().loadTable(("PRAGMA table_info(" + strTable + ");").c_str());
    for (int i = 0; i < columns.numRows(); ++i) {
      columns.setRow(i);
      const std::string strName = columns.getStringField("name");
      if (strName == "PolicyId" || strName == strLeftOut) continue;
      strColumns += (strColumns.empty() ? "\"" : ", \"") + strName + "\"";
    }
    return strColumns;
  }

  // A policy's rows of a table; keys made by the copy left out.
  std::string Rows(const std::string& strTable, WORD wPolicyId) {
    // URLID and Position are numbers the copy assigns afresh, so comparing them between policy 3
    // and the new id would fail even for a correct copy.
    const std::string strLeftOut = strTable == "WebSecRestrictedSites" ? "URLID"
                                   : strTable == "UpdateURLs"          ? "Position"
                                                                       : "";
    const std::string strColumns = ColumnsBut(strTable, strLeftOut);
    // Ordering by every compared column makes the dump independent of insertion order, so two
    // policies with the same rows give identical text.
    return Dump(Db(), "select " + strColumns + " from " + strTable +
                          " where PolicyId = " + std::to_string(wPolicyId) + " order by " +
                          strColumns + ";");
  }

  // Compares sites through their URL instead of their URLID. A copied site with a new URLID still
  // matches as long as its addresses were carried over to that new id.
  std::string SiteAddresses(WORD wPolicyId) {
    return Dump(Db(), "select s.URL, i.IPAddress from WebSecURLIP i join WebSecRestrictedSites s "
                      "on s.URLID = i.URLID where s.PolicyId = " +
                          std::to_string(wPolicyId) + " order by 1, 2;");
  }

  // Run for each policy table separately, so a failure names the table through SCOPED_TRACE. The
  // site-to-address pairs are checked last because WebSecURLIP has no PolicyId and is reached only
  // through the join.
  void ExpectSameAsPolicy3(WORD wNewId) {
    for (const std::string& strTable : PolicyTables()) {
      SCOPED_TRACE(strTable);
      EXPECT_EQ(Rows(strTable, wNewId), Rows(strTable, 3));
    }
    EXPECT_EQ(SiteAddresses(wNewId), SiteAddresses(3));
  }

  // First column of the first row as text; the copy tests compare everything as strings.
  std::string Value(const std::string& strSql) { return Text(strSql); }

  // Import settings shared by every Copy in a test; tests change fields before calling Copy, and
  // SetUp resets them for the next test.
  IMPORT_POL_MYSQL_DATA data_;
};

// Id 20 has only the policy row that AddPolicyRow writes, while id 7 already holds its own seeded
// settings. So the copy is checked both filling empty tables and replacing existing rows.
TEST_F(PolicyCopyTest, CopiesAPolicyOntoANewAndAnExistingId) {
  const fs::path file = Export();
  AddPolicyRow(20);
  for (WORD wNewId : {WORD{20}, WORD{7}}) {
    SCOPED_TRACE(wNewId);
    // Read before the copy so the new GUID can be shown to differ from the one the policy had.
    const std::string strGuid = Value("select GUID from policy where PolicyId = " +
                                      std::to_string(wNewId) + ";");
    DWORD dwError = 99;
    ASSERT_TRUE(Copy(file, wNewId, &dwError)) << NewLog();
    EXPECT_EQ(dwError, 0u);
    ExpectSameAsPolicy3(wNewId);
    EXPECT_NE(Value("select GUID from policy where PolicyId = " + std::to_string(wNewId) + ";"),
              strGuid);
  }
  EXPECT_EQ(Count("select count(*) from pragma_foreign_key_check;"), 0);
}

// "rizuvu.db" without two list tables: they are made there, and the
// attached file, which has them, is left as it was.
TEST_F(PolicyCopyTest, TablesMissingFromRizuvuAreMadeThere) {
  // Both the file's rows and policy 3's expected rows are taken before the server's tables are
  // dropped. After the drop, Rows on "rizuvu.db" would have nothing to read.
  const fs::path file = Export();
  const std::string strFileBefore =
      Dump(ExportFile(plat::ToU16(file.string())).Db(), "select * from FAMExclusionPath;") +
      Dump(ExportFile(plat::ToU16(file.string())).Db(), "select * from ScanExclusion;");
  // Policy 3's rows serve as the expected result for id 20, because the copy should recreate both
  // tables and fill them from the file.
  const std::string strExpected = Rows("FAMExclusionPath", 3) + Rows("ScanExclusion", 3);
  Exec("drop table FAMExclusionPath;");
  Exec("drop table ScanExclusion;");
  AddPolicyRow(20);
  DWORD dwError = 99;
  ASSERT_TRUE(Copy(file, 20, &dwError)) << NewLog();
  EXPECT_EQ(Rows("FAMExclusionPath", 20) + Rows("ScanExclusion", 20), strExpected);
  ExportFile after(plat::ToU16(file.string()));
  EXPECT_EQ(Dump(after.Db(), "select * from FAMExclusionPath;") +
                Dump(after.Db(), "select * from ScanExclusion;"),
            strFileBefore);
}

// One altered-file scenario: bDone and dwError are the copy's expected result. pszQuery is read on
// "rizuvu.db" before and after the copy onto policy 7.
struct RuleCase {
  const char* pszName;
  std::function<void(const fs::path&)> alterFile;
  bool bDone;
  DWORD dwError;
  const char* pszQuery;  // on "rizuvu.db" after the copy onto policy 7
  const char* pszValue;  // null: as it was before the copy
};

// Wraps SQL as a file alteration so the cases table can mix it with layout rewrites.
std::function<void(const fs::path&)> Statements(const std::string& strSql) {
  return [strSql](const fs::path& file) { OnFile(file, strSql); };
}

// Rewrites the export as a "7.4" file whose table lacks the named columns, so the copy must fill
// them, from policy 0 in the passing cases.
std::function<void(const fs::path&)> Without(const std::string& strTable,
                                             std::vector<std::string> vtColumns) {
  return [strTable, vtColumns](const fs::path& file) {
    orvtest::OlderLayout layout;
    layout.strVersion = "7.4";
    layout.columnsMissing[strTable] = vtColumns;
    orvtest::RewriteAsOlder(file, layout);
  };
}

// The column set that four schedule tables lose in the same way.
TEST_F(PolicyCopyTest, CopyRules) {
  const std::vector<std::string> kSchedule = {"ScanPriority", "SkipOption", "ValidityMins",
                                              "SystemTime"};
  // Each expected value concatenates several columns. For "mail without ports", AttachmentControl
  // comes from the file as 3 and POP3Port and SMTPSSLPort come from policy 0 as 0, giving "300".
  // The failing cases carry the codes 4 and 9 reported by the copy, and null so that policy 7 is
  // expected unchanged.
  const RuleCase cases[] = {
      {"a settings table without rows", Statements("delete from ScanSettings;"), false, 0,
       "select ScanType from ScanSettings where PolicyId = 7;", nullptr},
      {"a settings table missing", Statements("drop table ScanSettings;"), false, 4,
       "select ScanType from ScanSettings where PolicyId = 7;", nullptr},
      {"a list missing from the file clears the target's",
       Statements("drop table EmailWhiteBlackList;"), true, 0,
       "select count(*) from EmailWhiteBlackList where PolicyId = 7;", "0"},
      {"mail without attachment control: eleven columns from policy 0",
       Without("EmailSettings", {"BlockAttachmentMultipleExt", "BlockVulnerableEmails",
                                 "AttachmentControl", "BlockAttachmentType", "SSLScanning",
                                 "POP3Port", "IMAPPort", "POP3PortOverSSL", "IMAPPortOverSSL",
                                 "SMTPPort", "SMTPSSLPort"}),
       true, 0,
       "select BlockAttachmentMultipleExt || SSLScanning || SMTPSSLPort || WhiteList from "
       "EmailSettings where PolicyId = 7;",
       "0003"},
      {"mail without ports: six columns from policy 0",
       Without("EmailSettings", {"POP3Port", "IMAPPort", "POP3PortOverSSL", "IMAPPortOverSSL",
                                 "SMTPPort", "SMTPSSLPort"}),
       true, 0,
       "select AttachmentControl || POP3Port || SMTPSSLPort from EmailSettings where PolicyId = 7;",
       "300"},
      {"web security without the access schedule",
       Without("WebSecSettings", {"ScheduleInternetAccess", "AllowInternetAccessType"}), true, 0,
       "select NotifyUser || ScheduleInternetAccess || AllowInternetAccessType from "
       "WebSecSettings where PolicyId = 7;",
       "300"},
      {"firewall without MonitorWiFi", Without("FirewallSettings", {"MonitorWiFi"}), true, 0,
       "select FirewallLevel || MonitorWiFi from FirewallSettings where PolicyId = 7;", "30"},
      {"scan schedule without priorities",
       Without("ScheduleScanSettings",
               {"ScanPriority", "SkipOption", "ValidityMins", "SystemTime", "BootTimeScan",
                "BootTimeScanMode"}),
       true, 0,
       "select ScanType || ScanPriority || SystemTime || BootTimeScanMode from "
       "ScheduleScanSettings where PolicyId = 7;",
       "3000"},
      {"scan schedule with a priority but without boot-time scan",
       Without("ScheduleScanSettings", {"BootTimeScan"}), false, 9,
       "select ScanType from ScheduleScanSettings where PolicyId = 7;", nullptr},
      {"application scan schedule", Without("ScheduleAppScanSettings", kSchedule), true, 0,
       "select ScanType || SkipOption || SystemTime from ScheduleAppScanSettings where PolicyId "
       "= 7;",
       "300"},
      {"tune-up schedule", Without("ScheduleTuneupSettings", {"SkipOption", "ValidityMins",
                                                               "SystemTime"}),
       true, 0,
       "select TuneupType || ValidityMins from ScheduleTuneupSettings where PolicyId = 7;", "30"},
      {"vulnerability scan schedule", Without("ScheduleVulScanSettings", kSchedule), true, 0,
       "select VulScanType || ScanPriority from ScheduleVulScanSettings where PolicyId = 7;",
       "30"},
      {"device control without Wi-Fi", Without("DcSettings", {"WiFiConType"}), true, 0,
       "select DeviceControl || WiFiConType from DcSettings where PolicyId = 7;", "30"},
      {"DLP without the white lists",
       Without("DlpSettings", {"EnableDomainWhiteList", "EnableAppWhiteList", "MntrPrinter",
                               "EnableNetShareWhiteList", "EnableEmailScanOverSSL"}),
       true, 0,
       "select Action || EnableDomainWhiteList || EnableEmailScanOverSSL from DlpSettings where "
       "PolicyId = 7;",
       "300"},
      {"DLP without mail over SSL", Without("DlpSettings", {"EnableEmailScanOverSSL"}), true, 0,
       "select EnableDomainWhiteList || EnableEmailScanOverSSL from DlpSettings where PolicyId = "
       "7;",
       "30"},
      {"DLP schedule", Without("ScheduleDlpScanSettings", kSchedule), true, 0,
       "select ScanMode || ValidityMins from ScheduleDlpScanSettings where PolicyId = 7;", "30"},
      {"patch schedule", Without("schedule_pm_Settings", kSchedule), true, 0,
       "select severity || ScanPriority from schedule_pm_Settings where PolicyId = 7;", "30"},
      {"general settings without ARWBkup",
       Without("GeneralSettings",
               {"ARWBkup", "SafeBanking", "SecureBrowse", "ChangeTrayIconColorAfter"}),
       true, 0,
       "select NewsAlert || ARWBkup || ChangeTrayIconColorAfter from GeneralSettings where "
       "PolicyId = 7;",
       "300"},
      {"general settings without SafeBanking",
       Without("GeneralSettings", {"SafeBanking", "SecureBrowse", "ChangeTrayIconColorAfter"}),
       true, 0,
       "select ARWBkup || SafeBanking || ChangeTrayIconColorAfter from GeneralSettings where "
       "PolicyId = 7;",
       "300"},
      {"no file-activity section: policy 0's", Statements("drop table FAMSettings;"), true, 0,
       "select (select FileActMonitor from FAMSettings where PolicyId = 7) || (select group_concat"
       "(Path) from FAMExclusionPath where PolicyId = 7);",
       "0v0"},
      {"no device-control section: policy 0's, no Wi-Fi", Statements("drop table DcSettings;"), true, 0,
       "select (select DeviceControl from DcSettings where PolicyId = 7) || (select group_concat"
       "(CategoryId) from DcDevCat where PolicyId = 7) || (select count(*) from DcAuthWiFiInfo "
       "where PolicyId = 7);",
       "000"},
      {"no DLP section: policy 0's", Statements("drop table DlpSettings;"), true, 0,
       "select (select EnableDLP from DlpSettings where PolicyId = 7) || (select group_concat"
       "(LocalAppId) from DlpAppSettings where PolicyId = 7);",
       "00"},
      {"no application white list: the rest from the file",
       Statements("drop table DlpAppWhiteListSettings;"), true, 0,
       "select (select EnableDLP from DlpSettings where PolicyId = 7) || (select group_concat"
       "(LocalAppId) from DlpAppWhiteListSettings where PolicyId = 7);",
       "30"},
      {"no patch management: policy 0's", Statements("drop table pm_settings;"), true, 0,
       "select pm_server_guid from pm_settings where PolicyId = 7;", "v0"},
      {"no DLP schedule: policy 0's", Statements("drop table ScheduleDlpScanSettings;"), true, 0,
       "select (select ScanMode from ScheduleDlpScanSettings where PolicyId = 7) || (select "
       "group_concat(Path) from DlpSchdScanPath where PolicyId = 7);",
       "0v0"},
      {"no update URLs while the server has update managers: skipped, the target's cleared",
       Statements("drop table UpdateURLs;"), true, 0,
       "select count(*) from UpdateURLs where PolicyId = 7;", "0"},
  };
  // Every case gets its own export because alterFile changes the file in place, and a dropped
  // table would otherwise carry over into later cases.
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    const fs::path file = Export();
    c.alterFile(file);
    // Read before the copy; this is the expected value for cases with a null pszValue, whose copy
    // is rolled back.
    const std::string strBefore = Value(c.pszQuery);
    DWORD dwError = 99;
    // NewLog is streamed only on failure, so the import's log shows why a case went the other way.
    EXPECT_EQ(Copy(file, 7, &dwError) != FALSE, c.bDone) << NewLog();
    EXPECT_EQ(dwError, c.dwError);
    EXPECT_EQ(Value(c.pszQuery), c.pszValue != nullptr ? c.pszValue : strBefore);
  }
}

// A "6.4" file: plain passwords enciphered, device types it does not know
// from policy 0; the listed application-control sub-categories left out.
TEST_F(PolicyCopyTest, OlderFileConverted) {
  // Both versions get the sub-category rows; only "6.4" also gets plain passwords and policy 0's
  // unknown device types.
  for (const char* pszVersion : {"6.4", "7.0"}) {
    SCOPED_TRACE(pszVersion);
    const fs::path file = Export();
    orvtest::RewriteAsOlder(file, orvtest::OlderProfile(pszVersion));
    // Only "6.4" gets plain passwords and policy 0's device types. For "7.0" the checks of the
    // passwords and of the firewall split are skipped by the continue below.
    const bool bOld = std::string(pszVersion) == "6.4";
    if (bOld)
      OnFile(file, "update InternetSettings set Password = " +
                       Quoted(EncodeWideText(u"pr0xy pass")) +
                       "; update GeneralSettings set Password = " +
                       Quoted(EncodeWideText(u"admin pass")) + ";");
    // Duplicates each sub-category row with id 74 and adds application 77 with sub-category 2128,
    // both in kSkippedSubCategories. It also adds application 78 with sub-category 75, which is
    // not in the list. The checks below therefore expect "3,75" and a single sub-category row.
    OnFile(file,
           "insert into AppCtrlSubCategory select PolicyId, 74, CategoryId, AccessStatus from "
           "AppCtrlSubCategory; insert into AppCtrlApps select PolicyId, 77, 2128, CategoryId, "
           "AccessStatus from AppCtrlApps; insert into AppCtrlApps select PolicyId, 78, 75, "
           "CategoryId, AccessStatus from AppCtrlApps where ApplicationId = 3;");
    // For the "6.4" file the copy is told the passwords are plain, so it must encipher them
    // itself.
    data_.bPasswordsEncrypted = bOld ? 0 : 1;
    std::strcpy(data_.szORVImportVersion, pszVersion);
    DWORD dwError = 99;
    ASSERT_TRUE(Copy(file, 7, &dwError)) << NewLog();
    // A "6.4" file also gets policy 0's device type 0 beside the file's 3; "7.0" keeps only 3.
    EXPECT_EQ(Value("select group_concat(DevTypeId) from (select DevTypeId from DcDevTypes where "
                    "PolicyId = 7 order by 1);"),
              bOld ? "0,3" : "3");
    EXPECT_EQ(Value("select group_concat(SubCategoryId) from (select SubCategoryId from "
                    "AppCtrlApps where PolicyId = 7 order by 1);"),
              "3,75");
    EXPECT_EQ(Value("select count(*) from AppCtrlSubCategory where PolicyId = 7;"), "1");
    if (!bOld) continue;
    // Stored passwords must decode and decrypt back to the plain text written into the file, so
    // they were enciphered and not stored as given.
    for (const char* pszTable : {"InternetSettings", "GeneralSettings"}) {
      const std::u16string wstrCipher = DecodeWideText(
          Value(std::string("select Password from ") + pszTable + " where PolicyId = 7;").c_str());
      std::u16string wstrPlain;
      ASSERT_TRUE(DecryptDataW(wstrCipher.c_str(), wstrPlain));
      EXPECT_EQ(wstrPlain, std::string(pszTable) == "InternetSettings" ? u"pr0xy pass"
                                                                       : u"admin pass");
    }
    // The old firewall layout went through the conversion: the file's one
    // rule is an IN-OUT rule (direction 3), split in two, followed by the
    // server's defaults that no rule of the file was mapped to.
    EXPECT_EQ(Count("select count(*) from FirewallException where PolicyId = 7;"),
              2 + Count("select count(*) from FirewallDefaultException;"));
  }
}

// A password too long for the converter's buffer fails the copy; none
// reaches the log, neither plain nor enciphered.
TEST_F(PolicyCopyTest, PasswordsOfOlderFiles) {
  // Plain "6.4" passwords go through the converter on every case, which is where the length limit
  // applies.
  data_.bPasswordsEncrypted = 0;
  std::strcpy(data_.szORVImportVersion, "6.4");
  struct PasswordCase {
    size_t nUnits;
    const char* pszBreak;  // a statement breaking the general settings' insert, or null
    bool bDone;
    DWORD dwError;
  };
  // 299 units pass and 300 fail with 1, which puts the limit exactly between them. The third case
  // keeps a short password but drops NewsAlert, so the failure, reported as 9, comes from the
  // general settings' insert instead.
  const PasswordCase cases[] = {
      {299, nullptr, true, 0},
      {300, nullptr, false, 1},
      {20, "alter table GeneralSettings drop column NewsAlert;", false, 9},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.nUnits);
    const fs::path file = Export();
    // The same password goes into both tables, and the log is then searched for it in plain,
    // encoded and stored form.
    const std::u16string wstrPassword(c.nUnits, u'k');
    OnFile(file, "update InternetSettings set Password = " +
                     Quoted(EncodeWideText(wstrPassword)) +
                     "; update GeneralSettings set Password = " +
                     Quoted(EncodeWideText(wstrPassword)) + ";");
    if (c.pszBreak != nullptr) OnFile(file, c.pszBreak);
    // Discards what the log holds so far, so the checks below see only this copy's messages.
    NewLog();
    DWORD dwError = 99;
    EXPECT_EQ(Copy(file, 7, &dwError) != FALSE, c.bDone);
    EXPECT_EQ(dwError, c.dwError);
    const std::string strLog = NewLog();
    EXPECT_EQ(strLog.find(std::string(c.nUnits, 'k')), std::string::npos);
    EXPECT_EQ(strLog.find(EncodeWideText(wstrPassword)), std::string::npos);
    if (c.bDone) {
      const std::string strStored = Value("select Password from GeneralSettings where PolicyId = 7;");
      EXPECT_EQ(strLog.find(strStored), std::string::npos);
    }
  }
}

// byFromUrls chooses how file rows are matched to the server's managers: 0 by GUID, 1 by URL. Each
// file value is written into both of the row's text columns.
struct UrlCase {
  const char* pszName;
  BYTE byFromUrls;
  std::vector<std::string> vtFileValues;  // guid, or URL by URL
  const char* pszExpected;                // um_name@Position
};

TEST_F(PolicyCopyTest, UpdateUrlsFollowTheServersManagers) {
  const UrlCase cases[] = {
      {"no rows: every manager", 0, {}, "M1@1,M2@2,M3@3"},
      {"by GUID, gaps kept", 0, {"{G3}", "{unknown}", "{G1}"}, "M3@1,M1@3"},
      {"a GUID in other letter case", 0, {"{g2}"}, "M2@1"},
      {"by URL", 1, {"http://m3", "http://M1", "http://m1"}, "M3@1,M1@3"},
  };
  for (const UrlCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Reset for each case; the list must hold three managers so that the no-rows case can show all
    // of them.
    data_.vtUmBasicInfo = {Manager("{G1}", "http://m1", "M1"), Manager("{G2}", "http://m2", "M2"),
                           Manager("{G3}", "http://m3", "M3")};
    data_.byUmFromGlobalUpdateUrls = c.byFromUrls;
    const fs::path file = Export();
    // The export's own UpdateURLs rows are removed so that only the case's values reach the copy.
    std::string strRows = "delete from UpdateURLs;";
    int nPosition = 1;
    for (const std::string& strValue : c.vtFileValues)
      strRows += "insert into UpdateURLs values (3, " + Quoted(strValue) + ", " +
                 std::to_string(nPosition++) + ", " + Quoted(strValue) + ", 'x');";
    OnFile(file, strRows);
    DWORD dwError = 99;
    ASSERT_TRUE(Copy(file, 7, &dwError)) << NewLog();
    EXPECT_EQ(Value("select group_concat(um_name || '@' || Position) from (select * from "
                    "UpdateURLs where PolicyId = 7 order by Position);"),
              c.pszExpected);
  }
}

// Custom extensions matched by name (letter case aside), new ones given the
// next id, and those no policy uses any more removed.
TEST_F(PolicyCopyTest, FileActivityExtensions) {
  // The file's "DOCX" must match the server's "docx" (id 50), while "newext" is new. The server's
  // "orphan" is used only by policy 7, which the copy replaces.
  const fs::path file = Export();
  OnFile(file,
         "insert into FAMAllExtensions values (0, 60, 'DOCX'); insert into FAMAllExtensions "
         "values (0, 61, 'newext'); insert into FAMCstmExtForPolicy values (3, 60); insert into "
         "FAMCstmExtForPolicy values (3, 61); insert into FAMExtensionStatus values (3, 60, 5);");
  // Custom extensions carry category 0, the marker SetUp also uses for extension 3.
  Exec("insert into FAMAllExtensions values (0, 50, 'docx');");
  Exec("insert into FAMAllExtensions values (0, 51, 'orphan');");
  Exec("insert into FAMCstmExtForPolicy values (7, 51);");
  DWORD dwError = 99;
  ASSERT_TRUE(Copy(file, 7, &dwError)) << NewLog();
  EXPECT_EQ(Value("select group_concat(e.ExtensionName) from (select * from FAMCstmExtForPolicy "
                  "where PolicyId = 7 order by ExtensionId) c join FAMAllExtensions e using "
                  "(ExtensionId);"),
            "v3,docx,newext");
  // The file's status for its extension 60 ends up on the server's matching id 50.
  EXPECT_EQ(Value("select SelectedDrives from FAMExtensionStatus where PolicyId = 7 and "
                  "ExtensionId = 50;"),
            "5");
  // After the copy no policy uses "orphan", so its entry is removed.
  EXPECT_EQ(Value("select count(*) from FAMAllExtensions where ExtensionName = 'orphan';"), "0");
  EXPECT_EQ(Value("select count(*) from FAMAllExtensions where ExtensionName = 'newext' and "
                  "CategoryId = 0;"),
            "1");
}

// 102 is on the server's global DLP application list; 62 is not.
TEST_F(PolicyCopyTest, DlpApplicationsAndPatchServer) {
  Exec("insert into DlpGlobalApplications values (102, 'a', 'b', 3, 0);");
  const fs::path file = Export();
  OnFile(file,
         "insert into DlpAppSettings values (3, 62, 2, 1); insert into DlpAppSettings values (3, "
         "102, 2, 2);");
  // With no patch servers on the server, the copied patch settings lose their server fields.
  data_.vtPatchServers.clear();
  DWORD dwError = 99;
  ASSERT_TRUE(Copy(file, 7, &dwError)) << NewLog();
  // Application 102 is kept and 62 dropped, as the next check shows.
  EXPECT_EQ(Value("select status from DlpAppSettings where PolicyId = 7 and LocalAppId = 102;"),
            "3");
  EXPECT_EQ(Value("select count(*) from DlpAppSettings where PolicyId = 7 and LocalAppId = 62;"),
            "0");
  // The server fields come out disabled and empty, while use_ms_pmserver_for_roaming keeps the
  // file's 3.
  EXPECT_EQ(Dump(Db(), "select enable_pms, pm_server_guid, pm_server, port, ssl_enable, "
                       "use_ms_pmserver_for_roaming from pm_settings where PolicyId = 7;"),
            "0|||0|0|3|\n");
}

// A URL listed twice keeps the addresses of both sites.
TEST_F(PolicyCopyTest, RestrictedSitesListedTwice) {
  // A second site with URL "v3" under its own URLID 40 and address "ip40". After the copy, policy
  // 7 must hold both sites' addresses, neither merged nor lost.
  const fs::path file = Export();
  OnFile(file,
         "insert into WebSecRestrictedSites values (40, 'v3', 3, 1); insert into WebSecURLIP "
         "values (40, 'ip40');");
  DWORD dwError = 99;
  ASSERT_TRUE(Copy(file, 7, &dwError)) << NewLog();
  EXPECT_EQ(SiteAddresses(7), "v3|ip40|\nv3|v3|\n");
}

// Policy 0 as the target of a file without a section: the section stays.
TEST_F(PolicyCopyTest, PolicyZeroKeepsItsOwnSections) {
  // A missing section normally brings in policy 0's settings. With policy 0 as the target, its own
  // rows must stay as they are.
  const fs::path file = Export();
  OnFile(file, "drop table FAMSettings; drop table DcSettings;");
  const std::string strBefore = Rows("FAMExclusionPath", 0) + Rows("FAMCstmExtForPolicy", 0) +
                                Rows("DcDevCat", 0) + Rows("DcDevTypes", 0);
  DWORD dwError = 99;
  ASSERT_TRUE(Copy(file, 0, &dwError)) << NewLog();
  EXPECT_EQ(Rows("FAMExclusionPath", 0) + Rows("FAMCstmExtForPolicy", 0) + Rows("DcDevCat", 0) +
                Rows("DcDevTypes", 0),
            strBefore);
  // Makes sure the compared rows are not empty, so the equality above actually checks something.
  EXPECT_FALSE(strBefore.empty());
}

// Without an import record the copy fails and leaves dwError as given, 99. The session is then
// rolled back.
TEST_F(PolicyCopyTest, NullRecord) {
  const fs::path file = Export();
  polsett_test::ImportSession session;
  session.Begin(file);
  DWORD dwError = 99;
  EXPECT_FALSE(ImportPolicyByIdEx(&session.source, "ImportedDB", &session.rizuvu, 3, 7, nullptr,
                                  &dwError));
  EXPECT_EQ(dwError, 99u);
  session.End(false);
}

}  // namespace
