/*
 * Reads and writes a policy's scan section: one ScanSettings row mapped onto SCAN_SETTINGS through
 * kScanColumns, plus the policy's ScanExclusion rows in vtExclusions through kExclusionColumns.
 * The reader fills the main row first and reads the list only when IsTableExists reports rows. The
 * writer writes the main row, then the list, and stops at the first failure. Both catch exceptions
 * in the one-line style. ScanStoredTables reports both tables with their column lists.
 */
#include "polsett/sections/scan_section.h"

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

namespace {

// In the order of the statements' placeholders (BDS and BDSLevel last, as in
// the table).
const FieldColumn kScanColumns[] = {
    POLSETT_FIELD(SCAN_SETTINGS, ScanType),
    POLSETT_FIELD(SCAN_SETTINGS, ScanFileType),
    POLSETT_FIELD(SCAN_SETTINGS, ScanPackedFile),
    POLSETT_FIELD(SCAN_SETTINGS, ScanMailbox),
    POLSETT_FIELD(SCAN_SETTINGS, ScanArchiveFile),
    POLSETT_FIELD(SCAN_SETTINGS, ScanArchiveLevel),
    POLSETT_FIELD(SCAN_SETTINGS, ArchiveActionOnVirusFound),
    POLSETT_FIELD(SCAN_SETTINGS, ActionOnVirusFound),
    POLSETT_FIELD(SCAN_SETTINGS, StartupLoadVirusProtection),
    POLSETT_FIELD(SCAN_SETTINGS, VirusProtAlertMsg),
    POLSETT_FIELD(SCAN_SETTINGS, VirusProtRptSrcOfInfection),
    POLSETT_FIELD(SCAN_SETTINGS, VirusProtActionOnVirusFound),
    POLSETT_FIELD(SCAN_SETTINGS, HeurScan),
    POLSETT_FIELD(SCAN_SETTINGS, SubmitHeurSuspicious),
    POLSETT_FIELD(SCAN_SETTINGS, NotifyOnHeurSubmission),
    POLSETT_FIELD(SCAN_SETTINGS, BlockSuspiciousPackedFiles),
    POLSETT_FIELD(SCAN_SETTINGS, AutomaticRougewareScan),
    POLSETT_FIELD(SCAN_SETTINGS, DisconnectOnVirusFound),
    POLSETT_FIELD(SCAN_SETTINGS, DisconnectOnHeurFound),
    POLSETT_FIELD(SCAN_SETTINGS, ExtensionsToBeExcluded).LogNull(),
    POLSETT_FIELD(SCAN_SETTINGS, BDS),
    POLSETT_FIELD(SCAN_SETTINGS, BDSLevel),
};

// These match the insert's placeholders after PolicyId: Path as %Q, then the two byte flags.
const FieldColumn kExclusionColumns[] = {
    POLSETT_FIELD(SCAN_EXCLUSION, Path).LogNull(),
    POLSETT_FIELD(SCAN_EXCLUSION, IncludeSubFolder),
    POLSETT_FIELD(SCAN_EXCLUSION, ExcludeFor),
};

// The second select reads only PolicyId. In the update, ExtensionsToBeExcluded is the only %Q, the
// 20th of the 22 field placeholders, and PolicyId comes last.
constexpr polsett::MainTable kScanMain = {
    "ScanSettings", "select * from ScanSettings where PolicyId=%d;",
    "select PolicyId from ScanSettings where PolicyId=%d;",
    "update ScanSettings set ScanType=%d,ScanFileType=%d,ScanPackedFile=%d,ScanMailbox=%d,"
    "ScanArchiveFile=%d,ScanArchiveLevel=%d,ArchiveActionOnVirusFound=%d,ActionOnVirusFound=%d,"
    "StartupLoadVirusProtection=%d,VirusProtAlertMsg=%d,VirusProtRptSrcOfInfection=%d,"
    "VirusProtActionOnVirusFound=%d,HeurScan=%d,SubmitHeurSuspicious=%d,"
    "NotifyOnHeurSubmission=%d,BlockSuspiciousPackedFiles=%d,AutomaticRougewareScan=%d,"
    "DisconnectOnVirusFound=%d,DisconnectOnHeurFound=%d,ExtensionsToBeExcluded=%Q,BDS=%d,"
    "BDSLevel=%d where PolicyId=%d;",
    "insert into ScanSettings (PolicyId,ScanType,ScanFileType,ScanPackedFile,ScanMailbox,"
    "ScanArchiveFile,ScanArchiveLevel,ArchiveActionOnVirusFound,ActionOnVirusFound,"
    "StartupLoadVirusProtection,VirusProtAlertMsg,VirusProtRptSrcOfInfection,"
    "VirusProtActionOnVirusFound,HeurScan,SubmitHeurSuspicious,NotifyOnHeurSubmission,"
    "BlockSuspiciousPackedFiles,AutomaticRougewareScan,DisconnectOnVirusFound,"
    "DisconnectOnHeurFound,ExtensionsToBeExcluded,BDS,BDSLevel ) values (%d, %d, %d, %d, %d, "
    "%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %Q, %d, %d);"};

// The list table: its select returns all of the policy's rows, and its insert holds one
// exclusion's placeholders after PolicyId.
const polsett::ListTable kExclusions = {
    "ScanExclusion", POLSETT_TABLE_ID_SCAN_EXCLUSION, polsett::TableTest::RowCount,
    "select * from ScanExclusion where PolicyId=%d;",
    "insert into ScanExclusion (PolicyId,Path,IncludeSubFolder,ExcludeFor ) values (%d, %Q, %d, "
    "%d);"};

}  // namespace

BOOL GetScanSetting(SCAN_SETTINGS* pScanSett, WORD wPolicyId, DWORD* pdwError) {
  return polsett::RunReader(
      DBLOG_HERE, polsett::kOneLine, pdwError, [&](polsett::SectionCall& call) {
        // The main row must be read first; if that fails, vtExclusions is not touched.
        if (!polsett::ReadMainRow(call, kScanMain, wPolicyId, {{kScanColumns, pScanSett}}))
          return false;
        // The value is used as a row count and logged. A count of 0 or less ends the read with
        // TRUE and vtExclusions unchanged, so a policy without exclusions still reads
        // successfully.
        const int nRows = IsTableExists(&call.Db(), call.ErrorCode(), kExclusions.pszName);
        call.Log(DBLOG_INFO, "Exclusion row count (%d).", nRows);
        if (nRows <= 0) {
          call.Log(DBLOG_INFO, "No exclusion. Exit.");
          return true;
        }
        // The count above is taken from the table name alone, not per policy; it only decides
        // whether this policy-filtered select runs.
        return polsett::ReadListRows(call, kExclusions, wPolicyId, kExclusionColumns,
                                     pScanSett->vtExclusions);
      });
}

BOOL SetScanSetting(CppSQLite3DB* pDB, const SCAN_SETTINGS* pScanSett, WORD wPolicyId,
                    DWORD* pdwError) {
  return polsett::RunWriter(
      DBLOG_HERE, polsett::kOneLine, pDB, pdwError, [&](polsett::SectionCall& call) {
        // Because of &&, the list is never written when the main row failed; WriteList receives
        // the whole vector, even when it is empty.
        return polsett::WriteMainRow(call, kScanMain, wPolicyId, {{kScanColumns, pScanSett}}) &&
               polsett::WriteList(call, kExclusions, wPolicyId, kExclusionColumns,
                                  pScanSett->vtExclusions);
      });
}

// One entry for each table, with the columns this section maps, in statement order.
polsett::StoredTables polsett::ScanStoredTables() {
  return {{kScanMain.pszName, {kScanColumns}}, {kExclusions.pszName, {kExclusionColumns}}};
}
