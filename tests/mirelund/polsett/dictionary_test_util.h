// The fixture of the dictionary tests: dictionaries and policy selections
// written by hand, the catalogue read through its export, policy GUIDs.
#ifndef MIRELUND_POLSETT_TEST_DICTIONARY_UTIL_H
#define MIRELUND_POLSETT_TEST_DICTIONARY_UTIL_H

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "catalogue_test_util.h"
#include "grppol/schema.h"
#include "polsett_fixture.h"
#include "polsett/polsett.h"

namespace dictionary_test {

// The keyword count is taken as given, not counted from the keywords. A caller that changes the
// keywords passes a matching count: the default "alpha\nbeta" goes with 2.
inline DLP_DICTIONARY_INFO Dict(DWORD dwId, const std::string& name,
                                const std::string& keywords = "alpha\nbeta", DWORD dwCount = 2,
                                const std::string& description = "words") {
  DLP_DICTIONARY_INFO dict;
  dict.DictionaryId = dwId;
  dict.DictionaryName = name;
  dict.Keywords = keywords;
  dict.KeywordCount = dwCount;
  dict.Description = description;
  return dict;
}

class DictionaryTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    // The temp folder is emptied both before and after each test, so files from one test's exports
    // are never counted in another.
    ClearTemp();
  }
  void TearDown() override {
    ClearTemp();
    PolsettTest::TearDown();
  }

  // Only the folder's own entries are removed, not the folder itself.
  static void ClearTemp() {
    for (const auto& entry : std::filesystem::directory_iterator(catalogue_test::TempFolder()))
      std::filesystem::remove(entry.path());
  }

  static bool Add(const DLP_DICTIONARY_INFO& dict, DWORD* pdwError) {
    return DlpAddDictionary(&dict, pdwError);
  }

  // The vector handed out by the export is copied before it is released through
  // DlpFreeGlobalDictionaries, so the caller owns its result. A null list gives an empty vector.
  std::vector<DLP_DICTIONARY_INFO> All() {
    std::vector<DLP_DICTIONARY_INFO>* pvt = nullptr;
    DWORD dwError = 0;
    EXPECT_TRUE(DlpGetGlobalDictionaries(&pvt, &dwError)) << dwError;
    std::vector<DLP_DICTIONARY_INFO> vtCopy = pvt ? *pvt : std::vector<DLP_DICTIONARY_INFO>();
    EXPECT_TRUE(DlpFreeGlobalDictionaries(&pvt, &dwError));
    return vtCopy;
  }

  // Tests read a policy's SQLite GUID before and after a change, and a different value shows that
  // the policy was renewed.
  std::string Guid(int nPolicy) {
    return Text("select GUID from policy where PolicyId = " + std::to_string(nPolicy) + ";");
  }

  // The global dictionary table is made with CreateGlobalTable and every other id as a policy
  // setting table. A failing ASSERT in this void helper returns only from the helper, and the test
  // goes on.
  void MakeTable(DWORD dwTableId) {
    DWORD dwError = 0;
    ASSERT_TRUE(dwTableId == GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY
                    ? CreateGlobalTable(&Db(), dwTableId, &dwError)
                    : CreatePolicySettingTable(&Db(), dwTableId, &dwError));
  }

  // The name is put into the SQL as it is, so it must not contain a single quote. The description
  // is always 'stored', the keywords 'one' and 'two' on two lines, and the count 2.
  void StoredDictionary(int nId, const std::string& name) {
    MakeTable(GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY);
    Exec("insert into DlpGlobalDictionary values (" + std::to_string(nId) + ", '" + name +
         "', 'stored', 'one\ntwo', 2);");
  }

  // The policy's DLP settings: DLP on or off, dictionary monitoring on or off.
  void DlpSettings(int nPolicy, int nEnable, int nMonitor) {
    // EnableDLP takes nEnable, MntrDictionary takes nMonitor and Action takes 2; every other
    // column is 0.
    MakeTable(POLSETT_TABLE_ID_DLP_SETTINGS);
    Exec("insert into DlpSettings (PolicyId, EnableDLP, DisablePrintScreen, MntrRemovableDrives, "
         "MntrNetworkShare, MntrClipboard, MntrApplication, MntrFileTypes, MntrConfData, "
         "MntrDictionary, MatchWholeWord, MatchCase, EnablePrompt, Action, EnableDomainWhiteList, "
         "EnableAppWhiteList, MntrPrinter, EnableNetShareWhiteList, EnableEmailScanOverSSL) values (" +
         std::to_string(nPolicy) + ", " + std::to_string(nEnable) + ", 0, 0, 0, 0, 0, 0, 0, " +
         std::to_string(nMonitor) + ", 0, 0, 0, 2, 0, 0, 0, 0, 0);");
  }

  // The values are given by position, so nScheduled lands in the table's second column, in the
  // column order the table is created with.
  void ScheduledScan(int nPolicy, int nScheduled) {
    MakeTable(POLSETT_TABLE_ID_SCHEDULE_DLPSCAN_SETTINGS);
    Exec("insert into ScheduleDlpScanSettings values (" + std::to_string(nPolicy) + ", " +
         std::to_string(nScheduled) + ", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0);");
  }

  // The table name and the table id are passed separately and must name the same table. The row is
  // written as the pair (policy, dictionary).
  void Selects(const char* pszTable, DWORD dwTableId, int nPolicy, int nDictionary) {
    MakeTable(dwTableId);
    Exec(std::string("insert into ") + pszTable + " values (" + std::to_string(nPolicy) + ", " +
         std::to_string(nDictionary) + ");");
  }
};

}  // namespace dictionary_test

#endif
