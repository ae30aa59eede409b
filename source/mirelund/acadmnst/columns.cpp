// The column-to-field tables of the settings tables: for each table, its
// columns in table order and the record field each one holds.
#include <cstddef>
#include <iterator>
#include <type_traits>

#include "acadmnst/fields.h"
#include "acadmnst/records.h"
#include "acadmnst/tables.h"

// The plain members of these two are addressed by offset.
static_assert(std::is_standard_layout_v<EVTNOTIF_SETTINGS>, "EVTNOTIF_SETTINGS");
static_assert(std::is_standard_layout_v<REPORT_SETTINGS_INFO>, "REPORT_SETTINGS_INFO");

namespace {

#define COLUMN(Record, field, column, form) \
  { column, FieldForm::form, offsetof(Record, field), sizeof(Record::field), nullptr }
#define COLUMN_CUT(Record, field, column, form, line) \
  { column, FieldForm::form, offsetof(Record, field), sizeof(Record::field), line }

const FIELD_COLUMN kEvtNotifDb[] = {
    COLUMN(EVTNOTIF_DB_INFO, EventID, "EventID", Integer),
    COLUMN(EVTNOTIF_DB_INFO, CategoryID, "CategoryID", Integer),
    COLUMN(EVTNOTIF_DB_INFO, NotifyType, "NotifyType", Integer),
    COLUMN(EVTNOTIF_DB_INFO, EmailSendDays, "EmailSendDays", Bytes),
    COLUMN(EVTNOTIF_DB_INFO, SmsSendDays, "SmsSendDays", Bytes),
};

// The two times are kept whole: a time from 2038 on must come back as it
// was written. Rows that hold 32-bit values read as before.
const FIELD_COLUMN kEvtNotifCfg[] = {
    COLUMN(EVTNOTIF_CFG_INFO, EventID, "EventID", Integer),
    COLUMN(EVTNOTIF_CFG_INFO, NotifyType, "NotifyType", Integer),
    COLUMN(EVTNOTIF_CFG_INFO, LastEmailTime, "LastEmailTime", Integer64),
    COLUMN(EVTNOTIF_CFG_INFO, LastSmsTime, "LastSmsTime", Integer64),
};

const FIELD_COLUMN kEvtNotifMisc[] = {
    COLUMN(EVTNOTIF_SETTINGS, EvtNotifEnabled, "EvtNotifEnabled", Integer),
};

const FIELD_COLUMN kEvtNotifOutbreak[] = {
    COLUMN(EVTNOTIF_SETTINGS, InfectionCount, "InfectionCount", Integer),
    COLUMN(EVTNOTIF_SETTINGS, ClientCount, "ClientCount", Integer),
    COLUMN(EVTNOTIF_SETTINGS, TimeLimit, "TimeLimit", Integer),
};

const FIELD_COLUMN kSmtpSett[] = {
    COLUMN_CUT(SMTP_SETTINGS_INFO, ServerIp, "ServerIp", Utf8Upper,
               "StringCchCopyW failed for server name."),
    COLUMN(SMTP_SETTINGS_INFO, Port, "Port", Integer),
    COLUMN(SMTP_SETTINGS_INFO, Username, "Username", WideBlob),
    COLUMN(SMTP_SETTINGS_INFO, wszPassword, "Password", Encrypted),
    COLUMN(SMTP_SETTINGS_INFO, FromId, "FromId", Narrow),
    COLUMN(SMTP_SETTINGS_INFO, ReqAuthentication, "ReqAuthentication", Integer),
    COLUMN(SMTP_SETTINGS_INFO, EncryptType, "EncryptType", Integer),
};

const FIELD_COLUMN kACRedirection[] = {
    COLUMN_CUT(AC_REDIRECTION_INFO, Server, "Server", Utf8Upper,
               "StringCchCopyW failed for Redirection server name."),
    COLUMN(AC_REDIRECTION_INFO, Port, "Port", Integer),
    COLUMN(AC_REDIRECTION_INFO, isAllClients, "isAllClients", Integer),
    COLUMN(AC_REDIRECTION_INFO, isAutoReboot, "isAutoReboot", Integer),
    COLUMN_CUT(AC_REDIRECTION_INFO, AlternateServer, "AlternateServer", Utf8Upper,
               "StringCchCopyW failed for Redirection Alternate server name."),
};

const FIELD_COLUMN kSmsInfo[] = {
    COLUMN(SMS_INFO, SmsCredits, "SmsCredits", Integer),
    COLUMN(SMS_INFO, SmsProviderId, "SmsProviderId", Integer),
    COLUMN(SMS_INFO, SmsCountryCode, "SmsCountryCode", Integer),
};

const FIELD_COLUMN kClientInstall[] = {
    COLUMN(CLIENT_INSTALL_INFO, InstallPath, "InstallPath", WideBlob),
    COLUMN(CLIENT_INSTALL_INFO, ScanVulnerabilities, "ScanVulnerabilities", Integer),
    COLUMN(CLIENT_INSTALL_INFO, ScanAndRptAllInstalledApp, "ScanAndRptAllInstalledApp", Integer),
    COLUMN(CLIENT_INSTALL_INFO, RestrictBandwidth, "RestrictBandwidth", Integer),
    COLUMN(CLIENT_INSTALL_INFO, Bandwidth, "Bandwidth", Integer),
};

// TempPassword stays clear text: the file is shared with programs that
// read it so.
const FIELD_COLUMN kWebConUsers[] = {
    COLUMN(WEBCON_USER_INFO, Username, "Username", WideBlob),
    COLUMN(WEBCON_USER_INFO, UserGUID, "UserGUID", Narrow),
    COLUMN(WEBCON_USER_INFO, Password, "Password", Encrypted),
    COLUMN(WEBCON_USER_INFO, UserType, "UserType", Integer),
    COLUMN(WEBCON_USER_INFO, UserStatus, "UserStatus", Integer),
    COLUMN(WEBCON_USER_INFO, PendingTask, "PendingTask", Integer),
    COLUMN(WEBCON_USER_INFO, EmailId, "EmailId", Narrow),
    COLUMN(WEBCON_USER_INFO, TempPassword, "TempPassword", Utf8),
    COLUMN(WEBCON_USER_INFO, bIsTempPwdAuthenticated, "IsTempPwdAuthenticated", Integer),
    COLUMN(WEBCON_USER_INFO, bIsAdminEmailIdSet, "IsAdminEmailIdSet", Integer),
    COLUMN(WEBCON_USER_INFO, LockTime, "LockTime", Integer64),
    COLUMN(WEBCON_USER_INFO, LoginAttempts, "LoginAttempts", Integer),
};

const FIELD_COLUMN kWebConGeneral[] = {
    COLUMN(WEBCON_GENERAL_INFO, Timeout, "Timeout", Integer),
    COLUMN(WEBCON_GENERAL_INFO, AutoSrvcPack, "AutoSrvcPack", Integer),
};

const FIELD_COLUMN kClnActionVirScan[] = {
    COLUMN(CLACTION_VIRSCAN_INFO, ScanType, "ScanType", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, ScanMode, "ScanMode", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, ScanItems, "ScanItems", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, ScanPackedFiles, "ScanPackedFiles", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, ScanMailboxes, "ScanMailboxes", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, ScanArchives, "ScanArchives", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, ArchiveScanLevel, "ArchiveScanLevel", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, ArchiveVirusAction, "ArchiveVirusAction", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, ScanVirusAction, "ScanVirusAction", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, MalwareScan, "MalwareScan", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, MalwareAction, "MalwareAction", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, BootTimeScan, "BootTimeScan", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, BootTimeScanMode, "BootTimeScanMode", Integer),
    COLUMN(CLACTION_VIRSCAN_INFO, ScanPriority, "ScanPriority", Integer),
};

const FIELD_COLUMN kClnActionTuneup[] = {
    COLUMN(CLACTION_TUNEUP_INFO, TuneupNow, "TuneupNow", Integer),
};

const FIELD_COLUMN kClnActionAppScan[] = {
    COLUMN(CLACTION_APPSCAN_INFO, AppScanNow, "AppScanNow", Integer),
    COLUMN(CLACTION_APPSCAN_INFO, ScanPriority, "ScanPriority", Integer),
};

const FIELD_COLUMN kClnActionVulScan[] = {
    COLUMN(CLACTION_VULSCAN_INFO, VulScanNow, "VulScanNow", Integer),
    COLUMN(CLACTION_VULSCAN_INFO, ScanPriority, "ScanPriority", Integer),
};

// MailPastDays is read whole, as it is written.
const FIELD_COLUMN kReportSett[] = {
    COLUMN(REPORT_SETTINGS_INFO, AutoDeleteOldRpt, "AutoDeleteOldRpt", Integer),
    COLUMN(REPORT_SETTINGS_INFO, AutoMailRpt, "AutoMailRpt", Integer),
    COLUMN(REPORT_SETTINGS_INFO, DeleteAfterDays, "DeleteAfterDays", Integer),
    COLUMN(REPORT_SETTINGS_INFO, MailPastDays, "MailPastDays", Integer),
    COLUMN(REPORT_SETTINGS_INFO, MailFrequency, "MailFrequency", Integer),
    COLUMN(REPORT_SETTINGS_INFO, MailOnDay, "MailOnDay", Integer),
    COLUMN(REPORT_SETTINGS_INFO, MailAtTime, "MailAtTime", Integer),
    COLUMN(REPORT_SETTINGS_INFO, ReportModules, "ReportModules", Integer64),
    COLUMN(REPORT_SETTINGS_INFO, CheckValues, "CheckValues", Integer64),
    COLUMN(REPORT_SETTINGS_INFO, LastSentTime, "LastSentTime", SystemTime),
};

const FIELD_COLUMN kAssetMgmntSett[] = {
    COLUMN(ASSET_MANAGEMENT_INFO, AssetManagement, "AssetManagement", Integer),
};

const FIELD_COLUMN kAssetAccounting[] = {
    COLUMN_CUT(ASSET_ACCOUNTING_INFO, Username, "Username", Utf8,
               "StringCchCopyW failed for username."),
    COLUMN(ASSET_ACCOUNTING_INFO, EarlierVisitTime, "EarlierVisitTime", Integer64),
    COLUMN(ASSET_ACCOUNTING_INFO, LatestVisitTime, "LatestVisitTime", Integer64),
    COLUMN(ASSET_ACCOUNTING_INFO, SessionID, "SessionID", Integer),
};

const FIELD_COLUMN kOrvMsgSettings[] = {
    COLUMN(ORV_MESSENGER_INFO, OrvMessenger, "OrvMessenger", Integer),
    COLUMN(ORV_MESSENGER_INFO, Interval, "Interval", Integer),
};

const FIELD_COLUMN kInactiveClient[] = {
    COLUMN(INACTIVE_CLIENT_INFO, RemoveInactiveClient, "RemoveInactiveClient", Integer),
    COLUMN(INACTIVE_CLIENT_INFO, MarkInactiveAfterDays, "MarkInactiveAfterDays", Integer),
};

const FIELD_COLUMN kServerIntSett[] = {
    COLUMN(SERVER_INTERNET_SETTINGS_INFO, ProxyStatus, "ProxyStatus", Integer),
    COLUMN(SERVER_INTERNET_SETTINGS_INFO, ProxyType, "ProxyType", Integer),
    COLUMN(SERVER_INTERNET_SETTINGS_INFO, ProxyServer, "ProxyServer", WideBlob),
    COLUMN(SERVER_INTERNET_SETTINGS_INFO, ProxyPort, "ProxyPort", Integer),
    COLUMN(SERVER_INTERNET_SETTINGS_INFO, Authentication, "Authentication", Integer),
    COLUMN(SERVER_INTERNET_SETTINGS_INFO, UserName, "UserName", WideBlob),
    COLUMN(SERVER_INTERNET_SETTINGS_INFO, Password, "Password", Encrypted),
};

const FIELD_COLUMN kBkupSchdSett[] = {
    COLUMN(BACKUP_SCHEDULE_INFO, EnableBackup, "EnableBackup", Integer),
    COLUMN(BACKUP_SCHEDULE_INFO, Day, "Day", Integer),
    COLUMN(BACKUP_SCHEDULE_INFO, StartHrs, "StartHrs", Integer),
    COLUMN(BACKUP_SCHEDULE_INFO, StartMins, "StartMins", Integer),
    COLUMN(BACKUP_SCHEDULE_INFO, Frequency, "Frequency", Integer),
};

const FIELD_COLUMN kClnActRWSettings[] = {
    COLUMN(CLACTION_RW_BACKUP_INFO, RWBackupType, "RWBackupType", Integer),
};

#undef COLUMN
#undef COLUMN_CUT

struct TABLE_COLUMNS {
  DWORD dwTableId;
  COLUMN_SET columns;
};

#define TABLE(id, array) \
  { id, { array, std::size(array) } }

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

const COLUMN_SET* ColumnsOfTable(DWORD dwTableId) {
  for (const TABLE_COLUMNS& table : kTableColumns)
    if (table.dwTableId == dwTableId) return &table.columns;
  return nullptr;
}
