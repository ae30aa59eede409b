// The scan, e-mail and external-drive renderers of the XML view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "polsett/xmlview/xml_renderers.h"
#include "xml_check.h"
#include "xml_render_util.h"

namespace {

using namespace polsett_test;

// Builds a scan record with a single exclusion on C:\Temp. The cases set ExcludeFor directly on
// vtExclusions[0].
SCAN_SETTINGS OneExclusion(BYTE byExcludeFor) {
  SCAN_SETTINGS s;
  SCAN_EXCLUSION e;
  SET_WIDE(e.Path, "C:\\Temp");
  e.IncludeSubFolder = 1;
  // The cases show 27 (1+2+8+16) writing four comma-separated names with no trailing comma, and 4
  // alone writing an empty value.
  e.ExcludeFor = byExcludeFor;
  s.vtExclusions.push_back(e);
  return s;
}

TEST(XmlScanTest, Cases) {
  const auto render = [](const SCAN_SETTINGS& s, std::string* p) {
    return GetScanSettingInXML(&s, p);
  };
  // Both action fields at 0 decode differently: "Repair" for the scanner and "Deny Access" for
  // virus protection. At 1 both read "Repair".
  RunCases<SCAN_SETTINGS>(
      OneExclusion(0), render,
      {{"exclusion for every named scanner",
        [](SCAN_SETTINGS& s) { s.vtExclusions[0].ExcludeFor = 27; },
        {"<ExcludedFile><Path key=\"Path\" value=\"C:\\Temp\"/>"
         "<IncludeSubfolder key=\"Include Subfolder\" value=\"yes\"/>"
         "<ExcludeFor key=\"Exclude For\" "
         "value=\"KNOWN_VIRUS_DETECTION,HEURSCAN,PACKED_FILE,BDS\"/>"
         "</ExcludedFile>"},
        {}},
       {"exclusion for an unnamed bit only",
        [](SCAN_SETTINGS& s) {
          s.vtExclusions[0].ExcludeFor = 4;
          // IncludeSubFolder 2 renders "no"; the base 1 renders "yes".
          s.vtExclusions[0].IncludeSubFolder = 2;
        },
        {"<IncludeSubfolder key=\"Include Subfolder\" value=\"no\"/>"
         "<ExcludeFor key=\"Exclude For\" value=\"\"/>"},
        {}},
       {"both virus actions at 1",
        [](SCAN_SETTINGS& s) { s.ActionOnVirusFound = s.VirusProtActionOnVirusFound = 1; },
        {"<ActionOnVirusFound key=\"Action to be performed when a virus is found\" "
         "value=\"Repair\"/></ScannerSettings>",
         "<ActionOnVirusFound key=\"Action to be performed when a virus is found\" "
         "value=\"Repair\"/></VirusProtectionSettings>"},
        {}},
       {"both virus actions at 0 decode differently",
        [](SCAN_SETTINGS&) {},
        {"value=\"Repair\"/></ScannerSettings>",
         "value=\"Deny Access\"/></VirusProtectionSettings>"},
        {}},
       {"the other codes of each list",
        [](SCAN_SETTINGS& s) {
          s.ScanType = 1;
          s.ScanFileType = 1;
          s.ScanArchiveFile = 1;
          // The archive level is written as the plain number 200. Action codes here give
          // "Quarantine", "Skip" and "Delete", and BDSLevel 2 gives "Moderate".
          s.ScanArchiveLevel = 200;
          s.ArchiveActionOnVirusFound = 2;
          s.ActionOnVirusFound = 3;
          s.VirusProtActionOnVirusFound = 2;
          s.BDSLevel = 2;
        },
        {"<ScanType key=\"Scan mode\" value=\"Automatic\"/>",
         "<ScanFiles key=\"Files to scan\" value=\"Scan Executables\"/>",
         "<ScanArchieveFiles key=\"Scan archive files\" value=\"on\">"
         "<ArchieveScanLevel key=\"Archive Scan Level\" value=\"200\"/>"
         "<VirusFoundAction key=\"Action to be performed when virus found in archive file\" "
         "value=\"Quarantine\"/></ScanArchieveFiles>",
         "value=\"Skip\"/></ScannerSettings>", "value=\"Delete\"/></VirusProtectionSettings>",
         "<BDSLevel key=\"Behavioural detection level\" value=\"Moderate\"/>"},
        {}},
       {"a switch of 2 is off",
        [](SCAN_SETTINGS& s) {
          // A switch of 2 renders off; only 1 turns a switch on.
          s.ScanPackedFile = 2;
          s.ScanMailbox = 1;
        },
        {"<ScanPackedFiles key=\"Scan packed files\" value=\"off\"/>"
         "<ScanMailBox key=\"Scan mailboxes\" value=\"on\"/>"},
        {}}});
}

// A full extension list far beyond the old 968-character limit renders whole.
TEST(XmlScanTest, LongExtensionListRendersWhole) {
  SCAN_SETTINGS s;
  std::string strList;
  while (strList.size() < sizeof(s.ExtensionsToBeExcluded) - 1) strList += "&";
  memcpy(s.ExtensionsToBeExcluded, strList.data(), strList.size());
  const std::string strXml = Rendered([&](std::string* p) { return GetScanSettingInXML(&s, p); });
  const xmltest::XmlDoc doc(strXml);
  // The parsed value must equal the whole list, so no part of the escaped text may be cut off.
  EXPECT_EQ(doc.Attrs("//ExcludeExtSettings", "value"), std::vector<std::string>{strList});
}

TEST(XmlScanTest, NullRecordFails) {
  std::string strXml;
  // Each of the three renderers refuses a null record by returning false.
  EXPECT_FALSE(GetScanSettingInXML(nullptr, &strXml));
  EXPECT_FALSE(GetEmailSettingInXML(nullptr, &strXml, 1));
  EXPECT_FALSE(GetExternalDriveSettingInXML(nullptr, &strXml, 1));
}

EMAIL_SETTINGS Mail() {
  EMAIL_SETTINGS s;
  s.EmailProtection = 1;
  s.AttachmentSettings.AttachmentControl = 1;
  // Type 2 renders "User specified attachments" with its extension list. The case with type 0
  // expects the same text but no list.
  s.AttachmentSettings.BlockAttachmentType = 2;
  s.AttachmentSettings.vtExtensions = {"exe", "a&b"};
  s.vtWhiteList = {U16("good@example.com")};
  // Quotes become "&quot;", while the non-ASCII letter is expected unescaped in the output.
  s.vtBlackList = {U16("\"bad\"@example.com"), U16("spam@exämple.com")};
  return s;
}

TEST(XmlEmailTest, Cases) {
  const auto render = [](const EMAIL_SETTINGS& s, std::string* p) {
    return GetEmailSettingInXML(&s, p, 1);
  };
  // SpamProtLevel 1 renders "strict". Addresses are listed under WhiteList and BlackList while
  // both switches are off. A cleared white list keeps an empty pair.
  RunCases<EMAIL_SETTINGS>(
      Mail(), render,
      {{"protection off leaves its group empty",
        [](EMAIL_SETTINGS& s) { s.EmailProtection = 0; },
        {"<EmailProtection key=\"Enable email protection\" value=\"off\"></EmailProtection>"
         "<SSLScanning key=\"Enable SSL Scanning (Supported for Outlook client only)\" "
         "value=\"off\"/>"},
        {}},
       {"user specified attachments with their list",
        [](EMAIL_SETTINGS&) {},
        {"<BlockAttachmentType key=\"Block Attachment Type\" value=\"User specified attachments\">"
         "<UserSpecifiedExtensions key=\"User Specified Extensions\">"
         "<Extension key=\"Extension\" value=\"exe\"/><Extension key=\"Extension\" "
         "value=\"a&amp;b\"/></UserSpecifiedExtensions></BlockAttachmentType>"},
        {}},
       {"attachment type 0 has no list",
        [](EMAIL_SETTINGS& s) { s.AttachmentSettings.BlockAttachmentType = 0; },
        {"<BlockAttachmentType key=\"Block Attachment Type\" value=\"User specified "
         "attachments\"></BlockAttachmentType>"},
        {"UserSpecifiedExtensions"}},
       {"attachment control off",
        [](EMAIL_SETTINGS& s) { s.AttachmentSettings.AttachmentControl = 0; },
        {"<AttachmentControl key=\"Enable attachment control\" value=\"off\"></AttachmentControl>"},
        {}},
       {"addresses listed whether the lists are on or off",
        [](EMAIL_SETTINGS& s) { s.SpamProtLevel = 1; },
        {"<SpamProtectionLevel key=\"Spam protection level\" value=\"strict\"/>"
         "<WhiteList key=\"Enable white list\" value=\"off\">"
         "<WListEmail value=\"good@example.com\"/></WhiteList>"
         "<BlackList key=\"Enable black list\" value=\"off\">"
         "<BListEmail value=\"&quot;bad&quot;@example.com\"/>"
         "<BListEmail value=\"spam@exämple.com\"/></BlackList></SpamProtection>"},
        {}},
       {"an empty white list still has its group",
        [](EMAIL_SETTINGS& s) { s.vtWhiteList.clear(); },
        {"<WhiteList key=\"Enable white list\" value=\"off\"></WhiteList>"},
        {}}});
}

TEST(XmlEmailTest, SpamFlagZeroLeavesOutSpamProtectionOnly) {
  const EMAIL_SETTINGS s = Mail();
  const std::string strXml =
      Rendered([&](std::string* p) { return GetEmailSettingInXML(&s, p, 0); });
  // Spam flag 0 removes the whole SpamProtection element, and the document still ends on a
  // self-closing "off" element.
  EXPECT_EQ(strXml.find("SpamProtection"), std::string::npos);
  EXPECT_NE(strXml.find("value=\"off\"/></EmailSettings>"), std::string::npos) << strXml;
}

TEST(XmlExternalDriveTest, MobileFlagDecidesMobileScanOnly) {
  EXTERNALDRIVESDEVICES_SETTINGS s;
  s.ScanExternalDrives = 1;
  s.ScanMobiles = 1;
  const std::string strHead =
      "<ExternalDriveSettings key=\"External Drives Settings\">"
      "<ExtDrive key=\"External Drives Settings\" value=\"on\"/>"
      "<AutorunProtection key=\"Autorun Protection Settings\" value=\"off\"/>";
  // Mobile flag 1 adds MobileScan after the head. The second call with 0 expects the head alone,
  // unchanged.
  EXPECT_EQ(Rendered([&](std::string* p) { return GetExternalDriveSettingInXML(&s, p, 1); }),
            strHead +
                "<MobileScan key=\"Mobile Scan Settings\" value=\"on\"/>"
                "</ExternalDriveSettings>");
  EXPECT_EQ(Rendered([&](std::string* p) { return GetExternalDriveSettingInXML(&s, p, 0); }),
            strHead + "</ExternalDriveSettings>");
}

}  // namespace
