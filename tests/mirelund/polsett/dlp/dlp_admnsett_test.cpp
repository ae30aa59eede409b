// The DLP administrator lists: reading, adding, importing, editing and
// deleting entries of each of the four lists, with the GUIDs of the
// policies that select them. No MySQL server is set up here: the mirror of
// the renewed policies fails and is only logged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dlp_lists_test_util.h"

namespace {

using namespace dlp_lists_test;

// The lines each list logs for a refused add and a refused edit.
struct KindCase {
  // The line logged when an add is refused as a duplicate.
  DWORD dwKind;
  const char* pszAddDuplicate;
  // The line logged when an edit is refused as a duplicate.
  const char* pszEditDuplicate;
  // The line logged for an operation number the list does not handle.
  const char* pszDefault;
};

const KindCase kKinds[] = {
    {kApps, "Application Id: id-Alpha or name: Alpha, already exists.",
     "Application name: ALPHA, already exist..",
     "In Switch Case(DLP_ADMNSETT_TYPE_APP_WHITE_LIST) : Default."},
    {kDomains, "Domain Name: Alpha, already exists", "Domain name: ALPHA, already exist..",
     "In Switch Case(DLP_ADMNSETT_TYPE_DOMAIN_WHITE_LIST) : Default."},
    {kFileTypes, "Custom File Name: Alpha, already exists",
     "Custom file type name: ALPHA,  already exist..",
     "In Switch Case(DLP_ADMNSETT_TYPE_CUSTOM_EXTENSTION) : Default."},
    {kShares, "Path : Alpha, already exists", "Path name: ALPHA, already exist..",
     "In Switch Case(DLP_ADMNSETT_TYPE_NETWORK_SHARE) : Default."},
};

class DlpAdmnSettTest : public DlpListsTest {
 protected:
  // Empties all four list tables, so ids start again from 1.
  void ClearLists() {
    for (DWORD dwKind : {kApps, kDomains, kFileTypes, kShares})
      Exec(std::string("delete from ") + Names(dwKind).pszTable + ";");
  }
};

// For each list: a second "Alpha" is refused with 10, while "alpha" is added, since add compares
// names exactly. Import takes the next id, 3. Editing 3 to "ALPHA" is refused because entry 1
// matches it without regard to case, but 3 may become "BETA" after "Beta". An edit of id 9 changes
// nothing and still returns TRUE, and operation 5 is refused with 1.
TEST_F(DlpAdmnSettTest, AddComparesExactlyAndEditIgnoresCase) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(Names(c.dwKind).pszTable);
    DWORD dwError = 99;
    ASSERT_TRUE(Set(Request(c.dwKind, DLP_ADMNSETT_OPERATION_ADD_DATA, "Alpha"), &dwError));
    EXPECT_EQ(dwError, 0u);
    EXPECT_FALSE(Set(Request(c.dwKind, DLP_ADMNSETT_OPERATION_ADD_DATA, "Alpha"), &dwError));
    EXPECT_EQ(dwError, 10u);
    EXPECT_NE(NewLog().find(c.pszAddDuplicate), std::string::npos);
    // Another letter case is another entry to add ...
    ASSERT_TRUE(Set(Request(c.dwKind, DLP_ADMNSETT_OPERATION_ADD_DATA, "alpha"), &dwError));
    // An import of a new name adds it like an add and takes the next id, 3.
    ASSERT_TRUE(Set(Request(c.dwKind, DLP_ADMNSETT_OPERATION_IMPORT_DATA, "Gamma"), &dwError));
    EXPECT_EQ(Listed(c.dwKind), "1:Alpha 2:alpha 3:Gamma");
    // ... but no name an edit may give another entry.
    EXPECT_FALSE(Set(Request(c.dwKind, DLP_ADMNSETT_OPERATION_EDIT_DATA, "ALPHA", 3), &dwError));
    EXPECT_EQ(dwError, 10u);
    EXPECT_NE(NewLog().find(c.pszEditDuplicate), std::string::npos);
    ASSERT_TRUE(Set(Request(c.dwKind, DLP_ADMNSETT_OPERATION_EDIT_DATA, "Beta", 3, 1), &dwError));
    EXPECT_EQ(dwError, 0u);
    // An edit may change the letter case of the entry's own name.
    ASSERT_TRUE(Set(Request(c.dwKind, DLP_ADMNSETT_OPERATION_EDIT_DATA, "BETA", 3, 1), &dwError));
    EXPECT_EQ(Listed(c.dwKind), "1:Alpha 2:alpha 3:BETA");
    // An id no entry has changes nothing and is no failure.
    ASSERT_TRUE(Set(Request(c.dwKind, DLP_ADMNSETT_OPERATION_EDIT_DATA, "Delta", 9), &dwError));
    EXPECT_EQ(Listed(c.dwKind), "1:Alpha 2:alpha 3:BETA");
    // An operation above 4.
    EXPECT_FALSE(Set(Request(c.dwKind, 5, "Delta"), &dwError));
    EXPECT_EQ(dwError, 1u);
    EXPECT_NE(NewLog().find(c.pszDefault), std::string::npos);
  }
  // What an edit leaves of the other columns.
  EXPECT_EQ(Text("select ApplicationId||'/'||Application||'/'||OsPlatformId from "
                 "DlpGlobalAppWhiteList where LocalAppId = 3;"),
            "id-Gamma/Gamma.exe/1");
  // The apps row keeps the identifier and file name of its import, so the edits changed only the
  // name. The share row has the flag 1 of the last edit.
  EXPECT_EQ(Text("select subfolder_flag from DlpGlobalNetShareWhiteList where id = 3;"), "1");
}

// Applications are matched by identifier as well as by name. An add refuses a known name under a
// new identifier, and an import refuses a known identifier (10 both times). An import under a
// known name is renamed instead.
TEST_F(DlpAdmnSettTest, ApplicationsAreKnownByIdentifierAndImportsRenamed) {
  DWORD dwError = 0;
  ASSERT_TRUE(Set(Request(kApps, DLP_ADMNSETT_OPERATION_ADD_DATA, "Viewer"), &dwError));
  // Add refuses a known name under a new identifier, import a known identifier.
  EXPECT_FALSE(
      Set(Request(kApps, DLP_ADMNSETT_OPERATION_ADD_DATA, "Viewer", 0, 0, "id-other"), &dwError));
  EXPECT_EQ(dwError, 10u);
  EXPECT_FALSE(Set(Request(kApps, DLP_ADMNSETT_OPERATION_IMPORT_DATA, "Other", 0, 0, "id-Viewer"),
                   &dwError));
  EXPECT_EQ(dwError, 10u);
  EXPECT_NE(NewLog().find("Application Id: id-Viewer already exists."), std::string::npos);

  // An import under a known name takes "_1", then "_2" past a "_1" of
  // another letter case; the request tells the caller.
  CppSQLite3DB& db = Db();
  DLP_ADMNSETT_REQUEST first =
      Request(kApps, DLP_ADMNSETT_OPERATION_IMPORT_DATA, "Viewer", 0, 0, "id-2");
  // DlpSetAdmnSettData is called directly on the fixture's database, so that the name it writes
  // back into first can be read afterwards.
  ASSERT_TRUE(DlpSetAdmnSettData(&first, &dwError, &db));
  EXPECT_STREQ(first.AppWhiteList.ApplicationName, "Viewer_1");
  Exec("update DlpGlobalAppWhiteList set ApplicationName = 'VIEWER_1' where LocalAppId = 2;");
  DLP_ADMNSETT_REQUEST second =
      Request(kApps, DLP_ADMNSETT_OPERATION_IMPORT_DATA, "Viewer", 0, 0, "id-3");
  ASSERT_TRUE(DlpSetAdmnSettData(&second, &dwError, &db));
  EXPECT_STREQ(second.AppWhiteList.ApplicationName, "Viewer_2");
  EXPECT_EQ(Listed(kApps), "1:Viewer 2:VIEWER_1 3:Viewer_2");
  EXPECT_NE(NewLog().find("Application Name already exists, so updating name with alphnumeric "
                          "value.."),
            std::string::npos);

  // No numbered name fits a name of 409 characters: it is added as it came.
  const std::string longName(409, 'n');
  // 409 bytes is the longest ApplicationName an import accepts, so "_1" cannot be added. The row
  // is stored under the same name, "Name problem" is logged, and the name occurs twice.
  Stored(kApps, 9, longName);
  DLP_ADMNSETT_REQUEST longOne =
      Request(kApps, DLP_ADMNSETT_OPERATION_IMPORT_DATA, longName, 0, 0, "id-long");
  ASSERT_TRUE(DlpSetAdmnSettData(&longOne, &dwError, &db));
  EXPECT_EQ(std::string(longOne.AppWhiteList.ApplicationName), longName);
  EXPECT_NE(NewLog().find("Name problem"), std::string::npos);
  EXPECT_EQ(Count("select count(*) from DlpGlobalAppWhiteList where ApplicationName = '" +
                  longName + "';"),
            2);
}

// The network-share edit refuses a path any other entry holds, whatever
// its flag; the entry's own path may take another flag.
TEST_F(DlpAdmnSettTest, NetworkShareEditRefusesAnotherEntrysPathWhateverItsFlag) {
  // Entry 1 is "\\srv\a" with flag 0 and entry 2 is "\\srv\b" with flag 1. Editing entry 2 to
  // "\\SRV\A" matches entry 1 without regard to case and is refused with either flag.
  Stored(kShares, 1, "\\\\srv\\a", 0);
  Stored(kShares, 2, "\\\\srv\\b", 1);
  DWORD dwError = 0;
  for (BYTE byFlag : {BYTE{0}, BYTE{1}}) {
    EXPECT_FALSE(Set(Request(kShares, DLP_ADMNSETT_OPERATION_EDIT_DATA, "\\\\SRV\\A", 2, byFlag),
                     &dwError));
    EXPECT_EQ(dwError, 10u);
  }
  ASSERT_TRUE(
      Set(Request(kShares, DLP_ADMNSETT_OPERATION_EDIT_DATA, "\\\\srv\\b", 2, 0), &dwError));
  EXPECT_EQ(Text("select folder_path||'/'||subfolder_flag from DlpGlobalNetShareWhiteList where "
                 "id = 2;"),
            "\\\\srv\\b/0");
}

// Policy 3 has DLP and the list on, 4 only DLP, 5 only the list; all
// select entry 2, policy 3 also entry 1.
class DlpSelectionTest : public DlpAdmnSettTest {
 protected:
  // Kinds 0 to 3 are the four lists, so this empties every selection table, the DLP settings and
  // the lists before each kind's setup. Dlp takes the policy, the kind, DLP on and the list on.
  void Prepare(DWORD dwKind) {
    for (int nTable = 0; nTable < 4; ++nTable)
      Exec(std::string("delete from ") + Names(static_cast<DWORD>(nTable)).pszSelectionTable + ";");
    Exec("delete from DlpSettings;");
    ClearLists();
    Stored(dwKind, 1, "one");
    Stored(dwKind, 2, "two");
    Stored(dwKind, 3, "three");
    Dlp(3, dwKind, 1, 1);
    Dlp(4, dwKind, 1, 0);
    Dlp(5, dwKind, 0, 1);
    Selects(dwKind, 3, 1);
    for (int nPolicy : {3, 4, 5}) Selects(dwKind, nPolicy, 2);
    // The GUIDs are saved after setup, so Renewed reports only the policies the call under test
    // changed.
    for (int nPolicy : {3, 4, 5}) guids_[nPolicy] = Guid(nPolicy);
  }
  // Which of the policies 3, 4 and 5 have a new GUID: "3", "" ...
  std::string Renewed() {
    // Lists the policies among 3, 4 and 5 whose GUID differs from the saved one, joined in order:
    // "3" when only policy 3 changed, "" when none did.
    std::string renewed;
    for (int nPolicy : {3, 4, 5})
      if (Guid(nPolicy) != guids_[nPolicy]) renewed += std::to_string(nPolicy);
    return renewed;
  }
  // Indexed by policy number; only 3, 4 and 5 are used, which is why it has 6 slots.
  std::string guids_[6];
};

// Deleting 2 and 3 removes the entries and their selections, leaving policy 3's selection of 1.
// Only policy 3 is renewed: 4 has the list off and 5 has DLP off. The MySQL mirror has no server
// here, so it fails and is only logged.
TEST_F(DlpSelectionTest, DeleteRemovesEntriesAndSelectionsAndRenewsOnlyActiveSelectors) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(Names(c.dwKind).pszTable);
    Prepare(c.dwKind);
    // For file types the selection has a third value. This row, with 3, survives the delete, while
    // the rows written with the default value go ("4/2/3" against "3/1/5").
    if (c.dwKind == kFileTypes) Selects(kFileTypes, 4, 2, 3);  // a catalogue file type
    DWORD dwError = 99;
    ASSERT_TRUE(Set(DeleteRequest(c.dwKind, "2,3"), &dwError));
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Listed(c.dwKind), "1:one");
    EXPECT_EQ(Selections(c.dwKind), c.dwKind == kFileTypes ? "3/1/5 4/2/3" : "3/1");
    EXPECT_EQ(Renewed(), "3");
    EXPECT_NE(NewLog().find("UpdatePolicyMetaDataToMySQL failed"), std::string::npos);
  }
}

// Renaming entry 2 to "ONE" is refused because entry 1 is "one", and no GUID changes. Renaming it
// to "zwei" keeps all selections and renews only policy 3.
TEST_F(DlpSelectionTest, EditRenewsOnlyActiveSelectorsAndARefusedEditNone) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(Names(c.dwKind).pszTable);
    Prepare(c.dwKind);
    DWORD dwError = 99;
    EXPECT_FALSE(Set(Request(c.dwKind, DLP_ADMNSETT_OPERATION_EDIT_DATA, "ONE", 2), &dwError));
    EXPECT_EQ(Renewed(), "");
    ASSERT_TRUE(Set(Request(c.dwKind, DLP_ADMNSETT_OPERATION_EDIT_DATA, "zwei", 2), &dwError));
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Listed(c.dwKind), "1:one 2:zwei 3:three");
    EXPECT_EQ(Selections(c.dwKind), c.dwKind == kFileTypes ? "3/1/5 3/2/5 4/2/5 5/2/5"
                                                           : "3/1 3/2 4/2 5/2");
    EXPECT_EQ(Renewed(), "3");
  }
}

// Each malformed id list is refused with 1 before anything changes. " 3 " with spaces deletes
// entry 3, which no policy selects, and "" deletes nothing. Both commit with no GUID renewed and
// log the empty policy list.
TEST_F(DlpSelectionTest, IdListsOtherThanDecimalIdsAreRefusedAndAnEmptyOneDeletesNothing) {
  Prepare(kDomains);
  for (const char* pszIds : {"3) or (1=1", "(2)", "2,", "2;drop table policy", "x"}) {
    SCOPED_TRACE(pszIds);
    DWORD dwError = 99;
    EXPECT_FALSE(Set(DeleteRequest(kDomains, pszIds), &dwError));
    EXPECT_EQ(dwError, 1u);
    EXPECT_EQ(Listed(kDomains), "1:one 2:two 3:three");
    EXPECT_EQ(Selections(kDomains), "3/1 3/2 4/2 5/2");
  }
  EXPECT_NE(NewLog().find("ItemIdList is not a list of ids."), std::string::npos);
  // Ids nobody selects, and none at all: committed, no GUID renewed, the
  // mirror still told (of no policy).
  DWORD dwError = 99;
  ASSERT_TRUE(Set(DeleteRequest(kDomains, " 3 "), &dwError));
  ASSERT_TRUE(Set(DeleteRequest(kDomains, ""), &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Listed(kDomains), "1:one 2:two");
  EXPECT_EQ(Renewed(), "");
  EXPECT_NE(NewLog().find("vtPolicyIDs is empty."), std::string::npos);
}

// A get hands out, through a void pointer, a vector whose element type depends on the list. It is
// released with DBDlpFreeAdmnSettData under the same request kind.
TEST_F(DlpAdmnSettTest, GetHandsOutEachListAndFreeReleasesIt) {
  Stored(kApps, 4, "Zip");
  Stored(kDomains, 2, "example.com");
  Stored(kFileTypes, 3, "Draft");
  Stored(kShares, 5, "\\\\srv\\docs", 1);
  // A domain row with a NULL name is handed out with an empty name.
  Exec("insert into DlpGlobalDomainWhiteList values (6, NULL);");
  DLP_ADMNSETT_REQUEST request{};
  DWORD dwError = 99;
  void* pData = nullptr;

  request.DlpListType = kApps;
  ASSERT_TRUE(DBDlpGetAdmnSettData(&request, &pData, &dwError));
  EXPECT_EQ(dwError, 0u);
  {
    // The cast must match the kind: apps give DLP_APP_WHITELIST_ENTRY, domains and file types
    // DLP_ID_NAME_ENTRY, and shares DLP_NETSHARE_WHITELIST_ENTRY.
    const auto& apps = *static_cast<std::vector<DLP_APP_WHITELIST_ENTRY>*>(pData);
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].LocalAppId, 4u);
    EXPECT_EQ(apps[0].Application, "Zip.exe");
    EXPECT_EQ(apps[0].ApplicationName, "Zip");
    EXPECT_EQ(apps[0].vtApplicationId, std::vector<std::string>{"id-Zip"});
    EXPECT_EQ(apps[0].OsPlatformId, 1);  // stored as 3
  }
  ASSERT_TRUE(DBDlpFreeAdmnSettData(&request, pData, &dwError));
  EXPECT_EQ(dwError, 0u);

  request.DlpListType = kDomains;
  ASSERT_TRUE(DBDlpGetAdmnSettData(&request, &pData, &dwError));
  {
    const auto& domains = *static_cast<std::vector<DLP_ID_NAME_ENTRY>*>(pData);
    ASSERT_EQ(domains.size(), 2u);
    EXPECT_EQ(domains[0].Id, 2u);
    EXPECT_EQ(domains[0].Name, "example.com");
    EXPECT_EQ(domains[1].Id, 6u);
    EXPECT_EQ(domains[1].Name, "");
  }
  ASSERT_TRUE(DBDlpFreeAdmnSettData(&request, pData, &dwError));

  request.DlpListType = kFileTypes;
  ASSERT_TRUE(DBDlpGetAdmnSettData(&request, &pData, &dwError));
  EXPECT_EQ(static_cast<std::vector<DLP_ID_NAME_ENTRY>*>(pData)->at(0).Name, "Draft");
  ASSERT_TRUE(DBDlpFreeAdmnSettData(&request, pData, &dwError));

  request.DlpListType = kShares;
  ASSERT_TRUE(DBDlpGetAdmnSettData(&request, &pData, &dwError));
  {
    const auto& shares = *static_cast<std::vector<DLP_NETSHARE_WHITELIST_ENTRY>*>(pData);
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].id, 5u);
    EXPECT_EQ(shares[0].folder_path, "\\\\srv\\docs");
    EXPECT_EQ(shares[0].subfolder_flag, 1);
  }
  ASSERT_TRUE(DBDlpFreeAdmnSettData(&request, pData, &dwError));
  EXPECT_NE(NewLog().find("In Switch Case : DLP_ADMNSETT_TYPE_NETWORK_SHARE."), std::string::npos);
}

// An empty list returns TRUE with 11. A missing table returns FALSE with 9 and logs the SQLite
// exception. Both calls set pData to null.
TEST_F(DlpAdmnSettTest, GetOfAnEmptyOrUnreadableListHandsOutNothing) {
  DLP_ADMNSETT_REQUEST request{};
  request.DlpListType = kDomains;
  // pData points at a local value first, so the check shows that the export itself writes null.
  int nSentinel = 0;
  void* pData = &nSentinel;
  DWORD dwError = 99;
  ASSERT_TRUE(DBDlpGetAdmnSettData(&request, &pData, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(pData, nullptr);

  Exec("drop table DlpGlobalDomainWhiteList;");
  pData = &nSentinel;
  EXPECT_FALSE(DBDlpGetAdmnSettData(&request, &pData, &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(pData, nullptr);
  EXPECT_NE(NewLog().find("Exception CppSQLite3Exception ("), std::string::npos);
}

// A get or set whose operation is for the other call is refused with 1 and a logged line, as is an
// invalid kind. Null requests and null error pointers are refused, even by the free.
TEST_F(DlpAdmnSettTest, BadRequestsAreRefusedWithOne) {
  struct Case {
    const char* pszWhat;
    DWORD dwKind;
    DWORD dwOperation;
    const char* pszGetLine;  // null: the get is not refused
    const char* pszSetLine;  // null: the set is not refused
  };
  const Case cases[] = {
      {"get for a set", kDomains, DLP_ADMNSETT_OPERATION_GET_DATA, nullptr,
       "DlpOperation is for Getting Data."},
      {"set for a get", kDomains, DLP_ADMNSETT_OPERATION_ADD_DATA,
       "DlpOperation is Not for Getting Data.", nullptr},
      {"kind 4", 4, DLP_ADMNSETT_OPERATION_GET_DATA, "Switch Case in Default Case.", nullptr},
      {"kind 4 set", 4, DLP_ADMNSETT_OPERATION_ADD_DATA, nullptr, "DlpListType is not valid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszWhat);
    // The request is built as a domain request, and its kind is then replaced with the case's
    // kind.
    DLP_ADMNSETT_REQUEST request = Request(kDomains, c.dwOperation, "x");
    request.DlpListType = c.dwKind;
    DWORD dwError = 99;
    void* pData = nullptr;
    if (c.pszGetLine != nullptr) {
      EXPECT_FALSE(DBDlpGetAdmnSettData(&request, &pData, &dwError));
      EXPECT_EQ(dwError, 1u);
      EXPECT_EQ(pData, nullptr);
      EXPECT_NE(NewLog().find(c.pszGetLine), std::string::npos);
    }
    if (c.pszSetLine != nullptr) {
      EXPECT_FALSE(Set(request, &dwError));
      EXPECT_EQ(dwError, 1u);
      EXPECT_NE(NewLog().find(c.pszSetLine), std::string::npos);
    }
  }
  DWORD dwError = 99;
  void* pData = nullptr;
  EXPECT_FALSE(DBDlpGetAdmnSettData(nullptr, &pData, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBDlpSetAdmnSettData(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBDlpFreeAdmnSettData(nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  DLP_ADMNSETT_REQUEST request = Request(kDomains, DLP_ADMNSETT_OPERATION_ADD_DATA, "x");
  EXPECT_FALSE(DBDlpGetAdmnSettData(&request, &pData, nullptr));
  EXPECT_FALSE(DBDlpSetAdmnSettData(&request, nullptr));
  EXPECT_FALSE(DBDlpFreeAdmnSettData(&request, nullptr, nullptr));
  // None of the refused requests added a domain.
  EXPECT_EQ(Listed(kDomains), "<null>");
  // The free of a kind above 3, or of nothing, frees nothing.
  request.DlpListType = 7;
  int nNotAList = 0;
  ASSERT_TRUE(DBDlpFreeAdmnSettData(&request, &nNotAList, &dwError));
  EXPECT_EQ(dwError, 0u);
  request.DlpListType = kApps;
  ASSERT_TRUE(DBDlpFreeAdmnSettData(&request, nullptr, &dwError));
}

}  // namespace
