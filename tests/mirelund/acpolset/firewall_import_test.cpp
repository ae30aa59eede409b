// The firewall exception imports on export files of export 80: the firewall
// step of a policy import (the file attached to "rizuvu.db" as the imports
// attach it) and export 81, the file merged into a list for the caller.
// Older files are the same files rebuilt without today's columns.
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "catalogue_test_util.h"
#include "export_test_util.h"
#include "grppol/schema.h"
#include "import_check.h"
#include "import_session.h"
#include "installation_env.h"
#include "polimport/fwimport.h"
#include "older_export.h"
#include "polsett/frame/blob_text.h"
#include "polsett/firewall/firewall.h"
#include "polsett/polsett.h"

namespace {

namespace fs = std::filesystem;
using catalogue_test::Encoded;
using export_test::ExportFile;
using export_test::Quoted;
using mirelund_test::ServerEnvironment;

constexpr char kDorwin[] = "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n3167 In\n3168 Out\n";

// A list handed out by export 81, given back with FreePointerEx type 4.
struct ListRelease {
  void operator()(std::vector<FIREWALL_EXCEPTION>* p) const { FreePointerEx(p, 4); }
};
using HandedList = std::unique_ptr<std::vector<FIREWALL_EXCEPTION>, ListRelease>;

std::vector<std::u16string> Names(const std::vector<FIREWALL_EXCEPTION>& vtRules) {
  std::vector<std::u16string> vtNames;
  for (const FIREWALL_EXCEPTION& rule : vtRules)
    vtNames.push_back(WideFieldText(rule.ExceptionName));
  return vtNames;
}

class FirewallImportTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    orvtest::WriteText(ServerEnvironment::Root() / "dorwin.dll", kDorwin);
    DWORD dwError = 0;
    for (DWORD dwId : {POLSETT_TABLE_ID_FIREWALL_SETTINGS, POLSETT_TABLE_ID_FIREWALL_EXCEPTION,
                       POLSETT_TABLE_ID_FIREWALL_ICMP})
      ASSERT_TRUE(CreatePolicySettingTable(&Db(), dwId, &dwError));
    for (DWORD dwId : {GLOBAL_TABLE_ID_DEFAULT_FIREWALL_EXCEPTION,
                       GLOBAL_TABLE_ID_DEFAULT_FIREWALL_ICMP,
                       GLOBAL_TABLE_ID_FIREWALL_EXCEPTION_MAPPING_WITH_OLD})
      ASSERT_TRUE(CreateGlobalTable(&Db(), dwId, &dwError));
    for (int n : {4, 5, 8}) export_test::InsertIndexedRow(Db(), "FirewallSettings", n);
    // The server's defaults: DNS, and Ping with its ICMP row.
    AddRule("FirewallDefaultException", 1, u"DNS", 53, 6, {{"fw_guid", "'{dns}'"}});
    AddRule("FirewallDefaultException", 2, u"Ping", 0, 1, {{"fw_guid", "'{ping}'"}});
    AddIcmp("FirewallDefaultICMP", u"Ping", -1, 1);
    Exec("insert into FirewallExceptionMappingwithOld (old_exception, fw_guid, Direction) "
         "values ('Old DNS', '{DNS}', 1);");
    // Policy 5, the one exported: Beta, an ICMP rule Echo, and Delta.
    AddRule("FirewallException", 3, u"beta", 2, 6, {{"PolicyId", "5"}});
    AddRule("FirewallException", 4, u"Echo", 0, 1, {{"PolicyId", "5"}, {"Direction", "3"}});
    AddIcmp("FirewallICMP", u"Echo", 5, 1);
    AddRule("FirewallException", 5, u"Delta", 4, 6, {{"PolicyId", "5"}});
    // Policy 4, the one imported into: Alpha and Beta.
    AddRule("FirewallException", 6, u"Alpha", 1, 6, {{"PolicyId", "4"}});
    AddRule("FirewallException", 7, u"Beta", 1, 6, {{"PolicyId", "4"}});
  }

  void AddRule(const char* pszTable, int n, const std::u16string& wstrName, int nPort,
               int nProtocol, export_test::Overrides overrides) {
    overrides["ExceptionName"] = Quoted(Encoded(wstrName));
    overrides["Protocol"] = std::to_string(nProtocol);
    overrides["PortStart"] = std::to_string(nPort);
    overrides["Direction"] = overrides.count("Direction") ? overrides["Direction"] : "1";
    overrides["DefaultException"] =
        std::string(pszTable) == "FirewallDefaultException" ? "1" : "0";
    export_test::InsertIndexedRow(Db(), pszTable, n, overrides);
  }

  // Every ICMP type with the status nStatus (a default row has no PolicyId).
  void AddIcmp(const char* pszTable, const std::u16string& wstrName, int nPolicyId, int nStatus) {
    export_test::Overrides overrides = {{"ExceptionName", Quoted(Encoded(wstrName))}};
    if (nPolicyId >= 0) overrides["PolicyId"] = std::to_string(nPolicyId);
    for (const char* pszType : {"0", "3", "4", "5", "6", "8", "9", "10", "11", "12", "13", "14",
                                "15", "16", "17", "18", "30", "31", "32", "33", "34", "35", "36",
                                "37", "38", "39", "40"})
      overrides[pszType] = std::to_string(nStatus);
    export_test::InsertIndexedRow(Db(), pszTable, nStatus, overrides);
  }

  // Policy 5's three rules in an export file (export 80).
  fs::path Export() {
    std::vector<FIREWALL_EXCEPTION> vtWanted(3);
    catalogue_test::SetWide(vtWanted[0].ExceptionName, u"beta");
    catalogue_test::SetWide(vtWanted[1].ExceptionName, u"Echo");
    catalogue_test::SetWide(vtWanted[2].ExceptionName, u"Delta");
    DWORD dwError = 99;
    EXPECT_TRUE(DBExportFirewallExceptions(5, &vtWanted, path_, MAX_PATH, &dwError));
    return ExportedPath();
  }

  // The file rebuilt as an older release wrote it: FirewallException
  // without the GUID, remote and application columns, at that version.
  static void MakeOlder(const fs::path& file, const char* pszVersion) {
    orvtest::OlderLayout layout;
    layout.strVersion = pszVersion;
    layout.columnsMissing["FirewallException"] =
        orvtest::OlderProfile("6.4").columnsMissing["FirewallException"];
    orvtest::RewriteAsOlder(file, layout);
  }

  static void Run(const fs::path& file, const std::string& strSql) {
    CppSQLite3DB db;
    db.open(file.c_str());
    db.runStatement(strSql.c_str());
  }

  // The firewall step as a policy import runs it: the file attached as
  // "ImportedDB", one transaction, a connection on the file of its own.
  BOOL ImportStep(const fs::path& file, BYTE bOldLayout, DWORD* pdwError) {
    polsett_test::ImportSession session;
    session.Begin(file);
    const BOOL bDone = ImportFirewallExceptions(&session.source, "ImportedDB", &session.rizuvu,
                                                5, 8, bOldLayout, u"In", u"Out", pdwError);
    session.End(bDone != FALSE);
    return bDone;
  }

  // Policy 8's rules as "name|port|application type|application name".
  std::string Policy8() {
    std::string strRows;
    CppSQLite3Table rows = Db().loadTable(
        "select ExceptionName, PortStart, ApplicationType, ApplicationName from "
        "FirewallException where PolicyId=8 order by rowid;");
    for (int i = 0; i < rows.numRows(); ++i) {
      rows.setRow(i);
      std::string strName;
      for (char16_t ch : DecodeWideText(rows.fieldText(0)))
        strName += static_cast<char>(ch);
      strRows += strName + "|" + rows.fieldText(1) + "|" + rows.fieldText(2) + "|" +
                 rows.fieldText(3) + "\n";
    }
    return strRows;
  }

  // Policy 8's ICMP rows as "name:status of type 8".
  std::string Icmp8() {
    std::string strRows;
    CppSQLite3Table rows = Db().loadTable(
        "select ExceptionName, \"8\" from FirewallICMP where PolicyId=8 order by rowid;");
    for (int i = 0; i < rows.numRows(); ++i) {
      rows.setRow(i);
      std::string strName;
      for (char16_t ch : DecodeWideText(rows.fieldText(0)))
        strName += static_cast<char>(ch);
      strRows += strName + ":" + rows.fieldText(1) + "\n";
    }
    return strRows;
  }

  void SeedPolicy8() {
    AddRule("FirewallException", 8, u"Stale", 9, 1, {{"PolicyId", "8"}});
    AddIcmp("FirewallICMP", u"Stale", 8, 7);
  }
};

TEST_F(FirewallImportTest, CurrentLayoutCopiedUnderTheNewId) {
  const fs::path file = Export();
  SeedPolicy8();
  DWORD dwError = 99;
  ASSERT_TRUE(ImportStep(file, 0, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Policy8(), "beta|2|3|v3\nEcho|0|4|v4\nDelta|4|5|v5\n");
  EXPECT_EQ(Icmp8(), "Echo:1\n");
}

TEST_F(FirewallImportTest, FileWithoutApplicationColumns) {
  const fs::path file = Export();
  Run(file, "alter table FirewallException drop column ApplicationName;");
  Run(file, "alter table FirewallException drop column ApplicationType;");
  DWORD dwError = 99;
  ASSERT_TRUE(ImportStep(file, 0, &dwError));
  EXPECT_EQ(Policy8(), "beta|2|1|\nEcho|0|1|\nDelta|4|1|\n");
}

// A file whose ICMP table lacks a type fails rather than storing the
// type's number as its status.
TEST_F(FirewallImportTest, IcmpTableLackingATypeFails) {
  const fs::path file = Export();
  Run(file, "alter table FirewallICMP drop column \"8\";");
  SeedPolicy8();
  DWORD dwError = 0;
  EXPECT_FALSE(ImportStep(file, 0, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(Icmp8(), "Stale:7\n");
  EXPECT_NE(NewLog().find("Query: insert into main.FirewallICMP"), std::string::npos);
}

// The target's ICMP rows go with its rules, also when the file has none.
TEST_F(FirewallImportTest, FileWithoutRulesClearsBothTables) {
  for (const char* pszEmptying :
       {"delete from FirewallException;", "drop table FirewallException;"}) {
    SCOPED_TRACE(pszEmptying);
    const fs::path file = Export();
    Run(file, pszEmptying);
    SeedPolicy8();
    DWORD dwError = 99;
    ASSERT_TRUE(ImportStep(file, 0, &dwError));
    EXPECT_EQ(Policy8(), "");
    EXPECT_EQ(Icmp8(), "");
  }
}

// An older file: its default mapped once, its IN-OUT ICMP rule split in two
// that both keep the ICMP row, and the default nothing was mapped to added
// with its own ICMP row.
TEST_F(FirewallImportTest, OlderLayoutConvertedRowByRow) {
  const fs::path file = Export();
  MakeOlder(file, "6.0");
  Run(file, "update FirewallException set DefaultException = 1, ExceptionName = " +
                Quoted(Encoded(u" Old DNS ")) + " where PortStart = 2;");
  DWORD dwError = 99;
  ASSERT_TRUE(ImportStep(file, 1, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Policy8(), "DNS|53|1|v1\nEcho - In|0|1|\nEcho - Out|0|1|\nDelta|4|1|\nPing|0|2|v2\n");
  EXPECT_EQ(Icmp8(), "Echo - In:1\nEcho - Out:1\nPing:1\n");
}

// An older file's exception holding a value its record cannot take whole
// (a text the row reader would take up to a zero byte, a number outside
// its field) is left out, logged with its name and the column; the others
// are converted as ever.
TEST_F(FirewallImportTest, OlderLayoutLeavesOutRowsItsRecordCannotTake) {
  const fs::path clean = Export();
  MakeOlder(clean, "6.0");
  DWORD dwError = 99;
  ASSERT_TRUE(ImportStep(clean, 1, &dwError));
  std::string strWithoutDelta = Policy8();
  const size_t nDelta = strWithoutDelta.find("Delta|");
  ASSERT_NE(nDelta, std::string::npos);
  strWithoutDelta.erase(nDelta, strWithoutDelta.find('\n', nDelta) + 1 - nDelta);
  struct Case {
    const char* pszSet;
    const char* pszColumn;
  };
  const Case cases[] = {
      {"IPAddressStart = '10.0.0.1' || char(0) || '9'", "IPAddressStart"},
      {"PortRange = '80' || char(0) || ',443'", "PortRange"},
      {"Direction = -1", "Direction"},
      {"ExceptionStatus = 256", "ExceptionStatus"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszSet);
    const fs::path file = Export();
    MakeOlder(file, "6.0");
    Run(file, std::string("update FirewallException set ") + c.pszSet + " where PortStart = 4;");
    NewLog();
    dwError = 99;
    ASSERT_TRUE(ImportStep(file, 1, &dwError));
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Policy8(), strWithoutDelta);
    const std::string strLine = std::string("(FirewallException.") + c.pszColumn +
                                ") of exception Delta holds a value its field cannot take; the "
                                "exception is left out.";
    EXPECT_NE(NewLog().find(strLine), std::string::npos) << strLine;
  }
}

// Without the tables in "rizuvu.db" they are made there; the attached file,
// which has tables of the same names, is left as it was.
TEST_F(FirewallImportTest, TablesMissingFromRizuvuAreMadeThere) {
  const fs::path file = Export();
  Exec("drop table FirewallICMP;");
  Exec("drop table FirewallException;");
  ExportFile before(plat::ToU16(file.string()));
  const std::string strRulesBefore = before.Dump("FirewallException");
  const std::string strIcmpBefore = before.Dump("FirewallICMP");
  DWORD dwError = 99;
  ASSERT_TRUE(ImportStep(file, 0, &dwError));
  EXPECT_EQ(Policy8(), "beta|2|3|v3\nEcho|0|4|v4\nDelta|4|5|v5\n");
  EXPECT_EQ(Icmp8(), "Echo:1\n");
  ExportFile after(plat::ToU16(file.string()));
  EXPECT_EQ(after.Dump("FirewallException"), strRulesBefore);
  EXPECT_EQ(after.Dump("FirewallICMP"), strIcmpBefore);
}

TEST_F(FirewallImportTest, ImportStepNeedsTheMarker) {
  const fs::path file = Export();
  Run(file, "delete from ORVExportDB;");
  DWORD dwError = 0;
  EXPECT_FALSE(ImportStep(file, 0, &dwError));
  EXPECT_EQ(dwError, 11u);
  Run(file, "drop table ORVExportDB;");
  EXPECT_FALSE(ImportStep(file, 0, &dwError));
  EXPECT_EQ(dwError, 4u);
}

// Policy 4 holds Alpha and Beta, the file beta, Echo and Delta: Alpha, the
// imported beta, then Echo (with its ICMP statuses) and Delta.
TEST_F(FirewallImportTest, ListMergesTheFileWithThePolicy) {
  const std::u16string wstrFile = plat::ToU16(Export().string());
  std::vector<FIREWALL_EXCEPTION>* pvtList = nullptr;
  DWORD dwError = 99;
  ASSERT_TRUE(DBImportFirewallExceptions(4, wstrFile.c_str(), &pvtList, &dwError));
  HandedList list(pvtList);
  EXPECT_EQ(dwError, 0u);
  ASSERT_NE(pvtList, nullptr);
  EXPECT_EQ(Names(*list), (std::vector<std::u16string>{u"Alpha", u"beta", u"Echo", u"Delta"}));
  EXPECT_EQ((*list)[1].PortStart, 2u);
  EXPECT_EQ((*list)[2].vtICMPSettings.size(), 27u);
  EXPECT_EQ(static_cast<DWORD>((*list)[2].vtICMPSettings[5].Type), 8u);
  EXPECT_EQ(static_cast<int>((*list)[2].vtICMPSettings[5].Status), 1);
  // Nothing is written.
  EXPECT_EQ(Count("select count(*) from FirewallException where PolicyId=4;"), 2);
}

TEST_F(FirewallImportTest, ListFromAnOlderFile) {
  const fs::path file = Export();
  MakeOlder(file, "6.0");
  std::vector<FIREWALL_EXCEPTION>* pvtList = nullptr;
  DWORD dwError = 99;
  ASSERT_TRUE(
      DBImportFirewallExceptions(4, plat::ToU16(file.string()).c_str(), &pvtList, &dwError));
  HandedList list(pvtList);
  EXPECT_EQ(Names(*list), (std::vector<std::u16string>{u"Alpha", u"beta", u"Echo - In",
                                                       u"Echo - Out", u"Delta"}));
  EXPECT_EQ((*list)[2].vtICMPSettings.size(), 27u);
  EXPECT_EQ((*list)[3].vtICMPSettings.size(), 27u);
}

TEST_F(FirewallImportTest, ListRefusals) {
  const fs::path file = Export();
  const std::u16string wstrFile = plat::ToU16(file.string());
  std::vector<FIREWALL_EXCEPTION>* pvtList = nullptr;
  DWORD dwError = 0;
  EXPECT_FALSE(DBImportFirewallExceptions(4, wstrFile.c_str(), &pvtList, nullptr));
  EXPECT_FALSE(DBImportFirewallExceptions(4, nullptr, &pvtList, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 0;
  EXPECT_FALSE(DBImportFirewallExceptions(4, wstrFile.c_str(), nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);

  // A missing file is not made.
  const fs::path missing = file.parent_path() / "missing.db";
  EXPECT_FALSE(DBImportFirewallExceptions(4, plat::ToU16(missing.string()).c_str(), &pvtList,
                                          &dwError));
  EXPECT_EQ(dwError, 4u);
  EXPECT_FALSE(fs::exists(missing));

  // Another type: refused after the version is logged.
  Run(file, "update ORVExportDB set ExportType = 1;");
  NewLog();
  EXPECT_FALSE(DBImportFirewallExceptions(4, wstrFile.c_str(), &pvtList, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(pvtList, nullptr);
  const std::string strLog = NewLog();
  const size_t nVersion = strLog.find("szORVImportVersion : ");
  ASSERT_NE(nVersion, std::string::npos);
  EXPECT_GT(strLog.find("Export Type mismatch"), nVersion);

  // Without the direction words.
  Run(file, "update ORVExportDB set ExportType = 2;");
  orvtest::WriteText(ServerEnvironment::Root() / "dorwin.dll", mirelund_test::DorwinStrings(true));
  EXPECT_FALSE(DBImportFirewallExceptions(4, wstrFile.c_str(), &pvtList, &dwError));
  EXPECT_EQ(dwError, 1u);

  // Without ORVVersion (release 5.0 wrote none) the file is read as the
  // oldest layout, as with a NULL version, instead of failing.
  orvtest::WriteText(ServerEnvironment::Root() / "dorwin.dll", kDorwin);
  Run(file, "alter table ORVExportDB drop column ORVVersion;");
  NewLog();
  ASSERT_TRUE(DBImportFirewallExceptions(4, wstrFile.c_str(), &pvtList, &dwError));
  HandedList list(pvtList);
  EXPECT_EQ(dwError, 0u);
  EXPECT_NE(pvtList, nullptr);
  EXPECT_NE(NewLog().find("ORVExportDB has no ORVVersion column."), std::string::npos);
}

// A file row whose number its record field cannot take is left out like a
// row whose text does not fit, never taken as some cut number.
TEST_F(FirewallImportTest, ListLeavesOutNumbersTheRecordCannotTake) {
  const std::string kSpoils[] = {
      "update FirewallException set Protocol = '" + std::string(100000, '7') + "';",
      "update FirewallException set Direction = 259;",
      "update FirewallException set PortStart = 'abc';",
      "update FirewallException set RemotePortEnd = 4294967296;",
  };
  for (const std::string& strSpoil : kSpoils) {
    SCOPED_TRACE(strSpoil.substr(0, 60));
    const fs::path file = Export();
    Run(file, strSpoil);
    std::vector<FIREWALL_EXCEPTION>* pvtList = nullptr;
    DWORD dwError = 99;
    ASSERT_TRUE(
        DBImportFirewallExceptions(4, plat::ToU16(file.string()).c_str(), &pvtList, &dwError));
    HandedList list(pvtList);
    const std::vector<std::u16string> vtNames = Names(*list);
    EXPECT_EQ(std::count(vtNames.begin(), vtNames.end(), u"Echo"), 0);
    EXPECT_EQ(std::count(vtNames.begin(), vtNames.end(), u"Delta"), 0);
  }
  // The largest number a DWORD field takes is a number like any other.
  const fs::path file = Export();
  Run(file, "update FirewallException set RemotePortEnd = 4294967295;");
  std::vector<FIREWALL_EXCEPTION>* pvtList = nullptr;
  DWORD dwError = 99;
  ASSERT_TRUE(
      DBImportFirewallExceptions(4, plat::ToU16(file.string()).c_str(), &pvtList, &dwError));
  HandedList list(pvtList);
  EXPECT_EQ(Names(*list), (std::vector<std::u16string>{u"Alpha", u"beta", u"Echo", u"Delta"}));
}

// A file exception holding a value its record cannot take whole is left
// out, as a row that does not convert is, with a line naming the exception
// and the column: never wrapped (-1 read as 255 or 4294967295) nor emptied
// (a text read up to a zero byte). What the list hands out is the file's
// rows and the policy's own exceptions, nothing else.
TEST_F(FirewallImportTest, ListLeavesOutValuesItsRecordsWouldWrapOrEmpty) {
  struct Case {
    const char* pszName;
    std::string strSpoil;  // on every exception of the file
    std::vector<std::u16string> vtLeftOut;
    const char* pszLine;  // of Delta, or of Echo for the ICMP cases
  };
  const std::vector<std::u16string> kAll = {u"beta", u"Echo", u"Delta"};
  const Case cases[] = {
      {"the file as exported", "", {}, nullptr},
      {"a Direction of -1", "update FirewallException set Direction = -1;", kAll,
       "(FirewallException.Direction) of exception Delta holds a value its field cannot take"},
      {"an ExceptionStatus of -1", "update FirewallException set ExceptionStatus = -1;", kAll,
       "(FirewallException.ExceptionStatus) of exception Delta"},
      {"a PortStart of -1", "update FirewallException set PortStart = -1;", kAll,
       "(FirewallException.PortStart) of exception Delta"},
      {"a RemotePortEnd of -1", "update FirewallException set RemotePortEnd = -1;", kAll,
       "(FirewallException.RemotePortEnd) of exception Delta"},
      {"a PortRange of 100,000 bytes",
       "update FirewallException set PortRange = '" + std::string(100000, '8') + "';", kAll,
       "(FirewallException.PortRange) of exception Delta"},
      {"a PortRange of 100,000 zero bytes",
       "update FirewallException set PortRange = zeroblob(100000);", kAll,
       "(FirewallException.PortRange) of exception Delta"},
      {"an ApplicationName of 100,000 bytes",
       "update FirewallException set ApplicationName = '" + std::string(100000, 'a') + "';", kAll,
       "(FirewallException.ApplicationName) of exception Delta"},
      {"an ApplicationName behind a zero byte",
       "update FirewallException set ApplicationName = cast(x'0061707061' as text);", kAll,
       "(FirewallException.ApplicationName) of exception Delta"},
      {"an ICMP status of -1", "update FirewallICMP set \"8\" = -1;", {u"Echo"},
       "(FirewallICMP.8) of exception Echo holds a value its field cannot take"},
      {"an ICMP status of 256", "update FirewallICMP set \"3\" = 256;", {u"Echo"},
       "(FirewallICMP.3) of exception Echo"},
  };
  std::vector<FIREWALL_EXCEPTION> vtPolicy;
  DWORD dwRead = 0;
  ASSERT_TRUE(GetFirewallExceptions(4, &vtPolicy, &dwRead)) << dwRead;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    const fs::path file = Export();
    if (!c.strSpoil.empty()) Run(file, c.strSpoil);
    NewLog();
    std::vector<FIREWALL_EXCEPTION>* pvtList = nullptr;
    DWORD dwError = 99;
    ASSERT_TRUE(
        DBImportFirewallExceptions(4, plat::ToU16(file.string()).c_str(), &pvtList, &dwError));
    HandedList list(pvtList);
    EXPECT_EQ(dwError, 0u);
    std::vector<std::u16string> vtLeftOut;
    EXPECT_EQ(import_check::UnexplainedListDifferences(*list, file, vtPolicy, vtLeftOut), "");
    EXPECT_EQ(vtLeftOut, c.vtLeftOut);
    if (c.pszLine != nullptr) {
      EXPECT_NE(NewLog().find(c.pszLine), std::string::npos) << c.pszLine;
    }
  }
}

}  // namespace
