// The server registry against the fixture's MariaDB: the slave list and its
// order, one slave, renaming and approving, marking for deletion, the
// master's own row and its GUID.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "alloc_failure.h"
#include "slavemgt_fixture.h"
#include "msqlpool/pool_pointer.h"

namespace slavemgt_test {
namespace {

// Ids above 2^32 whose low 32 bits name another row: an id cut anywhere
// on its way reaches the wrong slave.
constexpr uint64_t kLowId = 5;
// 4294967301, which a 32-bit cut turns into 5, the id of kLowId's row.
constexpr uint64_t kHighId = (1ull << 32) + kLowId;

class RegistryTest : public ConsolidationTest {
 protected:
  // The list's (id, status) pairs in the order handed out.
  std::vector<std::pair<uint64_t, int>> List(BYTE bAll) {
    // bAll 0 gives the default list; 1 adds the status-3 slaves (see the first test).
    std::vector<SLAVE_SERVER_INFO>* pList = nullptr;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetSlaveServerList(&pList, bAll, &dwError));
    EXPECT_EQ(dwError, 0u);
    std::vector<std::pair<uint64_t, int>> rows;
    // On failure the expectations above have already failed, and an empty result is returned.
    if (pList == nullptr) return rows;
    // The fields are copied out first, as the record's unaligned fields are elsewhere, so
    // emplace_back never binds a reference to one.
    for (const SLAVE_SERVER_INFO& info : *pList) rows.emplace_back(uint64_t{info.slave_id}, int{info.status});
    // Each list handed out is returned through DBFreeSlaveServerList.
    EXPECT_TRUE(DBFreeSlaveServerList(pList));
    return rows;
  }
  std::string CallLog() {
    // Calls in logged order, each as "procedure:slave_id", joined by commas.
    return Value("select group_concat(concat(proc_name, ':', slave_id) order by seq) "
                 "from consolidation_call_log");
  }
  static MASTER_ENTRY_INFO Entry(const char* guid, const char* name, const char* ip,
                                 const char* machine) {
    // Zero-initialised, with copies limited to size - 1, so each field keeps a terminator even
    // when the text is longer.
    MASTER_ENTRY_INFO entry{};
    std::strncpy(entry.prod_guid, guid, sizeof(entry.prod_guid) - 1);
    std::strncpy(entry.slave_name, name, sizeof(entry.slave_name) - 1);
    std::strncpy(entry.slave_ip, ip, sizeof(entry.slave_ip) - 1);
    std::strncpy(entry.slave_mach_name, machine, sizeof(entry.slave_mach_name) - 1);
    return entry;
  }
  static SLAVE_EDIT_INFO Edit(uint64_t id, const char* name) {
    // Copied the same way, so the name is always terminated.
    SLAVE_EDIT_INFO edit{};
    edit.slave_id = id;
    std::strncpy(edit.slave_name, name, sizeof(edit.slave_name) - 1);
    return edit;
  }
};

TEST_F(RegistryTest, DefaultListHoldsSlavesUpToApprovedApprovedFirstAndAllAddsStatus3) {
  AddServer(1, SLAVE_SRVTYPE_MASTER, 2, "master");
  AddServer(10, SLAVE_SRVTYPE_SLAVE, 0, "new");
  AddServer(11, SLAVE_SRVTYPE_SLAVE, 2, "approved");
  AddServer(12, SLAVE_SRVTYPE_SLAVE, 3, "status 3");
  AddServer(13, SLAVE_SRVTYPE_SLAVE, 1, "pending");
  AddServer(14, SLAVE_SRVTYPE_SLAVE, 2, "approved too");

  using Rows = std::vector<std::pair<uint64_t, int>>;
  // Slaves with statuses 0, 2, 1 and 2, plus the master and a status-3 slave.
  Rows list = List(0);
  ASSERT_EQ(list.size(), 4u);
  // 11 and 14 share status 2 and may come in either order, so the pair is normalised before the
  // compare.
  if (list[0].first == 14) std::swap(list[0], list[1]);  // equal status: any order
  // Sorted by status from high to low. The default list leaves out status 3 and the master.
  EXPECT_EQ(list, (Rows{{11, 2}, {14, 2}, {13, 1}, {10, 0}}));

  Rows all = List(1);
  ASSERT_EQ(all.size(), 5u);
  if (all[1].first == 14) std::swap(all[1], all[2]);
  EXPECT_EQ(all, (Rows{{12, 3}, {11, 2}, {14, 2}, {13, 1}, {10, 0}}));  // never the master
}

TEST_F(RegistryTest, RecordCarriesEveryColumnAndNullsGiveEmptyFields) {
  // Every column is filled: a quote and a backslash in the name, status 258, flags 2^32 - 1, a
  // negative regreq_date and a 13-digit last_seen.
  db_.exec(
      "insert into orv_slave_mgt values (" + std::to_string(kHighId) +
      ", 2, 'Branch O''Neil \\\\ east', '10.1.2.3', 'MACH-1', 'guid-slave', 'https://b/', "
      "'meta', 258, 4294967295, -5, 1700000000123)");
  // Only id, type and status are given, so the texts are NULL.
  db_.exec("insert into orv_slave_mgt (slave_id, srvtype, status) values (7, 2, 1)");

  SLAVE_SERVER_INFO info;
  // 0xAB in every byte, so any field the call leaves unwritten shows up.
  std::memset(&info, 0xAB, sizeof(info));
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetSlaveServerInfo(kHighId, &info, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(uint64_t{info.slave_id}, kHighId);  // copies: the fields are unaligned
  // reserved is cleared despite the memset.
  EXPECT_EQ(info.reserved, 0);
  EXPECT_STREQ(info.slave_name, "Branch O'Neil \\ east");
  EXPECT_STREQ(info.slave_ip, "10.1.2.3");
  EXPECT_STREQ(info.slave_mach_name, "MACH-1");
  EXPECT_STREQ(info.prod_guid, "guid-slave");
  EXPECT_STREQ(info.webcon_url, "https://b/");
  EXPECT_STREQ(info.metadata, "meta");
  EXPECT_EQ(info.status, 2);  // low byte of 258
  EXPECT_EQ(DWORD{info.flags}, 4294967295u);
  EXPECT_EQ(int64_t{info.regreq_date}, -5);
  EXPECT_EQ(int64_t{info.last_seen}, 1700000000123);

  std::memset(&info, 0xAB, sizeof(info));
  ASSERT_TRUE(DBGetSlaveServerInfo(7, &info, &dwError));
  // NULL texts come back as empty strings, and the last byte of each field is 0.
  EXPECT_STREQ(info.slave_name, "");
  EXPECT_STREQ(info.metadata, "");
  EXPECT_EQ(info.webcon_url[sizeof(info.webcon_url) - 1], 0);
  EXPECT_EQ(info.status, 1);

  // kLowId has no row of its own, even though it equals kHighId's low 32 bits, so the call gives
  // 11.
  EXPECT_FALSE(DBGetSlaveServerInfo(kLowId, &info, &dwError));
  EXPECT_EQ(dwError, 11u);
}

TEST_F(RegistryTest, LongNameComesBackCutTo400Characters) {
  // A 450-character name.
  AddServer(3, SLAVE_SRVTYPE_SLAVE, 2, std::string(450, 'n'));
  std::vector<SLAVE_SERVER_INFO>* pList = nullptr;
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetSlaveServerList(&pList, 0, &dwError));
  ASSERT_EQ(pList->size(), 1u);
  // Cut to 400 characters.
  EXPECT_EQ(std::string((*pList)[0].slave_name), std::string(400, 'n'));
  EXPECT_TRUE(DBFreeSlaveServerList(pList));
  // Freeing a null list succeeds.
  EXPECT_TRUE(DBFreeSlaveServerList(nullptr));
}

// The five operations that look at the registry first.
struct RegistryCall {
  const char* name;
  std::function<bool(DWORD*)> call;
};

// Every call targets kLowId, so each test decides by its rows whether that id exists and what type
// it is.
std::vector<RegistryCall> RegistryCalls() {
  return {
      {"list",
       [](DWORD* e) {
         std::vector<SLAVE_SERVER_INFO>* pList = nullptr;
         const bool bOk = DBGetSlaveServerList(&pList, 1, e);
         // A failed list call must leave the out pointer null.
         EXPECT_EQ(pList, nullptr);
         return bOk;
       }},
      {"info",
       [](DWORD* e) {
         SLAVE_SERVER_INFO info{};
         return DBGetSlaveServerInfo(kLowId, &info, e);
       }},
      {"master guid",
       [](DWORD* e) {
         char szGuid[40] = {};
         return DBGetMasterGUID(szGuid, sizeof(szGuid), e);
       }},
      {"edit",
       [](DWORD* e) {
         SLAVE_EDIT_INFO edit{};
         edit.slave_id = kLowId;
         return DBEditSlaveServer(&edit, e);
       }},
      {"delete", [](DWORD* e) { return DBDeleteSlaveServer(kLowId, e); }},
  };
}

TEST_F(RegistryTest, EmptyRegistryGives11FromEveryOperationThatChecksIt) {
  for (const RegistryCall& c : RegistryCalls()) {
    DWORD dwError = 77;
    EXPECT_FALSE(c.call(&dwError)) << c.name;
    EXPECT_EQ(dwError, 11u) << c.name;
  }
  // Failed operations log no procedure call, delete included.
  EXPECT_EQ(Value("select count(*) from consolidation_call_log"), "0");
}

TEST_F(RegistryTest, MissingSlaveGives11AndTheMasterIsNoSlave) {
  // The only row is a master at kLowId.
  AddServer(kLowId, SLAVE_SRVTYPE_MASTER, 2, "master");
  for (const RegistryCall& c : RegistryCalls()) {
    // master guid finds this master and delete succeeds for any id, so both are skipped here.
    if (std::string(c.name) == "master guid" || std::string(c.name) == "delete") continue;
    DWORD dwError = 77;
    EXPECT_FALSE(c.call(&dwError)) << c.name;
    EXPECT_EQ(dwError, 11u) << c.name;
  }
  // The refused edit left the master's name as it was.
  EXPECT_EQ(Value("select slave_name from orv_slave_mgt"), "master");
}

TEST_F(RegistryTest, EditRenamesApprovedAndApprovesOthersAtExactlyTheirId) {
  AddServer(kLowId, SLAVE_SRVTYPE_SLAVE, 0, "low");
  AddServer(kHighId, SLAVE_SRVTYPE_SLAVE, 0, "high");
  AddServer(20, SLAVE_SRVTYPE_SLAVE, 2, "approved");
  AddServer(21, SLAVE_SRVTYPE_SLAVE, 3, "status 3");

  struct Case {
    uint64_t id;
    const char* newName;
    const char* expectedStatus;
  };
  // A status-0, a status-2 and a status-3 slave all end at status 2 with the new name.
  const Case cases[] = {
      {kHighId, "high renamed", "2"},
      {20, "approved renamed", "2"},
      {21, "three renamed", "2"},
  };
  for (const Case& c : cases) {
    SLAVE_EDIT_INFO edit = Edit(c.id, c.newName);
    DWORD dwError = 77;
    ASSERT_TRUE(DBEditSlaveServer(&edit, &dwError)) << c.id;
    EXPECT_EQ(dwError, 0u);
    const std::string where = " from orv_slave_mgt where slave_id=" + std::to_string(c.id);
    EXPECT_EQ(Value("select slave_name" + where), c.newName);
    EXPECT_EQ(Value("select status" + where), c.expectedStatus);
  }
  // kLowId, which equals kHighId's low 32 bits, keeps its name and status 0.
  EXPECT_EQ(Value("select concat(slave_name, '/', status) from orv_slave_mgt where slave_id=5"),
            "low/0");
}

TEST_F(RegistryTest, DeleteCallsTheProcedureWithTheFullId) {
  AddServer(kLowId, SLAVE_SRVTYPE_SLAVE, 2, "low");
  AddServer(kHighId, SLAVE_SRVTYPE_SLAVE, 2, "high");
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteSlaveServer(kHighId, &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_TRUE(DBDeleteSlaveServer(~0ull, &dwError));  // no such slave: still done
  // Both calls reach the procedure with the full 64-bit id; ~0 is 2^64 - 1.
  EXPECT_EQ(CallLog(), "pr_mark_slave_deletion:" + std::to_string(kHighId) +
                           ",pr_mark_slave_deletion:18446744073709551615");
}

TEST_F(RegistryTest, MasterEntryWrittenTwiceLeavesOneRowWithTheSecondTexts) {
  AddServer(3, SLAVE_SRVTYPE_SLAVE, 2, "slave");
  MASTER_ENTRY_INFO first = Entry("guid-m", "first", "10.0.0.1", "M1");
  DWORD dwError = 77;
  ASSERT_TRUE(DBCreateMasterEntryForSlaveTables(&first, &dwError));
  EXPECT_EQ(dwError, 0u);
  // Quotes, backslashes and SQL text in the fields must be stored verbatim.
  MASTER_ENTRY_INFO second = Entry("guid-m", "O'Brien \\ 'x'); drop table orv_slave_mgt; --",
                                   "10.0.0.2\\", "M'2");
  ASSERT_TRUE(DBCreateMasterEntryForSlaveTables(&second, &dwError));
  EXPECT_EQ(dwError, 0u);

  const auto rows = db_.query(
      "select slave_name, slave_ip, slave_mach_name, prod_guid from orv_slave_mgt where srvtype=1");
  // The same GUID written twice still leaves a single srvtype-1 row.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0][0], second.slave_name);
  EXPECT_EQ(*rows[0][1], second.slave_ip);
  EXPECT_EQ(*rows[0][2], second.slave_mach_name);
  // The slave row is untouched, leaving two rows in all.
  EXPECT_EQ(Value("select count(*) from orv_slave_mgt"), "2");

  char szGuid[40] = {};
  // The GUID is read back from the master row.
  ASSERT_TRUE(DBGetMasterGUID(szGuid, sizeof(szGuid), &dwError));
  EXPECT_STREQ(szGuid, "guid-m");

  MASTER_ENTRY_INFO quoted = Entry("g'\\uid", "n", "i", "m");  // a new master GUID
  ASSERT_TRUE(DBCreateMasterEntryForSlaveTables(&quoted, &dwError));
  EXPECT_EQ(Value("select count(*) from orv_slave_mgt where prod_guid='g''\\\\uid'"), "1");
}

TEST_F(RegistryTest, MasterGuidIsCutToTheCallersBuffer) {
  DWORD dwError = 77;
  char szGuid[40];
  AddServer(9, SLAVE_SRVTYPE_SLAVE, 2, "slave only");
  // With only a slave row there is no master, which gives 11.
  EXPECT_FALSE(DBGetMasterGUID(szGuid, sizeof(szGuid), &dwError));
  EXPECT_EQ(dwError, 11u);

  // A 36-character GUID.
  db_.exec("insert into orv_slave_mgt (srvtype, prod_guid) values "
           "(1, '0123456789abcdef0123456789abcdef0123')");
  std::memset(szGuid, 'x', sizeof(szGuid));
  // Size 10 gives nine characters and a terminator, and byte 10 keeps its 'x'.
  ASSERT_TRUE(DBGetMasterGUID(szGuid, 10, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_STREQ(szGuid, "012345678");
  EXPECT_EQ(szGuid[10], 'x');
  // Size 1 has room only for the terminator.
  ASSERT_TRUE(DBGetMasterGUID(szGuid, 1, &dwError));
  EXPECT_STREQ(szGuid, "");
}

TEST_F(RegistryTest, BadArgumentsGive1AndTouchNothing) {
  AddServer(kLowId, SLAVE_SRVTYPE_SLAVE, 0, "low");
  SLAVE_EDIT_INFO unterminated{};
  unterminated.slave_id = kLowId;
  // A name that fills the whole array with no terminator; the next two fill the GUID and machine
  // name the same way.
  std::memset(unterminated.slave_name, 'a', sizeof(unterminated.slave_name));
  MASTER_ENTRY_INFO entry = Entry("guid-m", "n", "i", "m");
  MASTER_ENTRY_INFO longGuid = entry;
  std::memset(longGuid.prod_guid, 'g', sizeof(longGuid.prod_guid));
  MASTER_ENTRY_INFO longMachine = entry;
  std::memset(longMachine.slave_mach_name, 'm', sizeof(longMachine.slave_mach_name));
  char szGuid[40];
  SLAVE_SERVER_INFO info;

  const std::vector<std::pair<const char*, std::function<bool(DWORD*)>>> cases = {
      {"list without out pointer", [](DWORD* e) { return DBGetSlaveServerList(nullptr, 0, e); }},
      {"info without record", [](DWORD* e) { return DBGetSlaveServerInfo(kLowId, nullptr, e); }},
      {"edit without request", [](DWORD* e) { return DBEditSlaveServer(nullptr, e); }},
      {"edit name unterminated", [&](DWORD* e) { return DBEditSlaveServer(&unterminated, e); }},
      {"master entry without request",
       [](DWORD* e) { return DBCreateMasterEntryForSlaveTables(nullptr, e); }},
      {"master GUID unterminated",
       [&](DWORD* e) { return DBCreateMasterEntryForSlaveTables(&longGuid, e); }},
      {"machine name unterminated",
       [&](DWORD* e) { return DBCreateMasterEntryForSlaveTables(&longMachine, e); }},
      {"master guid without buffer", [](DWORD* e) { return DBGetMasterGUID(nullptr, 40, e); }},
      {"master guid of size 0", [&](DWORD* e) { return DBGetMasterGUID(szGuid, 0, e); }},
      {"master guid of negative size", [&](DWORD* e) { return DBGetMasterGUID(szGuid, -1, e); }},
  };
  // Each bad argument gives false with error 1.
  for (const auto& c : cases) {
    DWORD dwError = 77;
    EXPECT_FALSE(c.second(&dwError)) << c.first;
    EXPECT_EQ(dwError, 1u) << c.first;
  }
  std::vector<SLAVE_SERVER_INFO>* pList = nullptr;
  // Without an error pointer these calls only return false.
  EXPECT_FALSE(DBGetSlaveServerList(&pList, 0, nullptr));
  EXPECT_FALSE(DBGetSlaveServerInfo(kLowId, &info, nullptr));
  EXPECT_FALSE(DBEditSlaveServer(&unterminated, nullptr));
  EXPECT_FALSE(DBDeleteSlaveServer(kLowId, nullptr));
  EXPECT_FALSE(DBCreateMasterEntryForSlaveTables(&entry, nullptr));
  EXPECT_FALSE(DBGetMasterGUID(szGuid, 40, nullptr));

  // The one row keeps its name and status 0, and no procedure ran.
  EXPECT_EQ(Value("select concat(count(*), '/', max(slave_name), '/', max(status)) "
                  "from orv_slave_mgt"),
            "1/low/0");
  EXPECT_EQ(Value("select count(*) from consolidation_call_log"), "0");
}

TEST_F(RegistryTest, ListSurvivesEveryFailedAllocation) {
  AddServer(10, SLAVE_SRVTYPE_SLAVE, 2, "one");
  AddServer(11, SLAVE_SRVTYPE_SLAVE, 1, "two");
  ASSERT_EQ(List(0).size(), 2u);  // the pool holds its connection from here on
  // Allocations fail one at a time. A success must hand out both rows, and a failure no list.
  mirelund_test::ExpectEveryAllocationFailureHandled([](DWORD* pdwError) {
    std::vector<SLAVE_SERVER_INFO>* pList = nullptr;
    const bool bOk = DBGetSlaveServerList(&pList, 0, pdwError);
    EXPECT_EQ(bOk, pList != nullptr);
    if (pList != nullptr) {
      EXPECT_EQ(pList->size(), 2u);
      DBFreeSlaveServerList(pList);
    }
    return bOk;
  });
}

}  // namespace
}  // namespace slavemgt_test

namespace slavemgt_test {
namespace {

// Every export without a pooled connection: the database named in the
// settings does not exist.
class NoConnectionTest : public ConsolidationTest {
 protected:
  void SetUp() override {
    ConsolidationTest::SetUp();
    // The pool is destroyed so the next export opens a connection with the settings below.
    DestroyMySQLConnectionPool();
    MYSQL_SETTINGS settings = orvtest::MySqlSettingsFor(db_);
    // Only the database name changes from the fixture's settings.
    std::strncpy(settings.database, "no_such_database", sizeof(settings.database) - 1);
    DWORD dwError = 0;
    ASSERT_TRUE(DBSetMySqlSettings(&settings, &dwError)) << dwError;
  }
};

TEST_F(NoConnectionTest, FailedOpenGives3WhereFixedElseThePoolsCode) {
  SLAVE_SERVER_INFO info{};
  SLAVE_EDIT_INFO edit{};
  MASTER_ENTRY_INFO entry{};
  SLAVE_STATUS_DATA* pStatus = nullptr;
  SLAVE_SECURITY_DATA* pSecurity = nullptr;
  SLAVE_ASSET_DATA* pAsset = nullptr;
  std::vector<SLAVE_SERVER_INFO>* pList = nullptr;
  char szText[40] = {};
  // bFixedCode marks exports that must report 3. The others report a code of their own, which only
  // has to be neither 0, 3 nor the untouched 77.
  struct Case {
    const char* name;
    std::function<bool(DWORD*)> call;
    bool bFixedCode;
  };
  const Case cases[] = {
      {"list", [&](DWORD* e) { return DBGetSlaveServerList(&pList, 0, e); }, false},
      {"info", [&](DWORD* e) { return DBGetSlaveServerInfo(1, &info, e); }, false},
      {"master guid", [&](DWORD* e) { return DBGetMasterGUID(szText, 40, e); }, false},
      {"delete", [&](DWORD* e) { return DBDeleteSlaveServer(1, e); }, false},
      {"edit", [&](DWORD* e) { return DBEditSlaveServer(&edit, e); }, true},
      {"master entry", [&](DWORD* e) { return DBCreateMasterEntryForSlaveTables(&entry, e); },
       true},
      {"changed data",
       [&](DWORD* e) { return DBGetSlaveChangedData(&pStatus, &pSecurity, &pAsset, e); }, true},
      {"write digests", [&](DWORD* e) { return DBWriteSlaveMd5Info(nullptr, nullptr, nullptr, e); },
       true},
      {"set hash",
       [&](DWORD* e) { return DBSetSlaveDataHash(1, "d41d8cd98f00b204e9800998ecf8427e", e); },
       true},
      {"get hash", [&](DWORD* e) { return DBGetSlaveDataHash(1, szText, e); }, true},
  };
  for (const Case& c : cases) {
    DWORD dwError = 77;
    EXPECT_FALSE(c.call(&dwError)) << c.name;
    if (c.bFixedCode)
      EXPECT_EQ(dwError, 3u) << c.name;
    else
      EXPECT_TRUE(dwError != 0 && dwError != 3 && dwError != 77) << c.name << ": " << dwError;
  }
  // Failed opens leave the list and the status block null.
  EXPECT_EQ(pList, nullptr);
  EXPECT_EQ(pStatus, nullptr);
}

}  // namespace
}  // namespace slavemgt_test
