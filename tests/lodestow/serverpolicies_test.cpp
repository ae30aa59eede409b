// The policy step over the server's real policy list: policies inserted
// through the library into "rizuvu.db" of a temporary installation, one
// file each inside "Policy/" (the documents come from a stand-in builder),
// and a server without policies failing with the library's code.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

#include "installation_env.h"
#include "lodestow_child.h"
#include "lodestow_policy/policyexport.h"
#include "lodestow_policy/policyjson.h"
#include "policy_sections.h"
#include "sample_policy.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

namespace fs = orvtest::fs;
using lodestow_test::SetWide;
using mirelund_test::ServerEnvironment;

::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new ServerEnvironment());

bool NameDocument(const ACPOLICY* pPolicy, DWORD* pdwError, std::string* pstrJson) {
  *pstrJson = "{\"id\": \"" + std::to_string(pPolicy->PolicyId) + "\"}";
  *pdwError = 0;
  return true;
}

class ServerPolicies : public ::testing::Test {
 protected:
  // The library keeps "rizuvu.db" open for the life of the process, so each
  // test empties its policy table instead of starting a new file.
  void SetUp() override {
    ACPOLICY_LIST* pList = nullptr;
    DWORD dwError = 0;
    if (DBGetAllPolicies(&pList, &dwError)) DBFreePolicy(pList);  // opens (and creates) the file
    ASSERT_NO_FATAL_FAILURE(Delete("PolicyId > 1"));
    fs::create_directories(Folder());
  }
  static void Delete(const char* pszWhere) {
    sqlite3* pDb = nullptr;
    ASSERT_EQ(sqlite3_open((ServerEnvironment::Config() / "rizuvu.db").c_str(), &pDb), SQLITE_OK);
    const std::string sql = std::string("delete from policy where ") + pszWhere + ";";
    const int rc = sqlite3_exec(pDb, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(pDb);
    ASSERT_EQ(rc, SQLITE_OK);
  }
  void Insert(WORD wId, const std::u16string& name) {
    ACPOLICY policy = mirelund_test::SamplePolicy(wId, name);
    DWORD dwError = 99;
    ASSERT_TRUE(DBInsertPolicy(&policy, 1, &dwError)) << dwError;
  }
  fs::path Folder() const { return root_.Path() / "Policy"; }
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Folder()))
      files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  bool Run(DWORD* pdwError) {
    testing::internal::CaptureStdout();
    const bool bOk =
        ExportServerPolicies((Folder().string() + "\\").c_str(), pdwError, &NameDocument);
    printed_ = testing::internal::GetCapturedStdout();
    return bOk;
  }
  lodestow_test::ToolLogFile log_;
  orvtest::TempFolder root_{"lodestow-server"};
  std::string printed_;
};

TEST_F(ServerPolicies, OneFileAPolicyOfTheServerInsideThePolicyFolder) {
  Insert(2, u"a/b");
  Insert(3, u"..");
  Insert(4, u"Office");
  Insert(5, u"OFFICE ");
  DWORD dwError = 99;
  ASSERT_TRUE(Run(&dwError));
  EXPECT_EQ(dwError, 0u);
  // The default policy of a new installation is listed too; policy 0 never.
  EXPECT_EQ(Files(), (std::vector<std::string>{"Default.dat", "OFFICE .dat", "Office.dat",
                                               "__.dat", "a_b.dat"}));
  EXPECT_EQ(orvtest::ReadText(Folder() / "a_b.dat"), R"({"id":"2"})");
  EXPECT_EQ(orvtest::ReadText(Folder() / "__.dat"), R"({"id":"3"})");
  EXPECT_EQ(printed_, "Policy Export in Progress: [100%] (5 of 5)\n");
  const auto messages = log_.Messages(u"GetPolicyJsonFromORVServer");
  EXPECT_EQ(messages.front(), u"Start");
  EXPECT_EQ(messages.back(), u"End.");
}

TEST_F(ServerPolicies, ServerWithoutPoliciesFailsWithTheLibrarysCode) {
  ASSERT_NO_FATAL_FAILURE(Delete("PolicyId != 0"));
  DWORD dwError = 99;
  EXPECT_FALSE(Run(&dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_TRUE(Files().empty());
  EXPECT_EQ(printed_, "");
  EXPECT_EQ(log_.Messages(u"GetPolicyJsonFromORVServer").back(),
            u"DBGetAllPolicies failed Error(11)");
}

TEST_F(ServerPolicies, TheDocumentOfAPolicyReadThroughTheLibrary) {
  Insert(2, u"Office");
  ACPOLICY asked;
  std::memset(&asked, 0, sizeof(asked));
  asked.PolicyId = 77;  // no such policy
  DWORD dwError = 99;
  std::string json = "kept";
  EXPECT_FALSE(GetPolicyJsonById(&asked, &dwError, &json));
  EXPECT_NE(dwError, 0u);
  EXPECT_EQ(json, "kept");

  // The settings tables an installed server's database holds, and every
  // section of the policy.
  ASSERT_EQ(lodestow_test::RunBuiltProgram(
                "lodestow_schema", {(ServerEnvironment::Config() / "rizuvu.db").string()},
                root_.Path() / "schema.txt"),
            0);
  ASSERT_TRUE(lodestow_test::WriteEverySection(2));
  asked.PolicyId = 2;
  ASSERT_TRUE(GetPolicyJsonById(&asked, &dwError, &json))
      << orvtest::ReadText(root_.Path() / "schema.txt");
  EXPECT_EQ(dwError, 0u);
  rapidjson::Document doc;
  ASSERT_FALSE(doc.Parse(json.c_str()).HasParseError());
  EXPECT_STREQ(doc["id"].GetString(), "2");
  EXPECT_STREQ(doc["policyName"].GetString(), "Office");
  EXPECT_EQ(lodestow_test::KeysOf(doc), lodestow_test::PolicyDocumentKeys());
}

TEST_F(ServerPolicies, MissingArgumentsReadNothing) {
  DWORD dwError = 99;
  EXPECT_FALSE(ExportServerPolicies(nullptr, &dwError, &NameDocument));
  EXPECT_FALSE(ExportServerPolicies(Folder().c_str(), nullptr, &NameDocument));
  EXPECT_EQ(dwError, 99u);
  EXPECT_EQ(log_.Messages(u"GetPolicyJsonFromORVServer"),
            (std::vector<std::u16string>{u"Start", u"Invalid parameter.", u"Start",
                                         u"Invalid parameter."}));
}

}  // namespace
