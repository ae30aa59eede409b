// The program as its user meets it, with scripted input: the y/n prompt,
// the typed folder, the single instance. The installation names a root
// folder but has no database library there, so every run that gets past the
// dialogue stops at the group step.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lodestow_child.h"
#include "tool_log_fixture.h"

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

class Program : public ::testing::Test {
 protected:
  Program() {
    installation_.NameRoot();
    fs::create_directories(Typed());
  }
  std::string DefaultFolder() const { return installation_.Root().string() + "/Export/"; }
  fs::path Typed() const { return installation_.Base() / "typed folder"; }
  fs::path OutputFile() const { return installation_.Base() / "console.txt"; }
  std::pair<int, std::string> Run(const std::string& input) {
    return lodestow_test::RunLodestow(OutputFile(), input);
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
  // The first run holds the instance once it prints its prompt.
  for (int i = 0; i < 200 && first.Output().find(kPrompt) == std::string::npos; ++i)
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

TEST_F(Program, WithoutAServerNothingButTheBanner) {
  ASSERT_TRUE(plat::SetRegValueW(HKEY_LOCAL_MACHINE, orvtest::kAppPathKey, u"Path", nullptr));
  const auto [status, output] = Run("n\n");
  EXPECT_EQ(output, kBanner);
  EXPECT_EQ(status, 3);
}

}  // namespace
