// The copy and delete steps of a whole policy as data. Tables that are not
// copied: WebSecURLIP (the copied restricted sites get new URLIDs, so the
// resolved addresses of the old ones do not apply), DcAuthWiFiInfo and the
// three DLP white-list selections (a new policy starts without them), and
// every catalogue shared by all policies.
#include "grppol/copy_statements.h"

#include <sandrel/sandrel.h>

namespace {

// Each entry runs as one insert-select, with the new id in the first %d and the reference id in
// the second; new 7 and reference 3 turn the ScanExclusion entry into "insert into ScanExclusion
// select 7,Path,IncludeSubFolder,ExcludeFor from ScanExclusion where PolicyId=3;". No insert names
// its target columns, so each select list must match its table's column count and order. That is
// why the %d sits first in most entries but second in EmailTrustedClientList and FirewallICMP and
// third in FirewallException and WebSecRestrictedSites, and why a new column needs its statement
// changed. dwLogLevel is read only where a log string is set. RunCopySteps skips tables without
// rows, and a reference without rows inserts nothing.
const POLCOPY_STEP kCopySteps[] = {
    {"ScanSettings",
     "insert into ScanSettings select %d,ScanType,ScanFileType,ScanPackedFile,ScanMailbox,"
     "ScanArchiveFile,ScanArchiveLevel,ArchiveActionOnVirusFound,ActionOnVirusFound,"
     "StartupLoadVirusProtection,VirusProtAlertMsg,VirusProtRptSrcOfInfection,"
     "VirusProtActionOnVirusFound,HeurScan,SubmitHeurSuspicious,NotifyOnHeurSubmission,"
     "BlockSuspiciousPackedFiles,AutomaticRougewareScan,DisconnectOnVirusFound,"
     "DisconnectOnHeurFound,ExtensionsToBeExcluded,BDS,"
     "BDSLevel from ScanSettings where PolicyId=%d;",
     ORV_LOG_INFO, "bufSql : %s", nullptr},
    {"ScanExclusion",
     "insert into ScanExclusion select %d,Path,IncludeSubFolder,"
     "ExcludeFor from ScanExclusion where PolicyId=%d;",
     0, nullptr, nullptr},
    {"EmailSettings",
     "insert into EmailSettings select %d,EmailProtection,TrustedMailClients,SpamProtection,"
     "SpamProtLevel,WhiteList,BlackList,BlockAttachmentMultipleExt,BlockVulnerableEmails,"
     "AttachmentControl,BlockAttachmentType,SSLScanning,POP3Port,IMAPPort,POP3PortOverSSL,"
     "IMAPPortOverSSL,SMTPPort,SMTPSSLPort from EmailSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"EmailWhiteBlackList",
     "insert into EmailWhiteBlackList select %d,EmailId,"
     "Type from EmailWhiteBlackList where PolicyId=%d;",
     0, nullptr, nullptr},
    {"EsExtensionSettings",
     "insert into EsExtensionSettings select %d,"
     "Extension from EsExtensionSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"EmailTrustedClientList",
     "insert into EmailTrustedClientList select email_id,"
     "%d from EmailTrustedClientList where PolicyId=%d;",
     ORV_LOG_INFO, "bufSql:(%s).", "Trusted email client settigns copied successfully."},
    {"InternetSettings",
     "insert into InternetSettings select %d,ProxyStatus,ProxyType,ProxyServer,ProxyPort,"
     "UserName,Password,AddAsException from InternetSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"ExternalDriveSettings",
     "insert into ExternalDriveSettings select %d,ScanExternalDrives,AutorunProtection,"
     "ScanMobiles from ExternalDriveSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"IDSIPSSettings",
     "insert into IDSIPSSettings select %d,IDSIPSStatus,DetectPortScanAttack,PortScanLevel,"
     "PortScanDuration,PortScanAttackCount,DetectDDoSAttack,DDoSLevel,DDoSDuration,"
     "DDoSAttackCount,BlockAttackerIP,BlockDuration,DisconnectSystem,"
     "NotificationForAttack from IDSIPSSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"IDSIPSExclusionIP",
     "insert into IDSIPSExclusionIP select %d,ExclusionType,IPAddressType,IPAddressStart,"
     "IPAddressEnd from IDSIPSExclusionIP where PolicyId=%d;",
     0, nullptr, nullptr},
    {"IDSIPSExclusionPort",
     "insert into IDSIPSExclusionPort select %d,ExclusionType,ExclPortType,ExclPortStart,"
     "ExclPortEnd from IDSIPSExclusionPort where PolicyId=%d;",
     0, nullptr, nullptr},
    {"FirewallSettings",
     "insert into FirewallSettings select %d,FirewallStatus,FirewallLevel,"
     "NotifyUserOnViolation,FirewallReport,MonitorWiFi from FirewallSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"FirewallException",
     "insert into FirewallException select fw_guid,ExceptionName,%d,ExceptionStatus,Protocol,"
     "Direction,Action,IPAddressType,IPAddressStart,IPAddressEnd,PortType,PortStart,PortEnd,"
     "PortRange,DefaultException,RemoteIPAddressType,RemoteIPAddressStart,RemoteIPAddressEnd,"
     "RemotePortType,RemotePortStart,RemotePortEnd,RemotePortRange,ApplicationType,"
     "ApplicationName from FirewallException where PolicyId=%d;",
     0, nullptr, nullptr},
    // The ICMP type columns are named as identifiers (double quotes): in
    // single quotes they would be text literals, and every copied status
    // would be the type number instead of the reference's value.
    {"FirewallICMP",
     "insert into FirewallICMP select ExceptionName,%d,\"0\",\"3\",\"4\",\"5\",\"6\",\"8\","
     "\"9\",\"10\",\"11\",\"12\",\"13\",\"14\",\"15\",\"16\",\"17\",\"18\",\"30\",\"31\","
     "\"32\",\"33\",\"34\",\"35\",\"36\",\"37\",\"38\",\"39\","
     "\"40\" from FirewallICMP where PolicyId=%d;",
     0, nullptr, nullptr},
    {"AppCtrlSettings",
     "insert into AppCtrlSettings select %d,BlockUnauthApps,"
     "NotifyUser from AppCtrlSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"AppCtrlCategory",
     "insert into AppCtrlCategory select %d,CategoryId,"
     "AccessStatus from AppCtrlCategory where PolicyId=%d;",
     0, nullptr, nullptr},
    {"AppCtrlSubCategory",
     "insert into AppCtrlSubCategory select %d,SubCategoryId,CategoryId,"
     "AccessStatus from AppCtrlSubCategory where PolicyId=%d;",
     0, nullptr, nullptr},
    {"AppCtrlApps",
     "insert into AppCtrlApps select %d,ApplicationId,SubCategoryId,CategoryId,"
     "AccessStatus from AppCtrlApps where PolicyId=%d;",
     0, nullptr, nullptr},
    {"WebSecSettings",
     "insert into WebSecSettings select %d,BrowsingProt,PhishingProt,RestrictCategory,"
     "RestrictWebsites,NotifyUser,WebSecReport,ScheduleInternetAccess,"
     "AllowInternetAccessType from WebSecSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"WebSecBrowsPhishUrlExclusion",
     "insert into WebSecBrowsPhishUrlExclusion select %d,"
     "URL from WebSecBrowsPhishUrlExclusion where PolicyId=%d;",
     0, nullptr, nullptr},
    {"WebSecWebCategories",
     "insert into WebSecWebCategories select %d,CategoryId,"
     "CategoryAccess from WebSecWebCategories where PolicyId=%d;",
     0, nullptr, nullptr},
    {"WebSecWebCategoriesExclusion",
     "insert into WebSecWebCategoriesExclusion select %d,URL,"
     "BlockSubdomain from WebSecWebCategoriesExclusion where PolicyId=%d;",
     0, nullptr, nullptr},
    {"WebSecRestrictedSites",
     "insert into WebSecRestrictedSites select  NULL AS URLID,URL,%d,"
     "BlockSubdomain from WebSecRestrictedSites where PolicyId=%d;",
     ORV_LOG_INFO, "WebSecRestrictedSites bufSql : %s", nullptr},
    {"WebSecInternetAccessTimeSettings",
     "insert into WebSecInternetAccessTimeSettings select %d,AccessDay,StartTimeHrs,"
     "StartTimeMin,EndTimeHrs,"
     "EndTimeMin from WebSecInternetAccessTimeSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"WebSecInternetAccessUrlExclusion",
     "insert into WebSecInternetAccessUrlExclusion select %d,"
     "URL from WebSecInternetAccessUrlExclusion where PolicyId=%d;",
     ORV_LOG_DEBUG, "inserting Internet Access", nullptr},
    {"UpdateSettings",
     "insert into UpdateSettings select %d,AutomaticUpdate,UpdateNotifyWindow,UpdateFrequency,"
     "UpdateStartTimeHr,UpdateStartTimeMin,UpdateRepeatHr,"
     "UpdateMode from UpdateSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"UpdateURLs",
     "insert into UpdateURLs select %d,URL,Position,guid,"
     "um_name from UpdateURLs where PolicyId=%d;",
     0, nullptr, nullptr},
    {"GeneralSettings",
     "insert into GeneralSettings select %d,PasswordProtForClient,Password,SelfProtection,"
     "NewsAlert,SafeModeProtection,ARWBkup,SafeBanking,SecureBrowse,"
     "ChangeTrayIconColorAfter from GeneralSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"pm_settings",
     "insert into pm_settings select %d,enable_pms,pm_server_guid,pm_server,port,ssl_enable,"
     "use_ms_pmserver_for_roaming from pm_settings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"ScheduleScanSettings",
     "insert into ScheduleScanSettings select %d,ScheduleScan,SchdFrequency,SchdWeekday,"
     "SchdDate,SchdStartHrs,SchdStartMin,SchdRepeatScan,SchdRepeatHrs,SchdRepeatDays,"
     "OfflineNotification,ScanType,ScanMode,ScanFileType,ScanPackedFile,ScanMailbox,"
     "ScanArchiveFile,ScanArchiveLevel,ActionOnVirusFound,ArchiveActionOnVirusFound,"
     "ScanAntiMalware,AntiMalwareAction,ScanPriority,SkipOption,ValidityMins,SystemTime,"
     "BootTimeScan,BootTimeScanMode from ScheduleScanSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"ScheduleAppScanSettings",
     "insert into ScheduleAppScanSettings select %d,ScheduleScan,SchdFrequency,SchdWeekday,"
     "SchdDate,SchdStartHrs,SchdStartMin,SchdRepeatScan,SchdRepeatHrs,SchdRepeatDays,"
     "OfflineNotification,ScanType,ScanPriority,SkipOption,ValidityMins,"
     "SystemTime from ScheduleAppScanSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"ScheduleTuneupSettings",
     "insert into ScheduleTuneupSettings select %d,ScheduleScan,SchdWeekday,SchdStartHrs,"
     "SchdStartMin,SchdRepeatScan,SchdRepeatWeeks,OfflineNotification,TuneupType,SkipOption,"
     "ValidityMins,SystemTime from ScheduleTuneupSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"ScheduleVulScanSettings",
     "insert into ScheduleVulScanSettings select %d,ScheduleScan,SchdWeekday,SchdStartHrs,"
     "SchdStartMin,SchdRepeatScan,SchdRepeatWeeks,OfflineNotification,VulScanType,ScanPriority,"
     "SkipOption,ValidityMins,SystemTime from ScheduleVulScanSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"FAMSettings",
     "insert into FAMSettings select %d,FileActMonitor,SelectedDrives,EvtForRemovableDrives,"
     "EvtForNetworkDrives,EvtForLocalDrives,MntrAllFiles,"
     "FilesWithoutExtensions from FAMSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"FAMCstmExtForPolicy",
     "insert into FAMCstmExtForPolicy select %d,"
     "ExtensionId from FAMCstmExtForPolicy where PolicyId=%d;",
     0, nullptr, nullptr},
    {"FAMExtensionStatus",
     "insert into FAMExtensionStatus select %d,ExtensionId,"
     "SelectedDrives from FAMExtensionStatus where PolicyId=%d;",
     0, nullptr, nullptr},
    {"FAMExclusionPath",
     "insert into FAMExclusionPath select %d,Path from FAMExclusionPath where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DcSettings",
     "insert into DcSettings select %d,DeviceControl,"
     "WiFiConType from DcSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DcDevCat",
     "insert into DcDevCat select %d,CategoryId,CategoryStatus from DcDevCat where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DcDevTypes",
     "insert into DcDevTypes select %d,DevTypeId,Permissions from DcDevTypes where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DcDevExceptions",
     "insert into DcDevExceptions select %d,DeviceId,"
     "Permissions from DcDevExceptions where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpSettings",
     "insert into DlpSettings select %d,EnableDLP,DisablePrintScreen,MntrRemovableDrives,"
     "MntrNetworkShare,MntrClipboard,MntrApplication,MntrFileTypes,MntrConfData,MntrDictionary,"
     "MatchWholeWord,MatchCase,EnablePrompt,Action,EnableDomainWhiteList,EnableAppWhiteList,"
     "MntrPrinter,EnableNetShareWhiteList,"
     "EnableEmailScanOverSSL from DlpSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpAppSettings",
     "insert into DlpAppSettings select %d,LocalAppId,CategoryId,"
     "status from DlpAppSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpFileTypeSettings",
     "insert into DlpFileTypeSettings select %d,FileTypeId,"
     "CategoryId from DlpFileTypeSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpDictionarySettings",
     "insert into DlpDictionarySettings select %d,"
     "DictionaryId from DlpDictionarySettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpCDataSettings",
     "insert into DlpCDataSettings select %d,"
     "CategoryId from DlpCDataSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpCDataSubCatSettings",
     "insert into DlpCDataSubCatSettings select %d,"
     "SubCatId from DlpCDataSubCatSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpCDataCountrySettings",
     "insert into DlpCDataCountrySettings select %d,SubCatId,"
     "CountryId from DlpCDataCountrySettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"ScheduleDlpScanSettings",
     "insert into ScheduleDlpScanSettings select %d,ScheduleScan,SchdFrequency,SchdWeekday,"
     "SchdDate,SchdStartHrs,SchdStartMin,SchdRepeatScan,SchdRepeatHrs,SchdRepeatDays,"
     "OfflineNotification,ScanMode,MatchWholeWord,MatchCase,ScanPriority,SkipOption,"
     "ValidityMins,SystemTime from ScheduleDlpScanSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpSchdScanPath",
     "insert into DlpSchdScanPath select %d,Path,"
     "ExcludeInclude from DlpSchdScanPath where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpSchdExclusions",
     "insert into DlpSchdExclusions select %d,Exclusion,"
     "ExcludeInclude from DlpSchdExclusions where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpSchdFileTypeSettings",
     "insert into DlpSchdFileTypeSettings select %d,"
     "FileTypeId from DlpSchdFileTypeSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpSchdDictionarySettings",
     "insert into DlpSchdDictionarySettings select %d,"
     "DictionaryId from DlpSchdDictionarySettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpSchdCDataSubCatSettings",
     "insert into DlpSchdCDataSubCatSettings select %d,"
     "SubCatId from DlpSchdCDataSubCatSettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"DlpSchdCDataCountrySettings",
     "insert into DlpSchdCDataCountrySettings select %d,SubCatId,"
     "CountryId from DlpSchdCDataCountrySettings where PolicyId=%d;",
     0, nullptr, nullptr},
    {"schedule_pm_Settings",
     "insert into schedule_pm_Settings select %d,scan,frequency,weekday,date,start_hrs,"
     "start_min,offline_notification,install_patches,severity,auto_restart,ScanPriority,"
     "SkipOption,ValidityMins,SystemTime from schedule_pm_Settings where PolicyId=%d;",
     0, nullptr, nullptr},
};

// DeletePolicySettings runs these in array order, with an id list such as "(4,9)" in place of %s.
// A null pszDeleteSql gives "delete from ScanExclusion where PolicyId IN (4,9);". The list also
// names tables the copy leaves out, so a deleted policy's white lists and WiFi rows go as well.
// Log lines here are always written at DBLOG_INFO, because the struct has no level field. A table
// with no rows at all is skipped before its statement runs.
const POLDELETE_STEP kDeleteSteps[] = {
    {"ScanExclusion", nullptr, nullptr, nullptr},
    {"ScanSettings", nullptr, nullptr, nullptr},
    {"EmailWhiteBlackList", nullptr, nullptr, nullptr},
    {"EsExtensionSettings", nullptr, nullptr, nullptr},
    {"EmailTrustedClientList", nullptr, "bufSql(%s).",
     "Deleted successfully from TABLE_NAME_EMAIL_TRUSTED_CLIENT_LIST."},
    {"EmailSettings", nullptr, nullptr, nullptr},
    {"InternetSettings", nullptr, nullptr, nullptr},
    {"ExternalDriveSettings", nullptr, nullptr, nullptr},
    {"IDSIPSExclusionIP", nullptr, nullptr, nullptr},
    {"IDSIPSExclusionPort", nullptr, nullptr, nullptr},
    {"IDSIPSSettings", nullptr, nullptr, nullptr},
    {"FirewallICMP", nullptr, nullptr, nullptr},
    {"FirewallException", nullptr, nullptr, nullptr},
    {"FirewallSettings", nullptr, nullptr, nullptr},
    {"AppCtrlApps", nullptr, nullptr, nullptr},
    {"AppCtrlSubCategory", nullptr, nullptr, nullptr},
    {"AppCtrlCategory", nullptr, nullptr, nullptr},
    {"AppCtrlSettings", nullptr, nullptr, nullptr},
    {"DcDevExceptions", nullptr, nullptr, nullptr},
    {"DcDevTypes", nullptr, nullptr, nullptr},
    {"DcDevCat", nullptr, nullptr, nullptr},
    {"DcSettings", nullptr, nullptr, nullptr},
    {"DcAuthWiFiInfo", nullptr, nullptr, nullptr},
    {"WebSecInternetAccessTimeSettings", nullptr, nullptr, nullptr},
    {"WebSecInternetAccessUrlExclusion", nullptr, nullptr, nullptr},
    // The addresses hang on the restricted sites, not on the policy.
    {"WebSecURLIP",
     "delete from WebSecURLIP where URLID in (select URLID from WebSecRestrictedSites where "
     "PolicyId IN %s);",
     nullptr, nullptr},
    {"WebSecRestrictedSites", nullptr, nullptr, nullptr},
    {"WebSecWebCategoriesExclusion", nullptr, nullptr, nullptr},
    {"WebSecWebCategories", nullptr, nullptr, nullptr},
    {"WebSecBrowsPhishUrlExclusion", nullptr, nullptr, nullptr},
    {"WebSecSettings", nullptr, nullptr, nullptr},
    {"UpdateURLs", nullptr, nullptr, nullptr},
    {"UpdateSettings", nullptr, nullptr, nullptr},
    {"GeneralSettings", nullptr, nullptr, nullptr},
    {"FAMExclusionPath", nullptr, nullptr, nullptr},
    {"FAMExtensionStatus", nullptr, nullptr, nullptr},
    {"FAMCstmExtForPolicy", nullptr, nullptr, nullptr},
    {"FAMSettings", nullptr, nullptr, nullptr},
    {"DlpDomainWhiteListSettings", nullptr, nullptr, nullptr},
    {"DlpAppWhiteListSettings", nullptr, nullptr, nullptr},
    {"DlpNetShareWhiteListSettings", nullptr, nullptr, nullptr},
    {"DlpCDataCountrySettings", nullptr, nullptr, nullptr},
    {"DlpCDataSubCatSettings", nullptr, nullptr, nullptr},
    {"DlpCDataSettings", nullptr, nullptr, nullptr},
    {"DlpDictionarySettings", nullptr, nullptr, nullptr},
    {"DlpFileTypeSettings", nullptr, nullptr, nullptr},
    {"DlpAppSettings", nullptr, nullptr, nullptr},
    {"DlpSettings", nullptr, nullptr, nullptr},
    {"pm_settings", nullptr, nullptr, nullptr},
    {"ScheduleScanSettings", nullptr, nullptr, nullptr},
    {"ScheduleAppScanSettings", nullptr, nullptr, nullptr},
    {"ScheduleTuneupSettings", nullptr, nullptr, nullptr},
    {"ScheduleVulScanSettings", nullptr, nullptr, nullptr},
    {"DlpSchdCDataCountrySettings", nullptr, nullptr, nullptr},
    {"DlpSchdCDataSubCatSettings", nullptr, nullptr, nullptr},
    {"DlpSchdDictionarySettings", nullptr, nullptr, nullptr},
    {"DlpSchdFileTypeSettings", nullptr, nullptr, nullptr},
    {"DlpSchdExclusions", nullptr, nullptr, nullptr},
    {"DlpSchdScanPath", nullptr, nullptr, nullptr},
    {"ScheduleDlpScanSettings", nullptr, nullptr, nullptr},
    {"schedule_pm_Settings", nullptr, nullptr, nullptr},
};

}  // namespace

// The count is taken from the array's size when the program is built, so adding or removing an
// entry needs no other change. The array is static, so the pointer stays valid for the life of the
// program. pnCount is written without a null check, so callers must pass a valid pointer.
const POLCOPY_STEP* GetPolicyCopySteps(size_t* pnCount) {
  *pnCount = sizeof(kCopySteps) / sizeof(kCopySteps[0]);
  // The returned pointer carries no length; the loop in RunCopySteps is bounded only by the count
  // written just above.
  return kCopySteps;
}

// Works the same way as GetPolicyCopySteps, over the delete table. pnCount is written without a
// null check, so it must point to valid storage.
const POLDELETE_STEP* GetPolicyDeleteSteps(size_t* pnCount) {
  *pnCount = sizeof(kDeleteSteps) / sizeof(kDeleteSteps[0]);
  // DeletePolicySettings stops its walk at the count written above, since the pointer itself has
  // no length.
  return kDeleteSteps;
}
