// The settings tables whose older layouts lack columns that the settings
// copy reads without probing: each is dropped, made again in today's layout
// and refilled from "tempdb", the missing columns taking policy 0's values
// of "rizuvu.db" or fixed ones.
#include <platform/win32.h>

#include "grppol/grppol.h"
#include "polimport/convert_work.h"
#include "internal/internal.h"

namespace convert_policies {

namespace {

// Each name serves both the working copy's table and, through tempdb.%s, the old copy's table of
// the same name.
constexpr char kWebSec[] = "WebSecSettings";
constexpr char kScan[] = "ScanSettings";
constexpr char kGeneral[] = "GeneralSettings";
constexpr char kCategoriesExclusion[] = "WebSecWebCategoriesExclusion";

// The scan settings with VirusProtRptSrcOfInfection 1 and, from a file
// without them, BDS 1 and BDSLevel 2.
constexpr char kScanWithoutBds[] =
    "Insert into %s select PolicyId, ScanType, ScanFileType, ScanPackedFile, ScanMailbox, "
    "ScanArchiveFile, ScanArchiveLevel, ArchiveActionOnVirusFound, ActionOnVirusFound, "
    "StartupLoadVirusProtection, VirusProtAlertMsg,  1 , VirusProtActionOnVirusFound, HeurScan, "
    "SubmitHeurSuspicious, NotifyOnHeurSubmission, BlockSuspiciousPackedFiles, "
    "AutomaticRougewareScan, DisconnectOnVirusFound, DisconnectOnHeurFound, "
    "ExtensionsToBeExcluded,  1 ,  2  from tempdb.%s;";
// The same copy for a file that already has BDS and BDSLevel: those two come from the old rows
// instead of the fixed 1 and 2. Both texts take the table name twice, once for the insert and once
// for tempdb.
constexpr char kScanWithBds[] =
    "Insert into %s select PolicyId, ScanType, ScanFileType, ScanPackedFile, ScanMailbox, "
    "ScanArchiveFile, ScanArchiveLevel, ArchiveActionOnVirusFound, ActionOnVirusFound, "
    "StartupLoadVirusProtection, VirusProtAlertMsg,  1 , VirusProtActionOnVirusFound, HeurScan, "
    "SubmitHeurSuspicious, NotifyOnHeurSubmission, BlockSuspiciousPackedFiles, "
    "AutomaticRougewareScan, DisconnectOnVirusFound, DisconnectOnHeurFound, "
    "ExtensionsToBeExcluded, BDS, BDSLevel from tempdb.%s;";

// Probes the working copy. Each rebuild acts only when its probed column is missing, so a file
// already in today's layout passes every rebuild untouched.
bool Lacks(ConvertWork& work, const char* pszTable, const char* pszColumn) {
  return !IsColumnExists(&work.Imp(), pszTable, pszColumn);
}

}  // namespace

void RebuildWebSecSettings(ConvertWork& work) {
  // NotifyUser is the only probe; its absence is taken to mean that all four columns below are
  // missing.
  if (!Lacks(work, kWebSec, "NotifyUser")) return;
  polsett::SectionCall& call = work.Call();
  call.Log(DBLOG_INFO, "Updating POLSETT_TABLE_ID_WEBSEC_SETTINGS.");
  call.Log(DBLOG_ERROR,
           "WEBSEC_SETTINGS_COL_NOTIFY_USER & WEBSEC_SETTINGS_COL_WEBSEC_REPORT columns are not "
           "present.");
  // The four missing values come from policy 0's row; the message passed here is for the case
  // where that row is not found.
  const CppSQLite3Table row = work.PreConfigRow(
      kWebSec, "TABLE_NAME_WEBSEC_SETTINGS no record found for preconfig policy.");
  // The insert is formatted while the row is at hand, but runs only after the table is remade.
  // select * yields the old columns, and the four values are appended after them.
  work.Statement().Format("Insert into %s select *, %d, %d, %d, %d from tempdb.%s;", kWebSec,
                          row.getIntField("NotifyUser"), row.getIntField("WebSecReport"),
                          row.getIntField("ScheduleInternetAccess"),
                          row.getIntField("AllowInternetAccessType"), kWebSec);
  call.Log(DBLOG_ERROR, "Before droping table.");
  // Unlike the other rebuilds, this one drops and creates the table itself instead of calling
  // RebuildTable.
  call.Run("drop table WebSecSettings;", {});
  call.Log(DBLOG_ERROR, "After droping table.");
  work.CreateTable(POLSETT_TABLE_ID_WEBSEC_SETTINGS, "POLSETT_TABLE_ID_WEBSEC_SETTINGS");
  work.RunStatement();
}

void RebuildScanSettings(ConvertWork& work) {
  if (!Lacks(work, kScan, "VirusProtRptSrcOfInfection")) return;
  polsett::SectionCall& call = work.Call();
  call.Log(DBLOG_INFO, "Updating POLSETT_TABLE_ID_SCAN_SETTINGS.");
  call.Log(DBLOG_ERROR, "SCAN_SETTINGS_COL_VIRUS_PROT_RPT_SRC_OF_INFECTION column is not present.");
  // The two scan layouts differ only in whether BDS and BDSLevel exist, so one probe picks between
  // the two insert texts.
  if (Lacks(work, kScan, "BDS")) {
    call.Log(DBLOG_ERROR,
             "SCAN_SETTINGS_COL_BDS & SCAN_SETTINGS_COL_BDS_LEVEL columns are not present.");
    work.Statement().Format(kScanWithoutBds, kScan, kScan);
  } else {
    call.Log(DBLOG_ERROR,
             "SCAN_SETTINGS_COL_BDS & SCAN_SETTINGS_COL_BDS_LEVEL columns are present.");
    work.Statement().Format(kScanWithBds, kScan, kScan);
  }
  // The insert was formatted into work before this call, which takes no SQL of its own, so the
  // statement has to be prepared first.
  work.RebuildTable(kScan, POLSETT_TABLE_ID_SCAN_SETTINGS, "POLSETT_TABLE_ID_SCAN_SETTINGS");
}

// Three older layouts, each lacking the columns from one point on:
// SafeModeProtection, ARWBkup or SafeBanking.
void RebuildGeneralSettings(ConvertWork& work) {
  const bool bNoSafeMode = Lacks(work, kGeneral, "SafeModeProtection");
  // The probes stop at the first missing column. A file without SafeModeProtection also lacks
  // ARWBkup and SafeBanking, and is not probed for them.
  const bool bNoBackup = !bNoSafeMode && Lacks(work, kGeneral, "ARWBkup");
  const bool bNoBanking = !bNoSafeMode && !bNoBackup && Lacks(work, kGeneral, "SafeBanking");
  if (!bNoSafeMode && !bNoBackup && !bNoBanking) return;
  polsett::SectionCall& call = work.Call();
  call.Log(DBLOG_INFO, "Updating POLSETT_TABLE_ID_GENERAL_SETTINGS.");
  if (bNoSafeMode)
    call.Log(DBLOG_ERROR, "GENERAL_SETTINGS_COL_SAFE_MODE_PROTECTION column is not present.");
  const CppSQLite3Table row = work.PreConfigRow(
      kGeneral, "TABLE_NAME_GENERAL_SETTINGS no record found for preconfig policy.");
  call.Log(DBLOG_ERROR, "after t.setRow(0);");
  // These three values are appended in every layout, so they are read once; the others are read
  // only where their columns are missing.
  const int nBanking = row.getIntField("SafeBanking");
  const int nBrowse = row.getIntField("SecureBrowse");
  const int nTrayColour = row.getIntField("ChangeTrayIconColorAfter");
  // Example: a file without ARWBkup gets ARWBkup, SafeBanking, SecureBrowse and
  // ChangeTrayIconColorAfter from policy 0 after its own columns. A file without
  // SafeModeProtection gets SafeModeProtection first as well.
  if (bNoSafeMode)
    work.Statement().Format("Insert into %s select *, %d, %d, %d, %d, %d from tempdb.%s;", kGeneral,
                            row.getIntField("SafeModeProtection"), row.getIntField("ARWBkup"),
                            nBanking, nBrowse, nTrayColour, kGeneral);
  else if (bNoBackup)
    work.Statement().Format("Insert into %s select *, %d, %d, %d, %d from tempdb.%s;", kGeneral,
                            row.getIntField("ARWBkup"), nBanking, nBrowse, nTrayColour, kGeneral);
  else
    work.Statement().Format("Insert into %s select *, %d, %d, %d from tempdb.%s;", kGeneral,
                            nBanking, nBrowse, nTrayColour, kGeneral);
  work.RebuildTable(kGeneral, POLSETT_TABLE_ID_GENERAL_SETTINGS,
                    "POLSETT_TABLE_ID_GENERAL_SETTINGS");
}

void RebuildWebCategoriesExclusion(ConvertWork& work) {
  if (!Lacks(work, kCategoriesExclusion, "BlockSubdomain")) return;
  polsett::SectionCall& call = work.Call();
  call.Log(DBLOG_INFO, "Updating POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES_EXCLUSION.");
  call.Log(DBLOG_ERROR, "WEBSEC_WEB_CATEGORIES_EXCLUSION_COL_SUBDOMAIN column is not present.");
  // Old exclusions get a fixed BlockSubdomain of 0 rather than a value from policy 0.
  work.Statement().Format("Insert into %s select *, 0 from tempdb.%s;", kCategoriesExclusion,
                          kCategoriesExclusion);
  work.RebuildTable(kCategoriesExclusion, POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES_EXCLUSION,
                    "POLSETT_TABLE_ID_WEBSEC_WEB_CATEGORIES_EXCLUSION");
}

}  // namespace convert_policies
