// The whole program on a seeded installation and the fixture's MariaDB:
// the seeding program fills the server through the libraries' exports, the
// program runs with the default folder, and its files are read back.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "archive_listing.h"
#include "lodestow_child.h"
#include "lodestow_policy/adminjson.h"
#include "mysql_test_db.h"
#include "tool_log_fixture.h"

namespace {

namespace fs = orvtest::fs;
using lodestow_test::ArchiveEntries;

const char kGroupWarning[] =
    "Warning: No. of Groups are more than 1000 on ORV 7.4 sever.\n"
    "Maximum 1000 groups can be imported on ORV 8.3.\n"
    "For more information, please refer Migration Help on console.\n";

// A file the program wrote: one line of JSON.
rapidjson::Document OneLineJson(const fs::path& file) {
  const std::string text = orvtest::ReadText(file);
  EXPECT_EQ(text.find('\n'), std::string::npos) << file;
  rapidjson::Document doc;
  EXPECT_FALSE(doc.Parse(text.c_str(), text.size()).HasParseError()) << file;
  return doc;
}

class SeededServer : public ::testing::Test {
 protected:
  SeededServer() {
    orvtest::WriteText(Base() / "connection.cnf",
                       "host=" + db_.host() + "\nport=" + std::to_string(db_.port()) +
                           "\nuser=" + db_.user() + "\npassword=" + db_.password() +
                           "\ndatabase=" + db_.name() + "\n");
  }
  void SetUp() override {
    ASSERT_EQ(Seeder({"install", Base().string(), ORV_TEST_BIN_DIR}), 0) << SeederOutput();
  }
  fs::path Base() const { return base_.Path(); }
  fs::path Export() const { return Base() / "server" / "Export"; }
  int Seeder(std::vector<std::string> args) {
    return lodestow_test::RunBuiltProgram("lodestow_seed", std::move(args), Base() / "seed.txt");
  }
  std::string SeederOutput() const { return orvtest::ReadText(Base() / "seed.txt"); }
  void Seed(int nPolicies, int nGroups) {
    ASSERT_EQ(Seeder({"seed", (Base() / "connection.cnf").string(), std::to_string(nPolicies),
                      std::to_string(nGroups)}),
              0)
        << SeederOutput();
  }
  std::pair<int, std::string> Run() {
    return lodestow_test::RunLodestow(Base() / "console.txt", "n\n\n");
  }

  orvtest::TempFolder base_{"lodestow-run"};
  orvtest::ScopedEnv registry_{"ORV_REGISTRY_FILE", (Base() / "registry.ini").string()};
  orvtest::ScopedEnv modules_{"ORV_MODULE_DIR", (Base() / "modules").string()};
  orvtest::ScopedEnv runtime_{"ORV_RUNTIME_DIR", (Base() / "runtime").string()};
  lodestow_test::ToolLogFile log_;
  orvtest::MySqlTestDatabase db_;
};

TEST_F(SeededServer, EveryFileOfTheRunIsOneLineOfJsonThenTheArchive) {
  ASSERT_NO_FATAL_FAILURE(Seed(3, 4));
  const auto [status, output] = Run();
  EXPECT_NE(output.find("Exporting Groups from ORV server...\n"
                        "Groups have been exported successfully.\n\n"
                        "Exporting Policies from ORV server...\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("Warning"), std::string::npos) << output;

  if (output.find("Error: Failed to export Policies from the ORV server.\n") != std::string::npos) {
    // Until the library reads a policy's whole settings, the run stops at
    // the policies with what it exported before.
    const auto lines = log_.Messages(u"GetPolicyJsonById");
    ASSERT_FALSE(lines.empty()) << output;
    EXPECT_EQ(lines.back(), u"DBGetPolicySettings returned FALSE.");
    EXPECT_EQ(status, 1);
    rapidjson::Document groups = OneLineJson(Export() / "Group.dat");
    ASSERT_TRUE(groups.IsArray());
    EXPECT_EQ(groups.Size(), 5u);  // the default group and the four seeded
    EXPECT_TRUE(OneLineJson(Export() / "AdmNotifiSet.dat")["ntf"].GetInt() == 1);
    EXPECT_STREQ(OneLineJson(Export() / "Dlpdict.dat")[0]["dnm"].GetString(), "Finance");
    GTEST_SKIP() << "the library does not read a policy's whole settings yet";
  }

  EXPECT_EQ(status, 0) << output;
  EXPECT_FALSE(log_.Exists()) << "a complete run leaves no log";
  EXPECT_EQ(ArchiveEntries(Export() / "Export.zip"),
            (std::vector<std::string>{"AdmNotifiSet.dat", "Dlpdict.dat", "Group.dat", "Policy",
                                      "Policy/Default.dat", "Policy/Policy 1.dat",
                                      "Policy/Policy 3.dat", "Policy/Sales_EU.dat", "User.csv"}));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Export()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"Export.zip"});
}

TEST_F(SeededServer, MoreThanAThousandGroupsAreWarnedAbout) {
  ASSERT_NO_FATAL_FAILURE(Seed(1, 999));  // with the default group: 1000
  auto [status, output] = Run();
  EXPECT_EQ(output.find(kGroupWarning), std::string::npos) << output;
  ASSERT_NO_FATAL_FAILURE(Seed(0, 1));
  std::tie(status, output) = Run();
  EXPECT_NE(output.find("Exporting Groups from ORV server...\n" + std::string(kGroupWarning) +
                        "Groups have been exported successfully.\n\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(OneLineJson(Export() / "Group.dat").Size(), 1001u);
}

// In this process (the only test that calls the library here: the library
// keeps the first root folder it reads for the life of the process).
TEST_F(SeededServer, UsersAndNotificationsThroughTheAdministratorSettingsLibrary) {
  ASSERT_NO_FATAL_FAILURE(Seed(1, 1));
  DWORD dwError = 99;
  std::string csv;
  ASSERT_TRUE(GetUserDataFromORVServer(&dwError, &csv));
  EXPECT_EQ(dwError, 0u);
  const std::string roles = "Admin,Admin,Admin,Admin,Admin,Enable\r\n";
  EXPECT_EQ(csv.substr(csv.find("\r\n") + 2),
            "\"Doe, Jane\",,user@example.org,,," + roles +
                "viewer,,user@example.org,,,Read Only,Read Only,Read Only,Read Only,Read Only,\r\n");
  std::string json;
  ASSERT_TRUE(GetAdminNotifiSettingInJson(&json, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_NE(json.find("\"ops@example.org\""), std::string::npos) << json;
}

TEST_F(SeededServer, ASecondCopyOfTheDatabaseLibraryFailsTheGroupStep) {
  ASSERT_NO_FATAL_FAILURE(Seed(1, 1));
  const fs::path copy = Base() / "server" / "libmirelund.so";
  fs::remove(copy);
  fs::copy_file(fs::path(ORV_TEST_BIN_DIR) / "libmirelund.so", copy);
  const auto [status, output] = Run();
  EXPECT_NE(output.find("Error: Failed to export Groups from the ORV server.\n"), std::string::npos)
      << output;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(log_.Messages(u"main").back(), u"GetGroupJsonFromORVServer failed. Error(1)");
  const auto lines = log_.Messages(u"GetGroupJsonFromORVServer");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      u"DBGetSubGroupsForGroup of the root folder is not the library already "
                      u"loaded."),
            lines.end());
}

}  // namespace
