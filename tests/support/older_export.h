// Export files as older releases wrote them, made from today's files: the
// file of an export is rewritten in place, its tables rebuilt without the
// columns an older release lacked (the others in today's order, the rows
// kept), whole tables dropped, and its version changed or its version
// column dropped. Which release lacked which column the tests decide: the
// profiles here are the test suite's own.
#ifndef ORV_TEST_OLDER_EXPORT_H
#define ORV_TEST_OLDER_EXPORT_H

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvtest {

struct OlderLayout {
  std::string strVersion;  // written to ORVExportDB.ORVVersion
  bool bDropVersionColumn = false;
  bool bNarrowNames = false;  // policy names as plain narrow text (ASCII names)
  bool bOldAppCtrlIds = false;  // application control in old ids (below)
  std::map<std::string, std::vector<std::string>> columnsMissing;  // by table
  std::vector<std::string> tablesMissing;
  std::vector<std::string> tablePrefixesMissing;  // every table whose name starts so
};

// The application control that bOldAppCtrlIds writes, in the ids of the
// releases before 5.3 (today's ids in brackets). It replaces the file's
// catalogue and the selections of every policy of the file.
//  - GlobalCategory: 0 to 15, named "Category <old id>"; 3 [4], 15 [20].
//  - GlobalSubCategory (id in category): 0 in 0, 1 in 1 (the user-added
//    applications) [1], 2 in 3 [2], 5 in 3 [6], 328 in 15 [803].
//  - GlobalApplications (id in sub-category, category): 2 in 2, 3 [5];
//    4 in 5, 3 [3]; 636 in 5, 3 (gone); 637 in 328, 15 [1250]; 7 in 0, 0
//    (left out with category 0).
//  - Each policy selects categories 3 and 15 (status 1), sub-categories 2
//    and 328 (status 1), applications 2, 636 and 637 (status 0) and the
//    user-added application 3 (sub-category 1, category 1, status 1),
//    which keeps its id.
//  - AppCtrlCustomApps: application 3, "Custom tool" in sub-category 1,
//    category 1.
// "7.0": firewall exceptions without the application columns. "6.4": also
// the older firewall layout and none of the columns and sections the
// newer settings brought (mail ports and attachment control, scan
// priorities, Internet access schedule, general settings after
// SafeModeProtection, Wi-Fi, DLP white lists, vulnerability scan and patch
// management). "5.2": also no FAM, DLP or device-control tables,
// application control in the old ids (bOldAppCtrlIds), ScanSettings
// without VirusProtRptSrcOfInfection, WebSecSettings without NotifyUser and
// what follows it, GeneralSettings without SafeBanking and what follows,
// WebSecWebCategoriesExclusion without BlockSubdomain, AppCtrlCustomApps
// without ProcessName and AppType. "5.0": also ScanSettings without BDS and
// BDSLevel, GeneralSettings without SafeModeProtection and what follows,
// narrow policy names and no ORVVersion column.
OlderLayout OlderProfile(const std::string& strVersion);

// Rewrites the file; throws std::runtime_error when a statement fails.
void RewriteAsOlder(const std::filesystem::path& file, const OlderLayout& layout);

}  // namespace orvtest

#endif
