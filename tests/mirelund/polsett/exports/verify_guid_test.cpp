// DBVerifyPolicyGuid: FALSE only for a policy whose GUID reads the same in
// "rizuvu.db" and in another policy database file, which is only read.
#include <gtest/gtest.h>
#include <platform/text.h>

#include <filesystem>
#include <string>

#include "orv_test_env.h"
#include "polsett/polsett.h"
#include "polsett_fixture.h"

namespace {

class VerifyGuidTest : public polsett_test::PolsettTest {
 protected:
  // Another policy database with one policy row.
  std::u16string OtherFile(const char* pszName, int nPolicyId, const char* pszGuid) {
    const std::filesystem::path path = folder_.Path() / pszName;
    CppSQLite3DB db;
    db.open(path.c_str());
    db.runStatement("create table policy (PolicyId integer PRIMARY KEY, GUID varchar);");
    CppSQLite3FormatBuffer sql;
    db.runStatement(sql.format("insert into policy values (%d, %Q);", nPolicyId, pszGuid));
    return plat::ToU16(path.string());
  }

  orvtest::TempFolder folder_{"polsett_verify_guid"};
};

TEST_F(VerifyGuidTest, CasesAsOneTable) {
  // Policy 3 has "guid-3" here.
  const std::u16string missing = plat::ToU16((folder_.Path() / "missing.db").string());
  const std::u16string notADatabase = plat::ToU16((folder_.Path() / "text.db").string());
  orvtest::WriteText(folder_.Path() / "text.db", "this is no database, not even close to one");
  struct Case {
    const char* pszName;
    std::u16string path;
    WORD wPolicyId;
    bool bResult;
    DWORD dwError;
    const char* pszLine;
  };
  const Case cases[] = {
      {"equal", OtherFile("same.db", 3, "guid-3"), 3, false, 0, ""},
      {"different", OtherFile("other.db", 3, "guid-3x"), 3, true, 0, "Exit."},
      {"case differs", OtherFile("case.db", 3, "GUID-3"), 3, true, 0, "Exit."},
      {"policy missing there", OtherFile("lacks.db", 4, "guid-3"), 3, true, 11,
       "No (Temp)record found."},
      {"policy missing here", OtherFile("here.db", 40, "guid-40"), 40, true, 11,
       "No (Policy)record found."},
      {"file missing", missing, 3, true, 3, "DB open error. (Err = "},
      {"no database", notADatabase, 3, true, 1, "Export failed (Error -> "},
  };
  for (const Case& c : cases) {
    DWORD dwError = 77;
    const size_t nStart = NewLog().size();
    EXPECT_EQ(DBVerifyPolicyGuid(c.wPolicyId, c.path.c_str(), &dwError), c.bResult) << c.pszName;
    EXPECT_EQ(dwError, c.dwError) << c.pszName;
    EXPECT_NE(NewLog().substr(nStart).find(c.pszLine), std::string::npos) << c.pszName;
  }
  // Only read: the missing file was not made.
  EXPECT_FALSE(std::filesystem::exists(folder_.Path() / "missing.db"));
}

TEST_F(VerifyGuidTest, NullArguments) {
  DWORD dwError = 77;
  EXPECT_TRUE(DBVerifyPolicyGuid(3, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  EXPECT_NE(NewLog().find("NULL parameters received."), std::string::npos);
  // Without a place for the code the call is refused, and a refusal is
  // TRUE: FALSE would tell the caller the GUIDs are equal.
  const std::u16string same = OtherFile("same.db", 3, "guid-3");
  ASSERT_FALSE(DBVerifyPolicyGuid(3, same.c_str(), &dwError));
  const size_t nStart = NewLog().size();
  EXPECT_TRUE(DBVerifyPolicyGuid(3, same.c_str(), nullptr));
  EXPECT_NE(NewLog().substr(nStart).find("NULL parameters received."), std::string::npos);
  EXPECT_TRUE(DBVerifyPolicyGuid(3, nullptr, nullptr));
}

}  // namespace
