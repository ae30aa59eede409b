// The policy imports (exports 54, 101 and 115): an exporting server's policies
// written by export 53, then "rizuvu.db" made anew in the same folder as
// the importing server, with its MySQL database from the fixture's
// MariaDB.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "acpolset/tableset.h"
#include "catalogue_test_util.h"
#include "export_test_util.h"
#include "dbconn/dbconn.h"
#include "grppol/schema.h"
#include "import_check.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"
#include "mysql_test_settings.h"
#include "older_export.h"
#include "path_swap.h"
#include "polsett/frame/blob_text.h"
#include "msqlpool/pool_pointer.h"

namespace {

namespace fs = std::filesystem;
using export_test::Quoted;

void OnFile(const fs::path& file, const std::string& strSql) {
  CppSQLite3DB db;
  db.open(file.c_str());
  db.runStatement(strSql.c_str());
}

std::string FileDump(const fs::path& file, const std::string& strSql) {
  CppSQLite3DB db;
  db.open(file.c_str());
  return export_test::Dump(db, strSql);
}

std::u16string Wide(const fs::path& path) { return plat::ToU16(path.string()); }

// The stored name of custom application n, as an SQL literal.
std::string AppName(int n) {
  return Quoted(EncodeWideText(u"App " + plat::ToU16(std::to_string(n))));
}

class PolicyImportTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    RestoreOrMake("exporting server", [this] { export_test::SeedPolicyTables(Db()); });
    UseMySql(false);
  }
  void TearDown() override {
    DestroyMySQLConnectionPool();
    ExportTest::TearDown();
  }

  // The test's MariaDB database, or an address where nothing listens.
  void UseMySql(bool bReachable) {
    MYSQL_SETTINGS settings = orvtest::MySqlSettingsFor(mysql_);
    if (!bReachable) {
      std::snprintf(settings.server, sizeof(settings.server), "127.0.0.1");
      settings.port = 1;
    }
    DWORD dwError = 0;
    ASSERT_TRUE(DBSetMySqlSettings(&settings, &dwError)) << dwError;
    DestroyMySQLConnectionPool();
  }

  // The exporting server's policies in a new file of export 53.
  fs::path Export(std::vector<WORD> vtIds) {
    DWORD dwError = 99;
    EXPECT_TRUE(DBExportPolicies(&vtIds, path_, MAX_PATH, &dwError)) << dwError;
    return ExportedPath();
  }

  // The importing server: policies 0, 1 and 2 named "POLICY 5", every
  // policy table empty but the device categories and types 1 to 9 (the
  // product's own catalogue, which the file's devices refer to), group 5
  // on policy 2 with one client, MySQL reachable (filled from "rizuvu.db"
  // on its first connection).
  void BecomeImportingServer() {
    Db().close();
    PolsettTest::SetUp();
    RestoreOrMake("importing server", [this] { MakeImportingServer(); });
    UseMySql(true);
    mysql_.exec("replace into client_master (guid, GroupId, policy_status) values ('c5', 5, 0);");
  }

  void MakeImportingServer() {
    Exec("delete from policy where PolicyId > 2;");
    SetName(2, u"POLICY 5");
    DWORD dwError = 0;
    polsett::SectionCall call(DBLOG_HERE, &Db(), &dwError);
    Exec("begin;");
    for (const acpolset::TableMaker& maker : acpolset::PolicyTableCreation())
      ASSERT_TRUE(acpolset::MakeTable(call, maker));
    Exec("commit;");
    for (int n = 1; n <= 9; ++n) {
      export_test::InsertIndexedRow(Db(), "DcGlobalDevCat", n);
      export_test::InsertIndexedRow(Db(), "DcGlobalDevTypes", n);
    }
    Exec("insert into groups values (5, 0, 2, " + Quoted(EncodeWideText(u"Sales")) +
         ", 'g-5');");
  }

  void SetName(int nPolicyId, const std::u16string& wstrName) {
    Exec("update policy set PolicyName = " + Quoted(EncodeWideText(wstrName)) +
         " where PolicyId = " + std::to_string(nPolicyId) + ";");
  }
  std::u16string Name(int nPolicyId) {
    return DecodeWideText(
        Text("select PolicyName from policy where PolicyId = " + std::to_string(nPolicyId) + ";")
            .c_str());
  }
  std::string Policies() { return export_test::Dump(Db(), "select * from policy order by PolicyId;"); }
  // Every table of "rizuvu.db" with its rows.
  std::string LiveTables() {
    std::string strAll;
    for (const std::string& strTable : export_test::TableNames(Db()))
      strAll += strTable + ":\n" +
                export_test::Dump(Db(), "select * from \"" + strTable + "\" order by rowid;");
    return strAll;
  }
  // A hostile file: a copy of the exported file spoiled by an SQL edit.
  static fs::path Spoiled(const fs::path& file, const std::string& strSql) {
    const fs::path copy = file.parent_path() / "spoiled.db";
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    OnFile(copy, strSql);
    return copy;
  }
  std::string MySqlColumn(const std::string& strSql) {
    std::string strOut;
    for (const orvtest::SqlRow& row : mysql_.query(strSql)) strOut += (row[0] ? *row[0] : "<null>") + ",";
    return strOut;
  }

  orvtest::MySqlTestDatabase mysql_;
};

// Policy 3 is new there (next id 3), policy 5 matches "POLICY 5" (2): the
// stored name stays, the settings are the file's, MySQL follows. The
// server has a device of its own under id 40 and knows the file's custom
// application 3 as 50: the file's rows take the server's ids.
TEST_F(PolicyImportTest, SameVersionInsertsAndMatchesByName) {
  for (int n = 1; n <= 9; ++n)
    Exec("update AppCtrlCustomApps set ApplicationName = " + AppName(n) +
         " where ApplicationId = " + std::to_string(n) + ";");
  const fs::path file = Export({3, 5});
  const int nSettingsOf5 = Count("select count(*) from ScanSettings where PolicyId = 5;");
  BecomeImportingServer();
  export_test::InsertIndexedRow(Db(), "DcGlobalDevices", 40, {{"DevTypeId", "3"}, {"DevGuid", "'v3'"}});
  export_test::InsertIndexedRow(Db(), "AppCtrlCustomApps", 50, {{"ApplicationName", AppName(3)}});
  std::vector<WORD> vtIds = {5, 3};
  DWORD dwError = 99;
  ASSERT_TRUE(DBImportPolicies(&vtIds, Wide(file).c_str(), &dwError)) << NewLog();
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(vtIds, (std::vector<WORD>{3, 2}));
  EXPECT_EQ(Name(3), u"policy 3");
  EXPECT_EQ(Name(2), u"POLICY 5");
  EXPECT_EQ(Count("select count(*) from ScanSettings where PolicyId = 2;"), nSettingsOf5);
  EXPECT_EQ(Count("select count(*) from policy;"), 4);
  EXPECT_EQ(MySqlColumn("select PolicyId from policy order by PolicyId;"), "0,1,2,3,");
  EXPECT_EQ(MySqlColumn("select policy_status from client_master where guid = 'c5';"), "1,");
  EXPECT_EQ(export_test::FilesWithPrefix("polimp") + export_test::FilesWithPrefix("polold"), 0);
  // The server's catalogue took the file's devices after its own (1 to 9
  // are 41 to 49 there), and the file's rows follow.
  EXPECT_EQ(FileDump(file, "select DeviceId from DcGlobalDevices where DeviceName = 'v3';"),
            export_test::Dump(Db(), "select DeviceId from DcGlobalDevices where DeviceName = 'v3';"));
  EXPECT_EQ(FileDump(file, "select DeviceId from DcGlobalDevices where DeviceName = 'v3';"), "43|\n");
  EXPECT_EQ(FileDump(file, "select count(*) from AppCtrlApps where ApplicationId = 50;"), "1|\n");
  EXPECT_EQ(Count("select count(*) from AppCtrlApps where ApplicationId = 50 and PolicyId = 3;"), 1);
}

TEST_F(PolicyImportTest, RefusalsWriteNothing) {
  const fs::path file = Export({3});
  BecomeImportingServer();
  const std::string strBefore = Policies();
  struct Refusal {
    const char* pszName;
    const char* pszAlter;  // on a copy of the file
    std::vector<WORD> vtIds;
    bool bMissing;
    DWORD dwError;
  };
  const Refusal cases[] = {
      {"empty id list", "", {}, false, 1},
      {"missing file", "", {3}, true, 1},
      {"newer file", "update ORVExportDB set ORVVersion = '99.0';", {3}, false, 16},
      {"firewall exception file", "update ORVExportDB set ExportType = 2;", {3}, false, 1},
      {"no marker row", "delete from ORVExportDB;", {3}, false, 11},
      {"no marker", "drop table ORVExportDB;", {3}, false, 4},
      // Left out, the caller would take the import for done.
      {"an id the file does not hold", "", {3, 42}, false, 1},
      // Listed, it would be cut to 16 bits and named as another policy.
      {"a policy id past 16 bits beside the chosen one",
       "insert into policy select 65536, ExFlags, 'x', OldPolicyName, GUID, RpPolicyInfo, "
       "CpPolicyInfo, PolicyDescription from policy where PolicyId = 3;",
       {3}, false, 1},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.pszName);
    const fs::path copy = file.parent_path() / "refused.db";
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    if (c.bMissing) fs::remove(copy);
    if (*c.pszAlter != '\0') OnFile(copy, c.pszAlter);
    std::vector<WORD> vtIds = c.vtIds;
    DWORD dwError = 99;
    EXPECT_FALSE(DBImportPolicies(&vtIds, Wide(copy).c_str(), &dwError));
    EXPECT_EQ(dwError, c.dwError);
    EXPECT_EQ(Policies(), strBefore);
  }
  DWORD dwError = 99;
  EXPECT_FALSE(DBImportPolicies(nullptr, Wide(file).c_str(), &dwError));
  EXPECT_EQ(dwError, 1u);
  std::vector<WORD> vtIds = {3};
  EXPECT_FALSE(DBImportPolicies(&vtIds, Wide(file).c_str(), nullptr));
}

std::string NameLiteral(const std::u16string& wstrName) {
  return Quoted(EncodeWideText(wstrName));
}

// A copy of policy 3 of the file under id nId and a name of its own.
std::string CopyOfPolicy3(int nId) {
  return "insert into policy select " + std::to_string(nId) + ", ExFlags, " +
         NameLiteral(u"copy " + plat::ToU16(std::to_string(nId))) +
         ", OldPolicyName, GUID, RpPolicyInfo, CpPolicyInfo, PolicyDescription from policy where "
         "PolicyId = 3;";
}

// Hostile files, each an exported file spoiled by an SQL edit: refused
// with the code, and every table of "rizuvu.db" as it was.
TEST_F(PolicyImportTest, HostileFilesAreRefusedAndWriteNothing) {
  const fs::path file = Export({3, 5});
  BecomeImportingServer();
  const std::string strBefore = LiveTables();
  struct Case {
    const char* pszName;
    std::string strSpoil;
    DWORD dwError;
  };
  const Case cases[] = {
      {"a blob PolicyName on every row",
       "update policy set PolicyName = cast(char(0) || PolicyId as blob);", 1},
      {"two names equal letter case aside",
       "update policy set PolicyName = " + NameLiteral(u"Twin") +
           " where PolicyId = 3; update policy set PolicyName = " + NameLiteral(u"tWIN") +
           " where PolicyId = 5;",
       1},
      {"a lone surrogate in a name",
       "update policy set PolicyName = " +
           NameLiteral(std::u16string(u"A") + char16_t(0xD800) + u"B") + " where PolicyId = 3;",
       1},
      {"an empty name", "update policy set PolicyName = '' where PolicyId = 5;", 1},
      {"a firewall exception's Protocol of 100,000 bytes",
       "update FirewallException set Protocol = '" + std::string(100000, '7') + "';", 1},
      {"a settings row's integer holding a text", "update ScanSettings set ScanType = 'x' || PolicyId;", 1},
      {"a list row's integer holding 100,000 bytes",
       "update IDSIPSExclusionPort set ExclPortStart = '" + std::string(100000, 'p') + "';", 1},
      {"a device catalogue that cannot be read",
       "alter table DcGlobalDevices rename to DcOld; create table DcGlobalDevices as select "
       "DeviceId, DevTypeId from DcOld; drop table DcOld;",
       9},
      {"a custom application catalogue that cannot be read",
       "drop table AppCtrlCustomAppsSignature;", 9},
      {"custom application selections that cannot be renumbered",
       "create trigger Stuck before update on AppCtrlApps begin select raise(abort, 'stuck'); "
       "end;",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    std::vector<WORD> vtIds = {3, 5};
    DWORD dwError = 99;
    EXPECT_FALSE(DBImportPolicies(&vtIds, Wide(Spoiled(file, c.strSpoil)).c_str(), &dwError));
    EXPECT_EQ(dwError, c.dwError);
    EXPECT_TRUE(LiveTables() == strBefore);
  }
}

// A server without the custom-application catalogue exports none; its
// file imports, and the catalogue is left as it was.
TEST_F(PolicyImportTest, FileWithoutCustomApplicationsImports) {
  const fs::path file = Export({3});
  OnFile(file, "drop table AppCtrlCustomAppsSignature; drop table AppCtrlCustomApps;");
  BecomeImportingServer();
  export_test::InsertIndexedRow(Db(), "AppCtrlCustomApps", 50, {{"ApplicationName", AppName(3)}});
  const std::string strCatalogue = export_test::Dump(Db(), "select * from AppCtrlCustomApps;");
  std::vector<WORD> vtIds = {3};
  DWORD dwError = 99;
  ASSERT_TRUE(DBImportPolicies(&vtIds, Wide(file).c_str(), &dwError)) << NewLog();
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Name(3), u"policy 3");
  EXPECT_EQ(export_test::Dump(Db(), "select * from AppCtrlCustomApps;"), strCatalogue);
  EXPECT_NE(NewLog().find("AppCtrlCustomApps not exist. so no custom application to merge."),
            std::string::npos);
}

// Values of a file that the field they are read into cannot take: each
// import fails with 1 and leaves "rizuvu.db" as it was, while a text
// exactly as long as its field takes is imported whole.
TEST_F(PolicyImportTest, ValuesPastTheirFieldsAreRefused) {
  const fs::path file = Export({3, 5});
  BecomeImportingServer();
  // The server's catalogues know the file's DLP applications and file
  // types, so that the policies' selections of them are copied.
  DWORD dwMade = 0;
  for (DWORD dwTable :
       {GLOBAL_TABLE_ID_DLP_GLOBAL_APP_CAT, GLOBAL_TABLE_ID_DLP_GLOBAL_APPLICATIONS,
        GLOBAL_TABLE_ID_DLP_GLOBAL_FILE_TYPE_CAT, GLOBAL_TABLE_ID_DLP_GLOBAL_FILE_TYPES})
    ASSERT_TRUE(CreateGlobalTable(&Db(), dwTable, &dwMade));
  for (int n : {3, 5})
    for (const char* pszTable :
         {"DlpGlobalAppCat", "DlpGlobalApplications", "DlpGlobalFileTypeCat", "DlpGlobalFileTypes"})
      export_test::InsertIndexedRow(Db(), pszTable, n);
  const std::string strBefore = LiveTables();
  const std::string strPath = NameLiteral(std::u16string(259, u'p'));  // WCHAR Path[260]
  // WCHAR ApplicationName[260], stored as UTF-8: the last character takes
  // two UTF-16 units.
  const std::string strApp = std::string(257, 'a') + "\xF0\x9F\x98\x80";
  // The custom-application catalogue: WCHAR ApplicationName[50], BYTE
  // Signature[49], BYTE Version[260].
  auto customApp = [](const std::string& strSet) {
    return "update AppCtrlCustomApps set " + strSet + " where ApplicationId = 3;";
  };
  auto signature = [](const std::string& strSet) {
    return "update AppCtrlCustomAppsSignature set " + strSet + " where ApplicationId = 3;";
  };
  auto bytes = [](size_t cbBytes) {
    const std::string strBytes(cbBytes, 'S');
    return Quoted(EncodeBlobText(strBytes.data(), strBytes.size()));
  };
  const std::string strAppName = NameLiteral(std::u16string(49, u'c'));
  struct Case {
    const char* pszName;
    std::string strSpoil;
    std::string strStored;  // empty: refused; else a count of the stored value
  };
  const Case cases[] = {
      {"a firewall rule's Direction of 259 in its byte",
       "update FirewallException set Direction = 259;", ""},
      {"a negative Direction past its byte", "update FirewallException set Direction = -129;", ""},
      {"an update hour of 65536 in its WORD",
       "update UpdateSettings set UpdateStartTimeHr = 65536;", ""},
      {"a scan exclusion path one past its field",
       "update ScanExclusion set Path = " + NameLiteral(std::u16string(260, u'p')) + ";", ""},
      {"an excluded extensions text one past its char field",
       "update ScanSettings set ExtensionsToBeExcluded = '" + std::string(2000, 'e') + "';", ""},
      {"an application name one UTF-16 unit past its field",
       "update FirewallException set ApplicationName = 'a" + strApp + "';", ""},
      {"a blob of 100,000 bytes for an IP address",
       "update IDSIPSExclusionIP set IPAddressStart = randomblob(100000);", ""},
      {"an ICMP rule's status of 256 in its byte", "update FirewallICMP set \"8\" = 256;", ""},
      {"a file type selection's category past its DWORD",
       "update DlpFileTypeSettings set CategoryId = CategoryId + 4294967296;", ""},
      {"an application selection's status of 256 in its byte",
       "update DlpAppSettings set status = 256;", ""},
      // Cut to 32 bits before the dictionaries' renumbering, it would
      // select a dictionary all the same.
      {"a dictionary selection's id past its DWORD",
       "update DlpDictionarySettings set DictionaryId = DictionaryId + 4294967296;", ""},
      {"a custom application's name one past its field",
       customApp("ApplicationName = " + NameLiteral(std::u16string(50, u'c'))), ""},
      {"a custom application's process name one past its field",
       customApp("ProcessName = " + NameLiteral(std::u16string(1024, u'p'))), ""},
      {"a custom application's category past its DWORD",
       customApp("CategoryId = 4294967296"), ""},
      {"a signature one byte past its field", signature("Signature = " + bytes(50)), ""},
      {"a signature's version one byte past its field", signature("Version = " + bytes(261)),
       ""},
      {"a scan exclusion path exactly at its field",
       "update ScanExclusion set Path = " + strPath + ";",
       "select count(*) from ScanExclusion where PolicyId = 2 and Path = " + strPath + ";"},
      {"an excluded extensions text exactly at its char field",
       "update ScanSettings set ExtensionsToBeExcluded = '" + std::string(1999, 'e') + "';",
       "select count(*) from ScanSettings where PolicyId = 2 and ExtensionsToBeExcluded = '" +
           std::string(1999, 'e') + "';"},
      {"an application name exactly at its field",
       "update FirewallException set ApplicationName = '" + strApp + "';",
       "select count(*) from FirewallException where PolicyId = 2 and ApplicationName = '" +
           strApp + "';"},
      {"an ICMP rule's status exactly at its byte", "update FirewallICMP set \"8\" = 255;",
       "select count(*) from FirewallICMP where PolicyId = 2 and \"8\" = 255;"},
      {"an application selection's status exactly at its byte",
       "update DlpAppSettings set status = 255;",
       "select count(*) from DlpAppSettings where PolicyId = 2 and status = 255;"},
      {"a custom application's name exactly at its field",
       customApp("ApplicationName = " + strAppName),
       "select count(*) from AppCtrlCustomApps where ApplicationName = " + strAppName + ";"},
      // Under a name the server does not know yet: an application it
      // knows by name brings no signature.
      {"a signature and its version exactly at their fields",
       customApp("ApplicationName = " + NameLiteral(u"signed")) +
           signature("Signature = " + bytes(49) + ", Version = " + bytes(260)),
       "select count(*) from AppCtrlCustomAppsSignature where Signature = " + bytes(49) +
           " and Version = " + bytes(260) + ";"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    std::vector<WORD> vtIds = {3, 5};
    DWORD dwError = 99;
    const fs::path spoiled = Spoiled(file, c.strSpoil);
    const fs::path before = file.parent_path() / "before.db";
    fs::copy_file(spoiled, before, fs::copy_options::overwrite_existing);
    const BOOL bImported = DBImportPolicies(&vtIds, Wide(spoiled).c_str(), &dwError);
    if (!c.strStored.empty()) {
      EXPECT_TRUE(bImported) << NewLog();
      EXPECT_EQ(dwError, 0u);
      EXPECT_GT(Count(c.strStored), 0);
      ASSERT_EQ(vtIds.size(), 2u);
      EXPECT_EQ(import_check::UnexplainedDifferences(Db(), before, spoiled,
                                                     {{3, vtIds[0]}, {5, vtIds[1]}}),
                "");
      continue;
    }
    EXPECT_FALSE(bImported);
    EXPECT_EQ(dwError, 1u);
    EXPECT_TRUE(LiveTables() == strBefore);
  }
  const std::string strLog = NewLog();
  for (const char* pszLine :
       {"(FirewallException.Direction) of policy 3 of the file holds a value its field cannot "
        "take.",
        "(AppCtrlCustomApps.ApplicationName) of the file holds a value its field cannot take.",
        "(AppCtrlCustomAppsSignature.Signature) of the file holds a value its field cannot take.",
        "(DlpDictionarySettings.DictionaryId) of policy 3 of the file holds a value its field "
        "cannot take."})
    EXPECT_NE(strLog.find(pszLine), std::string::npos) << pszLine;
}

// File ids above 65535 are refused, never cut to 16 bits onto other
// policies; a file of 70,000 policies is refused before anything is
// written, and fast.
TEST_F(PolicyImportTest, PolicyIdsThatDoNotFitAreRefused) {
  const fs::path file = Export({3});
  BecomeImportingServer();
  const std::string strBefore = LiveTables();
  std::string strEight = "update ORVExportDB set ExportType = 4;";
  for (int nId = 65533; nId <= 65540; ++nId) strEight += CopyOfPolicy3(nId);
  const std::string strSeventyThousand =
      "update ORVExportDB set ExportType = 4; with recursive n(i) as (select 10 union all select "
      "i + 1 from n where i < 70009) insert into policy select i, ExFlags, PolicyName || i, "
      "OldPolicyName, GUID, RpPolicyInfo, CpPolicyInfo, PolicyDescription from n, policy where "
      "PolicyId = 3;";
  for (const std::string& strSpoil : {strEight, strSeventyThousand}) {
    const fs::path spoiled = Spoiled(file, strSpoil);
    std::vector<WORD> vtIds;
    DWORD dwError = 99;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(DBImportGroupsAndPolicies(&vtIds, Wide(spoiled).c_str(), 0, 1, &dwError));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    EXPECT_EQ(dwError, 1u);
    EXPECT_TRUE(LiveTables() == strBefore);
  }
  EXPECT_NE(NewLog().find("PolicyId of the file (65536) is not a policy id."), std::string::npos);
  // 65535 is still a policy id.
  std::vector<WORD> vtIds;
  DWORD dwError = 99;
  EXPECT_TRUE(DBImportGroupsAndPolicies(
      &vtIds, Wide(Spoiled(file, "update ORVExportDB set ExportType = 4;" + CopyOfPolicy3(65535)))
                  .c_str(),
      0, 1, &dwError))
      << NewLog();
  EXPECT_EQ(Count("select count(*) from policy where PolicyName = " +
                  NameLiteral(u"copy 65535") + ";"),
            1);
}

// The 70,000-policy file through the list and through export 54 with the
// ids a list that cut them to 16 bits handed out: both refused at once,
// before anything is written, never after minutes of writing policy by
// policy under the write lock.
TEST_F(PolicyImportTest, SeventyThousandPolicyFileIsRefusedAtOnce) {
  const fs::path file = Export({3});
  BecomeImportingServer();
  const std::string strBefore = LiveTables();
  // Policies 10 to 70,009, each a copy of policy 3 under a name of its own.
  const fs::path spoiled = Spoiled(file, "update ORVExportDB set ExportType = ExportType;");
  {
    CppSQLite3DB db;
    db.open(spoiled.c_str());
    // The statement of CopyOfPolicy3, prepared once for the 70,000 rows.
    CppSQLite3Statement copy = db.prepareStatement(
        "insert into policy select ?, ExFlags, ?, OldPolicyName, GUID, RpPolicyInfo, "
        "CpPolicyInfo, PolicyDescription from policy where PolicyId = 3;");
    db.runStatement("begin;");
    for (int nId = 10; nId <= 70009; ++nId) {
      copy.bind(1, nId);
      copy.bind(2, EncodeWideText(u"copy " + plat::ToU16(std::to_string(nId))).c_str());
      copy.runStatement();
    }
    db.runStatement("commit;");
  }
  using Clock = std::chrono::steady_clock;
  std::vector<ACPOLICY>* pvtListed = nullptr;
  DWORD dwError = 99;
  Clock::time_point start = Clock::now();
  EXPECT_FALSE(DBReadDBForPolicies(Wide(spoiled).c_str(), &pvtListed, &dwError));
  const Clock::duration listed = Clock::now() - start;
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(pvtListed, nullptr);
  if (pvtListed != nullptr) DBFreePolicyVector(pvtListed);
  std::vector<WORD> vtIds = {3};
  for (int nId = 10; nId <= 70009; ++nId) vtIds.push_back(static_cast<WORD>(nId));
  dwError = 99;
  start = Clock::now();
  EXPECT_FALSE(DBImportPolicies(&vtIds, Wide(spoiled).c_str(), &dwError));
  const Clock::duration refused = Clock::now() - start;
  EXPECT_EQ(dwError, 1u);
  // Half a second and a tenth under the sanitizers at a load of 9; the
  // writing they must not start takes minutes.
  EXPECT_LT(listed, std::chrono::seconds(30));
  EXPECT_LT(refused, std::chrono::seconds(30));
  EXPECT_TRUE(LiveTables() == strBefore);
  auto ms = [](Clock::duration elapsed) {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
  };
  RecordProperty("list_ms", ms(listed));
  RecordProperty("import_ms", ms(refused));
}

// The three policy imports of a file holding policy 3: export 54, export
// 101 on the file marked as a groups-and-policies file (policies only, no
// groups), and export 115 under the file's name.
enum class Kind { Policies, GroupsAndPolicies, Single };

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Policies: return "DBImportPolicies";
    case Kind::GroupsAndPolicies: return "DBImportGroupsAndPolicies";
    case Kind::Single: return "DBImportSinglePolicyFromCloud";
  }
  return "";
}

BOOL ImportAs(Kind kind, const fs::path& file, DWORD* pdwError) {
  std::vector<WORD> vtIds = {3};
  switch (kind) {
    case Kind::Policies: return DBImportPolicies(&vtIds, Wide(file).c_str(), pdwError);
    case Kind::GroupsAndPolicies:
      return DBImportGroupsAndPolicies(&vtIds, Wide(file).c_str(), 0, 1, pdwError);
    case Kind::Single:
      return DBImportSinglePolicyFromCloud(nullptr, nullptr, Wide(file).c_str(), pdwError);
  }
  return FALSE;
}

// Hostile files through each policy import: a value that the field its
// reader takes it into cannot hold (the DLP lists and the dictionaries,
// which the catalogue merges read whole; the policy row's flags, names and
// description; a number of a copied table outside its unsigned field; the
// rows the merges and the copy read one by one) refuses the file with 1 and
// writes nothing; a file that imports holds nothing the import stores
// otherwise than its documented conversions say.
TEST_F(PolicyImportTest, HostileFilesThroughEveryPolicyImport) {
  const fs::path file = Export({3});
  BecomeImportingServer();
  // The file-activity categories of the file's extension 3 and of the
  // custom extensions, so that the copy takes the policy's extensions.
  for (int n : {0, 3}) {
    export_test::InsertIndexedRow(Db(), "FAMCategories", n);
    export_test::InsertIndexedRow(Db(), "FAMAllExtensions", n);
  }
  // Each import writes the file's policy 3 under its name.
  auto LivePolicy3 = [this] {
    return static_cast<WORD>(
        Count("select PolicyId from policy where PolicyName = " + NameLiteral(u"policy 3") + ";"));
  };
  auto dlp = [](const char* pszTable, const std::string& strSet, const char* pszId) {
    return std::string("update ") + pszTable + " set " + strSet + " where " + pszId + " = 3;";
  };
  auto text = [](size_t cbText, char c) { return "'" + std::string(cbText, c) + "'"; };
  struct Case {
    const char* pszName;
    std::string strSpoil;
    bool bImports;
    const char* pszLine;  // logged, when given
  };
  const Case cases[] = {
      {"the file as exported", "", true, nullptr},
      {"a domain of 100,000 bytes",
       dlp("DlpGlobalDomainWhiteList", "domain_name = " + text(100000, 'd'), "domain_id"), false,
       "(DlpGlobalDomainWhiteList.domain_name) of the file holds a value its field cannot take."},
      {"a domain one byte past its field",
       dlp("DlpGlobalDomainWhiteList", "domain_name = " + text(1024, 'd'), "domain_id"), false,
       nullptr},
      {"a domain exactly at its field",
       dlp("DlpGlobalDomainWhiteList", "domain_name = " + text(1023, 'd'), "domain_id"), true,
       nullptr},
      {"a domain without a name, left out",
       dlp("DlpGlobalDomainWhiteList", "domain_name = NULL", "domain_id"), true,
       "(DlpGlobalDomainWhiteList.domain_name) is NULL; the row is left out."},
      {"a domain id past 32 bits",
       dlp("DlpGlobalDomainWhiteList", "domain_id = 4294967299", "domain_id"), false, nullptr},
      {"a custom file type of 100,000 bytes",
       dlp("DlpGlobalCustomFileTypes", "FileTypeName = " + text(100000, 'f'), "FileTypeId"), false,
       "(DlpGlobalCustomFileTypes.FileTypeName) of the file"},
      {"a share folder of 100,000 bytes",
       dlp("DlpGlobalNetShareWhiteList", "folder_path = " + text(100000, 's'), "id"), false,
       "(DlpGlobalNetShareWhiteList.folder_path) of the file"},
      {"a share's subfolder flag of 256",
       dlp("DlpGlobalNetShareWhiteList", "subfolder_flag = 256", "id"), false, nullptr},
      {"an allowed application's id of 100,000 bytes",
       dlp("DlpGlobalAppWhiteList", "ApplicationId = " + text(100000, 'a'), "LocalAppId"), false,
       "(DlpGlobalAppWhiteList.ApplicationId) of the file"},
      {"an allowed application's id exactly at its field",
       dlp("DlpGlobalAppWhiteList", "ApplicationId = " + text(259, 'a'), "LocalAppId"), true,
       nullptr},
      {"a dictionary name cut by a zero byte",
       dlp("DlpGlobalDictionary", "DictionaryName = 'dict' || char(0) || 'ionary'", "DictionaryId"),
       false, "(DlpGlobalDictionary.DictionaryName) of the file"},
      {"dictionary keywords that are a blob",
       dlp("DlpGlobalDictionary", "Keywords = x'6b6579'", "DictionaryId"), false, nullptr},
      {"a keyword count past 32 bits",
       dlp("DlpGlobalDictionary", "KeywordCount = 4294967296", "DictionaryId"), false, nullptr},
      {"dictionary keywords of 100,000 bytes, which have no width",
       dlp("DlpGlobalDictionary", "Keywords = " + text(100000, 'k'), "DictionaryId"), true,
       nullptr},
      {"an ExFlags that is a text", "update policy set ExFlags = 'abc';", false,
       "(policy.ExFlags) of the file holds a value its field cannot take."},
      {"an ExFlags past 32 bits", "update policy set ExFlags = 4294967296;", false, nullptr},
      {"a negative ExFlags", "update policy set ExFlags = -1;", false, nullptr},
      {"an ExFlags of 4294967295", "update policy set ExFlags = 4294967295;", true, nullptr},
      {"a NULL ExFlags", "update policy set ExFlags = NULL;", true, nullptr},
      {"a PolicyDescription that is a number", "update policy set PolicyDescription = 12345;",
       false, "(policy.PolicyDescription) of the file holds a value its field cannot take."},
      {"a PolicyName that is a number", "update policy set PolicyName = 42;", false, nullptr},
      {"an OldPolicyName one past its field",
       "update policy set OldPolicyName = " + NameLiteral(std::u16string(256, u'o')) + ";", false,
       nullptr},
      // The fields of the records are unsigned: a negative number would be
      // read back wrapped (-1 as 255, 65535 or 4294967295).
      {"a firewall exception's Direction of -1", "update FirewallException set Direction = -1;",
       false,
       "(FirewallException.Direction) of policy 3 of the file holds a value its field cannot "
       "take."},
      {"a firewall exception's status of -128",
       "update FirewallException set ExceptionStatus = -128;", false, nullptr},
      {"a firewall exception's PortStart of -1", "update FirewallException set PortStart = -1;",
       false, "(FirewallException.PortStart) of policy 3"},
      {"an ICMP status of -1", "update FirewallICMP set \"8\" = -1;", false,
       "(FirewallICMP.8) of policy 3"},
      {"an update hour of -1 in its WORD", "update UpdateSettings set UpdateStartTimeHr = -1;",
       false, "(UpdateSettings.UpdateStartTimeHr) of policy 3"},
      {"a scan type of -1 in its byte", "update ScanSettings set ScanType = -1;", false, nullptr},
      {"a firewall exception's Direction of 255, the top of its byte",
       "update FirewallException set Direction = 255;", true, nullptr},
      // The device catalogue is merged from its rows read into records:
      // an id cut to 16 bits would be another device.
      {"a catalogue device's id past 16 bits",
       "update DcGlobalDevices set DeviceId = 65539 where DeviceId = 3;", false,
       "(DcGlobalDevices.DeviceId) of the file holds a value its field cannot take."},
      {"a catalogue device's type of -1", "update DcGlobalDevices set DevTypeId = -1;", false,
       "(DcGlobalDevices.DevTypeId) of the file"},
      {"a catalogue device's size that is a text",
       "update DcGlobalDevices set Size = 'big' where DeviceId = 3;", false, nullptr},
      {"an update hour of 70000 in its WORD",
       "update UpdateSettings set UpdateStartTimeHr = 70000;", false,
       "(UpdateSettings.UpdateStartTimeHr) of policy 3"},
      // The device merge reads every policy's exceptions into 16-bit ids
      // and writes them back under the merged devices' ids: 70000 read as
      // 4464 would be the exception of the file's device 4464.
      {"a device exception's device id of 70000",
       "update DcGlobalDevices set DeviceId = 4464 where DeviceId = 3; update DcDevExceptions set "
       "DeviceId = 70000 where DeviceId = 3;",
       false, "(DcDevExceptions.DeviceId) of the file holds a value its field cannot take."},
      {"a device exception's policy id past 16 bits",
       "update DcDevExceptions set PolicyId = 65539 where PolicyId = 3;", false,
       "(DcDevExceptions.PolicyId) of the file"},
      {"a device exception's permissions of -1", "update DcDevExceptions set Permissions = -1;",
       false, "(DcDevExceptions.Permissions) of the file"},
      // The DLP merge reads the selections of every policy the same way.
      {"a dictionary selection's policy id past 16 bits",
       "update DlpDictionarySettings set PolicyId = 65539 where PolicyId = 3;", false,
       "(DlpDictionarySettings.PolicyId) of policy 65539 of the file holds a value its field "
       "cannot take."},
      {"a domain selection of -1, read as the domain 4294967295",
       "update DlpGlobalDomainWhiteList set domain_id = 4294967295 where domain_id = 3; update "
       "DlpDomainWhiteListSettings set domain_id = -1 where domain_id = 3;",
       false, "(DlpDomainWhiteListSettings.domain_id) of policy 3"},
      // Rows the copy reads one by one and writes again: read cut, they
      // would be written as other values.
      {"a restricted site's BlockSubdomain of 4294967297",
       "update WebSecRestrictedSites set BlockSubdomain = 4294967297;", false,
       "(WebSecRestrictedSites.BlockSubdomain) of policy 3 of the file holds a value its field "
       "cannot take."},
      {"a restricted site's URL with a zero byte",
       "update WebSecRestrictedSites set URL = 'site' || char(0) || '.example';", false,
       "(WebSecRestrictedSites.URL) of policy 3"},
      {"a restricted site's BlockSubdomain of 255, the top of its byte",
       "update WebSecRestrictedSites set BlockSubdomain = 255;", true, nullptr},
      {"a Wi-Fi SSID with a zero byte",
       "update DcAuthWiFiInfo set SSID = 'net' || char(0) || 'work';", false,
       "(DcAuthWiFiInfo.SSID) of policy 3"},
      {"an extension's drives of -1 in their byte",
       "update FAMExtensionStatus set SelectedDrives = -1;", false,
       "(FAMExtensionStatus.SelectedDrives) of policy 3"},
      {"an extension's drives of 4294967297",
       "update FAMExtensionStatus set SelectedDrives = 4294967297;", false, nullptr},
      {"an extension's drives of 255, the top of their byte",
       "update FAMExtensionStatus set SelectedDrives = 255;", true, nullptr},
      {"a custom extension's name with a zero byte",
       "update FAMAllExtensions set CategoryId = 0, ExtensionName = 'ext' || char(0) || 'x' "
       "where ExtensionId = 3;",
       false, "(FAMAllExtensions.ExtensionName) of the file holds a value its field cannot take."},
      {"application 62's status of 257, merged into 102's byte",
       "update DlpAppSettings set LocalAppId = 62, status = 257 where LocalAppId = 3;", false,
       "(DlpAppSettings.status) of policy 3"},
  };
  for (Kind kind : {Kind::Policies, Kind::GroupsAndPolicies, Kind::Single}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(KindName(kind)) + ": " + c.pszName);
      std::string strSpoil = c.strSpoil;
      if (kind == Kind::GroupsAndPolicies) strSpoil += "update ORVExportDB set ExportType = 4;";
      const fs::path spoiled =
          Spoiled(file, strSpoil.empty() ? "update policy set ExFlags = ExFlags;" : strSpoil);
      const fs::path before = file.parent_path() / "before.db";
      fs::copy_file(spoiled, before, fs::copy_options::overwrite_existing);
      const std::string strLive = LiveTables();
      NewLog();
      DWORD dwError = 99;
      const BOOL bImported = ImportAs(kind, spoiled, &dwError);
      const std::string strLog = NewLog();
      if (c.pszLine != nullptr) {
        EXPECT_NE(strLog.find(c.pszLine), std::string::npos) << c.pszLine;
      }
      if (!c.bImports) {
        // Imported after all, the check tells what was stored otherwise.
        EXPECT_FALSE(bImported) << import_check::UnexplainedDifferences(
            Db(), before, spoiled, {{3, LivePolicy3()}});
        EXPECT_EQ(dwError, 1u);
        EXPECT_TRUE(LiveTables() == strLive);
        continue;
      }
      ASSERT_TRUE(bImported) << strLog;
      EXPECT_EQ(dwError, 0u);
      EXPECT_EQ(import_check::UnexplainedDifferences(Db(), before, spoiled, {{3, LivePolicy3()}}),
                "");
    }
  }
}

// A settings table of the file that lacks a column the copy reads without
// probing fails the copy: nothing stays, in "rizuvu.db" or in the file.
TEST_F(PolicyImportTest, FailedSettingsCopyLeavesBothFilesAsTheyWere) {
  const fs::path file = Export({3});
  OnFile(file, "alter table ScanSettings rename to ScanSettingsOld;"
               "create table ScanSettings as select PolicyId from ScanSettingsOld;"
               "drop table ScanSettingsOld;");
  BecomeImportingServer();
  const std::string strBefore = Policies();
  const std::string strFileBefore = FileDump(file, "select * from DcGlobalDevices;") +
                                    FileDump(file, "select * from AppCtrlApps;");
  std::vector<WORD> vtIds = {3};
  DWORD dwError = 99;
  EXPECT_FALSE(DBImportPolicies(&vtIds, Wide(file).c_str(), &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("ImportPolicyByIdEx failed. so rollback..."), std::string::npos);
  EXPECT_EQ(Policies(), strBefore);
  EXPECT_EQ(FileDump(file, "select * from DcGlobalDevices;") +
                FileDump(file, "select * from AppCtrlApps;"),
            strFileBefore);
}

// MySQL unreachable: the import is kept and told apart from any failure;
// run again, it mirrors what it wrote and adds nothing twice.
TEST_F(PolicyImportTest, UnmirroredImportRunsAgain) {
  const fs::path file = Export({3, 5});
  BecomeImportingServer();
  UseMySql(false);
  std::vector<WORD> vtIds = {3, 5};
  DWORD dwError = 99;
  EXPECT_FALSE(DBImportPolicies(&vtIds, Wide(file).c_str(), &dwError));
  EXPECT_EQ(dwError, static_cast<DWORD>(ERR_MIRELUND_MIRROR_PENDING));
  EXPECT_EQ(vtIds, (std::vector<WORD>{3, 2}));
  const std::string strImported = Policies();
  EXPECT_EQ(Name(3), u"policy 3");

  UseMySql(true);
  vtIds = {3, 5};
  ASSERT_TRUE(DBImportPolicies(&vtIds, Wide(file).c_str(), &dwError)) << NewLog();
  EXPECT_EQ(vtIds, (std::vector<WORD>{3, 2}));
  EXPECT_EQ(Count("select count(*) from policy;"), 4);
  EXPECT_EQ(MySqlColumn("select PolicyId from policy order by PolicyId;"), "0,1,2,3,");
}

// Stored texts longer than their fields would be cut: the import fails
// with 1 and writes nothing.
TEST_F(PolicyImportTest, TextsThatDoNotFitFailTheImport) {
  struct Case {
    const char* pszColumn;
    size_t nChars;
    bool bFits;
  };
  const Case cases[] = {
      {"PolicyName", 255, true},        {"PolicyName", 256, false},
      {"OldPolicyName", 255, true},     {"OldPolicyName", 256, false},
      {"PolicyDescription", 259, true}, {"PolicyDescription", 260, false},
  };
  const fs::path file = Export({3});
  BecomeImportingServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pszColumn) + " of " + std::to_string(c.nChars));
    const fs::path copy = file.parent_path() / "long.db";
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    OnFile(copy, std::string("update policy set ") + c.pszColumn + " = " +
                     Quoted(EncodeWideText(std::u16string(c.nChars, u'n'))) +
                     " where PolicyId = 3;");
    const std::string strBefore = Policies();
    std::vector<WORD> vtIds = {3};
    DWORD dwError = 99;
    EXPECT_EQ(DBImportPolicies(&vtIds, Wide(copy).c_str(), &dwError) != FALSE, c.bFits);
    EXPECT_EQ(dwError, c.bFits ? 0u : 1u);
    if (!c.bFits) {
      EXPECT_EQ(Policies(), strBefore);
    }
  }
}

// The file's path is a value of the attach statement: an apostrophe in a
// folder name does not end it.
TEST_F(PolicyImportTest, FileBesideAnApostrophe) {
  const fs::path file = Export({3});
  const fs::path folder = file.parent_path() / "o'clock";
  fs::create_directories(folder);
  fs::rename(file, folder / "policies.db");
  BecomeImportingServer();
  std::vector<WORD> vtIds = {3};
  DWORD dwError = 99;
  EXPECT_TRUE(DBImportPolicies(&vtIds, Wide(folder / "policies.db").c_str(), &dwError)) << NewLog();
  EXPECT_EQ(vtIds, (std::vector<WORD>{3}));
}

// --- The single policy import (115).

class SinglePolicyImportTest : public PolicyImportTest {
 protected:
  BOOL Import(const fs::path& file, const WCHAR* pcwszName, const WCHAR* pcwszDescription,
              DWORD* pdwError) {
    return DBImportSinglePolicyFromCloud(pcwszName, pcwszDescription, Wide(file).c_str(), pdwError);
  }
  std::u16string Description(int nPolicyId) {
    return DecodeWideText(Text("select PolicyDescription from policy where PolicyId = " +
                                        std::to_string(nPolicyId) + ";")
                                       .c_str());
  }
};

TEST_F(SinglePolicyImportTest, OnePolicyBesidesPolicyZero) {
  struct Case {
    const char* pszName;
    std::vector<WORD> vtExported;
    int nRows;
  };
  const Case cases[] = {{"two policies", {3, 5}, 2}, {"policy 0 only", {0}, 0}};
  std::vector<fs::path> vtFiles;
  for (const Case& c : cases) vtFiles.push_back(Export(c.vtExported));
  BecomeImportingServer();
  const std::string strBefore = Policies();
  for (size_t i = 0; i < vtFiles.size(); ++i) {
    SCOPED_TRACE(cases[i].pszName);
    DWORD dwError = 99;
    EXPECT_FALSE(Import(vtFiles[i], nullptr, nullptr, &dwError));
    EXPECT_EQ(dwError, 1u);
    EXPECT_NE(NewLog().find("Policy count not proper, Row Count: " + std::to_string(cases[i].nRows)),
              std::string::npos);
    EXPECT_EQ(Policies(), strBefore);
  }
}

TEST_F(SinglePolicyImportTest, CallersNameAndDescription) {
  const fs::path file = Export({3});
  BecomeImportingServer();
  DWORD dwError = 99;
  // A new name: inserted under it, with the file's description.
  ASSERT_TRUE(Import(file, u"Cloud", u"", &dwError)) << NewLog();
  EXPECT_EQ(Name(3), u"Cloud");
  // A name of the server's, letter case aside: updated, the stored name
  // kept, the caller's description taken.
  ASSERT_TRUE(Import(file, u"policy 5", u"from the cloud", &dwError)) << NewLog();
  EXPECT_EQ(Name(2), u"POLICY 5");
  EXPECT_EQ(Description(2), u"from the cloud");
  EXPECT_EQ(Count("select count(*) from policy;"), 4);
  EXPECT_EQ(MySqlColumn("select PolicyId from policy order by PolicyId;"), "0,1,2,3,");
  // No name given: the file's.
  ASSERT_TRUE(Import(file, nullptr, nullptr, &dwError)) << NewLog();
  EXPECT_EQ(Name(4), u"policy 3");
  // Given texts longer than their fields are refused.
  const std::u16string wstrLong(256, u'x');
  EXPECT_FALSE(Import(file, wstrLong.c_str(), nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(Import(file, nullptr, std::u16string(260, u'x').c_str(), &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Count("select count(*) from policy;"), 5);
}

// The single import's hostile files and names: refused with 1, nothing
// written.
TEST_F(SinglePolicyImportTest, HostileFilesAndNamesAreRefused) {
  const fs::path file = Export({3});
  BecomeImportingServer();
  const std::u16string wstrSurrogate = std::u16string(u"A") + char16_t(0xDC00);
  struct Case {
    const char* pszName;
    std::string strSpoil;
    const WCHAR* pcwszName;
  };
  const Case cases[] = {
      {"a PolicyId above 65535", "update policy set PolicyId = 65539 where PolicyId = 3;", nullptr},
      {"a blob PolicyName",
       "update policy set PolicyName = cast(char(0) || 'x' as blob) where PolicyId = 3;", nullptr},
      {"a lone surrogate in the file's name",
       "update policy set PolicyName = " + NameLiteral(wstrSurrogate) + " where PolicyId = 3;",
       nullptr},
      {"a lone surrogate in the caller's name", "update policy set ExFlags = ExFlags where 0;",
       wstrSurrogate.c_str()},
      {"a Protocol of 100,000 bytes",
       "update FirewallException set Protocol = '" + std::string(100000, '7') + "';", u"Cloud"},
  };
  const std::string strBefore = LiveTables();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    DWORD dwError = 99;
    EXPECT_FALSE(Import(Spoiled(file, c.strSpoil), c.pcwszName, nullptr, &dwError));
    EXPECT_EQ(dwError, 1u);
    EXPECT_TRUE(LiveTables() == strBefore);
  }
}

TEST_F(SinglePolicyImportTest, UnreachableMySqlKeepsThePolicy) {
  const fs::path file = Export({3});
  BecomeImportingServer();
  UseMySql(false);
  DWORD dwError = 99;
  EXPECT_FALSE(Import(file, nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Name(3), u"policy 3");
}


// --- Files of older releases (54): converted on working copies.

class OlderFileImportTest : public PolicyImportTest {
 protected:
  // The importing server with policy 0's settings, where the converted
  // tables take the values of the columns older files lack.
  void BecomeImportingServerWithDefaults() {
    BecomeImportingServer();
    export_test::InsertSettingsRows(Db(), 0, 0);
  }
  static int WorkingCopies() {
    return export_test::FilesWithPrefix("polimp") + export_test::FilesWithPrefix("polold");
  }
};

// Older files converted on working copies, each imported into the same
// server (the later ones update the policy the first inserted): a "5.2"
// or "5.0" file's application control comes in the current ids; narrow
// names are read as names; a "5.0" file has no version column at all. The caller's file is left as it was.
TEST_F(OlderFileImportTest, ConvertedThenImported) {
  struct Case {
    const char* pszName;
    const char* pszProfile;
    bool bNarrowNames;
  };
  const Case cases[] = {{"6.4", "6.4", false}, {"5.2", "5.2", false},
                        {"5.2 with narrow names", "5.2", true}, {"5.0", "5.0", true}};
  std::vector<fs::path> vtFiles;
  for (const Case& c : cases) {
    const fs::path file = Export({3});
    const fs::path older = file.parent_path() / (std::string("older-") + c.pszName + ".db");
    fs::rename(file, older);
    orvtest::OlderLayout layout = orvtest::OlderProfile(c.pszProfile);
    layout.bNarrowNames = c.bNarrowNames;
    orvtest::RewriteAsOlder(older, layout);
    vtFiles.push_back(older);
  }
  BecomeImportingServerWithDefaults();
  for (size_t i = 0; i < vtFiles.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.pszName);
    const std::string strFileBefore = FileDump(vtFiles[i], "select * from AppCtrlApps;");
    std::vector<WORD> vtIds = {3};
    DWORD dwError = 99;
    ASSERT_TRUE(DBImportPolicies(&vtIds, Wide(vtFiles[i]).c_str(), &dwError)) << NewLog();
    EXPECT_EQ(vtIds, (std::vector<WORD>{3}));
    EXPECT_EQ(Name(3), u"policy 3");
    EXPECT_EQ(Count("select count(*) from policy;"), 4);
    EXPECT_NE(NewLog().find("Importing lower to higher version."), std::string::npos);
    EXPECT_EQ(WorkingCopies(), 0);
    EXPECT_EQ(FileDump(vtFiles[i], "select * from AppCtrlApps;"), strFileBefore);
    if (std::string(c.pszProfile) != "6.4") {
      // Old application 2 is 5 and 637 is 1250; 636 is gone; the
      // user-added application follows the server's catalogue.
      const std::string strCustom =
          Text("select ApplicationId from AppCtrlCustomApps where ApplicationName = " +
               Quoted(EncodeWideText(u"Custom tool")) + ";");
      EXPECT_EQ(export_test::Dump(Db(), "select ApplicationId from AppCtrlApps where PolicyId = 3 "
                                        "and ApplicationId != " + strCustom +
                                        " order by ApplicationId;"),
                "5|\n1250|\n");
      EXPECT_EQ(Count("select count(*) from AppCtrlApps where PolicyId = 3;"), 3);
    }
  }
}

// Hostile older files: the conversion reads some rows one by one into
// values it writes back (the application control of files before "5.3",
// release 5.0's scan exclusions and narrow names), where a value cut or
// wrapped on the way (a text up to a zero byte, a number to its field)
// would pass every later check as another value. Such a file is refused
// with 1, as a file of today's layout holding the same value is, and
// nothing is written; so is a text past its field.
TEST_F(OlderFileImportTest, HostileOlderFilesAreRefused) {
  std::map<std::string, fs::path> files;
  for (const char* pszProfile : {"5.2", "5.0"}) {
    const fs::path file = Export({3});
    const fs::path older = file.parent_path() / (std::string("hostile-") + pszProfile + ".db");
    fs::rename(file, older);
    orvtest::OlderLayout layout = orvtest::OlderProfile(pszProfile);
    layout.bNarrowNames = std::string(pszProfile) == "5.0";
    orvtest::RewriteAsOlder(older, layout);
    files[pszProfile] = older;
  }
  BecomeImportingServerWithDefaults();
  const std::string strBefore = LiveTables();
  struct Case {
    const char* pszProfile;
    const char* pszName;
    std::string strSpoil;
    const char* pszLine;  // logged, when given
  };
  const Case cases[] = {
      {"5.2", "an application selection's status of 4294967297, read as 1",
       "update AppCtrlApps set AccessStatus = 4294967297;",
       "(AppCtrlApps.AccessStatus) of the file holds a value its field cannot take."},
      {"5.2", "a category selection's policy id of 4294967299, read as policy 3",
       "update AppCtrlCategory set PolicyId = 4294967299 where PolicyId = 3;",
       "(AppCtrlCategory.PolicyId) of the file"},
      {"5.2", "a custom application's id of -1, written as 4294967295",
       "update AppCtrlCustomApps set ApplicationId = -1;",
       "(AppCtrlCustomApps.ApplicationId) of the file"},
      {"5.2", "a custom application's name with a zero byte",
       "update AppCtrlCustomApps set ApplicationName = ApplicationName || char(0) || 'x';",
       "(AppCtrlCustomApps.ApplicationName) of the file"},
      {"5.2", "a custom application's name one past its field",
       "update AppCtrlCustomApps set ApplicationName = " +
           NameLiteral(std::u16string(50, u'c')) + ";",
       "(AppCtrlCustomApps.ApplicationName) of the file"},
      {"5.0", "a scan exclusion's IncludeSubFolder of 257, read as 1",
       "update ScanExclusion set IncludeSubFolder = 257;",
       "(ScanExclusion.IncludeSubFolder) of the file holds a value its field cannot take."},
      {"5.0", "a scan exclusion's policy id of 65539, read as policy 3",
       "update ScanExclusion set PolicyId = 65539 where PolicyId = 3;",
       "(ScanExclusion.PolicyId) of the file"},
      {"5.0", "a narrow policy name with a zero byte",
       "update policy set PolicyName = PolicyName || char(0) || 'x';",
       "(policy.PolicyName) of the file holds a value its field cannot take."},
      {"5.0", "a narrow policy name one past its field",
       "update policy set PolicyName = '" + std::string(256, 'n') + "';", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pszProfile) + ": " + c.pszName);
    const fs::path spoiled = Spoiled(files[c.pszProfile], c.strSpoil);
    NewLog();
    std::vector<WORD> vtIds = {3};
    DWORD dwError = 99;
    EXPECT_FALSE(DBImportPolicies(&vtIds, Wide(spoiled).c_str(), &dwError));
    EXPECT_EQ(dwError, 1u);
    if (c.pszLine != nullptr) {
      EXPECT_NE(NewLog().find(c.pszLine), std::string::npos) << c.pszLine;
    }
    EXPECT_TRUE(LiveTables() == strBefore);
    EXPECT_EQ(WorkingCopies(), 0);
  }
}

// No working copy stays when the conversion fails or the copies cannot be
// made; nothing is written either way.
TEST_F(OlderFileImportTest, FailuresLeaveNoWorkingCopy) {
  const fs::path file = Export({3});
  orvtest::RewriteAsOlder(file, orvtest::OlderProfile("5.2"));
  OnFile(file, "drop table WebSecSettings;");
  BecomeImportingServerWithDefaults();
  const std::string strBefore = Policies();
  std::vector<WORD> vtIds = {3};
  DWORD dwError = 99;
  EXPECT_FALSE(DBImportPolicies(&vtIds, Wide(file).c_str(), &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("ConvertDBForPolicies() failed."), std::string::npos);
  EXPECT_EQ(WorkingCopies(), 0);
  EXPECT_EQ(Policies(), strBefore);

  // The temp folder cannot take the copies.
  const fs::path temp = catalogue_test::TempFolder();
  const fs::path older = temp.parent_path() / "older.db";
  fs::rename(file, older);
  fs::remove_all(temp);
  std::ofstream(temp) << "not a folder";
  vtIds = {3};
  EXPECT_FALSE(DBImportPolicies(&vtIds, Wide(older).c_str(), &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Policies(), strBefore);
  fs::remove(temp);
  catalogue_test::TempFolder();
  EXPECT_EQ(WorkingCopies(), 0);
}

// --- The groups-and-policies import (101).

class GroupsImportTest : public PolicyImportTest {
 protected:
  // The exporting server's tree: Sales (policy 3) with East (policy 5)
  // under it, Other (policy 3), and Child under the default group.
  void AddExportedGroups() {
    AddGroup(10, 0, 3, u"Sales", "g-10");
    AddGroup(11, 10, 5, u"East", "g-11");
    AddGroup(12, 0, 3, u"Other", "g-12");
    AddGroup(13, 1, 5, u"Child", "g-13");
  }
  fs::path ExportGroups(DWORD dwMode) {
    DWORD dwError = 99;
    EXPECT_TRUE(DBExportGroupsAndPolicies(path_, MAX_PATH, dwMode, &dwError, 1)) << dwError;
    return ExportedPath();
  }
  void AddGroup(int nId, int nParent, int nPolicy, const std::u16string& wstrName,
                const std::string& strGuid) {
    Exec("insert into groups values (" + std::to_string(nId) + ", " + std::to_string(nParent) +
         ", " + std::to_string(nPolicy) + ", " + Quoted(EncodeWideText(wstrName)) + ", " +
         Quoted(strGuid) + ");");
  }
  BOOL Import(const fs::path& file, DWORD dwMode, BYTE bAllowOlder, std::vector<WORD>* pvtIds,
              DWORD* pdwError) {
    return DBImportGroupsAndPolicies(pvtIds, Wide(file).c_str(), dwMode, bAllowOlder, pdwError);
  }
  // "name:parent:policy" of every group, by id.
  std::string Groups() {
    std::string strOut;
    CppSQLite3Table rows = Db().loadTable("select * from groups order by GroupId;");
    for (int i = 0; i < rows.numRows(); ++i) {
      rows.setRow(i);
      strOut += plat::ToUtf8(DecodeWideText(rows.getStringField("GroupName"))) + ":" +
                rows.getStringField("ParentGrpId") + ":" + rows.getStringField("PolicyId") + ",";
    }
    return strOut;
  }
  std::string MySqlGroups() {
    return MySqlColumn("select concat(GroupId, ':', ParentGrpId, ':', PolicyId) from groups "
                       "where GroupId > 1 order by GroupId;");
  }
};

// GUID file, mode 1: the server's "Mine" has Other's GUID (letter case
// aside) and only moves to the imported policy; Sales is new, and Sales
// and sales_1 are taken on its level; the default group's Child is not
// imported.
TEST_F(GroupsImportTest, GuidFileMergesByGuid) {
  AddExportedGroups();
  const fs::path file = ExportGroups(1);
  BecomeImportingServer();
  AddGroup(6, 0, 1, u"sales_1", "g-6");
  AddGroup(7, 5, 1, u"Mine", "G-12");
  std::vector<WORD> vtIds;
  DWORD dwError = 99;
  ASSERT_TRUE(Import(file, 1, 0, &vtIds, &dwError)) << NewLog();
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Name(3), u"policy 3");
  EXPECT_EQ(Groups(),
            "Root::1,Default:0:1,Sales:0:2,sales_1:0:1,Mine:5:3,Sales_2:0:3,East:8:2,");
  EXPECT_EQ(MySqlGroups(), "5:0:2,6:0:1,7:5:3,8:0:3,9:8:2,");
}


// A group tree whose ids do not fit their 16-bit fields, or whose GUID
// does not fit the group record's, is refused with 1 before anything is
// written: read cut, group 65546 would be group 10 (East's parent), a GUID
// up to its zero byte another GUID.
TEST_F(GroupsImportTest, GroupTreesPastTheirFieldsAreRefused) {
  AddExportedGroups();
  const fs::path file = ExportGroups(1);
  BecomeImportingServer();
  const std::string strBefore = LiveTables();
  struct Case {
    const char* pszName;
    std::string strSpoil;
    const char* pszColumn;
  };
  const Case cases[] = {
      {"a group id past 16 bits", "update groups set GroupId = 65546 where GroupId = 10;",
       "GroupId"},
      {"a parent id past 16 bits", "update groups set ParentGrpId = 65546 where GroupId = 11;",
       "ParentGrpId"},
      {"a group's policy id past 16 bits", "update groups set PolicyId = 65539 where GroupId = 10;",
       "PolicyId"},
      {"a GUID one past its field",
       "update groups set GroupGUID = '" + std::string(40, 'g') + "' where GroupId = 10;",
       "GroupGUID"},
      {"a GUID with a zero byte",
       "update groups set GroupGUID = 'g-10' || char(0) || 'x' where GroupId = 10;", "GroupGUID"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    NewLog();
    std::vector<WORD> vtIds;
    DWORD dwError = 99;
    EXPECT_FALSE(Import(Spoiled(file, c.strSpoil), 1, 0, &vtIds, &dwError));
    EXPECT_EQ(dwError, 1u);
    const std::string strLine = std::string("(groups.") + c.pszColumn +
                                ") of the file holds a value its field cannot take.";
    EXPECT_NE(NewLog().find(strLine), std::string::npos) << strLine;
    EXPECT_TRUE(LiveTables() == strBefore);
  }
}

// Mode 2 brings every policy and the groups; any other mode the policies
// alone, mirroring no group; an older file is refused unless allowed.
TEST_F(GroupsImportTest, ModesAndOlderFiles) {
  AddExportedGroups();
  const fs::path file = ExportGroups(2);
  const fs::path older = file.parent_path() / "older-groups.db";
  fs::copy_file(file, older);
  OnFile(older, "update ORVExportDB set ORVVersion = '6.4';");
  BecomeImportingServer();
  const std::string strGroupsBefore = Groups();
  const std::string strPoliciesBefore = Policies();
  std::vector<WORD> vtIds;
  DWORD dwError = 99;
  EXPECT_FALSE(Import(older, 2, 0, &vtIds, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("ORV version check:: file is not from latest ORV. so returning..."),
            std::string::npos);
  EXPECT_EQ(Policies(), strPoliciesBefore);

  ASSERT_TRUE(Import(file, 3, 0, &vtIds, &dwError)) << NewLog();
  EXPECT_EQ(Groups(), strGroupsBefore);
  EXPECT_EQ(MySqlGroups(), "5:0:2,");
  EXPECT_EQ(Name(3), u"policy 2");  // the file's order: policy 1 matched, 2 new
  const size_t nPolicies = vtIds.size();
  EXPECT_GE(nPolicies, 8u);  // policies 1 to 9 of the exporting server, 5 matched

  ASSERT_TRUE(Import(file, 2, 0, &vtIds, &dwError)) << NewLog();
  EXPECT_EQ(vtIds.size(), nPolicies);
  EXPECT_NE(Groups(), strGroupsBefore);
  EXPECT_EQ(Count("select count(*) from groups;"), 6);  // Sales_1 and East added
}

// MySQL unreachable: policies and groups stay imported, told apart from a
// failure; run again, the GUIDs match and nothing is added twice.
TEST_F(GroupsImportTest, UnmirroredImportRunsAgain) {
  AddExportedGroups();
  const fs::path file = ExportGroups(1);
  BecomeImportingServer();
  UseMySql(false);
  std::vector<WORD> vtIds;
  DWORD dwError = 99;
  EXPECT_FALSE(Import(file, 1, 0, &vtIds, &dwError));
  EXPECT_EQ(dwError, static_cast<DWORD>(ERR_MIRELUND_MIRROR_PENDING));
  EXPECT_FALSE(vtIds.empty());
  const std::string strImported = Groups();
  UseMySql(true);
  ASSERT_TRUE(Import(file, 1, 0, &vtIds, &dwError)) << NewLog();
  EXPECT_EQ(Groups(), strImported);
  EXPECT_EQ(MySqlGroups(), "5:0:2,6:0:3,7:0:3,8:6:2,");
}

// A file without GroupGUID: Sales matches the server's top-level Sales,
// which moves to the imported policy; East comes under it.
TEST_F(GroupsImportTest, NameChainFileMatchesByNames) {
  AddExportedGroups();
  const fs::path file = ExportGroups(1);
  OnFile(file, "create table g as select GroupId, ParentGrpId, PolicyId, GroupName from groups;"
               "drop table groups; alter table g rename to groups;");
  BecomeImportingServer();
  std::vector<WORD> vtIds;
  DWORD dwError = 99;
  ASSERT_TRUE(Import(file, 1, 0, &vtIds, &dwError)) << NewLog();
  const std::string strGroups = Groups();
  EXPECT_NE(strGroups.find("Sales:0:3,"), std::string::npos) << strGroups;
  EXPECT_NE(strGroups.find("East:5:2,"), std::string::npos) << strGroups;
}

// --- A FIFO put over the file while an import reads it.

// One import of a file by path, and what a successful one leaves.
struct FifoImport {
  const char* pszName;
  std::function<BOOL(const fs::path&, DWORD*)> import;
};

const FifoImport kFifoImports[] = {
    {"policies", [](const fs::path& file, DWORD* pdwError) {
       std::vector<WORD> vtIds = {3, 5};
       return DBImportPolicies(&vtIds, Wide(file).c_str(), pdwError);
     }},
    {"groups", [](const fs::path& file, DWORD* pdwError) {
       std::vector<WORD> vtIds;
       return DBImportGroupsAndPolicies(&vtIds, Wide(file).c_str(), 1, 0, pdwError);
     }},
};

class FifoSwapImportTest : public GroupsImportTest {
 protected:
  // The file of each import, exported by this server before it becomes
  // the importing one.
  std::vector<fs::path> ExportFiles() {
    AddExportedGroups();
    std::vector<fs::path> vtFiles;
    vtFiles.push_back(Export({3, 5}));
    vtFiles.push_back(ExportGroups(1));
    BecomeImportingServer();
    return vtFiles;
  }
  std::string Written() { return Policies() + Groups(); }
};

// A FIFO put over the path right after the import looked at the file
// never blocks it: what SQLite then opens there is not the file looked at,
// so the import is refused with 1 and writes nothing.
TEST_F(FifoSwapImportTest, FifoPutOverThePathAfterTheCheckIsRefusedWithoutWaiting) {
  const std::vector<fs::path> vtFiles = ExportFiles();
  const fs::path folder = vtFiles[0].parent_path();
  const fs::path fifo = folder / "swap.fifo";
  ASSERT_TRUE(orvtest::MakeFifo(fifo));
  for (size_t i = 0; i < vtFiles.size(); ++i) {
    const FifoImport& c = kFifoImports[i];
    SCOPED_TRACE(c.pszName);
    const fs::path path = folder / "swapped.db";
    fs::remove(path);  // the FIFO of the case before
    fs::copy_file(vtFiles[i], path);
    const std::string strBefore = Written();
    DWORD dwError = 99;
    BOOL bDone = TRUE;
    {
      orvtest::ScopedSwapAfterLook swap(path, fifo);
      EXPECT_TRUE(orvtest::ReturnsWithin(std::chrono::seconds(20),
                                         [&] { bDone = c.import(path, &dwError); }, fifo))
          << "the import opened the FIFO put over its file and waits for a writer";
      EXPECT_TRUE(swap.Swapped());
    }
    EXPECT_FALSE(bDone);
    EXPECT_EQ(dwError, 1u) << NewLog();
    EXPECT_EQ(Written(), strBefore);
  }
}

// A FIFO and the file put over the path in turn, over and over, while the
// imports run: each returns in time, imported or refused, and a refusal
// writes nothing.
TEST_F(FifoSwapImportTest, FifoAndFileTakingTurnsNeverBlockAnImport) {
  const std::vector<fs::path> vtFiles = ExportFiles();
  const fs::path folder = vtFiles[0].parent_path();
  const fs::path fifo = folder / "turns.fifo";
  ASSERT_TRUE(orvtest::MakeFifo(fifo));
  constexpr int kTries = 25;
  for (size_t i = 0; i < vtFiles.size(); ++i) {
    const FifoImport& c = kFifoImports[i];
    SCOPED_TRACE(c.pszName);
    const fs::path path = folder / "turns.db";
    int nImported = 0;
    {
      orvtest::PathSwapper swapper(path, vtFiles[i], fifo);
      for (int nTry = 0; nTry < kTries; ++nTry) {
        const std::string strBefore = Written();
        DWORD dwError = 99;
        BOOL bDone = FALSE;
        ASSERT_TRUE(orvtest::ReturnsWithin(std::chrono::seconds(20),
                                           [&] { bDone = c.import(path, &dwError); }, fifo))
            << "try " << nTry << ": the import opened the FIFO and waits for a writer";
        if (bDone) {
          EXPECT_EQ(dwError, 0u);
          ++nImported;
        } else {
          EXPECT_EQ(dwError, 1u) << NewLog();
          EXPECT_EQ(Written(), strBefore);
        }
      }
      EXPECT_GT(swapper.FifoSwaps(), 0);
    }
    std::printf("%s: %d of %d imported\n", c.pszName, nImported, kTries);
  }
}

}  // namespace
