// "scheduleSettings": the client-scan, tune-up, DLP-scan,
// application-control-scan and vulnerability-scan schedules, and a fixed
// one the importing release needs ("ast"). Nothing of the patch-management
// schedule is written.
#include "lodestow_policy/dlplists.h"
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"
#include "lodestow_policy/xmlentities.h"

namespace {

// Feature 11 under "scheduleSettings"; the "Creating" line goes out at TOOLLOG_ERROR level through
// dwCreatingLevel.
const SECTION_FRAME kFrame = {u"GetAllScheduleSettingInJson",
                              "scheduleSettings",
                              11,
                              u"NULL == Schedule Setting.",
                              u"Creating Json of Schedule Settings.",
                              u"After creating Json of Schedule Settings.",
                              TOOLLOG_ERROR};

// The weekly schedules of tune-up and vulnerability scan.
const int kWeeklyFrequency = 2;

// Day 0 (Sunday) to 6 as a bit of the importer's weekday mask.
int WeekdayBit(BYTE byWeekday) { return byWeekday <= 6 ? 1 << byWeekday : 1; }

// Stored priority 1 (low), 2 (high), 3 (normal) as the importer's codes.
int PriorityCode(BYTE byPriority) {
  // Any value other than 2 or 3 falls to the default, so stored 1 (low), 0 or 7 all give 3; stored
  // 2 gives 1 and stored 3 gives 2.
  switch (byPriority) {
    case 2:
      return 1;
    case 3:
      return 2;
    default:
      return 3;
  }
}

// "shscn" and "shcfg" with the frequency given (the stored one, or weekly).
void WriteScheduleHead(CJsonOut& out, const SCHD_COMMON_SETTINGS& common, int nFrequency) {
  // The client, tune-up, DLP, application-control and vulnerability schedules all use this; only
  // "freq" depends on the caller, and every other field comes from the stored common settings.
  out.Number("shscn", common.ScheduleScan);
  out.BeginObject("shcfg");
  out.Number("freq", nFrequency);
  // A weekday of 3 becomes 1 << 3 = 8; a weekday above 6 becomes 1, the same bit as day 0.
  out.Number("wkdy", WeekdayBit(common.SchdWeekday));
  out.Number("shr", common.SchdStartHrs);
  out.Number("smin", common.SchdStartMin);
  out.Number("rptsc", common.SchdRepeatScan);
  out.Number("rpthr", common.SchdRepeatHrs);
  out.Number("rtiim", common.SkipOption);
  out.Number("rptwks", common.SchdRepeatDays);
  out.EndObject();
}

// The client scan keeps its stored frequency; its priority goes through PriorityCode and every
// other option is copied as stored.
void WriteClientScan(CJsonOut& out, const SCHD_CLIENTSCAN_SETTINGS& scan) {
  out.BeginObject("cset");
  WriteScheduleHead(out, scan.SchdCommon, scan.SchdCommon.SchdFrequency);
  out.Number("stp", scan.ScanMode);
  out.Number("scpr", PriorityCode(scan.ScanPriority));
  out.Number("scnm", scan.ScanType);
  out.Number("sftp", scan.ScanFileType);
  out.Number("spf", scan.ScanPackedFile);
  out.Number("smbx", scan.ScanMailbox);
  out.Number("sacf", scan.ScanArchiveFile);
  out.Number("sacl", scan.ScanArchiveLevel);
  out.Number("atnvir", scan.ActionOnVirusFound);
  out.Number("acatnvir", scan.ArchiveActionOnVirusFound);
  out.Number("scam", scan.ScanAntiMalware);
  out.Number("amac", scan.AntiMalwareAction);
  out.Number("btsn", scan.BootTimeScan);
  out.Number("btsnm", scan.BootTimeScanMode);
  out.EndObject();
}

void WriteTuneup(CJsonOut& out, const SCHD_TUNEUP_SETTINGS& tuneup) {
  out.BeginObject("tset");
  // Tune-up is written as weekly whatever frequency was stored.
  WriteScheduleHead(out, tuneup.SchdCommon, kWeeklyFrequency);
  out.Number("tty", tuneup.TuneupType);
  out.EndObject();
}

// One object per file type, each holding an "ftp" object (a fixed "isnv" of 0, the type id and its
// MIME types) with a "sts" status beside it; an empty list gives an empty array.
void WriteDlpFileTypes(CJsonOut& out, const std::vector<DLP_FILE_TYPE_STATUS>& vtTypes) {
  out.BeginArray("ftset");
  for (const DLP_FILE_TYPE_STATUS& type : vtTypes) {
    out.BeginObject();
    out.BeginObject("ftp");
    out.Number("isnv", 0);
    out.Number("ftid", type.FileTypeId);
    out.TextArray("mtp", type.vtMimeTypes);
    out.EndObject();
    out.Number("sts", type.status);
    out.EndObject();
  }
  out.EndArray();
}

// Exclusions become bare text elements, while scan paths become objects with their "sbfldr" flag;
// both kinds of path go through DecodeXmlEntities before they are written.
void WriteDlpPaths(CJsonOut& out, const SCHD_DLP_SCAN_SETTINGS& dlp) {
  out.BeginArray("excl");
  for (const DLP_SCAN_PATH& exclusion : dlp.vtExclusions)
    out.TextElement(DecodeXmlEntities(exclusion.Path));
  out.EndArray();
  out.BeginArray("scpth");
  for (const DLP_SCAN_PATH& path : dlp.vtScanPaths) {
    out.BeginObject();
    out.Text("path", DecodeXmlEntities(path.Path));
    out.Number("sbfldr", path.ExcludeInclude);
    out.EndObject();
  }
  out.EndArray();
}

// Opens "dar" for the schedule head and "scnset" for the scan options; the two closing calls at
// the end must stay in that order, closing "scnset" first.
void WriteDlpScan(CJsonOut& out, CToolLog& log, const SCHD_DLP_SCAN_SETTINGS& dlp) {
  out.BeginObject("dar");
  WriteScheduleHead(out, dlp.SchdCommon, dlp.SchdCommon.SchdFrequency);
  out.BeginObject("scnset");
  out.Number("smd", dlp.ScanMode);
  out.Number("scpr", PriorityCode(dlp.ScanPriority));
  WriteDlpFileTypes(out, dlp.vtFileTypes);
  // Only this part of the section receives the builder's log.
  WriteCDataCategories(out, log, "cnfct", dlp.vtCDataCategories, true);
  WriteDictionaries(out, "uddset", dlp.vtDictionaries, true);
  out.Number("mtchw", dlp.MatchWholeWord);
  out.Number("mtchc", dlp.MatchCase);
  WriteDlpPaths(out, dlp);
  out.EndObject();
  out.EndObject();
}

// The same for every policy.
void WriteFixedSchedule(CJsonOut& out) {
  // Written from constants alone, not from any record; "trkch" sits beside "shcfg" inside "ast".
  out.BeginObject("ast");
  out.Number("shscn", 1);
  out.BeginObject("shcfg");
  out.Number("freq", 2);
  out.Number("wkdy", 2);
  out.Number("shr", 0);
  out.Number("smin", 0);
  out.Number("rptsc", 0);
  out.Number("rpthr", 1);
  out.Number("rtiim", 1);
  out.Number("rptwks", 1);
  out.EndObject();
  out.Number("trkch", 2);
  out.EndObject();
}

// Application control keeps its stored frequency, unlike tune-up and vulnerability scan.
void WriteAppCtrlScan(CJsonOut& out, const SCHD_APPCTRL_SETTINGS& scan) {
  out.BeginObject("appctl");
  WriteScheduleHead(out, scan.SchdCommon, scan.SchdCommon.SchdFrequency);
  out.Number("sctyp", scan.ScanType);
  out.Number("scpr", PriorityCode(scan.ScanPriority));
  out.EndObject();
}

void WriteVulScan(CJsonOut& out, const SCHD_VULSCAN_SETTINGS& scan) {
  out.BeginObject("vsset");
  // Vulnerability scan is forced weekly, like tune-up.
  WriteScheduleHead(out, scan.SchdCommon, kWeeklyFrequency);
  out.Number("stp", scan.VulScanType);
  out.Number("scpr", PriorityCode(scan.ScanPriority));
  // "sev" is always 3, not taken from the record.
  out.Number("sev", 3);
  out.EndObject();
}

}  // namespace

bool GetAllScheduleSettingInJson(const SCHD_DLP_SCAN_SETTINGS* pDlpScan, JsonWriter& writer,
                                 const SCHD_CLIENTSCAN_SETTINGS* pClientScan,
                                 const SCHD_TUNEUP_SETTINGS* pTuneup,
                                 const SCHD_APPCTRL_SETTINGS* pAppCtrlScan,
                                 const SCHD_VULSCAN_SETTINGS* pVulScan,
                                 const SCHD_PATCH_MANAGEMENT_SETTINGS* pPatchSchedule) {
  // All six records must be non-null, though pPatchSchedule is only checked here and never read.
  const bool bPresent =
      pDlpScan && pClientScan && pTuneup && pAppCtrlScan && pVulScan && pPatchSchedule;
  // The calls run in the output's key order, so reordering them reorders the section's keys; the
  // writer always returns true, so failure comes only from a null record or a caught exception.
  return WriteSection(writer, kFrame, bPresent, [&](CJsonOut& out, CToolLog& log) {
    WriteClientScan(out, *pClientScan);
    WriteTuneup(out, *pTuneup);
    WriteDlpScan(out, log, *pDlpScan);
    WriteFixedSchedule(out);
    WriteAppCtrlScan(out, *pAppCtrlScan);
    WriteVulScan(out, *pVulScan);
    return true;
  });
}
