// Sections 16 to 19 and 21: when a task runs on the policy's endpoints. Each
// record holds the common schedule part, then the task's own fields.
#ifndef MIRELUND_POLSETT_SCHEDULE_RECORDS_H
#define MIRELUND_POLSETT_SCHEDULE_RECORDS_H

#include <platform/win32.h>

#pragma pack(push, 1)

// The part every schedule shares. SystemTime is UTC with minute precision.
struct SCHD_COMMON_SETTINGS {
  BYTE ScheduleScan = 0;
  BYTE SchdFrequency = 0;
  BYTE SchdWeekday = 0;
  BYTE SchdDate = 0;
  WORD SchdStartHrs = 0;
  WORD SchdStartMin = 0;
  BYTE SchdRepeatScan = 0;
  WORD SchdRepeatHrs = 0;
  WORD SchdRepeatDays = 0;  // the repeat-weeks value of tune-up and vulnerability scan
  BYTE OfflineNotification = 0;
  BYTE SkipOption = 0;
  WORD ValidityMins = 0;
  SYSTEMTIME SystemTime = {};
};

// Section 16, table ScheduleScanSettings.
struct SCHD_CLIENTSCAN_SETTINGS {
  SCHD_COMMON_SETTINGS SchdCommon;
  BYTE ScanType = 0;
  BYTE ScanMode = 0;
  BYTE ScanFileType = 0;
  BYTE ScanPackedFile = 0;
  BYTE ScanMailbox = 0;
  BYTE ScanArchiveFile = 0;
  BYTE ScanArchiveLevel = 0;
  BYTE ActionOnVirusFound = 0;
  BYTE ArchiveActionOnVirusFound = 0;
  BYTE ScanAntiMalware = 0;
  BYTE AntiMalwareAction = 0;
  BYTE ScanPriority = 0;
  BYTE BootTimeScan = 0;
  BYTE BootTimeScanMode = 0;
};

// Section 17, table ScheduleAppScanSettings.
struct SCHD_APPCTRL_SETTINGS {
  SCHD_COMMON_SETTINGS SchdCommon;
  BYTE ScanType = 0;
  BYTE ScanPriority = 1;
};

// Section 18, table ScheduleTuneupSettings.
struct SCHD_TUNEUP_SETTINGS {
  SCHD_COMMON_SETTINGS SchdCommon;
  BYTE TuneupType = 0;
};

// Section 19, table ScheduleVulScanSettings.
struct SCHD_VULSCAN_SETTINGS {
  SCHD_COMMON_SETTINGS SchdCommon;
  BYTE VulScanType = 0;
  BYTE ScanPriority = 1;
};

// Section 21, table schedule_pm_Settings; enable_pms comes from pm_settings.
struct SCHD_PATCH_MANAGEMENT_SETTINGS {
  BYTE enable_pms = 0;
  SCHD_COMMON_SETTINGS SchdCommon;
  BYTE install_patches = 0;
  DWORD severity = 0;
  BYTE auto_restart = 0;
  BYTE ScanPriority = 1;
};

#pragma pack(pop)

static_assert(sizeof(SCHD_COMMON_SETTINGS) == 33, "SCHD_COMMON_SETTINGS");
static_assert(sizeof(SCHD_CLIENTSCAN_SETTINGS) == 47, "SCHD_CLIENTSCAN_SETTINGS");
static_assert(sizeof(SCHD_APPCTRL_SETTINGS) == 35, "SCHD_APPCTRL_SETTINGS");
static_assert(sizeof(SCHD_TUNEUP_SETTINGS) == 34, "SCHD_TUNEUP_SETTINGS");
static_assert(sizeof(SCHD_VULSCAN_SETTINGS) == 35, "SCHD_VULSCAN_SETTINGS");
static_assert(sizeof(SCHD_PATCH_MANAGEMENT_SETTINGS) == 41, "SCHD_PATCH_MANAGEMENT_SETTINGS");

#endif
