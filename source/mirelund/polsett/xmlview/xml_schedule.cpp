// The client scan, application-control scan, tune-up, vulnerability scan
// and patch scan schedules in the XML view, and the ScanSchedule group they
// and the data-at-rest scan share.
#include "polsett/xmlview/xml_schedule.h"

#include <string>

#include "polsett/xmlview/xml_frame.h"
#include "polsett/xmlview/xml_renderers.h"

namespace polsett {
namespace xml {

namespace {

// SchdFrequency value read as weekly. Any other value renders as "Daily", hides the weekday unless
// the variant is RepeatWeeks, and takes the repeat count from SchdRepeatHrs.
constexpr BYTE kWeekly = 2;

// Zero-based weekday, 0 for Sunday through 6 for Saturday, with "Monday" as the fallback text.
// DayText in the web security renderer counts from 1 for the same names, so the two tables must
// not be swapped.
const char* WeekdayText(unsigned uDay) {
  return Pick(uDay,
              {{0, "Sunday"},
               {1, "Monday"},
               {2, "Tuesday"},
               {3, "Wednesday"},
               {4, "Thursday"},
               {5, "Friday"},
               {6, "Saturday"}},
              "Monday");
}

}  // namespace

// Writes the rows of the ScanSchedule group in a fixed order: frequency, weekday, start time,
// repeat, then the off-line notice. Which of these appear depends on the variant and the
// frequency. For example, FrequencyAndRepeat with SchdFrequency 1 gives Frequency "Daily", no
// Weekday, and a Repeat taken from SchdRepeatHrs. RepeatWeeks skips Frequency, always writes
// Weekday, and repeats in days. FrequencyOnly never writes Repeat.
void ScanSchedule(const SCHD_COMMON_SETTINGS& schd, ScheduleVariant eVariant, Elements& xml) {
  // Only RepeatWeeks drops the Frequency row. It also treats the schedule as weekly for the
  // weekday and repeat choices below, whatever SchdFrequency holds.
  const bool bFrequency = eVariant != ScheduleVariant::RepeatWeeks;
  const bool bWeekly = schd.SchdFrequency == kWeekly;
  // Opens the group that the End at the bottom closes; every row written in between nests inside
  // it.
  xml.OpenLabelled("ScanSchedule", "Scan Schedule", "StringCchPrintf failed for tagScanSchedule.");
  if (bFrequency)
    xml.Item("Frequency", "Frequency", bWeekly ? "Weekly" : "Daily",
             "StringCchPrintf failed for tagFrequency.");
  // Without a frequency row the weekday is always shown; with one, it is shown only for weekly
  // schedules.
  if (!bFrequency || bWeekly)
    xml.Item("Weekday", "Week Day", WeekdayText(schd.SchdWeekday),
             "StringCchPrintf failed for tagWeekday.");
  // std::to_string does not pad, so 9 hours and 5 minutes render as "9:5", not "09:05".
  xml.Item("StartTime", "Start time",
           std::to_string(schd.SchdStartHrs) + ":" + std::to_string(schd.SchdStartMin),
           "StringCchPrintf failed for tagStartTime.");
  // Patch scan schedules have no repeat interval, so FrequencyOnly writes no Repeat row at all.
  if (eVariant != ScheduleVariant::FrequencyOnly) {
    // Weekly and RepeatWeeks schedules repeat in days; daily ones repeat in hours. For example,
    // SchdFrequency 2 with SchdRepeatDays 3 writes 3, and SchdRepeatHrs is ignored.
    const unsigned uRepeat = !bFrequency || bWeekly ? schd.SchdRepeatDays : schd.SchdRepeatHrs;
    xml.Number("Repeat", "Repeat after", uRepeat, "StringCchPrintf failed for tagRepeat.");
  }
  // Written for every variant and frequency, as the last row before the group closes.
  xml.Item("DisplayAlertMessage", "Notify if client is off-line", OnOff(schd.OfflineNotification),
           "StringCchPrintf failed for tagDisplayAlertMessage.");
  xml.End("ScanSchedule", "StringCchPrintf failed for </ScanSchedule>.");
}

namespace {

using Client = SCHD_CLIENTSCAN_SETTINGS;
using AppScan = SCHD_APPCTRL_SETTINGS;
using Tuneup = SCHD_TUNEUP_SETTINGS;
using VulScan = SCHD_VULSCAN_SETTINGS;
using PatchScan = SCHD_PATCH_MANAGEMENT_SETTINGS;

// Turns ScheduleSwitch into a free function taking the whole record, so each instantiation
// converts to the plain pfnValue pointer that a SchdRow expects. It works for any record with a
// SchdCommon member.
template <typename Record>
std::string Switch(const Record& r) {
  return ScheduleSwitch(r.SchdCommon);
}

// A schedule renderer: its head rows, the ScanSchedule group, its tail rows.
template <typename Record>
bool RenderSchedule(const mirelund_log::Site& site, const RendererTexts& texts,
                    const Record* pRecord, std::string* pstrXml, ScheduleVariant eVariant,
                    std::initializer_list<SchdRow<Record>> head,
                    std::initializer_list<SchdRow<Record>> tail) {
  // Head rows, then ScanSchedule, then tail rows, in that order. Groups the head opens and leaves
  // open therefore enclose the ScanSchedule group, and the tail must hold one End row for each of
  // them, innermost first.
  return RunRenderer(site, texts, pRecord, pstrXml, [&](const Record& r, Elements& xml) {
    WriteRows(r, head, xml);
    ScanSchedule(r.SchdCommon, eVariant, xml);
    WriteRows(r, tail, xml);
  });
}

}  // namespace
}  // namespace xml
}  // namespace polsett

using namespace polsett::xml;

// The head opens two ClientScan groups, a labelled one and one valued by the schedule switch.
// Those are the two trailing ClientScan End rows. In between, ScannerSettings encloses
// AdvanceScanOptions, which in turn encloses the valued ScanArchieveFiles group with its level and
// archive action.
bool GetScheduleClientScanSettingInXML(const SCHD_CLIENTSCAN_SETTINGS* pSchdClientScanSettings,
                                       std::string* pstrXml) {
  using R = SchdRow<Client>;
  using S = RowShape;
  return RenderSchedule<Client>(
      DBLOG_HERE,
      {"NULL == pSchdClientScanSettings.", "Creating XML of GetClientScanSettings.",
       "After creating XML of ClientScan."},
      pSchdClientScanSettings, pstrXml, ScheduleVariant::FrequencyAndRepeat,
      {R{S::Labelled, "ClientScan", "Client Scan", nullptr,
         "StringCchPrintf failed for tagClientScan."},
       R{S::Valued, "ClientScan", "Client Schedule Scan", Switch<Client>,
         "StringCchPrintf failed for tagClientScan."}},
      {R{S::Labelled, "ScannerSettings", "Scanner Settings", nullptr,
         "StringCchPrintf failed for tagScannerSettings."},
       R{S::Item, "HowToScan", "How to scan",
         [](const Client& r) -> std::string {
           // ScanMode 1 is a full scan; every other value reads as a quick scan.
           return Pick(r.ScanMode, {{1, "Full System Scan"}}, "Quick Scan");
         },
         "StringCchPrintf failed for tagHowToScan."},
       R{S::Item, "ScanType", "Scan mode",
         [](const Client& r) -> std::string {
           // ScanType 2 is advanced; anything else reads as automatic.
           return Pick(r.ScanType, {{2, "Advanced"}}, "Automatic");
         },
         "StringCchPrintf failed for tagScanType."},
       R{S::Labelled, "AdvanceScanOptions", "Advanced Scan Options", nullptr,
         "StringCchPrintf failed for tagAdvancedScanOptions."},
       R{S::Item, "ScanFiles", "Files to scan",
         [](const Client& r) -> std::string {
           // ScanFileType 2 scans all files; any other value means executables only.
           return Pick(r.ScanFileType, {{2, "Scan All"}}, "Scan Executables");
         },
         "StringCchPrintf failed for tagScanFiles."},
       R{S::Item, "ScanPackedFiles", "Scan packed files",
         [](const Client& r) -> std::string { return OnOff(r.ScanPackedFile); },
         "StringCchPrintf failed for tagScanPackedFiles."},
       R{S::Item, "ScanMailBox", "Scan mailboxes",
         [](const Client& r) -> std::string { return OnOff(r.ScanMailbox); },
         "StringCchPrintf failed for tagScanMailbox."},
       R{S::Valued, "ScanArchieveFiles", "Scan archive files",
         [](const Client& r) -> std::string { return OnOff(r.ScanArchiveFile); },
         "StringCchPrintf failed for tagScanArchieveFiles."},
       R{S::Number, "ArchieveScanLevel", "Archive Scan Level",
         [](const Client& r) { return std::to_string(r.ScanArchiveLevel); },
         "StringCchPrintf failed for tagScanArchieveScanLevel."},
       R{S::Item, "VirusFoundAction", "Action to be performed when virus found in archive file",
         [](const Client& r) -> std::string {
           // Archive action: 1 deletes, 2 quarantines, and every other value, 0 included, reads as
           // skip.
           return Pick(r.ArchiveActionOnVirusFound, {{1, "Delete"}, {2, "Quarantine"}}, "Skip");
         },
         "StringCchPrintf failed for tagVirusFoundAction."},
       R{S::End, "ScanArchieveFiles", nullptr, nullptr,
         "StringCchPrintf failed for </ScanArchieveFiles>."},
       R{S::End, "AdvanceScanOptions", nullptr, nullptr,
         "StringCchPrintf failed for </AdvancedScanOptions>."},
       R{S::Item, "ActionOnVirusFound", "Action to be performed when a virus is found",
         [](const Client& r) -> std::string {
           // Here 2 is delete and 3 is skip; any other value, 1 included, reads as repair. The
           // codes differ from the archive action above.
           return Pick(r.ActionOnVirusFound, {{2, "Delete"}, {3, "Skip"}}, "Repair");
         },
         "StringCchPrintf failed for tagActionOnvirusfound."},
       R{S::End, "ScannerSettings", nullptr, nullptr,
         "StringCchPrintf failed for </ScannerSettings>."},
       R{S::Valued, "AntimalwareScanSettings", "Antimalware Scan Settings",
         [](const Client& r) -> std::string { return OnOff(r.ScanAntiMalware); },
         "StringCchPrintf failed for tagAntimalwareSettings."},
       R{S::Item, "MalwareFoundAction", "Action on malware found",
         [](const Client& r) -> std::string {
           // AntiMalwareAction 2 skips; every other value reads as clean.
           return Pick(r.AntiMalwareAction, {{2, "Skip"}}, "Clean");
         },
         "StringCchPrintf failed for tagMalwareFoundAction."},
       R{S::End, "AntimalwareScanSettings", nullptr, nullptr,
         "StringCchPrintf failed for </AntiMalwareScanSettings>."},
       R{S::End, "ClientScan", nullptr, nullptr, "StringCchPrintf failed for </ClientScan>."},
       R{S::End, "ClientScan", nullptr, nullptr, "StringCchPrintf failed for </ClientScan>."}});
}

// Same frame as the client scan, with a shorter tail. The tail's two End rows close
// SchdApplicationControl and then ApplicationControl, the reverse of the order the head opened
// them.
bool GetScheduleAppScanSettingInXML(const SCHD_APPCTRL_SETTINGS* pSchdApplicationCntrlSettings,
                                    std::string* pstrXml) {
  using R = SchdRow<AppScan>;
  using S = RowShape;
  return RenderSchedule<AppScan>(
      DBLOG_HERE,
      {"NULL == pSchdApplicationCntrlSettings.", "Creating XML of GetApplicationControlSettings.",
       "After creating XML of Applicationcontrolsettings."},
      pSchdApplicationCntrlSettings, pstrXml, ScheduleVariant::FrequencyAndRepeat,
      {R{S::Labelled, "ApplicationControl", "Application Control", nullptr,
         "StringCchPrintf failed for tagApplicationControl."},
       R{S::Valued, "SchdApplicationControl", "Application Control Schedule Scan", Switch<AppScan>,
         "StringCchPrintf failed for tagSchdApplicationControl."}},
      {R{S::Item, "ScanAndReport", "Scan and Report",
         [](const AppScan& r) -> std::string {
           // ScanType 1 reports unauthorized applications, and 2 reports both unauthorized and
           // authorized. Any other value falls to all installed applications.
           return Pick(
               r.ScanType,
               {{1, "Unauthorized applications"}, {2, "Unauthorized and authorized applications"}},
               "All installed applications");
         },
         "StringCchPrintf failed for tagScanAndReport."},
       R{S::End, "SchdApplicationControl", nullptr, nullptr,
         "StringCchPrintf failed for </SchdApplicationControl>."},
       R{S::End, "ApplicationControl", nullptr, nullptr,
         "StringCchPrintf failed for </ApplicationControl>."}});
}

// RepeatWeeks: no Frequency row, the weekday is always written, and the repeat count comes from
// SchdRepeatDays.
bool GetScheduleTuneupSettingInXML(const SCHD_TUNEUP_SETTINGS* pSchdTuneupSettings,
                                   std::string* pstrXml) {
  using R = SchdRow<Tuneup>;
  using S = RowShape;
  return RenderSchedule<Tuneup>(
      DBLOG_HERE,
      {"NULL == pSchdTuneupSettings.", "Creating XML of GetTuneupSettings.",
       "After creating XML of TuneupSettings."},
      pSchdTuneupSettings, pstrXml, ScheduleVariant::RepeatWeeks,
      {R{S::Labelled, "Tuneup", "Tuneup", nullptr, "StringCchPrintf failed for tagTuneUp."},
       R{S::Valued, "Tuneup", "Tuneup Schedule Scan", Switch<Tuneup>,
         "StringCchPrintf failed for tagTuneUp."}},
      {R{S::Labelled, "TuneupSettings", "Tuneup Settings", nullptr,
         "StringCchPrintf failed for tagTuneupSettings."},
       R{S::Item, "DiskCleanup", "Disk Cleanup",
         [](const Tuneup& r) -> std::string { return BitsOn(r.TuneupType, 1); },
         "StringCchPrintf failed for tagDiskCleanup."},
       R{S::Item, "RegistryCleanup", "Registry Cleanup",
         [](const Tuneup& r) -> std::string { return BitsOn(r.TuneupType, 2); },
         "StringCchPrintf failed for tagRegistryCleanup"},
       R{S::Item, "Defrag", "Defragment at next boot",
         [](const Tuneup& r) -> std::string { return BitsOn(r.TuneupType, 4); },
         "StringCchPrintf failed for tagDefrag"},
       R{S::End, "TuneupSettings", nullptr, nullptr,
         "StringCchPrintf failed for </TuneupSettings>."},
       R{S::End, "Tuneup", nullptr, nullptr, "StringCchPrintf failed for </Tuneup>."},
       R{S::End, "Tuneup", nullptr, nullptr, "StringCchPrintf failed for </Tuneup>."}});
}

// Uses the RepeatWeeks schedule like tune-up. The two trailing VulnerabilityScan End rows close
// the labelled and valued groups opened in the head.
bool GetScheduleVulScanSettingInXML(const SCHD_VULSCAN_SETTINGS* pSchdVulScanSettings,
                                    std::string* pstrXml) {
  using R = SchdRow<VulScan>;
  using S = RowShape;
  return RenderSchedule<VulScan>(
      DBLOG_HERE,
      {"NULL == pSchdVulScanSettings.", "Creating XML of GetVulScanSettings.",
       "After creating XML of VulnerabilityScansettings."},
      pSchdVulScanSettings, pstrXml, ScheduleVariant::RepeatWeeks,
      {R{S::Labelled, "VulnerabilityScan", "Vulnerability Scan", nullptr,
         "StringCchPrintf failed for tagVulnerabilityScan."},
       R{S::Valued, "VulnerabilityScan", "Vulnerability Scan", Switch<VulScan>,
         "StringCchPrintf failed for tagVulnerabilityScan."}},
      {R{S::Item, "ScanAndReport", "Scan and Report",
         [](const VulScan& r) -> std::string {
           // VulScanType 3 means other vendors only, and 2 means Microsoft only. Every other value
           // shows both.
           return Pick(r.VulScanType,
                       {{3, "Other vendor applications only"}, {2, "Microsoft applications only"}},
                       "Microsoft applications and other vendor applications");
         },
         "StringCchPrintf failed for tagScanAndReport."},
       R{S::End, "VulnerabilityScan", nullptr, nullptr,
         "StringCchPrintf failed for </VulnerabilityScan>."},
       R{S::End, "VulnerabilityScan", nullptr, nullptr,
         "StringCchPrintf failed for </VulnerabilityScan>."}});
}

// FrequencyOnly, so the schedule has no Repeat row. AutomaticPatchScan nests inside PatchScan and
// encloses the schedule and PatchInstallSettings. InstallMissingPatches is a valued group whose
// only child is Severity.
bool GetSchedulePatchManagementSettingInXML(const SCHD_PATCH_MANAGEMENT_SETTINGS* pSchdPMSett,
                                            std::string* pstrXml) {
  using R = SchdRow<PatchScan>;
  using S = RowShape;
  return RenderSchedule<PatchScan>(
      DBLOG_HERE,
      {"NULL == pSchdPMSett.", "Creating XML of PatchScanSettings.",
       "After creating XML of PatchScanSettings."},
      pSchdPMSett, pstrXml, ScheduleVariant::FrequencyOnly,
      {R{S::Labelled, "PatchScan", "Patch Scan", nullptr,
         "StringCchPrintf failed for tagPatchScan."},
       R{S::Valued, "AutomaticPatchScan", "Automatic Patch Scan", Switch<PatchScan>,
         "StringCchPrintf failed for tagAutomaticPatchScan."}},
      {R{S::Labelled, "PatchInstallSettings", "Patch Install Settings", nullptr,
         "StringCchPrintf failed for tagPatchInstallSettings."},
       R{S::Valued, "InstallMissingPatches", "Install missing software patches",
         [](const PatchScan& r) -> std::string { return OnOff(r.install_patches); },
         "StringCchPrintf failed for tagInstallMissingPatches."},
       R{S::Item, "Severity", "Severity level equal to or more than",
         [](const PatchScan& r) -> std::string {
           // Severity 0 to 2 map to Low, Moderate and Important, and any higher value reads as
           // Critical. The pfnWhen below drops this row unless install_patches is 1. The
           // InstallMissingPatches End row has no pfnWhen, so the group is closed either way.
           return Pick(r.severity, {{0, "Low"}, {1, "Moderate"}, {2, "Important"}}, "Critical");
         },
         "StringCchPrintf failed for tagSeverity.",
         [](const PatchScan& r) { return r.install_patches == 1; }},
       R{S::End, "InstallMissingPatches", nullptr, nullptr,
         "StringCchPrintf failed for </InstallMissingPatches>."},
       R{S::Item, "AutoRestart", "Allow auto-restart the system",
         [](const PatchScan& r) -> std::string { return OnOff(r.auto_restart); },
         "StringCchPrintf failed for tagAutoRestart."},
       R{S::End, "PatchInstallSettings", nullptr, nullptr,
         "StringCchPrintf failed for </PatchInstallSettings>."},
       R{S::End, "AutomaticPatchScan", nullptr, nullptr,
         "StringCchPrintf failed for </AutomaticPatchScan>."},
       R{S::End, "PatchScan", nullptr, nullptr, "StringCchPrintf failed for </PatchScan>."}});
}
