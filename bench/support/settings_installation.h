// The private server installation of the settings benchmarks: the string
// table beside the root, the root named in the registry, a log file at
// level 1, the shared "rizuvu.db" connection open and policies 2 to 9 beside
// the preconfigured ones.
#ifndef ORV_BENCH_SETTINGS_INSTALLATION_H
#define ORV_BENCH_SETTINGS_INSTALLATION_H

#include <platform/win32.h>
#include <sandrel/sandrel.h>

#include <filesystem>
#include <memory>
#include <string>

#include "internal/internal.h"
#include "orv_test_env.h"
#include "wrappers/CppSQLite3.h"

namespace orvbench {

class SettingsInstallation {
 public:
  // Makes the installation under a folder named after pszName and opens db
  // on its "rizuvu.db" (closed by the caller); false when a step fails.
  bool Open(const char* pszName, CppSQLite3DB& db) {
    m_installation = std::make_unique<orvtest::ServerInstallation>(pszName);
    orvtest::WriteText(m_installation->Root() / "dorwin.dll",
                       "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n");
    if (!m_installation->NameRoot()) return false;
    const std::filesystem::path base = m_installation->Base();
    SetEventLoggerOptions(plat::ToU16((base / "bench.log").string()).c_str(),
                          plat::ToU16((base / "bench.bak").string()).c_str(), 1, 64u << 20);
    DWORD dwError = 0;
    if (!OpenDatabase(&dwError) || !OpenDatabase(&db, DB_TYPE_RIZUVU, &dwError)) return false;
    CppSQLite3FormatBuffer sql;
    for (int nId = 2; nId <= 9; ++nId) {
      const std::string id = std::to_string(nId);
      db.runStatement(sql.format("insert into policy values (%d, 0, %Q, NULL, %Q, 'x', 'x', NULL);",
                                 nId, ("p" + id).c_str(), ("guid-" + id).c_str()));
    }
    return true;
  }

  std::filesystem::path File() const { return m_installation->Config() / "rizuvu.db"; }

 private:
  std::unique_ptr<orvtest::ServerInstallation> m_installation;
};

}  // namespace orvbench

#endif  // ORV_BENCH_SETTINGS_INSTALLATION_H
