// Three servers with consolidation rows for the dashboard's tests: the
// master (id 1), an approved slave (id 2) and a slave waiting for approval
// whose id is above 2^32 and whose slave_ip is NULL.
#ifndef MIRELUND_SLAVEMGT_DASHBOARD_FIXTURE_H
#define MIRELUND_SLAVEMGT_DASHBOARD_FIXTURE_H

#include <algorithm>
#include <string>
#include <vector>

#include "slavemgt_fixture.h"

namespace slavemgt_test {

// kPending is 4294967296 + 3 = 4294967299, the id used in every seeded table below; cut to 32 bits
// it would read as 3.
constexpr uint64_t kMaster = 1;
constexpr uint64_t kApproved = 2;
constexpr uint64_t kPending = (uint64_t{1} << 32) + 3;

// A server's element as "slave_id|srvtype|count|slave_name|slave_ip".
inline std::string Describe(const SLAVE_SERVER_COUNT& e) {
  // Each field is widened before to_string, so the printed text does not depend on the field's own
  // type; the pending server prints as "4294967299|2|...".
  return std::to_string(uint64_t{e.slave_id}) + "|" + std::to_string(e.srvtype) + "|" +
         std::to_string(DWORD{e.count}) + "|" + e.slave_name + "|" + e.slave_ip;
}

// The lines are sorted as text, so a test can compare against a fixed order whatever order the
// rows come back in; text order puts "10|..." before "2|...".
template <typename Element>
std::vector<std::string> DescribeSorted(const std::vector<Element>& list) {
  std::vector<std::string> lines;
  for (const Element& e : list) lines.push_back(Describe(e));
  std::sort(lines.begin(), lines.end());
  return lines;
}

class DashboardTest : public ConsolidationTest {
 protected:
  // The clock is set before SeedServers because the Day() expressions in the inserts are worked
  // out by the database when the rows are inserted.
  void SetUp() override {
    ConsolidationTest::SetUp();
    SetClock("2024-06-15 12:00:00");
    SeedServers();
  }

  // The start of the day n days before the clock's day (negative: after).
  static std::string Day(int n) {
    // Day(0) is today, Day(7) is seven days back and Day(-1) is tomorrow; the web rows use the
    // last two to sit just outside a seven-day window on either side.
    return "unix_timestamp(GetCurrentDate() - interval " + std::to_string(n) + " day)";
  }
  // The same against the server's own date, which CURDATE() follows.
  static std::string OwnDay(int n) {
    return "unix_timestamp(CURDATE() - interval " + std::to_string(n) + " day)";
  }

  void SeedServers() {
    // Status 0 is the master, 2 the approved slave and 1 the pending one; the tab totals count ids
    // 1 and 2 only, so deployed adds up to 10 + 20 = 30 and the pending 40 stays out.
    db_.exec(
        "insert into orv_slave_mgt (slave_id, srvtype, status, slave_name, slave_ip) values "
        "(1, 1, 0, 'master', '10.0.0.1'), (2, 2, 2, 'approved', '10.0.0.2'), "
        "(4294967299, 2, 1, 'pending', NULL)");
    db_.exec(
        "insert into orv_slave_status_cnt (slave_id, srvtype, prot_deployed, prot_deploy_failed, "
        "conn_offline, conn_disconnected, conn_roaming, sec_vp_off, sec_bp_off, sec_pp_off, "
        "upd_noupdday30, platform_win, platform_mac, platform_linux) values "
        "(1, 1, 10, 1, 4, 0, 5, 1, 0, 3, 2, 20, 21, 22), "
        "(2, 2, 20, 0, 6, 7, 0, 2, 0, 0, 0, 30, 31, 32), "
        "(4294967299, 2, 40, 3, 8, 9, 1, 4, 5, 6, 7, 50, 51, 52)");
    db_.exec(
        "insert into orv_slave_update_cnt (slave_id, srvtype, upd_older_than, cnt) values "
        "(1, 1, 30, 2), (1, 1, 0, 5), (2, 2, 30, 0), (4294967299, 2, 30, 7)");
    // For Windows (platform 0), os 10 sums 60000 + 10000 = 70000 and os 11 sums 65535 + 1 = 65536,
    // both past a 16-bit count; os 12 is 0. The pending server's os 20 is the only Linux (platform
    // 1) row.
    db_.exec(
        "insert into orv_slave_os_stats (slave_id, srvtype, platform_id, os_id, oscount) values "
        "(1, 1, 0, 10, 60000), (1, 1, 0, 11, 65535), (1, 1, 0, 12, 0), (2, 2, 0, 10, 10000), "
        "(2, 2, 0, 11, 1), (4294967299, 2, 1, 20, 5), (1, 1, 2, 30, 3)");
    // Games appears on two servers today, 50 + 5 = 55. The Day(7) and Day(-1) rows carry counts of
    // 1000 and 2000, so counting either would change the top entries.
    db_.exec(
        "insert into orv_slave_web_sec_cnt (slave_id, srvtype, incident_date, category_id, "
        "cat_name, cnt) values "
        "(1, 1, " + Day(0) + ", 41, 'Games', 50), (1, 1, " + Day(1) + ", 42, 'News', 40), "
        "(1, 1, " + Day(7) + ", 46, 'Old', 1000), (2, 2, " + Day(6) + ", 43, 'Mail', 30), "
        "(2, 2, " + Day(3) + ", 44, 'Shop', 20), (2, 2, " + Day(-1) + ", 47, 'Future', 2000), "
        "(4294967299, 2, " + Day(2) + ", 45, 'Chat', 10), "
        "(4294967299, 2, " + Day(0) + ", 41, 'Games', 5)");
    // DLP category 3 sums 2 + 3 + 5 = 10 over days 0 and 5; category 4's Day(8) row of 100 is
    // outside seven days, which leaves 9.
    db_.exec(
        "insert into orv_slave_dlp_category_cnt (slave_id, srvtype, incident_date, category_id, "
        "cnt) values (1, 1, " + Day(0) + ", 3, 2), (1, 1, " + Day(5) + ", 3, 3), "
        "(2, 2, " + Day(1) + ", 4, 9), (4294967299, 2, " + Day(0) + ", 3, 5), "
        "(2, 2, " + Day(8) + ", 4, 100)");
    // last_updated uses OwnDay. The approved row, an hour into today, is still today's; the
    // pending row is yesterday's, so today's totals are 10 + 5 = 15 and 3 + 1 = 4 affected.
    db_.exec(
        "insert into orv_slave_dash_vulscan_cnt (slave_id, srvtype, affected, total, high, "
        "medium, low, last_updated) values (1, 1, 3, 10, 2, 1, 1, " + OwnDay(0) + "), "
        "(2, 2, 1, 5, 0, 0, 4, " + OwnDay(0) + " + 3600), "
        "(4294967299, 2, 9, 9, 100, 0, 0, " + OwnDay(1) + ")");
    db_.exec(
        "insert into orv_slave_dash_patch_cnt (slave_id, srvtype, unspecified, critical, "
        "important, moderate, low) values (1, 1, 1, 2, 3, 4, 5), (2, 2, 0, 0, 0, 6, 0)");
    // One machine is hidden (visible 0) and one has a NULL domain.
    db_.exec(
        "insert into unprotect_master_slave_list (slave_id, comp_name, domain_name, os_name, "
        "visible) values (1, 'pc-m1', 'corp', 'Windows 11', 1), (1, 'pc-m2', 'corp', 'Windows', "
        "0), (2, 'pc-a1', NULL, 'Ubuntu', 1), (4294967299, 'pc-p1', 'corp', 'macOS', 1)");
  }
};

}  // namespace slavemgt_test

#endif
