// The policy step over a list of policies with a stand-in document
// builder: one one-line file a policy inside the policy folder, the
// progress line, and the failures that stop the step.
#include <gtest/gtest.h>

#include <algorithm>

#include "lodestow_policy/policystep.h"
#include "sample_policy.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

namespace fs = orvtest::fs;
using mirelund_test::SamplePolicy;

// The stand-in builder's document names the policy; policy id
// g_wFailingId fails with code 7.
WORD g_wFailingId = 0;
// The document is built over several lines. The files the step writes hold it as one compact line,
// for example {"id":"4"}, so the step rewrites what the builder returns.
bool FakeDocument(const ACPOLICY* pPolicy, DWORD* pdwError, std::string* pstrJson) {
  // Any failing policy reports code 7, which the step's log line must carry.
  if (pPolicy->PolicyId == g_wFailingId) {
    *pdwError = 7;
    return false;
  }
  *pstrJson = "{\n    \"id\": \"" + std::to_string(pPolicy->PolicyId) + "\"\n}";
  *pdwError = 0;
  return true;
}

class PolicyStep : public ::testing::Test {
 protected:
  PolicyStep() {
    // Each test needs the Policy folder already present. AFolderThatCannotBeWrittenFailsTheStep
    // passes a different, missing folder instead.
    fs::create_directories(Folder());
    // The id is a global that outlives a test, so it is reset. Id 0 matches none of the ids the
    // tests build.
    g_wFailingId = 0;
  }
  fs::path Folder() const { return root_.Path() / "Policy"; }
  std::vector<std::string> Files() const {
    std::vector<std::string> files;
    // Folders are listed as well as files, so "Policy" itself appears first in every expected
    // list.
    for (const auto& entry : fs::recursive_directory_iterator(root_.Path()))
      files.push_back(fs::relative(entry.path(), root_.Path()).string());
    std::sort(files.begin(), files.end());
    return files;
  }
  // Runs the step, giving its result and what it printed.
  std::pair<bool, std::string> Run(const std::vector<ACPOLICY>& policies, fs::path folder = {}) {
    if (folder.empty()) folder = Folder();
    CToolLog log(u"GetPolicyJsonFromORVServer");
    testing::internal::CaptureStdout();
    // The folder is passed as text ending in a backslash, the form the step is given as its output
    // prefix.
    const bool bOk =
        ExportPolicyFiles(log, (folder.string() + "\\").c_str(), policies, &FakeDocument, &written_);
    return {bOk, testing::internal::GetCapturedStdout()};
  }
  lodestow_test::ToolLogFile log_;
  orvtest::TempFolder root_{"lodestow-step"};
  std::vector<std::u16string> written_;  // the files the step reports, in order
};

TEST_F(PolicyStep, OneFileAPolicyInsideThePolicyFolder) {
  const auto [bOk, printed] =
      Run({SamplePolicy(1, u"Default"), SamplePolicy(2, u"../../etc/passwd"),
           SamplePolicy(3, u".."), SamplePolicy(4, u"DEFAULT"), SamplePolicy(5, u"a\\b")});
  EXPECT_TRUE(bOk);
  EXPECT_EQ(Files(), (std::vector<std::string>{
                         "Policy", "Policy/.._.._etc_passwd.dat", "Policy/DEFAULT (2).dat",
                         "Policy/Default.dat", "Policy/__.dat", "Policy/a_b.dat"}));
  // These are reported in input order, not in sorted order, and hold bare file names without the
  // folder.
  EXPECT_EQ(written_, (std::vector<std::u16string>{u"Default.dat", u".._.._etc_passwd.dat",
                                                   u"__.dat", u"DEFAULT (2).dat", u"a_b.dat"}));
  EXPECT_EQ(orvtest::ReadText(Folder() / "DEFAULT (2).dat"), R"({"id":"4"})");
  EXPECT_EQ(orvtest::ReadText(Folder() / ".._.._etc_passwd.dat"), R"({"id":"2"})");
  // Not a terminal: one line when the step ends.
  EXPECT_EQ(printed, "Policy Export in Progress: [100%] (5 of 5)\n");
}

TEST_F(PolicyStep, NinetySevenPoliciesEndAt100Percent) {
  std::vector<ACPOLICY> policies;
  for (WORD w = 1; w <= 97; ++w)
    policies.push_back(SamplePolicy(w, u"P" + plat::ToU16(std::to_string(w))));
  const auto [bOk, printed] = Run(policies);
  EXPECT_TRUE(bOk);
  // 97 policy files plus the Policy folder entry give 98.
  EXPECT_EQ(Files().size(), 98u);
  EXPECT_EQ(printed, "Policy Export in Progress: [100%] (97 of 97)\n");
}

TEST_F(PolicyStep, ADocumentThatCannotBeBuiltStopsTheStep) {
  g_wFailingId = 3;
  const auto [bOk, printed] =
      Run({SamplePolicy(1, u"first"), SamplePolicy(2, u"second"), SamplePolicy(3, u"broken"),
           SamplePolicy(4, u"never")});
  EXPECT_FALSE(bOk);
  EXPECT_EQ(Files(), (std::vector<std::string>{"Policy", "Policy/first.dat", "Policy/second.dat"}));
  EXPECT_EQ(written_, (std::vector<std::u16string>{u"first.dat", u"second.dat"}));
  // A stopped step prints nothing on a pipe, even though two files were already written.
  EXPECT_EQ(printed, "") << "a step that stops leaves no progress line on a pipe";
  EXPECT_EQ(log_.Messages(u"GetPolicyJsonFromORVServer").back(),
            u"GetPolicySettingsInJson failed Error(7)");
}

TEST_F(PolicyStep, AFolderThatCannotBeWrittenFailsTheStep) {
  // The step is pointed at a folder that does not exist, so the first write fails and the real
  // Policy folder stays empty.
  const auto [bOk, printed] = Run({SamplePolicy(1, u"Default")}, root_.Path() / "missing");
  EXPECT_FALSE(bOk);
  EXPECT_EQ(printed, "");
  EXPECT_EQ(Files(), std::vector<std::string>{"Policy"});
}

// An empty list must succeed without a "0 of 0" line.
TEST_F(PolicyStep, NoPoliciesPrintNothing) {
  const auto [bOk, printed] = Run({});
  EXPECT_TRUE(bOk);
  EXPECT_EQ(printed, "");
}

}  // namespace
