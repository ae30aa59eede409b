// The surroundings of the consolidation tests: a fresh MariaDB database per
// test stored as the library's connection settings, a handle of the test's
// own on it for the internal operations, and helpers that write registry
// rows, endpoints and the database's clock.
#ifndef MIRELUND_SLAVEMGT_TEST_FIXTURE_H
#define MIRELUND_SLAVEMGT_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pooled_fixture.h"
#include "slavemgtdbimpl/slavemgtdbimpl.h"
#include "wrappers/CppMySql.h"

namespace slavemgt_test {

// client_status bits and the ModuleStatus of an endpoint with every module on.
constexpr int kOnline = 1;
constexpr int kDisconnected = 2;
constexpr int kExcluded = 4;
constexpr int kDeleted = 8;
constexpr int kRoaming = 32;
constexpr int kAllModules = 1 | 64 | 1024;

// One endpoint: its rows in client_master, clientav and clientos. The
// definition date is ageHours before the database's clock.
struct Endpoint {
  const char* guid;
  int status;
  int installation;
  int modules;
  int platform;
  int osId;
  int ageHours;
};

class ConsolidationTest : public mirelund_test::PooledMySqlTest {
 protected:
  void SetUp() override {
    PooledMySqlTest::SetUp();
    ASSERT_TRUE(handle_.connect(db_.name().c_str(), db_.host().c_str(), db_.user().c_str(),
                                db_.password().c_str(), db_.port()));
  }

  std::string Value(const std::string& sql) { return db_.queryValue(sql).value_or("<NULL>"); }
  long long Number(const std::string& sql) { return std::stoll(Value(sql)); }

  // A registry row with the given id.
  void AddServer(uint64_t id, int srvtype, int status, const std::string& name) {
    db_.exec("insert into orv_slave_mgt (slave_id, srvtype, status, slave_name) values (" +
             std::to_string(id) + ", " + std::to_string(srvtype) + ", " + std::to_string(status) +
             ", '" + name + "')");
  }

  // Every row of a query, each as its values joined by '|' ("<NULL>" for
  // SQL NULL), so that a table's content compares in one line.
  std::vector<std::string> RowsOf(const std::string& sql) {
    std::vector<std::string> rows;
    for (const orvtest::SqlRow& row : db_.query(sql)) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i)
        line += (i ? "|" : "") + row[i].value_or("<NULL>");
      rows.push_back(line);
    }
    return rows;
  }

  // Fixes the clock of GetCurrentDateTime() ("YYYY-MM-DD hh:mm:ss").
  void SetClock(const std::string& time) {
    db_.exec("update server_clock set fixed_time = '" + time + "'");
  }

  // Definition dates are computed on the server from its clock, so that
  // ages hold whatever the clock says.
  void AddEndpointDated(const Endpoint& e, const std::string& vdbDateSql) {
    const std::string guid = std::string("'") + e.guid + "'";
    db_.exec("insert into client_master (guid, client_status) values (" + guid + ", " +
             std::to_string(e.status) + ");"
             "insert into clientav (guid, InstallationStatus, ModuleStatus, VdbDate) values (" +
             guid + ", " + std::to_string(e.installation) + ", " + std::to_string(e.modules) +
             ", " + vdbDateSql + ");"
             "insert into clientos (guid, OsPlatform, OsID) values (" + guid + ", " +
             std::to_string(e.platform) + ", " + std::to_string(e.osId) + ")");
  }
  void AddEndpoint(const Endpoint& e) {
    AddEndpointDated(e, "UNIX_TIMESTAMP(GetCurrentDateTime()) - " +
                            std::to_string(e.ageHours) + " * 3600");
  }

  CppMySqlDB handle_;
};

}  // namespace slavemgt_test

#endif
