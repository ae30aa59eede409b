// CreateAdminSettTable and the creation texts of the settings tables.
#include "acadmnst/tables.h"

#include <iterator>

#include "shared/dblog.h"
#include "shared/sqlformat.h"

namespace {

// One entry per settings table: the id that callers pass, the id's name for logs, the table name,
// and its creation text. Each text uses IF NOT EXISTS, so running it against an existing table
// changes nothing, and that table keeps whatever columns it already has.
const ADMIN_SETT_TABLE kTables[] = {
    {TABLE_ID_EVT_MASTER_DB, "TABLE_ID_EVT_MASTER_DB", "EvtNotifDb",
     "create table IF NOT EXISTS EvtNotifDb (EventID integer PRIMARY KEY, CategoryID integer NOT "
     "NULL, NotifyType integer NOT NULL, EmailSendDays blob, SmsSendDays blob );"},
    {TABLE_ID_EVT_CFG, "TABLE_ID_EVT_CFG", "EvtNotifCfg",
     "create table IF NOT EXISTS EvtNotifCfg (EventID integer PRIMARY KEY, NotifyType integer NOT "
     "NULL, LastEmailTime integer, LastSmsTime integer );"},
    {TABLE_ID_EVT_CONTACTS, "TABLE_ID_EVT_CONTACTS", "EvtNotifContact",
     "create table IF NOT EXISTS EvtNotifContact (ContactType integer NOT NULL, ContactInfo "
     "varchar NOT NULL );"},
    {TABLE_ID_EVT_MISC, "TABLE_ID_EVT_MISC", "EvtNotifMisc",
     "create table IF NOT EXISTS EvtNotifMisc (EvtNotifEnabled integer NOT NULL );"},
    {TABLE_ID_EVT_VIR_OUTBREAK_INFO, "TABLE_ID_EVT_VIR_OUTBREAK_INFO", "EvtNotifOutbreakInfo",
     "create table IF NOT EXISTS EvtNotifOutbreakInfo (InfectionCount integer NOT NULL, "
     "ClientCount integer NOT NULL, TimeLimit integer NOT NULL );"},
    {TABLE_ID_SMTP, "TABLE_ID_SMTP", "SmtpSett",
     "create table IF NOT EXISTS SmtpSett (ServerIp varchar NOT NULL, Port integer NOT NULL, "
     "Username blob, Password blob, FromId varchar NOT NULL, ReqAuthentication integer NOT NULL, "
     "EncryptType integer NOT NULL );"},
    {TABLE_ID_AC_REDIRECT, "TABLE_ID_AC_REDIRECT", "ACRedirection",
     "create table IF NOT EXISTS ACRedirection (Server varchar NOT NULL, Port integer NOT NULL, "
     "isAllClients integer NOT NULL, isAutoReboot integer NOT NULL, AlternateServer varchar NOT "
     "NULL );"},
    {TABLE_ID_SMS_INFO, "TABLE_ID_SMS_INFO", "SmsInfo",
     "create table IF NOT EXISTS SmsInfo (SmsCredits integer NOT NULL, SmsProviderId integer NOT "
     "NULL, SmsCountryCode integer NOT NULL );"},
    {TABLE_ID_CLIENT_INST, "TABLE_ID_CLIENT_INST", "ClientInstall",
     "create table IF NOT EXISTS ClientInstall (InstallPath blob NOT NULL, ScanVulnerabilities "
     "blob NOT NULL, ScanAndRptAllInstalledApp blob NOT NULL, RestrictBandwidth blob, Bandwidth "
     "blob );"},
    {TABLE_ID_WEBCON_USERS, "TABLE_ID_WEBCON_USERS", "WebConUsers",
     "create table IF NOT EXISTS WebConUsers (Username blob PRIMARY KEY, UserGUID varchar NOT "
     "NULL, Password blob NOT NULL, UserType integer NOT NULL, UserStatus integer NOT NULL, "
     "PendingTask integer NOT NULL, EmailId varchar NOT NULL, TempPassword varchar NOT NULL, "
     "IsTempPwdAuthenticated integer NOT NULL, IsAdminEmailIdSet integer NOT NULL, LockTime "
     "bigint default 0, LoginAttempts integer default 0 );"},
    {TABLE_ID_WEBCON_GENERAL, "TABLE_ID_WEBCON_GENERAL", "WebConGeneral",
     "create table IF NOT EXISTS WebConGeneral (Timeout integer NOT NULL, AutoSrvcPack integer "
     "NOT NULL );"},
    {TABLE_ID_CLACTION_VIRSCAN, "TABLE_ID_CLACTION_VIRSCAN", "ClnActionVirScan",
     "create table IF NOT EXISTS ClnActionVirScan (SettType integer NOT NULL, ScanType integer "
     "NOT NULL, ScanMode integer NOT NULL, ScanItems integer NOT NULL, ScanPackedFiles integer "
     "NOT NULL, ScanMailboxes integer NOT NULL, ScanArchives integer NOT NULL, ArchiveScanLevel "
     "integer NOT NULL, ArchiveVirusAction integer NOT NULL, ScanVirusAction integer NOT NULL, "
     "MalwareScan integer NOT NULL, MalwareAction integer NOT NULL, BootTimeScan integer NOT "
     "NULL, BootTimeScanMode integer NOT NULL, ScanPriority integer NOT NULL );"},
    {TABLE_ID_CLACTION_TUNEUP, "TABLE_ID_CLACTION_TUNEUP", "ClnActionTuneup",
     "create table IF NOT EXISTS ClnActionTuneup (SettType integer NOT NULL, TuneupNow integer "
     "NOT NULL );"},
    {TABLE_ID_CLACTION_APPSCAN, "TABLE_ID_CLACTION_APPSCAN", "ClnActionAppScan",
     "create table IF NOT EXISTS ClnActionAppScan (SettType integer NOT NULL, AppScanNow integer "
     "NOT NULL, ScanPriority integer NOT NULL );"},
    {TABLE_ID_CLACTION_VULSCAN, "TABLE_ID_CLACTION_VULSCAN", "ClnActionVulScan",
     "create table IF NOT EXISTS ClnActionVulScan (SettType integer NOT NULL, VulScanNow integer "
     "NOT NULL, ScanPriority integer NOT NULL );"},
    {TABLE_ID_REPORTS, "TABLE_ID_REPORTS", "ReportSett",
     "create table IF NOT EXISTS ReportSett (AutoDeleteOldRpt integer NOT NULL, AutoMailRpt "
     "integer NOT NULL, DeleteAfterDays integer NOT NULL, MailPastDays integer NOT NULL, "
     "MailFrequency integer NOT NULL, MailOnDay integer NOT NULL, MailAtTime integer NOT NULL, "
     "ReportModules integer NOT NULL, CheckValues integer NOT NULL, LastSentTime bigint NOT NULL "
     ");"},
    {TABLE_ID_REPORTS_CONTACTS, "TABLE_ID_REPORTS_CONTACTS", "ReportContact",
     "create table IF NOT EXISTS ReportContact (RptMailId varchar );"},
    {TABLE_ID_ASSET_MANAGEMENT, "TABLE_ID_ASSET_MANAGEMENT", "AssetMgmntSett",
     "create table IF NOT EXISTS AssetMgmntSett (AssetManagement integer );"},
    {TABLE_ID_ASSET_ACCOUNTING, "TABLE_ID_ASSET_ACCOUNTING", "AssetAccounting",
     "create table IF NOT EXISTS AssetAccounting (Username varchar, EarlierVisitTime bigint, "
     "LatestVisitTime bigint, SessionID integer );"},
    {TABLE_ID_ORV_MESSENGER, "TABLE_ID_ORV_MESSENGER", "OrvMsgSettings",
     "create table IF NOT EXISTS OrvMsgSettings (OrvMessenger integer, Interval integer );"},
    {TABLE_ID_INACTIVE_CLIENT, "TABLE_ID_INACTIVE_CLIENT", "InactiveClient",
     "create table IF NOT EXISTS InactiveClient (RemoveInactiveClient integer NOT NULL, "
     "MarkInactiveAfterDays integer NOT NULL );"},
    {TABLE_ID_SERVER_INTERNET_SETTINGS, "TABLE_ID_SERVER_INTERNET_SETTINGS", "ServerIntSett",
     "create table IF NOT EXISTS ServerIntSett (ProxyStatus integer NOT NULL, ProxyType integer "
     "NOT NULL, ProxyServer blob NOT NULL, ProxyPort integer NOT NULL, Authentication integer, "
     "UserName blob, Password blob );"},
    {TABLE_ID_BACKUP_SCHEDULE_SETTINGS, "TABLE_ID_BACKUP_SCHEDULE_SETTINGS", "BkupSchdSett",
     "create table IF NOT EXISTS BkupSchdSett (EnableBackup integer NOT NULL, Day integer NOT "
     "NULL, StartHrs integer NOT NULL, StartMins integer NOT NULL, Frequency integer NOT NULL );"},
    {TABLE_ID_CLACTION_RW_BACKUP_SETTINGS, "TABLE_ID_CLACTION_RW_BACKUP_SETTINGS",
     "ClnActRWSettings",
     "create table IF NOT EXISTS ClnActRWSettings (SettType integer NOT NULL, RWBackupType "
     "integer NOT NULL );"},
};

}  // namespace

// A linear scan that returns the first entry whose id matches, or nullptr when no entry has that
// id.
const ADMIN_SETT_TABLE* FindAdminSettTable(DWORD dwTableId) {
  for (const ADMIN_SETT_TABLE& table : kTables)
    if (table.dwTableId == dwTableId) return &table;
  return nullptr;
}

// pdwError is optional. It gets 1 for an unknown id or a null database, and 5 when the creation
// statement throws. On success it is left unwritten.
bool CreateAdminSettTable(CppSQLite3DB* pDB, DWORD dwTableId, DWORD* pdwError) {
  const ADMIN_SETT_TABLE* pTable = FindAdminSettTable(dwTableId);
  if (pTable == nullptr || pDB == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid Table Id. Failed.");
    if (pdwError != nullptr) *pdwError = 1;
    return false;
  }
  // The id's name is logged rather than its number, so the log shows which table entry was chosen.
  DBLOG(DBLOG_DEBUG, "Table Id == %s.", pTable->pszEnumName);
  try {
    // Because of IF NOT EXISTS, an existing WebConUsers created without LockTime or LoginAttempts
    // keeps its columns, and no column is added here.
    pDB->runStatement(pTable->pszCreateSql);
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "Create table failed. (Err = %s)", e.message());
    if (pdwError != nullptr) *pdwError = 5;
    return false;
  }
  DBLOG(DBLOG_DEBUG, "Success.");
  return true;
}

// pszCondition is pasted verbatim after the table name, so it must be a complete clause. For
// example, "SmtpSett" with "where Port=25" gives "delete from SmtpSett where Port=25;". A null or
// empty condition deletes every row. Exceptions from runStatement are not caught here and reach
// the caller, so true means the statement ran.
bool ClearAdminSettTable(CppSQLite3DB* pDB, const char* pszCondition, const char* pszTable) {
  if (pDB == nullptr || pszTable == nullptr) return false;
  mirelund_sql::SqlText sql;
  pDB->runStatement((pszCondition != nullptr && *pszCondition != '\0')
                        ? sql.Format("delete from %s %s;", pszTable, pszCondition)
                        : sql.Format("delete from %s;", pszTable));
  return true;
}
