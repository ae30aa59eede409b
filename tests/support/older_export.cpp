/*
 * Rewrites an export database into the layout an earlier release wrote, for tests that read older
 * files. OlderProfile turns a version string into an OlderLayout that lists the columns and tables
 * that version lacks and the table prefixes to drop. The layout also holds flags for old
 * app-control ids, narrow policy names and a missing version column. RewriteAsOlder applies a
 * layout to the file in one transaction through File, a single SQLite connection whose failures
 * throw std::runtime_error with SQLite's message.
 */
#include "older_export.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "polsett/frame/blob_text.h"

namespace orvtest {
namespace {

class File {
 public:
  explicit File(const std::filesystem::path& path) {
    if (sqlite3_open(path.c_str(), &m_pDb) != SQLITE_OK) Fail("open");
  }
  ~File() { sqlite3_close(m_pDb); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // sqlite3_exec runs every statement of the text in turn, so one call may hold several; the error
  // text is copied before sqlite3_free releases it.
  void Run(const std::string& strSql) {
    char* pszError = nullptr;
    if (sqlite3_exec(m_pDb, strSql.c_str(), nullptr, nullptr, &pszError) != SQLITE_OK) {
      const std::string strWhy = std::string(pszError ? pszError : "") + " in " + strSql;
      sqlite3_free(pszError);
      throw std::runtime_error(strWhy);
    }
  }

  // The rows of a query, every value as text.
  std::vector<std::vector<std::string>> Rows(const std::string& strSql) {
    // A NULL column comes back as an empty string. Stepping stops at the first result that is not
    // a row, and the statement is then finalized.
    std::vector<std::vector<std::string>> vtRows;
    sqlite3_stmt* pStmt = nullptr;
    if (sqlite3_prepare_v2(m_pDb, strSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK) Fail(strSql);
    while (sqlite3_step(pStmt) == SQLITE_ROW) {
      std::vector<std::string> vtRow;
      for (int i = 0; i < sqlite3_column_count(pStmt); ++i) {
        const unsigned char* pszText = sqlite3_column_text(pStmt, i);
        vtRow.emplace_back(pszText ? reinterpret_cast<const char*>(pszText) : "");
      }
      vtRows.push_back(vtRow);
    }
    sqlite3_finalize(pStmt);
    return vtRows;
  }

  std::vector<std::string> Columns(const std::string& strTable) {
    std::vector<std::string> vtColumns;
    sqlite3_stmt* pStmt = nullptr;
    const std::string strSql = "PRAGMA table_info(\"" + strTable + "\");";
    if (sqlite3_prepare_v2(m_pDb, strSql.c_str(), -1, &pStmt, nullptr) != SQLITE_OK) Fail(strSql);
    // Column 1 of table_info is the name, and names come in the table's column order.
    while (sqlite3_step(pStmt) == SQLITE_ROW)
      vtColumns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(pStmt, 1)));
    sqlite3_finalize(pStmt);
    return vtColumns;
  }

 private:
  [[noreturn]] void Fail(const std::string& strWhat) {
    throw std::runtime_error(strWhat + ": " + sqlite3_errmsg(m_pDb));
  }
  sqlite3* m_pDb = nullptr;
};

std::string Quoted(const std::string& strName) { return "\"" + strName + "\""; }

// The table again without the columns: the others in their order, with
// their rows.
void Rebuild(File& file, const std::string& strTable, const std::vector<std::string>& vtMissing) {
  // Listed columns that the table lacks are ignored: for columns A, B and C with missing {B, X},
  // the kept list is "A", "C".
  std::string strKept;
  for (const std::string& strColumn : file.Columns(strTable)) {
    if (std::find(vtMissing.begin(), vtMissing.end(), strColumn) != vtMissing.end()) continue;
    strKept += (strKept.empty() ? "" : ", ") + Quoted(strColumn);
  }
  // CREATE TABLE AS keeps names and rows but not keys, constraints or defaults. Renaming the copy
  // back frees the name older_rebuild for the next call. With every column missing, the select
  // list is empty and Run throws.
  file.Run("create table older_rebuild as select " + strKept + " from " + Quoted(strTable) +
           "; drop table " + Quoted(strTable) + "; alter table older_rebuild rename to " +
           Quoted(strTable) + ";");
}

// The names as release 5.0 stored them: plain narrow text.
void NarrowNames(File& file) {
  // Rows returns a finished vector, so the loop updates policy without reading from a table it is
  // changing.
  for (const std::vector<std::string>& vtRow : file.Rows("select PolicyId, PolicyName from policy;")) {
    std::string strNarrow;
    // Each UTF-16 unit of the decoded name keeps only its low byte: A (0x41) stays A, while a unit
    // above 0xFF loses its high byte.
    for (char16_t ch : DecodeWideText(vtRow[1].c_str())) strNarrow += static_cast<char>(ch);
    // %Q quotes the name and doubles its single quotes; the id goes in as its stored text.
    char* pszSql = sqlite3_mprintf("update policy set PolicyName = %Q where PolicyId = %s;",
                                   strNarrow.c_str(), vtRow[0].c_str());
    const std::string strSql = pszSql;
    sqlite3_free(pszSql);
    file.Run(strSql);
  }
}

// The tables of the file whose names start with the prefix.
std::vector<std::string> TablesStartingWith(File& file, const std::string& strPrefix) {
  std::vector<std::string> vtTables;
  // The prefix test is case-sensitive: Dc matches both DcSettings and DcAuthWiFiInfo.
  for (const std::vector<std::string>& vtRow :
       file.Rows("select name from sqlite_master where type = 'table';"))
    if (vtRow[0].compare(0, strPrefix.size(), strPrefix) == 0) vtTables.push_back(vtRow[0]);
  return vtTables;
}

std::string EncodedName(const std::string& strName) {
  // Each byte widens to one char16_t, and the encoded result is wrapped in single quotes as an SQL
  // literal.
  return "'" + EncodeWideText(std::u16string(strName.begin(), strName.end())) + "'";
}

// The catalogue and selections described in the header, in old ids.
void OldAppCtrlIds(File& file) {
  // Every catalogue and selection table is emptied first, so only the rows below remain.
  file.Run("delete from GlobalApplications; delete from GlobalSubCategory; "
           "delete from GlobalCategory; delete from AppCtrlApps; delete from AppCtrlSubCategory; "
           "delete from AppCtrlCategory; delete from AppCtrlCustomAppsSignature; "
           "delete from AppCtrlCustomApps;");
  for (int nCategory = 0; nCategory <= 15; ++nCategory)
    file.Run("insert into GlobalCategory values (" + std::to_string(nCategory) + ", " +
             EncodedName("Category " + std::to_string(nCategory)) + ");");
  // Pairs of sub-category id and category: for example, 328 lies in category 15.
  const char* const apszSubCategories[][2] = {{"0", "0"}, {"1", "1"}, {"2", "3"}, {"5", "3"},
                                              {"328", "15"}};
  for (const auto& sub : apszSubCategories)
    file.Run(std::string("insert into GlobalSubCategory values (") + sub[0] + ", " +
             EncodedName(std::string("Sub-category ") + sub[0]) + ", " + sub[1] + ");");
  // Triples of application id, sub-category and category: 636 lies in sub-category 5, which the
  // pairs above place in category 3.
  const char* const apszApplications[][3] = {
      {"2", "2", "3"}, {"4", "5", "3"}, {"636", "5", "3"}, {"637", "328", "15"}, {"7", "0", "0"}};
  for (const auto& app : apszApplications)
    file.Run(std::string("insert into GlobalApplications values (") + app[0] + ", " +
             EncodedName(std::string("Application ") + app[0]) + ", " + app[1] + ", " + app[2] +
             ");");
  // Values go in by position, so they must match the table's current columns; for 5.2 and 5.0,
  // Rebuild later removes ProcessName and AppType from this table.
  file.Run("insert into AppCtrlCustomApps values (3, 1, 1, " + EncodedName("Custom tool") + ", " +
           EncodedName("C:\\Tools\\tool.exe") + ", " + EncodedName("A tool") + ", 0, " +
           EncodedName("tool.exe") + ", 1);");
  // Each policy gets the same selections: categories 3 and 15, sub-categories 2 and 328,
  // applications 2, 636 and 637, and a row repeating the 3, 1, 1 of the AppCtrlCustomApps row.
  for (const std::vector<std::string>& vtRow : file.Rows("select PolicyId from policy;")) {
    const std::string& strId = vtRow[0];
    file.Run("insert into AppCtrlCategory values (" + strId + ", 3, 1), (" + strId + ", 15, 1);");
    file.Run("insert into AppCtrlSubCategory values (" + strId + ", 2, 3, 1), (" + strId +
             ", 328, 15, 1);");
    file.Run("insert into AppCtrlApps values (" + strId + ", 2, 2, 3, 0), (" + strId +
             ", 636, 5, 3, 0), (" + strId + ", 637, 328, 15, 0), (" + strId + ", 3, 1, 1, 1);");
  }
}

}  // namespace

// Each version builds on the next newer one: 6.4 sets the large column and table lists, 5.2 adds
// prefixes and old ids, and 5.0 adds narrow names and drops the version column. Any other string,
// such as 7.0, returns with only the two FirewallException columns.
OlderLayout OlderProfile(const std::string& strVersion) {
  OlderLayout layout;
  layout.strVersion = strVersion;
  layout.columnsMissing["FirewallException"] = {"ApplicationType", "ApplicationName"};
  if (strVersion != "6.4" && strVersion != "5.2" && strVersion != "5.0") return layout;
  const std::vector<std::string> vtSchedule = {"ScanPriority", "SkipOption", "ValidityMins",
                                               "SystemTime"};
  layout.columnsMissing["FirewallException"] = {
      "fw_guid",         "RemoteIPAddressType", "RemoteIPAddressStart", "RemoteIPAddressEnd",
      "RemotePortType",  "RemotePortStart",     "RemotePortEnd",        "RemotePortRange",
      "ApplicationType", "ApplicationName"};
  layout.columnsMissing["FirewallSettings"] = {"MonitorWiFi"};
  layout.columnsMissing["EmailSettings"] = {
      "BlockAttachmentMultipleExt", "BlockVulnerableEmails", "AttachmentControl",
      "BlockAttachmentType",        "SSLScanning",           "POP3Port",
      "IMAPPort",                   "POP3PortOverSSL",       "IMAPPortOverSSL",
      "SMTPPort",                   "SMTPSSLPort"};
  layout.columnsMissing["WebSecSettings"] = {"ScheduleInternetAccess", "AllowInternetAccessType"};
  layout.columnsMissing["GeneralSettings"] = {"ARWBkup", "SafeBanking", "SecureBrowse",
                                              "ChangeTrayIconColorAfter"};
  layout.columnsMissing["ScheduleScanSettings"] = vtSchedule;
  // Appended: ScheduleScanSettings lacks the four shared schedule columns plus two more, six in
  // all.
  layout.columnsMissing["ScheduleScanSettings"].insert(
      layout.columnsMissing["ScheduleScanSettings"].end(), {"BootTimeScan", "BootTimeScanMode"});
  layout.columnsMissing["ScheduleAppScanSettings"] = vtSchedule;
  layout.columnsMissing["ScheduleTuneupSettings"] = {"SkipOption", "ValidityMins", "SystemTime"};
  layout.columnsMissing["ScheduleDlpScanSettings"] = vtSchedule;
  layout.columnsMissing["DcSettings"] = {"WiFiConType"};
  layout.columnsMissing["DlpSettings"] = {"EnableDomainWhiteList", "EnableAppWhiteList",
                                          "MntrPrinter", "EnableNetShareWhiteList",
                                          "EnableEmailScanOverSSL"};
  layout.tablesMissing = {"DcAuthWiFiInfo",           "DlpDomainWhiteListSettings",
                          "DlpAppWhiteListSettings",  "DlpNetShareWhiteListSettings",
                          "DlpGlobalDomainWhiteList", "DlpGlobalAppWhiteList",
                          "DlpGlobalNetShareWhiteList", "ScheduleVulScanSettings",
                          "pm_settings",              "schedule_pm_Settings"};
  if (strVersion == "6.4") return layout;
  layout.bOldAppCtrlIds = true;
  layout.tablePrefixesMissing = {"FAM", "Dlp", "Dc", "DevCtrl", "ScheduleDlpScan"};
  // These tables are dropped whole through the Dc, Dlp and ScheduleDlpScan prefixes, so they need
  // no column list.
  layout.columnsMissing.erase("DcSettings");
  layout.columnsMissing.erase("DlpSettings");
  layout.columnsMissing.erase("ScheduleDlpScanSettings");
  layout.columnsMissing["ScanSettings"] = {"VirusProtRptSrcOfInfection"};
  layout.columnsMissing["WebSecSettings"] = {"NotifyUser", "WebSecReport",
                                             "ScheduleInternetAccess", "AllowInternetAccessType"};
  // Assigned, not appended: ARWBkup leaves the list, so a 5.2 file keeps that column while 6.4 and
  // 5.0 lack it.
  layout.columnsMissing["GeneralSettings"] = {"SafeBanking", "SecureBrowse",
                                              "ChangeTrayIconColorAfter"};
  layout.columnsMissing["WebSecWebCategoriesExclusion"] = {"BlockSubdomain"};
  layout.columnsMissing["AppCtrlCustomApps"] = {"ProcessName", "AppType"};
  if (strVersion == "5.2") return layout;
  // For 5.0, ScanSettings lacks three columns: the 5.2 one plus BDS and BDSLevel.
  layout.columnsMissing["ScanSettings"].insert(layout.columnsMissing["ScanSettings"].end(),
                                               {"BDS", "BDSLevel"});
  layout.columnsMissing["GeneralSettings"] = {"SafeModeProtection", "ARWBkup", "SafeBanking",
                                              "SecureBrowse", "ChangeTrayIconColorAfter"};
  layout.bNarrowNames = true;
  layout.bDropVersionColumn = true;
  return layout;
}

void RewriteAsOlder(const std::filesystem::path& path, const OlderLayout& layout) {
  File file(path);
  file.Run("PRAGMA foreign_keys = OFF; begin;");
  // The old catalogue goes in while its tables have today's columns.
  if (layout.bOldAppCtrlIds) OldAppCtrlIds(file);
  for (const auto& [strTable, vtMissing] : layout.columnsMissing) Rebuild(file, strTable, vtMissing);
  std::vector<std::string> vtDropped = layout.tablesMissing;
  for (const std::string& strPrefix : layout.tablePrefixesMissing) {
    const std::vector<std::string> vtTables = TablesStartingWith(file, strPrefix);
    vtDropped.insert(vtDropped.end(), vtTables.begin(), vtTables.end());
  }
  // A table can be both named outright and found by prefix; drop table if exists makes the second
  // drop do nothing.
  for (const std::string& strTable : vtDropped)
    file.Run("drop table if exists " + Quoted(strTable) + ";");
  if (layout.bNarrowNames) NarrowNames(file);
  // 5.0 loses ORVVersion entirely; other versions keep the column set to the version string, so
  // 6.4 writes '6.4'.
  if (layout.bDropVersionColumn)
    Rebuild(file, "ORVExportDB", {"ORVVersion"});
  else
    file.Run("update ORVExportDB set ORVVersion = '" + layout.strVersion + "';");
  file.Run("commit;");
}

}  // namespace orvtest
