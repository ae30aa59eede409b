// The clients of a part of the group tree, with names, for the console and
// with an action's state; their release; the domain check.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "clientdb/clientdb.h"
#include "clientdb_fixture.h"
#include "test_paths.h"

namespace clientdb_test {
namespace {

// Root 0 and group 1 use policy 1, group 2 (below 1) policy 2, group 3
// (below 0) policy 9, which has no row. Clients: r0 (online) in 0, g1
// (disconnected) and the deleted "del" and the part-less "bare" in 1, g2
// (online) in 2, g3 in 3.
class ClientLists : public ClientDbTest {
 protected:
  void SetUp() override {
    ClientDbTest::SetUp();
    db_.exec("delete from groups");
    db_.exec("delete from policy");
    // Policy 3 has a row, but no group uses it.
    db_.exec("insert into policy (PolicyId, PolicyName) values (1, 'P1'), (2, 'P2'), (3, 'P3')");
    db_.exec(
        "insert into groups (GroupId, ParentGrpId, PolicyId, GroupName) values "
        "(0, NULL, 1, 'Root'), (1, 0, 1, 'G1'), (2, 1, 2, 'G2'), (3, 0, 9, 'G3')");
    AddClient("r0", 0, 1);
    AddClient("g1", 1, 2);
    AddClient("del", 1, 8);
    AddClient("g2", 2, 1);
    AddClient("g3", 3, 0);
    // 'bare' gets only a client_master row. The Ex lists leave it out, and the plain list keeps
    // it.
    db_.exec("insert into client_master (guid, GroupId, client_status) values ('bare', 1, 0)");
  }
  void AddClient(const std::string& guid, WORD group, DWORD status) {
    ClientValues values{guid};
    values.groupId = group;
    values.status = status;
    Insert(MakeClientRecord(values));
  }
};

// The accessor lets one helper serve all four element types. Sorting makes comparisons independent
// of the library's order.
template <typename T>
std::vector<std::string> GuidsOf(const T* pArray, DWORD dwCount, const char* (*guid)(const T&)) {
  std::vector<std::string> guids;
  for (DWORD i = 0; i < dwCount; ++i) guids.push_back(guid(pArray[i]));
  std::sort(guids.begin(), guids.end());
  return guids;
}

const char* AgentGuid(const CLIENTAGENTINFO& a) { return a.guid; }
const char* ExGuid(const CLIENTTABLEREC_EX& e) { return e.ClientRec.AgentInfo.guid; }
const char* UtfGuid(const CLIENTTABLEREC_UTF& u) { return u.AgentInfo.guid; }
const char* ActionGuid(const CLIENTS_FOR_ACTION& a) {
  return a.ClientRecEx.ClientRec.AgentInfo.guid;
}

using Strings = std::vector<std::string>;

std::u16string Wide(const WCHAR* pText, size_t cch) {
  std::u16string text;
  // At most cch units are read, and reading stops at the first zero, so a buffer without a
  // terminator is read only within its length.
  for (size_t i = 0; i < cch && pText[i] != 0; ++i) text += pText[i];
  return text;
}

// The export tool's road: the built library loaded, the two exports found
// by name, every client of the tree listed from the root.
TEST_F(ClientLists, TheExportToolsCallThroughTheLoadedLibrary) {
  // RTLD_LOCAL keeps the library's symbols out of the global scope, so the two exports are reached
  // only through dlsym.
  void* pLib =
      dlopen((std::string(orvtest::TestBinDir()) + "/libmirelund.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(pLib, nullptr) << dlerror();
  using GetFn = bool (*)(DWORD, const void*, CLIENTTABLEREC_EX**, DWORD*, BYTE, DWORD*);
  using FreeFn = bool (*)(CLIENTTABLEREC_EX**);
  auto pGet = reinterpret_cast<GetFn>(dlsym(pLib, "DBGetClientsForGroupOrPolicyEx"));
  auto pFree = reinterpret_cast<FreeFn>(dlsym(pLib, "DBDeleteClientArrEx"));
  ASSERT_NE(pGet, nullptr);
  ASSERT_NE(pFree, nullptr);
  WORD wRoot = 0;
  CLIENTTABLEREC_EX* pClients = nullptr;
  DWORD dwCount = 0, dwError = 77;
  // Kind 0 with recursion from the root yields g1, g2 and r0. It leaves out g3, whose group's
  // policy has no row, as well as the deleted 'del' and the part-less 'bare'.
  ASSERT_TRUE(pGet(0, &wRoot, &pClients, &dwCount, 1, &dwError)) << dwError;
  EXPECT_EQ(GuidsOf(pClients, dwCount, ExGuid), (Strings{"g1", "g2", "r0"}));
  for (DWORD i = 0; i < dwCount; ++i) {
    const std::string guid = ExGuid(pClients[i]);
    // Each record carries its own group's name, and the policy name follows that group's policy,
    // so only g2 in group 2 shows P2.
    EXPECT_EQ(Wide(pClients[i].GroupName, 256), guid == "r0"   ? u"Root"
                                                : guid == "g1" ? u"G1"
                                                               : u"G2");
    EXPECT_EQ(Wide(pClients[i].PolicyName, 256), guid == "g2" ? u"P2" : u"P1");
  }
  EXPECT_TRUE(pFree(&pClients));
  dlclose(pLib);
}

struct SelectionCase {
  const char* name;
  DWORD kind;
  const void* id;
  BYTE recursive;
  bool ok;
  DWORD error;
  Strings ex;  // what the Ex list gives
};

TEST_F(ClientLists, SelectionsOfTheExList) {
  static const WORD kRoot = 0, kGroup1 = 1, kGroup3 = 3;
  // An acsync row for group 2 makes g2 the only client of kind 2.
  db_.exec("insert into acsync (GroupId) values (2)");
  // For kind 1 the id is the policy number itself, cast to a pointer. Policy 1 covers r0 and g1 in
  // groups 0 and 1. "policy 0" passes a null id, so it is the only case whose outputs keep their
  // sentinels.
  const SelectionCase cases[] = {
      {"root alone", 0, &kRoot, 0, true, 0, {"r0"}},
      {"group 1 and below", 0, &kGroup1, 1, true, 0, {"g1", "g2"}},
      {"group without a policy row", 0, &kGroup3, 0, false, 11, {}},
      {"policy 1", 1, reinterpret_cast<const void*>(1), 0, true, 0, {"g1", "r0"}},
      {"policy no group uses", 1, reinterpret_cast<const void*>(3), 0, false, 1, {}},
      {"policy 0", 1, nullptr, 0, false, 1, {}},
      {"synchronised groups", 2, &kRoot, 0, true, 0, {"g2"}},
      {"kind 3", 3, &kRoot, 0, false, 1, {}},
  };
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    CLIENTTABLEREC_EX* pClients = reinterpret_cast<CLIENTTABLEREC_EX*>(1);
    DWORD dwCount = 77, dwError = 77;
    EXPECT_EQ(
        DBGetClientsForGroupOrPolicyEx(c.kind, c.id, &pClients, &dwCount, c.recursive, &dwError),
        c.ok);
    EXPECT_EQ(dwError, c.error);
    if (!c.ok) {
      // A refused argument leaves the results alone; a refused selection clears them.
      if (c.id != nullptr) {
        EXPECT_EQ(pClients, nullptr);
        EXPECT_EQ(dwCount, 0u);
      }
      continue;
    }
    EXPECT_EQ(GuidsOf(pClients, dwCount, ExGuid), c.ex);
    EXPECT_TRUE(DBDeleteClientArrEx(&pClients));
  }
}

struct PlainCase {
  const char* name;
  WORD group;
  BYTE includeDeleted;
  BYTE onlineFirst;
  Strings guids;
};

TEST_F(ClientLists, PlainListTakesEveryGroupAndItsOptions) {
  // Unlike the Ex list, the plain list returns g3 in group 3 and 'bare'. includeDeleted adds
  // 'del', and from the root with onlineFirst all five undeleted clients return.
  const PlainCase cases[] = {
      {"group without a policy row", 3, 0, 0, {"g3"}},
      {"clients without parts", 1, 0, 0, {"bare", "g1", "g2"}},
      {"deleted included", 1, 1, 0, {"bare", "del", "g1", "g2"}},
      {"online first", 0, 0, 1, {"bare", "g1", "g2", "g3", "r0"}},
  };
  for (const PlainCase& c : cases) {
    SCOPED_TRACE(c.name);
    CLIENTAGENTINFO* pClients = nullptr;
    DWORD dwCount = 0, dwError = 77;
    ASSERT_TRUE(DBGetClientsForGroupOrPolicy(0, &c.group, &pClients, &dwCount, 1, &dwError,
                                             c.includeDeleted, c.onlineFirst))
        << dwError;
    EXPECT_EQ(GuidsOf(pClients, dwCount, AgentGuid), c.guids);
    // The first two entries must be the online g2 and r0 in either order. GuidsOf sorts just those
    // two, and first[0] names the head on failure.
    if (c.onlineFirst == 1) {
      const Strings first = {pClients[0].guid, pClients[1].guid};
      EXPECT_EQ(GuidsOf(pClients, 2, AgentGuid), (Strings{"g2", "r0"})) << first[0];
    }
    EXPECT_TRUE(DBDeleteClientArr(&pClients));
  }
}

TEST_F(ClientLists, ConsoleListCutsNamesAt255Bytes) {
  // A 300-byte name on policy 1 checks the cut for g1. g2 keeps P2 from policy 2.
  db_.exec("update policy set PolicyName = repeat('x', 300) where PolicyId = 1");
  const WORD wGroup = 1;
  CLIENTTABLEREC_UTF* pClients = nullptr;
  DWORD dwCount = 0, dwError = 77;
  ASSERT_TRUE(DBGetClientsForGroupOrPolicyExForUI(0, &wGroup, &pClients, &dwCount, 1, &dwError));
  ASSERT_EQ(GuidsOf(pClients, dwCount, UtfGuid), (Strings{"g1", "g2"}));
  for (DWORD i = 0; i < dwCount; ++i) {
    const std::string guid = UtfGuid(pClients[i]);
    EXPECT_EQ(std::string(pClients[i].PolicyName), guid == "g1" ? std::string(255, 'x') : "P2");
    EXPECT_EQ(std::string(pClients[i].GroupName), guid == "g1" ? "G1" : "G2");
    EXPECT_EQ(pClients[i].OSInfo.OsPlatform, 0);
  }
  EXPECT_TRUE(DBDeleteClientUTFArr(&pClients));
}

TEST_F(ClientLists, ActionListCarriesTheActionsState) {
  // Only g1 gets an action row, so g2 must come back with all action fields zero.
  db_.exec(
      "insert into client_action_Info (guid, scan_status, scan_notification_time, "
      "updrollback_id) values ('g1', 3, 1234567890123, 7)");
  CLIENTS_FOR_ACTION* pClients = nullptr;
  DWORD dwCount = 0, dwError = 77;
  ASSERT_TRUE(
      DBGetClientsForGroupWithAction(CLIENT_ACTION_TYPE_SCAN, 1, &pClients, &dwCount, 1, &dwError))
      << dwError;
  ASSERT_EQ(GuidsOf(pClients, dwCount, ActionGuid), (Strings{"g1", "g2"}));
  for (DWORD i = 0; i < dwCount; ++i) {
    CLIENT_ACTION_STATE state;
    // The state is copied out and each field read into a local, giving EXPECT_EQ plain objects to
    // bind its references to.
    std::memcpy(&state, &pClients[i].Action, sizeof(state));
    const bool bG1 = std::string(ActionGuid(pClients[i])) == "g1";
    const DWORD dwStatus = state.action_status;
    const INT64 llTime = state.notification_time;
    const DWORD dwRollbackId = state.updrollback_id;
    EXPECT_EQ(dwStatus, bG1 ? 3u : 0u);
    EXPECT_EQ(llTime, bG1 ? 1234567890123 : 0);
    EXPECT_EQ(dwRollbackId, bG1 ? 7u : 0u);
    EXPECT_EQ(Wide(pClients[i].ClientRecEx.GroupName, 256), bG1 ? u"G1" : u"G2");
  }
  EXPECT_TRUE(DBDeleteClientArrForGroupWithAction(&pClients));

  CLIENTS_FOR_ACTION_UTF* pUtf = nullptr;
  // Without recursion, group 1 yields only g1, not g2 in group 2.
  ASSERT_TRUE(DBGetClientsForGroupWithActionForUI(CLIENT_ACTION_TYPE_SCAN, 1, &pUtf, &dwCount, 0,
                                                  &dwError));
  ASSERT_EQ(dwCount, 1u);
  EXPECT_STREQ(pUtf[0].ClientRecUtf.AgentInfo.guid, "g1");
  const DWORD dwStatus = pUtf[0].Action.action_status;
  EXPECT_EQ(dwStatus, 3u);
  EXPECT_TRUE(DBDeleteClientArrForGroupWithActionForUI(&pUtf));
}

TEST_F(ClientLists, ActionListRefusesKindsItDoesNotList) {
  // Each refused kind returns false with error 1 and still resets the output pointer from its
  // dummy value to nullptr.
  for (DWORD dwType : {0u, 8u, 10u, 12u}) {
    SCOPED_TRACE(dwType);
    CLIENTS_FOR_ACTION* pClients = reinterpret_cast<CLIENTS_FOR_ACTION*>(1);
    DWORD dwCount = 77, dwError = 77;
    EXPECT_FALSE(DBGetClientsForGroupWithAction(dwType, 1, &pClients, &dwCount, 1, &dwError));
    EXPECT_EQ(dwError, 1u);
    EXPECT_EQ(pClients, nullptr);
  }
}

TEST_F(ClientLists, ReleasesRefuseOnlyANullAddress) {
  CLIENTTABLEREC_EX* pNone = nullptr;
  // Releasing an empty array through the address of a null pointer succeeds, while a null address
  // is refused by every release function.
  EXPECT_TRUE(DBDeleteClientArrEx(&pNone));
  EXPECT_FALSE(DBDeleteClientArrEx(nullptr));
  EXPECT_FALSE(DBDeleteClientArr(nullptr));
  EXPECT_FALSE(DBDeleteClientAgntUTFArr(nullptr));
  EXPECT_FALSE(DBDeleteClientUTFArr(nullptr));
  EXPECT_FALSE(DBDeleteClientArrForGroupWithAction(nullptr));
  EXPECT_FALSE(DBDeleteClientArrForGroupWithActionForUI(nullptr));
}

struct DomainCase {
  const char16_t* name;
  const char16_t* domain;
  bool found;
  DWORD error;
};

TEST_F(ClientLists, DomainCheckFindsTheNameInAnyOfItsDomains) {
  // g1 and g3 share the computer name in the domains CORP and OTHER, and g2 is given status 2.
  db_.exec(
      "update client_master set computer_name = 'PC-G1', domain_name = 'CORP', client_status = 1 "
      "where guid = 'g1'");
  db_.exec(
      "update client_master set computer_name = 'PC-G1', domain_name = 'OTHER' "
      "where guid = 'g3'");
  db_.exec(
      "update client_master set computer_name = 'PC-TWO', domain_name = 'CORP', "
      "client_status = 2 where guid = 'g2'");
  const std::u16string longName(260, u'N');
  // Name and domain match regardless of case, and g3's name is found under OTHER. A 260-unit name
  // is refused with error 1, unlike the lookups that find nothing, which give 11.
  const DomainCase cases[] = {
      {u"pc-g1", u"corp", true, 0},
      {u"PC-G1", u"other", true, 0},
      {u"pc-g1", u"nowhere", false, 11},
      {u"pc-two", u"corp", false, 11},  // status exactly 2 is left out
      {u"nobody", u"corp", false, 11},
      {longName.c_str(), u"corp", false, 1},
  };
  for (const DomainCase& c : cases) {
    // Only the first eight units are narrowed to char for the trace. The case names are ASCII, so
    // nothing is lost.
    SCOPED_TRACE(std::string(c.name, c.name + std::min<size_t>(8, std::u16string(c.name).size())));
    DWORD dwError = 77;
    EXPECT_EQ(DBIsClientExistInDomain(c.name, c.domain, &dwError), c.found);
    EXPECT_EQ(dwError, c.error);
  }
}

}  // namespace
}  // namespace clientdb_test
