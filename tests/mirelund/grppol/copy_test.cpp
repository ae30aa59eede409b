// Whole-policy copy and delete over a database that holds every table of
// the id space, a row in every shared catalogue and policies filled with
// rows in every per-policy table.
#include "grppol/copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "policy_db_fixture.h"
#include "grppol/schema.h"

namespace polschema_test {
namespace {

// Per-policy tables a new policy does not take from its reference.
const std::set<std::string> kNotCopied = {"DcAuthWiFiInfo", "DlpAppWhiteListSettings",
                                          "DlpDomainWhiteListSettings",
                                          "DlpNetShareWhiteListSettings"};

// The fixture fills policy 2 as the copy's reference and policy 3 as a bystander that must stay
// unchanged.
class PolicyCopy : public PolicyDbTest {
 protected:
  void SetUp() override {
    PolicyDbTest::SetUp();
    FillPolicy(2, 2);  // the reference
    FillPolicy(3, 3);  // a bystander
  }
};

// All 60 per-policy tables hold rows for policy 2 before the copy. Copying into 5 must reproduce
// those rows in every table except kNotCopied. Restricted sites get new keys and no addresses, and
// nothing outside policy 5's new rows changes.
TEST_F(PolicyCopy, NewPolicyGetsTheReferenceRowsRowForRow) {
  std::vector<std::string> tables = PolicyTables();
  ASSERT_EQ(tables.size(), 60u);  // and WebSecURLIP, which hangs on WebSecRestrictedSites
  for (const std::string& t : tables) ASSERT_FALSE(PolicyRows(t, 2).empty()) << t;
  ASSERT_EQ(CountAddressesOf(2), 4);
  Snapshot before = TakeSnapshot();

  DWORD dwError = 77;
  ASSERT_TRUE(CopySettingsFromPolicyOnDB(&m_db, 5, 2, &dwError));
  EXPECT_EQ(dwError, 0u);

  for (const std::string& t : tables) {
    SCOPED_TRACE(t);
    if (kNotCopied.count(t) != 0) {
      EXPECT_TRUE(PolicyRows(t, 5).empty());
    } else {
      EXPECT_EQ(PolicyRows(t, 5), PolicyRows(t, 2));
    }
  }
  // The copied restricted sites got keys of their own and no addresses.
  std::vector<std::string> oldIds = RestrictedSiteIds(2);
  std::vector<std::string> newIds = RestrictedSiteIds(5);
  ASSERT_EQ(newIds.size(), 2u);
  for (const std::string& id : newIds) {
    EXPECT_EQ(std::count(oldIds.begin(), oldIds.end(), id), 0) << id;
  }
  EXPECT_EQ(CountAddressesOf(5), 0);

  // Everything else is as it was: the reference, the bystander, the
  // catalogues and the policy rows.
  Snapshot after = TakeSnapshot();
  // For each table, every row from before must still be present. The number of new rows must equal
  // policy 2's row count for copied per-policy tables and be 0 elsewhere. For example, a copied
  // table with 2 rows for policy 2 ends with 2 more.
  for (auto& [table, rows] : before) {
    if (table == "WebSecURLIP") {
      EXPECT_EQ(after[table], rows);
      continue;
    }
    Rows kept;
    for (const Row& r : after[table]) {
      if (std::find(rows.begin(), rows.end(), r) != rows.end()) kept.push_back(r);
    }
    EXPECT_EQ(kept, rows) << table;
    size_t added = after[table].size() - rows.size();
    size_t expected = 0;
    if (std::count(tables.begin(), tables.end(), table) != 0 && kNotCopied.count(table) == 0) {
      expected = PolicyRows(table, 2).size();
    }
    EXPECT_EQ(added, expected) << table;
  }
}

// Changed reference values in the quoted FirewallICMP columns and in pm_settings must reach policy
// 6 unchanged. Both of policy 2's FirewallICMP rows are copied.
TEST_F(PolicyCopy, FirewallIcmpAndPatchSettingsKeepTheReferenceValues) {
  m_db.runStatement(
      "update FirewallICMP set \"0\"=41, \"40\"=42 where PolicyId=2;"
      "update pm_settings set enable_pms=1 where PolicyId=2;");
  DWORD dwError = 0;
  ASSERT_TRUE(CopySettingsFromPolicyOnDB(&m_db, 6, 2, &dwError));
  EXPECT_EQ(Select("select \"0\", \"40\" from FirewallICMP where PolicyId=6;"),
            (Rows{{"41", "42"}, {"41", "42"}}));
  EXPECT_EQ(Select("select enable_pms from pm_settings where PolicyId=6;"), (Rows{{"1"}}));
}

// A copy onto an id that already has settings fails on the first main row
// it cannot add and leaves no row of the copy behind, however far it got.
TEST_F(PolicyCopy, CopyOntoAnIdWithSettingsLeavesNothing) {
  // Each case copies into an id that already has settings, starting from a later table as the
  // cases go on. The call must fail with 9 and leave the database as before. BEGIN IMMEDIATE would
  // throw if the copy had left a transaction open.
  struct {
    const char* pszCase;
    int nNewId;
    const char* pszPrepare;
  } cases[] = {
      {"the reference itself", 2, ""},
      {"a policy with every setting", 3, ""},
      {"a policy whose last copied table has a row", 7,
       "insert into schedule_pm_Settings select 7,scan,frequency,weekday,date,start_hrs,"
       "start_min,offline_notification,install_patches,severity,auto_restart,ScanPriority,"
       "SkipOption,ValidityMins,SystemTime from schedule_pm_Settings where PolicyId=3;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCase);
    m_db.runStatement(c.pszPrepare);
    Snapshot before = TakeSnapshot();
    DWORD dwError = 0;
    EXPECT_FALSE(CopySettingsFromPolicyOnDB(&m_db, c.nNewId, 2, &dwError));
    EXPECT_EQ(dwError, 9u);
    EXPECT_EQ(TakeSnapshot(), before);
    // The failed copy left no transaction open.
    EXPECT_NO_THROW(m_db.runStatement("BEGIN IMMEDIATE TRANSACTION; ROLLBACK;"));
  }
}

// Policy 42 has no row in `policy`, so the copy fails with 9 and adds nothing.
TEST_F(PolicyCopy, NewIdWithoutPolicyRowFailsWithNine) {
  Snapshot before = TakeSnapshot();
  DWORD dwError = 0;
  EXPECT_FALSE(CopySettingsFromPolicyOnDB(&m_db, 42, 2, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(TakeSnapshot(), before);
}

// A null database gives 1. A null code pointer makes the call return false.
TEST_F(PolicyCopy, UnusableArguments) {
  DWORD dwError = 0;
  EXPECT_FALSE(CopySettingsFromPolicyOnDB(nullptr, 5, 2, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(CopySettingsFromPolicyOnDB(&m_db, 5, 2, nullptr));
}

// The fixture fills policies 5 to 8, so deleting 5 and 7 leaves two filled policies as witnesses.
class PolicyDelete : public PolicyDbTest {
 protected:
  void SetUp() override {
    PolicyDbTest::SetUp();
    for (int id : {5, 6, 7, 8}) FillPolicy(id, id);
  }
};

// Deleting 5 and 7 inside the caller's transaction removes their rows from every per-policy table
// and their WebSecURLIP addresses. Policies 6 and 8, the catalogues and the `policy` rows
// themselves are untouched, so both policy rows still count 2.
TEST_F(PolicyDelete, RemovesEveryRowOfTheGivenPoliciesAndSparesTheOthers) {
  std::vector<std::string> tables = PolicyTables();
  Snapshot kept;
  for (const std::string& t : tables) {
    kept[t] = Select("select * from " + t + " where PolicyId not in (5,7);");
  }
  Rows keptAddresses = Select(
      "select * from WebSecURLIP where URLID in (select URLID from WebSecRestrictedSites where "
      "PolicyId not in (5,7));");
  Snapshot catalogues = TakeSnapshot();
  for (const std::string& t : tables) catalogues.erase(t);
  catalogues.erase("WebSecURLIP");

  m_db.runStatement("BEGIN IMMEDIATE TRANSACTION;");
  DWORD dwError = 77;
  ASSERT_TRUE(DeletePolicySettings(&m_db, {5, 7}, &dwError));
  EXPECT_EQ(dwError, 0u);
  m_db.runStatement("COMMIT TRANSACTION;");

  for (const std::string& t : tables) {
    EXPECT_EQ(Select("select * from " + t + ";"), kept[t]) << t;
  }
  EXPECT_EQ(Select("select * from WebSecURLIP;"), keptAddresses);
  Snapshot after = TakeSnapshot();
  for (auto& [table, rows] : catalogues) EXPECT_EQ(after[table], rows) << table;
  EXPECT_EQ(Select("select count(*) from policy where PolicyId in (5,7);"), (Rows{{"2"}}));
}

// The trigger makes deleting from DcSettings abort, so the call fails with 8. The caller's
// ROLLBACK restores every row removed before that point.
TEST_F(PolicyDelete, FailedStatementGivesEightAndTheCallerRollsBack) {
  m_db.runStatement(
      "create trigger keep_dc before delete on DcSettings begin select raise(abort, 'kept'); end;");
  Snapshot before = TakeSnapshot();
  m_db.runStatement("BEGIN IMMEDIATE TRANSACTION;");
  DWORD dwError = 0;
  EXPECT_FALSE(DeletePolicySettings(&m_db, {5}, &dwError));
  EXPECT_EQ(dwError, 8u);
  m_db.runStatement("ROLLBACK;");
  EXPECT_EQ(TakeSnapshot(), before);
}

// An empty id list or a null database gives 1. A null code pointer returns false, and nothing is
// deleted.
TEST_F(PolicyDelete, EmptyListOrNoDatabaseIsRefused) {
  Snapshot before = TakeSnapshot();
  DWORD dwError = 0;
  EXPECT_FALSE(DeletePolicySettings(&m_db, {}, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DeletePolicySettings(nullptr, {5}, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DeletePolicySettings(&m_db, {5}, nullptr));
  EXPECT_EQ(TakeSnapshot(), before);
}

// A database in which most settings tables were never created, and one in
// which they exist but are empty: both walks pass over those tables.
class SparsePolicyDb : public TempDbTest {
 protected:
  // Only `policy` and two settings tables exist. ExternalDriveSettings has one row for policy 1,
  // and DcSettings stays empty.
  void SetUp() override {
    TempDbTest::SetUp();
    m_db.runStatement(
        "create table policy (PolicyId integer PRIMARY KEY NOT NULL, PolicyName blob);"
        "insert into policy values (1, 'a'); insert into policy values (2, 'b');");
    DWORD dwError = 0;
    ASSERT_TRUE(
        CreatePolicySettingTable(&m_db, POLSETT_TABLE_ID_EXTERNAL_DRIVE_SETTINGS, &dwError));
    ASSERT_TRUE(CreatePolicySettingTable(&m_db, POLSETT_TABLE_ID_DC_SETTINGS, &dwError));
    m_db.runStatement("insert into ExternalDriveSettings values (1, 1, 0, 1);");
  }
};

// Copying 1 into 2 adds only the ExternalDriveSettings row for 2. Deleting 1 removes only policy
// 1's row, and no missing or empty table raises an error.
TEST_F(SparsePolicyDb, CopyAndDeletePassOverMissingAndEmptyTables) {
  DWORD dwError = 77;
  ASSERT_TRUE(CopySettingsFromPolicyOnDB(&m_db, 2, 1, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Select("select * from ExternalDriveSettings;"),
            (Rows{{"1", "1", "0", "1"}, {"2", "1", "0", "1"}}));

  dwError = 77;
  ASSERT_TRUE(DeletePolicySettings(&m_db, {1}, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Select("select * from ExternalDriveSettings;"), (Rows{{"2", "1", "0", "1"}}));
}

}  // namespace
}  // namespace polschema_test
