// "fileActivityMonitorSettings": what the monitor watches on removable and
// local drives, with the extensions of each sorted onto the drives the
// policy selected for them.
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"

namespace {

// Frame handed to WriteSection: the log name, the "fileActivityMonitorSettings" key, the
// null-record message and the log lines.
const SECTION_FRAME kFrame = {u"GetFamSettingInJson",
                              "fileActivityMonitorSettings",
                              14,
                              u"NULL == pFAMSettings.",
                              u"Creating Json of FAM Settings.",
                              u"After creating Json of FAM Settings.",
                              TOOLLOG_ERROR};

// Drive bits of SelectedDrives and event bits of EvtFor...Drives.
const BYTE kRemovableDrive = 0x01;
// Mask bits: 0x01 and 0x04 pick the removable and local drives in SelectedDrives, and the three
// event bits select copy, extension change and delete.
const BYTE kLocalDrive = 0x04;
const BYTE kEventCopy = 0x01;
const BYTE kEventExtensionChange = 0x02;
const BYTE kEventDelete = 0x04;
// Category id 0 holds the policy's own (custom) extensions; every other id counts as a catalogue
// default.
const DWORD kCustomCategory = 0;

// The extension names of one drive kind: the catalogue's and the policy's own.
struct DriveExtensions {
  std::vector<std::string> vtDefault;
  std::vector<std::string> vtCustom;
};

// One DriveExtensions for each drive kind the section writes.
struct SortedExtensions {
  DriveExtensions removable;
  DriveExtensions local;
};

// Each extension goes to removable, local, both or neither according to its SelectedDrives bits.
// For example, 0x05 in category 3 is pushed to both removable.vtDefault and local.vtDefault. Empty
// categories and names are skipped, and vector order is kept.
SortedExtensions SortExtensions(CToolLog& log, const std::vector<FAM_CATEGORY>& vtCategories) {
  SortedExtensions sorted;
  for (const FAM_CATEGORY& category : vtCategories) {
    if (category.vtExtensions.empty()) continue;
    log.Write(TOOLLOG_ERROR, u"dwFileCategoryID: %d", static_cast<int>(category.CategoryId));
    const bool bCustom = category.CategoryId == kCustomCategory;
    for (const FAM_EXTENSION& extension : category.vtExtensions) {
      if (extension.ExtensionName.empty()) continue;
      if (extension.SelectedDrives & kRemovableDrive)
        (bCustom ? sorted.removable.vtCustom : sorted.removable.vtDefault)
            .push_back(extension.ExtensionName);
      if (extension.SelectedDrives & kLocalDrive)
        (bCustom ? sorted.local.vtCustom : sorted.local.vtDefault)
            .push_back(extension.ExtensionName);
    }
  }
  return sorted;
}

// Yields 0 or 1 rather than the masked value: Bit(0x05, 0x04) is 1, not 4.
int Bit(BYTE byValue, BYTE byBit) { return (byValue & byBit) ? 1 : 0; }

// The drive's on/off state comes from the policy-wide selection, while the copy, delete and
// extension-change flags come from that drive kind's own event byte; "inhrtgbl" is always written
// as 1.
void WriteDrive(CJsonOut& out, const char* pszType, BYTE byDriveBit, BYTE byEvents,
                BYTE bySelectedDrives, const DriveExtensions& extensions) {
  out.BeginObject();
  out.Number("sts", Bit(bySelectedDrives, byDriveBit));
  out.Text("drvty", pszType);
  out.Number("copy", Bit(byEvents, kEventCopy));
  out.Number("del", Bit(byEvents, kEventDelete));
  out.Number("extchg", Bit(byEvents, kEventExtensionChange));
  out.Number("inhrtgbl", 1);
  out.TextArray("dfileext", extensions.vtDefault);
  out.TextArray("cfileext", extensions.vtCustom);
  out.EndObject();
}

// Sorting once before writing lets both drive objects draw on one pass; removable is written
// before local, the default folder paths are always empty, and the custom paths are the exclusion
// paths.
void WriteSettings(CJsonOut& out, CToolLog& log, const FAM_SETTINGS& fam) {
  const SortedExtensions sorted = SortExtensions(log, fam.vtCategories);
  out.Number("famst", fam.FileActMonitor);
  out.BeginArray("drvlst");
  WriteDrive(out, "REMOVABLE", kRemovableDrive, fam.EvtForRemovableDrives, fam.SelectedDrives,
             sorted.removable);
  WriteDrive(out, "LOCAL", kLocalDrive, fam.EvtForLocalDrives, fam.SelectedDrives, sorted.local);
  out.EndArray();
  out.Number("inhrtgblpth", 1);
  out.EmptyArray("dfldrpth");
  out.TextArray("cfldrpth", fam.vtExclusionPaths);
}

}  // namespace

bool GetFamSettingInJson(const FAM_SETTINGS* pFAMSettings, JsonWriter& writer) {
  return WriteSection(writer, kFrame, pFAMSettings != nullptr, [&](CJsonOut& out, CToolLog& log) {
    WriteSettings(out, log, *pFAMSettings);
    return true;
  });
}
