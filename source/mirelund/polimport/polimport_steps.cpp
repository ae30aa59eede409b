// The settings of a policy from the scan settings to the tune-up schedule,
// in the order they are copied: each settings row before the lists that
// refer to it.
#include "polimport/polimport.h"

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polimport/polimport_copy.h"
#include "shared/dblog.h"

namespace polimport {
namespace {

// There are no probes, so the null no-defaults message is never read.
const SettingsStep kScan = {
    "ScanSettings", "TABLE_NAME_SCAN_SETTINGS not found.", nullptr,
    "insert or replace into main.ScanSettings select %d AS PolicyId, ScanType, ScanFileType, "
    "ScanPackedFile, ScanMailbox, ScanArchiveFile, ScanArchiveLevel, ArchiveActionOnVirusFound, "
    "ActionOnVirusFound, StartupLoadVirusProtection, VirusProtAlertMsg, "
    "VirusProtRptSrcOfInfection, VirusProtActionOnVirusFound, HeurScan, SubmitHeurSuspicious, "
    "NotifyOnHeurSubmission, BlockSuspiciousPackedFiles, AutomaticRougewareScan, "
    "DisconnectOnVirusFound, DisconnectOnHeurFound, ExtensionsToBeExcluded, BDS, BDSLevel from "
    "%s.ScanSettings where PolicyId=%d;",
    {}};

// Probes are tried in order: a file without AttachmentControl takes eleven columns from policy 0,
// and one that has it but lacks POP3Port takes only the six port columns.
const SettingsStep kEmail = {
    "EmailSettings", "TABLE_NAME_EMAIL_SETTINGS not found.",
    "TABLE_NAME_EMAIL_SETTINGS no record found for preconfig policy.",
    "insert or replace into main.EmailSettings select %d AS PolicyId, EmailProtection, "
    "TrustedMailClients, SpamProtection, SpamProtLevel, WhiteList, BlackList, "
    "BlockAttachmentMultipleExt, BlockVulnerableEmails, AttachmentControl, BlockAttachmentType, "
    "SSLScanning, POP3Port, IMAPPort, POP3PortOverSSL, IMAPPortOverSSL, SMTPPort, SMTPSSLPort "
    "from %s.EmailSettings where PolicyId=%d;",
    {{"AttachmentControl",
      "insert or replace into main.EmailSettings select %d AS PolicyId, EmailProtection, "
      "TrustedMailClients, SpamProtection, SpamProtLevel, WhiteList, BlackList,  %d AS "
      "BlockAttachmentMultipleExt,  %d AS BlockVulnerableEmails,  %d AS AttachmentControl,  %d "
      "AS BlockAttachmentType,  %d AS SSLScanning,  %d AS POP3Port,  %d AS IMAPPort,  %d AS "
      "POP3PortOverSSL,  %d AS IMAPPortOverSSL,  %d AS SMTPPort,  %d AS SMTPSSLPort from "
      "%s.EmailSettings where PolicyId=%d;",
      {"BlockAttachmentMultipleExt", "BlockVulnerableEmails", "AttachmentControl",
       "BlockAttachmentType", "SSLScanning", "POP3Port", "IMAPPort", "POP3PortOverSSL",
       "IMAPPortOverSSL", "SMTPPort", "SMTPSSLPort"}},
     {"POP3Port",
      "insert or replace into main.EmailSettings select %d AS PolicyId, EmailProtection, "
      "TrustedMailClients, SpamProtection, SpamProtLevel, WhiteList, BlackList, "
      "BlockAttachmentMultipleExt, BlockVulnerableEmails, AttachmentControl, "
      "BlockAttachmentType, SSLScanning,  %d AS POP3Port,  %d AS IMAPPort,  %d AS "
      "POP3PortOverSSL,  %d AS IMAPPortOverSSL,  %d AS SMTPPort,  %d AS SMTPSSLPort from "
      "%s.EmailSettings where PolicyId=%d;",
      {"POP3Port", "IMAPPort", "POP3PortOverSSL", "IMAPPortOverSSL", "SMTPPort", "SMTPSSLPort"}}}};

// No probes, so every column must exist in the file.
const SettingsStep kExternalDrives = {
    "ExternalDriveSettings", "TABLE_NAME_EXTERNAL_DRIVE_SETTINGS not found.", nullptr,
    "insert or replace into main.ExternalDriveSettings select %d AS PolicyId, "
    "ScanExternalDrives, AutorunProtection, ScanMobiles from %s.ExternalDriveSettings where "
    "PolicyId=%d;",
    {}};

const SettingsStep kIdsIps = {
    "IDSIPSSettings", "TABLE_NAME_IDSIPS_SETTINGS not found.", nullptr,
    "insert or replace into main.IDSIPSSettings select %d AS PolicyId, IDSIPSStatus, "
    "DetectPortScanAttack, PortScanLevel, PortScanDuration, PortScanAttackCount, "
    "DetectDDoSAttack, DDoSLevel, DDoSDuration, DDoSAttackCount, BlockAttackerIP, BlockDuration, "
    "DisconnectSystem, NotificationForAttack from %s.IDSIPSSettings where PolicyId=%d;",
    {}};

const SettingsStep kAppCtrl = {
    "AppCtrlSettings", "TABLE_NAME_APPCTRL_SETTINGS not found.", nullptr,
    "insert or replace into main.AppCtrlSettings select %d AS PolicyId, BlockUnauthApps, "
    "NotifyUser from %s.AppCtrlSettings where PolicyId=%d;",
    {}};

// A file without ScheduleInternetAccess takes both access columns from policy 0.
const SettingsStep kWebSec = {
    "WebSecSettings", "TABLE_NAME_WEBSEC_SETTINGS not found.",
    "TABLE_NAME_WEBSEC_SETTINGS no record found for preconfig policy.",
    "insert or replace into main.WebSecSettings select %d AS PolicyId, BrowsingProt, "
    "PhishingProt, RestrictCategory, RestrictWebsites, NotifyUser, WebSecReport, "
    "ScheduleInternetAccess, AllowInternetAccessType from %s.WebSecSettings where PolicyId=%d;",
    {{"ScheduleInternetAccess",
      "insert or replace into main.WebSecSettings select %d AS PolicyId, BrowsingProt, "
      "PhishingProt, RestrictCategory, RestrictWebsites, NotifyUser, WebSecReport,  %d AS "
      "ScheduleInternetAccess,  %d AS AllowInternetAccessType from %s.WebSecSettings where "
      "PolicyId=%d;",
      {"ScheduleInternetAccess", "AllowInternetAccessType"}}}};

const SettingsStep kUpdate = {
    "UpdateSettings", "TABLE_NAME_UPDATE_SETTINGS not found.", nullptr,
    "insert or replace into main.UpdateSettings select %d AS PolicyId, AutomaticUpdate, "
    "UpdateNotifyWindow, UpdateFrequency, UpdateStartTimeHr, UpdateStartTimeMin, "
    "UpdateRepeatHr, UpdateMode from %s.UpdateSettings where PolicyId=%d;",
    {}};

// In the fallback, SystemTime uses %lld to match the 64-bit read in AddColumns, and the other five
// defaults use %d.
const SettingsStep kScheduleScan = {
    "ScheduleScanSettings", "TABLE_NAME_SCHEDULE_SCAN_SETTINGS not found.",
    "TABLE_NAME_SCHEDULE_SCAN_SETTINGS no record found for preconfig policy.",
    "insert or replace into main.ScheduleScanSettings select %d AS PolicyId, ScheduleScan, "
    "SchdFrequency, SchdWeekday, SchdDate, SchdStartHrs, SchdStartMin, SchdRepeatScan, "
    "SchdRepeatHrs, SchdRepeatDays, OfflineNotification, ScanType, ScanMode, ScanFileType, "
    "ScanPackedFile, ScanMailbox, ScanArchiveFile, ScanArchiveLevel, ActionOnVirusFound, "
    "ArchiveActionOnVirusFound, ScanAntiMalware, AntiMalwareAction, ScanPriority, SkipOption, "
    "ValidityMins, SystemTime, BootTimeScan, BootTimeScanMode from %s.ScheduleScanSettings where "
    "PolicyId=%d;",
    {{"ScanPriority",
      "insert or replace into main.ScheduleScanSettings select %d AS PolicyId, ScheduleScan, "
      "SchdFrequency, SchdWeekday, SchdDate, SchdStartHrs, SchdStartMin, SchdRepeatScan, "
      "SchdRepeatHrs, SchdRepeatDays, OfflineNotification, ScanType, ScanMode, ScanFileType, "
      "ScanPackedFile, ScanMailbox, ScanArchiveFile, ScanArchiveLevel, ActionOnVirusFound, "
      "ArchiveActionOnVirusFound, ScanAntiMalware, AntiMalwareAction,  %d AS ScanPriority,  %d "
      "AS SkipOption,  %d AS ValidityMins,  %lld AS SystemTime,  %d AS BootTimeScan,  %d AS "
      "BootTimeScanMode from %s.ScheduleScanSettings where PolicyId=%d;",
      {"ScanPriority", "SkipOption", "ValidityMins", "SystemTime", "BootTimeScan",
       "BootTimeScanMode"}}}};

// A file without ScanPriority takes four columns from policy 0, including the 64-bit SystemTime.
const SettingsStep kScheduleAppScan = {
    "ScheduleAppScanSettings", "TABLE_NAME_SCHEDULE_APP_SCAN_SETTINGS not found.",
    "TABLE_NAME_SCHEDULE_APP_SCAN_SETTINGS no record found for preconfig policy.",
    "insert or replace into main.ScheduleAppScanSettings select %d AS PolicyId, ScheduleScan, "
    "SchdFrequency, SchdWeekday, SchdDate, SchdStartHrs, SchdStartMin, SchdRepeatScan, "
    "SchdRepeatHrs, SchdRepeatDays, OfflineNotification, ScanType, ScanPriority, SkipOption, "
    "ValidityMins, SystemTime from %s.ScheduleAppScanSettings where PolicyId=%d;",
    {{"ScanPriority",
      "insert or replace into main.ScheduleAppScanSettings select %d AS PolicyId, ScheduleScan, "
      "SchdFrequency, SchdWeekday, SchdDate, SchdStartHrs, SchdStartMin, SchdRepeatScan, "
      "SchdRepeatHrs, SchdRepeatDays, OfflineNotification, ScanType,  %d AS ScanPriority,  %d "
      "AS SkipOption,  %d AS ValidityMins,  %lld AS SystemTime from %s.ScheduleAppScanSettings "
      "where PolicyId=%d;",
      {"ScanPriority", "SkipOption", "ValidityMins", "SystemTime"}}}};

// The probe here is SkipOption, and three columns come from policy 0.
const SettingsStep kScheduleTuneup = {
    "ScheduleTuneupSettings", "TABLE_NAME_SCHEDULE_TUNEUP_SETTINGS not found.",
    "TABLE_NAME_SCHEDULE_TUNEUP_SETTINGS no record found for preconfig policy.",
    "insert or replace into main.ScheduleTuneupSettings select %d AS PolicyId, ScheduleScan, "
    "SchdWeekday, SchdStartHrs, SchdStartMin, SchdRepeatScan, SchdRepeatWeeks, "
    "OfflineNotification, TuneupType, SkipOption, ValidityMins, SystemTime from "
    "%s.ScheduleTuneupSettings where PolicyId=%d;",
    {{"SkipOption",
      "insert or replace into main.ScheduleTuneupSettings select %d AS PolicyId, ScheduleScan, "
      "SchdWeekday, SchdStartHrs, SchdStartMin, SchdRepeatScan, SchdRepeatWeeks, "
      "OfflineNotification, TuneupType,  %d AS SkipOption,  %d AS ValidityMins,  %lld AS "
      "SystemTime from %s.ScheduleTuneupSettings where PolicyId=%d;",
      {"SkipOption", "ValidityMins", "SystemTime"}}}};

// It has no logging name, so CopyList writes no info lines for it.
const ListStep kScanExclusion = {
    "ScanExclusion", POLSETT_TABLE_ID_SCAN_EXCLUSION,
    "insert into main.ScanExclusion select %d AS PolicyId, Path, IncludeSubFolder, ExcludeFor "
    "from %s.ScanExclusion where PolicyId=%d;"};
// The trusted client list writes email_id before PolicyId, yet its placeholders still take new id,
// attach name and import id in that order; its logging name turns on CopyList's info lines.
const ListStep kEmailLists[] = {
    {"EmailWhiteBlackList", POLSETT_TABLE_ID_EMAIL_WHITE_BLACK_LIST,
     "insert into main.EmailWhiteBlackList select %d AS PolicyId, EmailId, Type from "
     "%s.EmailWhiteBlackList where PolicyId=%d;"},
    {"EsExtensionSettings", POLSETT_TABLE_ID_EMAIL_EXTENSION_SETTINGS,
     "insert into main.EsExtensionSettings select %d AS PolicyId, Extension from "
     "%s.EsExtensionSettings where PolicyId=%d;"},
    {"EmailTrustedClientList", POLSETT_TABLE_ID_EMAIL_TRUSTED_CLIENT_LIST,
     "insert or replace into main.EmailTrustedClientList select email_id, %d AS PolicyId from "
     "%s.EmailTrustedClientList where PolicyId=%d;",
     false, "TABLE_NAME_EMAIL_TRUSTED_CLIENT_LIST"},
};
const ListStep kIdsIpsLists[] = {
    {"IDSIPSExclusionIP", POLSETT_TABLE_ID_IDSIPS_EXCLUSION_IP,
     "insert into main.IDSIPSExclusionIP select %d AS PolicyId, ExclusionType, IPAddressType, "
     "IPAddressStart, IPAddressEnd from %s.IDSIPSExclusionIP where PolicyId=%d;"},
    {"IDSIPSExclusionPort", POLSETT_TABLE_ID_IDSIPS_EXCLUSION_PORT,
     "insert into main.IDSIPSExclusionPort select %d AS PolicyId, ExclusionType, ExclPortType, "
     "ExclPortStart, ExclPortEnd from %s.IDSIPSExclusionPort where PolicyId=%d;"},
};
// The sub-category and app lists set the skip flag, so CopyList adds the excluded id string as a
// fourth value for NOT IN (%s); the category list does not.
const ListStep kAppCtrlLists[] = {
    {"AppCtrlCategory", POLSETT_TABLE_ID_APPCTRL_CATEGORY,
     "insert into main.AppCtrlCategory select %d AS PolicyId, CategoryId, AccessStatus from "
     "%s.AppCtrlCategory where PolicyId=%d;"},
    {"AppCtrlSubCategory", POLSETT_TABLE_ID_APPCTRL_SUBCATEGORY,
     "insert into main.AppCtrlSubCategory select %d AS PolicyId, SubCategoryId, CategoryId, "
     "AccessStatus from %s.AppCtrlSubCategory where PolicyId=%d AND SubCategoryId NOT IN (%s);",
     true},
    {"AppCtrlApps", POLSETT_TABLE_ID_APPCTRL_APPS,
     "insert into main.AppCtrlApps select %d AS PolicyId, ApplicationId, SubCategoryId, "
     "CategoryId, AccessStatus from %s.AppCtrlApps where PolicyId=%d AND SubCategoryId NOT IN "
     "(%s);",
     true},
};
const ListStep kWebSecLists[] = {
    {"WebSecBrowsPhishUrlExclusion", POLSETT_TABLE_ID_WEBSEC_URL_EXCLUSION,
     "insert into main.WebSecBrowsPhishUrlExclusion select %d AS PolicyId, URL from "
     "%s.WebSecBrowsPhishUrlExclusion where PolicyId=%d;"},
    {"WebSecWebCategories", POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES,
     "insert into main.WebSecWebCategories select %d AS PolicyId, CategoryId, CategoryAccess from "
     "%s.WebSecWebCategories where PolicyId=%d;"},
    {"WebSecWebCategoriesExclusion", POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES_EXCLUSION,
     "insert into main.WebSecWebCategoriesExclusion select %d AS PolicyId, URL, BlockSubdomain "
     "from %s.WebSecWebCategoriesExclusion where PolicyId=%d;"},
};
const ListStep kWebSecTimeLists[] = {
    {"WebSecInternetAccessTimeSettings", POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_TIME_SETTINGS,
     "insert into main.WebSecInternetAccessTimeSettings select %d AS PolicyId, AccessDay, "
     "StartTimeHrs, StartTimeMin, EndTimeHrs, EndTimeMin from "
     "%s.WebSecInternetAccessTimeSettings where PolicyId=%d;"},
    {"WebSecInternetAccessUrlExclusion", POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_URL_EXCLUSION,
     "insert into main.WebSecInternetAccessUrlExclusion select %d AS PolicyId, URL from "
     "%s.WebSecInternetAccessUrlExclusion where PolicyId=%d;"},
};

// Stops at the first list that fails, leaving the later lists uncopied.
template <size_t N>
bool CopyLists(PolicyCopy& copy, const ListStep (&steps)[N]) {
  for (const ListStep& step : steps)
    if (!CopyList(copy, step)) return false;
  return true;
}

// WebSecURLIP holds the restricted sites' addresses; a failure to make it
// is only logged.
void MakeUrlIpTable(PolicyCopy& copy) {
  // The table is created only when main lacks it, and a local error slot keeps a failure out of
  // the caller's error.
  if (copy.MainCount("WebSecURLIP") >= 0) return;
  DWORD dwError = 0;
  if (!CreatePolicySettingTable(&copy.Db(), POLSETT_TABLE_ID_WEBSEC_URLIP, &dwError))
    DBLOG(DBLOG_ERROR, "CreatePolicySettingTable(URL-IP) failed.");
}

bool CopyWebSecurity(PolicyCopy& copy) {
  // Order: settings, the first lists, the URL-IP table that CopyRestrictedSites deletes from and
  // inserts into, the restricted sites, then the time lists.
  if (!CopySettings(copy, kWebSec) || !CopyLists(copy, kWebSecLists)) return false;
  MakeUrlIpTable(copy);
  return CopyRestrictedSites(copy) && CopyLists(copy, kWebSecTimeLists);
}

bool CopyScanAndEmail(PolicyCopy& copy) {
  // The scan statement is formatted here only to log it; CopySettings formats and runs it again.
  const std::string strSql =
      mirelund_sql::FormatSql(kScan.pszStatement, {copy.NewId(), copy.Attach(), copy.ImportId()});
  DBLOG(DBLOG_INFO, "bufSql : %s", strSql.c_str());
  return CopySettings(copy, kScan) && CopyList(copy, kScanExclusion) &&
         CopySettings(copy, kEmail) && CopyLists(copy, kEmailLists);
}

bool CopyAll(PolicyCopy& copy) {
  // Each step runs only if all the steps before it succeeded. The order keeps each settings row
  // ahead of the lists that belong to it, and the optional sections run last.
  return CopyScanAndEmail(copy) && CopyInternetSettings(copy) &&
         CopySettings(copy, kExternalDrives) && CopySettings(copy, kIdsIps) &&
         CopyLists(copy, kIdsIpsLists) && CopyFirewall(copy) && CopySettings(copy, kAppCtrl) &&
         CopyLists(copy, kAppCtrlLists) && CopyWebSecurity(copy) &&
         CopySettings(copy, kUpdate) && CopyUpdateUrls(copy) && CopyGeneralSettings(copy) &&
         CopySettings(copy, kScheduleScan) && CopySettings(copy, kScheduleAppScan) &&
         CopySettings(copy, kScheduleTuneup) && CopyOptionalSections(copy);
}

}  // namespace
}  // namespace polimport

BOOL ImportPolicyByIdEx(CppSQLite3DB* pFileDB, const std::string& strAttachName, CppSQLite3DB* pDB,
                        WORD wImportPolicyId, WORD wNewPolicyId,
                        IMPORT_POL_MYSQL_DATA* pImportPolMysqlData, DWORD* pdwError) {
  DBLOG(DBLOG_INFO, "Entry.");
  // Without import data nothing is attempted and *pdwError is left as it was.
  if (pImportPolMysqlData == nullptr) {
    DBLOG(DBLOG_ERROR, "NULL == pImportPolMysqlData.");
    return FALSE;
  }
  DBLOG(DBLOG_DEBUG, "Policy ID : %d (from imported DB), Policy ID : %d (for importing to base DB).",
        wImportPolicyId, wNewPolicyId);
  // The copy keeps the caller's error pointer, so steps write their codes directly into *pdwError.
  polimport::PolicyCopy copy(pFileDB, strAttachName, pDB, wImportPolicyId, wNewPolicyId,
                             *pImportPolMysqlData, pdwError);
  try {
    // The row checks run before any copy and the integer and field checks after it. A FALSE from
    // any of them returns with whatever code the failing step left.
    if (!polimport::CheckRowsReadByRow(copy) || !polimport::CopyAll(copy) ||
        !polimport::CheckCopiedIntegers(copy) || !polimport::CheckCopiedFields(copy))
      return FALSE;
  } catch (const CppSQLite3Exception& e) {
    // Any database exception from a step ends here, including a missing policy 0 row. The last
    // statement text is logged and the error becomes ERR_MIRELUND_QUERY.
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception :: %s", e.message());
    DBLOG(DBLOG_ERROR, "bufSql: %s", copy.Statement().c_str());
    *pdwError = ERR_MIRELUND_QUERY;
    return FALSE;
  }
  // The new policy's GUID is changed only after every copy and check has succeeded.
  if (!ChangePolicyGUID(pDB, wNewPolicyId, pdwError)) {
    DBLOG(DBLOG_ERROR, "ChangePolicyGUID failed.");
    return FALSE;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  DBLOG(DBLOG_INFO, "Exit.");
  return TRUE;
}
