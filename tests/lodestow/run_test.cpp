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
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

namespace fs = orvtest::fs;
using lodestow_test::ArchiveEntries;
using lodestow_test::ExtractArchive;

// Every file of a complete export of the seeded server, as 7-Zip lists them.
const std::vector<std::string> kWholeArchive = {
    "AdmNotifiSet.dat",    "Client.dat",          "Custapp.dat",         "Device.dat",
    "Dlpcustapp.dat",      "Dlpdict.dat",         "Group.dat",           "Policy/Default.dat",
    "Policy/Policy 1.dat", "Policy/Policy 3.dat", "Policy/Sales_EU.dat", "User.csv"};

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
  void Seed(int nPolicies, int nGroups, int nClients = 2) {
    ASSERT_EQ(Seeder({"seed", (Base() / "connection.cnf").string(), std::to_string(nPolicies),
                      std::to_string(nGroups), std::to_string(nClients)}),
              0)
        << SeederOutput();
  }
  // The names in the export folder, sorted.
  std::vector<std::string> Left() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Export()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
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

TEST_F(SeededServer, ACompleteRunLeavesTheWholeArchiveAlone) {
  ASSERT_NO_FATAL_FAILURE(Seed(3, 4, 5));
  const auto [status, output] = Run();
  EXPECT_NE(output.find("Exporting Groups from ORV server...\n"
                        "Groups have been exported successfully.\n\n"
                        "Exporting Clients from ORV server...\n"
                        "Clients have been exported successfully.\n\n"
                        "Exporting Policies from ORV server...\n"
                        "Please wait, exporting the policies may take some time.\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("[100%]\nAll policies have been exported successfully.\n\n"
                        "Creating Export.zip...\nExported data: " +
                        (Export() / "Export.zip").string() + "\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("Warning"), std::string::npos) << output;
  EXPECT_EQ(status, 0) << output;
  EXPECT_FALSE(log_.Exists()) << "a complete run leaves no log";
  EXPECT_EQ(ArchiveEntries(Export() / "Export.zip"), kWholeArchive);
  EXPECT_EQ(Left(), std::vector<std::string>{"Export.zip"});

  // What the archive holds: one line of JSON a file, read back.
  const fs::path unpacked = Base() / "unpacked";
  ASSERT_TRUE(ExtractArchive(Export() / "Export.zip", unpacked));
  for (const std::string& name : kWholeArchive) {
    if (name == "User.csv") continue;
    SCOPED_TRACE(name);
    rapidjson::Document doc = OneLineJson(unpacked / name);
    EXPECT_TRUE(doc.IsArray() || doc.IsObject());
  }
  EXPECT_EQ(OneLineJson(unpacked / "Group.dat").Size(), 5u);  // the default group and four
  const rapidjson::Document clients = OneLineJson(unpacked / "Client.dat");
  ASSERT_EQ(clients.Size(), 5u);
  EXPECT_STREQ(clients[0]["clientGuid"].GetString(), "{00000000-0000-4000-8000-000000000001}");
  EXPECT_STREQ(clients[0]["ca"]["ipfcl"].GetString(), "192.168.1.0");
  EXPECT_EQ(clients[3]["os"]["pid"].GetInt(), 1);  // every fourth is a Linux client
  EXPECT_EQ(OneLineJson(unpacked / "AdmNotifiSet.dat")["ntf"].GetInt(), 1);
  EXPECT_STREQ(OneLineJson(unpacked / "Device.dat")[0]["dvnm"].GetString(), "Backup drive");
  EXPECT_STREQ(OneLineJson(unpacked / "Dlpdict.dat")[0]["dnm"].GetString(), "Finance");
  const rapidjson::Document apps = OneLineJson(unpacked / "Custapp.dat");
  ASSERT_EQ(apps.Size(), 1u);
  EXPECT_TRUE(apps[0].HasMember("fc"));  // a type-2 application with its signature
  EXPECT_STREQ(OneLineJson(unpacked / "Dlpcustapp.dat")[0]["apid"].GetString(),
               "com.example.notes");
  const rapidjson::Document policy = OneLineJson(unpacked / "Policy" / "Policy 1.dat");
  EXPECT_STREQ(policy["policyName"].GetString(), "Policy 1");
  EXPECT_EQ(lodestow_test::KeysOf(policy), lodestow_test::PolicyDocumentKeys());
}

TEST_F(SeededServer, AServerWithoutClientsExportsNoClientFile) {
  ASSERT_NO_FATAL_FAILURE(Seed(1, 1, 0));
  const auto [status, output] = Run();
  EXPECT_NE(output.find("Exporting Clients from ORV server...\n"
                        "Default client cannot be exported.\n\n"
                        "Exporting Policies from ORV server...\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(status, 0) << output;
  std::vector<std::string> expected = {"AdmNotifiSet.dat", "Custapp.dat",         "Device.dat",
                                       "Dlpcustapp.dat",   "Dlpdict.dat",         "Group.dat",
                                       "Policy/Default.dat", "Policy/Policy 1.dat", "User.csv"};
  EXPECT_EQ(ArchiveEntries(Export() / "Export.zip"), expected);
}

TEST_F(SeededServer, AFailingArchiverKeepsEveryFileAndTheLog) {
  ASSERT_NO_FATAL_FAILURE(Seed(3, 4, 5));
  const fs::path failing = Base() / "failing-7zz";
  orvtest::WriteText(failing, "#!/bin/sh\nexit 2\n");
  fs::permissions(failing, fs::perms::owner_all);
  orvtest::ScopedEnv archiver("ORV_LODESTOW_7ZIP", failing.string());
  const auto [status, output] = Run();
  EXPECT_NE(output.find("Warning: Export.zip could not be created"), std::string::npos) << output;
  EXPECT_EQ(status, 4) << output;
  EXPECT_TRUE(log_.Exists());
  std::vector<std::string> expected = {"Policy"};
  for (const std::string& name : kWholeArchive)
    if (name.rfind("Policy/", 0) != 0) expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Left(), expected);
  EXPECT_EQ(fs::exists(Export() / "Export.zip"), false);
}

TEST_F(SeededServer, AnArchiveOfAnEarlierRunIsReplacedNotAddedTo) {
  ASSERT_NO_FATAL_FAILURE(Seed(3, 4, 5));
  fs::create_directories(Export());
  const fs::path stale = Base() / "stale.txt";
  orvtest::WriteText(stale, "from an earlier run");
  const std::string command = "/usr/bin/7zz a -tzip '" + (Export() / "Export.zip").string() +
                              "' '" + stale.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(ArchiveEntries(Export() / "Export.zip"), std::vector<std::string>{"stale.txt"});
  const auto [status, output] = Run();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(ArchiveEntries(Export() / "Export.zip"), kWholeArchive);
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
  EXPECT_EQ(status, 0) << output;
  const fs::path unpacked = Base() / "unpacked";
  ASSERT_TRUE(ExtractArchive(Export() / "Export.zip", unpacked));
  EXPECT_EQ(OneLineJson(unpacked / "Group.dat").Size(), 1001u);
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
