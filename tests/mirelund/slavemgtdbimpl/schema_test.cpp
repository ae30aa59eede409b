// The MySQL stand-in of the consolidation: the column names the dashboard's
// unqualified joins rely on, the keys, the procedures and the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "slavemgt_fixture.h"

namespace slavemgt_test {
namespace {

// The eight tables that hold per-server consolidation rows. Each may share only slave_id and
// srvtype with orv_slave_mgt, so a join with the registry never finds another column name in both
// tables.
const char* const kConsolidationTables[] = {
    "orv_slave_status_cnt",       "orv_slave_os_stats",
    "orv_slave_update_cnt",       "orv_slave_web_sec_cnt",
    "orv_slave_dlp_category_cnt", "orv_slave_dash_vulscan_cnt",
    "orv_slave_dash_vulscan_details", "orv_slave_dash_patch_cnt",
};

class SchemaTest : public ConsolidationTest {
 protected:
  // Columns of a table that orv_slave_mgt has too.
  std::string SharedColumns(const std::string& table) {
    // Self-joins information_schema.columns on schema and column name, so only the table's columns
    // that orv_slave_mgt also has remain. group_concat sorts them by name and coalesce turns the
    // NULL of no match into ''. For a table with slave_id, srvtype and high this gives
    // "slave_id,srvtype".
    return Value(
        "select coalesce(group_concat(c.column_name order by c.column_name), '') "
        "from information_schema.columns c join information_schema.columns r "
        "on r.table_schema = c.table_schema and r.table_name = 'orv_slave_mgt' "
        "and r.column_name = c.column_name "
        "where c.table_schema = database() and c.table_name = '" + table + "'");
  }
};

TEST_F(SchemaTest, RegistryColumnNamesAreTheirsAloneApartFromTheKeys) {
  for (const char* table : kConsolidationTables)
    EXPECT_EQ(SharedColumns(table), "slave_id,srvtype") << table;
  // unprotect_master_slave_list is joined on slave_id alone, so that is the only name it may
  // share.
  EXPECT_EQ(SharedColumns("unprotect_master_slave_list"), "slave_id");
  EXPECT_EQ(SharedColumns("slavedatamd5"), "");
  // Pins the registry at 12 columns, so a column added to orv_slave_mgt fails here before it can
  // clash with a name in the tables above.
  EXPECT_EQ(Value("select count(*) from information_schema.columns where table_schema = "
                  "database() and table_name = 'orv_slave_mgt'"),
            "12");
}

TEST_F(SchemaTest, VulnerabilityDetailsAreUniqueByServerDayAndSod) {
  // non_unique = 0 covers the primary key as well. Every unique index is folded into one string,
  // so this passes only if a single unique index holds exactly these four columns in this order.
  EXPECT_EQ(Value("select group_concat(column_name order by seq_in_index) "
                  "from information_schema.statistics where table_schema = database() and "
                  "table_name = 'orv_slave_dash_vulscan_details' and non_unique = 0"),
            "slave_id,srvtype,incident_date,sod");
  // 4294967301 is 2^32 + 5, so the key is tested beyond 32 bits.
  const std::string insert =
      "insert into orv_slave_dash_vulscan_details (slave_id, srvtype, incident_date, sod, high, "
      "medium, low) values (4294967301, 1, 86400, 'sod', ";
  db_.exec(insert + "4, 0, 0) ON DUPLICATE KEY UPDATE high = 4");
  // Hits the same key as the first insert, so only medium changes and high keeps its 4. The result
  // "1:460" reads as count 1, then high 4, medium 6 and low 0.
  db_.exec(insert + "0, 6, 0) ON DUPLICATE KEY UPDATE medium = 6");
  EXPECT_EQ(Value("select concat(count(*), ':', max(high), max(medium), max(low)) "
                  "from orv_slave_dash_vulscan_details"),
            "1:460");
}

TEST_F(SchemaTest, RegistryIdsAreUnsigned64BitAndNumberedByTheServer) {
  // 18446744073709551614 is 2^64 - 2, a value only an unsigned 64-bit column can hold.
  db_.exec("insert into orv_slave_mgt (slave_id, srvtype) values (18446744073709551614, 2)");
  // The rows go first because MySQL won't lower auto_increment below an id still in use. With the
  // table empty, the next generated id is 1.
  db_.exec("delete from orv_slave_mgt");
  db_.exec("alter table orv_slave_mgt auto_increment = 1");
  db_.exec("insert into orv_slave_mgt (srvtype, slave_name) values (1, 'm')");
  EXPECT_EQ(Value("select slave_id from orv_slave_mgt"), "1");
  // The digest table's Dataid stays a plain int, unlike the 64-bit registry ids.
  EXPECT_EQ(Value("select data_type from information_schema.columns where table_schema = "
                  "database() and table_name = 'slavedatamd5' and column_name = 'Dataid'"),
            "int");
}

TEST_F(SchemaTest, EveryProcedureLogsItsCallWithTheFullId) {
  const char* const procedures[] = {
      "pr_mark_slave_deletion",
      "pr_insert_unprot_client_master_data_for_consolidate",
      "pr_update_slave_dash_vulscan_data",
  };
  // The log table is cleared before each call, so Value reads only that call's row.
  // 18446744073709551615 is 2^64 - 1: a signed or 32-bit parameter would log a different number.
  for (const char* procedure : procedures) {
    db_.exec("delete from consolidation_call_log");
    db_.exec(std::string("call ") + procedure + "(18446744073709551615)");
    EXPECT_EQ(Value("select concat(proc_name, ':', slave_id) from consolidation_call_log"),
              std::string(procedure) + ":18446744073709551615");
  }
}

TEST_F(SchemaTest, ClockIsTheServersUntilFixed) {
  // While fixed_time is NULL, both clock functions follow the server's now() and curdate().
  EXPECT_EQ(Value("select GetCurrentDateTime() = now()"), "1");
  EXPECT_EQ(Value("select GetCurrentDate() = curdate()"), "1");
  SetClock("2021-02-03 04:05:06");
  EXPECT_EQ(Value("select GetCurrentDateTime()"), "2021-02-03 04:05:06");
  EXPECT_EQ(Value("select GetCurrentDate()"), "2021-02-03");
  // Six days before the fixed date is 2021-01-28 00:00:00, which must stay earlier than 2021-02-03
  // 04:05:06 when both are seen as Unix timestamps.
  EXPECT_EQ(Value("select unix_timestamp(GetCurrentDate() - interval 6 day) < "
                  "unix_timestamp(GetCurrentDateTime())"),
            "1");
  // Setting fixed_time back to NULL returns the functions to the server's own clock.
  db_.exec("update server_clock set fixed_time = NULL");
  EXPECT_EQ(Value("select GetCurrentDateTime() = now()"), "1");
}

TEST_F(SchemaTest, GroupingNeedsNoFullGroupBy) {
  // locate gives 0 when the flag is absent. The session mode covers this connection, and the
  // global mode covers the sessions opened later.
  EXPECT_EQ(Value("select locate('ONLY_FULL_GROUP_BY', @@SESSION.sql_mode)"), "0");
  EXPECT_EQ(Value("select locate('ONLY_FULL_GROUP_BY', @@GLOBAL.sql_mode)"), "0");
}

}  // namespace
}  // namespace slavemgt_test
