// Export files: their names, the export procedure and the checks an import
// runs before it reads a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "catalogue_test_util.h"
#include "grppol/schema.h"
#include "polsett/exports/exportfile.h"
#include "polsett_fixture.h"

namespace {

namespace fs = std::filesystem;
using catalogue_test::MakeExportFile;
using catalogue_test::MarkerSpec;
using catalogue_test::NativePath;

// The export type the export writes into the marker row and the import checks compare against. The
// "another type" cases put 8 or 1 in the marker to get a mismatch.
constexpr DWORD kTestType = 3;

// Each test starts with a fresh fixture database that holds a dictionary table with rows 5 and 6.
// These rows are the source that an export's copy step reads.
class ExportFileTest : public polsett_test::PolsettTest {
 protected:
  void SetUp() override {
    PolsettTest::SetUp();
    catalogue_test::TempFolder();
    DWORD dwError = 0;
    // The table has to exist in the main database before the inserts, because the copy step
    // selects from its xyz-qualified name.
    ASSERT_TRUE(CreateGlobalTable(&Db(), GLOBAL_TABLE_ID_DLP_GLOBAL_DICTIONARY, &dwError));
    // Row 5 is the one kCopyFinance copies. Its newline-separated keywords are what
    // ExportWritesMarkerAndSelectedRows reads back out of the file.
    Exec("insert into DlpGlobalDictionary values (5, 'Finance', 'money', 'iban\nswift', 2);");
    Exec("insert into DlpGlobalDictionary values (6, 'Health', NULL, 'icd', 1);");
  }

  // The export procedure with the dictionary table and a copy step given by
  // the test.
  bool Export(const polsett::ExportCopy& copy, DWORD* pdwError, DWORD dwTable = 67,
              bool bSelection = true) {
    // The kind bundles the marker's type, the file-name prefix, the id of the data table to create
    // and the text logged when that table can't be made. DataTableThatCannotBeMadeLeavesTheMarker
    // passes 999 to reach that log line.
    const polsett::ExportFileKind kind = {kTestType, u"tstex", dwTable, "Test table failed"};
    // The procedure writes the new file's name into path_, which holds up to 260 characters. A
    // false bSelection is refused with error 1, as ExportRefusesMissingArguments shows.
    return polsett::WriteExportFile(DBLOG_HERE, kind, bSelection, path_, 260, copy, pdwError);
  }

  // Tests open and remove the file named here after an export, so each test that leaves a file
  // also deletes it.
  WCHAR path_[260] = {};
};

// The %lu placeholder takes its value from the list, so only dictionary 5 reaches the file. That
// is why the count read back is 1.
const polsett::ExportCopy kCopyFinance = [](polsett::SectionCall& call) {
  call.Run("insert into DlpGlobalDictionary select * from xyz.DlpGlobalDictionary where "
           "DictionaryId = %lu;",
           {5});
};

// Two calls with the same prefix give two distinct files that already exist on disk. Both must be
// removed by the test.
TEST_F(ExportFileTest, NamesAreNewFilesInTheTempFolder) {
  WCHAR first[260] = {};
  WCHAR second[260] = {};
  ASSERT_TRUE(polsett::GetExportDBFilePath(first, u"dicex", 260));
  ASSERT_TRUE(polsett::GetExportDBFilePath(second, u"dicex", 260));
  const fs::path firstPath = NativePath(first);
  EXPECT_NE(std::u16string(first), std::u16string(second));
  EXPECT_EQ(firstPath.parent_path(), catalogue_test::TempFolder().parent_path() / "temp");
  EXPECT_EQ(firstPath.filename().string().rfind("dicex", 0), 0u);
  EXPECT_EQ(firstPath.extension(), ".tmp");
  EXPECT_TRUE(fs::exists(firstPath));
  EXPECT_TRUE(fs::exists(NativePath(second)));
  fs::remove(firstPath);
  fs::remove(NativePath(second));

  // An 8-character buffer can't hold a temp path. Zero capacity, a null buffer and a null prefix
  // are refused the same way.
  WCHAR tiny[8] = {};
  EXPECT_FALSE(polsett::GetExportDBFilePath(tiny, u"dicex", 8));
  EXPECT_FALSE(polsett::GetExportDBFilePath(first, u"dicex", 0));
  EXPECT_FALSE(polsett::GetExportDBFilePath(nullptr, u"dicex", 260));
  EXPECT_FALSE(polsett::GetExportDBFilePath(first, nullptr, 260));
}

TEST_F(ExportFileTest, ExportWritesMarkerAndSelectedRows) {
  DWORD dwError = 99;
  ASSERT_TRUE(Export(kCopyFinance, &dwError));
  EXPECT_EQ(dwError, 0u);
  CppSQLite3DB file;
  file.open(NativePath(path_).c_str());
  EXPECT_EQ(file.runScalar("select ExportType from ORVExportDB;"), 3);
  // "7.4" is the running version; the import checks quote it as "ORV Version(7.4)".
  EXPECT_STREQ(file.loadTable("select ORVVersion from ORVExportDB;").fieldText(0), "7.4");
  EXPECT_EQ(file.runScalar("select count(*) from DlpGlobalDictionary;"), 1);
  EXPECT_STREQ(file.loadTable("select Keywords from DlpGlobalDictionary;").fieldText(0),
               "iban\nswift");
  // The copy's source schema name does not survive as a table inside the export file.
  EXPECT_FALSE(file.hasTable("xyz.DlpGlobalDictionary"));
  file.close();
  fs::remove(NativePath(path_));
}

TEST_F(ExportFileTest, FailedCopyDeletesTheFile) {
  DWORD dwError = 0;
  const polsett::ExportCopy broken = [](polsett::SectionCall& call) {
    call.Run("insert into DlpGlobalDictionary select * from xyz.NoSuchTable;", {});
  };
  // The copy step's SQL error makes the export fail with error 1. The half-written file is deleted
  // and the failure is logged.
  EXPECT_FALSE(Export(broken, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_FALSE(fs::exists(NativePath(path_)));
  EXPECT_NE(NewLog().find("Export failed (Error -> "), std::string::npos);
}

TEST_F(ExportFileTest, DataTableThatCannotBeMadeLeavesTheMarker) {
  DWORD dwError = 0;
  // The marker is written before the data table is created. With an unknown table id, the file
  // stays behind holding the marker only.
  EXPECT_FALSE(Export(kCopyFinance, &dwError, 999));
  EXPECT_EQ(dwError, 1u);  // the table creator's code for an unknown id
  ASSERT_TRUE(fs::exists(NativePath(path_)));
  CppSQLite3DB file;
  file.open(NativePath(path_).c_str());
  EXPECT_EQ(file.runScalar("select count(*) from ORVExportDB;"), 1);
  // One sqlite_master entry means the file holds the marker table alone, with no data table.
  EXPECT_EQ(file.runScalar("select count(*) from sqlite_master;"), 1);
  file.close();
  fs::remove(NativePath(path_));
  EXPECT_NE(NewLog().find("Test table failed"), std::string::npos);
}

TEST_F(ExportFileTest, ExportRefusesMissingArguments) {
  const int nBefore = catalogue_test::FilesWithPrefix("tstex");
  DWORD dwError = 0;
  // With no place to report an error the export is refused outright, so no error value is checked.
  EXPECT_FALSE(Export(kCopyFinance, nullptr));
  EXPECT_FALSE(Export(kCopyFinance, &dwError, 67, false));
  EXPECT_EQ(dwError, 1u);
  const polsett::ExportFileKind kind = {kTestType, u"tstex", 67, "x"};
  dwError = 0;
  EXPECT_FALSE(polsett::WriteExportFile(DBLOG_HERE, kind, true, nullptr, 260, kCopyFinance, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 0;
  EXPECT_FALSE(polsett::WriteExportFile(DBLOG_HERE, kind, true, path_, 0, kCopyFinance, &dwError));
  EXPECT_EQ(dwError, 1u);
  // A buffer too small for any name: no file is left behind.
  dwError = 0;
  // A 10-character buffer fails before any file is created. The count of "tstex" files taken
  // before the calls stays unchanged.
  EXPECT_FALSE(polsett::WriteExportFile(DBLOG_HERE, kind, true, path_, 10, kCopyFinance, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_EQ(catalogue_test::FilesWithPrefix("tstex"), nBefore);
}

// The reader rules a check case runs under.
enum class Reader { Catalogue, Settings, SettingsByTableExists, SettingsWithAccess };

// Catalogue keeps the default rules and sets only the type. The Settings variants switch the
// version rules on. SettingsByTableExists tests the marker by table existence, which logs its own
// line. SettingsWithAccess sets the access mode, which turns a missing file into error 1 instead
// of 4.
polsett::ImportCheckRules RulesOf(Reader eReader) {
  polsett::ImportCheckRules rules;
  rules.dwExportType = kTestType;
  if (eReader == Reader::Catalogue) return rules;
  rules.eVersions = polsett::VersionRules::Settings;
  rules.bMarkerByTableExists = eReader == Reader::SettingsByTableExists;
  if (eReader == Reader::SettingsWithAccess) rules.nAccessMode = 6;
  return rules;
}

// One import check: the file made by hand, and what the check says of it.
struct CheckCase {
  const char* pszName;
  Reader eReader;
  bool bMakeFile;
  MarkerSpec marker;
  bool bPasses;
  // Compared only when the check fails; bFileNewer is compared in every case.
  DWORD dwError;
  bool bFileNewer;
  const char* pszLogged;
  // The version is compared as numbers per part: "7.10" is newer than "7.4" although it sorts
  // lower as text. The Catalogue rules accept a newer file and flag it, while the Settings rules
  // refuse it with 16.
  const char* pszFileVersion = nullptr;  // as the check read it (passed cases)
  // In these cases the flag is set for files from 6.x, for an empty version and for files without
  // a version, which read as "5.0". Files from 7.0 to 7.4 leave it unset.
  bool bPasswordsPlain = false;
};

TEST_F(ExportFileTest, ImportChecks) {
  constexpr Reader kCat = Reader::Catalogue;
  constexpr Reader kSet = Reader::Settings;
  const CheckCase cases[] = {
      {"missing file", kCat, false, {}, false, 4, false, "ORVExportDB does not exists"},
      {"no marker table", kCat, true, {std::nullopt}, false, 4, false, "ORVExportDB does not exists"},
      {"no marker row", kCat, true, {3, true, "7.4", false}, false, 11, false, "Export Type not found"},
      {"another type", kCat, true, {8}, false, 1, false, "Export Type mismatch"},
      {"no version column", kCat, true, {3, false}, false, 16, false,
       "ORVEXPORT_DB_COL_ORVVERSION column is not exist."},
      {"no version value", kCat, true, {3, true, nullptr}, false, 16, false, "ORV version not found"},
      {"older version", kCat, true, {3, true, "7.3"}, true, 0, false,
       "Importing to higher or same version orv. ORV Version(7.4) & File version (7.3).", "7.3"},
      {"same version", kCat, true, {3, true, "7.4"}, true, 0, false,
       "Importing to higher or same version orv.", "7.4"},
      {"newer minor", kCat, true, {3, true, "7.10"}, true, 0, true,
       "Importing to lower version orv. ORVVersion mismatch :: ORV Version(7.4) & File version "
       "(7.10).", "7.10"},
      {"newer major", kCat, true, {3, true, "10.0"}, true, 0, true, "Importing to lower version orv.",
       "10.0"},
      {"older major", kCat, true, {3, true, "6.9"}, true, 0, false, "FILE from ORV 6.9 Version.",
       "6.9", true},

      {"settings: missing file", kSet, false, {}, false, 4, false, "ORVExportDB does not exists"},
      {"settings: no marker", Reader::SettingsByTableExists, true, {std::nullopt}, false, 4, false,
       "TABLE_NAME_ORVEXPORT_DB table is not exist."},
      {"settings: no marker row", kSet, true, {3, true, "7.4", false}, false, 11, false,
       "Export Type not found"},
      {"settings: another type", kSet, true, {1}, false, 1, false, "Export Type mismatch"},
      {"settings: newer", kSet, true, {3, true, "7.5"}, false, 16, true,
       "Importing higher to lower version is not allowed."},
      {"settings: 10.0 against 7.4", kSet, true, {3, true, "10.0"}, false, 16, true,
       "Importing higher to lower version is not allowed."},
      {"settings: 7.10 against 7.4", kSet, true, {3, true, "7.10"}, false, 16, true,
       "ORV version(7.4) & File from version (7.10)."},
      {"settings: older", kSet, true, {3, true, "7.2"}, true, 0, false,
       "ORV version(7.4) & File from version (7.2).", "7.2"},
      {"settings: equal", kSet, true, {3, true, "7.4"}, true, 0, false,
       "ORV version(7.4) & File from version (7.4).", "7.4"},
      {"settings: 7.0 stores cipher text", kSet, true, {3, true, "7.0"}, true, 0, false,
       "File from version (7.0).", "7.0"},
      {"settings: no version column", kSet, true, {3, false}, true, 0, false,
       "ORVEXPORT_DB_COL_ORVVERSION column is not exist.", "5.0", true},
      {"settings: no version value", kSet, true, {3, true, nullptr}, true, 0, false,
       "ORV version not found", "5.0", true},
      {"settings: empty version", kSet, true, {3, true, ""}, true, 0, false,
       "File from version ().", "", true},
      {"settings: access test, missing", Reader::SettingsWithAccess, false, {}, false, 1, false,
       "DB file does not exist: "},
      {"settings: access test, present", Reader::SettingsWithAccess, true, {3, true, "6.4"}, true, 0,
       false, "File from version (6.4).", "6.4", true},
  };
  const fs::path path = catalogue_test::TempFolder() / "import-check.db";
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.pszName);
    // Each case starts from no file, so a case without bMakeFile really tests a missing one.
    fs::remove(path);
    if (c.bMakeFile) MakeExportFile(path, c.marker);
    // Taken before the check so the case can prove the file's time did not change.
    const auto tBefore = c.bMakeFile ? fs::last_write_time(path) : fs::file_time_type();
    // The expected line is searched for only in log text written after this point, so an earlier
    // case's line can't satisfy a later case.
    const size_t nLogStart = NewLog().size();
    CppSQLite3DB file;
    // 99 is a sentinel, so a failing check must set its own error code.
    DWORD dwError = 99;
    polsett::SectionCall call(DBLOG_HERE, &file, &dwError);
    polsett::ImportVersions versions;
    EXPECT_EQ(polsett::CheckImportFile(call, path.string(), RulesOf(c.eReader), versions),
              c.bPasses);
    if (c.bPasses) {
      EXPECT_EQ(versions.strFile, c.pszFileVersion);
      EXPECT_EQ(versions.bPasswordsPlain, c.bPasswordsPlain);
    } else {
      EXPECT_EQ(dwError, c.dwError);
    }
    EXPECT_EQ(versions.bFileNewer, c.bFileNewer);
    EXPECT_NE(NewLog().find(c.pszLogged, nLogStart), std::string::npos);
    // The handle is closed before the file is checked for existence and time.
    file.close();
    // The checks never write: a missing file stays missing, a file unchanged.
    EXPECT_EQ(fs::exists(path), c.bMakeFile);
    if (c.bMakeFile) {
      EXPECT_EQ(fs::last_write_time(path), tBefore);
    }
  }
  fs::remove(path);
}

}  // namespace
