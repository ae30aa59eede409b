// The patch-management server of the policies and the patch lists of one
// client, against the fixture's MariaDB, whose stand-in procedures record
// the arguments they are called with. The pool holds one connection, so a
// connection left busy by one export would stop the next.
#include "polsett/sections/patch_lists.h"

#include <gtest/gtest.h>
#include <pellicor/pellicor.h>

#include <functional>
#include <string>
#include <vector>

#include "guid_failure.h"
#include "polsett/polsett.h"
#include "polsett_mysql_fixture.h"
#include "section_samples.h"

namespace {

using namespace polsett_test;

// Comparable copy of one PATCH_INFO entry.
struct Patch {
  DWORD dwRevision;
  std::string strGuid;
  int nScanType;
};

// Copies each entry in list order, so whole lists can be compared with EXPECT_EQ.
std::vector<Patch> Entries(const PATCH_INFO_LIST& list) {
  std::vector<Patch> vt;
  for (const PATCH_INFO& info : list.vtPatchInfo) {
    const DWORD dwRevision = info.patch_revision;  // the packed field copied out
    vt.push_back({dwRevision, info.patch_guid, info.scan_type});
  }
  return vt;
}

// Needed by EXPECT_EQ on single Patch values and on vectors of them.
bool operator==(const Patch& a, const Patch& b) {
  return a.dwRevision == b.dwRevision && a.strGuid == b.strGuid && a.nScanType == b.nScanType;
}

class PatchListsTest : public PolsettMySqlTest {
 protected:
  void SetUp() override {
    PolsettMySqlTest::SetUp();
    // A list call that kept its connection busy would make any later export in the same test fail,
    // which the last test checks.
    ASSERT_TRUE(SetDBConnectionObjectLimit(0, 1));
    // Policies 4 and 6 use server {pm-a}, policy 5 server {pm-b}.
    for (WORD wPolicy : {WORD{5}, WORD{4}, WORD{6}}) {
      // Port 8443 and SSL off are set on every policy so that a later update to 65535 and SSL on
      // shows row by row.
      PATCH_MANAGEMENT_SETTINGS pm = PatchSample(1);
      pm.pm_server_guid = wPolicy == 5 ? "{pm-b}" : "{pm-a}";
      pm.port = 8443;
      pm.ssl_enable = 0;
      DWORD dwError = 0;
      ASSERT_TRUE(
          DBSetPolicySettings(wPolicy, SECTION_PATCH_MANAGEMENT_SETTINGS, &pm, nullptr, &dwError));
    }
    // Severity 7 belongs to policy 5. Group 2 uses policy 5, so the schedule call for c-roaming
    // passes 7.
    SCHD_PATCH_MANAGEMENT_SETTINGS schedule = PatchScheduleSample(1);
    schedule.severity = 7;
    DWORD dwError = 0;
    ASSERT_TRUE(DBSetPolicySettings(5, SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS, &schedule, nullptr,
                                    &dwError));
    // The third column ties a group to a policy: group 2 goes to policy 5, group 3 to policy 4.
    mysql_.exec(
        "insert into groups values (0, NULL, 1, 'Root', 'g0'), (1, 0, 1, 'Default', 'g1'),"
        " (2, 1, 5, 'Sales', 'g2'), (3, 1, 4, 'Lab', 'g3')");
    // c-roaming and c-home differ only in client_status (33 against 1). In the expected install
    // calls, c-roaming's arguments become 3,-1,1 while c-home's stay 1,2,0.
    mysql_.exec(
        "insert into client_master (guid, GroupId, client_type, client_status) values"
        " ('c-roaming', 2, 1, 33), ('c-home', 2, 1, 1), ('c-lab', 3, 1, 0)");
    // Only policies 4 and 6 get MySQL rows, so only their new GUIDs can be mirrored.
    mysql_.exec("insert into policy values (4, 'policy 4', 'guid-4'), (6, 'policy 6', 'guid-6')");
  }

  // Revisions start at 4000000001, above 2147483647, so a signed 32-bit read would not give them
  // back. Each patch's scan_type is its index.
  void AddPatches(const char* pszList, int nCount) {
    for (int i = 1; i <= nCount; ++i) {
      mysql_.exec(
          "insert into pm_patch_rows (list, pmserver_id, patch_revision, patch_guid,"
          " scan_type) values ('" +
          std::string(pszList) + "', 'pms-1', " +
          std::to_string(4000000000u + static_cast<unsigned>(i)) + ", '{patch-" +
          std::to_string(i) + "}', " + std::to_string(i) + ")");
    }
  }
  // Each procedure call with its arguments, in call order.
  std::vector<std::string> Calls() {
    std::vector<std::string> vt;
    for (const auto& row : mysql_.query("select procedure_name, arguments from pm_procedure_calls"
                                        " order by id"))
      vt.push_back(row[0].value_or("") + "(" + row[1].value_or("") + ")");
    return vt;
  }
  // GUID from the local policy table.
  std::string Guid(WORD wPolicy) {
    return Text("select GUID from policy where PolicyId=" + std::to_string(wPolicy));
  }
};

TEST_F(PatchListsTest, ServerInUse) {
  const struct {
    const char* pszGuid;
    BYTE byUsed;
  } cases[] = {{"{pm-a}", 1}, {"{pm-b}", 1}, {"{pm-z}", 0}, {"{pm-a}' or '1'='1", 0}};
  // {pm-a} and {pm-b} are in use and {pm-z} is not. The quoted text is taken as one literal GUID
  // and matches no policy.
  for (const auto& c : cases) {
    BYTE byUsed = 77;
    DWORD dwError = 77;
    EXPECT_TRUE(DBIsPMServerUsedInPolicy(c.pszGuid, &byUsed, &dwError)) << c.pszGuid;
    EXPECT_EQ(byUsed, c.byUsed) << c.pszGuid;
    EXPECT_EQ(dwError, 0u);
  }
  DWORD dwError = 77;
  // A null GUID fails with error 1.
  EXPECT_FALSE(DBIsPMServerUsedInPolicy(nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("PMServer: {pm-z} is not used in policy"), std::string::npos);
}

TEST_F(PatchListsTest, NewPortGivesThePoliciesNewGuidsMirroredToMySql) {
  std::vector<WORD> vtIds = {99};
  DWORD dwError = 77;
  // The 99 is replaced with the policies that use {pm-a}. Each of them gets a new GUID, which is
  // copied to MySQL.
  ASSERT_TRUE(DBUpdatePMSSettingsInPolicies("{pm-a}", 65535, 1, &vtIds, &dwError)) << NewLog();
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(vtIds, (std::vector<WORD>{4, 6}));  // pm_settings order
  for (WORD wPolicy : {WORD{4}, WORD{6}}) {
    const std::string strGuid = Guid(wPolicy);
    EXPECT_NE(strGuid, "guid-" + std::to_string(wPolicy));
    EXPECT_EQ(
        mysql_.queryValue("select GUID from policy where PolicyId=" + std::to_string(wPolicy)),
        strGuid);
  }
  // Policy 5 uses {pm-b}, so its GUID, port and SSL flag stay as they were.
  EXPECT_EQ(Guid(5), "guid-5");
  EXPECT_EQ(Text("select group_concat(PolicyId || ':' || port || ':' || ssl_enable) from"
                 " (select * from pm_settings order by PolicyId)"),
            "4:65535:1,5:8443:0,6:65535:1");
  // c-lab's group uses policy 4, so its policy_status becomes 1. c-home's group uses policy 5, so
  // its status stays 0.
  EXPECT_EQ(mysql_.queryValue("select policy_status from client_master where guid='c-lab'"), "1");
  EXPECT_EQ(mysql_.queryValue("select policy_status from client_master where guid='c-home'"), "0");
}

TEST_F(PatchListsTest, NothingChangesWhenNoPolicyOrNoGuid) {
  std::vector<WORD> vtIds = {99};
  DWORD dwError = 77;
  // An unused server is not a failure: the call succeeds with error 11 and empties the id list.
  EXPECT_TRUE(DBUpdatePMSSettingsInPolicies("{pm-z}", 1, 1, &vtIds, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_TRUE(vtIds.empty());
  EXPECT_NE(NewLog().find("PMS is not selected in any policy."), std::string::npos);
  {
    // With GUID creation failing, the call fails with 1 and changes nothing. No GUID, port or
    // MySQL value is touched.
    orvtest::ScopedGuidFailure noGuids;
    dwError = 77;
    EXPECT_FALSE(DBUpdatePMSSettingsInPolicies("{pm-a}", 1, 1, &vtIds, &dwError));
    EXPECT_EQ(dwError, 1u);
  }
  EXPECT_TRUE(vtIds.empty());
  EXPECT_EQ(Guid(4), "guid-4");
  EXPECT_EQ(Guid(6), "guid-6");
  EXPECT_EQ(Count("select count(*) from pm_settings where port=8443"), 3);
  EXPECT_EQ(mysql_.queryValue("select GUID from policy where PolicyId=4"), "guid-4");
  dwError = 77;
  // A null id vector is refused with error 1.
  EXPECT_FALSE(DBUpdatePMSSettingsInPolicies("{pm-a}", 1, 1, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
}

TEST_F(PatchListsTest, ListsPassTheirArgumentsAndTypeTheirEntries) {
  AddPatches("install", 2);
  AddPatches("autodownload", 1);
  AddPatches("schedule", 2);
  // Makes the last schedule GUID 49 characters long ("{patch-2}" plus 40 x's). It reads back cut
  // to 39 characters.
  mysql_.exec(
      "update pm_patch_rows set patch_guid = concat(patch_guid, repeat('x', 40))"
      " where list = 'schedule' and id = (select max(id) from pm_patch_rows)");
  PATCH_INFO_LIST* pInstall = nullptr;
  PATCH_INFO_LIST* pHome = nullptr;
  PATCH_INFO_LIST* pMissing = nullptr;
  PATCH_INFO_LIST* pScheduled = nullptr;
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetPMInstallPatchList("c-roaming", 3, 4, &pInstall, &dwError)) << NewLog();
  EXPECT_EQ(dwError, 0u);
  ASSERT_TRUE(DBGetPMInstallPatchList("c-home", 1, 2, &pHome, &dwError));
  ASSERT_TRUE(DBGetPMMissingDownloadPatches("c-home", 5, 9, &pMissing, &dwError));
  ASSERT_TRUE(DBGetPMDownloadPatchList("c-roaming", &pScheduled, &dwError)) << NewLog();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"install(c-roaming,3,-1,1)", "install(c-home,1,2,0)",
                                      "autodownload(c-home,5,9)", "schedule(c-roaming,7)"}));
  EXPECT_EQ(pInstall->pmserver_id, "pms-1");
  EXPECT_EQ(Entries(*pInstall),
            (std::vector<Patch>{{4000000001u, "{patch-1}", 1}, {4000000002u, "{patch-2}", 2}}));
  // The stored scan_type of 1 comes back as 5, the value the call was given.
  EXPECT_EQ(Entries(*pMissing), (std::vector<Patch>{{4000000001u, "{patch-1}", 5}}));
  const std::vector<Patch> vtScheduled = Entries(*pScheduled);
  ASSERT_EQ(vtScheduled.size(), 2u);
  // The scheduled list also sets its own scan type: 2 where 1 was stored.
  EXPECT_EQ(vtScheduled[0], (Patch{4000000001u, "{patch-1}", 2}));
  EXPECT_EQ(vtScheduled[1].strGuid, "{patch-2}" + std::string(30, 'x'));  // 39 characters
  // Every returned list is released, and a null list is refused.
  for (PATCH_INFO_LIST* pList : {pInstall, pHome, pMissing, pScheduled})
    EXPECT_TRUE(DBClearPatchInfoList(pList));
  EXPECT_FALSE(DBClearPatchInfoList(nullptr));
}

TEST_F(PatchListsTest, NoPatchOrNoClientGivesElevenAndNoList) {
  struct Case {
    const char* pszName;
    std::function<bool(PATCH_INFO_LIST**, DWORD*)> call;
    const char* pszLine;
  };
  // Each case runs with no patch rows, or for a client that does not exist.
  const Case cases[] = {
      {"install",
       [](PATCH_INFO_LIST** pp, DWORD* pdw) {
         return DBGetPMInstallPatchList("c-home", 1, 1, pp, pdw);
       },
       "No record found."},
      {"unknown client",
       [](PATCH_INFO_LIST** pp, DWORD* pdw) {
         return DBGetPMInstallPatchList("c-nobody", 1, 1, pp, pdw);
       },
       "No record found for client."},
      {"missing",
       [](PATCH_INFO_LIST** pp, DWORD* pdw) {
         return DBGetPMMissingDownloadPatches("c-home", 1, 1, pp, pdw);
       },
       "No record found."},
      {"scheduled",
       [](PATCH_INFO_LIST** pp, DWORD* pdw) { return DBGetPMDownloadPatchList("c-home", pp, pdw); },
       "GetPMDownloadPatchList failed, Error: 11."},
  };
  for (const Case& c : cases) {
    PATCH_INFO_LIST dummy;
    // Starts out non-null so the test can show that the call resets it to null.
    PATCH_INFO_LIST* pList = &dummy;
    DWORD dwError = 77;
    // Only the lines written by this call are searched.
    const size_t nStart = NewLog().size();
    EXPECT_FALSE(c.call(&pList, &dwError)) << c.pszName;
    EXPECT_EQ(dwError, 11u) << c.pszName;
    EXPECT_EQ(pList, nullptr) << c.pszName;
    EXPECT_NE(NewLog().substr(nStart).find(c.pszLine), std::string::npos) << c.pszName;
  }
  // The one pooled connection is free again for the next MySQL export.
  void* pvData = nullptr;
  DWORD dwError = 77;
  // This succeeds only if none of the failed list calls kept the single connection busy.
  EXPECT_TRUE(DBGetClientSettings("c-home", SECTION_PATCH_MANAGEMENT_SETTINGS, &pvData, &dwError));
  EXPECT_TRUE(DBFreePolicySettings(SECTION_PATCH_MANAGEMENT_SETTINGS, &pvData, nullptr, &dwError));
  dwError = 77;
  // A null client fails with error 1.
  EXPECT_FALSE(DBGetPMInstallPatchList(nullptr, 1, 1, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
}

}  // namespace
