// The column-to-field tables of the settings tables: for each table, its
// columns in table order and the record field each one holds.
#include "acadmnst/columns.h"

#include <cstddef>
#include <type_traits>

#include "acadmnst/records.h"
#include "acadmnst/tables.h"

// The plain members of these two are addressed by offset.
static_assert(std::is_standard_layout_v<EVTNOTIF_SETTINGS>, "EVTNOTIF_SETTINGS");
// offsetof on a type that is not standard-layout is only conditionally supported, so these
// assertions stop the build if either record gains a member or base that breaks that rule.
static_assert(std::is_standard_layout_v<REPORT_SETTINGS_INFO>, "REPORT_SETTINGS_INFO");

namespace {

// A column whose cut text logs a line of its own besides the usual one.
#define FIELD_CUT(Record, field, column, kind, line)                                       \
  FieldColumn {                                                                            \
    column, FieldKind::kind, offsetof(Record, field), sizeof(Record::field), line         \
  }

const FieldColumn kEvtNotifDb[] = {
    FIELD_NAMED(EVTNOTIF_DB_INFO, EventID, "EventID", Integer),
    FIELD_NAMED(EVTNOTIF_DB_INFO, CategoryID, "CategoryID", Integer),
    FIELD_NAMED(EVTNOTIF_DB_INFO, NotifyType, "NotifyType", Integer),
    FIELD_NAMED(EVTNOTIF_DB_INFO, EmailSendDays, "EmailSendDays", BlobBytes),
    FIELD_NAMED(EVTNOTIF_DB_INFO, SmsSendDays, "SmsSendDays", BlobBytes),
};

// The two times are kept whole: a time from 2038 on must come back as it
// was written. Rows that hold 32-bit values read as before.
const FieldColumn kEvtNotifCfg[] = {
    FIELD_NAMED(EVTNOTIF_CFG_INFO, EventID, "EventID", Integer),
    FIELD_NAMED(EVTNOTIF_CFG_INFO, NotifyType, "NotifyType", Integer),
    FIELD_NAMED(EVTNOTIF_CFG_INFO, LastEmailTime, "LastEmailTime", Integer64),
    FIELD_NAMED(EVTNOTIF_CFG_INFO, LastSmsTime, "LastSmsTime", Integer64),
};

// EvtNotifEnabled is one member of EVTNOTIF_SETTINGS; the outbreak list below fills three others
// of the same record, so one record takes its members from two tables, each through its own list.
const FieldColumn kEvtNotifMisc[] = {
    FIELD_NAMED(EVTNOTIF_SETTINGS, EvtNotifEnabled, "EvtNotifEnabled", Integer),
};

// These three counts land in the same EVTNOTIF_SETTINGS record as EvtNotifEnabled above, at their
// own offsets.
const FieldColumn kEvtNotifOutbreak[] = {
    FIELD_NAMED(EVTNOTIF_SETTINGS, InfectionCount, "InfectionCount", Integer),
    FIELD_NAMED(EVTNOTIF_SETTINGS, ClientCount, "ClientCount", Integer),
    FIELD_NAMED(EVTNOTIF_SETTINGS, TimeLimit, "TimeLimit", Integer),
};

// The column "Password" holds the member wszPassword: the column name, not the member name, is
// what the statements use. ServerIp carries its own cut line, so the log says which text was cut.
const FieldColumn kSmtpSett[] = {
    FIELD_CUT(SMTP_SETTINGS_INFO, ServerIp, "ServerIp", Utf8Upper,
               "StringCchCopyW failed for server name."),
    FIELD_NAMED(SMTP_SETTINGS_INFO, Port, "Port", Integer),
    FIELD_NAMED(SMTP_SETTINGS_INFO, Username, "Username", WideBlob),
    FIELD_NAMED(SMTP_SETTINGS_INFO, wszPassword, "Password", Encrypted),
    FIELD_NAMED(SMTP_SETTINGS_INFO, FromId, "FromId", Utf8Text),
    FIELD_NAMED(SMTP_SETTINGS_INFO, ReqAuthentication, "ReqAuthentication", Integer),
    FIELD_NAMED(SMTP_SETTINGS_INFO, EncryptType, "EncryptType", Integer),
};

// Both server names are upper-cased text with distinct cut lines, so a cut value in the log names
// the main or the alternate server. The order matches the ACRedirection select: Server, Port,
// isAllClients, isAutoReboot, AlternateServer.
const FieldColumn kACRedirection[] = {
    FIELD_CUT(AC_REDIRECTION_INFO, Server, "Server", Utf8Upper,
               "StringCchCopyW failed for Redirection server name."),
    FIELD_NAMED(AC_REDIRECTION_INFO, Port, "Port", Integer),
    FIELD_NAMED(AC_REDIRECTION_INFO, isAllClients, "isAllClients", Integer),
    FIELD_NAMED(AC_REDIRECTION_INFO, isAutoReboot, "isAutoReboot", Integer),
    FIELD_CUT(AC_REDIRECTION_INFO, AlternateServer, "AlternateServer", Utf8Upper,
               "StringCchCopyW failed for Redirection Alternate server name."),
};

// Three integer columns, in the order the SmsInfo select and its @p1 to @p3 insert list them.
const FieldColumn kSmsInfo[] = {
    FIELD_NAMED(SMS_INFO, SmsCredits, "SmsCredits", Integer),
    FIELD_NAMED(SMS_INFO, SmsProviderId, "SmsProviderId", Integer),
    FIELD_NAMED(SMS_INFO, SmsCountryCode, "SmsCountryCode", Integer),
};

// The install path alone is kept as wide blob text; the three switches and the bandwidth value are
// integers.
const FieldColumn kClientInstall[] = {
    FIELD_NAMED(CLIENT_INSTALL_INFO, InstallPath, "InstallPath", WideBlob),
    FIELD_NAMED(CLIENT_INSTALL_INFO, ScanVulnerabilities, "ScanVulnerabilities", Integer),
    FIELD_NAMED(CLIENT_INSTALL_INFO, ScanAndRptAllInstalledApp, "ScanAndRptAllInstalledApp", Integer),
    FIELD_NAMED(CLIENT_INSTALL_INFO, RestrictBandwidth, "RestrictBandwidth", Integer),
    FIELD_NAMED(CLIENT_INSTALL_INFO, Bandwidth, "Bandwidth", Integer),
};

// TempPassword stays clear text: the file is shared with programs that
// read it so.
const FieldColumn kWebConUsers[] = {
    FIELD_NAMED(WEBCON_USER_INFO, Username, "Username", WideBlob),
    FIELD_NAMED(WEBCON_USER_INFO, UserGUID, "UserGUID", Utf8Text),
    FIELD_NAMED(WEBCON_USER_INFO, Password, "Password", Encrypted),
    FIELD_NAMED(WEBCON_USER_INFO, UserType, "UserType", Integer),
    FIELD_NAMED(WEBCON_USER_INFO, UserStatus, "UserStatus", Integer),
    FIELD_NAMED(WEBCON_USER_INFO, PendingTask, "PendingTask", Integer),
    FIELD_NAMED(WEBCON_USER_INFO, EmailId, "EmailId", Utf8Text),
    FIELD_NAMED(WEBCON_USER_INFO, TempPassword, "TempPassword", Utf8Wide),
    FIELD_NAMED(WEBCON_USER_INFO, bIsTempPwdAuthenticated, "IsTempPwdAuthenticated", Integer),
    FIELD_NAMED(WEBCON_USER_INFO, bIsAdminEmailIdSet, "IsAdminEmailIdSet", Integer),
    FIELD_NAMED(WEBCON_USER_INFO, LockTime, "LockTime", Integer64),
    FIELD_NAMED(WEBCON_USER_INFO, LoginAttempts, "LoginAttempts", Integer),
};

// The WebConGeneral module reads this table with "select *", so the table's own columns have to
// begin with Timeout and AutoSrvcPack, in that order, for the values to land in the right fields.
const FieldColumn kWebConGeneral[] = {
    FIELD_NAMED(WEBCON_GENERAL_INFO, Timeout, "Timeout", Integer),
    FIELD_NAMED(WEBCON_GENERAL_INFO, AutoSrvcPack, "AutoSrvcPack", Integer),
};

// Fourteen entries, one for each @p of the ClnActionVirScan insert; SettType is the table's first
// column and is written by the insert's %d, not through this list.
const FieldColumn kClnActionVirScan[] = {
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, ScanType, "ScanType", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, ScanMode, "ScanMode", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, ScanItems, "ScanItems", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, ScanPackedFiles, "ScanPackedFiles", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, ScanMailboxes, "ScanMailboxes", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, ScanArchives, "ScanArchives", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, ArchiveScanLevel, "ArchiveScanLevel", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, ArchiveVirusAction, "ArchiveVirusAction", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, ScanVirusAction, "ScanVirusAction", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, MalwareScan, "MalwareScan", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, MalwareAction, "MalwareAction", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, BootTimeScan, "BootTimeScan", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, BootTimeScanMode, "BootTimeScanMode", Integer),
    FIELD_NAMED(CLACTION_VIRSCAN_INFO, ScanPriority, "ScanPriority", Integer),
};

// A single column, read and written for SettType 0 or 1 by the two tuneup modules.
const FieldColumn kClnActionTuneup[] = {
    FIELD_NAMED(CLACTION_TUNEUP_INFO, TuneupNow, "TuneupNow", Integer),
};

// ScanPriority appears here and in the vulnerability and virus scan lists; each table holds its
// own value.
const FieldColumn kClnActionAppScan[] = {
    FIELD_NAMED(CLACTION_APPSCAN_INFO, AppScanNow, "AppScanNow", Integer),
    FIELD_NAMED(CLACTION_APPSCAN_INFO, ScanPriority, "ScanPriority", Integer),
};

// Same shape as the application scan list, read for SettType 0 or 1.
const FieldColumn kClnActionVulScan[] = {
    FIELD_NAMED(CLACTION_VULSCAN_INFO, VulScanNow, "VulScanNow", Integer),
    FIELD_NAMED(CLACTION_VULSCAN_INFO, ScanPriority, "ScanPriority", Integer),
};

// MailPastDays is read whole, as it is written.
const FieldColumn kReportSett[] = {
    FIELD_NAMED(REPORT_SETTINGS_INFO, AutoDeleteOldRpt, "AutoDeleteOldRpt", Integer),
    FIELD_NAMED(REPORT_SETTINGS_INFO, AutoMailRpt, "AutoMailRpt", Integer),
    FIELD_NAMED(REPORT_SETTINGS_INFO, DeleteAfterDays, "DeleteAfterDays", Integer),
    FIELD_NAMED(REPORT_SETTINGS_INFO, MailPastDays, "MailPastDays", Integer),
    FIELD_NAMED(REPORT_SETTINGS_INFO, MailFrequency, "MailFrequency", Integer),
    FIELD_NAMED(REPORT_SETTINGS_INFO, MailOnDay, "MailOnDay", Integer),
    FIELD_NAMED(REPORT_SETTINGS_INFO, MailAtTime, "MailAtTime", Integer),
    FIELD_NAMED(REPORT_SETTINGS_INFO, ReportModules, "ReportModules", Integer64),
    FIELD_NAMED(REPORT_SETTINGS_INFO, CheckValues, "CheckValues", Integer64),
    FIELD_NAMED(REPORT_SETTINGS_INFO, LastSentTime, "LastSentTime", SystemTime),
};

// The only column of AssetMgmntSett, selected and inserted as @p1.
const FieldColumn kAssetMgmntSett[] = {
    FIELD_NAMED(ASSET_MANAGEMENT_INFO, AssetManagement, "AssetManagement", Integer),
};

// The user name is the only text here and logs its own line when cut; the two visit times are
// 64-bit. No module in modules.cpp uses this table, and the array is reached only through
// ColumnsOfTable.
const FieldColumn kAssetAccounting[] = {
    FIELD_CUT(ASSET_ACCOUNTING_INFO, Username, "Username", Utf8Wide,
               "StringCchCopyW failed for username."),
    FIELD_NAMED(ASSET_ACCOUNTING_INFO, EarlierVisitTime, "EarlierVisitTime", Integer64),
    FIELD_NAMED(ASSET_ACCOUNTING_INFO, LatestVisitTime, "LatestVisitTime", Integer64),
    FIELD_NAMED(ASSET_ACCOUNTING_INFO, SessionID, "SessionID", Integer),
};

// Two integers, matching @p1 and @p2 of the OrvMsgSettings insert.
const FieldColumn kOrvMsgSettings[] = {
    FIELD_NAMED(ORV_MESSENGER_INFO, OrvMessenger, "OrvMessenger", Integer),
    FIELD_NAMED(ORV_MESSENGER_INFO, Interval, "Interval", Integer),
};

// Two integer columns, read and written as @p1 and @p2 of the InactiveClient statements.
const FieldColumn kInactiveClient[] = {
    FIELD_NAMED(INACTIVE_CLIENT_INFO, RemoveInactiveClient, "RemoveInactiveClient", Integer),
    FIELD_NAMED(INACTIVE_CLIENT_INFO, MarkInactiveAfterDays, "MarkInactiveAfterDays", Integer),
};

// The proxy server and user name are wide blob text and the password is of the Encrypted kind; the
// other four are integers, in ServerIntSett's column order.
const FieldColumn kServerIntSett[] = {
    FIELD_NAMED(SERVER_INTERNET_SETTINGS_INFO, ProxyStatus, "ProxyStatus", Integer),
    FIELD_NAMED(SERVER_INTERNET_SETTINGS_INFO, ProxyType, "ProxyType", Integer),
    FIELD_NAMED(SERVER_INTERNET_SETTINGS_INFO, ProxyServer, "ProxyServer", WideBlob),
    FIELD_NAMED(SERVER_INTERNET_SETTINGS_INFO, ProxyPort, "ProxyPort", Integer),
    FIELD_NAMED(SERVER_INTERNET_SETTINGS_INFO, Authentication, "Authentication", Integer),
    FIELD_NAMED(SERVER_INTERNET_SETTINGS_INFO, UserName, "UserName", WideBlob),
    FIELD_NAMED(SERVER_INTERNET_SETTINGS_INFO, Password, "Password", Encrypted),
};

// Five integers; Day, StartHrs and StartMins are carried as given, with no range check in this
// list.
const FieldColumn kBkupSchdSett[] = {
    FIELD_NAMED(BACKUP_SCHEDULE_INFO, EnableBackup, "EnableBackup", Integer),
    FIELD_NAMED(BACKUP_SCHEDULE_INFO, Day, "Day", Integer),
    FIELD_NAMED(BACKUP_SCHEDULE_INFO, StartHrs, "StartHrs", Integer),
    FIELD_NAMED(BACKUP_SCHEDULE_INFO, StartMins, "StartMins", Integer),
    FIELD_NAMED(BACKUP_SCHEDULE_INFO, Frequency, "Frequency", Integer),
};

// Shared by the two RW backup modules, which differ only in the SettType value, 1 or 0, that their
// queries are formatted with.
const FieldColumn kClnActRWSettings[] = {
    FIELD_NAMED(CLACTION_RW_BACKUP_INFO, RWBackupType, "RWBackupType", Integer),
};

#undef FIELD_CUT

// One entry of the lookup: a settings table id and the column list for its rows.
struct TABLE_COLUMNS {
  // Compared with the caller's id by ColumnsOfTable.
  DWORD dwTableId;
  // Lives in static storage, so the pointer ColumnsOfTable hands out stays valid for the whole
  // run.
  FieldTable columns;
};

// Pairs an id with a FieldTable made from the named column array.
#define TABLE(id, array) \
  { id, FieldTable(array) }

// Twenty-two tables, each id listed once; ColumnsOfTable returns the first match, so a second
// entry with the same id would never be found. The two event-notification lists sit under their
// own ids, though they fill one record type.
const TABLE_COLUMNS kTableColumns[] = {
    TABLE(TABLE_ID_EVT_MASTER_DB, kEvtNotifDb),
    TABLE(TABLE_ID_EVT_CFG, kEvtNotifCfg),
    TABLE(TABLE_ID_EVT_MISC, kEvtNotifMisc),
    TABLE(TABLE_ID_EVT_VIR_OUTBREAK_INFO, kEvtNotifOutbreak),
    TABLE(TABLE_ID_SMTP, kSmtpSett),
    TABLE(TABLE_ID_AC_REDIRECT, kACRedirection),
    TABLE(TABLE_ID_SMS_INFO, kSmsInfo),
    TABLE(TABLE_ID_CLIENT_INST, kClientInstall),
    TABLE(TABLE_ID_WEBCON_USERS, kWebConUsers),
    TABLE(TABLE_ID_WEBCON_GENERAL, kWebConGeneral),
    TABLE(TABLE_ID_CLACTION_VIRSCAN, kClnActionVirScan),
    TABLE(TABLE_ID_CLACTION_TUNEUP, kClnActionTuneup),
    TABLE(TABLE_ID_CLACTION_APPSCAN, kClnActionAppScan),
    TABLE(TABLE_ID_CLACTION_VULSCAN, kClnActionVulScan),
    TABLE(TABLE_ID_REPORTS, kReportSett),
    TABLE(TABLE_ID_ASSET_MANAGEMENT, kAssetMgmntSett),
    TABLE(TABLE_ID_ASSET_ACCOUNTING, kAssetAccounting),
    TABLE(TABLE_ID_ORV_MESSENGER, kOrvMsgSettings),
    TABLE(TABLE_ID_INACTIVE_CLIENT, kInactiveClient),
    TABLE(TABLE_ID_SERVER_INTERNET_SETTINGS, kServerIntSett),
    TABLE(TABLE_ID_BACKUP_SCHEDULE_SETTINGS, kBkupSchdSett),
    TABLE(TABLE_ID_CLACTION_RW_BACKUP_SETTINGS, kClnActRWSettings),
};

#undef TABLE

}  // namespace

// A linear scan of the 22 entries; the list is short enough that no index is kept.
const FieldTable* ColumnsOfTable(DWORD dwTableId) {
  for (const TABLE_COLUMNS& table : kTableColumns)
    if (table.dwTableId == dwTableId) return &table.columns;
  // An id with no entry, such as a table whose rows are not one record's fields, gives nullptr,
  // which callers must check before use.
  return nullptr;
}
