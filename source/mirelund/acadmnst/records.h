// The administrator settings store's interface records: module ids, the
// filter record, the sub-type rules, every module's record, the error codes
// of the family, and the records of the settings kept in MySQL. The outside
// administrator-settings library and the export tool are built against the
// same layout, so this header includes only the platform types and the
// core's records: records are byte-packed (those holding std::vector or
// std::string keep natural alignment in member order, and belong to the one
// runtime the store and its callers share), integers are unsigned unless
// marked signed, wide texts are NUL-terminated UTF-16 and narrow texts
// NUL-terminated.
#ifndef MIRELUND_ACADMNST_RECORDS_H
#define MIRELUND_ACADMNST_RECORDS_H

#include <platform/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "internal/records.h"

// Module ids. 17 and every id above 25 are refused by every call.
constexpr DWORD HESTORIL_MODULE_ID_EVT_NOTIF_DB = 0;
constexpr DWORD HESTORIL_MODULE_ID_EVT_NOTIF_SETTINGS = 1;
constexpr DWORD HESTORIL_MODULE_ID_SMTP_SETTINGS = 2;
constexpr DWORD HESTORIL_MODULE_ID_AC_REDIRECTION = 3;
constexpr DWORD HESTORIL_MODULE_ID_SMS_INFO = 4;
constexpr DWORD HESTORIL_MODULE_ID_CLIENT_INSTALL = 5;
constexpr DWORD HESTORIL_MODULE_ID_WEBCON_USERS = 6;
constexpr DWORD HESTORIL_MODULE_ID_WEBCON_GENERAL = 7;
constexpr DWORD HESTORIL_MODULE_ID_CLACTION_VIRSCAN_TYPE1 = 8;
constexpr DWORD HESTORIL_MODULE_ID_CLACTION_TUNEUP_TYPE1 = 9;
constexpr DWORD HESTORIL_MODULE_ID_CLACTION_APPSCAN_TYPE1 = 10;
constexpr DWORD HESTORIL_MODULE_ID_CLACTION_VULSCAN_TYPE1 = 11;
constexpr DWORD HESTORIL_MODULE_ID_CLACTION_VIRSCAN_TYPE0 = 12;
constexpr DWORD HESTORIL_MODULE_ID_CLACTION_TUNEUP_TYPE0 = 13;
constexpr DWORD HESTORIL_MODULE_ID_CLACTION_APPSCAN_TYPE0 = 14;
constexpr DWORD HESTORIL_MODULE_ID_CLACTION_VULSCAN_TYPE0 = 15;
constexpr DWORD HESTORIL_MODULE_ID_REPORT_SETTINGS = 16;
constexpr DWORD HESTORIL_MODULE_ID_ASSET_MANAGEMENT = 18;
constexpr DWORD HESTORIL_MODULE_ID_ASSET_ACCOUNTING_INFO = 19;
constexpr DWORD HESTORIL_MODULE_ID_ORV_MESSENGER = 20;
constexpr DWORD HESTORIL_MODULE_ID_INACTIVE_CLIENT = 21;
constexpr DWORD HESTORIL_MODULE_ID_SERVER_INTERNET_SETTINGS = 22;
constexpr DWORD HESTORIL_MODULE_ID_BACKUP_SCHEDULE = 23;
constexpr DWORD HESTORIL_MODULE_ID_CLACTION_RW_BACKUP_TYPE1 = 24;
constexpr DWORD HESTORIL_MODULE_ID_CLACTION_RW_BACKUP_TYPE0 = 25;

// The id without a module below the last one.
constexpr DWORD HESTORIL_MODULE_ID_UNUSED = 17;
constexpr DWORD HESTORIL_MODULE_ID_LAST = 25;

// Flags of HESTORIL_FILTER. Module 0 addresses the one EvtNotifDb row of
// the event id, module 1 the one EvtNotifCfg row; both bits together make
// module 6 address one user. Exactly 2 is a valid read only with sub-type 1.
constexpr BYTE HESTORIL_FILTER_EVT_NOTIF_DB = 0x01;
constexpr BYTE HESTORIL_FILTER_EVT_NOTIF_CFG = 0x02;
constexpr BYTE HESTORIL_FILTER_ONE_USER = 0x03;

// Sub-type of a module-1 read without the EvtNotifCfg filter: the parts to
// read (EvtNotifMisc is always read).
constexpr BYTE HESTORIL_EVT_PART_CFG_LIST = 0x01;
constexpr BYTE HESTORIL_EVT_PART_CONTACTS = 0x02;
constexpr BYTE HESTORIL_EVT_PART_OUTBREAK = 0x04;

// Sub-type of a module-6 write that addresses one user.
constexpr DWORD HESTORIL_USER_INSERT = 0;
constexpr DWORD HESTORIL_USER_UPDATE = 1;
constexpr DWORD HESTORIL_USER_DELETE = 2;
constexpr DWORD HESTORIL_USER_NOTHING = 3;

// Error codes of every call of the family (preset 2 on entry).
constexpr DWORD HESTORIL_ERR_SUCCESS = 0;
constexpr DWORD HESTORIL_ERR_NO_ROW = 1;           // also "no such table"
constexpr DWORD HESTORIL_ERR_FAILED = 2;
constexpr DWORD HESTORIL_ERR_INVALID_INPUT = 3;
constexpr DWORD HESTORIL_ERR_MODULE_NOT_WRITTEN = 4;
constexpr DWORD HESTORIL_ERR_ALLOCATION = 5;       // also a module the reader refuses
constexpr DWORD HESTORIL_ERR_SQLITE_ACCESS = 6;    // permission, abort, busy, cannot open
constexpr DWORD HESTORIL_ERR_OPEN = 7;
constexpr DWORD HESTORIL_ERR_DISK_FULL = 8;
constexpr DWORD HESTORIL_ERR_CORRUPT = 9;
constexpr DWORD HESTORIL_ERR_SQLITE_MISUSE = 10;   // also SQLite errors the writer did not expect
constexpr DWORD HESTORIL_ERR_SQLITE_OTHER = 11;
constexpr DWORD HESTORIL_ERR_NOT_UNIQUE = 12;
constexpr DWORD HESTORIL_ERR_USER_NOT_FOUND = 15;

#pragma pack(push, 1)

struct HESTORIL_FILTER {
  BYTE Flags;
  union {
    int32_t EventID;       // modules 0 and 1
    WCHAR Username[100];   // modules 6 and 19
  };
  char UserGUID[40];       // module 6, when Username is empty
  BYTE PendingTask;        // module 6: 1 selects the users with a pending task
};

struct EVTNOTIF_DB_INFO {
  WORD EventID;
  DWORD CategoryID;
  BYTE NotifyType;
  BYTE EmailSendDays[40];  // opaque, stored as they are
  BYTE SmsSendDays[40];
};

struct EVTNOTIF_CFG_INFO {
  WORD EventID;
  BYTE NotifyType;
  int64_t LastEmailTime;
  int64_t LastSmsTime;
};

// One entry of an e-mail list (ContactType 0 of EvtNotifContact, and the
// report recipients), and one of the SMS list (ContactType 1).
struct HESTORIL_MAIL_ID {
  char szMailId[350];
};

struct HESTORIL_SMS_CONTACT {
  char szContact[20];
};

struct SMTP_SETTINGS_INFO {
  WCHAR ServerIp[260];
  DWORD Port;
  WCHAR Username[260];
  WCHAR wszPassword[260];  // clear text; stored enciphered
  char FromId[350];
  BYTE ReqAuthentication;
  BYTE EncryptType;
};

struct AC_REDIRECTION_INFO {
  WCHAR Server[260];
  WCHAR AlternateServer[260];
  DWORD Port;
  BYTE isAllClients;
  BYTE isAutoReboot;
};

struct SMS_INFO {
  DWORD SmsCredits;
  DWORD SmsProviderId;
  DWORD SmsCountryCode;
};

struct CLIENT_INSTALL_INFO {
  WCHAR InstallPath[260];
  BYTE ScanVulnerabilities;
  BYTE ScanAndRptAllInstalledApp;
  BYTE RestrictBandwidth;
  DWORD Bandwidth;
};

struct WEBCON_USER_INFO {
  WCHAR Username[100];
  char UserGUID[40];
  WCHAR Password[100];  // clear text; stored enciphered
  BYTE UserType;
  BYTE UserStatus;
  DWORD PendingTask;
  char EmailId[350];
  WCHAR TempPassword[11];
  BYTE bIsTempPwdAuthenticated;
  BYTE bIsAdminEmailIdSet;
  int64_t LockTime;
  DWORD LoginAttempts;
};

struct WEBCON_GENERAL_INFO {
  WORD Timeout;
  BYTE AutoSrvcPack;
};

struct CLACTION_VIRSCAN_INFO {
  BYTE ScanType;
  BYTE ScanMode;
  BYTE ScanItems;
  BYTE ScanPackedFiles;
  BYTE ScanMailboxes;
  BYTE ScanArchives;
  BYTE ArchiveScanLevel;
  BYTE ArchiveVirusAction;
  BYTE ScanVirusAction;
  BYTE MalwareScan;
  BYTE MalwareAction;
  BYTE BootTimeScan;
  BYTE BootTimeScanMode;
  BYTE ScanPriority;
};

struct CLACTION_TUNEUP_INFO {
  BYTE TuneupNow;
};

struct CLACTION_APPSCAN_INFO {
  BYTE AppScanNow;
  BYTE ScanPriority;
};

struct CLACTION_VULSCAN_INFO {
  BYTE VulScanNow;
  BYTE ScanPriority;
};

struct ASSET_MANAGEMENT_INFO {
  BYTE AssetManagement;
};

struct ASSET_ACCOUNTING_INFO {
  WCHAR Username[100];
  int64_t EarlierVisitTime;
  int64_t LatestVisitTime;
  WORD SessionID;
};

struct ORV_MESSENGER_INFO {
  BYTE OrvMessenger;
  WORD Interval;
};

struct INACTIVE_CLIENT_INFO {
  BYTE RemoveInactiveClient;
  WORD MarkInactiveAfterDays;
};

struct SERVER_INTERNET_SETTINGS_INFO {
  BYTE ProxyStatus;
  BYTE ProxyType;
  WCHAR ProxyServer[260];
  DWORD ProxyPort;
  BYTE Authentication;
  WCHAR UserName[256];
  WCHAR Password[256];  // clear text; stored enciphered
};

struct BACKUP_SCHEDULE_INFO {
  BYTE EnableBackup;
  DWORD Day;
  WORD StartHrs;
  WORD StartMins;
  DWORD Frequency;
};

struct CLACTION_RW_BACKUP_INFO {
  BYTE RWBackupType;
};

#pragma pack(pop)

// Module 1 without the EvtNotifCfg filter.
struct EVTNOTIF_SETTINGS {
  BYTE PartsMask;  // the parts read (HESTORIL_EVT_PART_*), or to write
  BYTE EvtNotifEnabled;
  std::vector<EVTNOTIF_CFG_INFO> vtEvtNotifCfg;
  std::vector<HESTORIL_MAIL_ID> vtEmailContacts;
  std::vector<HESTORIL_SMS_CONTACT> vtSmsContacts;
  DWORD InfectionCount;
  DWORD ClientCount;
  DWORD TimeLimit;
};

struct REPORT_SETTINGS_INFO {
  BYTE AutoDeleteOldRpt;
  WORD DeleteAfterDays;
  BYTE AutoMailRpt;
  WORD MailPastDays;
  BYTE MailFrequency;
  BYTE MailOnDay;
  BYTE MailAtTime;
  std::vector<HESTORIL_MAIL_ID> vtRptMailIds;
  int64_t ReportModules;
  int64_t CheckValues;
  SYSTEMTIME LastSentTime;
};

static_assert(sizeof(HESTORIL_FILTER) == 242, "HESTORIL_FILTER");
static_assert(offsetof(HESTORIL_FILTER, UserGUID) == 201, "HESTORIL_FILTER layout");
static_assert(offsetof(HESTORIL_FILTER, PendingTask) == 241, "HESTORIL_FILTER layout");
static_assert(sizeof(EVTNOTIF_DB_INFO) == 87, "EVTNOTIF_DB_INFO");
static_assert(sizeof(EVTNOTIF_CFG_INFO) == 19, "EVTNOTIF_CFG_INFO");
static_assert(sizeof(HESTORIL_MAIL_ID) == 350, "HESTORIL_MAIL_ID");
static_assert(sizeof(HESTORIL_SMS_CONTACT) == 20, "HESTORIL_SMS_CONTACT");
static_assert(sizeof(SMTP_SETTINGS_INFO) == 1916, "SMTP_SETTINGS_INFO");
static_assert(sizeof(AC_REDIRECTION_INFO) == 1046, "AC_REDIRECTION_INFO");
static_assert(sizeof(SMS_INFO) == 12, "SMS_INFO");
static_assert(sizeof(CLIENT_INSTALL_INFO) == 527, "CLIENT_INSTALL_INFO");
static_assert(sizeof(WEBCON_USER_INFO) == 832, "WEBCON_USER_INFO");
static_assert(offsetof(WEBCON_USER_INFO, TempPassword) == 796, "WEBCON_USER_INFO layout");
static_assert(sizeof(WEBCON_GENERAL_INFO) == 3, "WEBCON_GENERAL_INFO");
static_assert(sizeof(CLACTION_VIRSCAN_INFO) == 14, "CLACTION_VIRSCAN_INFO");
static_assert(sizeof(CLACTION_TUNEUP_INFO) == 1, "CLACTION_TUNEUP_INFO");
static_assert(sizeof(CLACTION_APPSCAN_INFO) == 2, "CLACTION_APPSCAN_INFO");
static_assert(sizeof(CLACTION_VULSCAN_INFO) == 2, "CLACTION_VULSCAN_INFO");
static_assert(sizeof(ASSET_MANAGEMENT_INFO) == 1, "ASSET_MANAGEMENT_INFO");
static_assert(sizeof(ASSET_ACCOUNTING_INFO) == 218, "ASSET_ACCOUNTING_INFO");
static_assert(sizeof(ORV_MESSENGER_INFO) == 3, "ORV_MESSENGER_INFO");
static_assert(sizeof(INACTIVE_CLIENT_INFO) == 3, "INACTIVE_CLIENT_INFO");
static_assert(sizeof(SERVER_INTERNET_SETTINGS_INFO) == 1551, "SERVER_INTERNET_SETTINGS_INFO");
static_assert(sizeof(BACKUP_SCHEDULE_INFO) == 13, "BACKUP_SCHEDULE_INFO");
static_assert(sizeof(CLACTION_RW_BACKUP_INFO) == 1, "CLACTION_RW_BACKUP_INFO");

// ---------------------------------------------------------------------------
// The administrator settings kept in the MySQL database.

// The reader's buffer: a value of at most 69 bytes and its terminator.
#define ORV_SECURITY_KEY_BUFFER_SIZE 70

// A language the administrator is offered for patch downloads. Holds a
// std::string, so it keeps natural alignment in member order.
struct PM_LANGUAGE_ENTRY {
  int32_t language_id = 0;    // pm_sync_languages.language_id
  std::string language_name;  // for the log only
  uint8_t selected = 0;       // 1: selected by the administrator
};

// The administrator's language choice for one patch server.
struct PM_LANGUAGE_SELECTION {
  std::string pm_server_guid;
  std::vector<PM_LANGUAGE_ENTRY> languages;
};

#endif
