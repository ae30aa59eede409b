// The export files of the DLP administrator lists: chosen entries written
// into a new file and added again from it, as new entries, in one
// transaction.
#include <gtest/gtest.h>

#include <string>

#include "dlp_lists_test_util.h"

namespace {

using namespace dlp_lists_test;
using catalogue_test::FilesWithPrefix;
using catalogue_test::NativePath;

// One exportable list: its kind, the prefix the exported file name must start with, and the
// ExportType written into the file's ORVExportDB table.
struct FileCase {
  DWORD dwKind;
  const char* pszPrefix;
  int nExportType;
};

const FileCase kFiles[] = {
    {kApps, "appex", 10},
    {kDomains, "domex", 8},
    {kFileTypes, "cfex", 9},
    {kShares, "netsh", 11},
};

class DlpListFileTest : public DlpListsTest {
 protected:
  // Exports the ids into a new file; its path.
  std::u16string Export(DWORD dwKind, const char* pszIds) {
    // The buffer holds 260 WCHARs, and that size is passed with it; the export writes the new
    // file's path into it.
    WCHAR wszPath[260] = {};
    DWORD dwError = 99;
    EXPECT_TRUE(DBDlpAdmnSettExport(dwKind, pszIds, wszPath, 260, &dwError)) << dwError;
    EXPECT_EQ(dwError, 0u);
    return wszPath;
  }

  std::string FileText(const std::u16string& path, const std::string& strSql) {
    CppSQLite3DB file;
    file.open(NativePath(path).c_str());
    CppSQLite3Table t = file.loadTable(strSql.c_str());
    if (t.numRows() == 0 || t.fieldText(0) == nullptr) return "<none>";
    return t.fieldText(0);
  }

  // Changes an exported file before it is imported, to test what the import does with unusual
  // rows.
  void FileExec(const std::u16string& path, const std::string& strSql) {
    CppSQLite3DB file;
    file.open(NativePath(path).c_str());
    file.runStatement(strSql.c_str());
  }
};

// For each list, entries 1 and 3 (stored with the extra value 1) are exported; the space in "1, 3"
// is accepted. Once 1 and 3 are deleted, the import adds them again after the highest id left (2),
// in file order: one becomes 3 and three becomes 4.
TEST_F(DlpListFileTest, ExportedEntriesComeBackWithNewIds) {
  for (const FileCase& c : kFiles) {
    SCOPED_TRACE(c.pszPrefix);
    Stored(c.dwKind, 1, "one", 1);
    Stored(c.dwKind, 2, "two");
    Stored(c.dwKind, 3, "three", 1);
    const std::u16string path = Export(c.dwKind, "1, 3");
    // rfind with position 0 finds the prefix only at the start, so a result of 0 means the file
    // name starts with it.
    EXPECT_EQ(NativePath(path).filename().string().rfind(c.pszPrefix, 0), 0u);
    EXPECT_EQ(FileText(path, "select ExportType||'/'||ORVVersion from ORVExportDB;"),
              std::to_string(c.nExportType) + "/7.4");
    EXPECT_EQ(FileText(path, std::string("select count(*) from ") + Names(c.dwKind).pszTable + ";"),
              "2");

    // Over the entries still present the file adds nothing.
    DWORD dwError = 99;
    // While entries 1 and 3 still exist, each row of the file is a duplicate; the import skips it
    // and still returns TRUE with 0.
    ASSERT_TRUE(DBDlpAdmnSettImport(c.dwKind, path.c_str(), &dwError));
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Listed(c.dwKind), "1:one 2:two 3:three");

    DLP_ADMNSETT_REQUEST remove = DeleteRequest(c.dwKind, "1,3");
    ASSERT_TRUE(DBDlpSetAdmnSettData(&remove, &dwError));
    ASSERT_TRUE(DBDlpAdmnSettImport(c.dwKind, path.c_str(), &dwError));
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Listed(c.dwKind), "2:two 3:one 4:three");
  }
  // Each duplicate row during the first import logs this line and lets the import continue.
  EXPECT_NE(NewLog().find("ERR_MIRELUND_DUPLICATE_RECORD so continue...."), std::string::npos);
  // What an import takes of a row.
  EXPECT_EQ(Text("select Application||'/'||ApplicationId||'/'||OsPlatformId from "
                 "DlpGlobalAppWhiteList where LocalAppId = 4;"),
            "three.exe/id-three/1");
  // The share ids in order are 2, 3 and 4. Entry 2 was stored without the extra value and reads 0;
  // the two imported rows carry the 1 of the exported entries, giving "0,1,1".
  EXPECT_EQ(Text("select group_concat(subfolder_flag) from (select * from "
                 "DlpGlobalNetShareWhiteList order by id);"),
            "0,1,1");
}

// The ApplicationId in the file is changed so the row is not refused as a known identifier.
// "viewer_1" differs from "Viewer_1" only in letter case, and the import skips to "Viewer_2".
TEST_F(DlpListFileTest, AnImportedApplicationOfAKnownNameIsNumbered) {
  Stored(kApps, 1, "Viewer");
  const std::u16string path = Export(kApps, "1");
  FileExec(path, "update DlpGlobalAppWhiteList set ApplicationId = 'id-new';");
  Exec("insert into DlpGlobalAppWhiteList values (2, 'v.exe', 'viewer_1', 'id-v1', 1);");
  DWORD dwError = 99;
  ASSERT_TRUE(DBDlpAdmnSettImport(kApps, path.c_str(), &dwError));
  EXPECT_EQ(Listed(kApps), "1:Viewer 2:viewer_1 3:Viewer_2");
}

// An empty string and a null id list both export a file, with an empty table but the list's
// ExportType 8. Texts that are not a plain list of decimal ids are refused with 1, and no file is
// made.
TEST_F(DlpListFileTest, EmptyIdTextExportsAnEmptyTableAndOtherTextsNoFile) {
  for (const char* pszIds : {"", static_cast<const char*>(nullptr)}) {
    Stored(kDomains, 1, "example.com");
    const std::u16string path = Export(kDomains, pszIds);
    EXPECT_EQ(FileText(path, "select count(*) from DlpGlobalDomainWhiteList;"), "0");
    EXPECT_EQ(FileText(path, "select ExportType from ORVExportDB;"), "8");
    Exec("delete from DlpGlobalDomainWhiteList;");
  }
  // The files of the first loop are removed so that FilesWithPrefix counts only files made by the
  // refused calls.
  ClearTemp();
  for (const char* pszIds : {"1) union select 1, name from sqlite_master --", "(1)", "1,,2"}) {
    SCOPED_TRACE(pszIds);
    WCHAR wszPath[260] = {};
    DWORD dwError = 99;
    EXPECT_FALSE(DBDlpAdmnSettExport(kDomains, pszIds, wszPath, 260, &dwError));
    EXPECT_EQ(dwError, 1u);
    EXPECT_EQ(FilesWithPrefix("domex"), 0);
  }
  EXPECT_NE(NewLog().find("pszIdList is not a list of ids."), std::string::npos);
}

// Kind 4 is refused by both export and import. A null path buffer, a null path and a null error
// pointer are refused too. A domain file imported as file types fails on its ExportType before the
// database is opened, so the domain list stays empty.
TEST_F(DlpListFileTest, WrongKindsAndFilesAreRefused) {
  Stored(kDomains, 1, "example.com");
  const std::u16string path = Export(kDomains, "1");
  Exec("delete from DlpGlobalDomainWhiteList;");
  WCHAR wszPath[260] = {};
  DWORD dwError = 99;
  EXPECT_FALSE(DBDlpAdmnSettExport(4, "1", wszPath, 260, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("Invalid switch case."), std::string::npos);
  EXPECT_FALSE(DBDlpAdmnSettExport(kDomains, "1", nullptr, 260, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBDlpAdmnSettImport(4, path.c_str(), &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("In default Switch case"), std::string::npos);
  EXPECT_FALSE(DBDlpAdmnSettImport(kDomains, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(DBDlpAdmnSettImport(kDomains, path.c_str(), nullptr));

  // Another list's file is refused before "rizuvu.db" is opened.
  EXPECT_FALSE(DBDlpAdmnSettImport(kFileTypes, path.c_str(), &dwError));
  EXPECT_EQ(dwError, 1u);
  const std::string log = NewLog();
  // The mismatch must be found before any attempt to open the database.
  EXPECT_NE(log.find("Export Type mismatch"), std::string::npos);
  EXPECT_EQ(log.find("OpenDatabase failed, ERROR"), std::string::npos);
  EXPECT_EQ(Listed(kDomains), "<null>");
}

// Versions compare as numbers: "10.0" is newer than the installation's 7.4.
TEST_F(DlpListFileTest, AFileOfANewerVersionIsRefusedAndOfAnOlderOneImported) {
  Stored(kDomains, 1, "example.com");
  const std::u16string path = Export(kDomains, "1");
  Exec("delete from DlpGlobalDomainWhiteList;");
  struct Case {
    const char* pszVersion;
    bool bImported;
    DWORD dwError;
  };
  // A file of version "10.0" is refused with 16 and adds nothing; one of "6.4" is imported with 0.
  for (const Case& c : {Case{"10.0", false, 16}, Case{"6.4", true, 0}}) {
    SCOPED_TRACE(c.pszVersion);
    FileExec(path, std::string("update ORVExportDB set ORVVersion = '") + c.pszVersion + "';");
    DWORD dwError = 99;
    EXPECT_EQ(DBDlpAdmnSettImport(kDomains, path.c_str(), &dwError), c.bImported);
    EXPECT_EQ(dwError, c.dwError);
    EXPECT_EQ(Listed(kDomains), c.bImported ? "1:example.com" : "<null>");
  }
}

// A row that fails for another reason than a duplicate takes the rows
// before it along.
TEST_F(DlpListFileTest, AFailingRowRollsTheWholeImportBack) {
  // The trigger aborts only the insert of "refused.com". The import fails with 9, and "first.com",
  // inserted before it, is rolled back too, leaving the list empty.
  Stored(kDomains, 1, "first.com");
  Stored(kDomains, 2, "refused.com");
  Stored(kDomains, 3, "third.com");
  const std::u16string path = Export(kDomains, "1,2,3");
  Exec("delete from DlpGlobalDomainWhiteList;");
  Exec("create trigger refuse before insert on DlpGlobalDomainWhiteList when "
       "new.domain_name = 'refused.com' begin select raise(abort, 'refused'); end;");
  DWORD dwError = 99;
  EXPECT_FALSE(DBDlpAdmnSettImport(kDomains, path.c_str(), &dwError));
  EXPECT_EQ(dwError, 9u);
  EXPECT_EQ(Listed(kDomains), "<null>");
  EXPECT_NE(NewLog().find("DlpSetAdmnSettData Failed, (Internal Error: 9)"), std::string::npos);

  // Rows without a name are skipped.
  Exec("drop trigger refuse;");
  // A row whose name is NULL is skipped and not refused. The table is empty again, so the other
  // two rows get ids 1 and 2.
  FileExec(path, "update DlpGlobalDomainWhiteList set domain_name = NULL where domain_id = 2;");
  ASSERT_TRUE(DBDlpAdmnSettImport(kDomains, path.c_str(), &dwError));
  EXPECT_EQ(Listed(kDomains), "1:first.com 2:third.com");
}

// A text longer than its request field is refused with the whole file, not
// cut into another entry.
TEST_F(DlpListFileTest, TextsLongerThanTheirFieldsAreRefused) {
  // Each column is tried at its largest length and at one byte more. At the largest length the
  // import returns TRUE and 0 and adds one row; one byte more returns FALSE and 1 and adds no row.
  struct Case {
    DWORD dwKind;
    const char* pszColumn;
    size_t nMax;  // bytes
  };
  const Case cases[] = {
      {kApps, "ApplicationId", 259},   {kApps, "Application", 409},
      {kApps, "ApplicationName", 409}, {kDomains, "domain_name", 1023},
      {kFileTypes, "FileTypeName", 1023}, {kShares, "folder_path", 1023},
  };
  for (const Case& c : cases) {
    const std::string strTable = Names(c.dwKind).pszTable;
    Stored(c.dwKind, 1, "one", 1);
    const std::u16string path = Export(c.dwKind, "1");
    for (size_t nLength : {c.nMax, c.nMax + 1}) {
      SCOPED_TRACE(std::string(c.pszColumn) + " of " + std::to_string(nLength));
      // The list is emptied before each try, so an imported row is never refused as a duplicate of
      // the one before.
      Exec("delete from " + strTable + ";");
      FileExec(path, "update " + strTable + " set " + c.pszColumn + " = '" +
                         std::string(nLength, 'x') + "';");
      DWORD dwError = 99;
      const bool bFits = nLength == c.nMax;
      EXPECT_EQ(DBDlpAdmnSettImport(c.dwKind, path.c_str(), &dwError), bFits);
      EXPECT_EQ(dwError, bFits ? 0u : 1u);
      EXPECT_EQ(Count("select count(*) from " + strTable + ";"), bFits ? 1 : 0);
    }
    Exec("delete from " + strTable + ";");
  }
  EXPECT_NE(NewLog().find("domain_name does not fit its field (1023 bytes at most)."),
            std::string::npos);
}

}  // namespace
