// The files of the policy step: safe and distinct file names, the documents
// written inside the policy folder, and the progress line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "lodestow_policy/policyfiles.h"
#include "lodestow_policy/progress.h"
#include "sample_policy.h"
#include "tool_log_fixture.h"

namespace {

namespace fs = orvtest::fs;

// Comparing as UTF-8 lets a failed expectation print readable text.
std::string U8(const std::u16string& text) { return plat::ToUtf8(text); }

struct NameCase {
  std::u16string policy;
  std::u16string file;
};

class SafeFileNames : public ::testing::TestWithParam<NameCase> {};

// Each case uses a fresh CPolicyFileNames, so only the cleaning of the name is tested, never the
// numbering of repeats.
TEST_P(SafeFileNames, StayInsideThePolicyFolder) {
  CPolicyFileNames names;
  EXPECT_EQ(U8(names.Next(GetParam().policy)), U8(GetParam().file));
}

// Path separators, the characters <>:"|?* and control characters each become '_'. An empty name
// becomes _, and . or .. has each dot replaced, but three dots are kept. A surrogate pair is kept,
// while a lone surrogate becomes _.
INSTANTIATE_TEST_SUITE_P(
    Table, SafeFileNames,
    ::testing::Values(NameCase{u"Default", u"Default.dat"},
                      NameCase{u"Sales: Berlin / Rome", u"Sales_ Berlin _ Rome.dat"},
                      NameCase{u"..\\..\\etc", u".._.._etc.dat"},
                      NameCase{u"../../tmp/x", u".._.._tmp_x.dat"},
                      NameCase{u"", u"_.dat"}, NameCase{u".", u"_.dat"},
                      NameCase{u"..", u"__.dat"}, NameCase{u"...", u"....dat"},
                      NameCase{u"<>:\"|?*", u"_______.dat"},
                      NameCase{u"tab\there\r\n\x7f", u"tab_here___.dat"},
                      NameCase{u"M\u00fcller \u2713", u"M\u00fcller \u2713.dat"},
                      NameCase{u"face \U0001F600", u"face \U0001F600.dat"},
                      NameCase{std::u16string(u"lone \xD800 high"), u"lone _ high.dat"},
                      NameCase{std::u16string(u"\xDC00"), u"_.dat"}));

TEST(DistinctFileNames, NamesThatCoincideGetTheirOwnFiles) {
  // One CPolicyFileNames serves the whole sequence. Names clash without regard to case, the
  // accented pair included, and also after cleaning (a/b, a\b, a_b). A clash takes the next free
  // number, so the fourth Sales gets (4) and "Sales (2)" gets its own suffix.
  CPolicyFileNames names;
  const std::vector<std::pair<std::u16string, std::u16string>> sequence = {
      {u"Sales", u"Sales.dat"},
      {u"sales", u"sales (2).dat"},
      {u"SALES", u"SALES (3).dat"},
      {u"Sales (2)", u"Sales (2) (2).dat"},
      {u"a/b", u"a_b.dat"},
      {u"a\\b", u"a_b (2).dat"},
      {u"a_b", u"a_b (3).dat"},
      {u"\u00c4rger", u"\u00c4rger.dat"},
      {u"\u00e4rger", u"\u00e4rger (2).dat"},
      {u"Sales", u"Sales (4).dat"},
  };
  for (const auto& [policy, file] : sequence) EXPECT_EQ(U8(names.Next(policy)), U8(file));
}

TEST(DistinctFileNames, LongNamesAreCutToWholeCharactersWithin255Bytes) {
  struct LongCase {
    std::u16string unit;   // repeated 255 times (within a 256-unit field)
    size_t kept;           // characters kept before ".dat"
  } cases[] = {{u"a", 251}, {u"\u00e9", 125}, {u"\u20ac", 83}, {u"\U0001F600", 62}};
  for (const LongCase& c : cases) {
    std::u16string name;
    while (name.size() + c.unit.size() <= 255) name += c.unit;
    CPolicyFileNames names;
    const std::u16string first = names.Next(name);
    std::u16string expected;
    for (size_t i = 0; i < c.kept; ++i) expected += c.unit;
    EXPECT_EQ(U8(first), U8(expected + u".dat"));
    EXPECT_LE(U8(first).size(), 255u);
    // The repeat must also fit its " (2)" suffix within 255 bytes, so more of the name is cut.
    const std::string second = U8(names.Next(name));
    EXPECT_LE(second.size(), 255u);
    EXPECT_EQ(second.substr(second.size() - 8), " (2).dat");
  }
}

TEST(DistinctFileNames, PolicyNamesAreReadFromTheRecordField) {
  ACPOLICY policy = mirelund_test::SamplePolicy(0, u"Finance");
  EXPECT_EQ(PolicyNameOf(policy), u"Finance");
  // Filling the whole field with 0x41 bytes leaves no terminator, so all 256 units, each 0x4141,
  // are read up to the field's end.
  std::memset(policy.PolicyName, 0x41, sizeof(policy.PolicyName));  // no terminator
  EXPECT_EQ(PolicyNameOf(policy), std::u16string(256, u'\x4141'));
}

// Each test gets a new temporary root with Export/Policy already made.
class PolicyFolder : public ::testing::Test {
 protected:
  PolicyFolder() { fs::create_directories(Policy()); }
  fs::path Policy() const { return root_.Path() / "Export" / "Policy"; }
  // Lists every regular file below the root, relative and sorted, so a file written outside the
  // policy folder would show up.
  std::vector<std::string> Listing() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root_.Path()))
      if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root_.Path()).string());
    std::sort(files.begin(), files.end());
    return files;
  }

  lodestow_test::ToolLogFile log_;
  orvtest::TempFolder root_{"lodestow-policy"};
};

TEST_F(PolicyFolder, EveryDocumentLandsInsideAsOneLine) {
  // The folder is given with its trailing backslash, and the first log line below shows the name
  // joined to it.
  CPolicyFileWriter files((Policy().string() + "\\").c_str());
  CToolLog log(u"GetPolicyJsonFromORVServer");
  // "../Export" and ".." would leave the folder if used as paths, and "default" clashes with
  // "Default" apart from case.
  const std::u16string policies[] = {u"Default", u"../Export", u"a/b", u"..", u"default"};
  for (size_t i = 0; i < std::size(policies); ++i) {
    const std::string text = "{\n    \"id\": \"" + std::to_string(i) + "\"\n}";
    ASSERT_TRUE(files.Write(log, policies[i], text)) << U8(policies[i]);
  }
  EXPECT_EQ(Listing(), (std::vector<std::string>{
                           "Export/Policy/.._Export.dat", "Export/Policy/Default.dat",
                           "Export/Policy/__.dat", "Export/Policy/a_b.dat",
                           "Export/Policy/default (2).dat"}));
  EXPECT_EQ(orvtest::ReadText(Policy() / "a_b.dat"), "{\"id\":\"2\"}");
  EXPECT_EQ(orvtest::ReadText(Policy() / "default (2).dat"), "{\"id\":\"4\"}");

  const std::vector<std::u16string> lines = log_.Messages(u"GetPolicyJsonFromORVServer");
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(U8(lines[0]), "wszJsonExpFile:" + Policy().string() + "\\Default.dat");
}

TEST_F(PolicyFolder, AFileThatCannotBeWrittenFailsTheStep) {
  CToolLog log(u"GetPolicyJsonFromORVServer");
  // The folder "gone" does not exist; the write fails and the folder is not created.
  CPolicyFileWriter missing((Policy() / "gone").string().c_str());
  EXPECT_FALSE(missing.Write(log, u"Default", "{}"));
  EXPECT_FALSE(fs::exists(Policy() / "gone"));

  CPolicyFileWriter files(Policy().string().c_str());
  // A text that does not parse fails the step and leaves no file at all in the folder.
  EXPECT_FALSE(files.Write(log, u"Broken", "{\"id\": "));
  EXPECT_TRUE(fs::is_empty(Policy()));
}

struct ProgressCase {
  size_t i, n;
  const char* text;
};

class ProgressLine : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressLine, CountsInIntegers) {
  EXPECT_EQ(PolicyProgressText(GetParam().i, GetParam().n), GetParam().text);
}

// The percentage is (i+1)*100/n in integers, rounded down. For example, 1 of 3 gives 33, 96 of 97
// gives 98 and 1 of 1000 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressLine,
    ::testing::Values(ProgressCase{0, 1, "\rPolicy Export in Progress: [100%]"},
                      ProgressCase{0, 3, "\rPolicy Export in Progress: [33%]"},
                      ProgressCase{1, 3, "\rPolicy Export in Progress: [66%]"},
                      ProgressCase{2, 3, "\rPolicy Export in Progress: [100%]"},
                      ProgressCase{0, 97, "\rPolicy Export in Progress: [1%]"},
                      ProgressCase{95, 97, "\rPolicy Export in Progress: [98%]"},
                      ProgressCase{96, 97, "\rPolicy Export in Progress: [100%]"},
                      ProgressCase{0, 1000, "\rPolicy Export in Progress: [0%]"}));

TEST(ProgressLine, EveryCountEndsAt100AndNeverGoesBack) {
  for (size_t n = 1; n <= 1000; ++n) {
    std::string previous = PolicyProgressText(0, n);
    for (size_t i = 1; i < n; ++i) {
      std::string text = PolicyProgressText(i, n);
      // substr(29) skips the carriage return and the label up to and including the bracket; stoi
      // reads the digits and stops at '%'.
      ASSERT_GE(std::stoi(text.substr(29)), std::stoi(previous.substr(29))) << i << "/" << n;
      previous = text;
    }
    ASSERT_EQ(previous, "\rPolicy Export in Progress: [100%]") << n;
  }
}

std::string ItemsLine(size_t nDone, size_t nTotal) { return "Items: " + CountText(nDone, nTotal); }

// On a terminal the line is redrawn in place (at most every tenth of a
// second, and always for the last item) and ended by "\n" also when the
// step stops; elsewhere one line when the step is whole, nothing when not.
TEST(StepProgress, RedrawnOnATerminalOneLineElsewhere) {
  struct Case {
    bool bTerminal;
    size_t nTotal, nShown;
    const char* printed;
  } const cases[] = {
      {true, 3, 3, "\rItems: 1 of 3\rItems: 3 of 3\n"},
      {true, 3, 2, "\rItems: 1 of 3\n"},
      {true, 12, 12, "\rItems: 1 of 12\rItems: 12 of 12\n"},
      {false, 3, 3, "Items: 3 of 3\n"},
      {false, 3, 2, ""},
      {true, 0, 0, ""},
      {false, 0, 0, ""},
  };
  // In a quick loop of 12 items only the first and the last are drawn, because the
  // tenth-of-a-second limit skips those between. A terminal run stopped at 2 of 3 shows only item
  // 1 and still ends with "\n". With no items, nothing is printed at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bTerminal) + " " + std::to_string(c.nShown));
    testing::internal::CaptureStdout();
    {
      CStepProgress progress(&ItemsLine, c.nTotal, c.bTerminal);
      for (size_t i = 1; i <= c.nShown; ++i) progress.Show(i);
      progress.End();
      progress.End();  // once only
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
  }
}

TEST(StepProgress, AShorterTextBlanksOutTheLongerOne) {
  testing::internal::CaptureStdout();
  CStepProgress progress(
      [](size_t nDone, size_t nTotal) { return nDone == 1 ? std::string("long text") : CountText(nDone, nTotal); },
      2, true);
  progress.Show(1);
  progress.Show(2);
  progress.End();
  // "2 of 2" is three characters shorter than "long text", so three spaces follow it to cover the
  // rest of the old line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\rlong text\r2 of 2   \n");
}

}  // namespace
