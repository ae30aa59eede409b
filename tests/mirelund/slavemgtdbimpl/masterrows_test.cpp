// The master's own consolidation rows: the summary row inserted once and
// then updated in the groups that changed, the OS, update-age and item rows
// replaced on every run, and the master's id taken whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slavemgt_fixture.h"
#include "slavemgtdbimpl/slavemgtdbimpl.h"

namespace slavemgt_test {
namespace {

using Rows = std::vector<std::string>;

// Written into the master's registry row and passed to every run; the run finds the master by it.
const char kGuid[] = "{MASTER-GUID}";
// Every expected master row below begins with this id.
constexpr uint64_t kMasterId = 7;

// A Windows, a Linux and a Mac endpoint, one of each installation state.
const Endpoint kEndpoints[] = {
    {"w1", kOnline, 1, kAllModules & ~1, 0, 10, 1},
    {"w2", kRoaming, 0, kAllModules, 0, 11, 30},
    {"l1", 0, 1, kAllModules, 1, 20, 100},
    {"m1", kOnline, 2, kAllModules, 2, 31, 800},
};

class MasterRowsTest : public ConsolidationTest {
 protected:
  void SetUp() override {
    ConsolidationTest::SetUp();
    // A fixed clock keeps the endpoints' update ages, and so the day buckets, the same on every
    // run.
    SetClock("2024-06-15 12:00:00");
    for (const Endpoint& e : kEndpoints) AddEndpoint(e);
  }

  void AddMaster(uint64_t id) {
    // The registry row is added first, then its prod_guid is set to kGuid so the run can find it.
    AddServer(id, SLAVE_SRVTYPE_MASTER, 0, "master");
    db_.exec("update orv_slave_mgt set prod_guid = '" + std::string(kGuid) +
             "' where slave_id = " + std::to_string(id));
  }

  // An item of a kind whose rows are the SELECT's.
  void AddItem(DWORD dwKind, const std::string& select) {
    // The result is kept in tables_ and the item's record set is left null. Run fills the
    // addresses in once every push_back is done, because a push_back may move the tables.
    tables_.push_back(handle_.runQuery(select.c_str()));
    items_.push_back(SLAVE_DASH_ITEM{dwKind, 0, 0, nullptr, 0});
  }

  bool Run(DWORD* pdwError, DWORD dwAffected = 3) {
    // The record sets live in tables_; their addresses are fixed by now.
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].pRecordSet == nullptr && i < tables_.size())
        items_[i].pRecordSet = &tables_[i];
    // dwAffected is written to the vulnerability count row's affected column, as 3 in the item
    // rows test.
    return DBUpdateMasterStatusToSlaveTable(kGuid, &items_, dwAffected, pdwError);
  }

  void RunOk() {
    // The preset 77 must be replaced by 0 on success.
    DWORD dwError = 77;
    ASSERT_TRUE(Run(&dwError));
    EXPECT_EQ(dwError, 0u);
  }

  // Stores the digests of the blocks as they are now, as the server's
  // process does after a delivered run.
  void StoreDigests() {
    SLAVE_STATUS_DATA* pStatus = nullptr;
    SLAVE_SECURITY_DATA* pSecurity = nullptr;
    SLAVE_ASSET_DATA* pAsset = nullptr;
    DWORD dwError = 77;
    ASSERT_TRUE(DBGetSlaveChangedData(&pStatus, &pSecurity, &pAsset, &dwError));
    // From here on a run sees every block as unchanged until the endpoint data moves.
    EXPECT_TRUE(DBWriteSlaveMd5Info(pStatus, pSecurity, pAsset, &dwError));
    DBFreeSlaveChangedData(pStatus, pSecurity, pAsset);
  }

  // Counts the logged calls of one procedure over all slave ids.
  long long Calls(const std::string& procedure) {
    return Number("select count(*) from consolidation_call_log where proc_name = '" + procedure +
                  "'");
  }

  // Owns the record sets the items point into. AddItem must not follow a Run, or the stored
  // addresses may go stale.
  std::vector<CppMySqlTable> tables_;
  std::vector<SLAVE_DASH_ITEM> items_;
};

// Every count column in one fixed order, so each (slave_id, srvtype) row compares as one joined
// string.
const char kSummaryColumns[] =
    "select slave_id, srvtype, prot_deployed, prot_unprotected, prot_deploy_failed, conn_online, "
    "conn_offline, conn_roaming, conn_disconnected, upd_uptodate, upd_noupdday1, upd_noupdday3, "
    "upd_noupdday7, upd_noupdday15, upd_noupdday30, sec_vp_off, sec_bp_off, sec_pp_off, "
    "platform_win, platform_mac, platform_linux from orv_slave_status_cnt order by slave_id, "
    "srvtype";

TEST_F(MasterRowsTest, FirstRunInsertsTheWholeSummaryRowAndEveryPlatformsOsRows) {
  AddMaster(kMasterId);
  // The unprotected count comes from these two stored rows, not from endpoints without a
  // deployment.
  db_.exec("insert into unprotected_endpoints (comp_name, domain_name, os_name) values "
           "('u1', 'corp', 'Windows'), ('u2', 'corp', 'Linux')");
  RunOk();
  // deployed w1 l1; unprotected: the two stored endpoints, not w2; failed
  // m1; online w1 m1; offline l1; roaming w2; ages of the deployed: w1
  // (1 h) l1 (100 h); vp off w1; two on Windows.
  EXPECT_EQ(RowsOf(kSummaryColumns),
            Rows{"7|1|2|2|1|2|1|1|0|1|0|1|0|0|0|1|0|0|2|1|1"});
  // One OS row per (platform, OsID): OsIDs 10 and 11 under platform 0, 20 under 1, and 31 under 2.
  EXPECT_EQ(RowsOf("select platform_id, os_id, oscount, srvtype from orv_slave_os_stats "
                 "where slave_id = 7 order by platform_id, os_id"),
            (Rows{"0|10|1|1", "0|11|1|1", "1|20|1|1", "2|31|1|1"}));
  // 31 age rows are written for the master even though most hold cnt 0.
  EXPECT_EQ(Number("select count(*) from orv_slave_update_cnt where slave_id = 7 and srvtype = 1"),
            31);
  // Ages in days: w1 0, w2 1, l1 4, m1 33 (counted in day 30).
  EXPECT_EQ(RowsOf("select upd_older_than, cnt from orv_slave_update_cnt where cnt != 0 "
                 "order by upd_older_than"),
            (Rows{"0|1", "1|1", "4|1", "30|1"}));
  // The unprotected procedure is called once with the master's id, and nothing else is logged.
  EXPECT_EQ(RowsOf("select proc_name, slave_id from consolidation_call_log"),
            Rows{"pr_insert_unprot_client_master_data_for_consolidate|7"});
}

TEST_F(MasterRowsTest, UnchangedRunLeavesTheSummaryGroupsButRewritesEverythingElse) {
  AddMaster(kMasterId);
  // With a vulnerability item, both runs take the item path and its procedure.
  AddItem(SLAVE_DASH_KIND_VULNERABILITY, "select 1718409600, 'sod', 3, 4");
  RunOk();
  StoreDigests();
  // Hand edits: a count of every group and the counts written every run.
  db_.exec("update orv_slave_status_cnt set prot_deployed = 900, sec_vp_off = 901, "
           "platform_win = 902, conn_roaming = 903, conn_disconnected = 904");
  // These tables are emptied to show the second run writes them again.
  db_.exec("delete from orv_slave_os_stats; delete from orv_slave_update_cnt");
  RunOk();
  // Unchanged groups keep the hand edits 900, 901 and 902. Roaming and disconnected, which are
  // outside the status digest, are rewritten to 1 (w2) and 0.
  EXPECT_EQ(RowsOf("select prot_deployed, sec_vp_off, platform_win, conn_roaming, "
                   "conn_disconnected from orv_slave_status_cnt"),
            Rows{"900|901|902|1|0"});
  EXPECT_EQ(Number("select count(*) from orv_slave_os_stats where slave_id = 7"), 4);
  EXPECT_EQ(Number("select count(*) from orv_slave_update_cnt where slave_id = 7"), 31);
  // The procedures and item rows come on every run: two runs make two calls each.
  EXPECT_EQ(Calls("pr_insert_unprot_client_master_data_for_consolidate"), 2);
  EXPECT_EQ(Calls("pr_update_slave_dash_vulscan_data"), 2);
  // Still one details row, so the run replaces its rows instead of adding to them.
  EXPECT_EQ(Number("select count(*) from orv_slave_dash_vulscan_details"), 1);
}

TEST_F(MasterRowsTest, UnprotectedCountFollowsEveryRunAndAFailedCountKeepsTheStoredOne) {
  AddMaster(kMasterId);
  RunOk();
  StoreDigests();
  // No unprotected rows stored yet.
  EXPECT_EQ(Number("select prot_unprotected from orv_slave_status_cnt"), 0);
  db_.exec("insert into unprotected_endpoints (comp_name, domain_name) values ('u1', 'corp')");
  RunOk();  // no block changed
  // The count follows the table even though no block changed.
  EXPECT_EQ(Number("select prot_unprotected from orv_slave_status_cnt"), 1);
  // Next, the count's source is dropped while a status change forces the status group to be
  // rewritten. The failed count must keep the stored 42, and the run still succeeds.
  db_.exec("update orv_slave_status_cnt set prot_unprotected = 42");
  db_.exec("drop table unprotected_endpoints");
  db_.exec("update clientav set InstallationStatus = 0 where guid = 'l1'");  // status changes
  RunOk();
  // prot_deployed falls from 2 to 1 because l1 is no longer deployed.
  EXPECT_EQ(RowsOf("select prot_deployed, prot_unprotected from orv_slave_status_cnt"),
            Rows{"1|42"});
}

TEST_F(MasterRowsTest, ChangedGroupIsRewrittenAlone) {
  AddMaster(kMasterId);
  RunOk();
  StoreDigests();
  // One status column and one security column are hand-edited. Only security changes next, so 900
  // stays while sec_vp_off is recounted.
  db_.exec("update orv_slave_status_cnt set prot_deployed = 900, sec_vp_off = 901");
  db_.exec("update clientav set ModuleStatus = 0 where guid = 'l1'");  // security changes
  RunOk();
  // With l1's modules all off, vp off counts w1 and l1 (2), and bp and pp off count l1 alone.
  EXPECT_EQ(RowsOf("select prot_deployed, sec_vp_off, sec_bp_off, sec_pp_off "
                 "from orv_slave_status_cnt"),
            Rows{"900|2|1|1"});
}

TEST_F(MasterRowsTest, MasterWithoutRegistryRowGives11AndWritesNothing) {
  // An item is given, so a run that went past the master lookup would leave patch rows.
  AddItem(SLAVE_DASH_KIND_PATCH, "select 1 as severity_id, 5 as missing_cnt");
  DWORD dwError = 77;
  EXPECT_FALSE(Run(&dwError));
  EXPECT_EQ(dwError, 11u);
  // No table gets a row, the digest store included.
  for (const char* table : {"orv_slave_status_cnt", "orv_slave_os_stats", "orv_slave_update_cnt",
                            "orv_slave_dash_patch_cnt", "consolidation_call_log", "slavedatamd5"})
    EXPECT_EQ(Number(std::string("select count(*) from ") + table), 0) << table;
}

TEST_F(MasterRowsTest, ItemRowsLandInTheirTablesByColumnNumber) {
  AddMaster(kMasterId);
  // The second name holds quotes and a backslash, which must come back as given.
  AddItem(SLAVE_DASH_KIND_WEB_SECURITY,
          "select 1718409600, 'day', 'Gambling', 12, 40 union all "
          "select 1718323200, 'day', 'O''Brien''s \\ list', 3, 41");
  AddItem(SLAVE_DASH_KIND_DLP, "select 1718409600, 'day', 5, 9");
  // One day and sod, each severity once, and severities the table lacks.
  AddItem(SLAVE_DASH_KIND_VULNERABILITY,
          "select 1718409600, 'am', 1, 10 union all select 1718409600, 'am', 2, 20 union all "
          "select 1718409600, 'am', 3, 30 union all select 1718409600, 'am', 0, 99 union all "
          "select 1718409600, 'am', 4, 98");
  AddItem(SLAVE_DASH_KIND_PATCH,
          "select 1 as severity_id, 5 as missing_cnt union all select 1, 6 union all "
          "select 3, 2 union all select 5, 70 union all select 4, 8 union all select 0, 1");
  AddItem(12345, "select 1");  // unknown kinds are passed over
  RunOk();
  // Columns follow position in the SELECT: date, sod, name, count and id land in incident_date,
  // sod, cat_name, cnt and category_id.
  EXPECT_EQ(RowsOf("select slave_id, srvtype, incident_date, sod, category_id, cat_name, cnt "
                 "from orv_slave_web_sec_cnt order by cnt"),
            (Rows{"7|1|1718323200|day|41|O'Brien's \\ list|3",
                  "7|1|1718409600|day|40|Gambling|12"}));
  EXPECT_EQ(RowsOf("select slave_id, srvtype, incident_date, sod, category_id, cnt "
                 "from orv_slave_dlp_category_cnt"),
            Rows{"7|1|1718409600|day|5|9"});
  // Severities 3, 2 and 1 fill high, medium and low with 30, 20 and 10. Severities 0 and 4 are
  // dropped.
  EXPECT_EQ(RowsOf("select slave_id, srvtype, incident_date, sod, high, medium, low "
                 "from orv_slave_dash_vulscan_details"),
            Rows{"7|1|1718409600|am|30|20|10"});
  // The count row carries dwAffected 3 with zero totals. The last column is 1 when last_updated
  // equals the current date's timestamp.
  EXPECT_EQ(RowsOf("select slave_id, srvtype, affected, total, high, medium, low, "
                 "last_updated = unix_timestamp(GetCurrentDate()) from orv_slave_dash_vulscan_cnt"),
            Rows{"7|1|3|0|0|0|0|1"});
  // Patch severities map 0 to low, 1 to moderate, 2 to important, 3 to critical and 4 to
  // unspecified. For the repeated severity 1 the later count 6 is kept, not 11, and severity 5 is
  // dropped.
  EXPECT_EQ(RowsOf("select slave_id, unspecified, critical, important, moderate, low "
                 "from orv_slave_dash_patch_cnt"),
            Rows{"7|8|2|0|6|1"});
  // One vulnerability item gives one procedure call.
  EXPECT_EQ(Calls("pr_update_slave_dash_vulscan_data"), 1);
}

TEST_F(MasterRowsTest, KindWithoutRowsLeavesNoneOfThatKind) {
  AddMaster(kMasterId);
  AddServer(50, SLAVE_SRVTYPE_SLAVE, SLAVE_STATUS_APPROVED, "slave");
  // The master (7, srvtype 1) and a slave (50, srvtype 2) each get a row in every item table.
  const std::string slaveRows =
      "insert into orv_slave_web_sec_cnt (slave_id, srvtype, cnt) values (7, 1, 1), (50, 2, 1);"
      "insert into orv_slave_dlp_category_cnt (slave_id, srvtype, cnt) values "
      "(7, 1, 1), (50, 2, 1);"
      "insert into orv_slave_dash_vulscan_cnt (slave_id, srvtype) values (7, 1), (50, 2);"
      "insert into orv_slave_dash_vulscan_details (slave_id, srvtype) values (7, 1), (50, 2);"
      "insert into orv_slave_dash_patch_cnt (slave_id, srvtype) values (7, 1), (50, 2)";
  db_.exec(slaveRows);
  // Makes every SELECT return no rows.
  const std::string none = " from dual where 1 = 0";
  AddItem(SLAVE_DASH_KIND_WEB_SECURITY, "select 1, 'a', 'b', 2, 3" + none);
  AddItem(SLAVE_DASH_KIND_DLP, "select 1, 'a', 2, 3" + none);
  AddItem(SLAVE_DASH_KIND_VULNERABILITY, "select 1, 'a', 2, 3" + none);
  AddItem(SLAVE_DASH_KIND_PATCH, "select 1 as severity_id, 2 as missing_cnt" + none);
  RunOk();
  // A kind given with no rows still clears the master's earlier rows of that kind, while the
  // slave's rows stay.
  for (const char* table : {"orv_slave_web_sec_cnt", "orv_slave_dlp_category_cnt",
                            "orv_slave_dash_vulscan_cnt", "orv_slave_dash_vulscan_details",
                            "orv_slave_dash_patch_cnt"})
    EXPECT_EQ(RowsOf(std::string("select slave_id, srvtype from ") + table), Rows{"50|2"}) << table;
  // With no vulnerability rows the procedure is not called.
  EXPECT_EQ(Calls("pr_update_slave_dash_vulscan_data"), 0);
}

TEST_F(MasterRowsTest, FailedItemKindEndsIn9AfterTheOtherKindsAndTheProcedure) {
  AddMaster(kMasterId);
  AddItem(SLAVE_DASH_KIND_PATCH, "select 2 as severity_id, 4 as missing_cnt");
  items_.push_back(SLAVE_DASH_ITEM{SLAVE_DASH_KIND_WEB_SECURITY, 0, 0, nullptr, 0});
  AddItem(SLAVE_DASH_KIND_DLP, "select 1718409600, 'day', 5, 9");
  items_[2].pRecordSet = &tables_[1];  // the DLP rows, after the item without rows
  DWORD dwError = 77;
  // The run ends false with 9, yet the patch and DLP rows are written and the unprotected
  // procedure is called, so the other kinds go on after one fails.
  EXPECT_FALSE(Run(&dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(Number("select important from orv_slave_dash_patch_cnt"), 4);
  EXPECT_EQ(Number("select count(*) from orv_slave_dlp_category_cnt"), 1);
  EXPECT_EQ(Calls("pr_insert_unprot_client_master_data_for_consolidate"), 1);
}

TEST_F(MasterRowsTest, ExtraMasterSummaryRowsGoAndTheSlavesRowsStay) {
  AddMaster(kMasterId);
  AddServer(50, SLAVE_SRVTYPE_SLAVE, SLAVE_STATUS_APPROVED, "slave");
  // Three rows: 99 is a srvtype-1 row that is not the master's id, 7 holds an old 6, and 50 is the
  // slave's row.
  db_.exec("insert into orv_slave_status_cnt (slave_id, srvtype, prot_deployed) values "
           "(99, 1, 5), (7, 1, 6), (50, 2, 8)");
  RunOk();
  // The master row is recounted to 2, row 99 is removed, and the slave's srvtype-2 row keeps 8.
  EXPECT_EQ(RowsOf("select slave_id, srvtype, prot_deployed from orv_slave_status_cnt "
                 "order by slave_id"),
            (Rows{"7|1|2", "50|2|8"}));
}

TEST_F(MasterRowsTest, MasterIdAboveTwoTo32IsWrittenWhole) {
  // 2^32 + 7, whose low 32 bits are 7: the id of the srvtype-2 row inserted next, so a cut id
  // would land there.
  const uint64_t id = (uint64_t{1} << 32) + kMasterId;
  AddMaster(id);
  db_.exec("insert into orv_slave_status_cnt (slave_id, srvtype) values (7, 2)");
  AddItem(SLAVE_DASH_KIND_PATCH, "select 2 as severity_id, 4 as missing_cnt");
  RunOk();
  const std::string idText = std::to_string(id);
  // The srvtype-2 row with id 7 keeps prot_deployed 0.
  EXPECT_EQ(RowsOf("select slave_id, srvtype, prot_deployed from orv_slave_status_cnt "
                 "order by srvtype"),
            (Rows{idText + "|1|2", "7|2|0"}));
  for (const char* table : {"orv_slave_os_stats", "orv_slave_update_cnt",
                            "orv_slave_dash_patch_cnt", "consolidation_call_log"})
    EXPECT_EQ(RowsOf(std::string("select distinct slave_id from ") + table), Rows{idText})
        << table;
  // The second run finds the row by the whole id.
  RunOk();
  // Still one master row: a run that lost the high bits would not find it and would insert a
  // second.
  EXPECT_EQ(Number("select count(*) from orv_slave_status_cnt where srvtype = 1"), 1);
}

TEST_F(MasterRowsTest, MissingArgumentsGive1AndWriteNothing) {
  AddMaster(kMasterId);
  DWORD dwError = 77;
  EXPECT_FALSE(DBUpdateMasterStatusToSlaveTable(nullptr, &items_, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBUpdateMasterStatusToSlaveTable(kGuid, nullptr, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  // Without an error pointer the call also fails; none of the three calls wrote a summary row.
  EXPECT_FALSE(DBUpdateMasterStatusToSlaveTable(kGuid, &items_, 0, nullptr));
  EXPECT_EQ(Number("select count(*) from orv_slave_status_cnt"), 0);
}

}  // namespace
}  // namespace slavemgt_test
