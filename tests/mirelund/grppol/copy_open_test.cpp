// CopySettingsFromPolicyByID on the policy database of a private server
// installation: it opens "rizuvu.db" itself.
#include <gtest/gtest.h>
#include <platform/win32.h>

#include <string>

#include "installation_env.h"
#include "internal/internal.h"
#include "grppol/copy.h"
#include "grppol/schema.h"

namespace {

using mirelund_test::ServerEnvironment;

// The fixture starts each test with a fresh config folder. It opens rizuvu.db there, which creates
// `policy` with policies 0 and 1. It adds the two firewall tables, an empty policy 5, and one
// settings and one exception row for policy 1.
class CopyOnServerDb : public ::testing::Test {
 protected:
  // Clearing first means each test's database file is created new.
  void SetUp() override {
    ServerEnvironment::ClearConfig();
    DWORD dwError = 0;
    // The opening creates `policy` with the default policies 0 and 1.
    ASSERT_TRUE(OpenDatabase(&m_db, DB_TYPE_RIZUVU, &dwError)) << dwError;
    ASSERT_TRUE(CreatePolicySettingTable(&m_db, POLSETT_TABLE_ID_FIREWALL_SETTINGS, &dwError));
    ASSERT_TRUE(CreatePolicySettingTable(&m_db, POLSETT_TABLE_ID_FIREWALL_EXCEPTION, &dwError));
    // Policy 1's rows carry FirewallLevel 2 and PortStart 80. The copy tests look for those values
    // under policy 5.
    m_db.runStatement(
        "insert into policy (PolicyId, ExFlags, PolicyName, GUID, RpPolicyInfo, CpPolicyInfo) "
        "values (5, 0, 'new', 'g', 'x', 'x');"
        "insert into FirewallSettings values (1, 1, 2, 1, 0, 1);"
        "insert into FirewallException (fw_guid, ExceptionName, PolicyId, ExceptionStatus, "
        "Protocol, Direction, Action, IPAddressType, IPAddressStart, PortType, PortStart, PortEnd,"
        " DefaultException, RemoteIPAddressType, RemoteIPAddressStart, RemotePortType, "
        "RemotePortStart, RemotePortEnd, ApplicationType) values ('fw', 'e', 1, 1, 6, 1, 1, 0, "
        "'any', 0, 80, 80, 0, 0, 'any', 0, 0, 0, 0);");
  }
  void TearDown() override {
    CloseDatabase(&m_db);
    ServerEnvironment::ClearConfig();
  }
  int Count(const std::string& strSql) { return m_db.runScalar(strSql.c_str()); }

  CppSQLite3DB m_db;
};

TEST_F(CopyOnServerDb, CopiesIntoTheNewPolicy) {
  DWORD dwError = 77;
  // Copying 1 into 5 opens rizuvu.db from the installation path, not through m_db.
  ASSERT_TRUE(CopySettingsFromPolicyByID(5, 1, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count("select count(*) from FirewallSettings where PolicyId=5 and FirewallLevel=2;"),
            1);
  EXPECT_EQ(Count("select count(*) from FirewallException where PolicyId=5 and PortStart=80;"), 1);
}

// Copying onto policy 1, which already has settings, fails with 9. Both tables keep their single
// row.
TEST_F(CopyOnServerDb, ExistingSettingsFailWithNineAndAddNothing) {
  DWORD dwError = 0;
  EXPECT_FALSE(CopySettingsFromPolicyByID(1, 1, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(Count("select count(*) from FirewallSettings;"), 1);
  EXPECT_EQ(Count("select count(*) from FirewallException;"), 1);
}

// The copy keeps its connection between calls; once the file at the path
// is another one, it writes to that one, never to the file it had open.
TEST_F(CopyOnServerDb, ReplacedFileIsOpenedAgain) {
  // After the rename and the rebuild, policy 5 in the new file has no settings, so this second
  // copy can succeed there. Had it written to the renamed file, which already holds policy 5's
  // settings, it would fail with 9.
  DWORD dwError = 77;
  ASSERT_TRUE(CopySettingsFromPolicyByID(5, 1, &dwError));
  const mirelund_test::fs::path file = ServerEnvironment::Config() / "rizuvu.db";
  mirelund_test::fs::rename(file, ServerEnvironment::Config() / "rizuvu.old");
  // Calling TearDown and SetUp directly builds a new database at the same path while the old file
  // sits under another name.
  TearDown();
  SetUp();
  ASSERT_TRUE(CopySettingsFromPolicyByID(5, 1, &dwError)) << dwError;
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count("select count(*) from FirewallSettings where PolicyId=5;"), 1);
  mirelund_test::fs::remove(ServerEnvironment::Config() / "rizuvu.old");
}

TEST_F(CopyOnServerDb, UnopenableDatabaseGivesTheOpenError) {
  // The file's place is taken by a folder, so SQLite cannot open it.
  CloseDatabase(&m_db);
  ServerEnvironment::ClearConfig();
  // A folder now sits in the file's place, so the copy's open fails with 3.
  mirelund_test::fs::create_directory(ServerEnvironment::Config() / "rizuvu.db");
  DWORD dwError = 0;
  EXPECT_FALSE(CopySettingsFromPolicyByID(5, 1, &dwError));
  EXPECT_EQ(dwError, 3u);
  mirelund_test::fs::remove(ServerEnvironment::Config() / "rizuvu.db");
  // With a null code pointer the call still returns false.
  EXPECT_FALSE(CopySettingsFromPolicyByID(5, 1, nullptr));
}

}  // namespace

// This binary has its own main, so it registers the ServerEnvironment itself before running the
// tests.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ServerEnvironment());
  return RUN_ALL_TESTS();
}
