// The policy list of an export file (exports 55 and 56) and the merge of a
// file's DLP global lists that every policy import runs first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "acpolset/acpolset.h"
#include "acpolset/policy_import.h"
#include "export_test_util.h"
#include "import_session.h"
#include "older_export.h"
#include "polsett/frame/blob_text.h"

namespace {

namespace fs = std::filesystem;
using export_test::ExportFile;

// Runs the SQL text as given on the file through its own connection, so an exported file can be
// spoiled before it is read back.
void OnFile(const fs::path& file, const std::string& strSql) {
  CppSQLite3DB db;
  db.open(file.c_str());
  db.runStatement(strSql.c_str());
}

class PolicyListTest : public export_test::ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    export_test::SeedPolicyTables(Db());
  }

  // Exports policies 3 and 5, which SetUp seeded, into path_ and returns the written file; only
  // the call's success is checked, not dwError.
  fs::path Export() {
    const std::vector<WORD> vtIds = {3, 5};
    DWORD dwError = 99;
    EXPECT_TRUE(DBExportPoliciesEx(&vtIds, path_, MAX_PATH, &dwError));
    return ExportedPath();
  }

  // "id:flags:name" of a policy of "rizuvu.db".
  std::u16string Stored(int nPolicyId) {
    // One WHERE tail serves both queries, so the flags and the name come from the same policy row.
    const std::string strWhere = " from policy where PolicyId = " + std::to_string(nPolicyId) + ";";
    // Builds the same "id:flags:name" form as Listed, so the two vectors compare whole; for policy
    // 3 with ExFlags 0 it starts "3:0:", followed by the stored wide name decoded.
    return plat::ToU16(std::to_string(nPolicyId) + ":" + Text("select ExFlags" + strWhere) + ":") +
           DecodeWideText(Text("select PolicyName" + strWhere).c_str());
  }

  // "id:flags:name" of every listed policy.
  static std::vector<std::u16string> Listed(const std::vector<ACPOLICY>& vtPolicies) {
    std::vector<std::u16string> vtListed;
    for (const ACPOLICY& policy : vtPolicies) {
      const std::u16string wstrId = plat::ToU16(std::to_string(policy.PolicyId) + ":" +
                                                std::to_string(policy.ExFlags) + ":");
      vtListed.push_back(wstrId + WideFieldText(policy.PolicyName));
    }
    return vtListed;
  }
};

TEST_F(PolicyListTest, ListsCurrentAndNarrowNamedFiles) {
  // Each pass exports a fresh file; the narrow pass rewrites it to the older layout, with no
  // version column and narrow names, and the log line shows which layout the reader detected.
  for (bool bNarrow : {false, true}) {
    SCOPED_TRACE(bNarrow ? "5.0" : "current");
    const fs::path file = Export();
    if (bNarrow) {
      orvtest::OlderLayout layout;
      layout.bDropVersionColumn = true;
      layout.bNarrowNames = true;
      orvtest::RewriteAsOlder(file, layout);
    }
    // Starts null so the ASSERT_NE below proves the read filled it in.
    std::vector<ACPOLICY>* pvtPolicies = nullptr;
    DWORD dwError = 99;
    ASSERT_TRUE(DBReadDBForPolicies(plat::ToU16(file.string()).c_str(), &pvtPolicies, &dwError));
    EXPECT_EQ(dwError, 0u);
    ASSERT_NE(pvtPolicies, nullptr);
    EXPECT_EQ(Listed(*pvtPolicies),
              (std::vector<std::u16string>{Stored(3), Stored(5)}));
    EXPECT_NE(NewLog().find(bNarrow ? "File is from ORV 5.0 version."
                                    : "File is from ORV 5.1,2,3 or 6.0 version."),
              std::string::npos);
    // The vector was allocated by the read and must be given back through this call.
    EXPECT_TRUE(DBFreePolicyVector(pvtPolicies));
  }
}

TEST_F(PolicyListTest, Refusals) {
  struct Refusal {
    const char* pszName;
    const char* pszAlter;  // on the file
    DWORD dwError;
  };
  // Each case spoils a fresh export with one SQL statement and names the error code the read must
  // report.
  const Refusal cases[] = {
      {"no policy rows", "delete from policy;", 11},
      {"another type", "update ORVExportDB set ExportType = 2;", 1},
      {"a newer file", "update ORVExportDB set ORVVersion = '99.0';", 16},
      {"no marker", "drop table ORVExportDB;", 4},
      // Cut to 16 bits it would be listed as policy 0.
      {"a policy id past 16 bits", "update policy set PolicyId = 65536 where PolicyId = 5;", 1},
      {"an ExFlags that is a text", "update policy set ExFlags = 'abc' where PolicyId = 5;", 1},
      {"an ExFlags past 32 bits", "update policy set ExFlags = 4294967296 where PolicyId = 5;", 1},
      {"a name that is a number", "update policy set PolicyName = 42 where PolicyId = 5;", 1},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.pszName);
    const fs::path file = Export();
    OnFile(file, c.pszAlter);
    // The out pointer starts at a live local vector, so finding it null afterwards shows that a
    // failed read resets it rather than leaving it as it was.
    std::vector<ACPOLICY> unused;
    std::vector<ACPOLICY>* pvtPolicies = &unused;
    DWORD dwError = 99;
    EXPECT_FALSE(DBReadDBForPolicies(plat::ToU16(file.string()).c_str(), &pvtPolicies, &dwError));
    EXPECT_EQ(dwError, c.dwError);
    EXPECT_EQ(pvtPolicies, nullptr);
  }
  std::vector<ACPOLICY>* pvtPolicies = nullptr;
  DWORD dwError = 99;
  // A missing file reports error 1.
  EXPECT_FALSE(DBReadDBForPolicies(u"/no/such/file.db", &pvtPolicies, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 99;
  // A null path fails without touching dwError, which stays at 99.
  EXPECT_FALSE(DBReadDBForPolicies(nullptr, &pvtPolicies, &dwError));
  EXPECT_EQ(dwError, 99u);
  EXPECT_FALSE(DBFreePolicyVector(nullptr));
}

// A file without DLP global lists passes; a failing rewrite of the file is
// reported under the dictionaries' name whichever list failed.
TEST_F(PolicyListTest, DlpGlobalListsMerged) {
  // On a full export, the "ImportedDB" schema merges; "NoSuchSchema" fails, and the log names
  // ChangeDictionariesInfoInDB.
  const fs::path file = Export();
  polsett_test::ImportSession session;
  session.Begin(file);
  DWORD dwError = 99;
  EXPECT_TRUE(ImportDlpGlobalSettingsFromDB(&dwError, &session.source, &session.rizuvu,
                                            "ImportedDB"));
  EXPECT_FALSE(ImportDlpGlobalSettingsFromDB(&dwError, &session.source, &session.rizuvu,
                                             "NoSuchSchema"));
  EXPECT_NE(NewLog().find("ChangeDictionariesInfoInDB failed Error("), std::string::npos);
  session.End(false);

  const fs::path bare = Export();
  // rfind at position 0 is a prefix test: every table whose name starts with "DlpGlobal" is
  // dropped, so the second import sees a file without global lists and must still succeed.
  for (const std::string& strTable : export_test::TableNames(ExportFile(plat::ToU16(bare.string())).Db()))
    if (strTable.rfind("DlpGlobal", 0) == 0) OnFile(bare, "drop table " + strTable + ";");
  session.Begin(bare);
  EXPECT_TRUE(ImportDlpGlobalSettingsFromDB(&dwError, &session.source, &session.rizuvu,
                                            "ImportedDB"));
  session.End(false);
}

}  // namespace
