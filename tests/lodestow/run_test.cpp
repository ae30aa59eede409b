// The whole program on a seeded installation and a MariaDB server of its
// own: the seeding program fills the server through the libraries' exports,
// the program runs (on a pipe, on a terminal, killed, with the server
// stopped), and its files are read back.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include "archive_listing.h"
#include "lodestow_child.h"
#include "lodestow_policy/adminjson.h"
#include "lodestow_policy/utf8text.h"
#include "mysql_test_db.h"
#include "section_json.h"
#include "stopped_server.h"
#include "terminal_run.h"
#include "tool_log_fixture.h"
#include "test_paths.h"

namespace {

namespace fs = orvtest::fs;
using lodestow_test::ArchiveEntries;
using lodestow_test::ExtractArchive;

// Every file of a complete export of the seeded server, as 7-Zip lists them.
const std::vector<std::string> kWholeArchive = {
    "AdmNotifiSet.dat",    "Client.dat",          "Custapp.dat",         "Device.dat",
    "Dlpcustapp.dat",      "Dlpdict.dat",         "Group.dat",           "Policy/Default.dat",
    "Policy/Policy 1.dat", "Policy/Policy 3.dat", "Policy/Sales_EU.dat", "User.csv"};

// This is expected only above 1000 groups. MoreThanAThousandGroupsAreWarnedAbout checks both sides
// of that limit.
const char kGroupWarning[] =
    "Warning: No. of Groups are more than 1000 on ORV 7.4 sever.\n"
    "Maximum 1000 groups can be imported on ORV 8.3.\n"
    "For more information, please refer Migration Help on console.\n";

// A file the program wrote: one line of JSON.
rapidjson::Document OneLineJson(const fs::path& file) {
  const std::string text = orvtest::ReadText(file);
  // Every file the program writes must be a single line, so a newline anywhere fails the file.
  EXPECT_EQ(text.find('\n'), std::string::npos) << file;
  rapidjson::Document doc;
  EXPECT_FALSE(doc.Parse(text.c_str(), text.size()).HasParseError()) << file;
  return doc;
}

// The files (not folders) under a folder, relative to it, sorted.
std::vector<std::string> FilesUnder(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.push_back(fs::relative(entry.path(), folder).string());
  std::sort(files.begin(), files.end());
  return files;
}

// An archive or a temporary file of the tool, by its name.
bool IsArchiveOrTemporary(const fs::path& path) {
  const std::string name = path.filename().string();
  // This matches the finished archive name and the two prefixes the tool gives its temporaries, as
  // seen in TheTemporariesOfDeadRunsAreRemoved.
  return name == "Export.zip" || name.rfind(".lodestow-", 0) == 0 || name.rfind(".Export.", 0) == 0;
}

class SeededServer : public ::testing::Test {
 protected:
  SeededServer() {
    // The seeder and the program both reach this test's own database through this file.
    orvtest::WriteText(Base() / "connection.cnf",
                       "host=" + db_.host() + "\nport=" + std::to_string(db_.port()) +
                           "\nuser=" + db_.user() + "\npassword=" + db_.password() +
                           "\ndatabase=" + db_.name() + "\n");
  }
  // The settings tables of an installed server, made once for the program
  // and copied into each test's installation.
  static void SetUpTestSuite() {
    // The schema is built once per suite because every test copies the same file.
    schema_ = std::make_unique<orvtest::TempFolder>("lodestow-schema");
    const fs::path file = schema_->Path() / "rizuvu.db";
    // If the schema program fails, schemaFile_ stays empty, and each test then stops in SetUp with
    // a message instead of crashing the suite.
    if (lodestow_test::RunBuiltProgram("lodestow_schema", {file.string()},
                                       schema_->Path() / "schema.txt") == 0)
      schemaFile_ = file;
  }
  static void TearDownTestSuite() { schema_.reset(); }
  void SetUp() override {
    ASSERT_FALSE(schemaFile_.empty()) << "lodestow_schema failed";
    // Each test gets its own installation under Base, built from the shared schema file.
    ASSERT_EQ(Seeder({"install", Base().string(), orvtest::TestBinDir(), schemaFile_.string()}), 0)
        << SeederOutput();
  }
  fs::path Base() const { return base_.Path(); }
  fs::path Export() const { return Base() / "server" / "Export"; }
  int Seeder(std::vector<std::string> args) {
    return lodestow_test::RunBuiltProgram("lodestow_seed", std::move(args), Base() / "seed.txt");
  }
  std::string SeederOutput() const { return orvtest::ReadText(Base() / "seed.txt"); }
  // Seed adds to what the server already holds. MoreThanAThousandGroupsAreWarnedAbout relies on
  // this, calling it twice to reach 1001 groups.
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
    // The "n" keeps the default export folder, and the empty line answers the final "Press Enter
    // to exit".
    return lodestow_test::RunLodestow(Base() / "console.txt", "n\n\n");
  }
  fs::path Connection() const { return Base() / "connection.cnf"; }

  // Members initialise in declaration order, so base_ must come first: the ScopedEnv members and
  // the constructor body all build paths from Base(). Destruction runs in reverse, restoring the
  // environment before the folder goes.
  orvtest::TempFolder base_{"lodestow-run"};
  orvtest::ScopedEnv registry_{"ORV_REGISTRY_FILE", (Base() / "registry.ini").string()};
  orvtest::ScopedEnv modules_{"ORV_MODULE_DIR", (Base() / "modules").string()};
  orvtest::ScopedEnv runtime_{"ORV_RUNTIME_DIR", (Base() / "runtime").string()};
  lodestow_test::ToolLogFile log_;
  // This is declared after base_ but used in the constructor body, which runs after every member
  // exists.
  orvtest::MySqlTestDatabase db_;

  static inline std::unique_ptr<orvtest::TempFolder> schema_;
  static inline fs::path schemaFile_;
};

TEST_F(SeededServer, ACompleteRunLeavesTheWholeArchiveAlone) {
  // Three policies plus Default make "4 of 4", and four groups plus the default group make 5. The
  // five clients give "5 of 5".
  ASSERT_NO_FATAL_FAILURE(Seed(3, 4, 5));
  const auto [status, output] = Run();
  // Not a terminal: one progress line a step, no carriage return.
  EXPECT_NE(output.find("Exporting Groups from ORV server...\n"
                        "Groups: 5 of 5\n"
                        "Groups have been exported successfully.\n\n"
                        "Exporting Clients from ORV server...\n"
                        "Clients: 5 of 5\n"
                        "Clients have been exported successfully.\n\n"
                        "Exporting Policies from ORV server...\n"
                        "Please wait, exporting the policies may take some time.\n"
                        "Policy Export in Progress: [100%] (4 of 4)\n"),
            std::string::npos)
      << output;
  // A carriage return would mean the in-place redraw meant for a terminal reached a pipe.
  EXPECT_EQ(output.find('\r'), std::string::npos) << output;
  EXPECT_NE(output.find("[100%] (4 of 4)\nAll policies have been exported successfully.\n\n"
                        "Creating Export.zip...\nExported data: " +
                        (Export() / "Export.zip").string() + "\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("Warning"), std::string::npos) << output;
  EXPECT_EQ(status, 0) << output;
  EXPECT_FALSE(log_.Exists()) << "a complete run leaves no log";
  EXPECT_EQ(ArchiveEntries(Export() / "Export.zip"), kWholeArchive);
  // Every intermediate file and the Policy folder are gone once the archive is made.
  EXPECT_EQ(Left(), std::vector<std::string>{"Export.zip"});
  EXPECT_EQ(orvtest::OwnershipOf(Export() / "Export.zip").mode, 0600u);

  // What the archive holds: one line of JSON a file, read back.
  const fs::path unpacked = Base() / "unpacked";
  ASSERT_TRUE(ExtractArchive(Export() / "Export.zip", unpacked));
  for (const std::string& name : kWholeArchive) {
    // User.csv is not JSON, so it is the one entry skipped.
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
  // With zero clients the client step prints its own message and still succeeds.
  ASSERT_NO_FATAL_FAILURE(Seed(1, 1, 0));
  const auto [status, output] = Run();
  EXPECT_NE(output.find("Exporting Clients from ORV server...\n"
                        "Default client cannot be exported.\n\n"
                        "Exporting Policies from ORV server...\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(status, 0) << output;
  // Client.dat is absent, and the single seeded policy plus Default give two policy files.
  std::vector<std::string> expected = {"AdmNotifiSet.dat", "Custapp.dat",         "Device.dat",
                                       "Dlpcustapp.dat",   "Dlpdict.dat",         "Group.dat",
                                       "Policy/Default.dat", "Policy/Policy 1.dat", "User.csv"};
  EXPECT_EQ(ArchiveEntries(Export() / "Export.zip"), expected);
}

TEST_F(SeededServer, AFailingArchiverKeepsEveryFileAndTheLog) {
  ASSERT_NO_FATAL_FAILURE(Seed(3, 4, 5));
  const fs::path failing = Base() / "failing-7zz";
  // This fake archiver only exits with 2, standing in for any archiver failure.
  orvtest::WriteText(failing, "#!/bin/sh\nexit 2\n");
  fs::permissions(failing, fs::perms::owner_all);
  orvtest::ScopedEnv archiver("ORV_LODESTOW_7ZIP", failing.string());
  const auto [status, output] = Run();
  EXPECT_NE(output.find("Warning: Export.zip could not be created"), std::string::npos) << output;
  // A failed archive still ends the run with its own status, 4, apart from a failed export's 1.
  EXPECT_EQ(status, 4) << output;
  EXPECT_TRUE(log_.Exists());
  // Left lists only the top level, so the policy files kept inside Policy show up as the folder
  // name.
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
  // An archive made outside the tool holds a single stray entry, so a run that added to it would
  // keep stale.txt.
  const std::string command = "/usr/bin/7zz a -tzip '" + (Export() / "Export.zip").string() +
                              "' '" + stale.string() + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_EQ(ArchiveEntries(Export() / "Export.zip"), std::vector<std::string>{"stale.txt"});
  const auto [status, output] = Run();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(ArchiveEntries(Export() / "Export.zip"), kWholeArchive);
}

TEST_F(SeededServer, MoreThanAThousandGroupsAreWarnedAbout) {
  // 999 seeded groups plus the default group reach exactly 1000, which must not warn. Seeding one
  // more group gives 1001, which must.
  ASSERT_NO_FATAL_FAILURE(Seed(1, 999));  // with the default group: 1000
  auto [status, output] = Run();
  EXPECT_EQ(output.find(kGroupWarning), std::string::npos) << output;
  ASSERT_NO_FATAL_FAILURE(Seed(0, 1));
  std::tie(status, output) = Run();
  EXPECT_NE(output.find("Exporting Groups from ORV server...\nGroups: 1001 of 1001\n" +
                        std::string(kGroupWarning) +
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
  // The header row is skipped. A name containing a comma is quoted, and rows end in CRLF.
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
  // A second copy of the library is placed in the server's root folder, and the group step must
  // refuse it rather than load both.
  const fs::path copy = Base() / "server" / "libmirelund.so";
  fs::remove(copy);
  fs::copy_file(fs::path(orvtest::TestBinDir()) / "libmirelund.so", copy);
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

// On a terminal each long step redraws "n of N" in place and ends its line.
TEST_F(SeededServer, ProgressIsRedrawnOnATerminal) {
  ASSERT_NO_FATAL_FAILURE(Seed(3, 4, 5));
  // The run uses a terminal instead of a pipe, so progress uses carriage returns.
  const auto [status, output] = lodestow_test::RunLodestowOnTerminal("n\n\n");
  EXPECT_EQ(status, 0) << output;
  // Each redraw starts with "\r". The first policy of four shows 25%, the last 100%, and the final
  // redraw is followed by a newline.
  for (const char* shown :
       {"Exporting Groups from ORV server...\n\rGroups: ", "\rGroups: 5 of 5\nGroups have been",
        "Exporting Clients from ORV server...\n\rClients: ",
        "\rClients: 5 of 5\nClients have been",
        "may take some time.\n\rPolicy Export in Progress: [25%] (1 of 4)",
        "\rPolicy Export in Progress: [100%] (4 of 4)\nAll policies have been exported"})
    EXPECT_NE(output.find(shown), std::string::npos) << shown << "\n" << output;
}

// A folder typed relative to where the tool was started, with "..", or
// with blanks in quotes: one owner-only Export.zip there, nothing else
// anywhere.
TEST_F(SeededServer, RelativeAndOddFoldersGetOneOwnerOnlyArchive) {
  ASSERT_NO_FATAL_FAILURE(Seed(3, 4, 5));
  const fs::path work = Base() / "work";
  struct Case {
    std::string typed;
    fs::path folder;
  } const cases[] = {
      {"out", work / "out"},
      {"../up", Base() / "up"},
      {"\"./nested/../../with blanks & more/\"", Base() / "with blanks & more"},
  };
  // Each target folder must already exist for the typed path to be accepted.
  for (const Case& c : cases) fs::create_directories(c.folder);
  // This makes "./nested/../.." resolve from work up to Base.
  fs::create_directories(work / "nested");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto [status, output] = lodestow_test::RunLodestow(
        Base() / "console.txt", "y\n" + c.typed + "\n\n", {{}, work, false});
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("Data will be exported at:\n" + c.folder.string() + "/\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(FilesUnder(c.folder), std::vector<std::string>{"Export.zip"});
    EXPECT_EQ(orvtest::OwnershipOf(c.folder / "Export.zip").mode, 0600u);
    std::vector<fs::path> archives;
    // The whole Base tree is searched, so an archive or temporary written anywhere else, such as
    // under work, fails the case.
    for (const auto& entry : fs::recursive_directory_iterator(Base()))
      if (IsArchiveOrTemporary(entry.path())) archives.push_back(entry.path());
    EXPECT_EQ(archives, std::vector<fs::path>{c.folder / "Export.zip"});
    EXPECT_EQ(ArchiveEntries(c.folder / "Export.zip"), kWholeArchive);
    // The archive is removed so the next case's search finds only its own.
    fs::remove(c.folder / "Export.zip");
  }
}

// A policy name of the longest legal length: its file name is cut to fit,
// its temporary file fits beside it, and the document keeps the whole name.
TEST_F(SeededServer, PolicyNamesOf255CharactersAreExported) {
  ASSERT_NO_FATAL_FAILURE(Seed(1, 1));
  const std::string ascii(255, 'p');
  std::string accented;
  // Each repetition adds two bytes, so this name is 510 bytes long, against the ascii name's 255.
  for (int i = 0; i < 255; ++i) accented += "\xC3\xA9";
  for (const std::string& name : {ascii, accented})
    ASSERT_EQ(Seeder({"policy", Connection().string(), name}), 0) << SeederOutput();
  const auto [status, output] = Run();
  EXPECT_EQ(status, 0) << output;
  // 251 bytes plus ".dat" give 255. For the accented name, 125 repetitions (250 bytes) plus ".dat"
  // give 254, since a 126th would reach 256.
  const std::string asciiFile = std::string(251, 'p') + ".dat";
  std::string accentedFile;
  for (int i = 0; i < 125; ++i) accentedFile += "\xC3\xA9";
  accentedFile += ".dat";
  const std::vector<std::string> entries = ArchiveEntries(Export() / "Export.zip");
  const fs::path unpacked = Base() / "unpacked";
  ASSERT_TRUE(ExtractArchive(Export() / "Export.zip", unpacked));
  for (const auto& [file, name] : {std::pair{asciiFile, ascii}, std::pair{accentedFile, accented}}) {
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Policy/" + file), entries.end()) << file;
    // The file name is cut, but the document's policyName keeps all 255 characters.
    EXPECT_EQ(OneLineJson(unpacked / "Policy" / file)["policyName"].GetString(), name);
  }
}

// Narrow texts stored with bytes that are not UTF-8 (Latin-1, a character
// cut in half): every file of the run is valid UTF-8 and strict JSON.
TEST_F(SeededServer, EveryFileIsValidUtf8OverNarrowTextsThatAreNot) {
  ASSERT_NO_FATAL_FAILURE(Seed(1, 1));
  // This adds records whose narrow texts hold bytes that are not UTF-8.
  ASSERT_EQ(Seeder({"narrow", Connection().string()}), 0) << SeederOutput();
  const auto [status, output] = Run();
  EXPECT_EQ(status, 0) << output;
  const fs::path unpacked = Base() / "unpacked";
  ASSERT_TRUE(ExtractArchive(Export() / "Export.zip", unpacked));
  for (const std::string& name : FilesUnder(unpacked)) {
    SCOPED_TRACE(name);
    const std::string text = orvtest::ReadText(unpacked / name);
    EXPECT_TRUE(IsValidUtf8(text));
    if (name == "User.csv") continue;
    rapidjson::Document doc;
    // The encoding flag makes the parser reject invalid UTF-8, which a plain parse would pass.
    doc.Parse<rapidjson::kParseValidateEncodingFlag>(text.c_str(), text.size());
    EXPECT_FALSE(doc.HasParseError()) << rapidjson::GetParseError_En(doc.GetParseError());
  }
  const std::string R = "\xEF\xBF\xBD";
  const std::string devices = orvtest::ReadText(unpacked / "Device.dat");
  // R must sit at the places in the seeded names where the stored bytes were not UTF-8.
  EXPECT_NE(devices.find("\"USB-Stick M" + R + "ller " + R + "\""), std::string::npos) << devices;
  const std::string dictionaries = orvtest::ReadText(unpacked / "Dlpdict.dat");
  EXPECT_NE(dictionaries.find("Kunden " + R + R + R), std::string::npos) << dictionaries;
}

// Runs killed at random moments (seeded, so a failure repeats): nothing
// they leave is readable by others, and the next whole run leaves only its
// archive, no temporary file of theirs.
TEST_F(SeededServer, KilledRunsLeaveNothingReadableAndTheNextRunNoTemporary) {
  // The six seeded policies plus Default make the 7 policies counted at the end.
  ASSERT_NO_FATAL_FAILURE(Seed(6, 4, 5));
  const auto start = std::chrono::steady_clock::now();
  // One whole run is timed, so the kill moments fall between start and the usual end. The fixed
  // seed repeats them on every run.
  ASSERT_EQ(Run().first, 0);
  const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  std::mt19937 random(20261215);
  std::uniform_int_distribution<long> moment(0, whole.count());
  for (int i = 0; i < 8; ++i) {
    const long ms = moment(random);
    SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
    {
      lodestow_test::LodestowChild child(Base() / "killed.txt");
      child.Send("n\n\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      child.Kill();
    }
    for (const auto& entry : fs::recursive_directory_iterator(Export()))
      EXPECT_EQ(orvtest::OwnershipOf(entry.path()).mode & 077, 0u) << entry.path();
  }
  const auto [status, output] = Run();
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(FilesUnder(Export()), std::vector<std::string>{"Export.zip"});
  EXPECT_EQ(orvtest::OwnershipOf(Export() / "Export.zip").mode, 0600u);
  EXPECT_EQ(ArchiveEntries(Export() / "Export.zip").size(), 15u);  // 7 policies and 8 files
}

// The server stops answering (SIGSTOP) at a moment of the run: the run
// ends within one time-out with a message naming the server, or ends whole
// with the very files of a run the server answered all through.
TEST_F(SeededServer, AServerThatStopsAnsweringEndsTheRunOrLetsItEndWhole) {
  ASSERT_NO_FATAL_FAILURE(Seed(6, 3, 4));
  orvtest::ScopedEnv connectTimeout("ORV_MYSQL_CONNECT_TIMEOUT", "2");
  orvtest::ScopedEnv readTimeout("ORV_MYSQL_READ_TIMEOUT", "3");
  orvtest::ScopedEnv writeTimeout("ORV_MYSQL_WRITE_TIMEOUT", "3");
  // A run with the server answering all through gives the reference files a whole run under
  // freezing must match.
  ASSERT_EQ(Run().first, 0);
  const fs::path whole = Base() / "whole";
  ASSERT_TRUE(ExtractArchive(Export() / "Export.zip", whole));
  // The read time-out, a connect with its wait for the machine-wide connect
  // mutex, and a margin for a loaded machine.
  const std::chrono::seconds limit(3 + 3 * 2 + 10);
  const std::string named = "The database server tried: MySQL server " + db_.host() + ", port " +
                            std::to_string(db_.port()) + ", database \"" + db_.name() + "\".\n";
  for (const char* moment : {"Exporting Clients from ORV server...\n",
                             "Exporting Policies from ORV server...\n",
                             "Please wait, exporting the policies may take some time.\n"}) {
    SCOPED_TRACE(moment);
    fs::remove(Export() / "Export.zip");
    lodestow_test::LodestowChild child(Base() / "frozen.txt", {{}, {}, true});
    child.Send("n\n\n");
    // This polls every 10 ms, for at most 3000 tries, until the child prints the line that marks
    // the moment to stop the server.
    for (int i = 0; i < 3000 && child.Output().find(moment) == std::string::npos; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    orvtest::StoppedServer stopped;
    ASSERT_TRUE(stopped.stopped()) << stopped.States();
    const auto start = std::chrono::steady_clock::now();
    const int status = child.WaitAtMost(limit);
    const auto took = std::chrono::steady_clock::now() - start;
    // The server is resumed before any check, so a failing expectation cannot leave it stopped for
    // the next moment or test.
    stopped.Resume();
    const std::string output = child.Output(), errors = child.Errors();
    EXPECT_LE(took, limit) << output << errors;
    // Either outcome is allowed: a run whose remaining reads were already done ends whole,
    // otherwise the run fails naming the server.
    if (status == 0) {
      const fs::path unpacked = Base() / "unpacked";
      ASSERT_TRUE(ExtractArchive(Export() / "Export.zip", unpacked));
      ASSERT_EQ(FilesUnder(unpacked), FilesUnder(whole));
      for (const std::string& name : FilesUnder(whole))
        EXPECT_EQ(orvtest::ReadText(unpacked / name), orvtest::ReadText(whole / name)) << name;
    } else {
      EXPECT_EQ(status, 1) << output << errors;
      EXPECT_NE(errors.find("Error: Failed to export"), std::string::npos) << errors;
      EXPECT_NE(errors.find(named), std::string::npos) << errors;
    }
  }
}

}  // namespace
