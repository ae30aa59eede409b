// The private server installation of the settings benchmarks: the string
// table beside the root, the root named in the registry, a log file at
// level 1, "rizuvu.db" made and kept open by the library and policies 2 to 9
// beside the preconfigured ones.
#ifndef ORV_BENCH_SETTINGS_INSTALLATION_H
#define ORV_BENCH_SETTINGS_INSTALLATION_H

#include <platform/win32.h>
#include <sandrel/sandrel.h>

#include <filesystem>
#include <memory>
#include <string>

#include "first_open.h"
#include "orv_test_env.h"
#include "sqlite_file.h"

namespace orvbench {

class SettingsInstallation {
 public:
  // Makes the installation under a folder named after pszName; false when
  // a step fails (a statement's failure throws).
  bool Open(const char* pszName) {
    m_installation = std::make_unique<orvtest::ServerInstallation>(pszName);
    orvtest::WriteText(m_installation->Root() / "dorwin.dll",
                       "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n");
    if (!m_installation->NameRoot()) return false;
    const std::filesystem::path base = m_installation->Base();
    SetEventLoggerOptions(plat::ToU16((base / "bench.log").string()).c_str(),
                          plat::ToU16((base / "bench.bak").string()).c_str(), 1, 64u << 20);
    if (!OpenThroughLibrary()) return false;
    SqliteFile db(File().string());
    for (int nId = 2; nId <= 9; ++nId) {
      const std::string id = std::to_string(nId);
      db.Run(Sql("insert into policy values (%d, 0, %Q, NULL, %Q, 'x', 'x', NULL);", nId,
                 ("p" + id).c_str(), ("guid-" + id).c_str()));
    }
    return true;
  }

  std::filesystem::path File() const { return m_installation->Config() / "rizuvu.db"; }

 private:
  std::unique_ptr<orvtest::ServerInstallation> m_installation;
};

}  // namespace orvbench

#endif  // ORV_BENCH_SETTINGS_INSTALLATION_H
