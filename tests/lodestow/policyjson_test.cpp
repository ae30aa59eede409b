// GetPolicyJsonById's frame over stand-in library reads: the codes each
// failing read leaves, the settings released exactly once on every path,
// and a document that cannot be built failing with 1.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include "lodestow_policy/policyjson.h"
#include "section_json.h"
#include "section_records.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::Records;
using lodestow_test::SetText;
using lodestow_test::SetWide;

// What the stand-in reads give and how often the settings were released.
struct StandIn {
  // The defaults make every read succeed with code 0. Each test or case turns one flag to steer
  // the builder down a single failing path.
  bool bSettingsOk = true;
  bool bNullSettings = false;
  bool bWithoutFam = false;
  // This is written to the caller's error before the success check, so a failing settings read
  // leaves exactly this code.
  DWORD dwSettingsCode = 0;
  bool bDetailsOk = true;
  DWORD dwDetailsCode = 0;
  Records* pRecords = nullptr;
  // The settings handed to the builder point into this copy, which is why StandInFree compares the
  // released pointer with its address.
  ALL_POLICY_SETTINGS all;
  // nReads lets MissingArgumentsReadNothing prove that no read happened. nFrees counts releases,
  // so each path can be checked for exactly one release, or none.
  int nReads = 0;
  int nFrees = 0;
  WORD wReadId = 0;
};
// This is a global because the read table holds plain function pointers with no context. Each
// fixture and failure case points it at its own StandIn, and the destructor clears it.
StandIn* g_pStandIn = nullptr;

bool StandInSettings(WORD wPolicyId, ALL_POLICY_SETTINGS** ppAll, DWORD* pdwError) {
  StandIn& s = *g_pStandIn;
  ++s.nReads;
  s.wReadId = wPolicyId;
  *pdwError = s.dwSettingsCode;
  if (!s.bSettingsOk) return false;
  // The records are copied at read time, not at arrange time, so a case that removes a section
  // from Records before Build still sees the removal.
  s.all = s.pRecords->All();
  // Only the fam settings pointer is cleared, so every earlier section builds and the failure
  // comes at the last section.
  if (s.bWithoutFam) s.all.pFamSettings = nullptr;
  *ppAll = s.bNullSettings ? nullptr : &s.all;
  return true;
}

void StandInFree(ALL_POLICY_SETTINGS** ppAll) {
  // The release must receive the very pointer the read handed out, not a copy or a null.
  EXPECT_EQ(*ppAll, &g_pStandIn->all);
  ++g_pStandIn->nFrees;
  *ppAll = nullptr;
}

bool StandInDetails(WORD wPolicyId, ACPOLICY* pPolicy, DWORD* pdwError) {
  *pdwError = g_pStandIn->dwDetailsCode;
  if (!g_pStandIn->bDetailsOk) return false;
  pPolicy->PolicyId = wPolicyId;
  SetWide(pPolicy->PolicyName, u"Read back");
  SetText(pPolicy->GUID, "0fe1-guid");
  return true;
}

// The aggregate initialiser follows PolicyReads' member order: settings read, settings release,
// details read.
const PolicyReads kStandInReads = {&StandInSettings, &StandInFree, &StandInDetails};

class PolicyJson : public ::testing::Test {
 protected:
  PolicyJson() {
    standIn_.pRecords = &records_;
    g_pStandIn = &standIn_;
    std::memset(&asked_, 0, sizeof(asked_));
    asked_.PolicyId = 42;
    // This name is never read back. The document's "Read back" name proves that the builder uses
    // only PolicyId and takes the rest from the details read.
    SetWide(asked_.PolicyName, u"only the id is read");
  }
  ~PolicyJson() override { g_pStandIn = nullptr; }
  bool Build() { return BuildPolicyJson(kStandInReads, &asked_, &code_, &json_); }

  lodestow_test::ToolLogFile log_;
  Records records_;
  StandIn standIn_;
  ACPOLICY asked_;
  // The sentinels 99 and "kept" show whether a path wrote the code, and that a failed build leaves
  // the caller's text untouched.
  DWORD code_ = 99;
  std::string json_ = "kept";
};

TEST_F(PolicyJson, DocumentOfTheRecordReadByIdSettingsReleasedOnce) {
  ASSERT_TRUE(Build());
  EXPECT_EQ(code_, 0u);
  EXPECT_EQ(standIn_.wReadId, 42);
  EXPECT_EQ(standIn_.nFrees, 1);
  rapidjson::Document doc;
  ASSERT_FALSE(doc.Parse(json_.c_str()).HasParseError());
  EXPECT_STREQ(doc["id"].GetString(), "42");
  EXPECT_STREQ(doc["policyName"].GetString(), "Read back");
  EXPECT_STREQ(doc["policyGUID"].GetString(), "0fe1-guid");
  EXPECT_EQ(doc.MemberCount(), 8u + 13u);
  const auto messages = log_.Messages(u"GetPolicyJsonById");
  EXPECT_EQ(messages.front(), u"Start");
  EXPECT_EQ(messages.back(), u"End.");
}

struct FailureCase {
  const char* name;
  void (*arrange)(StandIn& s, Records& r);
  DWORD dwCode;      // what the caller sees
  int nFrees;        // releases of the settings
  const char16_t* pwszLine;  // the last line of GetPolicyJsonById
};

const FailureCase kFailures[] = {
    {"settings unreadable",
     [](StandIn& s, Records&) {
       s.bSettingsOk = false;
       s.dwSettingsCode = 11;
     },
     11, 0, u"DBGetPolicySettings returned FALSE."},
    {"settings read without a record",
     [](StandIn& s, Records&) { s.bNullSettings = true; }, 1, 0,
     u"DBGetPolicySettings returned no settings."},
    {"policy record unreadable",
     [](StandIn& s, Records&) {
       s.bDetailsOk = false;
       s.dwDetailsCode = 11;
     },
     11, 1, u"DBGetPolicyDetailsById returned FALSE."},
    {"a section cannot be built",
     [](StandIn&, Records& r) { r.ids.pPortScanSettings = nullptr; }, 1, 1,
     u"GetIdsIpsSettingInJson failed."},
    {"the last section cannot be built",
     [](StandIn& s, Records&) { s.bWithoutFam = true; }, 1, 1,
     u"GetFamSettingInJson failed."},
};

TEST_F(PolicyJson, EachFailureLeavesItsCodeAndReleasesTheSettingsOnce) {
  for (const FailureCase& c : kFailures) {
    SCOPED_TRACE(c.name);
    // Fresh Records and StandIn for each case keep one case's arrange from leaking into the next.
    Records records;
    StandIn standIn;
    standIn.pRecords = &records;
    c.arrange(standIn, records);
    g_pStandIn = &standIn;
    // The code is reset for each case so that 99 surviving would show a path that never set it.
    code_ = 99;
    EXPECT_FALSE(Build());
    EXPECT_EQ(code_, c.dwCode);
    EXPECT_EQ(standIn.nFrees, c.nFrees);
    EXPECT_EQ(json_, "kept");
    EXPECT_EQ(log_.Messages(u"GetPolicyJsonById").back(), c.pwszLine);
  }
}

TEST_F(PolicyJson, MissingArgumentsReadNothing) {
  // With no code pointer nothing can be reported, so only the result is checked. The next call,
  // with no policy, reports 1.
  EXPECT_FALSE(BuildPolicyJson(kStandInReads, &asked_, nullptr, &json_));
  EXPECT_FALSE(BuildPolicyJson(kStandInReads, nullptr, &code_, &json_));
  EXPECT_EQ(code_, 1u);
  EXPECT_FALSE(BuildPolicyJson(kStandInReads, &asked_, &code_, nullptr));
  // All three calls stop before the first read, so no settings are ever read or released.
  EXPECT_EQ(standIn_.nReads, 0);
  EXPECT_EQ(json_, "kept");
  EXPECT_EQ(log_.Messages(u"GetPolicyJsonById"),
            (std::vector<std::u16string>{u"Start", u"Invalid input.", u"Start", u"Invalid input.",
                                         u"Start", u"Invalid input."}));
}

}  // namespace
