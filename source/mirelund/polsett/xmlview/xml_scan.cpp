// The scan, e-mail and external-drive sections in the XML view.
#include <string>

#include "polsett/xmlview/xml_frame.h"
#include "polsett/xmlview/xml_renderers.h"

using namespace polsett::xml;

namespace {

// The scanners an exclusion covers, in display order.
constexpr Choice kExcludeForBits[] = {
    {1, "KNOWN_VIRUS_DETECTION"}, {2, "HEURSCAN"}, {8, "PACKED_FILE"}, {16, "BDS"}};

// Joins the names of the set bits, in table order, with commas: 11 (1|2|8) gives
// KNOWN_VIRUS_DETECTION,HEURSCAN,PACKED_FILE. Bits outside the table, such as 4, are ignored, and
// 0 gives an empty text.
std::string ExcludeForText(unsigned uBits) {
  std::string strText;
  for (const Choice& bit : kExcludeForBits) {
    if ((uBits & bit.uCode) == 0) continue;
    // The comma goes before every name but the first, so there is never a trailing one.
    if (!strText.empty()) strText += ',';
    strText += bit.pszText;
  }
  return strText;
}

void ScannerSettings(const SCAN_SETTINGS& s, Elements& xml) {
  xml.Labelled("ScannerSettings", "Scanner Settings", [&] {
    // 1 shows Automatic, and any other value shows Advanced.
    xml.Item("ScanType", "Scan mode", Pick(s.ScanType, {{1, "Automatic"}}, "Advanced"));
    xml.Labelled("AdvanceScanOptions", "Advanced Scan Options", [&] {
      xml.Item("ScanFiles", "Files to scan",
               Pick(s.ScanFileType, {{1, "Scan Executables"}}, "Scan All"));
      xml.Item("ScanPackedFiles", "Scan packed files", OnOff(s.ScanPackedFile));
      xml.Item("ScanMailBox", "Scan mailboxes", OnOff(s.ScanMailbox));
      // The level and the archive action are written whatever the archive switch shows.
      xml.Valued("ScanArchieveFiles", "Scan archive files", OnOff(s.ScanArchiveFile), [&] {
        xml.Number("ArchieveScanLevel", "Archive Scan Level", s.ScanArchiveLevel);
        xml.Item("VirusFoundAction", "Action to be performed when virus found in archive file",
                 Pick(s.ArchiveActionOnVirusFound, {{1, "Delete"}, {2, "Quarantine"}}, "Skip"));
      });
    });
    // 2 shows Delete, 3 shows Skip, and any other value shows Repair.
    xml.Item("ActionOnVirusFound", "Action to be performed when a virus is found",
             Pick(s.ActionOnVirusFound, {{2, "Delete"}, {3, "Skip"}}, "Repair"));
  });
}

void ProtectionSettings(const SCAN_SETTINGS& s, Elements& xml) {
  xml.Valued("VirusProtectionSettings", "Virus Protection Settings",
             OnOff(s.StartupLoadVirusProtection), [&] {
               xml.Item("DisplayAlertMsg", "Display alert messages", OnOff(s.VirusProtAlertMsg));
               xml.Item("ReportInfectionSource", "Report source of infection",
                        OnOff(s.VirusProtRptSrcOfInfection));
               // Listing order does not matter to Pick unless codes repeat; any value other than 1
               // or 2 shows Deny Access.
               xml.Item("ActionOnVirusFound", "Action to be performed when a virus is found",
                        Pick(s.VirusProtActionOnVirusFound, {{2, "Delete"}, {1, "Repair"}},
                             "Deny Access"));
             });
  // The BDS settings nest inside HeurScan and the submit options inside BDS, and no switch gates
  // its children.
  xml.Valued("HeurScanSettings", "Advanced HeurScan", OnOff(s.HeurScan), [&] {
    xml.Valued("BDS", "Behavioural Detection System", OnOff(s.BDS), [&] {
      // 1 shows High, 2 shows Moderate, and any other value shows Low.
      xml.Item("BDSLevel", "Behavioural detection level",
               Pick(s.BDSLevel, {{1, "High"}, {2, "Moderate"}}, "Low"));
      xml.Valued("SubmitFiles", "Submit files", OnOff(s.SubmitHeurSuspicious), [&] {
        xml.Item("ShowNotification", "Show notification while submitting files",
                 OnOff(s.NotifyOnHeurSubmission));
      });
    });
  });
  xml.Item("BlockSuspPackFilesSettings", "Block Suspicious Packed Files",
           OnOff(s.BlockSuspiciousPackedFiles));
  xml.Item("RoguewareSettings", "Automatic Rogueware Scan Settings",
           OnOff(s.AutomaticRougewareScan));
  xml.Labelled("DisconnectEndpointSettings", "Disconnect Infected Endpoints from the network", [&] {
    xml.Item("OnNonRepairableVirus", "Disconnect endpoint when non repairable virus found",
             OnOff(s.DisconnectOnVirusFound));
    xml.Item("OnSuspFileHeurScan", "Disconnect endpoint when suspicious file found by HeurScan",
             OnOff(s.DisconnectOnHeurFound));
  });
}

void Exclusions(const mirelund_log::Site& site, const SCAN_SETTINGS& s, Elements& xml) {
  xml.Labelled("ExcludeFileSettings", "Exclude Files and Folders", [&] {
    for (const SCAN_EXCLUSION& e : s.vtExclusions) {
      std::string strPath;
      // The path is a fixed wide field whose length is the field size in WCHARs.
      if (!EscWideField(e.Path, sizeof(e.Path) / sizeof(WCHAR), &strPath)) {
        DBLOG_AS(site, DBLOG_ERROR, "ConvertWideCharToUTF8 failed for wszFileFolderPath.");
        // A failed path ends the document: Fail turns every later write into a no-op, so the
        // pending end tags and the extensions item are skipped too.
        xml.Fail();
        // This returns from the children only; Close still calls End, which now does nothing.
        return;
      }
      // Each exclusion is a bare ExcludedFile group holding its path, its subfolder flag and its
      // scanners.
      xml.Bare("ExcludedFile", [&] {
        xml.Item("Path", "Path", strPath);
        xml.Item("IncludeSubfolder", "Include Subfolder", YesNo(e.IncludeSubFolder));
        // ExcludeFor is shown as a comma-separated list of scanner names.
        xml.Item("ExcludeFor", "Exclude For", ExcludeForText(e.ExcludeFor));
      });
    }
  });
  // The array overload passes the array size as the field limit.
  xml.Item("ExcludeExtSettings", "Exclude Extensions", EscField(s.ExtensionsToBeExcluded));
}

void Attachments(const EMAIL_ATTACHMENT_SETTINGS& a, Elements& xml) {
  xml.Item("BlockAttachmentWithMultipleExt", "Block attachments with multiple extensions",
           OnOff(a.BlockAttachmentMultipleExt));
  xml.Item("BlockVulnerableEmails", "Block emails crafted to exploit vulnerability",
           OnOff(a.BlockVulnerableEmails));
  xml.Valued("AttachmentControl", "Enable attachment control", OnOff(a.AttachmentControl), [&] {
    if (a.AttachmentControl != 1) return;
    // 1 shows All attachments, and any other value shows User specified attachments.
    xml.Valued("BlockAttachmentType", "Block Attachment Type",
               Pick(a.BlockAttachmentType, {{1, "All attachments"}}, "User specified attachments"),
               [&] {
                 // Extensions are listed only for type 2, so another value shows its text with
                 // nothing inside the group.
                 if (a.BlockAttachmentType != 2) return;
                 xml.Labelled("UserSpecifiedExtensions", "User Specified Extensions", [&] {
                   for (const std::string& strExt : a.vtExtensions)
                     xml.Item("Extension", "Extension", Esc(strExt));
                 });
               });
  });
}

// One value-only element per address; an address that does not convert
// shows empty.
void Addresses(const char* pszTag, const std::vector<std::u16string>& vtList, Elements& xml) {
  // A failed conversion is not an error here: EscWide leaves the text empty, and the element is
  // still written.
  for (const std::u16string& wstrAddress : vtList) {
    std::string strAddress;
    EscWide(wstrAddress, &strAddress);
    xml.ValueOnly(pszTag, strAddress);
  }
}

void SpamProtection(const EMAIL_SETTINGS& s, Elements& xml) {
  // The spam details are written whatever the spam switch shows.
  xml.Valued("SpamProtection", "Enable spam protection", OnOff(s.SpamProtection), [&] {
    // 1 shows strict, 2 shows Moderate, and any other value shows soft.
    xml.Item("SpamProtectionLevel", "Spam protection level",
             Pick(s.SpamProtLevel, {{1, "strict"}, {2, "Moderate"}}, "soft"));
    // The address lists are written whatever their switches show.
    xml.Valued("WhiteList", "Enable white list", OnOff(s.WhiteList),
               [&] { Addresses("WListEmail", s.vtWhiteList, xml); });
    xml.Valued("BlackList", "Enable black list", OnOff(s.BlackList),
               [&] { Addresses("BListEmail", s.vtBlackList, xml); });
  });
}

}  // namespace

bool GetScanSettingInXML(const SCAN_SETTINGS* pScanSetting, std::string* pstrXml) {
  // The site is kept so that Exclusions logs its conversion failure under this renderer's name.
  const mirelund_log::Site site = DBLOG_HERE;
  return RunRenderer(site,
                     {"NULL == pScanSetting.", "Creating XML of ScanSettings.",
                      "After creating XML of ScanSettings."},
                     pScanSetting, pstrXml, [&](const SCAN_SETTINGS& s, Elements& xml) {
                       xml.Labelled("ScanSettings", "Scan Settings", [&] {
                         ScannerSettings(s, xml);
                         ProtectionSettings(s, xml);
                         Exclusions(site, s, xml);
                       });
                     });
}

bool GetEmailSettingInXML(const EMAIL_SETTINGS* pEmailSetting, std::string* pstrXml,
                          BYTE bySpamProtection) {
  return RunRenderer(
      DBLOG_HERE,
      {"NULL == pEmailSetting.", "Creating XML of EmailSettings.",
       "After creating XML of EmailSettings."},
      pEmailSetting, pstrXml, [&](const EMAIL_SETTINGS& s, Elements& xml) {
        xml.Labelled("EmailSettings", "Email Settings", [&] {
          xml.Valued("EmailProtection", "Enable email protection", OnOff(s.EmailProtection), [&] {
            // Attachment settings appear only when e-mail protection is 1.
            if (s.EmailProtection == 1) Attachments(s.AttachmentSettings, xml);
          });
          xml.Item("SSLScanning", "Enable SSL Scanning (Supported for Outlook client only)",
                   OnOff(s.SSLScanning));
          xml.Item("TrustedEmailClientProt", "Enable trusted email clients protection",
                   OnOff(s.TrustedMailClients));
          // The whole spam section is left out unless the caller's flag is 1.
          if (bySpamProtection == 1) SpamProtection(s, xml);
        });
      });
}

bool GetExternalDriveSettingInXML(const EXTERNALDRIVESDEVICES_SETTINGS* pExtDriveSetting,
                                  std::string* pstrXml, BYTE byMobileScan) {
  return RunRenderer(
      DBLOG_HERE,
      {"NULL == pExtDriveSetting.", "Creating XML of ExternalDriveSettings.",
       "After creating XML of ExternalDriveSettings."},
      pExtDriveSetting, pstrXml, [&](const EXTERNALDRIVESDEVICES_SETTINGS& s, Elements& xml) {
        xml.Labelled("ExternalDriveSettings", "External Drives Settings", [&] {
          xml.Item("ExtDrive", "External Drives Settings", OnOff(s.ScanExternalDrives));
          xml.Item("AutorunProtection", "Autorun Protection Settings", OnOff(s.AutorunProtection));
          // The mobile item is written only when the caller's flag is 1.
          if (byMobileScan == 1)
            xml.Item("MobileScan", "Mobile Scan Settings", OnOff(s.ScanMobiles));
        });
      });
}
