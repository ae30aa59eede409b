// The table-id space of "rizuvu.db". The statements are stored verbatim;
// FirewallICMP (12) and FirewallDefaultICMP (45) name one column per
// supported ICMP type by its number in single quotes.
#include "internal/schema_tables.h"

#include <cstring>
#include <utility>

#include "wrappers/CppSQLite3.h"

namespace {

// Entry i describes table id i: the id's symbolic name as text, the SQLite table name, whether the
// table is PerPolicy or Global, and its create statement. The position in the array is the lookup
// key, so a new table goes at the end with the next id, and POLSCHEMA_MAX_TABLE_ID must rise with
// it. Every statement uses IF NOT EXISTS, so running it against a file that already holds the
// table succeeds and leaves that table as it is; a changed column list here does not alter an
// existing table. Foreign keys may name tables further down the list, such as DcDevCat (48)
// referring to DcGlobalDevCat (51).
constexpr POLSCHEMA_TABLE kTables[] = {
    {0, "POLSETT_TABLE_ID_SCAN_SETTINGS", "ScanSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS ScanSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "ScanType integer NOT NULL,ScanFileType integer NOT NULL,ScanPackedFile integer NOT NULL,"
     "ScanMailbox integer NOT NULL,ScanArchiveFile integer NOT NULL,"
     "ScanArchiveLevel integer NOT NULL,ArchiveActionOnVirusFound integer NOT NULL,"
     "ActionOnVirusFound integer NOT NULL,StartupLoadVirusProtection integer NOT NULL,"
     "VirusProtAlertMsg integer NOT NULL,VirusProtRptSrcOfInfection integer NOT NULL,"
     "VirusProtActionOnVirusFound integer NOT NULL,HeurScan integer NOT NULL,"
     "SubmitHeurSuspicious integer NOT NULL,NotifyOnHeurSubmission integer NOT NULL,"
     "BlockSuspiciousPackedFiles integer NOT NULL,AutomaticRougewareScan integer NOT NULL,"
     "DisconnectOnVirusFound integer NOT NULL,DisconnectOnHeurFound integer NOT NULL,"
     "ExtensionsToBeExcluded varchar,BDS integer NOT NULL,BDSLevel integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {1, "POLSETT_TABLE_ID_SCAN_EXCLUSION", "ScanExclusion", TableKind::PerPolicy,
     "create table IF NOT EXISTS ScanExclusion (PolicyId integer NOT NULL,Path blob NOT NULL,"
     "IncludeSubFolder integer NOT NULL,ExcludeFor integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES ScanSettings(PolicyId) );"},
    {2, "POLSETT_TABLE_ID_EMAIL_SETTINGS", "EmailSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS EmailSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "EmailProtection integer NOT NULL,TrustedMailClients integer NOT NULL,"
     "SpamProtection integer NOT NULL,SpamProtLevel integer NOT NULL,"
     "WhiteList integer NOT NULL,BlackList integer NOT NULL,"
     "BlockAttachmentMultipleExt integer NOT NULL,BlockVulnerableEmails integer NOT NULL,"
     "AttachmentControl integer NOT NULL,BlockAttachmentType integer NOT NULL,"
     "SSLScanning integer NOT NULL,POP3Port integer NOT NULL,IMAPPort integer NOT NULL,"
     "POP3PortOverSSL integer NOT NULL,IMAPPortOverSSL integer NOT NULL,"
     "SMTPPort integer NOT NULL,SMTPSSLPort integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {3, "POLSETT_TABLE_ID_EMAIL_TRUSTED_CLIENT_LIST", "EmailTrustedClientList", TableKind::PerPolicy,
     "create table IF NOT EXISTS EmailTrustedClientList (email_id blob,PolicyId integer,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {4, "POLSETT_TABLE_ID_EMAIL_WHITE_BLACK_LIST", "EmailWhiteBlackList", TableKind::PerPolicy,
     "create table IF NOT EXISTS EmailWhiteBlackList (PolicyId integer NOT NULL,"
     "EmailId blob NOT NULL,Type integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES EmailSettings(PolicyId) );"},
    {5, "POLSETT_TABLE_ID_INTERNET_SETTINGS", "InternetSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS InternetSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "ProxyStatus integer NOT NULL,ProxyType integer NOT NULL,ProxyServer blob NOT NULL,"
     "ProxyPort integer NOT NULL,UserName blob,Password blob,AddAsException integer,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {6, "POLSETT_TABLE_ID_EXTERNAL_DRIVE_SETTINGS", "ExternalDriveSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS ExternalDriveSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "ScanExternalDrives integer NOT NULL,AutorunProtection integer NOT NULL,"
     "ScanMobiles integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {7, "POLSETT_TABLE_ID_IDSIPS_SETTINGS", "IDSIPSSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS IDSIPSSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "IDSIPSStatus integer NOT NULL,DetectPortScanAttack integer NOT NULL,"
     "PortScanLevel integer,PortScanDuration integer,PortScanAttackCount integer,"
     "DetectDDoSAttack integer NOT NULL,DDoSLevel integer,DDoSDuration integer,"
     "DDoSAttackCount integer,BlockAttackerIP integer NOT NULL,BlockDuration integer NOT NULL,"
     "DisconnectSystem integer NOT NULL,NotificationForAttack integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {8, "POLSETT_TABLE_ID_IDSIPS_EXCLUSION_IP", "IDSIPSExclusionIP", TableKind::PerPolicy,
     "create table IF NOT EXISTS IDSIPSExclusionIP (PolicyId integer NOT NULL,"
     "ExclusionType integer NOT NULL,IPAddressType integer NOT NULL,"
     "IPAddressStart varchar NOT NULL,IPAddressEnd varchar,"
     "FOREIGN KEY( PolicyId ) REFERENCES IDSIPSSettings(PolicyId) );"},
    {9, "POLSETT_TABLE_ID_IDSIPS_EXCLUSION_PORT", "IDSIPSExclusionPort", TableKind::PerPolicy,
     "create table IF NOT EXISTS IDSIPSExclusionPort (PolicyId integer NOT NULL,"
     "ExclusionType integer NOT NULL,ExclPortType integer NOT NULL,"
     "ExclPortStart integer NOT NULL,ExclPortEnd integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES IDSIPSSettings(PolicyId) );"},
    {10, "POLSETT_TABLE_ID_FIREWALL_SETTINGS", "FirewallSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS FirewallSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "FirewallStatus integer NOT NULL,FirewallLevel integer NOT NULL,"
     "NotifyUserOnViolation integer NOT NULL,FirewallReport integer NOT NULL,"
     "MonitorWiFi integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {11, "POLSETT_TABLE_ID_FIREWALL_EXCEPTION", "FirewallException", TableKind::PerPolicy,
     "create table IF NOT EXISTS FirewallException (fw_guid varchar,"
     "ExceptionName blob NOT NULL,PolicyId integer NOT NULL,ExceptionStatus integer NOT NULL,"
     "Protocol integer NOT NULL,Direction integer NOT NULL,Action integer NOT NULL,"
     "IPAddressType integer NOT NULL,IPAddressStart varchar NOT NULL,IPAddressEnd varchar,"
     "PortType integer NOT NULL,PortStart integer NOT NULL,PortEnd integer NOT NULL,"
     "PortRange varchar,DefaultException integer NOT NULL,RemoteIPAddressType integer NOT NULL,"
     "RemoteIPAddressStart varchar NOT NULL,RemoteIPAddressEnd varchar,"
     "RemotePortType integer NOT NULL,RemotePortStart integer NOT NULL,"
     "RemotePortEnd integer NOT NULL,RemotePortRange varchar,ApplicationType integer NOT NULL,"
     "ApplicationName varchar,FOREIGN KEY( PolicyId ) REFERENCES FirewallSettings(PolicyId) );"},
    {12, "POLSETT_TABLE_ID_FIREWALL_ICMP", "FirewallICMP", TableKind::PerPolicy,
     "create table IF NOT EXISTS FirewallICMP (ExceptionName blob NOT NULL,"
     "PolicyId integer NOT NULL,'0' integer ,'3' integer ,'4' integer ,'5' integer ,"
     "'6' integer ,'8' integer ,'9' integer ,'10' integer ,'11' integer ,'12' integer ,"
     "'13' integer ,'14' integer ,'15' integer ,'16' integer ,'17' integer ,'18' integer ,"
     "'30' integer ,'31' integer ,'32' integer ,'33' integer ,'34' integer ,'35' integer ,"
     "'36' integer ,'37' integer ,'38' integer ,'39' integer ,'40' integer  );"},
    {13, "POLSETT_TABLE_ID_APPCTRL_SETTINGS", "AppCtrlSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS AppCtrlSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "BlockUnauthApps integer NOT NULL,NotifyUser integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {14, "POLSETT_TABLE_ID_APPCTRL_CATEGORY", "AppCtrlCategory", TableKind::PerPolicy,
     "create table IF NOT EXISTS AppCtrlCategory (PolicyId integer NOT NULL,"
     "CategoryId integer NOT NULL,AccessStatus integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES AppCtrlSettings(PolicyId) );"},
    {15, "POLSETT_TABLE_ID_APPCTRL_SUBCATEGORY", "AppCtrlSubCategory", TableKind::PerPolicy,
     "create table IF NOT EXISTS AppCtrlSubCategory (PolicyId integer NOT NULL,"
     "SubCategoryId integer NOT NULL,CategoryId integer NOT NULL,AccessStatus integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES AppCtrlSettings(PolicyId) );"},
    {16, "POLSETT_TABLE_ID_APPCTRL_APPS", "AppCtrlApps", TableKind::PerPolicy,
     "create table IF NOT EXISTS AppCtrlApps (PolicyId integer NOT NULL,"
     "ApplicationId integer NOT NULL,SubCategoryId integer NOT NULL,"
     "CategoryId integer NOT NULL,AccessStatus integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES AppCtrlSettings(PolicyId) );"},
    {17, "POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS", "AppCtrlCustomApps", TableKind::PerPolicy,
     "create table IF NOT EXISTS AppCtrlCustomApps (ApplicationId integer PRIMARY KEY NOT NULL,"
     "SubCategoryId integer NOT NULL,CategoryId integer NOT NULL,ApplicationName blob NOT NULL,"
     "ApplicationPath blob NOT NULL,Description blob ,Submit integer NOT NULL,"
     "ProcessName blob ,AppType integer NOT NULL );"},
    {18, "POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS_SIGNATURE", "AppCtrlCustomAppsSignature", TableKind::PerPolicy,
     "create table IF NOT EXISTS AppCtrlCustomAppsSignature (ApplicationId integer NOT NULL,"
     "Signature blob NOT NULL,Version blob NOT NULL,"
     "FOREIGN KEY( ApplicationId ) REFERENCES AppCtrlCustomApps(ApplicationId) );"},
    {19, "POLSETT_TABLE_ID_WEBSEC_SETTINGS", "WebSecSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS WebSecSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "BrowsingProt integer NOT NULL,PhishingProt integer NOT NULL,"
     "RestrictCategory integer NOT NULL,RestrictWebsites integer NOT NULL,"
     "NotifyUser integer NOT NULL,WebSecReport integer NOT NULL,"
     "ScheduleInternetAccess integer NOT NULL,AllowInternetAccessType integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {20, "POLSETT_TABLE_ID_WEBSEC_URL_EXCLUSION", "WebSecBrowsPhishUrlExclusion", TableKind::PerPolicy,
     "create table IF NOT EXISTS WebSecBrowsPhishUrlExclusion (PolicyId integer NOT NULL,"
     "URL varchar NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES WebSecSettings(PolicyId) );"},
    {21, "POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES", "WebSecWebCategories", TableKind::PerPolicy,
     "create table IF NOT EXISTS WebSecWebCategories (PolicyId integer NOT NULL,"
     "CategoryId integer NOT NULL,CategoryAccess integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES WebSecSettings(PolicyId) );"},
    {22, "POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES_EXCLUSION", "WebSecWebCategoriesExclusion", TableKind::PerPolicy,
     "create table IF NOT EXISTS WebSecWebCategoriesExclusion (PolicyId integer NOT NULL,"
     "URL varchar NOT NULL,BlockSubdomain integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES WebSecSettings(PolicyId) );"},
    {23, "POLSETT_TABLE_ID_WEBSEC_RESTRICTED_SITES", "WebSecRestrictedSites", TableKind::PerPolicy,
     "create table IF NOT EXISTS WebSecRestrictedSites (URLID integer PRIMARY KEY NOT NULL,"
     "URL varchar NOT NULL,PolicyId integer NOT NULL,BlockSubdomain integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES WebSecSettings(PolicyId) );"},
    {24, "POLSETT_TABLE_ID_WEBSEC_URLIP", "WebSecURLIP", TableKind::PerPolicy,
     "create table IF NOT EXISTS WebSecURLIP (URLID integer NOT NULL,IPAddress real NOT NULL,"
     "FOREIGN KEY( URLID ) REFERENCES WebSecRestrictedSites(URLID) );"},
    {25, "POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_TIME_SETTINGS", "WebSecInternetAccessTimeSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS WebSecInternetAccessTimeSettings (PolicyId integer NOT NULL,"
     "AccessDay integer NOT NULL,StartTimeHrs integer NOT NULL,StartTimeMin integer NOT NULL,"
     "EndTimeHrs integer NOT NULL,EndTimeMin integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES WebSecSettings(PolicyId) );"},
    {26, "POLSETT_TABLE_ID_UPDATE_SETTINGS", "UpdateSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS UpdateSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "AutomaticUpdate integer NOT NULL,UpdateNotifyWindow integer NOT NULL,"
     "UpdateFrequency integer NOT NULL,UpdateStartTimeHr integer NOT NULL,"
     "UpdateStartTimeMin integer NOT NULL,UpdateRepeatHr integer NOT NULL,"
     "UpdateMode integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {27, "POLSETT_TABLE_ID_UPDATE_URLS", "UpdateURLs", TableKind::PerPolicy,
     "create table IF NOT EXISTS UpdateURLs (PolicyId integer NOT NULL,URL varchar NOT NULL,"
     "Position integer NOT NULL,guid varchar NOT NULL,um_name varchar NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES UpdateSettings(PolicyId) );"},
    {28, "POLSETT_TABLE_ID_GENERAL_SETTINGS", "GeneralSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS GeneralSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "PasswordProtForClient integer NOT NULL,Password blob,SelfProtection integer NOT NULL,"
     "NewsAlert integer NOT NULL,SafeModeProtection integer NOT NULL,ARWBkup integer NOT NULL,"
     "SafeBanking integer NOT NULL,SecureBrowse integer NOT NULL,"
     "ChangeTrayIconColorAfter integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {29, "POLSETT_TABLE_ID_FAM_SETTINGS", "FAMSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS FAMSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "FileActMonitor integer NOT NULL,SelectedDrives integer NOT NULL,"
     "EvtForRemovableDrives integer NOT NULL,EvtForNetworkDrives integer NOT NULL,"
     "EvtForLocalDrives integer NOT NULL,MntrAllFiles integer NOT NULL,"
     "FilesWithoutExtensions integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {30, "POLSETT_TABLE_ID_FAM_CATEGORIES", "FAMCategories", TableKind::PerPolicy,
     "create table IF NOT EXISTS FAMCategories (CategoryId integer PRIMARY KEY NOT NULL,"
     "CategoryName blob NOT NULL );"},
    {31, "POLSETT_TABLE_ID_FAM_ALL_EXTENSIONS", "FAMAllExtensions", TableKind::PerPolicy,
     "create table IF NOT EXISTS FAMAllExtensions (CategoryId integer NOT NULL,"
     "ExtensionId integer PRIMARY KEY NOT NULL,ExtensionName varchar NOT NULL,"
     "FOREIGN KEY( CategoryId ) REFERENCES FAMCategories(CategoryId) );"},
    {32, "POLSETT_TABLE_ID_FAM_CSTM_EXT_FOR_POLICY", "FAMCstmExtForPolicy", TableKind::PerPolicy,
     "create table IF NOT EXISTS FAMCstmExtForPolicy (PolicyId integer NOT NULL,"
     "ExtensionId integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES FAMSettings(PolicyId) );"},
    {33, "POLSETT_TABLE_ID_FAM_EXTENSION_STATUS", "FAMExtensionStatus", TableKind::PerPolicy,
     "create table IF NOT EXISTS FAMExtensionStatus (PolicyId integer NOT NULL,"
     "ExtensionId integer NOT NULL,SelectedDrives integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES FAMSettings(PolicyId) );"},
    {34, "POLSETT_TABLE_ID_FAM_EXCLUSION_PATH", "FAMExclusionPath", TableKind::PerPolicy,
     "create table IF NOT EXISTS FAMExclusionPath (PolicyId integer NOT NULL,"
     "Path varchar NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES FAMSettings(PolicyId) );"},
    {35, "POLSETT_TABLE_ID_SCHEDULE_SCAN_SETTINGS", "ScheduleScanSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS ScheduleScanSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "ScheduleScan integer NOT NULL,SchdFrequency integer NOT NULL,"
     "SchdWeekday integer NOT NULL,SchdDate integer NOT NULL,SchdStartHrs integer NOT NULL,"
     "SchdStartMin integer NOT NULL,SchdRepeatScan integer NOT NULL,"
     "SchdRepeatHrs integer NOT NULL,SchdRepeatDays integer NOT NULL,"
     "OfflineNotification integer NOT NULL,ScanType integer NOT NULL,ScanMode integer NOT NULL,"
     "ScanFileType integer NOT NULL,ScanPackedFile integer NOT NULL,"
     "ScanMailbox integer NOT NULL,ScanArchiveFile integer NOT NULL,"
     "ScanArchiveLevel integer NOT NULL,ActionOnVirusFound integer NOT NULL,"
     "ArchiveActionOnVirusFound integer NOT NULL,ScanAntiMalware integer NOT NULL,"
     "AntiMalwareAction integer NOT NULL,ScanPriority integer NOT NULL,"
     "SkipOption integer NOT NULL,ValidityMins integer NOT NULL,SystemTime integer NOT NULL,"
     "BootTimeScan integer NOT NULL,BootTimeScanMode integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {36, "POLSETT_TABLE_ID_SCHEDULE_APP_SCAN_SETTINGS", "ScheduleAppScanSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS ScheduleAppScanSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "ScheduleScan integer NOT NULL,SchdFrequency integer NOT NULL,"
     "SchdWeekday integer NOT NULL,SchdDate integer NOT NULL,SchdStartHrs integer NOT NULL,"
     "SchdStartMin integer NOT NULL,SchdRepeatScan integer NOT NULL,"
     "SchdRepeatHrs integer NOT NULL,SchdRepeatDays integer NOT NULL,"
     "OfflineNotification integer NOT NULL,ScanType integer NOT NULL,"
     "ScanPriority integer NOT NULL,SkipOption integer NOT NULL,ValidityMins integer NOT NULL,"
     "SystemTime integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {37, "POLSETT_TABLE_ID_SCHEDULE_TUNEUP_SETTINGS", "ScheduleTuneupSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS ScheduleTuneupSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "ScheduleScan integer NOT NULL,SchdWeekday integer NOT NULL,SchdStartHrs integer NOT NULL,"
     "SchdStartMin integer NOT NULL,SchdRepeatScan integer NOT NULL,"
     "SchdRepeatWeeks integer NOT NULL,OfflineNotification integer NOT NULL,"
     "TuneupType integer NOT NULL,SkipOption integer NOT NULL,ValidityMins integer NOT NULL,"
     "SystemTime integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {38, "POLSETT_TABLE_ID_SCHEDULE_VULSCAN_SETTINGS", "ScheduleVulScanSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS ScheduleVulScanSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "ScheduleScan integer NOT NULL,SchdWeekday integer NOT NULL,SchdStartHrs integer NOT NULL,"
     "SchdStartMin integer NOT NULL,SchdRepeatScan integer NOT NULL,"
     "SchdRepeatWeeks integer NOT NULL,OfflineNotification integer NOT NULL,"
     "VulScanType integer NOT NULL,ScanPriority integer NOT NULL,SkipOption integer NOT NULL,"
     "ValidityMins integer NOT NULL,SystemTime integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {39, "GLOBAL_TABLE_ID_APPCTRL_CATEGORY", "GlobalCategory", TableKind::Global,
     "create table IF NOT EXISTS GlobalCategory (CategoryId integer PRIMARY KEY NOT NULL,"
     "CategoryName blob NOT NULL );"},
    {40, "GLOBAL_TABLE_ID_APPCTRL_SUBCATEGORY", "GlobalSubCategory", TableKind::Global,
     "create table IF NOT EXISTS GlobalSubCategory (SubCategoryId integer PRIMARY KEY NOT NULL,"
     "SubCategoryName blob NOT NULL,CategoryId integer NOT NULL,"
     "FOREIGN KEY( CategoryId ) REFERENCES GlobalCategory(CategoryId) );"},
    {41, "GLOBAL_TABLE_ID_APPCTRL_APPLICATION", "GlobalApplications", TableKind::Global,
     "create table IF NOT EXISTS GlobalApplications (ApplicationId integer PRIMARY KEY NOT NULL,"
     "ApplicationName blob NOT NULL,SubCategoryId integer NOT NULL,CategoryId integer NOT NULL,"
     "FOREIGN KEY( SubCategoryId ) REFERENCES GlobalSubCategory(SubCategoryId),"
     "FOREIGN KEY( CategoryId ) REFERENCES GlobalCategory(CategoryId) );"},
    {42, "GLOBAL_TABLE_ID_WEBSEC_CATEGORY", "GlobalWebCategory", TableKind::Global,
     "create table IF NOT EXISTS GlobalWebCategory (CategoryId integer PRIMARY KEY NOT NULL,"
     "CategoryName blob NOT NULL,Description blob NOT NULL,DefaultStatus integer NOT NULL );"},
    {43, "GLOBAL_TABLE_ID_UPDATE_URLS", "GlobalUpdateURLs", TableKind::Global,
     "create table IF NOT EXISTS GlobalUpdateURLs (URLID integer PRIMARY KEY NOT NULL,"
     "URL varchar NOT NULL );"},
    {44, "GLOBAL_TABLE_ID_DEFAULT_FIREWALL_EXCEPTION", "FirewallDefaultException", TableKind::Global,
     "create table IF NOT EXISTS FirewallDefaultException (fw_guid varchar NOT NULL,"
     "ExceptionName blob NOT NULL,ExceptionStatus integer NOT NULL,Protocol integer NOT NULL,"
     "Direction integer NOT NULL,Action integer NOT NULL,IPAddressType integer NOT NULL,"
     "IPAddressStart varchar NOT NULL,IPAddressEnd varchar,PortType integer NOT NULL,"
     "PortStart integer NOT NULL,PortEnd integer NOT NULL,PortRange varchar,"
     "DefaultException integer NOT NULL,RemoteIPAddressType integer NOT NULL,"
     "RemoteIPAddressStart varchar NOT NULL,RemoteIPAddressEnd varchar,"
     "RemotePortType integer NOT NULL,RemotePortStart integer NOT NULL,"
     "RemotePortEnd integer NOT NULL,RemotePortRange varchar,ApplicationType integer NOT NULL,"
     "ApplicationName varchar );"},
    {45, "GLOBAL_TABLE_ID_DEFAULT_FIREWALL_ICMP", "FirewallDefaultICMP", TableKind::Global,
     "create table IF NOT EXISTS FirewallDefaultICMP (ExceptionName blob NOT NULL,"
     "PolicyId integer NOT NULL,'0' integer ,'3' integer ,'4' integer ,'5' integer ,"
     "'6' integer ,'8' integer ,'9' integer ,'10' integer ,'11' integer ,'12' integer ,"
     "'13' integer ,'14' integer ,'15' integer ,'16' integer ,'17' integer ,'18' integer ,"
     "'30' integer ,'31' integer ,'32' integer ,'33' integer ,'34' integer ,'35' integer ,"
     "'36' integer ,'37' integer ,'38' integer ,'39' integer ,'40' integer  );"},
    {46, "GLOBAL_TABLE_ID_ORVEXPORT_DB", "ORVExportDB", TableKind::Global,
     "create table IF NOT EXISTS ORVExportDB (ExportType integer PRIMARY KEY NOT NULL,"
     "ORVVersion varchar NOT NULL );"},
    {47, "POLSETT_TABLE_ID_DC_SETTINGS", "DcSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DcSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "DeviceControl integer NOT NULL,WiFiConType integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {48, "POLSETT_TABLE_ID_DC_DEV_CAT", "DcDevCat", TableKind::PerPolicy,
     "create table IF NOT EXISTS DcDevCat (PolicyId integer NOT NULL,"
     "CategoryId integer NOT NULL,CategoryStatus integer NOT NULL,"
     "FOREIGN KEY( CategoryId ) REFERENCES DcGlobalDevCat(CategoryId),"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {49, "POLSETT_TABLE_ID_DC_DEV_TYPES", "DcDevTypes", TableKind::PerPolicy,
     "create table IF NOT EXISTS DcDevTypes (PolicyId integer NOT NULL,"
     "DevTypeId integer NOT NULL,Permissions integer NOT NULL,"
     "FOREIGN KEY( DevTypeId ) REFERENCES DcGlobalDevTypes(DevTypeId),"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {50, "POLSETT_TABLE_ID_DC_DEV_EXCEPTIONS", "DcDevExceptions", TableKind::PerPolicy,
     "create table IF NOT EXISTS DcDevExceptions (PolicyId integer NOT NULL,"
     "DeviceId integer NOT NULL,Permissions integer NOT NULL,"
     "FOREIGN KEY( DeviceId ) REFERENCES DcGlobalDevices(DeviceId),"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {51, "GLOBAL_TABLE_ID_DC_GLOBAL_DEV_CAT", "DcGlobalDevCat", TableKind::Global,
     "create table IF NOT EXISTS DcGlobalDevCat (CategoryId integer PRIMARY KEY NOT NULL,"
     "CategoryName varchar NOT NULL );"},
    {52, "GLOBAL_TABLE_ID_DC_GLOBAL_DEV_TYPES", "DcGlobalDevTypes", TableKind::Global,
     "create table IF NOT EXISTS DcGlobalDevTypes (DevTypeId integer PRIMARY KEY NOT NULL,"
     "DevTypeName varchar NOT NULL,ValidPermissions integer NOT NULL,"
     "CategoryId integer NOT NULL,"
     "FOREIGN KEY( CategoryId ) REFERENCES DcGlobalDevCat(CategoryId) );"},
    {53, "GLOBAL_TABLE_ID_DC_ENUM_DEVICES", "DcEnumDevices", TableKind::Global,
     "create table IF NOT EXISTS DcEnumDevices (EnumDevId integer PRIMARY KEY NOT NULL,"
     "DeviceName varchar,DevTypeId integer NOT NULL,DevGuid varchar,Description varchar,"
     "VendorId integer NOT NULL,VendorName varchar,ProductId integer NOT NULL,"
     "ProductName varchar,SerialNo varchar NOT NULL,Size integer,ComputerName varchar NOT NULL,"
     "ComputerGuid varchar NOT NULL,DetectTime bigint,"
     "FOREIGN KEY( DevTypeId ) REFERENCES DcGlobalDevTypes(DevTypeId) );"},
    {54, "GLOBAL_TABLE_ID_DC_GLOBAL_DEVICES", "DcGlobalDevices", TableKind::Global,
     "create table IF NOT EXISTS DcGlobalDevices (DeviceId integer PRIMARY KEY NOT NULL,"
     "DeviceName varchar,DevTypeId integer NOT NULL,DevGuid varchar,Description varchar,"
     "VendorId integer NOT NULL,VendorName varchar,ProductId integer NOT NULL,"
     "ProductName varchar,SerialNo varchar NOT NULL,Size integer,ComputerName varchar NOT NULL,"
     "ComputerGuid varchar NOT NULL,DetectTime bigint,AuthenticationStatus integer NOT NULL,"
     "ModelName varchar,AddedAs integer NOT NULL,EncryptionType integer default 0,"
     "FOREIGN KEY( DevTypeId ) REFERENCES DcGlobalDevTypes(DevTypeId) );"},
    {55, "GLOBAL_TABLE_ID_DC_GLOBAL_MISC", "DcGlobalMisc", TableKind::Global,
     "create table IF NOT EXISTS DcGlobalMisc (MergingTime bigint NOT NULL,"
     "EnumDevCount integer NOT NULL );"},
    {56, "POLSETT_TABLE_ID_DLP_SETTINGS", "DlpSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "EnableDLP integer NOT NULL,DisablePrintScreen integer NOT NULL,"
     "MntrRemovableDrives integer NOT NULL,MntrNetworkShare integer NOT NULL,"
     "MntrClipboard integer NOT NULL,MntrApplication integer NOT NULL,"
     "MntrFileTypes integer NOT NULL,MntrConfData integer NOT NULL,"
     "MntrDictionary integer NOT NULL,MatchWholeWord integer NOT NULL,"
     "MatchCase integer NOT NULL,EnablePrompt integer NOT NULL,Action integer NOT NULL,"
     "EnableDomainWhiteList integer NOT NULL,EnableAppWhiteList integer NOT NULL,"
     "MntrPrinter integer NOT NULL,EnableNetShareWhiteList integer NOT NULL,"
     "EnableEmailScanOverSSL integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {57, "POLSETT_TABLE_ID_DLP_APP_SETTINGS", "DlpAppSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpAppSettings (PolicyId integer NOT NULL,"
     "LocalAppId integer NOT NULL,CategoryId integer NOT NULL,status integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {58, "POLSETT_TABLE_ID_DLP_FILE_TYPE_SETTINGS", "DlpFileTypeSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpFileTypeSettings (PolicyId integer NOT NULL,"
     "FileTypeId integer NOT NULL,CategoryId integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {59, "POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS", "DlpDictionarySettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpDictionarySettings (PolicyId integer NOT NULL,"
     "DictionaryId integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {60, "POLSETT_TABLE_ID_DLP_CDATA_SETTINGS", "DlpCDataSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpCDataSettings (PolicyId integer NOT NULL,"
     "CategoryId integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {61, "POLSETT_TABLE_ID_DLP_CDATA_SUB_CAT_SETTINGS", "DlpCDataSubCatSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpCDataSubCatSettings (PolicyId integer NOT NULL,"
     "SubCatId integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {62, "POLSETT_TABLE_ID_DLP_CDATA_COUNTRY_SETTINGS", "DlpCDataCountrySettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpCDataCountrySettings (PolicyId integer NOT NULL,"
     "SubCatId integer NOT NULL,CountryId integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {63, "GLOBAL_TABLE_ID_DLP_GLOBAL_APP_CAT", "DlpGlobalAppCat", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalAppCat (CategoryId integer PRIMARY KEY NOT NULL,"
     "CategoryName varchar NOT NULL );"},
    {64, "GLOBAL_TABLE_ID_DLP_GLOBAL_APPLICATIONS", "DlpGlobalApplications", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalApplications (LocalAppId integer NOT NULL,"
     "AppName varchar NOT NULL,ApplicationId varchar NOT NULL,CategoryId integer NOT NULL,"
     "Platform integer,FOREIGN KEY( CategoryId ) REFERENCES DlpGlobalAppCat(CategoryId) );"},
    {65, "GLOBAL_TABLE_ID_DLP_GLOBAL_FILE_TYPE_CAT", "DlpGlobalFileTypeCat", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalFileTypeCat (CategoryId integer PRIMARY KEY NOT NULL,"
     "CategoryName varchar NOT NULL );"},
    {66, "GLOBAL_TABLE_ID_DLP_GLOBAL_FILE_TYPES", "DlpGlobalFileTypes", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalFileTypes (FileTypeId integer NOT NULL,"
     "FileTypeName varchar NOT NULL,MimeType varchar NOT NULL,CategoryId integer NOT NULL,"
     "FOREIGN KEY( CategoryId ) REFERENCES DlpGlobalFileTypeCat(CategoryId) );"},
    {67, "GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY", "DlpGlobalDictionary", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalDictionary (DictionaryId integer PRIMARY KEY NOT NULL,"
     "DictionaryName varchar NOT NULL,Description varchar,Keywords varchar,"
     "KeywordCount integer );"},
    {68, "GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_CAT", "DlpGlobalCDataCat", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalCDataCat (CategoryId integer PRIMARY KEY NOT NULL,"
     "CategoryName varchar NOT NULL );"},
    {69, "GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_SUBCAT", "DlpGlobalCDataSubCat", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalCDataSubCat (SubCatId integer PRIMARY KEY NOT NULL,"
     "CategoryId integer NOT NULL,SubCatName varchar NOT NULL,"
     "FOREIGN KEY( CategoryId ) REFERENCES DlpGlobalCDataCat(CategoryId) );"},
    {70, "GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY", "DlpGlobalCDataCountry", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalCDataCountry (CountryId integer PRIMARY KEY NOT NULL,"
     "CountryName varchar NOT NULL,CountryCode varchar NOT NULL );"},
    {71, "GLOBAL_TABLE_ID_DLP_GLOBAL_CDATA_COUNTRY_MAP", "DlpGlobalCDataCountryMap", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalCDataCountryMap (SubCatId integer NOT NULL,"
     "CountryId integer NOT NULL,"
     "FOREIGN KEY( SubCatId ) REFERENCES DlpGlobalCDataSubCat(SubCatId),"
     "FOREIGN KEY( CountryId ) REFERENCES DlpGlobalCDataCountry(CountryId) );"},
    {72, "GLOBAL_TABLE_ID_DLP_SCAN_GLOBAL_FILE_TYPES", "DlpScanGlobalFileTypes", TableKind::Global,
     "create table IF NOT EXISTS DlpScanGlobalFileTypes (FileTypeId integer NOT NULL,"
     "FileTypeName varchar NOT NULL,MimeType varchar NOT NULL );"},
    {73, "POLSETT_TABLE_ID_DLP_OD_SETTINGS", "DlpODSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpODSettings (SettType integer NOT NULL,"
     "ScanMode integer NOT NULL,MatchWholeWord integer NOT NULL,MatchCase integer NOT NULL,"
     "ScanPriority integer NOT NULL );"},
    {74, "POLSETT_TABLE_ID_DLP_OD_STRING_IDS", "DlpODStringIDs", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpODStringIDs (SettType integer NOT NULL,"
     "SettingID integer NOT NULL,Value varchar NOT NULL,ExcludeInclude integer NOT NULL );"},
    {75, "POLSETT_TABLE_ID_DLP_OD_SETTINGS_IDS", "DlpODSettingIDs", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpODSettingIDs (SettType integer NOT NULL,"
     "SettingID integer NOT NULL,Value integer NOT NULL );"},
    {76, "POLSETT_TABLE_ID_DLP_OD_CDATA_COUNTRY_SETTINGS", "DlpODCDataCountrySettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpODCDataCountrySettings (SettType integer NOT NULL,"
     "SubCatId integer NOT NULL,CountryId integer NOT NULL );"},
    {77, "POLSETT_TABLE_ID_SCHEDULE_DLPSCAN_SETTINGS", "ScheduleDlpScanSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS ScheduleDlpScanSettings (PolicyId integer PRIMARY KEY NOT NULL,"
     "ScheduleScan integer NOT NULL,SchdFrequency integer NOT NULL,"
     "SchdWeekday integer NOT NULL,SchdDate integer NOT NULL,SchdStartHrs integer NOT NULL,"
     "SchdStartMin integer NOT NULL,SchdRepeatScan integer NOT NULL,"
     "SchdRepeatHrs integer NOT NULL,SchdRepeatDays integer NOT NULL,"
     "OfflineNotification integer NOT NULL,ScanMode integer NOT NULL,"
     "MatchWholeWord integer NOT NULL,MatchCase integer NOT NULL,ScanPriority integer NOT NULL,"
     "SkipOption integer NOT NULL,ValidityMins integer NOT NULL,SystemTime integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {78, "POLSETT_TABLE_ID_DLP_SCHD_SCAN_PATH", "DlpSchdScanPath", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpSchdScanPath (PolicyId integer NOT NULL,"
     "Path varchar NOT NULL,ExcludeInclude integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {79, "POLSETT_TABLE_ID_DLP_SCHD_EXCLUSIONS", "DlpSchdExclusions", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpSchdExclusions (PolicyId integer NOT NULL,"
     "Exclusion varchar NOT NULL,ExcludeInclude integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {80, "POLSETT_TABLE_ID_DLP_SCHD_FILE_TYPE_SETTINGS", "DlpSchdFileTypeSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpSchdFileTypeSettings (PolicyId integer NOT NULL,"
     "FileTypeId integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {81, "POLSETT_TABLE_ID_DLP_SCHD_DICTIONARY_SETTINGS", "DlpSchdDictionarySettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpSchdDictionarySettings (PolicyId integer NOT NULL,"
     "DictionaryId integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {82, "POLSETT_TABLE_ID_DLP_SCHD_CDATA_SUBCAT_SETTINGS", "DlpSchdCDataSubCatSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpSchdCDataSubCatSettings (PolicyId integer NOT NULL,"
     "SubCatId integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {83, "POLSETT_TABLE_ID_DLP_SCHD_CDATA_COUNTRY_SETTINGS", "DlpSchdCDataCountrySettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpSchdCDataCountrySettings (PolicyId integer NOT NULL,"
     "SubCatId integer NOT NULL,CountryId integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {84, "GLOBAL_TABLE_ID_ALTERNATE_UPDATE_MANAGERS", "alt_update_manager", TableKind::Global,
     "create table IF NOT EXISTS alt_update_manager (guid varchar NOT NULL,"
     "um_name varchar NOT NULL,url varchar NOT NULL );"},
    {85, "POLSETT_TABLE_ID_PM_SETTINGS", "pm_settings", TableKind::PerPolicy,
     "create table IF NOT EXISTS pm_settings (PolicyId integer PRIMARY KEY NOT NULL,"
     "enable_pms integer NOT NULL,pm_server_guid varchar NOT NULL,pm_server varchar NOT NULL,"
     "port integer NOT NULL,ssl_enable integer NOT NULL,"
     "use_ms_pmserver_for_roaming integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {86, "POLSETT_TABLE_ID_SCHEDULE_PM_SETTINGS", "schedule_pm_Settings", TableKind::PerPolicy,
     "create table IF NOT EXISTS schedule_pm_Settings (PolicyId integer PRIMARY KEY NOT NULL,"
     "scan integer NOT NULL,frequency integer NOT NULL,weekday integer NOT NULL,"
     "date integer NOT NULL,start_hrs integer NOT NULL,start_min integer NOT NULL,"
     "offline_notification integer NOT NULL,install_patches integer NOT NULL,"
     "severity integer NOT NULL,auto_restart integer NOT NULL,ScanPriority integer NOT NULL,"
     "SkipOption integer NOT NULL,ValidityMins integer NOT NULL,SystemTime integer NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {87, "GLOBAL_TABLE_ID_FIREWALL_EXCEPTION_MAPPING_WITH_OLD", "FirewallExceptionMappingwithOld", TableKind::Global,
     "create table IF NOT EXISTS FirewallExceptionMappingwithOld (old_exception varchar NOT NULL,"
     "fw_guid varchar,Direction integer );"},
    {88, "GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST", "DlpGlobalAppWhiteList", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalAppWhiteList (LocalAppId integer NOT NULL,"
     "Application varchar NOT NULL,ApplicationName varchar NOT NULL,"
     "ApplicationId varchar NOT NULL,OsPlatformId integer );"},
    {89, "GLOBAL_TABLE_ID_DLP_GLOBAL_DOMAIN_WHITE_LIST", "DlpGlobalDomainWhiteList", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalDomainWhiteList (domain_id integer NOT NULL,"
     "domain_name varchar );"},
    {90, "POLSETT_TABLE_ID_DLP_APP_WHITELIST", "DlpAppWhiteListSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpAppWhiteListSettings (PolicyId integer NOT NULL,"
     "LocalAppId integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
    {91, "POLSETT_TABLE_ID_DLP_DOMAIN_WHITELIST", "DlpDomainWhiteListSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpDomainWhiteListSettings (PolicyId integer NOT NULL,"
     "domain_id integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES DlpSettings(PolicyId) );"},
    {92, "GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST", "DlpGlobalCustomFileTypes", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalCustomFileTypes (FileTypeId integer NOT NULL,"
     "FileTypeName varchar );"},
    {93, "GLOBAL_TABLE_ID_DLP_GLOBAL_NETWORK_SHARE_WHITELIST", "DlpGlobalNetShareWhiteList", TableKind::Global,
     "create table IF NOT EXISTS DlpGlobalNetShareWhiteList (id integer NOT NULL,"
     "folder_path varchar NOT NULL,subfolder_flag integer );"},
    {94, "GLOBAL_TABLE_ID_DLP_NETWORK_SHARE_WHITELIST_SETTINGS", "DlpNetShareWhiteListSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS DlpNetShareWhiteListSettings (PolicyId integer NOT NULL,"
     "id integer NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES DlpSettings(PolicyId) );"},
    {95, "POLSETT_TABLE_ID_EMAIL_EXTENSION_SETTINGS", "EsExtensionSettings", TableKind::PerPolicy,
     "create table IF NOT EXISTS EsExtensionSettings (PolicyId integer NOT NULL,"
     "Extension varchar NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES EmailSettings(PolicyId) );"},
    {96, "POLSETT_TABLE_ID_WEBSEC_INTERNET_ACCESS_URL_EXCLUSION", "WebSecInternetAccessUrlExclusion", TableKind::PerPolicy,
     "create table IF NOT EXISTS WebSecInternetAccessUrlExclusion (PolicyId integer NOT NULL,"
     "URL varchar NOT NULL,FOREIGN KEY( PolicyId ) REFERENCES WebSecSettings(PolicyId) );"},
    {97, "POLSETT_TABLE_ID_DC_DEV_WIFI_DETAILS", "DcAuthWiFiInfo", TableKind::PerPolicy,
     "create table IF NOT EXISTS DcAuthWiFiInfo (PolicyId integer NOT NULL,"
     "SSID varchar NOT NULL,MacAddress varchar NOT NULL,"
     "FOREIGN KEY( PolicyId ) REFERENCES policy(PolicyId) );"},
};

// Ties the array length to the id space. With ids 0 through 97 there are 98 entries, so
// POLSCHEMA_MAX_TABLE_ID must be 97. Adding an entry without raising the maximum, or raising the
// maximum without adding an entry, stops the build here rather than leaving an id that has no
// entry.
static_assert(sizeof(kTables) / sizeof(kTables[0]) == POLSCHEMA_MAX_TABLE_ID + 1,
              "every id of the table-id space has an entry");

// Runs at compile time and checks the rule GetPolSchemaTable relies on: every entry stores the id
// of its own position. An entry inserted in the middle, or two entries swapped, would shift the
// ids so that a lookup by index returns the wrong table; this makes such a mistake a build error.
constexpr bool EntriesSitAtTheirIds() {
  // Walks every id from 0 to the maximum inclusive; the count assertion above guarantees that each
  // index is inside the array.
  for (uint32_t i = 0; i <= POLSCHEMA_MAX_TABLE_ID; ++i) {
    // A single entry whose stored id differs from its position fails the whole check. For example,
    // if entry 5 stored 6, the check fails at i = 5.
    if (kTables[i].dwTableId != i) return false;
  }
  // Reached only when all 98 positions match their ids.
  return true;
}
// Because the function is constexpr, a mismatch is reported during compilation with the message
// below, not at run time.
static_assert(EntriesSitAtTheirIds(), "entry i describes table id i");

}  // namespace

// Looks an id up in constant time by using it directly as the array index, which is correct only
// because of the two assertions above. The returned pointer refers to the static array, so it
// stays valid for the whole run and the caller must not free it.
const POLSCHEMA_TABLE* GetPolSchemaTable(uint32_t dwTableId) {
  // Ids above the maximum, for example 98 or 0xFFFFFFFF, get nullptr. A caller that dereferences
  // the result without checking must stay within 0 through POLSCHEMA_MAX_TABLE_ID. Because the
  // parameter is unsigned, no id can be negative.
  if (dwTableId > POLSCHEMA_MAX_TABLE_ID) return nullptr;
  // For example, id 12 yields the FirewallICMP entry and id 45 yields FirewallDefaultICMP.
  return &kTables[dwTableId];
}

// Finds an entry by its SQLite table name, such as "ScanSettings". It does not search the symbolic
// id name such as "POLSETT_TABLE_ID_SCAN_SETTINGS". The search scans the whole array in id order
// and returns the first entry whose name matches.
const POLSCHEMA_TABLE* FindPolSchemaTable(const char* pszTableName) {
  // A null name returns nullptr before any comparison, so strcmp is never given a null pointer.
  if (pszTableName == nullptr) return nullptr;
  for (const POLSCHEMA_TABLE& table : kTables) {
    // The comparison is exact and case-sensitive, although SQLite itself treats table names
    // without regard to case. So "scansettings" or "ScanSettings " with a trailing space finds
    // nothing, even though the first would name the same table in SQL.
    if (std::strcmp(table.pszTableName, pszTableName) == 0) return &table;
  }
  // Reached for any name that no entry carries, including the empty string.
  return nullptr;
}

namespace {

// Whether the create statement declares a PolicyId column that is not the
// table's key.
bool HasNonKeyPolicyId(const char* pszCreateSql) {
  // The text a column definition starts with when the column is named PolicyId and declared
  // integer. Its length, 16 characters, is taken as sizeof minus the terminating NUL. The scan
  // below uses that length to step past the column name and type before checking what follows.
  static const char kColumn[] = "PolicyId integer";
  // Each search restarts one character after the previous hit. That way an occurrence skipped by
  // the check below does not stop the scan, and the same spot is never found twice.
  for (const char* p = std::strstr(pszCreateSql, kColumn); p != nullptr;
       p = std::strstr(p + 1, kColumn)) {
    // A hit counts only where a column definition starts, right after the opening parenthesis or a
    // comma. This rejects a longer column name that ends in PolicyId. The first test keeps p[-1]
    // from reading before the start of the string. The table references in FOREIGN KEY( PolicyId )
    // never match, because there PolicyId is followed by a space and a parenthesis, not by
    // "integer".
    if (p == pszCreateSql || (p[-1] != '(' && p[-1] != ',')) continue;
    // The first hit that starts a column decides the result: true unless " PRIMARY KEY" follows
    // the type. ScanSettings has "(PolicyId integer PRIMARY KEY", so the result is false, since
    // the key already has its own index. ScanExclusion has "(PolicyId integer NOT NULL" and
    // EmailTrustedClientList has ",PolicyId integer,", so both give true. strncmp stops at a
    // terminating NUL, so a hit near the end of the text is never read past.
    return std::strncmp(p + sizeof(kColumn) - 1, " PRIMARY KEY", 12) != 0;
  }
  // The result when no column-start hit exists, as for AppCtrlCustomApps, FAMCategories or the
  // DlpOD tables, which have no PolicyId column at all.
  return false;
}

}  // namespace

// Builds the statement that indexes the PolicyId column of one table, or returns an empty string
// when the table does not qualify. An empty result is the signal MissingPolicyIdIndexes uses to
// skip a table. The index name is the table name with "_PolicyId" appended, and
// MissingPolicyIdIndexes looks it up in that form. Changing one naming scheme without the other
// would make it propose indexes that already exist.
std::string PolicyIdIndexSql(const POLSCHEMA_TABLE& table) {
  // Both conditions must hold. The table's kind must be PerPolicy and its PolicyId column must not
  // be the key. The kind field decides, not the id name: FirewallDefaultICMP (45) is Global, so it
  // gets no index despite its non-key PolicyId. DlpNetShareWhiteListSettings (94) has an id name
  // starting with GLOBAL_ but is marked PerPolicy, so it qualifies. PerPolicy tables without the
  // column, such as AppCtrlCustomApps, return empty through the column test.
  if (table.eKind != TableKind::PerPolicy || !HasNonKeyPolicyId(table.pszCreateSql)) return {};
  // Copies the name into a std::string so the concatenation below works; a const char* cannot be
  // joined with + on its own.
  const std::string strTable = table.pszTableName;
  // For ScanExclusion this yields: create index IF NOT EXISTS ScanExclusion_PolicyId on
  // ScanExclusion (PolicyId); The IF NOT EXISTS makes running it again on a file that already has
  // the index harmless.
  return "create index IF NOT EXISTS " + strTable + "_PolicyId on " + strTable + " (PolicyId);";
}

// Collects the name of every table and index in the open database into a single SchemaNames
// collection. Table names and index names share that one collection, so callers test either kind
// with the same count call. pDB must point to an open database. The query is read to its end
// before returning.
SchemaNames ReadSchemaNames(CppSQLite3DB* pDB) {
  SchemaNames names;
  // sqlite_master lists schema objects by name and type. Filtering on 'table' and 'index' leaves
  // out views and triggers. Indexes SQLite creates on its own for PRIMARY KEY or UNIQUE
  // constraints also appear under type 'index', with names SQLite chooses.
  for (CppSQLite3Query query =
           pDB->runQuery("select name from sqlite_master where type in ('table','index');");
       !query.atEnd(); query.nextRow())
    names.insert(query.fieldText(0));
  // Returned by value; the names are the stored text of column 0, so a table created as
  // ScanSettings appears with exactly that spelling and case.
  return names;
}

// Decides from a name collection alone, without touching a database, which PolicyId indexes still
// have to be created. This keeps the decision separate from the statements that run, so it can be
// checked on a collection built by hand. The result holds statements in ascending table id order,
// and the list is empty when nothing is missing.
std::vector<std::string> MissingPolicyIdIndexes(const SchemaNames& names) {
  std::vector<std::string> vtStatements;
  // Visits every id from 0 through the maximum, so every entry of the array is considered exactly
  // once.
  for (uint32_t dwId = 0; dwId <= POLSCHEMA_MAX_TABLE_ID; ++dwId) {
    // Dereferencing without a null check is sound here: the loop bound keeps dwId within the range
    // for which GetPolSchemaTable always returns an entry.
    const POLSCHEMA_TABLE& table = *GetPolSchemaTable(dwId);
    // Built before the checks so that an empty result, meaning the table never takes a PolicyId
    // index, can be the first reason to skip.
    std::string strIndex = PolicyIdIndexSql(table);
    // Three reasons skip an entry: the table takes no index, the table is absent from the file, or
    // its index already exists. The second test matters because an index on a table that does not
    // exist would fail when run. This code does not create such a table. For example, a file with
    // ScanExclusion but no ScanExclusion_PolicyId yields exactly that one statement. If both names
    // are present, or neither is, it yields nothing for that table.
    if (strIndex.empty() || names.count(table.pszTableName) == 0 ||
        names.count(std::string(table.pszTableName) + "_PolicyId") != 0)
      continue;
    // Moved rather than copied, because strIndex is not used again in this pass of the loop.
    vtStatements.push_back(std::move(strIndex));
  }
  // For an empty collection, such as a file with no tables, nothing qualifies and the list is
  // empty.
  return vtStatements;
}

// Brings an open database up to date by adding only the PolicyId indexes whose tables exist and
// whose indexes do not. The names are read once, before any index is created, so statements from
// this same pass are not seen in that snapshot. Each statement carries IF NOT EXISTS, so a second
// call, or a concurrent writer that created an index first, leaves the result unchanged. pDB must
// point to an open database.
void AddMissingPolicyIdIndexes(CppSQLite3DB* pDB) {
  // The statements run one after another in table id order, each as its own runStatement call.
  // Nothing here groups them into one transaction, so indexes created before a failing statement
  // remain in place.
  for (const std::string& strIndex : MissingPolicyIdIndexes(ReadSchemaNames(pDB)))
    pDB->runStatement(strIndex.c_str());
}
