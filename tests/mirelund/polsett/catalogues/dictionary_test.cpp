// The DLP dictionaries: the catalogue, its changes with the GUIDs of the
// policies that use a dictionary, and the dictionary export files. No MySQL
// server is set up here: the mirror of the renewed policies fails and is
// only logged.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "catalogue_test_util.h"
#include "dictionary_test_util.h"
#include "polsett/polsett.h"

namespace {

namespace fs = std::filesystem;
using catalogue_test::NativePath;
using dictionary_test::Dict;
using dictionary_test::DictionaryTest;

// New dictionaries get ids 1 and 2 in order. Adding a name that matches a stored one except for
// case is refused with code 10.
TEST_F(DictionaryTest, AddGivesNewIdsAndRefusesANameInAnotherCase) {
  DWORD dwError = 99;
  ASSERT_TRUE(Add(Dict(0, "Finance"), &dwError));
  EXPECT_EQ(dwError, 0u);
  ASSERT_TRUE(Add(Dict(0, "Health", "icd", 1, ""), &dwError));
  EXPECT_FALSE(Add(Dict(0, "FINANCE"), &dwError));
  EXPECT_EQ(dwError, 10u);
  EXPECT_NE(NewLog().find("Duplicate dictionary name."), std::string::npos);

  // Dict's default fields read back as keywords "alpha\nbeta", count 2 and description "words".
  const std::vector<DLP_DICTIONARY_INFO> all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].DictionaryId, 1u);
  EXPECT_EQ(all[0].DictionaryName, "Finance");
  EXPECT_EQ(all[0].Keywords, "alpha\nbeta");
  EXPECT_EQ(all[0].KeywordCount, 2u);
  EXPECT_EQ(all[0].Description, "words");
  EXPECT_EQ(all[1].DictionaryId, 2u);

  // An update may take such a name.
  ASSERT_TRUE(Add(Dict(2, "finance"), &dwError));
  EXPECT_EQ(dwError, 14u);
}

// Policies 3 and 4 both select dictionary 5, but the update gives a new GUID only to policy 3.
TEST_F(DictionaryTest, UpdateRenewsOnlyThePolicyMonitoringIt) {
  StoredDictionary(5, "Finance");
  DlpSettings(3, 1, 1);
  DlpSettings(4, 1, 0);
  Selects("DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS, 3, 5);
  Selects("DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS, 4, 5);
  const std::string guid3 = Guid(3);
  const std::string guid4 = Guid(4);
  DWORD dwError = 0;
  ASSERT_TRUE(Add(Dict(5, "Finance", "iban", 1, "banking"), &dwError));
  EXPECT_EQ(dwError, 14u);
  EXPECT_NE(Guid(3), guid3);
  // The new GUID is 36 characters long.
  EXPECT_EQ(Guid(3).size(), 36u);
  EXPECT_EQ(Guid(4), guid4);
  // The keyword change is committed even though the mirror fails afterwards.
  EXPECT_EQ(Text("select Keywords from DlpGlobalDictionary where DictionaryId = 5;"), "iban");
  // Without a MySQL server the mirror fails; the update stands.
  EXPECT_NE(NewLog().find("UpdatePolicyMetaDataToMySQL failed, Error: "), std::string::npos);
}

// Updating an id not in the catalogue fails with code 11 and leaves the stored row as it was.
TEST_F(DictionaryTest, UpdatingAnUnknownIdChangesNothing) {
  StoredDictionary(5, "Finance");
  DWORD dwError = 0;
  EXPECT_FALSE(Add(Dict(6, "Other"), &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(Count("select count(*) from DlpGlobalDictionary;"), 1);
  EXPECT_EQ(Text("select DictionaryName from DlpGlobalDictionary;"), "Finance");
}

// Deleting dictionary 5 removes every selection of it from both selection tables. Only policies 3
// and 4 get new GUIDs; policies 5 and 6 also lose selections but keep theirs.
TEST_F(DictionaryTest, DeleteRemovesEverySelectionAndRenewsItsPolicies) {
  StoredDictionary(5, "Finance");
  StoredDictionary(6, "Health");
  DlpSettings(3, 1, 1);  // monitors 5
  DlpSettings(6, 0, 1);  // selects 5 with DLP off
  Selects("DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS, 3, 5);
  Selects("DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS, 6, 5);
  Selects("DlpDictionarySettings", POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS, 3, 6);
  ScheduledScan(4, 1);  // scans 5 on schedule
  ScheduledScan(5, 0);  // selects 5, no scheduled scan
  Selects("DlpSchdDictionarySettings", POLSETT_TABLE_ID_DLP_SCHD_DICTIONARY_SETTINGS, 4, 5);
  Selects("DlpSchdDictionarySettings", POLSETT_TABLE_ID_DLP_SCHD_DICTIONARY_SETTINGS, 5, 5);
  MakeTable(POLSETT_TABLE_ID_DLP_OD_SETTINGS_IDS);
  // DlpODSettingIDs rows are removed only where SettingID is 4 and Value matches the dictionary
  // id.
  Exec("insert into DlpODSettingIDs values (0, 4, 5);");  // the dictionary
  Exec("insert into DlpODSettingIDs values (0, 3, 5);");  // file type 5
  Exec("insert into DlpODSettingIDs values (0, 4, 6);");
  const std::string guids[] = {Guid(3), Guid(4), Guid(5), Guid(6)};

  DWORD dwError = 99;
  ASSERT_TRUE(DlpDeleteDictionary(5, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count("select count(*) from DlpGlobalDictionary;"), 1);
  EXPECT_EQ(Count("select count(*) from DlpDictionarySettings where DictionaryId = 5;"), 0);
  EXPECT_EQ(Count("select count(*) from DlpDictionarySettings;"), 1);
  // Both scheduled rows go, including policy 5's, which runs no scheduled scan.
  EXPECT_EQ(Count("select count(*) from DlpSchdDictionarySettings;"), 0);
  EXPECT_EQ(Count("select count(*) from DlpODSettingIDs where SettingID = 4 and Value = 5;"), 0);
  // The rows that remain are (3, 5), a file type that only shares the number, and (4, 6), the
  // other dictionary.
  EXPECT_EQ(Count("select count(*) from DlpODSettingIDs;"), 2);
  EXPECT_NE(Guid(3), guids[0]);
  EXPECT_NE(Guid(4), guids[1]);
  EXPECT_EQ(Guid(5), guids[2]);
  EXPECT_EQ(Guid(6), guids[3]);
}

// Id 0 and a null error pointer are refused. An unknown id succeeds with 0, whether or not any
// table exists, and changes nothing.
TEST_F(DictionaryTest, DeleteRefusesIdZeroAndIgnoresUnknownIds) {
  DWORD dwError = 0;
  EXPECT_FALSE(DlpDeleteDictionary(0, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DlpDeleteDictionary(5, nullptr));
  // Neither the catalogue nor any selection table exists yet.
  dwError = 99;
  // No table exists yet, and the delete still returns TRUE with 0.
  EXPECT_TRUE(DlpDeleteDictionary(77, &dwError));
  EXPECT_EQ(dwError, 0u);
  StoredDictionary(5, "Finance");
  EXPECT_TRUE(DlpDeleteDictionary(77, &dwError));
  EXPECT_EQ(Count("select count(*) from DlpGlobalDictionary;"), 1);
}

// With no table the read succeeds with an allocated empty vector and code 11.
TEST_F(DictionaryTest, CatalogueWithoutTableIsEmptyWithCode11) {
  std::vector<DLP_DICTIONARY_INFO>* pvt = nullptr;
  DWORD dwError = 0;
  ASSERT_TRUE(DlpGetGlobalDictionaries(&pvt, &dwError));
  ASSERT_NE(pvt, nullptr);
  EXPECT_TRUE(pvt->empty());
  EXPECT_EQ(dwError, 11u);
  // The free sets the caller's pointer back to null.
  EXPECT_TRUE(DlpFreeGlobalDictionaries(&pvt, &dwError));
  EXPECT_EQ(pvt, nullptr);
  EXPECT_EQ(dwError, 0u);
  // A null pointer argument fails with code 1 in both calls.
  EXPECT_FALSE(DlpFreeGlobalDictionaries(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DlpGetGlobalDictionaries(nullptr, &dwError));
}

// NULL keywords and count read as an empty text and 0, and the NULL is logged.
TEST_F(DictionaryTest, NullTextsReadEmpty) {
  MakeTable(GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY);
  Exec("insert into DlpGlobalDictionary values (4, 'Bare', NULL, NULL, NULL);");
  const std::vector<DLP_DICTIONARY_INFO> all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Keywords, "");
  EXPECT_EQ(all[0].KeywordCount, 0u);
  EXPECT_NE(NewLog().find("(DlpGlobalDictionary.Keywords) is NULL."), std::string::npos);
}

class DictionaryFileTest : public DictionaryTest {
 protected:
  // Exports the dictionary into a new file; its path.
  std::u16string Export(DWORD dwId) {
    // The buffer holds 260 WCHARs, and that same count is passed as its size.
    WCHAR wszPath[260] = {};
    DWORD dwError = 99;
    EXPECT_TRUE(DlpExportDictionary(dwId, wszPath, 260, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    // The path the export wrote is returned, so tests can open or import the file.
    return wszPath;
  }
  bool Import(const std::u16string& path, DWORD* pdwError) {
    return DlpImportDictionary(path.c_str(), pdwError);
  }
};

// The export file name starts with "dicex". Imported after a delete, the dictionary comes back
// under id 2, not the id 1 it had when exported.
TEST_F(DictionaryFileTest, ExportedDictionaryImportsBack) {
  DWORD dwError = 0;
  ASSERT_TRUE(Add(Dict(0, "Finance", "iban\nswift", 2, "banking"), &dwError));
  const std::u16string path = Export(1);
  // rfind with position 0 returns 0 only when the name starts with "dicex".
  EXPECT_EQ(NativePath(path).filename().string().rfind("dicex", 0), 0u);

  // After the delete it comes back as a new dictionary...
  ASSERT_TRUE(DlpDeleteDictionary(1, &dwError));
  ASSERT_TRUE(Add(Dict(0, "Other"), &dwError));
  ASSERT_TRUE(Import(path, &dwError));
  EXPECT_EQ(dwError, 0u);
  std::vector<DLP_DICTIONARY_INFO> all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].DictionaryName, "Finance");
  EXPECT_EQ(all[1].DictionaryId, 2u);
  EXPECT_EQ(all[1].Keywords, "iban\nswift");
  EXPECT_EQ(all[1].KeywordCount, 2u);
  EXPECT_EQ(all[1].Description, "banking");

  // ...and over a live one of its name it updates that one, under its id.
  ASSERT_TRUE(Add(Dict(2, "Finance", "changed", 1, "x"), &dwError));
  ASSERT_TRUE(Import(path, &dwError));
  EXPECT_EQ(dwError, 0u);
  all = All();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].DictionaryId, 2u);
  EXPECT_EQ(all[1].Keywords, "iban\nswift");
  EXPECT_NE(NewLog().find("Dictionary already exist, so updating..."), std::string::npos);
}

// Importing after the catalogue table is dropped still succeeds and leaves one dictionary.
TEST_F(DictionaryFileTest, ImportIntoAServerWithoutDictionaries) {
  DWORD dwError = 0;
  ASSERT_TRUE(Add(Dict(0, "Finance"), &dwError));
  const std::u16string path = Export(1);
  Exec("drop table DlpGlobalDictionary;");
  ASSERT_TRUE(Import(path, &dwError)) << dwError;
  EXPECT_EQ(All().size(), 1u);
}

TEST_F(DictionaryFileTest, FileOfANewerVersionImportsWithTheMismatchLogged) {
  DWORD dwError = 0;
  ASSERT_TRUE(Add(Dict(0, "Finance"), &dwError));
  const std::u16string path = Export(1);
  {
    CppSQLite3DB file;
    file.open(NativePath(path).c_str());
    // The file's version is raised above the live one (7.4). The import still goes through and
    // logs the mismatch.
    file.runStatement("update ORVExportDB set ORVVersion = '10.0';");
  }
  ASSERT_TRUE(DlpDeleteDictionary(1, &dwError));
  ASSERT_TRUE(Import(path, &dwError));
  EXPECT_EQ(All().size(), 1u);
  EXPECT_NE(NewLog().find("Importing to lower version orv. ORVVersion mismatch :: ORV Version(7.4) "
                          "& File version (10.0)."),
            std::string::npos);
}

// Exporting id 9, which is not stored, still writes a file. Importing it adds nothing, succeeds
// with 0 and logs that the table is empty.
TEST_F(DictionaryFileTest, ExportOfAnUnknownIdImportsNothing) {
  DWORD dwError = 0;
  ASSERT_TRUE(Add(Dict(0, "Finance"), &dwError));
  const std::u16string path = Export(9);
  ASSERT_TRUE(Import(path, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(All().size(), 1u);
  EXPECT_NE(NewLog().find("Dictionary table is empty."), std::string::npos);

  WCHAR wszPath[260] = {};
  // Exporting id 0 is refused with code 1.
  EXPECT_FALSE(DlpExportDictionary(0, wszPath, 260, &dwError));
  EXPECT_EQ(dwError, 1u);
}

// A file made by another tool may hold NULL texts: the description and
// keywords come as empty texts, a dictionary without a name is refused.
TEST_F(DictionaryFileTest, NullTextsOfAFile) {
  const fs::path path = catalogue_test::TempFolder() / "by-hand.db";
  catalogue_test::MakeExportFile(path, {3});
  {
    CppSQLite3DB file;
    file.open(path.c_str());
    DWORD dwError = 0;
    ASSERT_TRUE(CreateGlobalTable(&file, GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY, &dwError));
    // The description, keywords and count are NULL; only the id and name have values.
    file.runStatement("insert into DlpGlobalDictionary values (3, 'Bare', NULL, NULL, NULL);");
  }
  DWORD dwError = 99;
  ASSERT_TRUE(Import(plat::ToU16(path.string()), &dwError));
  const std::vector<DLP_DICTIONARY_INFO> all = All();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].DictionaryName, "Bare");
  // The NULL keywords read as empty and the NULL count as 0.
  EXPECT_EQ(all[0].Keywords, "");
  EXPECT_EQ(all[0].KeywordCount, 0u);

  {
    CppSQLite3DB file;
    file.open(path.c_str());
    // This table lets the name be NULL, so the next import meets a dictionary without a name.
    file.runStatement("drop table DlpGlobalDictionary; create table DlpGlobalDictionary (DictionaryId integer,"
                      "DictionaryName varchar,Description varchar,Keywords varchar,KeywordCount "
                      "integer); insert into DlpGlobalDictionary values (3, NULL, 'x', 'y', 1);");
  }
  // A nameless dictionary makes the whole import fail with code 1.
  EXPECT_FALSE(Import(plat::ToU16(path.string()), &dwError));
  EXPECT_EQ(dwError, 1u);
}

// A missing file fails with code 4, and the attempt does not create it.
TEST_F(DictionaryFileTest, ImportOfAMissingFileLeavesNoFile) {
  const fs::path path = catalogue_test::TempFolder() / "missing.db";
  DWORD dwError = 0;
  EXPECT_FALSE(Import(plat::ToU16(path.string()), &dwError));
  EXPECT_EQ(dwError, 4u);
  EXPECT_FALSE(fs::exists(path));
  catalogue_test::MakeExportFile(path, {8});
  // This export file has no dictionary table, and importing it fails with code 1.
  EXPECT_FALSE(Import(plat::ToU16(path.string()), &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DlpImportDictionary(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  // A null error pointer makes the import return FALSE.
  EXPECT_FALSE(DlpImportDictionary(u"x", nullptr));
}

// Two threads each add 10 dictionaries at once. Every add must succeed, and the 20 ids must all
// differ.
TEST_F(DictionaryTest, TwoThreadsAddingAtOnceBothSucceed) {
  constexpr int kPerThread = 10;
  auto adder = [](const std::string& prefix, int* pnFailed) {
    for (int i = 0; i < kPerThread; ++i) {
      DWORD dwError = 0;
      DLP_DICTIONARY_INFO dict = Dict(0, prefix + std::to_string(i));
      // Each thread counts failures in its own variable, so the threads share no counter.
      if (!DlpAddDictionary(&dict, &dwError)) ++*pnFailed;
    }
  };
  int nFailedA = 0;
  int nFailedB = 0;
  std::thread a(adder, "a-", &nFailedA);
  std::thread b(adder, "b-", &nFailedB);
  a.join();
  b.join();
  EXPECT_EQ(nFailedA + nFailedB, 0);
  std::set<DWORD> ids;
  for (const DLP_DICTIONARY_INFO& dict : All()) ids.insert(dict.DictionaryId);
  // The set drops repeated values, so 20 entries mean no id was handed out twice.
  EXPECT_EQ(ids.size(), 2u * kPerThread);
}

}  // namespace
