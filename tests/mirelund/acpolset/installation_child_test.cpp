// The exports in installations of their own, each run in a child process
// of this program (the configuration library keeps the first root folder
// it reads): a folder whose name holds an apostrophe, and one too long for
// the live databases' paths.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <pellicor/pellicor.h>

#include "acadmnst/tables.h"
#include "acadmnst/acadmnst.h"
#include "acpolset/acpolset.h"
#include "catalogue_test_util.h"
#include "export_test_util.h"
#include "grppol/schema.h"
#include "installation_env.h"
#include "internal/internal.h"

namespace {

namespace fs = std::filesystem;
using mirelund_test::ServerEnvironment;

// Runs the child tests of the filter with root as the server's root folder;
// the child's exit code. The child runs the cases of its filter whichever
// shard of the program's cases the parent runs (GTEST_TOTAL_SHARDS).
int RunChild(const fs::path& root, const std::string& strFilter) {
  ServerEnvironment::MakeRoot(root);
  fs::create_directories(root / "temp");
  if (!ServerEnvironment::UseRoot(root)) return -1;
  const std::string strCommand = "env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX ORV_TEST_CHILD_PROCESS=1 '" +
                                 fs::read_symlink("/proc/self/exe").string() +
                                 "' --gtest_filter=" + strFilter + " > /dev/null 2>&1";
  const int nResult = std::system(strCommand.c_str());
  ServerEnvironment::UseRoot(ServerEnvironment::Root());
  return nResult;
}

// The child's server: policies 0 to 9 with every settings table, the DLP
// on-demand tables, a web-console user.
void MakeServer(const fs::path& config) {
  DWORD dwError = 0;
  ASSERT_TRUE(OpenDatabase(&dwError)) << dwError;
  for (int n = 2; n <= 9; ++n) export_test::InsertIndexedRow(g_RizUvuDB, "policy", n);
  export_test::SeedPolicyTables(g_RizUvuDB);
  // The seeded rules' names are no stored names; the export reads them.
  g_RizUvuDB.runStatement(
      "delete from FirewallICMP; delete from FirewallException; delete from FirewallDefaultICMP; "
      "delete from FirewallDefaultException;");
  for (DWORD dwId = POLSETT_TABLE_ID_DLP_OD_SETTINGS;
       dwId <= POLSETT_TABLE_ID_DLP_OD_CDATA_COUNTRY_SETTINGS; ++dwId)
    ASSERT_TRUE(CreatePolicySettingTable(&g_RizUvuDB, dwId, &dwError));
  CppSQLite3DB admin;
  admin.open((config / "hestoril.db").c_str());
  ASSERT_TRUE(CreateAdminSettTable(&admin, TABLE_ID_WEBCON_USERS, &dwError));
  admin.runStatement(("insert into WebConUsers values (" +
                      export_test::Quoted(catalogue_test::Encoded(u"Operator")) +
                      ", 'g-1', 'x', 2, 1, 0, '', '', 0, 0, 0, 0);")
                         .c_str());
}

TEST(AcpolsetChild, EveryExportWorksBesideAnApostrophe) {
  if (!ServerEnvironment::IsChild()) GTEST_SKIP() << "started by the parent only";
  WCHAR wszConfig[MAX_PATH] = {};
  ASSERT_TRUE(GetAdmnConConfigDir(wszConfig, sizeof(wszConfig)));
  const fs::path config = catalogue_test::NativePath(wszConfig);
  ASSERT_NE(config.string().find('\''), std::string::npos);
  MakeServer(config);
  const std::vector<WORD> vtPolicies = {1, 2};
  std::vector<FIREWALL_EXCEPTION> vtExceptions(1);
  vtExceptions[0].ExceptionName[0] = u'x';
  WCHAR wszPath[MAX_PATH] = {};
  DWORD dwError = 99;
  EXPECT_TRUE(DBExportPoliciesEx(&vtPolicies, wszPath, MAX_PATH, &dwError)) << dwError;
  EXPECT_TRUE(DBExportPolicies(&vtPolicies, wszPath, MAX_PATH, &dwError)) << dwError;
  EXPECT_TRUE(DBExportGroupsAndPolicies(wszPath, MAX_PATH, 1, &dwError, 1)) << dwError;
  EXPECT_TRUE(DBExportFirewallExceptions(2, &vtExceptions, wszPath, MAX_PATH, &dwError)) << dwError;
  EXPECT_TRUE(DBExportDLPOnDemandSettings(wszPath, MAX_PATH, &dwError)) << dwError;
  EXPECT_TRUE(DBExportDLPScheduleSettings(2, wszPath, MAX_PATH, &dwError)) << dwError;
  ASSERT_TRUE(DBExportWebConUser(wszPath, MAX_PATH, &dwError)) << dwError;
  EXPECT_NE(catalogue_test::NativePath(wszPath).string().find('\''), std::string::npos);
  EXPECT_TRUE(DBImportWebConUser(wszPath, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
}

TEST(AcpolsetChild, TooLongAFolderGivesThree) {
  if (!ServerEnvironment::IsChild()) GTEST_SKIP() << "started by the parent only";
  const std::vector<WORD> vtPolicies = {1};
  WCHAR wszPath[MAX_PATH] = {};
  DWORD dwError = 99;
  EXPECT_FALSE(DBExportWebConUser(wszPath, MAX_PATH, &dwError));
  EXPECT_EQ(dwError, 3u);
  dwError = 99;
  EXPECT_FALSE(DBExportPoliciesEx(&vtPolicies, wszPath, MAX_PATH, &dwError));
  EXPECT_EQ(dwError, 3u);
}

TEST(AcpolsetInstallation, ApostropheInTheServersFolder) {
  const fs::path root = ServerEnvironment::Base() / "o'brien's server";
  EXPECT_EQ(RunChild(root, "AcpolsetChild.EveryExportWorksBesideAnApostrophe"), 0);
}

TEST(AcpolsetInstallation, ConfigurationFolderTooLong) {
  // The folder itself fits its buffer; a database's path in it does not.
  const size_t nBase = ServerEnvironment::Base().string().size();
  const size_t nConfigChars = 255;  // with "/config/"
  const fs::path root = ServerEnvironment::Base() / std::string(nConfigChars - nBase - 9, 'r');
  ASSERT_EQ((root / "config/").string().size(), nConfigChars);
  EXPECT_EQ(RunChild(root, "AcpolsetChild.TooLongAFolderGivesThree"), 0);
}

}  // namespace
