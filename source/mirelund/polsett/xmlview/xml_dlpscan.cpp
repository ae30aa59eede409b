// The data-at-rest (scheduled DLP) scan in the XML view: the schedule, the
// folders to scan, the selected file types, every confidential-data
// category with the state of each sub-category, the selected dictionaries
// and the excluded folders.
#include <string>

#include "polsett/xmlview/xml_frame.h"
#include "polsett/xmlview/xml_renderers.h"
#include "polsett/xmlview/xml_schedule.h"

using namespace polsett::xml;

namespace {

// Only exactly 3 lists the scan paths. Pick's fallback label covers every value other than 1 and
// 2, so ScanMode 0 shows "Scan Specific Folder(s)" with no paths under it.
constexpr BYTE kSpecificFolders = 3;
constexpr BYTE kSelected = 1;

void ScanMode(const SCHD_DLP_SCAN_SETTINGS& s, Elements& xml) {
  xml.Valued(
      "ScanMode", "Scan Mode",
      Pick(s.ScanMode,
           {{1, "Quick Scan(Scan only OS Drive)"}, {2, "Full System Scan(Scan all drives)"}},
           "Scan Specific Folder(s)"),
      [&] {
        if (s.ScanMode != kSpecificFolders) return;
        for (const DLP_SCAN_PATH& path : s.vtScanPaths)
          xml.Valued(
              "Path", "Path", Esc(path.Path),
              [&] {
                // The path's ExcludeInclude field is what is rendered as the Include Subfolder
                // answer.
                xml.Item("IncludeSubfolder", "Include Subfolder", YesNo(path.ExcludeInclude),
                         "StringCchPrintf failed for IncludeSubfolder tag.");
              },
              {"StringCchPrintf failed for Path tag.", "StringCchPrintf failed for </Path> tag."});
      },
      {"StringCchPrintf failed for tagScanMode.", "StringCchPrintf failed for </ScanMode>."});
}

void ConfidentialData(const SCHD_DLP_SCAN_SETTINGS& s, Elements& xml) {
  xml.Labelled("ConfidentialData", "Confidential Data", [&] {
    // Every category and every sub-category is listed with its on or off state. File types and
    // dictionaries, by contrast, are filtered to the selected ones.
    for (const DLP_CATEGORY_STATUS& c : s.vtCDataCategories)
      xml.Valued("Category", "Confidential Data", Esc(c.Name), [&] {
        for (const DLP_CATEGORY_STATUS& sub : c.vtSubCategories)
          xml.Item("Record", Esc(sub.Name), OnOff(sub.status));
      });
  });
}

void Dictionaries(const SCHD_DLP_SCAN_SETTINGS& s, Elements& xml) {
  xml.Labelled("UserDictionary", "User Defined Dictionaries", [&] {
    for (const DLP_DICTIONARY_STATUS& d : s.vtDictionaries) {
      // Only dictionaries whose status is exactly 1 are shown. The two match options below are
      // always rendered, even when no dictionary is selected.
      if (d.status != kSelected) continue;
      xml.Valued("Dictionary", "Dictionary", Esc(d.DictionaryName),
                 [&] { xml.Number("WordCount", "No. of words", d.KeywordCount); });
    }
    xml.Item("MatchWholeWord", "Match Whole Word", YesNo(s.MatchWholeWord));
    xml.Item("MatchCase", "Match Case", YesNo(s.MatchCase));
  });
}

void DataToScan(const SCHD_DLP_SCAN_SETTINGS& s, Elements& xml) {
  xml.Labelled("SelectDataToScan", "Select data to scan",
               [&] {
                 xml.Labelled("FileTypes", "File Types", [&] {
                   // Only file types whose status is exactly 1 appear, and an empty selection
                   // leaves FileTypes with no items.
                   for (const DLP_FILE_TYPE_STATUS& t : s.vtFileTypes)
                     if (t.status == kSelected) xml.Item("Type", "File Type", Esc(t.FileTypeName));
                 });
                 ConfidentialData(s, xml);
                 Dictionaries(s, xml);
               },
               {"StringCchPrintf failed for SelectDatatocheck tag.",
                "StringCchPrintf failed for </SelectDatatocheck>."});
}

void Exclusions(const SCHD_DLP_SCAN_SETTINGS& s, Elements& xml) {
  xml.Labelled(
      "Exclusion", "Exclusion(exclude folders from scanning)",
      [&] {
        // Every excluded folder is listed, with no status filter.
        for (const DLP_SCAN_PATH& e : s.vtExclusions)
          xml.Item("Path", "Path", Esc(e.Path), "StringCchPrintf failed for Path tag.");
      },
      {"StringCchPrintf failed for Exclusion.", "StringCchPrintf failed for </Exclusion>."});
}

}  // namespace

bool GetScheduleDlpScanSettingInXML(const SCHD_DLP_SCAN_SETTINGS* pSchdDlpSettings,
                                    std::string* pstrXml) {
  return RunRenderer(
      DBLOG_HERE,
      {"NULL == pSchdDlpSettings.", "Creating XML of schedule DLP scan settings.",
       "After creating XML of schedule DLP scan settings."},
      pSchdDlpSettings, pstrXml, [&](const SCHD_DLP_SCAN_SETTINGS& s, Elements& xml) {
        xml.Labelled("DataAtRestScan", "Data-At-Rest Scan",
                     [&] {
                       // The value shows the schedule switch, but the lambda has no check on it,
                       // so the schedule, mode, data and exclusions are rendered whatever it is.
                       xml.Valued(
                           "SchdDataAtRestScan", "Data-At-Rest Scan", ScheduleSwitch(s.SchdCommon),
                           [&] {
                             // The child elements come in a fixed order: schedule first, then scan
                             // mode, data to scan, and exclusions.
                             ScanSchedule(s.SchdCommon, ScheduleVariant::FrequencyAndRepeat, xml);
                             ScanMode(s, xml);
                             DataToScan(s, xml);
                             Exclusions(s, xml);
                           },
                           {"StringCchPrintf failed for tagSchdDataAtRestScan.",
                            "StringCchPrintf failed for </SchdDataAtRestScan>."});
                     },
                     {"StringCchPrintf failed for tagDataAtRestScan.",
                      "StringCchPrintf failed for </DataAtRestScan>."});
      });
}
