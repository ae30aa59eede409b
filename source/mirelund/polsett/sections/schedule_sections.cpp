/*
 * Reads and writes a policy's five schedule sections. Each has a MainTable of statements and a
 * ScheduleLayout naming its common head and its own columns. The readers go through
 * ReadScheduleSection and the writers through WriteScheduleSection, which pass the layout on to
 * ReadSchedule and WriteSchedule so the record's fields line up with the statements' placeholders.
 * The patch schedule differs: it catches in the two-line style, can read on any connection, and
 * after its own row takes enable_pms from pm_settings. ScheduleStoredTables reports all five
 * tables built from the same layouts.
 */
#include "polsett/sections/schedule_sections.h"

#include "polsett/sections/schedule_common.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"

namespace {

using polsett::MainTable;
using polsett::SchdNaming;
using polsett::ScheduleLayout;
using polsett::SectionCall;

// --- Client scan.

constexpr MainTable kClientScan = {
    "ScheduleScanSettings",
    "select * from ScheduleScanSettings where PolicyId=%d;",
    "select PolicyId from ScheduleScanSettings where PolicyId=%d;",
    "update ScheduleScanSettings set ScheduleScan=%d,SchdFrequency=%d,SchdWeekday=%d,SchdDate=%d,"
    "SchdStartHrs=%d,SchdStartMin=%d,SchdRepeatScan=%d,SchdRepeatHrs=%d,SchdRepeatDays=%d,"
    "OfflineNotification=%d,ScanType=%d,ScanMode=%d,ScanFileType=%d,ScanPackedFile=%d,"
    "ScanMailbox=%d,ScanArchiveFile=%d,ScanArchiveLevel=%d,ActionOnVirusFound=%d,"
    "ArchiveActionOnVirusFound=%d,ScanAntiMalware=%d,AntiMalwareAction=%d,ScanPriority=%d,"
    "SkipOption=%d,ValidityMins=%d,SystemTime=%lld,BootTimeScan=%d,BootTimeScanMode=%d where "
    "PolicyId=%d;",
    "insert into ScheduleScanSettings (PolicyId,ScheduleScan,SchdFrequency,SchdWeekday,SchdDate,"
    "SchdStartHrs,SchdStartMin,SchdRepeatScan,SchdRepeatHrs,SchdRepeatDays,OfflineNotification,"
    "ScanType,ScanMode,ScanFileType,ScanPackedFile,ScanMailbox,ScanArchiveFile,ScanArchiveLevel,"
    "ActionOnVirusFound,ArchiveActionOnVirusFound,ScanAntiMalware,AntiMalwareAction,ScanPriority,"
    "SkipOption,ValidityMins,SystemTime,BootTimeScan,BootTimeScanMode ) values (%d, %d, %d, %d, "
    "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %lld, "
    "%d, %d);",
};

#define CLIENT(field) POLSETT_FIELD(SCHD_CLIENTSCAN_SETTINGS, field)
// These sit between the daily head and the tail; in the update they follow OfflineNotification and
// precede SkipOption.
constexpr FieldColumn kClientScanOwn[] = {
    CLIENT(ScanType),         CLIENT(ScanMode),           CLIENT(ScanFileType),
    CLIENT(ScanPackedFile),   CLIENT(ScanMailbox),        CLIENT(ScanArchiveFile),
    CLIENT(ScanArchiveLevel), CLIENT(ActionOnVirusFound), CLIENT(ArchiveActionOnVirusFound),
    CLIENT(ScanAntiMalware),  CLIENT(AntiMalwareAction),  CLIENT(ScanPriority),
};
// The boot options follow SystemTime in both statements, so they form the layout's after-tail
// part.
constexpr FieldColumn kClientScanBoot[] = {CLIENT(BootTimeScan), CLIENT(BootTimeScanMode)};
#undef CLIENT

// Daily head, own, tail, boot options: 10 + 12 + 3 + 2 = 27 fields, the update's 27 placeholders
// before PolicyId.
const ScheduleLayout kClientScanLayout{SchdNaming::Daily, kClientScanOwn, kClientScanBoot};

// --- Application scan.

constexpr MainTable kAppScan = {
    "ScheduleAppScanSettings",
    "select * from ScheduleAppScanSettings where PolicyId=%d;",
    "select PolicyId from ScheduleAppScanSettings where PolicyId=%d;",
    "update ScheduleAppScanSettings set ScheduleScan=%d,SchdFrequency=%d,SchdWeekday=%d,"
    "SchdDate=%d,SchdStartHrs=%d,SchdStartMin=%d,SchdRepeatScan=%d,SchdRepeatHrs=%d,"
    "SchdRepeatDays=%d,OfflineNotification=%d,ScanType=%d,ScanPriority=%d,SkipOption=%d,"
    "ValidityMins=%d,SystemTime=%lld where PolicyId=%d;",
    "insert into ScheduleAppScanSettings (PolicyId,ScheduleScan,SchdFrequency,SchdWeekday,"
    "SchdDate,SchdStartHrs,SchdStartMin,SchdRepeatScan,SchdRepeatHrs,SchdRepeatDays,"
    "OfflineNotification,ScanType,ScanPriority,SkipOption,ValidityMins,SystemTime ) values (%d, "
    "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %lld);",
};

// Daily head, these two, then the tail: 10 + 2 + 3 = 15 fields before PolicyId in the update.
constexpr FieldColumn kAppScanOwn[] = {
    POLSETT_FIELD(SCHD_APPCTRL_SETTINGS, ScanType),
    POLSETT_FIELD(SCHD_APPCTRL_SETTINGS, ScanPriority),
};

// There is no after-tail part, so ownAfterTail keeps its empty default.
const ScheduleLayout kAppScanLayout{SchdNaming::Daily, kAppScanOwn};

// --- Tune-up.

constexpr MainTable kTuneup = {
    "ScheduleTuneupSettings",
    "select * from ScheduleTuneupSettings where PolicyId=%d;",
    "select PolicyId from ScheduleTuneupSettings where PolicyId=%d;",
    "update ScheduleTuneupSettings set ScheduleScan=%d,SchdWeekday=%d,SchdStartHrs=%d,"
    "SchdStartMin=%d,SchdRepeatScan=%d,SchdRepeatWeeks=%d,OfflineNotification=%d,TuneupType=%d,"
    "SkipOption=%d,ValidityMins=%d,SystemTime=%lld where PolicyId=%d;",
    "insert into ScheduleTuneupSettings (PolicyId,ScheduleScan,SchdWeekday,SchdStartHrs,"
    "SchdStartMin,SchdRepeatScan,SchdRepeatWeeks,OfflineNotification,TuneupType,SkipOption,"
    "ValidityMins,SystemTime ) values (%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %lld);",
};

// Weekly head of 7, TuneupType, tail of 3: the update's 11 fields, where SchdRepeatWeeks is filled
// from SchdRepeatDays.
constexpr FieldColumn kTuneupOwn[] = {POLSETT_FIELD(SCHD_TUNEUP_SETTINGS, TuneupType)};

// With the weekly naming, SchdFrequency, SchdDate and SchdRepeatHrs are never read or stored for
// tune-up.
const ScheduleLayout kTuneupLayout{SchdNaming::Weekly, kTuneupOwn};

// --- Vulnerability scan.

constexpr MainTable kVulScan = {
    "ScheduleVulScanSettings",
    "select * from ScheduleVulScanSettings where PolicyId=%d;",
    "select PolicyId from ScheduleVulScanSettings where PolicyId=%d;",
    "update ScheduleVulScanSettings set ScheduleScan=%d,SchdWeekday=%d,SchdStartHrs=%d,"
    "SchdStartMin=%d,SchdRepeatScan=%d,SchdRepeatWeeks=%d,OfflineNotification=%d,"
    "VulScanType=%d,ScanPriority=%d,SkipOption=%d,ValidityMins=%d,SystemTime=%lld where "
    "PolicyId=%d;",
    "insert into ScheduleVulScanSettings (PolicyId,ScheduleScan,SchdWeekday,SchdStartHrs,"
    "SchdStartMin,SchdRepeatScan,SchdRepeatWeeks,OfflineNotification,VulScanType,ScanPriority,"
    "SkipOption,ValidityMins,SystemTime ) values (%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, "
    "%d, %lld);",
};

// Weekly head of 7, these 2, tail of 3: 12 fields before PolicyId in the update, and PolicyId
// first in the insert's 13 placeholders.
constexpr FieldColumn kVulScanOwn[] = {
    POLSETT_FIELD(SCHD_VULSCAN_SETTINGS, VulScanType),
    POLSETT_FIELD(SCHD_VULSCAN_SETTINGS, ScanPriority),
};

const ScheduleLayout kVulScanLayout{SchdNaming::Weekly, kVulScanOwn};

// --- Patch scan and installation.

constexpr MainTable kPatch = {
    "schedule_pm_Settings",
    "select * from schedule_pm_Settings where PolicyId=%d;",
    "select * from schedule_pm_Settings where PolicyId=%d;",
    "update schedule_pm_Settings set scan=%d,frequency=%d,weekday=%d,date=%d,start_hrs=%d,"
    "start_min=%d,offline_notification=%d,install_patches=%d,severity=%d,auto_restart=%d,"
    "ScanPriority=%d,SkipOption=%d,ValidityMins=%d,SystemTime=%lld where PolicyId=%d;",
    "insert into schedule_pm_Settings (PolicyId,scan,frequency,weekday,date,start_hrs,start_min,"
    "offline_notification,install_patches,severity,auto_restart,ScanPriority,SkipOption,"
    "ValidityMins,SystemTime ) values (%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, "
    "%lld);",
};

// In update order between the patch head and the tail: 7 + 4 + 3 = 14 fields before PolicyId.
constexpr FieldColumn kPatchOwn[] = {
    POLSETT_FIELD(SCHD_PATCH_MANAGEMENT_SETTINGS, install_patches),
    POLSETT_FIELD(SCHD_PATCH_MANAGEMENT_SETTINGS, severity),
    POLSETT_FIELD(SCHD_PATCH_MANAGEMENT_SETTINGS, auto_restart),
    POLSETT_FIELD(SCHD_PATCH_MANAGEMENT_SETTINGS, ScanPriority),
};

// enable_pms has no column here; the reader fills it from pm_settings, and this section never
// writes it.
const ScheduleLayout kPatchLayout{SchdNaming::Patch, kPatchOwn};

// Only the patch section uses the two-line style; the other four use kOneLine for both directions.
constexpr polsett::CatchStyle kPatchCatch = polsett::TwoLine(DBLOG_ERROR);

// A schedule section read on g_RizUvuDB, caught in one line.
template <typename R>
BOOL ReadScheduleSection(const mirelund_log::Site& site, const MainTable& table,
                         const ScheduleLayout& layout, R* pRecord, WORD wPolicyId,
                         DWORD* pdwError) {
  // Only the four non-patch readers come here. The patch reader calls RunReader itself with a
  // connection.
  return polsett::RunReader(site, polsett::kOneLine, pdwError, [&](SectionCall& call) {
    return polsett::ReadSchedule(call, table, wPolicyId, layout, pRecord);
  });
}

template <typename R>
BOOL WriteScheduleSection(const mirelund_log::Site& site, const polsett::CatchStyle& style,
                          const MainTable& table, const ScheduleLayout& layout, CppSQLite3DB* pDB,
                          const R* pRecord, WORD wPolicyId, DWORD* pdwError) {
  // The style is a parameter because the patch writer shares this path with kPatchCatch.
  return polsett::RunWriter(site, style, pDB, pdwError, [&](SectionCall& call) {
    return polsett::WriteSchedule(call, table, wPolicyId, layout, pRecord);
  });
}

}  // namespace

BOOL GetScheduleClientScanSetting(SCHD_CLIENTSCAN_SETTINGS* pRecord, WORD wPolicyId,
                                  DWORD* pdwError) {
  // The whole row is read, boot options included, in the order head, own, tail, boot.
  return ReadScheduleSection(DBLOG_HERE, kClientScan, kClientScanLayout, pRecord, wPolicyId,
                             pdwError);
}

BOOL SetScheduleClientScanSetting(CppSQLite3DB* pDB, const SCHD_CLIENTSCAN_SETTINGS* pRecord,
                                  WORD wPolicyId, DWORD* pdwError) {
  return WriteScheduleSection(DBLOG_HERE, polsett::kOneLine, kClientScan, kClientScanLayout, pDB,
                              pRecord, wPolicyId, pdwError);
}

BOOL GetScheduleAppScanSetting(SCHD_APPCTRL_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError) {
  return ReadScheduleSection(DBLOG_HERE, kAppScan, kAppScanLayout, pRecord, wPolicyId, pdwError);
}

BOOL SetScheduleAppScanSetting(CppSQLite3DB* pDB, const SCHD_APPCTRL_SETTINGS* pRecord,
                               WORD wPolicyId, DWORD* pdwError) {
  return WriteScheduleSection(DBLOG_HERE, polsett::kOneLine, kAppScan, kAppScanLayout, pDB, pRecord,
                              wPolicyId, pdwError);
}

BOOL GetScheduleTuneupSetting(SCHD_TUNEUP_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError) {
  return ReadScheduleSection(DBLOG_HERE, kTuneup, kTuneupLayout, pRecord, wPolicyId, pdwError);
}

BOOL SetScheduleTuneupSetting(CppSQLite3DB* pDB, const SCHD_TUNEUP_SETTINGS* pRecord,
                              WORD wPolicyId, DWORD* pdwError) {
  return WriteScheduleSection(DBLOG_HERE, polsett::kOneLine, kTuneup, kTuneupLayout, pDB, pRecord,
                              wPolicyId, pdwError);
}

BOOL GetScheduleVulScanSetting(SCHD_VULSCAN_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError) {
  return ReadScheduleSection(DBLOG_HERE, kVulScan, kVulScanLayout, pRecord, wPolicyId, pdwError);
}

BOOL SetScheduleVulScanSetting(CppSQLite3DB* pDB, const SCHD_VULSCAN_SETTINGS* pRecord,
                               WORD wPolicyId, DWORD* pdwError) {
  return WriteScheduleSection(DBLOG_HERE, polsett::kOneLine, kVulScan, kVulScanLayout, pDB, pRecord,
                              wPolicyId, pdwError);
}

BOOL GetSchedulePatchManagementSetting(SCHD_PATCH_MANAGEMENT_SETTINGS* pRecord, CppSQLite3DB* pDB,
                                       WORD wPolicyId, DWORD* pdwError) {
  // This RunReader overload takes the connection, so the same read works on g_RizUvuDB or on a
  // database the caller has open.
  return polsett::RunReader(DBLOG_HERE, kPatchCatch, pDB, pdwError, [&](SectionCall& call) {
    // The schedule row is read first; when that fails, the pm_settings query never runs and
    // enable_pms keeps its value.
    if (!polsett::ReadSchedule(call, kPatch, wPolicyId, kPatchLayout, pRecord)) return false;
    // A policy without its patch-management row has no schedule to read:
    // the scalar query finds no row and throws.
    pRecord->enable_pms = static_cast<BYTE>(
        call.Scalar("select enable_pms from pm_settings where PolicyId=%d;", {wPolicyId}));
    // TRUE is returned only when both the schedule row and the enable_pms scalar were read.
    return true;
  });
}

BOOL GetSchedulePatchManagementSetting(SCHD_PATCH_MANAGEMENT_SETTINGS* pRecord, WORD wPolicyId,
                                       DWORD* pdwError) {
  // Reads on the shared g_RizUvuDB and otherwise behaves exactly like the overload above.
  return GetSchedulePatchManagementSetting(pRecord, &g_RizUvuDB, wPolicyId, pdwError);
}

BOOL SetSchedulePatchManagementSetting(CppSQLite3DB* pDB,
                                       const SCHD_PATCH_MANAGEMENT_SETTINGS* pRecord,
                                       WORD wPolicyId, DWORD* pdwError) {
  // Only schedule_pm_Settings is written; enable_pms stays in pm_settings, which
  // SetPatchManagementSetting writes.
  return WriteScheduleSection(DBLOG_HERE, kPatchCatch, kPatch, kPatchLayout, pDB, pRecord,
                              wPolicyId, pdwError);
}

// One entry for each of the five tables, built from the same layouts the reads and writes use, so
// the reported columns follow the statements' order.
polsett::StoredTables polsett::ScheduleStoredTables() {
  return {ScheduleStoredTable(kClientScan.pszName, kClientScanLayout),
          ScheduleStoredTable(kAppScan.pszName, kAppScanLayout),
          ScheduleStoredTable(kTuneup.pszName, kTuneupLayout),
          ScheduleStoredTable(kVulScan.pszName, kVulScanLayout),
          ScheduleStoredTable(kPatch.pszName, kPatchLayout)};
}
