// "scanSettings": the scanner options, the external-drive switches, the
// folder exclusions and the excluded extensions.
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"
#include "lodestow_policy/textsplit.h"

namespace {

// The names and log texts WriteSection uses for the "scanSettings" section; the null-input text
// goes with the pointer check passed in below.
const SECTION_FRAME kFrame = {
    u"GetScanSettingInJson",          "scanSettings", 1, u"NULL == pScanSetting.",
    u"Creating Json of ScanSettings.", u"After creating Json of ScanSettings.", TOOLLOG_ERROR};

// The importer's scanner bits for the stored ExcludeFor bits: 1 -> 1, 2 ->
// 2, 8 -> 4, 16 -> 16, 32 -> 8 + 32 + 64; bits 4, 64 and 128 have none.
int RecodeExcludeFor(BYTE byExcludeFor) {
  struct BitValue {
    BYTE byBit;
    int nValue;
  };
  // 104 is 8 + 32 + 64; for example, stored 3 (1 | 2) gives 3, and stored 40 (8 | 32) gives 4 +
  // 104 = 108.
  static const BitValue kRecode[] = {{1, 1}, {2, 2}, {8, 4}, {16, 16}, {32, 104}};
  int nValue = 0;
  // Stored bits missing from the table (4, 64 and 128) add nothing.
  for (const BitValue& bit : kRecode)
    if (byExcludeFor & bit.byBit) nValue += bit.nValue;
  return nValue;
}

void WriteOptions(CJsonOut& out, const SCAN_SETTINGS& scan,
                  const EXTERNALDRIVESDEVICES_SETTINGS& drives) {
  // The keys are written in this order, each value copied unchanged from its field.
  out.Number("stp", scan.ScanType);
  out.Number("sftp", scan.ScanFileType);
  out.Number("spf", scan.ScanPackedFile);
  out.Number("smbx", scan.ScanMailbox);
  out.Number("sacf", scan.ScanArchiveFile);
  out.Number("sacl", scan.ScanArchiveLevel);
  out.Number("acatnvir", scan.ArchiveActionOnVirusFound);
  out.Number("atnvir", scan.ActionOnVirusFound);
  out.Number("slvpro", scan.StartupLoadVirusProtection);
  out.Number("vpmsg", scan.VirusProtAlertMsg);
  out.Number("soi", scan.VirusProtRptSrcOfInfection);
  out.Number("vpatnvir", scan.VirusProtActionOnVirusFound);
  out.Number("heur", scan.HeurScan);
  out.Number("sheur", scan.SubmitHeurSuspicious);
  out.Number("nheur", scan.NotifyOnHeurSubmission);
  out.Number("bds", scan.BDS);
  out.Number("bdsl", scan.BDSLevel);
  out.Number("bspfiles", scan.BlockSuspiciousPackedFiles);
  out.Number("rscn", scan.AutomaticRougewareScan);
  out.Number("dvir", scan.DisconnectOnVirusFound);
  out.Number("dheur", scan.DisconnectOnHeurFound);
  // These three values come from the external-drive settings, not the scan settings.
  out.Number("edriv", drives.ScanExternalDrives);
  out.Number("autorn", drives.AutorunProtection);
  out.Number("mob", drives.ScanMobiles);
  // Both are always 0, with no stored field behind them.
  out.Number("nonrepvf", 0);
  out.Number("suspff", 0);
}

void WriteExclusions(CJsonOut& out, const std::vector<SCAN_EXCLUSION>& vtExclusions) {
  out.BeginArray("exclns");
  for (const SCAN_EXCLUSION& exclusion : vtExclusions) {
    out.BeginObject();
    // The path is taken from its fixed field of 260 wide units.
    out.Wide("path", exclusion.Path, 260);
    out.Number("sfolder", exclusion.IncludeSubFolder);
    out.Number("excd", RecodeExcludeFor(exclusion.ExcludeFor));
    // Always 0 for every exclusion.
    out.Number("exclopt", 0);
    out.EndObject();
  }
  out.EndArray();
}

// "exe.com" as ["exe", "com"].
void WriteExtensions(CJsonOut& out, const char (&szExtensions)[2000]) {
  // strnlen bounds the text by the 2000-byte field, so a field without a terminator is read only
  // to its end.
  out.TextArray("extns",
                SplitText({szExtensions, strnlen(szExtensions, sizeof(szExtensions))}, '.'));
}

}  // namespace

bool GetScanSettingInJson(const SCAN_SETTINGS* pScanSetting, JsonWriter& writer,
                          const EXTERNALDRIVESDEVICES_SETTINGS* pExtDrvSetting) {
  // The lambda dereferences both pointers, so it relies on WriteSection calling it only when this
  // flag holds.
  return WriteSection(writer, kFrame, pScanSetting && pExtDrvSetting,
                      [&](CJsonOut& out, CToolLog&) {
                        // Options, then exclusions, then extensions: the order of the keys inside
                        // the section object.
                        WriteOptions(out, *pScanSetting, *pExtDrvSetting);
                        WriteExclusions(out, pScanSetting->vtExclusions);
                        WriteExtensions(out, pScanSetting->ExtensionsToBeExcluded);
                        // The lambda itself never reports failure.
                        return true;
                      });
}
