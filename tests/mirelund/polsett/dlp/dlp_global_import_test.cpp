// The DLP global lists of a policy export file brought into "rizuvu.db" as
// the policy import brings them: the file attached to a connection of its
// own on "rizuvu.db" as "ImportedDB" and opened once more as the source,
// read, merged and remapped inside one "BEGIN IMMEDIATE TRANSACTION;".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dlp_lists_test_util.h"
#include "import_session.h"
#include "installation_env.h"
#include "internal/internal.h"
#include "polsett/dlp/dlp_global_import.h"

namespace {

namespace fs = std::filesystem;
using namespace dlp_lists_test;

// Fixture for importing the DLP global lists. The base class works on "rizuvu.db" (Db, Exec, Text,
// Stored, Listed, NewLog), and this class adds the export file, reached through its own connection
// file_.
class DlpGlobalImportTest : public DlpListsTest {
 protected:
  void SetUp() override {
    DlpListsTest::SetUp();
    // If the base SetUp failed fatally, the export file is not made.
    if (HasFatalFailure()) return;
    path_ = mirelund_test::ServerEnvironment::Base() / "policy-export.db";
    // An ASSERT inside MakeFile returns only from MakeFile, so a failure there still lets SetUp
    // finish; gtest records it as fatal.
    MakeFile();
  }
  void TearDown() override {
    // The test's connection is closed before the file is removed, so the removal does not meet an
    // open handle.
    file_.close();
    fs::remove(path_);
    DlpListsTest::TearDown();
  }

  // The export file, made with the schema creators: policies 1 to 9 (3 and
  // 4 with DLP settings) and every DLP global list with its selections.
  void MakeFile() {
    // Any file left from an earlier run is removed first, so open starts from an empty database
    // and the CREATE calls below do not find old tables.
    fs::remove(path_);
    file_.open(path_.c_str());
    // Foreign key enforcement is set on this connection only; every later FileExec goes through
    // it.
    file_.enableForeignKeys();
    DWORD dwError = 0;
    // The policy table comes first, so the policy rows below exist before any DlpSettings row
    // names a policy.
    ASSERT_TRUE(CreateTableIfNotExists(&file_, &dwError, TABLE_ID_POLICY));
    for (DWORD dwId :
         {GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY, GLOBAL_TABLE_ID_DLP_GLOBAL_APP_WHITE_LIST,
          GLOBAL_TABLE_ID_DLP_GLOBAL_DOMAIN_WHITE_LIST,
          GLOBAL_TABLE_ID_DLP_GLOBAL_CUSTOM_EXTENSION_LIST,
          GLOBAL_TABLE_ID_DLP_GLOBAL_NETWORK_SHARE_WHITELIST})
      ASSERT_TRUE(CreateGlobalTable(&file_, dwId, &dwError));
    for (DWORD dwId :
         {POLSETT_TABLE_ID_DLP_SETTINGS, POLSETT_TABLE_ID_DLP_DICTIONARY_SETTINGS,
          POLSETT_TABLE_ID_DLP_APP_WHITELIST, POLSETT_TABLE_ID_DLP_DOMAIN_WHITELIST,
          POLSETT_TABLE_ID_DLP_FILE_TYPE_SETTINGS,
          GLOBAL_TABLE_ID_DLP_NETWORK_SHARE_WHITELIST_SETTINGS})
      ASSERT_TRUE(CreatePolicySettingTable(&file_, dwId, &dwError));
    // All nine policies share one guid; only 3 and 4 get DlpSettings, and every selection in
    // FillBoth belongs to one of those two.
    for (int nId = 1; nId <= 9; ++nId)
      FileExec("insert into policy values (" + std::to_string(nId) + ", 0, 'name-" +
               std::to_string(nId) + "', NULL, 'file-guid', 'x', 'x', NULL);");
    for (int nId : {3, 4})
      FileExec("insert into DlpSettings values (" + std::to_string(nId) +
               ", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1, 1, 0, 1, 0);");
  }

  // Entries in both databases whose keys meet in another letter case, and
  // one new entry of each list in the file, with selections.
  void FillBoth() {
    // "rizuvu.db" gets a dictionary table only here; NullTextsAndLetterCaseTwinsOfTheFile does not
    // call this and relies on the import making the table.
    MakeLiveDictionaryTable();
    Exec("insert into DlpGlobalDictionary values (5, 'Finance', 'old', 'iban', 1);");
    Stored(kDomains, 7, "Example.com");
    Stored(kFileTypes, 4, "Secret");
    // Live app 6 has the identifier "ID-ZIP", which the file's "id-zip" finds in another case.
    // Live app 2 "Viewer" shares its name with the file's app 2 but not its identifier, which
    // gives the renamed "viewer_1".
    Exec("insert into DlpGlobalAppWhiteList values (6, 'zip.exe', 'Zipper', 'ID-ZIP', 1), "
         "(2, 'v.exe', 'Viewer', 'id-viewer', 1);");
    // The live share has sub-folder flag 0 and its twin in the file has 1, so the expected flag 1
    // after import shows the file's flag won.
    Stored(kShares, 8, "\\\\SRV\\Docs", 0);

    // File dictionary 1 finds live dictionary 5 by name. Dictionary 2 is new and, with 5 the
    // highest live id, lands at 6.
    FileExec("insert into DlpGlobalDictionary values (1, 'FINANCE', 'new', 'a\nb', 2), "
             "(2, 'Health', 'h', 'icd', 1);");
    FileExec("insert into DlpGlobalDomainWhiteList values (1, 'example.com'), (2, 'new.org');");
    FileExec("insert into DlpGlobalCustomFileTypes values (1, 'secret'), (2, 'Draft');");
    FileExec("insert into DlpGlobalAppWhiteList values (1, 'zip.exe', 'Zip tool', 'id-zip', 1), "
             "(2, 'viewer.exe', 'viewer', 'id-new', 2);");
    FileExec("insert into DlpGlobalNetShareWhiteList values (1, '\\\\srv\\docs', 1), "
             "(2, '\\\\srv\\new', 0);");

    // The selection (3, 99) names a dictionary the file's list does not hold; the remap drops it.
    // The others become 3/5 and 4/6.
    FileExec("insert into DlpDictionarySettings values (3, 1), (4, 2), (3, 99);");
    FileExec("insert into DlpDomainWhiteListSettings values (3, 2), (3, 1);");
    // Only the category 5 rows are remapped (file type 1 to 4, 2 to 5). The category 2 row keeps
    // FileTypeId 1.
    FileExec("insert into DlpFileTypeSettings values (3, 1, 2), (3, 1, 5), (4, 2, 5);");
    FileExec("insert into DlpAppWhiteListSettings values (3, 2), (3, 1);");
    FileExec("insert into DlpNetShareWhiteListSettings values (3, 1), (4, 2);");
  }

  void MakeLiveDictionaryTable() {
    DWORD dwError = 0;
    // The ASSERT returns from this helper only.
    ASSERT_TRUE(CreateGlobalTable(&Db(), GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY, &dwError));
  }

  // This runs on file_, which is only open outside Begin and End; during an import the file is
  // reached through the session.
  void FileExec(const std::string& strSql) { file_.runStatement(strSql.c_str()); }
  std::string FileText(const std::string& strSql) {
    CppSQLite3Table t = file_.loadTable(strSql.c_str());
    if (t.numRows() == 0) return "<none>";
    return t.fieldText(0) != nullptr ? t.fieldText(0) : "<null>";
  }
  // "a b c" of a text column in order, in the file or in "rizuvu.db".
  static std::string Joined(const std::string& strColumn, const std::string& strFrom) {
    // group_concat joins the inner select's values with single spaces, in the order that select
    // yields them.
    return "select group_concat(v, ' ') from (select " + strColumn + " as v from " + strFrom + ");";
  }

  // The import's part: connection, attachment, transaction.
  struct Import : polsett_test::ImportSession {
    // Carries the lists from the read into the add, which swaps file ids for current ones, and
    // then into the remap.
    DLP_GLOBAL_IMPORT_DATA data;
  };
  void Begin(Import& m) {
    // The test's own connection is closed before the session opens the file twice and starts its
    // transaction, so it holds no handle on the file during the import.
    file_.close();
    m.Begin(path_);
  }
  void Run(Import& m) {
    // The order is required. The read fills data with the file's ids, the add finds or inserts
    // each entry in "rizuvu.db" and writes the current id into data, and the change rewrites
    // ImportedDB from those ids. Each step runs even when an earlier one failed, and each result
    // is kept apart.
    m.bRead = GetDLPGlobalImportDataFromDB(&m.source, &m.dwRead, &m.data);
    m.bAdd = AddDLPGlobalImportDataToDB(&m.data, &m.dwAdd, &m.rizuvu);
    m.bChange = ChangeDlpGlobalImportInfoInDB(&m.data, &m.rizuvu, "ImportedDB", &m.dwChange);
  }
  void End(Import& m, bool bCommit) {
    // Commits or rolls back, then reopens file_ so FileText sees the outcome.
    m.End(bCommit);
    file_.open(path_.c_str());
  }
  void RunCommitted(Import& m) {
    Begin(m);
    Run(m);
    End(m, true);
  }

  fs::path path_;
  CppSQLite3DB file_;
};

template <typename Entry, typename Id>
std::string Ids(const std::vector<Entry>& vtEntries, Id id) {
  std::string strIds;
  for (const Entry& entry : vtEntries)
    strIds += (strIds.empty() ? "" : " ") + std::to_string(id(entry));
  return strIds;
}

TEST_F(DlpGlobalImportTest, EachListTakesTheIdsOfKnownEntriesAndAddsTheNewOnes) {
  FillBoth();
  Import m;
  RunCommitted(m);
  ASSERT_TRUE(m.bRead && m.bAdd && m.bChange);
  // Both codes stay 0 when the steps succeed.
  EXPECT_EQ(m.dwAdd, 0u);
  EXPECT_EQ(m.dwChange, 0u);

  const DLP_GLOBAL_IMPORT_DATA& d = m.data;
  struct Case {
    const char* pszWhat;
    std::string strRecordIds;
    std::string strLiveQuery;
    const char* pszLive;
  };
  const Case cases[] = {
      // A dictionary found overwrites the current one under its id.
      {"dictionaries", Ids(d.vtDictionaries, [](const auto& e) { return e.DictionaryId; }),
       Joined("DictionaryId||':'||DictionaryName||':'||Description||':'||KeywordCount",
              "DlpGlobalDictionary order by DictionaryId"),
       "5:FINANCE:new:2 6:Health:h:1"},
      {"domains", Ids(d.vtDomains, [](const auto& e) { return e.Id; }),
       Joined("domain_id||':'||domain_name", "DlpGlobalDomainWhiteList order by domain_id"),
       "7:Example.com 8:new.org"},
      {"custom file types", Ids(d.vtCustomFileTypes, [](const auto& e) { return e.Id; }),
       Joined("FileTypeId||':'||FileTypeName", "DlpGlobalCustomFileTypes order by FileTypeId"),
       "4:Secret 5:Draft"},
      // A known identifier takes the current name; a new one whose name is
      // taken gets "_1".
      {"applications", Ids(d.vtAppWhiteList, [](const auto& e) { return e.LocalAppId; }),
       Joined("LocalAppId||':'||ApplicationName||':'||OsPlatformId",
              "DlpGlobalAppWhiteList order by LocalAppId"),
       "2:Viewer:1 6:Zipper:1 7:viewer_1:2"},
      // A share found takes the file's sub-folder flag.
      {"network shares", Ids(d.vtNetShares, [](const auto& e) { return e.id; }),
       Joined("id||':'||folder_path||':'||subfolder_flag",
              "DlpGlobalNetShareWhiteList order by id"),
       "8:\\\\SRV\\Docs:1 9:\\\\srv\\new:0"},
  };
  // These are in the same order as cases. In each list the known entry takes its live id and the
  // new one lands one above the highest live id, e.g. domains 7 and then 8.
  const std::string expectedIds[] = {"5 6", "7 8", "4 5", "6 7", "8 9"};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].pszWhat);
    EXPECT_EQ(cases[i].strRecordIds, expectedIds[i]);
    EXPECT_EQ(Text(cases[i].strLiveQuery), cases[i].pszLive);
  }
  // The records keep the file's order: file app 1 found "Zipper" and file app 2 became "viewer_1".
  EXPECT_EQ(d.vtAppWhiteList[0].ApplicationName, "Zipper");
  EXPECT_EQ(d.vtAppWhiteList[1].ApplicationName, "viewer_1");
  // The log holds one line per kind of match.
  const std::string log = NewLog();
  for (const char* pszLine :
       {"Dictionary:: FINANCE already exist, so updating.",
        "Domain:: example.com already exist, so continue...",
        "Extension:: secret already exist, so continue.",
        "Application Id: id-zip already exist, so continue...",
        "Path:: \\\\srv\\docs already exist, so updating subfolder flag.."})
    EXPECT_NE(log.find(pszLine), std::string::npos) << pszLine;
}

TEST_F(DlpGlobalImportTest, TheFileSpeaksInCurrentIdsAfterTheRemap) {
  FillBoth();
  Import m;
  RunCommitted(m);
  // Results are read through file_, which End reopened after the commit.
  ASSERT_TRUE(m.bChange);
  struct Case {
    const char* pszWhat;
    std::string strQuery;
    const char* pszFile;
  };
  const Case cases[] = {
      {"dictionary list", Joined("DictionaryId||':'||DictionaryName", "DlpGlobalDictionary"),
       "5:FINANCE 6:Health"},
      // Selections in the order read; one of an id the file's list lacks dropped.
      {"dictionary selections",
       Joined("PolicyId||'/'||DictionaryId", "DlpDictionarySettings order by rowid"),
       "3/5 4/6"},
      {"domain selections",
       Joined("PolicyId||'/'||domain_id", "DlpDomainWhiteListSettings order by rowid"),
       "3/8 3/7"},
      // Category 2 selects a catalogue file type and stays as it was.
      {"file type selections",
       Joined("PolicyId||'/'||FileTypeId||'/'||CategoryId", "DlpFileTypeSettings order by rowid"),
       "3/1/2 3/4/5 4/5/5"},
      {"application list",
       Joined("LocalAppId||':'||ApplicationName||':'||ApplicationId", "DlpGlobalAppWhiteList"),
       "6:Zipper:id-zip 7:viewer_1:id-new"},
      {"application selections",
       Joined("PolicyId||'/'||LocalAppId", "DlpAppWhiteListSettings order by rowid"),
       "3/7 3/6"},
      {"share list", Joined("id||':'||subfolder_flag", "DlpGlobalNetShareWhiteList"), "8:1 9:0"},
      {"share selections",
       Joined("PolicyId||'/'||id", "DlpNetShareWhiteListSettings order by rowid"),
       "3/8 4/9"},
  };
  // Each query runs against the export file, not "rizuvu.db".
  for (const Case& c : cases) EXPECT_EQ(FileText(c.strQuery), c.pszFile) << c.pszWhat;
  const std::string log = NewLog();
  // The log text is matched verbatim.
  EXPECT_NE(log.find("Dictionary Id (old::99) not matcehed in new id vector."), std::string::npos);
  // File domain 2 ("new.org") became live domain 8.
  EXPECT_NE(log.find("Domain Id (old::2), (new::8)."), std::string::npos);
}

TEST_F(DlpGlobalImportTest, MissingTablesOfTheFileAreSkipped) {
  FillBoth();
  // The share list and the app selections are dropped before the import.
  FileExec("drop table DlpGlobalNetShareWhiteList;");
  FileExec("drop table DlpAppWhiteListSettings;");
  Import m;
  RunCommitted(m);
  EXPECT_TRUE(m.bRead);
  // The read still reports success while setting a code.
  EXPECT_EQ(m.dwRead, 4u);
  EXPECT_NE(NewLog().find("TABLE_NAME_DLP_GLOBAL_NETWORK_SHARE_WHITELIST either not exist or no "
                          "records, iRetVal: -1"),
            std::string::npos);
  // The missing list leaves its vector empty and the other lists are read as before.
  EXPECT_TRUE(m.data.vtNetShares.empty());
  EXPECT_EQ(m.data.vtDomains.size(), 2u);
  // Without selections the list is rewritten all the same.
  ASSERT_TRUE(m.bChange);
  // The file's app ids 1 and 2 became 6 and 7.
  EXPECT_EQ(FileText(Joined("LocalAppId", "DlpGlobalAppWhiteList")), "6 7");
}

TEST_F(DlpGlobalImportTest, ARollbackLeavesBothFilesAsTheyWere) {
  FillBoth();
  // Snapshots of both sides are taken before the import.
  const std::string liveBefore = Listed(kApps) + Listed(kDomains) + Listed(kShares);
  const std::string fileQuery =
      Joined("PolicyId||'/'||domain_id", "DlpDomainWhiteListSettings order by rowid");
  const std::string appQuery = Joined("LocalAppId", "DlpGlobalAppWhiteList");
  const std::string fileBefore = FileText(fileQuery) + FileText(appQuery);
  Import m;
  Begin(m);
  Run(m);
  ASSERT_TRUE(m.bRead && m.bAdd && m.bChange);
  // Rolling back undoes the changes on both sides, since the file is changed through the attached
  // "ImportedDB" inside the same transaction.
  End(m, false);
  EXPECT_EQ(Listed(kApps) + Listed(kDomains) + Listed(kShares), liveBefore);
  // In the committed case this description becomes "new", so "old" shows the overwrite was undone.
  EXPECT_EQ(Text("select Description from DlpGlobalDictionary where DictionaryId = 5;"), "old");
  EXPECT_EQ(FileText(fileQuery) + FileText(appQuery), fileBefore);
}

TEST_F(DlpGlobalImportTest, NullTextsAndLetterCaseTwinsOfTheFile) {
  FileExec("insert into DlpGlobalDictionary values (1, 'Plain', NULL, NULL, 0);");
  // One domain has no name and "A.COM" is a letter case twin of "a.com".
  FileExec("insert into DlpGlobalDomainWhiteList values (1, 'a.com'), (2, NULL), (3, 'A.COM');");
  FileExec("insert into DlpGlobalNetShareWhiteList (id, folder_path, subfolder_flag) values "
           "(1, '\\\\x', 1);");
  Import m;
  RunCommitted(m);
  ASSERT_TRUE(m.bRead && m.bAdd && m.bChange);
  ASSERT_EQ(m.data.vtDictionaries.size(), 1u);
  // The NULL description is read as an empty string and logged.
  EXPECT_EQ(m.data.vtDictionaries[0].Description, "");
  EXPECT_NE(NewLog().find("(DlpGlobalDictionary.Description) is NULL."), std::string::npos);
  // The dictionary table was missing in "rizuvu.db" and is made.
  EXPECT_EQ(Text("select DictionaryName||':'||Description from DlpGlobalDictionary;"), "Plain:");
  // The nameless domain is dropped; the second spelling finds the first.
  EXPECT_EQ(Ids(m.data.vtDomains, [](const auto& e) { return e.Id; }), "1 1");
  EXPECT_EQ(Listed(kDomains), "1:a.com");
}

TEST_F(DlpGlobalImportTest, AnApplicationWithoutIdentifierStaysAtItsFileIdAndFailsTheRemap) {
  FileExec("insert into DlpAppWhiteListSettings values (3, 1);");
  Import m;
  Begin(m);
  // The entry is built by hand with no identifier in vtApplicationId, and the read is skipped.
  DLP_APP_WHITELIST_ENTRY app;
  app.LocalAppId = 12;
  app.ApplicationName = "Nameless";
  m.data.vtAppWhiteList.push_back(app);
  m.bAdd = AddDLPGlobalImportDataToDB(&m.data, &m.dwAdd, &m.rizuvu);
  EXPECT_TRUE(m.bAdd);
  // With no identifier there is nothing to look up or insert, so the entry keeps its file id 12.
  EXPECT_EQ(m.data.vtAppWhiteList[0].LocalAppId, 12u);
  EXPECT_EQ(Count("select count(*) from DlpGlobalAppWhiteList;"), 0);
  EXPECT_NE(NewLog().find("Application ID Vector is Empty. So continue..."), std::string::npos);
  m.bChange = ChangeDlpGlobalImportInfoInDB(&m.data, &m.rizuvu, "ImportedDB", &m.dwChange);
  // The remap refuses the entry for its empty identifier list and reports code 1.
  EXPECT_FALSE(m.bChange);
  EXPECT_EQ(m.dwChange, 1u);
  EXPECT_NE(NewLog().find("itr->vtApplicationId.size() is Zero"), std::string::npos);

  // An entry the file does not hold cannot be remapped.
  m.data.vtAppWhiteList[0].vtApplicationId.push_back("id-unknown");
  m.bChange = ChangeDlpGlobalImportInfoInDB(&m.data, &m.rizuvu, "ImportedDB", &m.dwChange);
  EXPECT_FALSE(m.bChange);
  EXPECT_EQ(m.dwChange, 9u);
  EXPECT_NE(NewLog().find("ChangeApplicationsInfoInDB Failed."), std::string::npos);
  // Rolled back, so nothing from this test stays in either database.
  End(m, false);
}

}  // namespace
