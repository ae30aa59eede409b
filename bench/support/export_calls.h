// The export files of the import benchmark, each made by the library's own
// export on the exporting server (bench/support/exporting_server.h) and
// moved out of the server's temp folder into a folder of prepared files.
#ifndef ORV_BENCH_EXPORT_CALLS_H
#define ORV_BENCH_EXPORT_CALLS_H

#include <platform/win32.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "acpolset/acpolset.h"
#include "bench/support/exporting_server.h"
#include "polsett/polsett.h"
#include "polsett/records.h"

namespace orvbench {

// Runs export(buffer, capacity, &error) and moves the file it names to
// folder/name; that path, or an empty one (the failure printed).
template <typename Export>
std::filesystem::path Exported(const std::filesystem::path& folder, const char* pszName,
                               Export&& exportFile) {
  WCHAR wszFile[MAX_PATH] = {};
  DWORD dwError = 0;
  if (!exportFile(wszFile, static_cast<DWORD>(MAX_PATH), &dwError)) {
    std::fprintf(stderr, "the export of %s failed (%lu)\n", pszName,
                 static_cast<unsigned long>(dwError));
    return {};
  }
  const std::filesystem::path file = folder / pszName;
  std::filesystem::rename(plat::ToUtf8(wszFile), file);
  return file;
}

inline std::filesystem::path ExportPolicies(const std::filesystem::path& folder,
                                            const char* pszName, std::vector<WORD> vtIds) {
  return Exported(folder, pszName, [&](WCHAR* pwsz, DWORD cch, DWORD* pdw) {
    return DBExportPolicies(&vtIds, pwsz, cch, pdw);
  });
}

// The groups and the policies they use (mode 1), written in one transaction.
inline std::filesystem::path ExportGroups(const std::filesystem::path& folder) {
  return Exported(folder, "groups.db", [](WCHAR* pwsz, DWORD cch, DWORD* pdw) {
    return DBExportGroupsAndPolicies(pwsz, cch, 1, pdw, 1);
  });
}

// Every firewall rule of kFirewallPolicy, by name.
inline std::filesystem::path ExportFirewallRules(const std::filesystem::path& folder) {
  std::vector<FIREWALL_EXCEPTION> vtWanted(kFirewallRules);
  for (int i = 0; i < kFirewallRules; ++i)
    plat::ToU16(FirewallRuleName(i + 1)).copy(vtWanted[i].ExceptionName, 99);
  return Exported(folder, "firewall.db", [&](WCHAR* pwsz, DWORD cch, DWORD* pdw) {
    return DBExportFirewallExceptions(kFirewallPolicy, &vtWanted, pwsz, cch, pdw);
  });
}

// The allow-list entries of exporting_server.h.
inline std::filesystem::path ExportAllowedApps(const std::filesystem::path& folder) {
  std::string strIds;
  for (int i = 0; i < kAllowedApps; ++i)
    strIds += (i ? "," : "") + std::to_string(kFirstAllowedApp + i);
  return Exported(folder, "allowed_apps.db", [&](WCHAR* pwsz, DWORD cch, DWORD* pdw) {
    return DBDlpAdmnSettExport(DLP_ADMNSETT_TYPE_APP_WHITE_LIST, strIds.c_str(), pwsz, cch, pdw);
  });
}

inline std::filesystem::path ExportDictionary(const std::filesystem::path& folder, DWORD dwId) {
  return Exported(folder, "dictionary.db", [&](WCHAR* pwsz, DWORD cch, DWORD* pdw) {
    return DlpExportDictionary(dwId, pwsz, cch, pdw);
  });
}

// Every user of "hestoril.db" but the administrators.
inline std::filesystem::path ExportWebUsers(const std::filesystem::path& folder) {
  return Exported(folder, "users.db", [](WCHAR* pwsz, DWORD cch, DWORD* pdw) {
    return DBExportWebConUser(pwsz, cch, pdw);
  });
}

}  // namespace orvbench

#endif  // ORV_BENCH_EXPORT_CALLS_H
