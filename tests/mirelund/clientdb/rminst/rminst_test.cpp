// The remote-install lists: machines added with shared enciphered
// credentials, replaced while pending, updated and deleted by selector,
// read back with their passwords deciphered, and cleaned up.
#include "clientdb/rminst/rminst.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clientdb_fixture.h"
#include "shared/dbcipher.h"
#include "log_env.h"

namespace clientdb_test {
namespace {

// The log of this program, read back by the test that checks what a
// failing add leaves in it.
::testing::Environment* const kLog =
    ::testing::AddGlobalTestEnvironment(new log_test::LogEnvironment());

// Builds a pending machine in domain "corp" and group "lab" with group id 7. Only the name, the
// directory-sync flag and the credentials vary between calls.
RMINST_PENDING_CLIENT Machine(const std::string& name, BYTE bSync = 0,
                              std::vector<RMINST_CREDENTIAL> creds = {}) {
  RMINST_PENDING_CLIENT machine;
  machine.info.machine_name = name;
  machine.info.domain_name = "corp";
  machine.info.group_name = "lab";
  machine.bADSyncClient = bSync;
  machine.wGroupId = 7;
  machine.dwIPAddress = 0xC0A80001u;  // above 2^31
  machine.credentials = std::move(creds);
  return machine;
}

class RmInstall : public ClientDbTest {
 protected:
  // Adds the list and requires success with error 0.
  void Add(RMINST_CLIENT_LIST list) {
    DWORD dwError = 77;
    ASSERT_TRUE(DBAddClientListToRmInstall(&list, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
  }
  long long IdOf(const std::string& name) {
    return Number("select client_id from rminst_clients where machine_name = '" + name + "'");
  }
  // Reads the pending list, requires that success and error 0 go together, copies the list, and
  // releases the original with its own free call. A null list gives an empty copy.
  RMINST_CLIENT_LIST Pending(DWORD* pdwError) {
    RMINST_CLIENT_LIST* pList = nullptr;
    const bool bOk = DBGetPendingClientListForRmInstall(&pList, pdwError);
    EXPECT_EQ(bOk, *pdwError == 0) << *pdwError;
    if (pList == nullptr) return {};
    RMINST_CLIENT_LIST copy = *pList;
    EXPECT_TRUE(DBFreePendingClientListForRmInstall(pList));
    return copy;
  }
  // The machine names of rminst_clients with their status, in id order.
  std::string Machines() {
    std::string text;
    // Lists every machine as "name:status " in id order, so one string comparison checks both rows
    // and statuses.
    for (const auto& row :
         db_.query("select machine_name, install_status from rminst_clients order by client_id"))
      text += *row[0] + ":" + *row[1] + " ";
    return text;
  }
  // Three machines: a (web console, pending), b (web console, status 4),
  // c (directory sync, pending).
  void ThreeMachines() {
    // Machines a and b share the credential u/p, and c has v/q. The following update moves b out
    // of pending.
    Add({Machine("a", 0, {{"u", "p"}}), Machine("b", 0, {{"u", "p"}}),
         Machine("c", 1, {{"v", "q"}})});
    db_.exec("update rminst_clients set install_status = 4 where machine_name = 'b'");
  }
};

// An identical username and password is stored once and linked to both machines. The stored
// password equals EncryptData's output for the same text. The credential row survives while any
// link remains and is removed with the last machine.
TEST_F(RmInstall, TwoMachinesShareOneCredentialRowThatOutlivesOne) {
  Add({Machine("m1", 0, {{"admin", "s3cret"}}), Machine("m2", 0, {{"admin", "s3cret"}})});
  EXPECT_EQ(Number("select count(*) from rminst_credentials"), 1);
  EXPECT_EQ(Number("select count(*) from rminst_credential_map"), 2);
  std::string strCipher;
  ASSERT_TRUE(EncryptData("s3cret", strCipher));
  EXPECT_EQ(Value("select password from rminst_credentials"), strCipher);

  int64_t llId = IdOf("m1");
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteRmInstallData(2, &llId, 0, &dwError)) << dwError;
  EXPECT_EQ(Machines(), "m2:1 ");
  EXPECT_EQ(Number("select count(*) from rminst_credentials"), 1);
  llId = IdOf("m2");
  ASSERT_TRUE(DBDeleteRmInstallData(2, &llId, 0, &dwError)) << dwError;
  EXPECT_EQ(Number("select count(*) from rminst_credentials"), 0);
  EXPECT_EQ(Number("select count(*) from rminst_credential_map"), 0);
}

// Adding a pending machine under a name that already exists with the same sync flag replaces it: a
// new id and the new credential, with still one row. A sync flag of 1, or an existing row no
// longer pending (status 3), makes the add insert another row.
TEST_F(RmInstall, APendingMachineIsReplacedAndAnotherStateKept) {
  Add({Machine("m1", 0, {{"old", "pw"}})});
  const long long llFirst = IdOf("m1");
  Add({Machine("m1", 0, {{"new", "pw"}})});
  EXPECT_EQ(Machines(), "m1:1 ");
  EXPECT_NE(IdOf("m1"), llFirst);
  EXPECT_EQ(Value("select username from rminst_credentials"), "new");
  // The same name found by directory synchronisation is another machine.
  Add({Machine("m1", 1)});
  EXPECT_EQ(Number("select count(*) from rminst_clients"), 2);
  db_.exec("update rminst_clients set install_status = 3");
  Add({Machine("m1", 0)});
  EXPECT_EQ(Number("select count(*) from rminst_clients"), 3);
}

// The password of u2 can no longer be deciphered, so only u2 is dropped, and m1 keeps u1 and u3. A
// NULL password comes back as an empty one. A group name of "NULL" reads back as "". Once no
// machine is pending, the read reports error 11.
TEST_F(RmInstall, PendingListDeciphersAndDropsOnlyTheBadCredential) {
  RMINST_PENDING_CLIENT noGroup = Machine("bare");
  noGroup.info.group_name = "NULL";
  Add({Machine("m1", 1, {{"u1", "p1"}, {"u2", "p2"}, {"u3", "p3"}}), noGroup});
  db_.exec(
      "update rminst_credentials set password = '%%%not a cipher' where username = 'u2'; "
      "update rminst_credentials set password = NULL where username = 'u3'");
  DWORD dwError = 77;
  const RMINST_CLIENT_LIST list = Pending(&dwError);
  EXPECT_EQ(dwError, 0u);
  ASSERT_EQ(list.size(), 2u);
  const RMINST_PENDING_CLIENT& m1 = list[0];
  EXPECT_EQ(m1.info.machine_name, "m1");
  EXPECT_EQ(m1.info.domain_name, "corp");
  EXPECT_EQ(m1.info.group_name, "lab");
  EXPECT_EQ(m1.info.install_status, 1u);
  // GroupId in the info stays 0, while the group id given on add comes back in wGroupId.
  EXPECT_EQ(m1.info.GroupId, 0);
  EXPECT_EQ(m1.wGroupId, 7);
  EXPECT_EQ(m1.bADSyncClient, 1);
  EXPECT_EQ(m1.dwIPAddress, 0xC0A80001u);
  EXPECT_GT(m1.info.updated_time, 1600000000);
  ASSERT_EQ(m1.credentials.size(), 2u);
  EXPECT_EQ(m1.credentials[0].username + "/" + m1.credentials[0].password, "u1/p1");
  EXPECT_EQ(m1.credentials[1].username + "/" + m1.credentials[1].password, "u3/");
  EXPECT_EQ(list[1].info.machine_name, "bare");
  EXPECT_EQ(list[1].info.group_name, "");
  EXPECT_TRUE(list[1].credentials.empty());

  db_.exec("update rminst_clients set install_status = 2");
  Pending(&dwError);
  EXPECT_EQ(dwError, 11u);
}

TEST_F(RmInstall, SelectorsOfUpdateAndDelete) {
  struct Case {
    DWORD dwSelector;
    bool bValue;  // pass a value (for selector 1 a meaningless one)
    int64_t llValue;
    BYTE bSync;
    bool bOk;
    const char* updated;  // the machines after an update to status 9
    const char* deleted;  // the machines after the delete
  };
  // Selector 1 picks every machine with the given sync flag and ignores the value. Selector 2
  // picks a client id, and -1 matches nothing but still succeeds. Selector 3 picks by a DWORD
  // status value within the sync flag: 4 picks b, and 1 with sync 1 picks c. Selector 4 fails and
  // changes nothing.
  const Case cases[] = {
      {1, true, 12345, 0, true, "a:9 b:9 c:1 ", "c:1 "},
      {1, false, 0, 1, true, "a:1 b:4 c:9 ", "a:1 b:4 "},
      {3, true, 4, 0, true, "a:1 b:9 c:1 ", "a:1 c:1 "},
      {3, true, 1, 1, true, "a:1 b:4 c:9 ", "a:1 b:4 "},
      {2, true, -1, 0, true, "a:1 b:4 c:1 ", "a:1 b:4 c:1 "},
      {4, true, 1, 0, false, "a:1 b:4 c:1 ", "a:1 b:4 c:1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dwSelector * 10 + c.bSync);
    // All three tables are emptied so that each case starts from the same three machines.
    db_.exec(
        "delete from rminst_clients; delete from rminst_credentials; "
        "delete from rminst_credential_map");
    ThreeMachines();
    int64_t llValue = c.llValue;
    DWORD dwMask = static_cast<DWORD>(c.llValue);
    // Selector 3 reads its value as a DWORD, and the others as a 64-bit id, so each gets a pointer
    // to the matching type.
    void* pValue = !c.bValue ? nullptr : c.dwSelector == 3 ? static_cast<void*>(&dwMask) : &llValue;
    DWORD dwError = 77;
    EXPECT_EQ(DBUpdateRmInstallationStatus(c.dwSelector, pValue, c.bSync, 9, &dwError, 5), c.bOk);
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Machines(), c.updated);
    // The statuses are restored after the update, so the delete selects from the same starting
    // state.
    db_.exec(
        "update rminst_clients set install_status = 1 where machine_name <> 'b'; "
        "update rminst_clients set install_status = 4 where machine_name = 'b'");
    dwError = 77;
    EXPECT_EQ(DBDeleteRmInstallData(c.dwSelector, pValue, c.bSync, &dwError), c.bOk);
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Machines(), c.deleted);
    // Links and credentials never outlive their machines.
    EXPECT_EQ(Number("select count(*) from rminst_credential_map where client_id not in "
                     "(select client_id from rminst_clients)"),
              0);
    EXPECT_EQ(Number("select count(*) from rminst_credentials where cred_id not in "
                     "(select cred_id from rminst_credential_map)"),
              0);
  }
  // The update stamps the error code and the time.
  int64_t llId = IdOf("a");
  DWORD dwError = 77;
  // The last argument is stored as the install error code.
  ASSERT_TRUE(DBUpdateRmInstallationStatus(2, &llId, 0, 2, &dwError, 1603));
  EXPECT_EQ(Number("select install_error_code from rminst_clients where machine_name = 'a'"), 1603);
}

// Machine c is finished (status 2), so its links and its credential v/q are dropped, while a's and
// b's shared credential and all three machine rows stay.
TEST_F(RmInstall, CleanUpDropsTheLinksOfFinishedMachines) {
  ThreeMachines();
  db_.exec("update rminst_clients set install_status = 2 where machine_name = 'c'");
  DWORD dwError = 77;
  ASSERT_TRUE(DBCleanRmInstallCredentials(&dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Value("select group_concat(username) from rminst_credentials"), "u");
  EXPECT_EQ(Number("select count(*) from rminst_credential_map"), 2);
  EXPECT_EQ(Number("select count(*) from rminst_clients"), 3);

  // With no links left the cleanup fails with error 11. When the credentials are also empty, it
  // fails with error 0.
  db_.exec("delete from rminst_credential_map");
  EXPECT_FALSE(DBCleanRmInstallCredentials(&dwError));
  EXPECT_EQ(dwError, 11u);
  db_.exec("delete from rminst_credentials");
  EXPECT_FALSE(DBCleanRmInstallCredentials(&dwError));
  EXPECT_EQ(dwError, 0u);
}

// Only machines without directory sync are listed, with GroupId taken from the group id given on
// add.
TEST_F(RmInstall, WebConsoleListHasNoDirectorySyncMachine) {
  ThreeMachines();
  std::vector<RMINST_CLIENT_INFO>* pList = nullptr;
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetClientListForRmInstall(&pList, &dwError)) << dwError;
  ASSERT_NE(pList, nullptr);
  ASSERT_EQ(pList->size(), 2u);
  EXPECT_EQ((*pList)[0].machine_name, "a");
  EXPECT_EQ((*pList)[0].GroupId, 7);
  EXPECT_EQ((*pList)[0].client_id, IdOf("a"));
  EXPECT_EQ((*pList)[1].machine_name, "b");
  EXPECT_EQ((*pList)[1].install_status, 4u);
  EXPECT_TRUE(DBFreeClientListForRmInstall(pList));

  db_.exec("delete from rminst_clients where ad_sync_clients = 0");
  // The pointer is preset to a non-null value to show that a failed read sets it back to nullptr.
  pList = reinterpret_cast<std::vector<RMINST_CLIENT_INFO>*>(1);
  EXPECT_FALSE(DBGetClientListForRmInstall(&pList, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pList, nullptr);
  db_.exec("delete from rminst_clients");
  EXPECT_FALSE(DBGetClientListForRmInstall(&pList, &dwError));
  EXPECT_EQ(dwError, 11u);
  // A missing table gives error 4, distinct from the error 11 of an empty result.
  db_.exec("drop table rminst_clients");
  EXPECT_FALSE(DBGetClientListForRmInstall(&pList, &dwError));
  EXPECT_EQ(dwError, 4u);
}

TEST_F(RmInstall, IdsPast2To31LinkTheRightRows) {
  // Both ids start beyond 32 bits, so a narrowing anywhere on the path would link the wrong rows
  // or lose the id.
  db_.exec(
      "alter table rminst_clients auto_increment = 3000000000; "
      "alter table rminst_credentials auto_increment = 5000000000");
  Add({Machine("big", 0, {{"u", "p"}})});
  EXPECT_EQ(IdOf("big"), 3000000000LL);
  EXPECT_EQ(Value("select concat(client_id, '/', cred_id) from rminst_credential_map"),
            "3000000000/5000000000");
  DWORD dwError = 77;
  const RMINST_CLIENT_LIST list = Pending(&dwError);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].info.client_id, 3000000000LL);
  ASSERT_EQ(list[0].credentials.size(), 1u);
  EXPECT_EQ(list[0].credentials[0].password, "p");
}

// Dropping the password column makes the add fail with error 7 and roll back, so only "kept"
// remains. The log must name the exception and the username, but hold neither the plain password
// nor its cipher.
TEST_F(RmInstall, AFailingAddRollsBackAndLogsNoPassword) {
  Add({Machine("kept")});
  std::string strCipher;
  ASSERT_TRUE(EncryptData("Very$ecret", strCipher));
  // Only the log text written after this point is searched, so output from earlier tests cannot
  // satisfy or break the checks.
  const size_t nLogStart = log_test::LogEnvironment::Text().size();
  db_.exec("alter table rminst_credentials drop column password");
  DWORD dwError = 77;
  RMINST_CLIENT_LIST list = {Machine("new", 0, {{"admin", "Very$ecret"}})};
  EXPECT_FALSE(DBAddClientListToRmInstall(&list, &dwError));
  EXPECT_EQ(dwError, 7u);
  EXPECT_EQ(Machines(), "kept:1 ");
  const std::string log = log_test::LogEnvironment::Text().substr(nLogStart);
  EXPECT_NE(log.find("MySQL Exception"), std::string::npos);
  EXPECT_NE(log.find("admin"), std::string::npos);
  EXPECT_EQ(log.find(strCipher), std::string::npos);
  EXPECT_EQ(log.find("Very$ecret"), std::string::npos);
}

// The check succeeds against the emptied policy and groups tables and does not fill them again. A
// null error pointer makes it fail.
TEST_F(RmInstall, ConnectivityCheckDoesNotRefillTheMirror) {
  db_.exec("delete from policy; delete from `groups`");
  DWORD dwError = 77;
  EXPECT_TRUE(DBCheckMySqlConnectivity(&dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Number("select count(*) from policy"), 0);
  EXPECT_EQ(Number("select count(*) from `groups`"), 0);
  EXPECT_FALSE(DBCheckMySqlConnectivity(nullptr));
}

// A null list or value pointer is refused with error 1, for selectors 2 and 3 of the update and
// delete as well. Each call with a null error pointer, and each free of a null list, returns
// false.
TEST_F(RmInstall, NullArgumentsAreRefused) {
  DWORD dwError = 77;
  EXPECT_FALSE(DBAddClientListToRmInstall(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  for (DWORD dwSelector : {2u, 3u}) {
    dwError = 77;
    EXPECT_FALSE(DBUpdateRmInstallationStatus(dwSelector, nullptr, 0, 1, &dwError, 0));
    EXPECT_EQ(dwError, 1u);
    dwError = 77;
    EXPECT_FALSE(DBDeleteRmInstallData(dwSelector, nullptr, 0, &dwError));
    EXPECT_EQ(dwError, 1u);
  }
  dwError = 77;
  EXPECT_FALSE(DBGetClientListForRmInstall(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetPendingClientListForRmInstall(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  RMINST_CLIENT_LIST list;
  RMINST_CLIENT_LIST* pList = nullptr;
  EXPECT_FALSE(DBAddClientListToRmInstall(&list, nullptr));
  EXPECT_FALSE(DBUpdateRmInstallationStatus(1, nullptr, 0, 1, nullptr, 0));
  EXPECT_FALSE(DBDeleteRmInstallData(1, nullptr, 0, nullptr));
  EXPECT_FALSE(DBGetPendingClientListForRmInstall(&pList, nullptr));
  EXPECT_FALSE(DBCleanRmInstallCredentials(nullptr));
  EXPECT_FALSE(DBFreeClientListForRmInstall(nullptr));
  EXPECT_FALSE(DBFreePendingClientListForRmInstall(nullptr));
}

}  // namespace
}  // namespace clientdb_test
