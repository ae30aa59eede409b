/*
 * Lists the settings modules the store can read and write, by id. Each one names its settings
 * table, the SettType value its rows carry or kNoSettType, a select whose column order matches the
 * table's column list, an insert whose @p names BindFields fills from @p1 up, and a final flag.
 * The SettType 1 and 0 modules of one action table share their query texts, which hold a %d for
 * the SettType; the other queries have none. FindSettingsModule hands out a pointer into this
 * static table.
 */
#include "acadmnst/modules.h"

#include "acadmnst/records.h"
#include "acadmnst/tables.h"

namespace {

// The fourteen columns follow kClnActionVirScan in columns.cpp, since result column i fills entry
// i; the %d picks the row of one SettType.
const char kVirScanSelect[] =
    "select ScanType, ScanMode, ScanItems, ScanPackedFiles, ScanMailboxes, ScanArchives, "
    "ArchiveScanLevel, ArchiveVirusAction, ScanVirusAction, MalwareScan, MalwareAction, "
    "BootTimeScan, BootTimeScanMode, ScanPriority from ClnActionVirScan where SettType = %d;";
// The SettType goes in through %d as the first value, before @p1 to @p14, so this insert depends
// on SettType being the table's first column.
const char kVirScanInsert[] =
    "insert into ClnActionVirScan values (%d, @p1, @p2, @p3, @p4, @p5, @p6, @p7, @p8, @p9, @p10, "
    "@p11, @p12, @p13, @p14);";
// Shared by the TYPE1 and TYPE0 tuneup modules, which differ only in the value put into %d.
const char kTuneupSelect[] = "select TuneupNow from ClnActionTuneup where SettType = %d;";
const char kTuneupInsert[] = "insert into ClnActionTuneup values (%d, @p1);";
const char kAppScanSelect[] =
    "select AppScanNow, ScanPriority from ClnActionAppScan where SettType = %d;";
const char kAppScanInsert[] = "insert into ClnActionAppScan values (%d, @p1, @p2);";
const char kVulScanSelect[] =
    "select VulScanNow, ScanPriority from ClnActionVulScan where SettType = %d;";
const char kVulScanInsert[] = "insert into ClnActionVulScan values (%d, @p1, @p2);";
// Used by both RW backup modules, like the action-scan texts above.
const char kRWBackupSelect[] = "select RWBackupType from ClnActRWSettings where SettType = %d;";
const char kRWBackupInsert[] = "insert into ClnActRWSettings values (%d, @p1);";

// Twenty modules, each id listed once; the lookup takes the first match. WebConGeneral alone
// selects "*", so its result comes in the table's own column order, which has to start Timeout,
// AutoSrvcPack. The event-notification, web-console user, report and asset accounting tables have
// column lists but no module here.
const SETTINGS_MODULE kModules[] = {
    {HESTORIL_MODULE_ID_SMTP_SETTINGS, TABLE_ID_SMTP, kNoSettType,
     "select ServerIp, Port, Username, Password, FromId, ReqAuthentication, EncryptType from "
     "SmtpSett;",
     "insert into SmtpSett values (@p1, @p2, @p3, @p4, @p5, @p6, @p7);", false},
    {HESTORIL_MODULE_ID_AC_REDIRECTION, TABLE_ID_AC_REDIRECT, kNoSettType,
     "select Server, Port, isAllClients, isAutoReboot, AlternateServer from ACRedirection;",
     "insert into ACRedirection values (@p1, @p2, @p3, @p4, @p5);", false},
    {HESTORIL_MODULE_ID_SMS_INFO, TABLE_ID_SMS_INFO, kNoSettType,
     "select SmsCredits, SmsProviderId, SmsCountryCode from SmsInfo;",
     "insert into SmsInfo values (@p1, @p2, @p3);", false},
    {HESTORIL_MODULE_ID_CLIENT_INSTALL, TABLE_ID_CLIENT_INST, kNoSettType,
     "select InstallPath, ScanVulnerabilities, ScanAndRptAllInstalledApp, RestrictBandwidth, "
     "Bandwidth from ClientInstall;",
     "insert into ClientInstall values (@p1, @p2, @p3, @p4, @p5);", false},
    {HESTORIL_MODULE_ID_WEBCON_GENERAL, TABLE_ID_WEBCON_GENERAL, kNoSettType,
     "select * from WebConGeneral;", "insert into WebConGeneral values (@p1, @p2);", false},
    {HESTORIL_MODULE_ID_CLACTION_VIRSCAN_TYPE1, TABLE_ID_CLACTION_VIRSCAN, 1, kVirScanSelect,
     kVirScanInsert, false},
    {HESTORIL_MODULE_ID_CLACTION_TUNEUP_TYPE1, TABLE_ID_CLACTION_TUNEUP, 1, kTuneupSelect,
     kTuneupInsert, false},
    {HESTORIL_MODULE_ID_CLACTION_APPSCAN_TYPE1, TABLE_ID_CLACTION_APPSCAN, 1, kAppScanSelect,
     kAppScanInsert, false},
    {HESTORIL_MODULE_ID_CLACTION_VULSCAN_TYPE1, TABLE_ID_CLACTION_VULSCAN, 1, kVulScanSelect,
     kVulScanInsert, false},
    {HESTORIL_MODULE_ID_CLACTION_VIRSCAN_TYPE0, TABLE_ID_CLACTION_VIRSCAN, 0, kVirScanSelect,
     kVirScanInsert, false},
    {HESTORIL_MODULE_ID_CLACTION_TUNEUP_TYPE0, TABLE_ID_CLACTION_TUNEUP, 0, kTuneupSelect,
     kTuneupInsert, false},
    {HESTORIL_MODULE_ID_CLACTION_APPSCAN_TYPE0, TABLE_ID_CLACTION_APPSCAN, 0, kAppScanSelect,
     kAppScanInsert, false},
    {HESTORIL_MODULE_ID_CLACTION_VULSCAN_TYPE0, TABLE_ID_CLACTION_VULSCAN, 0, kVulScanSelect,
     kVulScanInsert, false},
    {HESTORIL_MODULE_ID_ASSET_MANAGEMENT, TABLE_ID_ASSET_MANAGEMENT, kNoSettType,
     "select AssetManagement from AssetMgmntSett;", "insert into AssetMgmntSett values (@p1);",
     true},
    {HESTORIL_MODULE_ID_ORV_MESSENGER, TABLE_ID_ORV_MESSENGER, kNoSettType,
     "select OrvMessenger, Interval from OrvMsgSettings;",
     "insert into OrvMsgSettings values (@p1, @p2);", true},
    {HESTORIL_MODULE_ID_INACTIVE_CLIENT, TABLE_ID_INACTIVE_CLIENT, kNoSettType,
     "select RemoveInactiveClient, MarkInactiveAfterDays from InactiveClient;",
     "insert into InactiveClient values (@p1, @p2);", true},
    {HESTORIL_MODULE_ID_SERVER_INTERNET_SETTINGS, TABLE_ID_SERVER_INTERNET_SETTINGS, kNoSettType,
     "select ProxyStatus, ProxyType, ProxyServer, ProxyPort, Authentication, UserName, Password "
     "from ServerIntSett;",
     "insert into ServerIntSett values (@p1, @p2, @p3, @p4, @p5, @p6, @p7);", true},
    {HESTORIL_MODULE_ID_BACKUP_SCHEDULE, TABLE_ID_BACKUP_SCHEDULE_SETTINGS, kNoSettType,
     "select EnableBackup, Day, StartHrs, StartMins, Frequency from BkupSchdSett;",
     "insert into BkupSchdSett values (@p1, @p2, @p3, @p4, @p5);", true},
    {HESTORIL_MODULE_ID_CLACTION_RW_BACKUP_TYPE1, TABLE_ID_CLACTION_RW_BACKUP_SETTINGS, 1,
     kRWBackupSelect, kRWBackupInsert, false},
    {HESTORIL_MODULE_ID_CLACTION_RW_BACKUP_TYPE0, TABLE_ID_CLACTION_RW_BACKUP_SETTINGS, 0,
     kRWBackupSelect, kRWBackupInsert, false},
};

}  // namespace

// A linear scan of the twenty entries; the result points into static storage and is never freed.
const SETTINGS_MODULE* FindSettingsModule(DWORD dwModuleId) {
  for (const SETTINGS_MODULE& module : kModules)
    if (module.dwModuleId == dwModuleId) return &module;
  // An id with no entry gives nullptr, which the caller must check.
  return nullptr;
}
