// The file activity monitor and DLP renderers of the XML view.
#include <gtest/gtest.h>

#include <string>

#include "polsett/xmlview/xml_renderers.h"
#include "xml_check.h"
#include "xml_render_util.h"

namespace {

using namespace polsett_test;

// The base FAM record. The expected text decodes SelectedDrives 5 as removable and local on,
// network off, so 1, 2 and 4 select removable, network and local. FilesWithoutExtensions 2
// accordingly renders network on.
FAM_SETTINGS Fam() {
  FAM_SETTINGS s;
  s.FileActMonitor = 1;
  s.SelectedDrives = 5;
  // Only 7 counts as all events: removable at 7 is on and network at 3 is off. Local at 4 renders
  // off with MonitorOnlyDelete on, and the second case shows 7 reversing both.
  s.EvtForRemovableDrives = 7;
  s.EvtForNetworkDrives = 3;
  s.EvtForLocalDrives = 4;
  s.FilesWithoutExtensions = 2;
  FAM_CATEGORY docs;
  docs.CategoryName = "Docs & Sheets";
  // The third member holds the drive bits. Values 0 and 8 contain none of 1, 2 or 4, so "doc",
  // "xls" and "png" are expected to be left out. Images keeps an empty Monitor pair.
  docs.vtExtensions = {{1, "doc", 0}, {2, "xls", 8}, {3, "csv", 2}, {4, "<odt>", 7}};
  FAM_CATEGORY none;
  none.CategoryName = "Images";
  none.vtExtensions = {{5, "png", 0}};
  s.vtCategories = {docs, none};
  // The "&" is escaped while backslashes, including the trailing one, are written as they are.
  s.vtExclusionPaths = {"C:\\A&B", "D:\\"};
  return s;
}

TEST(XmlFamTest, Cases) {
  const auto render = [](const FAM_SETTINGS& s, std::string* p) {
    return GetFAMSettingInXML(&s, p);
  };
  // The first and third cases both use the unchanged record, checking different parts of one
  // output. Turning the monitor off empties its group.
  RunCases<FAM_SETTINGS>(
      Fam(), render,
      {{"drives, all events and delete only",
        [](FAM_SETTINGS&) {},
        {"<Monitor><RemovableDrive key=\"Removable Drives\" value=\"on\"/>"
         "<NetworkDrive key=\"Network Drives\" value=\"off\"/>"
         "<LocalDrive key=\"Local Drives\" value=\"on\"/></Monitor>"
         "<Monitor key=\"Monitor\" value=\"All Events\">"
         "<RemovableDrive key=\"Removable Drives\" value=\"on\"/>"
         "<NetworkDrive key=\"Network Drives\" value=\"off\"/>"
         "<LocalDrive key=\"Local Drives\" value=\"off\"/>"
         "<MonitorOnlyDelete key=\"Monitor Only Delete Activity\" value=\"on\"/></Monitor>"},
        {}},
       {"local events 7 are all events, not delete only",
        [](FAM_SETTINGS& s) { s.EvtForLocalDrives = 7; },
        {"<LocalDrive key=\"Local Drives\" value=\"on\"/>"
         "<MonitorOnlyDelete key=\"Monitor Only Delete Activity\" value=\"off\"/>"},
        {}},
       {"extensions with a drive bit only; a category without any stays empty",
        [](FAM_SETTINGS&) {},
        {"<Monitor key=\"Monitor\" value=\"Docs &amp; Sheets\">"
         "<Extension key=\"Extension\" value=\"csv\">"
         "<RemovableDrive key=\"Removable Drives\" value=\"off\"/>"
         "<NetworkDrive key=\"Network Drives\" value=\"on\"/>"
         "<LocalDrive key=\"Local Drives\" value=\"off\"/></Extension>"
         "<Extension key=\"Extension\" value=\"&lt;odt&gt;\">",
         "<Monitor key=\"Monitor\" value=\"Images\"></Monitor>"
         "<Monitor key=\"Monitor\" value=\"Files Without Extensions\">"
         "<RemovableDrive key=\"Removable Drives\" value=\"off\"/>"
         "<NetworkDrive key=\"Network Drives\" value=\"on\"/>",
         "<Exclusions><ExcludePath key=\"Path\" value=\"C:\\A&amp;B\"/>"
         "<ExcludePath key=\"Path\" value=\"D:\\\"/></Exclusions>"},
        {"\"doc\"", "xls", "png"}},
       {"monitor off leaves its group empty",
        [](FAM_SETTINGS& s) { s.FileActMonitor = 0; },
        {"<FileActivityMonitor key=\"File Activity Monitor\" value=\"off\"></FileActivityMonitor>"},
        {}}});
}

// The base DLP record with every monitor and exception list on. Each list holds one selected and
// one unselected entry, so the cases can check that only selected entries appear.
DLP_SETTINGS Dlp() {
  DLP_SETTINGS s;
  s.EnableDLP = 1;
  s.MntrApplication = s.MntrFileTypes = s.MntrConfData = s.MntrDictionary = 1;
  s.EnableDomainWhiteList = s.EnableAppWhiteList = s.EnableNetShareWhiteList = 1;
  s.MatchWholeWord = 1;
  // MatchCase 2 renders as "no" while MatchWholeWord 1 renders as "yes".
  s.MatchCase = 2;
  DLP_APP_CATEGORY_STATUS apps;
  // The fourth member selects an application: Skype (1) is listed and Teams (0) is not. File types
  // work the same way through their third member.
  apps.vtApplications = {{1, "Skype", 1, 1, {}}, {2, "Teams", 1, 0, {}}};
  s.vtAppCategories = {apps};
  DLP_CATEGORY_STATUS docs;
  docs.vtFileTypes = {{1, "PDF", 1, {}}, {2, "Word", 0, {}}};
  s.vtFileTypeCategories = {docs};
  DLP_CATEGORY_STATUS cards;
  cards.Name = "Cards";
  DLP_CATEGORY_STATUS visa;
  visa.Name = "A&B";
  visa.status = 1;
  DLP_CATEGORY_STATUS amex;
  amex.Name = "Amex";
  // Subcategories are written as Record elements whether on or off. A&B is on and Amex is off.
  cards.vtSubCategories = {visa, amex};
  s.vtCDataCategories = {cards};
  // The last member selects a dictionary: "Unused" (0) must not appear, and Secret's 25 becomes
  // its WordCount. Domain entries with 0 are likewise omitted.
  s.vtDictionaries = {{1, "Secret", "a,b", 25, 1}, {2, "Unused", "", 3, 0}};
  s.vtDomainWhiteList = {{1, "corp.example", 1}, {2, "other.example", 0}};
  DLP_APP_WHITELIST_STATUS wapp;
  wapp.ApplicationName = "Editor";
  wapp.status = 1;
  s.vtAppWhiteList = {wapp};
  DLP_NETSHARE_WHITELIST_STATUS share;
  share.folder_path = "\\\\srv\\share";
  share.status = 1;
  s.vtNetShareWhiteList = {share};
  return s;
}

TEST(XmlDlpTest, Cases) {
  const auto render = [](const DLP_SETTINGS& s, std::string* p) {
    return GetDLPSettingInXML(&s, p);
  };
  // Action is left unset in the base record and expected as "Block and Report", the same text the
  // last case gets from an explicit 0. With DLP off no Action element is written at all.
  RunCases<DLP_SETTINGS>(
      Dlp(), render,
      {{"selected entries of every list",
        [](DLP_SETTINGS&) {},
        {"<MonitoredApplications><App key=\"Application\" "
         "value=\"Skype\"/></MonitoredApplications>",
         "<FileTypes key=\"File Types\" value=\"on\"><Type key=\"File Type\" value=\"PDF\"/>"
         "</FileTypes>",
         "<Category key=\"Confidential Data\" value=\"Cards\"><Record key=\"A&amp;B\" "
         "value=\"on\"/>"
         "<Record key=\"Amex\" value=\"off\"/></Category>",
         "<Dictionary key=\"Dictionary\" value=\"Secret\"><WordCount key=\"No. of words\" "
         "value=\"25\"/></Dictionary><MatchWholeWord key=\"Match Whole Word\" value=\"yes\"/>"
         "<MatchCase key=\"Match Case\" value=\"no\"/></UserDictionary>",
         "<Action key=\"Actions\" value=\"Block and Report\"/>",
         "<EnableDomain key=\"Enable domain Exception\" value=\"on\"><Domain key=\"Domain\" "
         "value=\"corp.example\"/></EnableDomain><EnableApplication key=\"Enable application "
         "Exception\" value=\"on\"><Application key=\"Application\" value=\"Editor\"/>"
         "</EnableApplication><EnableNetworkPath key=\"Enable network path Exception\" "
         "value=\"on\"><NetworkPath key=\"Network Path\" value=\"\\\\srv\\share\"/>"
         "</EnableNetworkPath></ConfigureExceptions>"},
        {"Teams", "\"Word\"", "Unused", "other.example"}},
       {"DLP off leaves its group empty, without an action",
        [](DLP_SETTINGS& s) { s.EnableDLP = 0; },
        {"<DataLossPrevention key=\"Data Loss Prevention\" value=\"off\"></DataLossPrevention>"},
        {"Action"}},
       {"dictionaries off",
        [](DLP_SETTINGS& s) {
          // With dictionaries off, UserDictionary becomes an empty pair and both match switches
          // vanish. Action 1 reads "Report only".
          s.MntrDictionary = 0;
          s.Action = 1;
        },
        {"<UserDictionary key=\"User Defined Dictionaries\" value=\"off\"></UserDictionary>",
         "<Action key=\"Actions\" value=\"Report only\"/>"},
        {"MatchWholeWord", "MatchCase"}},
       {"action 0 and lists switched off",
        [](DLP_SETTINGS& s) {
          s.Action = 0;
          // These monitors off turn ApplicationOrOnlineServices into a self-closing "off" element,
          // drop MonitoredApplications, and leave FileTypes and ConfidentialData as empty pairs.
          s.MntrApplication = s.MntrFileTypes = s.MntrConfData = 0;
          s.EnableDomainWhiteList = 0;
        },
        {"<Action key=\"Actions\" value=\"Block and Report\"/>",
         "<ApplicationOrOnlineServices key=\"Application/Online Services\" value=\"off\"/>"
         "</DataTransferChannels>",
         "<FileTypes key=\"File Types\" value=\"off\"></FileTypes>"
         "<ConfidentialData key=\"Confidential Data\" value=\"off\"></ConfidentialData>",
         "<EnableDomain key=\"Enable domain Exception\" value=\"off\"></EnableDomain>"},
        {"MonitoredApplications", "corp.example"}}});
}

}  // namespace
