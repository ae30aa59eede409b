// The program as its user meets it, with scripted input: the y/n prompt,
// the typed folder, the single instance. The installation names a root
// folder but has no database library there, so every run that gets past the
// dialogue stops at the group step.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <thread>

#include "lodestow_child.h"
#include "tool_log_fixture.h"
#include "test_paths.h"

namespace {

namespace fs = orvtest::fs;
using lodestow_test::LodestowChild;

const char kBanner[] =
    "This utility will help you to export data from ORV 7.4 server.\n\n";
const char kPrompt[] = "Do you want to change export path? [y/n]:";
const char kGroupsFailed[] =
    "Exporting Groups from ORV server...\n"
    "Error: Failed to export Groups from the ORV server.\n"
    "Press Enter to exit.";

// The output without the lines a failed step adds under its error line
// (which server was tried, where the logs are); a test of their own checks
// them.
std::string WithoutDetails(const std::string& output) {
  std::istringstream in(output);
  std::string line, kept;
  while (std::getline(in, line)) {
    if (line.rfind("The database ", 0) == 0 || line.rfind("See the database library's log ", 0) == 0)
      continue;
    kept += line + (in.eof() ? "" : "\n");
  }
  return kept;
}

class Program : public ::testing::Test {
 protected:
  Program() {
    installation_.NameRoot();
    fs::create_directories(Typed());
  }
  std::string DefaultFolder() const { return installation_.Root().string() + "/Export/"; }
  fs::path Typed() const { return installation_.Base() / "typed folder"; }
  fs::path OutputFile() const { return installation_.Base() / "console.txt"; }
  std::pair<int, std::string> Run(const std::string& input,
                                  const lodestow_test::ChildOptions& options = {}) {
    auto [status, output] = lodestow_test::RunLodestow(OutputFile(), input, options);
    return {status, WithoutDetails(output)};
  }
  std::string Header() const {
    return std::string(kBanner) + "Default export path: " + DefaultFolder() + "\n" + kPrompt;
  }
  static std::string Chosen(const std::string& folder) {
    return "Data will be exported at:\n" + folder + "\n\n";
  }

  lodestow_test::ToolLogFile log_;
  orvtest::ServerInstallation installation_{"lodestow-program"};
  orvtest::ScopedEnv runtime_{"ORV_RUNTIME_DIR", (installation_.Base() / "runtime").string()};
};

TEST_F(Program, OnlyTheFourOneLetterAnswersAreTaken) {
  struct Case {
    const char* input;
    int nInvalid;  // "Invalid input." lines before the answer
    bool bTyped;
  } const cases[] = {
      {"n\n", 0, false},          {"N\n", 0, false},       {"y\n", 0, true},
      {"Y\n", 0, true},           {"yes\nn\n", 1, false},  {"y \nn\n", 1, false},
      {"\n\nN\n", 2, false},      {"n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    fs::remove_all(DefaultFolder());
    const std::string input = std::string(c.input) + (c.bTyped ? Typed().string() + "\n" : "");
    const auto [status, output] = Run(input);
    std::string expected = Header();
    for (int i = 0; i < c.nInvalid; ++i) expected += std::string("Invalid input.\n") + kPrompt;
    if (c.bTyped) expected += "Enter the folder path:";
    expected += Chosen(c.bTyped ? Typed().string() + "/" : DefaultFolder()) + kGroupsFailed;
    EXPECT_EQ(output, expected);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(fs::is_directory(DefaultFolder()), !c.bTyped);
  }
}

TEST_F(Program, EndOfInputAtThePromptEndsTheRun) {
  const auto [status, output] = Run("maybe\n");
  EXPECT_EQ(output, Header() + "Invalid input.\n" + kPrompt +
                        "\nError: No answer given.\nPress Enter to exit.");
  EXPECT_EQ(status, 1);
  EXPECT_FALSE(fs::exists(DefaultFolder()));
  EXPECT_TRUE(log_.Exists()) << "a failed run keeps its log";
}

TEST_F(Program, TypedFolders) {
  orvtest::WriteText(Typed() / "a file", "x");
  struct Case {
    std::string typed;
    std::string result;
    int status;
  } const cases[] = {
      {"\"" + Typed().string() + "\"", Chosen(Typed().string() + "/") + kGroupsFailed, 1},
      {"  \n " + Typed().string() + "/", Chosen(Typed().string() + "/") + kGroupsFailed, 1},
      {(Typed() / "a file").string(), "Error: Directory path is not vaild.\nPress Enter to exit.", 1},
      {(Typed() / "missing").string(),
       "Error: Directory is not accessible.\nPress Enter to exit.", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto [status, output] = Run("y\n" + c.typed + "\n");
    EXPECT_EQ(output, Header() + "Enter the folder path:" + c.result);
    EXPECT_EQ(status, c.status);
  }
  EXPECT_EQ(orvtest::ReadText(Typed() / "a file"), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(Typed()), fs::directory_iterator()), 1)
      << "the write test leaves nothing behind";
}

TEST_F(Program, ASecondRunIsRefusedWhileTheFirstWaits) {
  LodestowChild first(installation_.Base() / "first.txt");
  ASSERT_TRUE(first.Started());
  // The first run holds the instance once it prints its prompt, which a
  // loaded machine may take a while to reach.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (first.Output().find(kPrompt) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  ASSERT_NE(first.Output().find(kPrompt), std::string::npos);
  const auto [status, output] = Run("n\n");
  EXPECT_EQ(output, "ORV Migration export tool is already running.\n");
  EXPECT_EQ(status, 2);

  first.Kill();  // a killed run does not block the next one
  const auto [after, text] = Run("n\n");
  EXPECT_EQ(text, Header() + Chosen(DefaultFolder()) + kGroupsFailed);
  EXPECT_EQ(after, 1);
}

// Without a root folder the banner is followed by what the tool read and
// what to check, on standard error.
TEST_F(Program, WithoutAServerTheBannerAndWhatWasTried) {
  const std::string store = (installation_.Base() / "registry.ini").string();
  const std::string section =
      "[HKEY_LOCAL_MACHINE|SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.EXE]";
  const std::string tooLong(300, 'r');
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string errors;
  } const cases[] = {
      {"no Path value",
       [] { plat::SetRegValueW(HKEY_LOCAL_MACHINE, orvtest::kAppPathKey, u"Path", nullptr); },
       "Error: The registry store " + store + " has no \"Path\" value in " + section +
           ", so the ORV server's root folder is not known.\n"
           "Check that the ORV server is installed on this machine.\n"},
      {"a Path too long",
       [&] { orvtest::ServerInstallation::SetRootValue(plat::ToU16("/" + tooLong)); },
       "Error: The \"Path\" value in " + section + " of " + store + " is \"/" + tooLong +
           "\", which cannot be used as the server's root folder.\n"},
      {"no registry store", [&] { fs::remove(store); },
       "Error: The registry store " + store +
           " cannot be read, so the ORV server's root folder is not known.\n"
           "Run the tool on the ORV server's machine, or name the store in "
           "ORV_REGISTRY_FILE.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    LodestowChild child(OutputFile(), {{}, {}, true});
    child.Send("n\n");
    EXPECT_EQ(child.Wait(), 3);
    EXPECT_EQ(child.Output(), kBanner);
    EXPECT_EQ(child.Errors(), c.errors);
  }
}

// --help and --version answer and end; anything else is refused with the
// usage on standard error. None of them starts the dialogue or a log.
TEST_F(Program, TheCommandLineOptions) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string output;      // the start of standard output
    std::string errors;      // the start of standard error
  } const cases[] = {
      {{"--help"}, 0, "Usage: lodestow [--help | --version]\n", ""},
      {{"-h"}, 0, "Usage: lodestow [--help | --version]\n", ""},
      {{"--version"}, 0, "lodestow (ORV Migration export tool) 7.4", ""},
      {{"--verbose"}, 1, "", "lodestow: unknown option \"--verbose\"\n\nUsage: lodestow"},
      {{"/tmp/export"}, 1, "", "lodestow: unknown option \"/tmp/export\"\n\nUsage: lodestow"},
      {{"--help", "extra"}, 1, "", "lodestow: unknown option \"extra\"\n\nUsage: lodestow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    LodestowChild child(OutputFile(), {c.args, {}, true});
    EXPECT_EQ(child.Wait(), c.status);
    const std::string output = child.Output(), errors = child.Errors();
    EXPECT_EQ(output.substr(0, c.output.size()), c.output) << output;
    EXPECT_EQ(errors.substr(0, c.errors.size()), c.errors) << errors;
    EXPECT_EQ(output.empty() + errors.empty(), 1) << "one stream only";
    EXPECT_EQ((output + errors).find(kBanner), std::string::npos);
    EXPECT_FALSE(fs::exists(DefaultFolder()));
    EXPECT_FALSE(log_.Exists());
  }
}

// What is typed after the tool has ended reaches nobody: the test goes on,
// and the tool's status tells how it ended.
TEST_F(Program, InputTypedAfterTheToolEndedIsDropped) {
  LodestowChild child(OutputFile(), {{"--version"}, {}, true});
  ASSERT_TRUE(child.Started());
  siginfo_t ended{};
  ASSERT_EQ(waitid(P_PID, static_cast<id_t>(child.Pid()), &ended, WEXITED | WNOWAIT), 0);
  EXPECT_FALSE(child.Send("n\n"));
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(child.Output().rfind("lodestow (ORV Migration export tool) 7.4", 0), 0u);
}

// The user's answers and the progress on standard output; the error line
// and what was tried on standard error.
TEST_F(Program, ErrorsGoToStandardError) {
  const fs::path libraryLog = log_.Folder() / "lodestow-library.log";
  LodestowChild child(OutputFile(), {{}, {}, true});
  child.Send("n\n\n");
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_EQ(child.Output(), Header() + Chosen(DefaultFolder()) +
                                "Exporting Groups from ORV server...\nPress Enter to exit.");
  const std::string errors = child.Errors();
  EXPECT_EQ(errors.rfind("Error: Failed to export Groups from the ORV server.\nThe database ", 0), 0u)
      << errors;
  EXPECT_NE(errors.find("\nSee the database library's log " + libraryLog.string() +
                        " and the tool's log " + log_.Path().string() + ".\n"),
            std::string::npos)
      << errors;
  // The library's log is opened beside the tool's, owner-only.
  EXPECT_TRUE(fs::exists(libraryLog));
  EXPECT_EQ(orvtest::OwnershipOf(libraryLog).mode, 0600u);
  // The log reader prints the tool's UTF-16 lines as UTF-8 lines for grep.
  const fs::path text = installation_.Base() / "log.txt";
  const std::string reader = std::string(orvtest::SourceDir()) + "/scripts/orvlog '" +
                             log_.Path().string() + "' > '" + text.string() + "'";
  ASSERT_EQ(std::system(reader.c_str()), 0);
  const std::string lines = orvtest::ReadText(text);
  EXPECT_NE(lines.find(" lodestow.exe main Entry.\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find(" lodestow.exe main GetGroupJsonFromORVServer failed. Error(1)\n"),
            std::string::npos)
      << lines;
  EXPECT_EQ(lines.find_first_of(std::string("\r\0", 2)), std::string::npos);

  const fs::path elsewhere = installation_.Base() / "library.log";
  orvtest::ScopedEnv setting("ORV_LODESTOW_LIBRARY_LOG_FILE", elsewhere.string());
  LodestowChild again(OutputFile(), {{}, {}, true});
  again.Send("n\n\n");
  EXPECT_EQ(again.Wait(), 1);
  EXPECT_NE(again.Errors().find("See the database library's log " + elsewhere.string() + " "),
            std::string::npos);
  EXPECT_TRUE(fs::exists(elsewhere));
}

// A typed folder becomes one absolute path, whatever the user typed, taken
// from the folder the tool was started in.
TEST_F(Program, TypedFoldersBecomeAbsolute) {
  const fs::path work = installation_.Base() / "work";
  const fs::path odd = installation_.Base() / "it's a \"folder\" with blanks";
  for (const fs::path& folder : {work / "out", installation_.Base() / "up", odd})
    fs::create_directories(folder);
  struct Case {
    std::string typed;
    fs::path chosen;
  } const cases[] = {
      {"out", work / "out"},
      {"./out/", work / "out"},
      {"../up", installation_.Base() / "up"},
      {"out/../../up", installation_.Base() / "up"},
      {"\"../it's a folder with blanks\"", odd},
      {odd.string(), odd},
  };
  // The quotes a user types are removed, so the folder with quotes in its
  // name is reached through a link without them.
  fs::create_directory_symlink(odd, installation_.Base() / "it's a folder with blanks");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto [status, output] = Run("y\n" + c.typed + "\n", {{}, work, false});
    EXPECT_EQ(output, Header() + "Enter the folder path:" +
                          Chosen(fs::canonical(c.chosen).string() + "/") + kGroupsFailed);
    EXPECT_EQ(status, 1);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1)
      << "nothing written where the tool was started";
}

// What dead runs left (temporary files and archives) goes when the next
// run has its folder; nothing else is touched.
TEST_F(Program, TheTemporariesOfDeadRunsAreRemoved) {
  const std::string folder = DefaultFolder();
  fs::create_directories(fs::path(folder) / "Policy" / ".lodestow-folder");
  const std::vector<std::string> stale = {".Export.4242.zip", ".lodestow-Export.4242.zip",
                                          ".lodestow-4242-0.part", "Policy/.lodestow-4242-7.part"};
  const std::vector<std::string> kept = {"Export.zip", ".Export.zip", ".Export.12a.zip",
                                         "Group.dat", "Policy/Default.dat", "notes.txt"};
  for (const std::string& name : stale) orvtest::WriteText(folder + name, "stale");
  for (const std::string& name : kept) orvtest::WriteText(folder + name, "kept");
  const auto [status, output] = Run("n\n");
  EXPECT_EQ(status, 1);
  for (const std::string& name : stale) EXPECT_FALSE(fs::exists(folder + name)) << name;
  for (const std::string& name : kept) EXPECT_EQ(orvtest::ReadText(folder + name), "kept") << name;
  EXPECT_TRUE(fs::is_directory(folder + "Policy/.lodestow-folder"));
}

}  // namespace
