// The files of the import benchmark, made by the exporting server's exports
// and kept in a folder of their own beside the server, and the server made
// the importing one afterwards (bench/support/exporting_server.h,
// bench/support/policy_copies.h, bench/support/importing_server.h).
#ifndef ORV_BENCH_PREPARED_IMPORTS_H
#define ORV_BENCH_PREPARED_IMPORTS_H

#include <sandrel/sandrel.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/export_calls.h"
#include "bench/support/exporting_server.h"
#include "bench/support/first_open.h"
#include "bench/support/importing_server.h"
#include "bench/support/mirelund_bench.h"
#include "bench/support/policy_copies.h"

namespace orvbench {

// The large server: copies of policy 3 up to this id, a list's row
// kCopyEntries times in each.
inline constexpr int kLastCopy = 3309;
inline constexpr int kCopyEntries = 5;

struct PreparedFiles {
  std::filesystem::path policies, groups, single, firewall, allowedApps, dictionary, users, large;
};

inline std::filesystem::path Live(const char* pszName) { return ConfigFolder() / pszName; }

// The server's root as the benchmark needs it: its temp folder, the
// firewall's direction words in the string table, the server's default
// logging (errors and the flow lines) to a file.
inline void PrepareRoot() {
  const std::filesystem::path base = Base();
  std::filesystem::create_directories(base / "server" / "temp");
  WriteFile(base / "server" / "dorwin.dll",
            "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n3167 In\n3168 Out\n");
  SetEventLoggerOptions(plat::ToU16((base / "bench.log").string()).c_str(),
                        plat::ToU16((base / "bench.bak").string()).c_str(), 3, 64u << 20);
}

// The files of the exporting server; false when an export fails.
inline bool ExportFiles(const std::filesystem::path& folder, PreparedFiles& files) {
  const DWORD dwDictionary = AddDictionary();
  if (dwDictionary == 0 || !StoreWebUsers(kWebUsers)) return false;
  files.policies = ExportPolicies(folder, "policies.db", {3, 5});
  files.groups = ExportGroups(folder);
  files.single = ExportPolicies(folder, "single.db", {3});
  files.firewall = ExportFirewallRules(folder);
  files.allowedApps = ExportAllowedApps(folder);
  files.dictionary = ExportDictionary(folder, dwDictionary);
  files.users = ExportWebUsers(folder);
  for (const std::filesystem::path* p : {&files.policies, &files.groups, &files.single,
                                         &files.firewall, &files.allowedApps, &files.dictionary,
                                         &files.users})
    if (p->empty()) return false;
  return StoreWebUsers(0);
}

// The large file: the policy copies exported by DBExportPolicies.
inline bool ExportLargeFile(const std::filesystem::path& folder, PreparedFiles& files) {
  {
    SqliteFile db(Live("rizuvu.db").string());
    AddPolicyCopies(db, kLastCopy, kCopyEntries);
  }
  std::vector<WORD> vtIds;
  for (int nId = kFirstCopy; nId <= kLastCopy; ++nId) vtIds.push_back(static_cast<WORD>(nId));
  files.large = ExportPolicies(folder, "large.db", vtIds);
  return !files.large.empty();
}

// Makes every file, then the importing server; false (the reason printed)
// when a step fails. Statements that fail throw.
inline bool PrepareFiles(PreparedFiles& files) {
  PrepareRoot();
  const std::filesystem::path folder = Base() / "files";
  std::filesystem::create_directories(folder);
  if (!UnreachableMySql() || !OpenThroughLibrary()) return false;
  MakeExportingServer(Live("rizuvu.db").string());
  return ExportFiles(folder, files) && ExportLargeFile(folder, files) &&
         BecomeImportingServer(Live("rizuvu.db").string());
}

}  // namespace orvbench

#endif  // ORV_BENCH_PREPARED_IMPORTS_H
