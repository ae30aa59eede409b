// Exports of every unit when an allocation fails: for each export of the
// table, the k-th allocation of its call fails, for every k until the call
// makes no failing allocation; once with the program's own allocations
// failing, once with those of the MySQL client library (which then reports
// a client-side error, often with part of the server's answer unread). Each
// such call must return (no exception may leave the library) its failure
// value with one of the export's own codes, and the next normal call must
// give the normal outcome: no pooled MySQL connection may stay broken, out
// of step with the server or in use, no transaction may stay open and
// "rizuvu.db" must stay sound. The pool holds one connection, so a call
// that put a bad connection back hands it to the next.
#include <gtest/gtest.h>

#include <platform/win32.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "alloc_failure_kinds.h"
#include "grppol_fixture.h"
#include "mysql_core_fixture.h"
#include "acadmnst/acadmnst.h"
#include "adsycgrp/adsycgrp.h"
#include "clientdb/clientdb.h"
#include "dbconn/dbconn.h"
#include "grppol/grppol.h"
#include "grppol/schema.h"
#include "internal/internal.h"
#include "msqlpool/msqlpool.h"
#include "orvaltum/orvaltum.h"
#include "polsett/polsett.h"

namespace grppol_test {
namespace {

using mirelund_test::AllocationFailureKind;
using mirelund_test::kAllocationFailureKinds;

const long kMaxAllocations = 20000;
// What the error code holds before each call: an export that fails without
// writing its code leaves it so.
const DWORD kUnwritten = 77;

// Two GUID lists for the exports that take lists, made before any call so
// that no allocation of the test's own is counted as the export's.
std::vector<std::string>* ClientGuids() {
  static std::vector<std::string> lists[] = {{"{00000000-0000-0000-0000-0000000000c1}"},
                                             {"{00000000-0000-0000-0000-0000000000c2}"}};
  return lists;
}

// An administrator and a group for the group-administrator exports.
const char kAdminGuid[] = "{00000000-0000-0000-0000-0000000000a1}";
const char kGroupGuid[] = "{00000000-0000-0000-0000-0000000000b1}";

// The delete of two entries of a DLP administrator list; its id list sits
// in the payload of the list's type.
bool DeleteDlpListEntries(DWORD dwListType, DWORD* pdwError) {
  static const char kIds[] = "1,2";
  DLP_ADMNSETT_REQUEST request{};
  request.DlpListType = dwListType;
  request.DlpOperation = DLP_ADMNSETT_OPERATION_DELETE_DATA;
  char* pszIds = dwListType == DLP_ADMNSETT_TYPE_APP_WHITE_LIST ? request.AppWhiteList.ItemIdList
                 : dwListType == DLP_ADMNSETT_TYPE_NETWORK_SHARE ? request.NetShare.ItemIdList
                 : dwListType == DLP_ADMNSETT_TYPE_CUSTOM_EXTENSTION
                     ? request.CustomExtension.ItemIdList
                     : request.DomainWhiteList.ItemIdList;
  std::memcpy(pszIds, kIds, sizeof(kIds));
  return DBDlpSetAdmnSettData(&request, pdwError);
}

// One export's call: true when it succeeded, with its code in *pdwError
// (exports without a code leave it alone). What it hands out it frees.
// codes: the export's own failure codes (1 an argument, a conversion or an
// allocation, 3 no connection, 6 an insert, 7 an update, 9 a query, 11 no
// row; an export without a code: kUnwritten). A failure that does not stop
// the call gives its normal outcome, which for some is 11.
struct ExportCase {
  const char* pszName;
  std::vector<DWORD> codes;
  std::function<bool(DWORD*)> call;
};

std::vector<ExportCase> Cases() {
  return {
      {"DBGetAllPolicies", {1},
       [](DWORD* pdwError) {
         ACPOLICY_LIST* pList = nullptr;
         const bool bOk = DBGetAllPolicies(&pList, pdwError);
         if (pList != nullptr) DBFreePolicy(pList);
         return bOk;
       }},
      {"DBGetPolicyDetailsById", {1, 6},
       [](DWORD* pdwError) {
         ACPOLICY policy{};
         return DBGetPolicyDetailsById(1, &policy, pdwError);
       }},
      {"DBSetPolicyDetailsById", {1, 7},
       [](DWORD* pdwError) {
         ACPOLICY policy = SamplePolicy(1, u"Default");
         return DBSetPolicyDetailsById(1, &policy, pdwError);
       }},
      {"DBGetPolicyStatusCount", {1, 9},
       [](DWORD* pdwError) {
         POLICY_STATUS_COUNT counts{};
         return DBGetPolicyStatusCount(1, &counts, pdwError);
       }},
      {"DBGetSubGroupsForGroup", {1, 9},
       [](DWORD* pdwError) {
         ACGROUP_INFO* pGroups = nullptr;
         DWORD dwCount = 0;
         const bool bOk = DBGetSubGroupsForGroup(0, 1, &pGroups, &dwCount, pdwError);
         DBFreeGroupArray(&pGroups);
         return bOk;
       }},
      {"DBGetMigrationFlagForGroup", {1, 9, 11},
       [](DWORD* pdwError) {
         DWORD dwFlag = 0;
         return DBGetMigrationFlagForGroup(1, &dwFlag, pdwError);
       }},
      {"DBGetUpdateManagerInfoList", {9, 11},
       [](DWORD* pdwError) {
         std::vector<ALT_UM_MASTER>* pList = nullptr;
         const bool bOk = DBGetUpdateManagerInfoList(1, &pList, pdwError);
         if (pList != nullptr) DBFreeUpdateManagerInfoList(pList);
         return bOk;
       }},
      {"DBGetGroupAssociationInfoList", {1, 9, 11},
       [](DWORD* pdwError) {
         std::vector<GA_GROUP_ASSOCIATION>* pList = nullptr;
         const bool bOk = DBGetGroupAssociationInfoList(&pList, pdwError);
         if (pList != nullptr) DBFreeGroupAssociationInfoList(pList);
         return bOk;
       }},
      {"DBSetGroupAdminSettings", {1, 3, 7},
       [](DWORD* pdwError) {
         GA_SETTINGS settings{};
         std::memcpy(settings.szGroupAdminGuid, kAdminGuid, sizeof(kAdminGuid));
         settings.ullFeaturesEnable = 7;
         return DBSetGroupAdminSettings(&settings, pdwError);
       }},
      {"DBGetGroupAdminSettings", {1, 9, 11},
       [](DWORD* pdwError) {
         GA_SETTINGS* pSettings = nullptr;
         const bool bOk = DBGetGroupAdminSettings(kAdminGuid, &pSettings, pdwError);
         if (pSettings != nullptr) DBFreeGroupAdminSettings(pSettings);
         return bOk;
       }},
      {"DBDeleteGroupAdminSettings", {1, 9},
       [](DWORD* pdwError) { return DBDeleteGroupAdminSettings(kAdminGuid, pdwError); }},
      {"DBSetGAGroupInfo", {1, 3, 7},
       [](DWORD* pdwError) {
         GA_GROUP_INFO info{};
         std::memcpy(info.szGroupGuid, kGroupGuid, sizeof(kGroupGuid));
         std::memcpy(info.szGroupAdminGuid, kAdminGuid, sizeof(kAdminGuid));
         return DBSetGAGroupInfo(&info, pdwError);
       }},
      {"DBGetGAGroupInfo", {1, 3, 7, 11},
       [](DWORD* pdwError) {
         GA_GROUP_INFO* pInfo = nullptr;
         const bool bOk = DBGetGAGroupInfo(kGroupGuid, 1, &pInfo, pdwError);
         if (pInfo != nullptr) DBFreeGAGroupInfo(pInfo);
         return bOk;
       }},
      {"DBDeleteGAGroupInfo", {1, 9},
       [](DWORD* pdwError) { return DBDeleteGAGroupInfo(kGroupGuid, 1, pdwError); }},
      {"DBDlpSetAdmnSettData_DeleteApps", {9},
       [](DWORD* pdwError) {
         return DeleteDlpListEntries(DLP_ADMNSETT_TYPE_APP_WHITE_LIST, pdwError);
       }},
      {"DBDlpSetAdmnSettData_DeleteDomains", {9},
       [](DWORD* pdwError) {
         return DeleteDlpListEntries(DLP_ADMNSETT_TYPE_DOMAIN_WHITE_LIST, pdwError);
       }},
      {"DBDlpSetAdmnSettData_DeleteFileTypes", {9},
       [](DWORD* pdwError) {
         return DeleteDlpListEntries(DLP_ADMNSETT_TYPE_CUSTOM_EXTENSTION, pdwError);
       }},
      {"DBDlpSetAdmnSettData_DeleteShares", {9},
       [](DWORD* pdwError) {
         return DeleteDlpListEntries(DLP_ADMNSETT_TYPE_NETWORK_SHARE, pdwError);
       }},
      {"DBGetUpdateManagerDetails", {1, 9, 11},
       [](DWORD* pdwError) {
         ALT_UM_DETAILS* pDetails = nullptr;
         const bool bOk = DBGetUpdateManagerDetails(
             "{00000000-0000-0000-0000-000000000001}", UM_DETAILS_MASTER, &pDetails, pdwError);
         if (pDetails != nullptr) DBFreeUpdateManagerDetails(pDetails);
         return bOk;
       }},
      {"DBGetUpdateManagerSchedulerSett", {1, 9, 11},
       [](DWORD* pdwError) {
         UM_SCHEDULER_INFO* pSchedule = nullptr;
         const bool bOk = DBGetUpdateManagerSchedulerSett("{00000000-0000-0000-0000-000000000001}",
                                                          &pSchedule, pdwError);
         if (pSchedule != nullptr) DBFreeUpdateManagerSchedulerSett(pSchedule);
         return bOk;
       }},
      {"DBOpenMySQLDatabase", {kUnwritten},
       [](DWORD* pdwError) {
         CppMySqlDB* pHandle = nullptr;
         if (!DBOpenMySQLDatabase(&pHandle)) return false;
         const bool bOk = DBCloseMySQLDatabase(&pHandle);
         if (bOk) *pdwError = 0;
         return bOk;
       }},
      {"DBGetClientRecordCountByType", {9},
       [](DWORD* pdwError) {
         DWORD dwCount = 0;
         return DBGetClientRecordCountByType(0, &dwCount, pdwError);
       }},
      {"DBGetMySqlSettings", {9},
       [](DWORD* pdwError) {
         MYSQL_SETTINGS settings;
         return DBGetMySqlSettings(&settings, pdwError);
       }},
      {"DBGetClientRecordRange", {9, 11},
       [](DWORD* pdwError) {
         CLIENTTABLEREC* pRecords = nullptr;
         DWORD dwCount = 0;
         const bool bOk = DBGetClientRecordRange(0, 9, &pRecords, &dwCount, pdwError);
         if (pRecords != nullptr) DBFreeClientTableRecords(pRecords);
         return bOk;
       }},
      {"DBGetAllSlaveClientRecordCount", {9},  // a stored procedure: two results
       [](DWORD* pdwError) {
         DWORD dwCount = 0;
         return DBGetAllSlaveClientRecordCount(&dwCount, pdwError);
       }},
      {"DBUpdateClientStatusBit", {9},
       [](DWORD* pdwError) {
         return DBUpdateClientStatusBit(&ClientGuids()[0], 16, 1, pdwError);
       }},
      {"DBDeleteUpdateManager", {7, 9},
       [](DWORD* pdwError) { return DBDeleteUpdateManager(&ClientGuids()[1], 1, pdwError); }},
      {"DBSetORVSecurityKey", {9},
       [](DWORD* pdwError) { return DBSetORVSecurityKey(3, "key value three", pdwError); }},
      {"DBGetAdmnPatchMgmtServers", {9, 11},
       [](DWORD* pdwError) {
         std::vector<PATCH_SERVER_INFO> servers;
         return DBGetAdmnPatchMgmtServers(&servers, pdwError);
       }},
      {"DBSetRedirectionClientList", {7, 9},
       [](DWORD* pdwError) {
         std::vector<std::string>* pLists = ClientGuids();
         return DBSetRedirectionClientList(&pLists[0], &pLists[1], &pLists[1], &pLists[0],
                                           pdwError);
       }},
  };
}

class ExportAllocFailureTest : public GrpPolTest,
                               public ::testing::WithParamInterface<std::tuple<size_t, size_t>> {
 protected:
  // One pooled connection: a call that broke it or kept it in use makes
  // the next call fail.
  void SetUp() override {
    mirelund_test::SetPoolLimit(1);
    GrpPolTest::SetUp();
    MakeDlpListTables();
  }

  // The DLP administrator lists and the policy tables that select from
  // them, for the list deletes.
  void MakeDlpListTables() {
    DWORD dwError = 0;
    for (DWORD dwId :
         {GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST, GLOBAL_TABLE_ID_DLP_GLOBAL_DOMAIN_WHITE_LIST,
          GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST,
          GLOBAL_TABLE_ID_DLP_GLOBAL_NETWORK_SHARE_WHITELIST})
      ASSERT_TRUE(CreateGlobalTable(&Sqlite(), dwId, &dwError)) << dwId;
    for (DWORD dwId :
         {POLSETT_TABLE_ID_DLP_SETTINGS, POLSETT_TABLE_ID_DLP_APP_WHITELIST,
          POLSETT_TABLE_ID_DLP_DOMAIN_WHITELIST, POLSETT_TABLE_ID_DLP_FILE_TYPE_SETTINGS,
          GLOBAL_TABLE_ID_DLP_NETWORK_SHARE_WHITELIST_SETTINGS})
      ASSERT_TRUE(CreatePolicySettingTable(&Sqlite(), dwId, &dwError)) << dwId;
  }

  void ExpectStoresSound(const char* pszName, long nIndex) {
    EXPECT_EQ(SqliteText("PRAGMA integrity_check;"), "ok") << pszName << ", allocation " << nIndex;
    // A write transaction left open by the library would hold the lock.
    EXPECT_NO_THROW({
      Sqlite().runStatement("BEGIN IMMEDIATE;");
      Sqlite().runStatement("ROLLBACK;");
    }) << pszName << ", allocation " << nIndex;
    PooledHandle handle;
    ASSERT_TRUE(handle.ok()) << pszName << ", allocation " << nIndex;
    EXPECT_EQ(handle.get()->runScalar("select @@in_transaction;"), 0)
        << pszName << ", allocation " << nIndex;
  }
};

TEST_P(ExportAllocFailureTest, FailsCleanlyAtEveryAllocation) {
  const ExportCase c = Cases()[std::get<0>(GetParam())];
  const AllocationFailureKind& kind = kAllocationFailureKinds[std::get<1>(GetParam())];
  ASSERT_TRUE(mirelund_test::ClientAllocationsCanFail());
  // The outcome of a normal call (some find no row in a fresh database); it
  // must reach the stores, and every later normal call must repeat it.
  DWORD dwError = kUnwritten;
  const bool bNormal = c.call(&dwError);
  const DWORD dwNormal = bNormal ? 0 : dwError;
  ASSERT_TRUE(bNormal || dwError == ERR_MIRELUND_NO_RECORD)
      << c.pszName << " fails without any injected failure: " << dwError;
  for (long n = 0; n < kMaxAllocations; ++n) {
    dwError = kUnwritten;
    bool bResult = false;
    bool bThrew = false;
    kind.pfnFail(n);
    try {
      bResult = c.call(&dwError);
    } catch (...) {
      bThrew = true;
    }
    const bool bFired = kind.pfnDisarm();
    ASSERT_FALSE(bThrew) << c.pszName << ": an exception left the export at allocation " << n;
    if (bResult) {
      EXPECT_EQ(dwError, 0u) << c.pszName << ", allocation " << n;
    } else {
      EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), dwError), c.codes.end())
          << c.pszName << " failed with code " << dwError << ", not one of its own; allocation "
          << n;
    }
    if (!bFired) return;
    dwError = kUnwritten;
    const bool bNext = c.call(&dwError);
    ASSERT_EQ(bNext, bNormal) << c.pszName << ": the call after allocation " << n
                              << " failed (" << dwError << ")";
    if (!bNext) {
      ASSERT_EQ(dwError, dwNormal) << c.pszName << ": the call after allocation " << n;
    }
    ExpectStoresSound(c.pszName, n);
    if (HasFailure()) return;
  }
  ADD_FAILURE() << c.pszName << " makes more than " << kMaxAllocations << " allocations";
}

INSTANTIATE_TEST_SUITE_P(
    Exports, ExportAllocFailureTest,
    ::testing::Combine(::testing::Range<size_t>(0, Cases().size()),
                       ::testing::Range<size_t>(0, std::size(kAllocationFailureKinds))),
    [](const ::testing::TestParamInfo<std::tuple<size_t, size_t>>& info) {
      return std::string(Cases()[std::get<0>(info.param)].pszName) + "_" +
             kAllocationFailureKinds[std::get<1>(info.param)].pszName;
    });

}  // namespace
}  // namespace grppol_test
