// The exporting server of the import benchmark, in the private installation
// (bench/support/mirelund_bench.h): "rizuvu.db" with policies 0 to 9 and the
// policy table set holding rows 1 to 9 as the settings tests lay them down
// (bench/support/policy_rows.h), group 10 on policy 3, thirty firewall
// rules of policy 3, two hundred entries of the DLP application allow-list,
// a dictionary of 300 keywords, and 1,000 web-console users in
// "hestoril.db" beside its administrator.
#ifndef ORV_BENCH_EXPORTING_SERVER_H
#define ORV_BENCH_EXPORTING_SERVER_H

#include <platform/win32.h>

#include <cstdio>
#include <string>
#include <vector>

#include "acadmnst/acadmnst.h"
#include "bench/support/blob_text.h"
#include "bench/support/mirelund_bench.h"
#include "bench/support/policy_rows.h"
#include "bench/support/sqlite_file.h"
#include "bench/support/web_user.h"
#include "polsett/polsett.h"

namespace orvbench {

inline constexpr WORD kFirewallPolicy = 3;
inline constexpr int kFirewallRules = 30;
inline constexpr int kFirstAllowedApp = 1000;
inline constexpr int kAllowedApps = 200;
inline constexpr int kWebUsers = 1000;
inline constexpr char kDictionaryName[] = "Contracts";
inline constexpr char kAllowedAppPrefix[] = "Editor ";

// The stored form of a UTF-16 text, as an SQL literal.
inline std::string WideLiteral(const std::string& strText) {
  return Sql("%Q", Encoded(plat::ToU16(strText)).c_str());
}

inline std::string FirewallRuleName(int nRule) { return "Rule " + std::to_string(nRule); }

// Policies 2 to 9 beside the preconfigured 0 and 1, named "policy <n>".
inline void AddPolicies(SqliteFile& db) {
  for (int nId = 2; nId <= 9; ++nId)
    db.Run(Sql("insert into policy values (%d, 0, %s, NULL, %Q, 'x', 'x', NULL);", nId,
               WideLiteral("policy " + std::to_string(nId)).c_str(),
               ("guid-" + std::to_string(nId)).c_str()));
}

// TCP rules of the policy, each to a port of its own.
inline void AddFirewallRules(SqliteFile& db) {
  db.Run("begin;");
  for (int i = 1; i <= kFirewallRules; ++i) {
    const std::string strPort = std::to_string(8000 + i);
    InsertIndexedRow(db, "FirewallException", 100 + i,
                     {{"ExceptionName", WideLiteral(FirewallRuleName(i))},
                      {"PolicyId", std::to_string(kFirewallPolicy)},
                      {"Protocol", "6"},
                      {"Direction", "1"},
                      {"PortStart", strPort},
                      {"PortEnd", strPort},
                      {"DefaultException", "0"}});
  }
  db.Run("commit;");
}

// The allow-list entries kFirstAllowedApp onwards.
inline void AddAllowedApps(SqliteFile& db) {
  db.Run("begin;");
  for (int i = 0; i < kAllowedApps; ++i) {
    const std::string strName = kAllowedAppPrefix + std::to_string(i);
    db.Run(Sql("insert into DlpGlobalAppWhiteList values (%d, %Q, %Q, %Q, 3);",
               kFirstAllowedApp + i, (strName + ".exe").c_str(), strName.c_str(),
               ("com.example.editor" + std::to_string(i)).c_str()));
  }
  db.Run("commit;");
}

// The dictionary through the library; its id.
inline DWORD AddDictionary() {
  DLP_DICTIONARY_INFO dict;
  dict.DictionaryName = kDictionaryName;
  dict.Description = "Words of the contracts department";
  for (int i = 0; i < 300; ++i) dict.Keywords += (i ? "\n" : "") + ("clause-" + std::to_string(i));
  dict.KeywordCount = 300;
  DWORD dwError = 0;
  if (!DlpAddDictionary(&dict, &dwError)) {
    std::fprintf(stderr, "DlpAddDictionary failed (%lu)\n", static_cast<unsigned long>(dwError));
    return 0;
  }
  SqliteFile db((ConfigFolder() / "rizuvu.db").string());
  return static_cast<DWORD>(db.Scalar(
      Sql("select DictionaryId from DlpGlobalDictionary where DictionaryName = %Q;", kDictionaryName)));
}

// The web-console users: the administrator, then nUsers users of types 1
// to 4 (none when 0). The store's list replaces every user.
inline bool StoreWebUsers(int nUsers) {
  std::vector<WEBCON_USER_INFO> vtUsers = {WebUser("Root", 0, 0)};
  for (int i = 1; i <= nUsers; ++i)
    vtUsers.push_back(WebUser("Operator " + std::to_string(i), static_cast<BYTE>(1 + i % 4), i));
  DWORD dwError = 0;
  if (DBSetACAdminSetting(6, nullptr, &vtUsers, 0, &dwError)) return true;
  std::fprintf(stderr, "DBSetACAdminSetting failed (%lu)\n", static_cast<unsigned long>(dwError));
  return false;
}

// MySQL at an address where nothing listens: the exports go on without the
// update managers, and the private server is first reached, and filled from
// "rizuvu.db", once the server is the importing one.
inline bool UnreachableMySql() {
  MySqlServer server;
  server.host = "127.0.0.1";
  server.port = 1;
  server.user = server.password = server.database = "orv";
  return StoreMySqlSettings(server);
}

// The whole exporting server but the users; "rizuvu.db" made by the
// library already. Statements that fail throw.
inline void MakeExportingServer(const std::string& strLive) {
  MakePolicyTables(strLive);
  SqliteFile db(strLive);
  AddPolicies(db);
  InsertSettingsRows(db, 1, 9);
  db.Run(Sql("insert into groups values (10, 0, 3, %s, 'g-10');", WideLiteral("Sales").c_str()));
  AddFirewallRules(db);
  AddAllowedApps(db);
}

}  // namespace orvbench

#endif  // ORV_BENCH_EXPORTING_SERVER_H
