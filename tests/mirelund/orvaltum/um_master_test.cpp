// Update-manager master rows: add with the duplicate-name check, the two
// lists with the client join and its address choice, single flags, and the
// removal with the side tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "guid_failure.h"
#include "orvaltum/orvaltum.h"
#include "orvaltum_env.h"

namespace orvaltum_test {
namespace {

// Checks the update-manager master calls against the MySQL fixture from MySqlTest: adding rows,
// listing them with their joined client data, setting single flags, and removing them with their
// side tables. Master builds an input record. List wraps the list call: it copies the returned
// vector and hands the original back to the free call. AddSideRows and SideRows seed and count the
// per-GUID side tables. dwError starts at 77 throughout, so a code the call never wrote stands out
// from one it did.
ALT_UM_MASTER Master(const char* pszGuid, const char* pszName, const char* pszUrl, BYTE byAdded) {
  ALT_UM_MASTER um;
  std::strncpy(um.szGuid, pszGuid, sizeof(um.szGuid) - 1);
  um.strUmName = pszName;
  um.strUrl = pszUrl;
  um.byIsAddedToOrv = byAdded;
  return um;
}

class UmMasterTest : public MySqlTest {
 protected:
  // Returns a copy so the library-owned vector can be freed inside the helper. When the call
  // leaves pList null, nothing is freed and an empty vector comes back, which the callers' size
  // assertions then catch.
  std::vector<ALT_UM_MASTER> List(BYTE byKind) {
    std::vector<ALT_UM_MASTER>* pList = nullptr;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetUpdateManagerInfoList(byKind, &pList, &dwError)) << dwError;
    std::vector<ALT_UM_MASTER> copy;
    if (pList != nullptr) {
      copy = *pList;
      EXPECT_TRUE(DBFreeUpdateManagerInfoList(pList));
    }
    return copy;
  }
  // Rows for one GUID in every side table of an update manager.
  void AddSideRows(const std::string& guid) {
    // Seeds one row per side table, um_updt_details included; SideRows leaves that table out
    // because removal keeps its rows.
    db_.exec("insert into um_status (guid, platform_id) values ('" + guid +
             "', 1);"
             "insert into um_settings (guid) values ('" +
             guid +
             "');"
             "insert into um_rollback (guid, platform_id) values ('" +
             guid +
             "', 1);"
             "insert into um_scheduler (guid) values ('" +
             guid +
             "');"
             "insert into um_updt_details (guid, platform_id) values ('" +
             guid + "', 1);");
  }
  // Sums the matching rows of four side tables, so a GUID seeded by AddSideRows and then left
  // alone counts 4.
  int SideRows(const std::string& guid) {
    int n = 0;
    for (const char* table : {"um_status", "um_settings", "um_rollback", "um_scheduler"})
      n += Count(std::string("select count(*) from ") + table + " where guid='" + guid + "'");
    return n;
  }
};

TEST_F(UmMasterTest, AddedUpdateManagerGetsNewGuidAndDuplicateNameGives10) {
  // An empty szGuid makes the add generate the GUID, and the apostrophe in the name has to survive
  // the SQL quoting intact.
  ALT_UM_MASTER um = Master("", "Branch O'Neil", "http://branch/", 1);
  um.byIsAssocClient = 1;  // not read: no GUID means no client
  um.byIsUrlAssocToUm = 1;
  DWORD dwError = 77;
  ASSERT_TRUE(DBAddUpdateManagerMaster(&um, &dwError));
  EXPECT_EQ(dwError, 0u);
  auto rows = db_.query(
      "select guid, um_name, url, is_added_to_orv, is_assoc_client, is_url_assoc_to_UM "
      "from um_master");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0]->size(), 36u);
  EXPECT_EQ(*rows[0][1], "Branch O'Neil");
  EXPECT_EQ(*rows[0][2], "http://branch/");
  EXPECT_EQ(*rows[0][3], "1");
  EXPECT_EQ(*rows[0][4], "0");
  EXPECT_EQ(*rows[0][5], "1");

  ALT_UM_MASTER again = Master("", "Branch O'Neil", "http://other/", 1);
  // A second added manager with the same name fails with code 10 even though its URL differs, and
  // the table still holds the single row.
  EXPECT_FALSE(DBAddUpdateManagerMaster(&again, &dwError));
  EXPECT_EQ(dwError, 10u);
  EXPECT_EQ(Count("select count(*) from um_master"), 1);

  // A client update manager that is not added skips the name check.
  ALT_UM_MASTER client = Master("client-1", "Branch O'Neil", "http://c1/", 0);
  // No client-1 row existed, yet the add succeeds and stores the row with is_assoc_client 1,
  // unlike the row above, which stored 0.
  ASSERT_TRUE(DBAddUpdateManagerMaster(&client, &dwError));
  EXPECT_EQ(Value("select is_assoc_client from um_master where guid='client-1'"), "1");
  EXPECT_EQ(Value("select is_added_to_orv from um_master where guid='client-1'"), "0");
}

TEST_F(UmMasterTest, AddingAClientUpdateManagerUpdatesItsRowInPlace) {
  db_.exec(
      "insert into um_master (guid, um_name, url, is_default_um, is_assoc_client, "
      "is_url_assoc_to_UM) values ('c-2', '', 'http://keep/', 1, 1, 1)");
  // The seeded row has an empty name and is_default_um 1; adding under its GUID rewrites name, URL
  // and is_added_to_orv in that same row instead of inserting a second one.
  ALT_UM_MASTER um = Master("c-2", "Floor 2", "http://floor2/", 1);
  DWORD dwError = 77;
  ASSERT_TRUE(DBAddUpdateManagerMaster(&um, &dwError));
  EXPECT_EQ(dwError, 0u);
  auto rows = db_.query(
      "select um_name, url, is_added_to_orv, is_assoc_client, is_default_um, is_url_assoc_to_UM "
      "from um_master");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0][0], "Floor 2");
  EXPECT_EQ(*rows[0][1], "http://floor2/");
  EXPECT_EQ(*rows[0][2], "1");
  EXPECT_EQ(*rows[0][3], "1");
  EXPECT_EQ(*rows[0][4], "1");  // kept
  EXPECT_EQ(*rows[0][5], "1");  // kept
}

TEST_F(UmMasterTest, AddingUnderAGuidWithoutRowFailsWith11AndWritesNothing) {
  ALT_UM_MASTER um = Master("no-such-guid", "Ghost", "http://ghost/", 1);
  DWORD dwError = 77;
  // An added manager under a GUID with no um_master row gets code 11, while the byAdded 0 case in
  // the first test creates its row instead.
  EXPECT_FALSE(DBAddUpdateManagerMaster(&um, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(Count("select count(*) from um_master"), 0);
}

TEST_F(UmMasterTest, AddWithoutAGuidSourceFailsWith1AndWritesNothing) {
  ALT_UM_MASTER um = Master("", "Branch", "http://branch/", 1);
  DWORD dwError = 77;
  {
    // While noGuids lives, GUID creation fails, and the add must stop with code 1 before it writes
    // a row; the checks run after the scope so only the call is under the guard.
    orvtest::ScopedGuidFailure noGuids;
    EXPECT_FALSE(DBAddUpdateManagerMaster(&um, &dwError));
  }
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(Count("select count(*) from um_master"), 0);
}

// Each entry point refuses a missing required pointer with false and code 1; the free call has no
// code to set and only returns false.
TEST_F(UmMasterTest, NullArgumentsAreRefusedWithCode1) {
  DWORD dwError = 77;
  EXPECT_FALSE(DBAddUpdateManagerMaster(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetUpdateManagerInfoList(1, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBValidateUpdateManagerDetails(nullptr, 1, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBDeleteUpdateManager(nullptr, 0, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBSetUpdateManagerMasterData(nullptr, 1, 1, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBFreeUpdateManagerInfoList(nullptr));
  ALT_UM_MASTER um;
  // With a null error pointer the add returns false even for a non-null record, as there is no
  // place for a code.
  EXPECT_FALSE(DBAddUpdateManagerMaster(&um, nullptr));
}

TEST_F(UmMasterTest, EmptyListGives11AndNoList) {
  // pList starts as a non-null marker so the test can see the call reset it to nullptr on the
  // empty table rather than leave it alone.
  std::vector<ALT_UM_MASTER>* pList = reinterpret_cast<std::vector<ALT_UM_MASTER>*>(1);
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetUpdateManagerInfoList(1, &pList, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pList, nullptr);
}

// Kind UM_LIST_ADDED returns the rows with is_added_to_orv 1, here added-1 and added-client. Kind
// 2 returns client-1 only, so an added client row falls under the added list. The row 'neither'
// appears in no list.
TEST_F(UmMasterTest, ListKindSelectsAddedOrClientUpdateManagers) {
  db_.exec(
      "insert into um_master (guid, um_name, url, is_added_to_orv, is_assoc_client, "
      "valid_details) values "
      "('added-1', 'A', 'http://a/', 1, 0, 1), ('client-1', '', '', 0, 1, 0),"
      "('added-client', 'B', 'http://b/', 1, 1, 0), ('neither', 'N', '', 0, 0, 0)");
  // A client row exists for added-1 too: an update manager that is not a
  // client's shows nothing of it.
  db_.exec(
      "insert into client_master (guid, computer_name, ip_address, client_type, client_status) "
      "values ('added-1', 'PC-A', 5, 16, 0), ('client-1', 'PC-C', 7, 16, 0),"
      "('added-client', 'PC-B', 9, 16, 0)");
  auto added = List(UM_LIST_ADDED);
  ASSERT_EQ(added.size(), 2u);
  // The test does not rely on the order the query returns; sorting by GUID puts added-1 before
  // added-client.
  std::sort(added.begin(), added.end(), [](const ALT_UM_MASTER& a, const ALT_UM_MASTER& b) {
    return std::strcmp(a.szGuid, b.szGuid) < 0;
  });
  EXPECT_STREQ(added[0].szGuid, "added-1");
  EXPECT_EQ(added[0].strUmName, "A");
  EXPECT_EQ(added[0].strUrl, "http://a/");
  EXPECT_EQ(added[0].byValidDetails, 1);
  // added-1 has is_assoc_client 0, so its client_master row is not joined: the computer name is
  // empty and the address 0.
  EXPECT_EQ(added[0].strComputerName, "");
  EXPECT_EQ(added[0].dwIpAddress, 0u);
  EXPECT_STREQ(added[1].szGuid, "added-client");
  EXPECT_EQ(added[1].strComputerName, "PC-B");
  EXPECT_EQ(added[1].dwIpAddress, 9u);

  auto clients = List(2);
  ASSERT_EQ(clients.size(), 1u);
  EXPECT_STREQ(clients[0].szGuid, "client-1");
  EXPECT_EQ(clients[0].byIsAssocClient, 1);
  EXPECT_EQ(clients[0].strComputerName, "PC-C");
  EXPECT_EQ(clients[0].dwIpAddress, 7u);
}

// The address and state under which a client update manager is listed.
struct AddressCase {
  // Suffix of the generated test name, taken by the instantiation's name lambda.
  const char* name;
  // Written to client_status, ip_address, ip_address_from_client, ip_add_from_rp_client and
  // client_type of the client row; long long so that 3232235777 fits.
  long long status, ipAddress, fromClient, fromRp, clientType;
  // Expected is_assoc_client, address and computer name of the single listed row.
  BYTE expectedAssoc;
  DWORD expectedAddress;
  const char* expectedComputer;
};

class UmAddressTest : public UmMasterTest, public ::testing::WithParamInterface<AddressCase> {};

// With no status bits set, the address is the first nonzero of ip_address_from_client, ip_address
// and ip_add_from_rp_client: (1, 3232235777, 3) gives 3232235777, (4, 0, 3) gives 4 and (0, 0, 3)
// gives 3. Status 32 takes the rp address even when it is 0. Status 40 lists no client at all, and
// client type 4 keeps is_assoc_client 1 but blanks the address and name.
TEST_P(UmAddressTest, ClientAddressIsChosenByStatusAndSetAddresses) {
  const AddressCase& c = GetParam();
  db_.exec(
      "insert into um_master (guid, um_name, is_added_to_orv, is_assoc_client) values "
      "('um-1', 'U', 1, 1)");
  db_.exec(
      "insert into client_master (guid, computer_name, ip_address, ip_address_from_client, "
      "ip_add_from_rp_client, client_status, client_type) values ('um-1', 'HOST', " +
      std::to_string(c.ipAddress) + ", " + std::to_string(c.fromClient) + ", " +
      std::to_string(c.fromRp) + ", " + std::to_string(c.status) + ", " +
      std::to_string(c.clientType) + ")");
  auto list = List(UM_LIST_ADDED);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].byIsAssocClient, c.expectedAssoc);
  EXPECT_EQ(list[0].dwIpAddress, c.expectedAddress);
  EXPECT_EQ(list[0].strComputerName, c.expectedComputer);
  // dwClientStatus carries the stored status only when client_type has bit 16, so the type-4 case
  // reads 0 while the status-40 case still reports 40.
  const DWORD expectedStatus = c.clientType & 16 ? static_cast<DWORD>(c.status) : 0u;
  EXPECT_EQ(list[0].dwClientStatus, expectedStatus);
}

// 3232235777 is 192.168.1.1, above what a signed 32-bit number holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, UmAddressTest,
    ::testing::Values(AddressCase{"FromClientFirst", 0, 1, 3232235777LL, 3, 16, 1, 3232235777u,
                                  "HOST"},
                      AddressCase{"ThenIpAddress", 0, 4, 0, 3, 16, 1, 4, "HOST"},
                      AddressCase{"ThenRoamingProxy", 0, 0, 0, 3, 16, 1, 3, "HOST"},
                      AddressCase{"NothingSet", 0, 0, 0, 0, 16, 1, 0, "HOST"},
                      AddressCase{"RoamingTakesProxy", 32, 1, 2, 3, 16, 1, 3, "HOST"},
                      AddressCase{"RoamingProxyEvenWhenZero", 32, 1, 2, 0, 16, 1, 0, "HOST"},
                      AddressCase{"DeletedClientIsNoClient", 8 | 32, 1, 2, 3, 16, 0, 0, ""},
                      AddressCase{"NotAnUpdateManagerClient", 0, 1, 2, 3, 4, 1, 0, ""}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return info.param.name; });

TEST_F(UmMasterTest, ValidateAndSingleFlagsChangeOneColumn) {
  db_.exec("insert into um_master (guid, um_name) values ('g', 'G')");
  DWORD dwError = 77;
  ASSERT_TRUE(DBValidateUpdateManagerDetails("g", 1, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select valid_details from um_master"), "1");
  // Validating a GUID that has no row still returns true.
  EXPECT_TRUE(DBValidateUpdateManagerDetails("missing", 1, &dwError));

  const char* columns[] = {"is_added_to_orv", "is_default_um", "is_assoc_client",
                           "is_url_assoc_to_UM"};
  // Ids 1 to 4 select is_added_to_orv, is_default_um, is_assoc_client and is_url_assoc_to_UM in
  // that order, each checked against the single row after its call.
  for (BYTE id = 1; id <= 4; ++id) {
    dwError = 77;
    ASSERT_TRUE(DBSetUpdateManagerMasterData("g", id, 1, &dwError)) << int(id);
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Value(std::string("select ") + columns[id - 1] + " from um_master"), "1");
  }
  // The ids just outside that range, 0 and 5, are refused with code 1.
  for (BYTE id : {BYTE(0), BYTE(5)}) {
    dwError = 77;
    EXPECT_FALSE(DBSetUpdateManagerMasterData("g", id, 0, &dwError));
    EXPECT_EQ(dwError, 1u);
  }
}

// What removal leaves of an update manager's master row.
struct DeleteCase {
  const char* name;
  // is_assoc_client and is_url_assoc_to_UM of the seeded master row.
  int assocClient, urlAssoc;
  // Passed straight to the delete call as its flag.
  DWORD removalFlag;
  // Whether the master row survives the delete; urlAfter is the url it then holds.
  bool rowStays;
  const char* urlAfter;
};

class UmDeleteTest : public UmMasterTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(UmDeleteTest, SideRowsGoAndTheMasterRowStaysOnlyForAClientKept) {
  const DeleteCase& c = GetParam();
  db_.exec(
      "insert into um_master (guid, um_name, url, is_added_to_orv, is_assoc_client, "
      "is_url_assoc_to_UM, valid_details) values ('um', 'Name', 'http://u/', 1, " +
      std::to_string(c.assocClient) + ", " + std::to_string(c.urlAssoc) + ", 1)");
  AddSideRows("um");
  // A second GUID's side rows must all stay, which shows the deletes are keyed by GUID.
  AddSideRows("other");
  // not-there has rows nowhere and must not make the call fail.
  const std::vector<std::string> guids = {"um", "not-there"};
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteUpdateManager(&guids, c.removalFlag, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(SideRows("um"), 0);
  EXPECT_EQ(SideRows("other"), 4);
  // um_updt_details keeps its row for um while the other four side tables lose theirs.
  EXPECT_EQ(Count("select count(*) from um_updt_details where guid='um'"), 1);
  auto rows = db_.query("select um_name, url, is_added_to_orv, valid_details from um_master");
  if (!c.rowStays) {
    EXPECT_TRUE(rows.empty());
    return;
  }
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0][0], "");
  EXPECT_EQ(*rows[0][1], c.urlAfter);
  EXPECT_EQ(*rows[0][2], "0");
  EXPECT_EQ(*rows[0][3], "0");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UmDeleteTest,
    ::testing::Values(DeleteCase{"AddedOnly", 0, 0, 0, false, ""},
                      DeleteCase{"ClientKeptWithoutUrl", 1, 0, 0, true, ""},
                      DeleteCase{"ClientKeptWithItsUrl", 1, 1, 0, true, "http://u/"},
                      DeleteCase{"ClientRemovedByFlag1", 1, 1, 1, false, ""}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

TEST_F(UmMasterTest, DeletingAnEmptyListSucceeds) {
  const std::vector<std::string> none;
  DWORD dwError = 77;
  // An empty GUID list is a success with code 0, not the code 11 the empty master list gives.
  EXPECT_TRUE(DBDeleteUpdateManager(&none, 0, &dwError));
  EXPECT_EQ(dwError, 0u);
}

}  // namespace
}  // namespace orvaltum_test
