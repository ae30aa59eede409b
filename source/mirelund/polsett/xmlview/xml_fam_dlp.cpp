// The file activity monitor and DLP sections in the XML view. Both are
// mostly selections out of global catalogues: the records carry every
// catalogue entry with the policy's status, and only the selected entries
// are listed.
#include <string>

#include "polsett/xmlview/xml_frame.h"
#include "polsett/xmlview/xml_renderers.h"

using namespace polsett::xml;

namespace {

// Drive bits of the file activity monitor.
constexpr unsigned kRemovable = 1;
constexpr unsigned kNetwork = 2;
constexpr unsigned kLocal = 4;
// All three drive bits together, used to ignore any other bits in the stored sets.
constexpr unsigned kAllDrives = kRemovable | kNetwork | kLocal;

// The status of a catalogue entry the policy selected; entries with any other status are left out.
constexpr BYTE kSelected = 1;

// The three drive items of the event sets of the three drives: "on" when
// the drive's set holds every bit of uMask.
void DriveItems(unsigned uRemovable, unsigned uNetwork, unsigned uLocal, unsigned uMask,
                Elements& xml) {
  // Each drive shows on only when its own event set holds all of uMask: with uMask 7, a set of 3
  // shows off.
  xml.Item("RemovableDrive", "Removable Drives", BitsOn(uRemovable, uMask));
  xml.Item("NetworkDrive", "Network Drives", BitsOn(uNetwork, uMask));
  xml.Item("LocalDrive", "Local Drives", BitsOn(uLocal, uMask));
}

// The three drive items of one set of drive bits.
void DriveItems(unsigned uDrives, Elements& xml) {
  // One bit per drive: a uDrives of 5 shows the removable and local drives on and the network
  // drives off.
  xml.Item("RemovableDrive", "Removable Drives", BitsOn(uDrives, kRemovable));
  xml.Item("NetworkDrive", "Network Drives", BitsOn(uDrives, kNetwork));
  xml.Item("LocalDrive", "Local Drives", BitsOn(uDrives, kLocal));
}

void FamCategory(const FAM_CATEGORY& c, Elements& xml) {
  xml.Valued("Monitor", "Monitor", Esc(c.CategoryName), [&] {
    for (const FAM_EXTENSION& ext : c.vtExtensions) {
      // An extension with none of the three drive bits is left out entirely.
      if ((ext.SelectedDrives & kAllDrives) == 0) continue;
      xml.Valued("Extension", "Extension", Esc(ext.ExtensionName),
                 [&] { DriveItems(ext.SelectedDrives, xml); });
    }
  });
}

void FamMonitor(const FAM_SETTINGS& s, Elements& xml) {
  // Two sibling groups share the tag Monitor: this bare one for the overall drives, and the next
  // for all events.
  xml.Bare("Monitor", [&] { DriveItems(s.SelectedDrives, xml); });
  xml.Valued("Monitor", "Monitor", "All Events", [&] {
    DriveItems(s.EvtForRemovableDrives, s.EvtForNetworkDrives, s.EvtForLocalDrives, kAllDrives,
               xml);
    // On only when the local set, masked to the drive bits, is exactly the local bit: 4 gives on,
    // while 5 or 6 gives off.
    const bool bOnlyDelete = (s.EvtForLocalDrives & kAllDrives) == kLocal;
    xml.Item("MonitorOnlyDelete", "Monitor Only Delete Activity", OnOff(bOnlyDelete ? 1 : 0));
  });
  // Each category becomes its own Monitor group, placed between the all-events group and the
  // no-extension group.
  for (const FAM_CATEGORY& c : s.vtCategories) FamCategory(c, xml);
  xml.Valued("Monitor", "Monitor", "Files Without Extensions",
             [&] { DriveItems(s.FilesWithoutExtensions, xml); });
  // The Exclusions group is written even when it has no paths, as <Exclusions></Exclusions>.
  xml.Bare("Exclusions", [&] {
    for (const std::string& strPath : s.vtExclusionPaths)
      xml.Item("ExcludePath", "Path", Esc(strPath));
  });
}

void Channels(const DLP_SETTINGS& s, Elements& xml) {
  xml.Labelled("DataTransferChannels", "Data Transfer Channels", [&] {
    // Each item shows on for a stored 1; for print screen the shown switch is the disabling one.
    xml.Item("PrintScreen", "Print Screen", OnOff(s.DisablePrintScreen));
    xml.Item("RemovableDevices", "Removable Devices", OnOff(s.MntrRemovableDrives));
    xml.Item("NetworkShare", "Network Share", OnOff(s.MntrNetworkShare));
    xml.Item("Clipboard", "Clipboard", OnOff(s.MntrClipboard));
    xml.Item("PrinterActivity", "Printer Activity", OnOff(s.MntrPrinter));
    // A custom failure text replaces the standard one for this item only.
    xml.Item("ApplicationOrOnlineServices", "Application/Online Services", OnOff(s.MntrApplication),
             "StringCchPrintf failed for TAG_APPLICATION_OR_ONLINE_SERVICES tag.");
    // Returning from the children still closes the group, since Close writes the end tag after
    // children() returns.
    if (s.MntrApplication != 1) return;
    xml.Bare("MonitoredApplications", [&] {
      // The selected applications of all categories are listed in one flat run, with no category
      // elements.
      for (const DLP_APP_CATEGORY_STATUS& c : s.vtAppCategories)
        for (const DLP_APPLICATION_STATUS& app : c.vtApplications)
          if (app.status == kSelected) xml.Item("App", "Application", Esc(app.AppName));
    });
  });
}

void Dictionaries(const DLP_SETTINGS& s, Elements& xml) {
  xml.Valued("UserDictionary", "User Defined Dictionaries", OnOff(s.MntrDictionary), [&] {
    // With dictionaries off, the group stays empty and the match options are not shown.
    if (s.MntrDictionary != 1) return;
    for (const DLP_DICTIONARY_STATUS& d : s.vtDictionaries) {
      if (d.status != kSelected) continue;
      // Each selected dictionary gets a group holding its word count in decimal.
      xml.Valued("Dictionary", "Dictionary", Esc(d.DictionaryName),
                 [&] { xml.Number("WordCount", "No. of words", d.KeywordCount); });
    }
    xml.Item("MatchWholeWord", "Match Whole Word", YesNo(s.MatchWholeWord));
    xml.Item("MatchCase", "Match Case", YesNo(s.MatchCase));
  });
}

void ConfigureData(const DLP_SETTINGS& s, Elements& xml) {
  xml.Labelled("ConfigureData", "Configure Data Settings", [&] {
    xml.Valued("FileTypes", "File Types", OnOff(s.MntrFileTypes), [&] {
      if (s.MntrFileTypes != 1) return;
      for (const DLP_CATEGORY_STATUS& c : s.vtFileTypeCategories)
        for (const DLP_FILE_TYPE_STATUS& t : c.vtFileTypes)
          if (t.status == kSelected) xml.Item("Type", "File Type", Esc(t.FileTypeName));
    });
    xml.Valued("ConfidentialData", "Confidential Data", OnOff(s.MntrConfData), [&] {
      if (s.MntrConfData != 1) return;
      // Every confidential category is listed, selected or not, and each of its subcategories
      // shows on or off.
      for (const DLP_CATEGORY_STATUS& c : s.vtCDataCategories)
        xml.Valued("Category", "Confidential Data", Esc(c.Name), [&] {
          // The subcategory name is stored data, so it goes as an escaped key through the string
          // overload of Item.
          for (const DLP_CATEGORY_STATUS& sub : c.vtSubCategories)
            xml.Item("Record", Esc(sub.Name), OnOff(sub.status));
        });
    });
    // Dictionaries go inside the configure-data group, after file types and confidential data.
    Dictionaries(s, xml);
  });
}

// One white list: the selected entries under their switch.
template <typename Entry, typename NameOf>
void WhiteList(const char* pszTag, const char* pszKey, BYTE bySwitch,
               const std::vector<Entry>& vtEntries, const char* pszEntryTag,
               const char* pszEntryKey, NameOf nameOf, Elements& xml) {
  // The group value is the switch's on or off, and entries are listed only when the switch is
  // exactly 1.
  xml.Valued(pszTag, pszKey, OnOff(bySwitch), [&] {
    if (bySwitch != 1) return;
    for (const Entry& e : vtEntries)
      if (e.status == kSelected) xml.Item(pszEntryTag, pszEntryKey, Esc(nameOf(e)));
  });
}

void Exceptions(const DLP_SETTINGS& s, Elements& xml) {
  // Only the opening failure text is replaced; the end tag keeps the standard text.
  xml.Labelled("ConfigureExceptions", "Configure Exceptions",
               [&] {
                 WhiteList(
                     "EnableDomain", "Enable domain Exception", s.EnableDomainWhiteList,
                     s.vtDomainWhiteList, "Domain", "Domain",
                     [](const DLP_DOMAIN_WHITELIST_STATUS& e) { return e.domain_name; }, xml);
                 WhiteList(
                     "EnableApplication", "Enable application Exception", s.EnableAppWhiteList,
                     s.vtAppWhiteList, "Application", "Application",
                     [](const DLP_APP_WHITELIST_STATUS& e) { return e.ApplicationName; }, xml);
                 WhiteList(
                     "EnableNetworkPath", "Enable network path Exception",
                     s.EnableNetShareWhiteList, s.vtNetShareWhiteList, "NetworkPath",
                     "Network Path",
                     [](const DLP_NETSHARE_WHITELIST_STATUS& e) { return e.folder_path; }, xml);
               },
               {"StringCchPrintf failed for TAG_CONFIGURE_EXCEPTIONS tag.", nullptr});
}

}  // namespace

// Monitor details appear only when FileActMonitor is 1; any other value leaves the group holding
// its switch only.
bool GetFAMSettingInXML(const FAM_SETTINGS* pFAMSetting, std::string* pstrXml) {
  return RunRenderer(DBLOG_HERE,
                     {"NULL == pFAMSetting.", "Creating XML of FAMSettings.",
                      "After creating XML of FAMSettings."},
                     pFAMSetting, pstrXml, [&](const FAM_SETTINGS& s, Elements& xml) {
                       xml.Labelled("FAMSettings", "File Activity Monitor", [&] {
                         xml.Valued("FileActivityMonitor", "File Activity Monitor",
                                    OnOff(s.FileActMonitor), [&] {
                                      if (s.FileActMonitor == 1) FamMonitor(s, xml);
                                    });
                       });
                     });
}

bool GetDLPSettingInXML(const DLP_SETTINGS* pDlpSetting, std::string* pstrXml) {
  return RunRenderer(
      DBLOG_HERE,
      {"NULL == pDlpSetting.", "Creating XML of DLPSettings.",
       "After creating XML of DLPSettings."},
      pDlpSetting, pstrXml, [&](const DLP_SETTINGS& s, Elements& xml) {
        xml.Labelled("DLPSettings", "Data Loss Prevention", [&] {
          xml.Valued("DataLossPrevention", "Data Loss Prevention", OnOff(s.EnableDLP), [&] {
            // Every DLP detail depends on EnableDLP being 1.
            if (s.EnableDLP != 1) return;
            xml.Item("DisplayAlertMessage", "Display alert message when data leak is attempted",
                     OnOff(s.EnablePrompt));
            Channels(s, xml);
            xml.Item("EmailscanningoverSSL", "Email scanning over SSL",
                     OnOff(s.EnableEmailScanOverSSL));
            ConfigureData(s, xml);
            // An Action of 1 shows Report only, and any other value shows Block and Report.
            xml.Item("Action", "Actions", Pick(s.Action, {{1, "Report only"}}, "Block and Report"));
            Exceptions(s, xml);
          });
        });
      });
}
