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
  std::map<std::string, std::vector<std::string>> columnsMissing;  // by table
  std::vector<std::string> tablesMissing;
};

// "7.0": firewall exceptions without the application columns. "6.4": also
// the older firewall layout and none of the columns and sections the
// newer settings brought (mail ports and attachment control, scan
// priorities, Internet access schedule, general settings after
// SafeModeProtection, Wi-Fi, DLP white lists, vulnerability scan and patch
// management).
OlderLayout OlderProfile(const std::string& strVersion);

// Rewrites the file; throws std::runtime_error when a statement fails.
void RewriteAsOlder(const std::filesystem::path& file, const OlderLayout& layout);

}  // namespace orvtest

#endif
