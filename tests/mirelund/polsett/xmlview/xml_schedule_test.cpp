// The schedule renderers of the XML view, the data-at-rest scan included.
#include <gtest/gtest.h>

#include <string>

#include "polsett/xmlview/xml_renderers.h"
#include "xml_check.h"
#include "xml_render_util.h"

namespace {

using namespace polsett_test;

// Builds the schedule block that every renderer test starts from. The fields hold distinct values
// (weekday 3, start 8:00, repeat 6 hours and 2 days), so the expected XML shows which field each
// renderer reads: the daily client scan prints "Repeat after" 6, while the weekly and tuneup
// renders print 2.
SCHD_COMMON_SETTINGS Schedule(BYTE byFrequency) {
  SCHD_COMMON_SETTINGS c;
  // ScheduleScan 1 renders as value "on" on the inner schedule element; the vulnerability test
  // sets it to 0 to get "off".
  c.ScheduleScan = 1;
  c.SchdFrequency = byFrequency;
  c.SchdWeekday = 3;
  c.SchdStartHrs = 8;
  c.SchdStartMin = 0;
  c.SchdRepeatHrs = 6;
  c.SchdRepeatDays = 2;
  // OfflineNotification 1 gives "Notify if client is off-line" the value "on" in every renderer
  // tested here.
  c.OfflineNotification = 1;
  return c;
}

// Each RunCases entry names an edit to the base record, the fragments the rendered XML must
// contain, and the strings the case expects to be missing, as "Weekday" for the daily case.
TEST(XmlScheduleTest, ClientScanCases) {
  SCHD_CLIENTSCAN_SETTINGS base;
  // Frequency 1 renders as Daily. The weekday is left out, and the repeat comes from SchdRepeatHrs
  // (6), not from SchdRepeatDays.
  base.SchdCommon = Schedule(1);
  // Adapts the pointer-taking renderer to the record reference that RunCases hands each case.
  const auto render = [](const SCHD_CLIENTSCAN_SETTINGS& s, std::string* p) {
    return GetScheduleClientScanSettingInXML(&s, p);
  };
  // The first case leaves the base as it is. With the scanner fields never set, the XML still
  // shows Quick Scan and Automatic mode.
  RunCases<SCHD_CLIENTSCAN_SETTINGS>(
      base, render,
      {{"daily: no weekday, repeat in hours",
        [](SCHD_CLIENTSCAN_SETTINGS&) {},
        {"<ClientScan key=\"Client Scan\"><ClientScan key=\"Client Schedule Scan\" value=\"on\">"
         "<ScanSchedule key=\"Scan Schedule\"><Frequency key=\"Frequency\" value=\"Daily\"/>"
         "<StartTime key=\"Start time\" value=\"8:0\"/><Repeat key=\"Repeat after\" value=\"6\"/>"
         "<DisplayAlertMessage key=\"Notify if client is off-line\" value=\"on\"/>"
         "</ScanSchedule><ScannerSettings key=\"Scanner Settings\">"
         "<HowToScan key=\"How to scan\" value=\"Quick Scan\"/>"
         "<ScanType key=\"Scan mode\" value=\"Automatic\"/>"},
        {"Weekday"}},
       {"weekly: weekday and repeat in days",
        [](SCHD_CLIENTSCAN_SETTINGS& s) {
          // Frequency 2 switches to Weekly, adds the Weekday element and takes the repeat from
          // SchdRepeatDays (2) instead of the hours (6).
          s.SchdCommon.SchdFrequency = 2;
          // Weekday 7 is expected as Monday. The tuneup test expects 3 as Wednesday and the
          // vulnerability test 0 as Sunday.
          s.SchdCommon.SchdWeekday = 7;
        },
        {"<Frequency key=\"Frequency\" value=\"Weekly\"/><Weekday key=\"Week Day\" "
         "value=\"Monday\"/><StartTime key=\"Start time\" value=\"8:0\"/>"
         "<Repeat key=\"Repeat after\" value=\"2\"/>"},
        {}},
       {"the scanner's codes",
        [](SCHD_CLIENTSCAN_SETTINGS& s) {
          // ScanMode 1 gives "Full System Scan", and ScanType 2 gives "Advanced", which opens the
          // Advanced Scan Options group.
          s.ScanMode = 1;
          s.ScanType = 2;
          s.ScanFileType = 2;
          // The archive level is printed as the number 4. Archive action 1 and virus action 2 both
          // render as Delete, so the two fields map their codes differently.
          s.ScanArchiveLevel = 4;
          s.ArchiveActionOnVirusFound = 1;
          s.ActionOnVirusFound = 2;
          // ScanAntiMalware 1 turns the antimalware group on, and action 2 renders as Skip. The
          // expected text is split into two fragments, so what lies between "Scan All" and the
          // archive group is not fixed by this case.
          s.ScanAntiMalware = 1;
          s.AntiMalwareAction = 2;
        },
        {"<HowToScan key=\"How to scan\" value=\"Full System Scan\"/>"
         "<ScanType key=\"Scan mode\" value=\"Advanced\"/>"
         "<AdvanceScanOptions key=\"Advanced Scan Options\">"
         "<ScanFiles key=\"Files to scan\" value=\"Scan All\"/>",
         "<ScanArchieveFiles key=\"Scan archive files\" value=\"off\">"
         "<ArchieveScanLevel key=\"Archive Scan Level\" value=\"4\"/>"
         "<VirusFoundAction key=\"Action to be performed when virus found in archive file\" "
         "value=\"Delete\"/></ScanArchieveFiles></AdvanceScanOptions>"
         "<ActionOnVirusFound key=\"Action to be performed when a virus is found\" "
         "value=\"Delete\"/></ScannerSettings>"
         "<AntimalwareScanSettings key=\"Antimalware Scan Settings\" value=\"on\">"
         "<MalwareFoundAction key=\"Action on malware found\" value=\"Skip\"/>"
         "</AntimalwareScanSettings></ClientScan></ClientScan>"},
        {}}});
}

// Neither renderer writes a Frequency element. Both take the weekday and the repeat in days
// whatever the frequency, so frequency 1 still yields Wednesday and 2.
TEST(XmlScheduleTest, TuneupAndVulnerabilityScanHaveNoFrequency) {
  SCHD_TUNEUP_SETTINGS tuneup;
  tuneup.SchdCommon = Schedule(1);
  // TuneupType 5 is expected to turn Disk Cleanup and Defrag on and Registry Cleanup off.
  tuneup.TuneupType = 5;
  EXPECT_EQ(
      Rendered([&](std::string* p) { return GetScheduleTuneupSettingInXML(&tuneup, p); }),
      "<Tuneup key=\"Tuneup\"><Tuneup key=\"Tuneup Schedule Scan\" value=\"on\">"
      "<ScanSchedule key=\"Scan Schedule\"><Weekday key=\"Week Day\" value=\"Wednesday\"/>"
      "<StartTime key=\"Start time\" value=\"8:0\"/><Repeat key=\"Repeat after\" value=\"2\"/>"
      "<DisplayAlertMessage key=\"Notify if client is off-line\" value=\"on\"/></ScanSchedule>"
      "<TuneupSettings key=\"Tuneup Settings\"><DiskCleanup key=\"Disk Cleanup\" value=\"on\"/>"
      "<RegistryCleanup key=\"Registry Cleanup\" value=\"off\"/>"
      "<Defrag key=\"Defragment at next boot\" value=\"on\"/></TuneupSettings></Tuneup>"
      "</Tuneup>");
  SCHD_VULSCAN_SETTINGS vul;
  vul.SchdCommon = Schedule(2);
  // ScheduleScan 0 makes the inner element "off", and weekday 0 renders as Sunday.
  vul.SchdCommon.ScheduleScan = 0;
  vul.SchdCommon.SchdWeekday = 0;
  // Pairs each VulScanType code with its expected "Scan and Report" text. Only that attribute
  // differs, so the rest of the expected string is shared.
  for (const auto& c :
       {std::make_pair(3, "Other vendor applications only"),
        std::make_pair(2, "Microsoft applications only"),
        std::make_pair(1, "Microsoft applications and other vendor applications")}) {
    // The same record is reused across iterations, and only VulScanType changes between them.
    vul.VulScanType = static_cast<BYTE>(c.first);
    EXPECT_EQ(
        Rendered([&](std::string* p) { return GetScheduleVulScanSettingInXML(&vul, p); }),
        std::string("<VulnerabilityScan key=\"Vulnerability Scan\"><VulnerabilityScan "
                    "key=\"Vulnerability Scan\" value=\"off\"><ScanSchedule key=\"Scan Schedule\">"
                    "<Weekday key=\"Week Day\" value=\"Sunday\"/><StartTime key=\"Start time\" "
                    "value=\"8:0\"/><Repeat key=\"Repeat after\" value=\"2\"/>"
                    "<DisplayAlertMessage key=\"Notify if client is off-line\" value=\"on\"/>"
                    "</ScanSchedule><ScanAndReport key=\"Scan and Report\" value=\"") +
            c.second + "\"/></VulnerabilityScan></VulnerabilityScan>");
  }
}

// Code 0 is expected as "All installed applications". Only the tail of the XML is searched for, so
// this test does not fix the schedule part.
TEST(XmlScheduleTest, ApplicationScanChoices) {
  SCHD_APPCTRL_SETTINGS s;
  s.SchdCommon = Schedule(2);
  for (const auto& c : {std::make_pair(1, "Unauthorized applications"),
                        std::make_pair(2, "Unauthorized and authorized applications"),
                        std::make_pair(0, "All installed applications")}) {
    s.ScanType = static_cast<BYTE>(c.first);
    const std::string strXml =
        Rendered([&](std::string* p) { return GetScheduleAppScanSettingInXML(&s, p); });
    // On failure the whole render is streamed out, so the actual tail can be compared with the one
    // searched for.
    EXPECT_NE(strXml.find(std::string("</ScanSchedule><ScanAndReport key=\"Scan and Report\" "
                                      "value=\"") +
                          c.second + "\"/></SchdApplicationControl></ApplicationControl>"),
              std::string::npos)
        << strXml;
  }
}

// The patch base is enabled and weekly, with installation on at severity 7.
TEST(XmlScheduleTest, PatchScanCases) {
  SCHD_PATCH_MANAGEMENT_SETTINGS base;
  base.enable_pms = 1;
  base.SchdCommon = Schedule(2);
  // Start 9:05 renders as "9:5": hours and minutes print as plain numbers without padding, as
  // "8:0" does elsewhere.
  base.SchdCommon.SchdStartHrs = 9;
  base.SchdCommon.SchdStartMin = 5;
  // Install 1 fills InstallMissingPatches with a Severity child. The second case sets it to 0 and
  // expects the group still written, but empty.
  base.install_patches = 1;
  // Severity 7 renders as Critical, and the third case expects 1 as Moderate.
  base.severity = 7;
  const auto render = [](const SCHD_PATCH_MANAGEMENT_SETTINGS& s, std::string* p) {
    return GetSchedulePatchManagementSettingInXML(&s, p);
  };
  // The first case expects no Repeat element although both repeat fields are set. AutoRestart
  // comes out "off" because the base never sets it.
  RunCases<SCHD_PATCH_MANAGEMENT_SETTINGS>(
      base, render,
      {{"frequency without repeat, severity 7 critical",
        [](SCHD_PATCH_MANAGEMENT_SETTINGS&) {},
        {"<PatchScan key=\"Patch Scan\"><AutomaticPatchScan key=\"Automatic Patch Scan\" "
         "value=\"on\"><ScanSchedule key=\"Scan Schedule\"><Frequency key=\"Frequency\" "
         "value=\"Weekly\"/><Weekday key=\"Week Day\" value=\"Wednesday\"/>"
         "<StartTime key=\"Start time\" value=\"9:5\"/>"
         "<DisplayAlertMessage key=\"Notify if client is off-line\" value=\"on\"/>"
         "</ScanSchedule><PatchInstallSettings key=\"Patch Install Settings\">"
         "<InstallMissingPatches key=\"Install missing software patches\" value=\"on\">"
         "<Severity key=\"Severity level equal to or more than\" value=\"Critical\"/>"
         "</InstallMissingPatches><AutoRestart key=\"Allow auto-restart the system\" "
         "value=\"off\"/></PatchInstallSettings></AutomaticPatchScan></PatchScan>"},
        {"Repeat"}},
       {"no installation: an empty group",
        [](SCHD_PATCH_MANAGEMENT_SETTINGS& s) { s.install_patches = 0; },
        {"<InstallMissingPatches key=\"Install missing software patches\" value=\"off\">"
         "</InstallMissingPatches>"},
        {"Severity"}},
       {"severity 1",
        [](SCHD_PATCH_MANAGEMENT_SETTINGS& s) { s.severity = 1; },
        {"value=\"Moderate\"/></InstallMissingPatches>"},
        {}}});
}

// Builds a data-at-rest record that exercises escaping and filtering. It has paths containing '&',
// one selected and one unselected file type, a category whose sub-categories are in both states,
// and one enabled and one disabled dictionary.
SCHD_DLP_SCAN_SETTINGS DataAtRest() {
  SCHD_DLP_SCAN_SETTINGS s;
  s.SchdCommon = Schedule(1);
  // ScanMode 3 lists the scan paths. Modes 1 and 2 render quick and full scans with an empty
  // ScanMode element.
  s.ScanMode = 3;
  // A first field of 1 renders IncludeSubfolder "yes", and 2 renders "no". The '&' must come out
  // as "&amp;".
  s.vtScanPaths = {{1, "C:\\Data & Co"}, {2, "D:\\"}};
  s.vtExclusions = {{0, "C:\\Data & Co\\tmp"}};
  // PDF, with third field 1, is listed under FileTypes. Word, with 0, is dropped, which the first
  // case checks by expecting "\"Word\"" to be missing.
  s.vtFileTypes = {{1, "PDF", 1, {"application/pdf"}}, {2, "Word", 0, {}}};
  DLP_CATEGORY_STATUS cards;
  cards.Name = "Cards";
  DLP_CATEGORY_STATUS visa;
  // The '&' in this name checks escaping inside a key attribute. Status 1 renders "on", while Amex
  // keeps its unset status and renders "off".
  visa.Name = "A&B";
  visa.status = 1;
  DLP_CATEGORY_STATUS amex;
  amex.Name = "Amex";
  cards.vtSubCategories = {visa, amex};
  s.vtCDataCategories = {cards};
  // Only the dictionary whose last field is 1 is listed, with WordCount 25. "Unused" must not
  // appear.
  s.vtDictionaries = {{1, "Secret", "", 25, 1}, {2, "Unused", "", 3, 0}};
  s.MatchWholeWord = 1;
  // MatchWholeWord 1 renders "yes" while MatchCase 2 renders "no", so being nonzero is not enough
  // for "yes".
  s.MatchCase = 2;
  return s;
}

TEST(XmlScheduleTest, DataAtRestCases) {
  const auto render = [](const SCHD_DLP_SCAN_SETTINGS& s, std::string* p) {
    return GetScheduleDlpScanSettingInXML(&s, p);
  };
  RunCases<SCHD_DLP_SCAN_SETTINGS>(
      DataAtRest(), render,
      {{"specific folders and selected data",
        [](SCHD_DLP_SCAN_SETTINGS&) {},
        {"<ScanMode key=\"Scan Mode\" value=\"Scan Specific Folder(s)\">"
         "<Path key=\"Path\" value=\"C:\\Data &amp; Co\"><IncludeSubfolder key=\"Include "
         "Subfolder\" value=\"yes\"/></Path><Path key=\"Path\" value=\"D:\\\">"
         "<IncludeSubfolder key=\"Include Subfolder\" value=\"no\"/></Path></ScanMode>"
         "<SelectDataToScan key=\"Select data to scan\"><FileTypes key=\"File Types\">"
         "<Type key=\"File Type\" value=\"PDF\"/></FileTypes>"
         "<ConfidentialData key=\"Confidential Data\"><Category key=\"Confidential Data\" "
         "value=\"Cards\"><Record key=\"A&amp;B\" value=\"on\"/><Record key=\"Amex\" "
         "value=\"off\"/></Category></ConfidentialData>"
         "<UserDictionary key=\"User Defined Dictionaries\"><Dictionary key=\"Dictionary\" "
         "value=\"Secret\"><WordCount key=\"No. of words\" value=\"25\"/></Dictionary>"
         "<MatchWholeWord key=\"Match Whole Word\" value=\"yes\"/>"
         "<MatchCase key=\"Match Case\" value=\"no\"/></UserDictionary></SelectDataToScan>"
         "<Exclusion key=\"Exclusion(exclude folders from scanning)\"><Path key=\"Path\" "
         "value=\"C:\\Data &amp; Co\\tmp\"/></Exclusion></SchdDataAtRestScan></DataAtRestScan>"},
        {"\"Word\"", "Unused"}},
       {"quick scan lists no paths",
        [](SCHD_DLP_SCAN_SETTINGS& s) { s.ScanMode = 1; },
        {"<ScanMode key=\"Scan Mode\" value=\"Quick Scan(Scan only OS Drive)\"></ScanMode>"},
        {"\"Path\" value=\"D:"}},
       {"full scan lists no paths",
        [](SCHD_DLP_SCAN_SETTINGS& s) { s.ScanMode = 2; },
        {"<ScanMode key=\"Scan Mode\" value=\"Full System Scan(Scan all drives)\"></ScanMode>"},
        {}},
       {"no exclusions",
        [](SCHD_DLP_SCAN_SETTINGS& s) { s.vtExclusions.clear(); },
        {"<Exclusion key=\"Exclusion(exclude folders from scanning)\"></Exclusion>"},
        {}}});
}

// A stored path as long as the column takes, escaping making it longer
// still, renders whole (the old 234-character limit made such a policy
// unviewable).
TEST(XmlScheduleTest, LongDataAtRestPathRendersWhole) {
  // The path is 259 characters. Each '&' escapes to five characters, so the attribute text grows
  // to 1283. Parsing the XML back unescapes it for a direct comparison with the stored path.
  SCHD_DLP_SCAN_SETTINGS s = DataAtRest();
  const std::string strPath = "C:\\" + std::string(256, '&');
  s.vtScanPaths = {{1, strPath}};
  const xmltest::XmlDoc doc(
      Rendered([&](std::string* p) { return GetScheduleDlpScanSettingInXML(&s, p); }));
  // Attrs gathers the value of every Path under ScanMode, so the one-element vector also checks
  // that only the replaced path is rendered.
  EXPECT_EQ(doc.Attrs("//ScanMode/Path", "value"), std::vector<std::string>{strPath});
}

// Each renderer must return false for a null record. The output string is reused because only the
// return value is checked.
TEST(XmlScheduleTest, NullRecordsFail) {
  std::string strXml;
  EXPECT_FALSE(GetScheduleClientScanSettingInXML(nullptr, &strXml));
  EXPECT_FALSE(GetScheduleAppScanSettingInXML(nullptr, &strXml));
  EXPECT_FALSE(GetScheduleTuneupSettingInXML(nullptr, &strXml));
  EXPECT_FALSE(GetScheduleVulScanSettingInXML(nullptr, &strXml));
  EXPECT_FALSE(GetScheduleDlpScanSettingInXML(nullptr, &strXml));
  EXPECT_FALSE(GetSchedulePatchManagementSettingInXML(nullptr, &strXml));
}

}  // namespace
