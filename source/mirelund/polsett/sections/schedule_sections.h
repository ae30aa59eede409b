// Sections 16 to 19 and 21: when the client scan, the application scan, the
// tune-up, the vulnerability scan and the patch scan run on a policy's
// endpoints. Each is one main row, no list.
//
// Readers fill the caller's record from g_RizUvuDB (the patch schedule from
// the connection it is given, since the patch-download list reads it on a
// connection of its own); writers store a record on the caller's connection,
// inside its transaction. TRUE with 0, or FALSE with 1 (no row for the
// policy, or a writer's SQL failure) or 9 (a reader's query failed).
#ifndef MIRELUND_POLSETT_SCHEDULE_SECTIONS_H
#define MIRELUND_POLSETT_SCHEDULE_SECTIONS_H

#include <platform/win32.h>

#include "polsett/sections/schedule_records.h"

class CppSQLite3DB;

BOOL GetScheduleClientScanSetting(SCHD_CLIENTSCAN_SETTINGS* pRecord, WORD wPolicyId,
                                  DWORD* pdwError);
BOOL SetScheduleClientScanSetting(CppSQLite3DB* pDB, const SCHD_CLIENTSCAN_SETTINGS* pRecord,
                                  WORD wPolicyId, DWORD* pdwError);

BOOL GetScheduleAppScanSetting(SCHD_APPCTRL_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError);
BOOL SetScheduleAppScanSetting(CppSQLite3DB* pDB, const SCHD_APPCTRL_SETTINGS* pRecord,
                               WORD wPolicyId, DWORD* pdwError);

// The tune-up and vulnerability-scan tables keep SchdRepeatDays in their
// SchdRepeatWeeks column and have no SchdFrequency, SchdDate or
// SchdRepeatHrs: those fields read as the constructor left them.
BOOL GetScheduleTuneupSetting(SCHD_TUNEUP_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError);
BOOL SetScheduleTuneupSetting(CppSQLite3DB* pDB, const SCHD_TUNEUP_SETTINGS* pRecord,
                              WORD wPolicyId, DWORD* pdwError);

BOOL GetScheduleVulScanSetting(SCHD_VULSCAN_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError);
BOOL SetScheduleVulScanSetting(CppSQLite3DB* pDB, const SCHD_VULSCAN_SETTINGS* pRecord,
                               WORD wPolicyId, DWORD* pdwError);

// enable_pms is the patch-management section's switch (pm_settings): the
// reader takes it from there and fails with 9 when the policy has no row
// there; the writer never stores it. No SchdRepeatScan, SchdRepeatHrs or
// SchdRepeatDays either.
BOOL GetSchedulePatchManagementSetting(SCHD_PATCH_MANAGEMENT_SETTINGS* pRecord, CppSQLite3DB* pDB,
                                       WORD wPolicyId, DWORD* pdwError);
// The same on g_RizUvuDB, in the signature every other section reader has.
BOOL GetSchedulePatchManagementSetting(SCHD_PATCH_MANAGEMENT_SETTINGS* pRecord, WORD wPolicyId,
                                       DWORD* pdwError);
BOOL SetSchedulePatchManagementSetting(CppSQLite3DB* pDB,
                                       const SCHD_PATCH_MANAGEMENT_SETTINGS* pRecord,
                                       WORD wPolicyId, DWORD* pdwError);

#endif
