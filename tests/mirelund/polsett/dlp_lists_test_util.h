// The fixture of the DLP administrator list tests: the four lists and
// their selection tables as a server has them once its pre-configured
// policy's DLP settings are saved, requests built per list, entries and
// policies written by hand, the lists read back.
#ifndef MIRELUND_POLSETT_TEST_DLP_LISTS_UTIL_H
#define MIRELUND_POLSETT_TEST_DLP_LISTS_UTIL_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue_test_util.h"
#include "grppol/schema.h"
#include "polsett/dlp/dlp_admnsett.h"
#include "polsett_fixture.h"
#include "polsett/polsett.h"

namespace dlp_lists_test {

// The four list kinds; their values also index Names().
constexpr DWORD kApps = DLP_ADMNSETT_TYPE_APP_WHITE_LIST;
constexpr DWORD kDomains = DLP_ADMNSETT_TYPE_DOMAIN_WHITE_LIST;
constexpr DWORD kFileTypes = DLP_ADMNSETT_TYPE_CUSTOM_EXTENSTION;
constexpr DWORD kShares = DLP_ADMNSETT_TYPE_NETWORK_SHARE;

// What each list is called in "rizuvu.db" and which DlpSettings flag makes
// its selections take effect.
struct ListNames {
  const char* pszTable;
  const char* pszIdColumn;
  const char* pszNameColumn;
  const char* pszSelectionTable;
  const char* pszFlag;
};

// dwKind indexes kNames directly, so the rows must follow the values of the four DLP_ADMNSETT_TYPE
// constants, and dwKind must be one of them.
inline const ListNames& Names(DWORD dwKind) {
  static const ListNames kNames[] = {
      {"DlpGlobalAppWhiteList", "LocalAppId", "ApplicationName", "DlpAppWhiteListSettings",
       "EnableAppWhiteList"},
      {"DlpGlobalDomainWhiteList", "domain_id", "domain_name", "DlpDomainWhiteListSettings",
       "EnableDomainWhiteList"},
      {"DlpGlobalCustomFileTypes", "FileTypeId", "FileTypeName", "DlpFileTypeSettings",
       "MntrFileTypes"},
      {"DlpGlobalNetShareWhiteList", "id", "folder_path", "DlpNetShareWhiteListSettings",
       "EnableNetShareWhiteList"},
  };
  return kNames[dwKind];
}

// Zero-fills the fixed field, then copies at most N-1 bytes, so the field always ends with a zero
// byte and longer text is cut; for example, ten characters into a char[8] keep the first seven.
template <size_t N>
void Put(char (&szField)[N], const std::string& strText) {
  std::memset(szField, 0, N);
  std::memcpy(szField, strText.data(), std::min(strText.size(), N - 1));
}

// A request of the list: the name (applications: the display name, with
// the identifier "id-<name>" and file "<name>.exe" unless given), the flag
// of a network share, the id list of a delete.
inline DLP_ADMNSETT_REQUEST Request(DWORD dwKind, DWORD dwOperation, const std::string& strName,
                                    DWORD dwItemId = 0, BYTE bySubfolder = 0,
                                    const std::string& strAppId = "") {
  // Value-initialised, so every field that the chosen branch does not set stays zero.
  DLP_ADMNSETT_REQUEST r{};
  r.DlpListType = dwKind;
  r.DlpOperation = dwOperation;
  r.ItemId = dwItemId;
  switch (dwKind) {
    case kApps:
      Put(r.AppWhiteList.ApplicationName, strName);
      Put(r.AppWhiteList.ApplicationId, strAppId.empty() ? "id-" + strName : strAppId);
      Put(r.AppWhiteList.Application, strName + ".exe");
      break;
    case kDomains:
      Put(r.DomainWhiteList.domain_name, strName);
      break;
    case kFileTypes:
      Put(r.CustomExtension.FileTypeName, strName);
      break;
    // Network shares, and any other kind, land here; only this branch uses bySubfolder.
    default:
      Put(r.NetShare.folder_path, strName);
      r.NetShare.subfolder_flag = bySubfolder;
      break;
  }
  return r;
}

inline DLP_ADMNSETT_REQUEST DeleteRequest(DWORD dwKind, const std::string& strIds) {
  DLP_ADMNSETT_REQUEST r{};
  r.DlpListType = dwKind;
  r.DlpOperation = DLP_ADMNSETT_OPERATION_DELETE_DATA;
  // Only the three named kinds are tested; every other kind, file types included, uses the custom
  // extension list.
  char* pszIds = dwKind == kApps      ? r.AppWhiteList.ItemIdList
                 : dwKind == kShares  ? r.NetShare.ItemIdList
                 : dwKind == kDomains ? r.DomainWhiteList.ItemIdList
                                      : r.CustomExtension.ItemIdList;
  // Copies at most 1023 bytes of the comma-free or comma-separated ids, for example "2".
  std::memcpy(pszIds, strIds.c_str(), std::min<size_t>(strIds.size(), 1023));
  return r;
}

class DlpListsTest : public polsett_test::PolsettTest {
 protected:
  // Starts with the four lists and their five selection and settings tables created empty, and the
  // catalogue temp folder emptied.
  void SetUp() override {
    PolsettTest::SetUp();
    ClearTemp();
    DWORD dwError = 0;
    for (DWORD dwId : {GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST,
                       GLOBAL_TABLE_ID_DLP_GLOBAL_DOMAIN_WHITE_LIST,
                       GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST,
                       GLOBAL_TABLE_ID_DLP_GLOBAL_NETWORK_SHARE_WHITELIST})
      ASSERT_TRUE(CreateGlobalTable(&Db(), dwId, &dwError));
    for (DWORD dwId :
         {POLSETT_TABLE_ID_DLP_SETTINGS, POLSETT_TABLE_ID_DLP_APP_WHITELIST,
          POLSETT_TABLE_ID_DLP_DOMAIN_WHITELIST, POLSETT_TABLE_ID_DLP_FILE_TYPE_SETTINGS,
          GLOBAL_TABLE_ID_DLP_NETWORK_SHARE_WHITELIST_SETTINGS})
      ASSERT_TRUE(CreatePolicySettingTable(&Db(), dwId, &dwError));
  }
  void TearDown() override {
    ClearTemp();
    PolsettTest::TearDown();
  }

  // Removes every entry in the temp folder, both before and after each test, so no file from an
  // earlier test is found.
  static void ClearTemp() {
    for (const auto& entry : std::filesystem::directory_iterator(catalogue_test::TempFolder()))
      std::filesystem::remove(entry.path());
  }

  // Takes the request by value, so the call works on a copy and the caller's request is left as
  // built.
  static bool Set(DLP_ADMNSETT_REQUEST request, DWORD* pdwError) {
    return DBDlpSetAdmnSettData(&request, pdwError);
  }

  // An entry written by hand (applications: identifier "id-<name>").
  void Stored(DWORD dwKind, int nId, const std::string& strName, int nFlag = 0) {
    const std::string id = std::to_string(nId);
    switch (dwKind) {
      case kApps:
        // The application row gets "<name>.exe" as file, "id-<name>" as identifier and a fixed
        // last column of 3.
        Exec("insert into DlpGlobalAppWhiteList values (" + id + ", '" + strName + ".exe', '" +
             strName + "', 'id-" + strName + "', 3);");
        break;
      case kShares:
        Exec("insert into DlpGlobalNetShareWhiteList values (" + id + ", '" + strName + "', " +
             std::to_string(nFlag) + ");");
        break;
      // Domains and custom file types store just the id and the name.
      default:
        Exec(std::string("insert into ") + Names(dwKind).pszTable + " values (" + id + ", '" +
             strName + "');");
        break;
    }
  }

  // The names of the list in id order, as "id:name" separated by blanks.
  std::string Listed(DWORD dwKind) {
    const ListNames& n = Names(dwKind);
    // For example, entries 1 "a" and 2 "b" give "1:a 2:b"; the inner order by sets the order that
    // group_concat follows.
    return Text(std::string("select group_concat(") + n.pszIdColumn + "||':'||" + n.pszNameColumn +
                ", ' ') from (select * from " + n.pszTable + " order by " + n.pszIdColumn + ");");
  }

  // The policy's DLP settings with DLP and the list's flag as given.
  void Dlp(int nPolicy, DWORD dwKind, int nEnable, int nFlag) {
    // Every flag starts at 0 and Action at 2; only EnableDLP comes from nEnable, and the update
    // below then turns on the one flag that this list's selections depend on.
    Exec(std::string("insert into DlpSettings (PolicyId, EnableDLP, DisablePrintScreen, "
                     "MntrRemovableDrives, MntrNetworkShare, MntrClipboard, MntrApplication, "
                     "MntrFileTypes, MntrConfData, MntrDictionary, MatchWholeWord, MatchCase, "
                     "EnablePrompt, Action, EnableDomainWhiteList, EnableAppWhiteList, "
                     "MntrPrinter, EnableNetShareWhiteList, EnableEmailScanOverSSL) values (") +
         std::to_string(nPolicy) + ", " + std::to_string(nEnable) +
         ", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0);");
    Exec(std::string("update DlpSettings set ") + Names(dwKind).pszFlag + " = " +
         std::to_string(nFlag) + " where PolicyId = " + std::to_string(nPolicy) + ";");
  }

  // The policy selects the entry (custom file types: in the category).
  void Selects(DWORD dwKind, int nPolicy, int nId, int nCategory = 5) {
    // The file type selection table takes a third column, the category, which defaults to 5.
    const std::string values = std::to_string(nPolicy) + ", " + std::to_string(nId);
    Exec(std::string("insert into ") + Names(dwKind).pszSelectionTable + " values (" + values +
         (dwKind == kFileTypes ? ", " + std::to_string(nCategory) : "") + ");");
  }

  std::string Selections(DWORD dwKind) {
    // Rows come in insertion (rowid) order as "policy/id", with "/category" added for file types;
    // for example, Selects(kFileTypes, 3, 2) gives "3/2/5".
    return Text(std::string("select group_concat(s, ' ') from (select PolicyId||'/'||") +
                Names(dwKind).pszIdColumn + (dwKind == kFileTypes ? "||'/'||CategoryId" : "") +
                " as s from " + Names(dwKind).pszSelectionTable + " order by rowid);");
  }

  // Reads the GUID from the local policy table, the value the MySQL mirror is expected to match.
  std::string Guid(int nPolicy) {
    return Text("select GUID from policy where PolicyId = " + std::to_string(nPolicy) + ";");
  }
};

}  // namespace dlp_lists_test

#endif
