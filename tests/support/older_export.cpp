#include "older_export.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

#include "polsett/blob_text.h"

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
  std::string strKept;
  for (const std::string& strColumn : file.Columns(strTable)) {
    if (std::find(vtMissing.begin(), vtMissing.end(), strColumn) != vtMissing.end()) continue;
    strKept += (strKept.empty() ? "" : ", ") + Quoted(strColumn);
  }
  file.Run("create table older_rebuild as select " + strKept + " from " + Quoted(strTable) +
           "; drop table " + Quoted(strTable) + "; alter table older_rebuild rename to " +
           Quoted(strTable) + ";");
}

// The names as release 5.0 stored them: plain narrow text.
void NarrowNames(File& file) {
  for (const std::vector<std::string>& vtRow : file.Rows("select PolicyId, PolicyName from policy;")) {
    std::string strNarrow;
    for (char16_t ch : polsett::DecodeWideText(vtRow[1].c_str())) strNarrow += static_cast<char>(ch);
    char* pszSql = sqlite3_mprintf("update policy set PolicyName = %Q where PolicyId = %s;",
                                   strNarrow.c_str(), vtRow[0].c_str());
    const std::string strSql = pszSql;
    sqlite3_free(pszSql);
    file.Run(strSql);
  }
}

}  // namespace

OlderLayout OlderProfile(const std::string& strVersion) {
  OlderLayout layout;
  layout.strVersion = strVersion;
  layout.columnsMissing["FirewallException"] = {"ApplicationType", "ApplicationName"};
  if (strVersion != "6.4") return layout;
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
  return layout;
}

void RewriteAsOlder(const std::filesystem::path& path, const OlderLayout& layout) {
  File file(path);
  file.Run("PRAGMA foreign_keys = OFF; begin;");
  for (const auto& [strTable, vtMissing] : layout.columnsMissing) Rebuild(file, strTable, vtMissing);
  for (const std::string& strTable : layout.tablesMissing)
    file.Run("drop table if exists " + Quoted(strTable) + ";");
  if (layout.bNarrowNames) NarrowNames(file);
  if (layout.bDropVersionColumn)
    Rebuild(file, "ORVExportDB", {"ORVVersion"});
  else
    file.Run("update ORVExportDB set ORVVersion = '" + layout.strVersion + "';");
  file.Run("commit;");
}

}  // namespace orvtest
