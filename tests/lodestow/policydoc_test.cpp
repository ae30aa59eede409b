// The document of one policy built from hand-built settings: the eight
// top-level keys, the thirteen sections in order fed from the right
// records, nothing of patch management, and a section that fails.
#include <gtest/gtest.h>

#include "lodestow_policy/policydoc.h"
#include "section_json.h"
#include "section_records.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::Compact;
using lodestow_test::Records;
using lodestow_test::SetText;
using lodestow_test::SetWide;


// Each test starts from a zeroed ACPOLICY with id 12, a name holding a non-ASCII letter and
// quotes, and a GUID; records_ supplies the settings records that All() gathers.
class PolicyDocument : public ::testing::Test {
 protected:
  PolicyDocument() {
    // Zeroing every field makes the fields left unset read as empty text or zero, as the head in
    // TopKeysThenTheSectionsInOrder shows for policyDescription and policyFeatureId.
    std::memset(&policy_, 0, sizeof(policy_));
    policy_.PolicyId = 12;
    SetWide(policy_.PolicyName, u"B\u00fcro \"Nord\"");
    SetText(policy_.GUID, "AbCd-0123-eF");
    SetWide(policy_.OldPolicyName, u"never written");
  }
  // Builds with a log named GetPolicyJsonById, the name whose messages the failure test reads
  // back.
  bool Build(const ALL_POLICY_SETTINGS& all) {
    CToolLog log(u"GetPolicyJsonById");
    return BuildPolicyDocument(log, policy_, all, &json_);
  }
  lodestow_test::ToolLogFile log_;
  ACPOLICY policy_;
  Records records_;
  // The starting value "kept" shows whether a failed build leaves the output untouched.
  std::string json_ = "kept";
};

TEST_F(PolicyDocument, TopKeysThenTheSectionsInOrder) {
  ASSERT_TRUE(Build(records_.All()));
  rapidjson::Document document;
  ASSERT_FALSE(document.Parse(json_.c_str()).HasParseError());
  EXPECT_EQ(lodestow_test::KeysOf(document), lodestow_test::PolicyDocumentKeys());
  // The compact text must begin with the eight top keys in this order, the name escaped and in raw
  // UTF-8, and then the opening of scanSettings, the first section.
  const std::string head =
      std::string(R"({"id":"12","policyGUID":"AbCd-0123-eF","policyName":"B)") + "\xC3\xBC" +
      R"(ro \"Nord\"","policyDescription":"","policyCreatedBy":"","policyType":2,)"
      R"("policyVersion":"","policyFeatureId":0,"scanSettings":{)";
  EXPECT_EQ(Compact(json_).substr(0, head.size()), head);
}

TEST_F(PolicyDocument, EachSectionReadsItsOwnRecords) {
  Records& r = records_;
  // Each record gets a distinct value from 11 to 29, so a section that read the wrong record shows
  // up as a wrong number at its pointer.
  r.scan.ScanType = 11;
  r.drives.ScanMobiles = 12;
  r.email.EmailProtection = 13;
  r.portScan.PortScanLevel = 14;
  r.ddos.DDoSLevel = 15;
  r.web.BrowsingProt = 16;
  r.firewall.FirewallStatus = 17;
  r.appCtrl.BlockUnauthApps = 18;
  r.devCtrl.DeviceControl = 19;
  r.dlp.EnableDLP = 20;
  r.update.AutomaticUpdate = 21;
  r.internet.ProxyPort = 22;
  r.general.SelfProtection = 23;
  r.clientScan.ScanMode = 24;
  r.tuneup.TuneupType = 25;
  r.dlpScan.ScanMode = 26;
  r.appScan.ScanType = 27;
  r.vulScan.VulScanType = 28;
  r.fam.FileActMonitor = 29;
  ASSERT_TRUE(Build(r.All()));
  rapidjson::Document document;
  ASSERT_FALSE(document.Parse(json_.c_str()).HasParseError());
  // scheduleSettings is fed from five records: client scan, tune-up, DLP scan, application scan
  // and vulnerability scan.
  const struct {
    const char* pointer;
    int value;
  } kValues[] = {{"/scanSettings/settings/stp", 11},
                 {"/scanSettings/settings/mob", 12},
                 {"/emailSettings/settings/eprt", 13},
                 {"/idsIpsSettings/settings/psset/pslvl", 14},
                 {"/idsIpsSettings/settings/dset/dlvl", 15},
                 {"/webSecuritySettings/settings/brwprt", 16},
                 {"/firewallSettings/settings/fwst", 17},
                 {"/applicationControlSettings/settings/prot", 18},
                 {"/deviceControlSettings/settings/edc", 19},
                 {"/dataLossPreventionSettings/settings/msett/dlp", 20},
                 {"/updateSettings/settings/updt", 21},
                 {"/internetSettings/settings/pxyprt", 22},
                 {"/miscellaneousSettings/settings/slfprt", 23},
                 {"/scheduleSettings/settings/cset/stp", 24},
                 {"/scheduleSettings/settings/tset/tty", 25},
                 {"/scheduleSettings/settings/dar/scnset/smd", 26},
                 {"/scheduleSettings/settings/appctl/sctyp", 27},
                 {"/scheduleSettings/settings/vsset/stp", 28},
                 {"/fileActivityMonitorSettings/settings/famst", 29}};
  for (const auto& v : kValues) {
    const rapidjson::Value* pValue = rapidjson::Pointer(v.pointer).Get(document);
    ASSERT_NE(pValue, nullptr) << v.pointer;
    EXPECT_EQ(pValue->GetInt(), v.value) << v.pointer;
  }
}

TEST_F(PolicyDocument, NothingOfPatchManagement) {
  // Each patch field gets a value that could only come from it, such as the severity 77881, so any
  // leak into the text is found.
  records_.patch.enable_pms = 1;
  records_.patch.pm_server_guid = "pm-guid-7781";
  records_.patch.pm_server = "pmhost.example";
  records_.patch.use_ms_pmserver_for_roaming = 1;
  records_.patchSchedule.enable_pms = 1;
  records_.patchSchedule.severity = 77881;
  records_.patchSchedule.install_patches = 1;
  const ALL_POLICY_SETTINGS all = records_.All();
  ASSERT_TRUE(Build(all));
  for (const char* text : {"pm-guid-7781", "pmhost.example", "77881", "enable_pms", "severity"})
    EXPECT_EQ(json_.find(text), std::string::npos) << text;

  // A second build with default records must give the same compact document as the build with
  // patch settings.
  std::string withoutPatch;
  Records plain;
  CToolLog log(u"GetPolicyJsonById");
  ASSERT_TRUE(BuildPolicyDocument(log, policy_, plain.All(), &withoutPatch));
  EXPECT_EQ(Compact(json_), Compact(withoutPatch)) << "patch settings change nothing";
}

TEST_F(PolicyDocument, TheFirstFailingSectionEndsTheDocument) {
  ALL_POLICY_SETTINGS all = records_.All();
  // all still points into records_, so clearing the DDoS pointer there also reaches the build.
  // With the FAM pointer nulled as well, two sections fail, yet only the IDS/IPS failure is
  // logged.
  records_.ids.pDDoSSettings = nullptr;
  all.pFamSettings = nullptr;
  EXPECT_FALSE(Build(all));
  EXPECT_EQ(json_, "kept");
  EXPECT_EQ(log_.Messages(u"GetPolicyJsonById"),
            std::vector<std::u16string>{u"GetIdsIpsSettingInJson failed."});
  // GetWebSecSettingInJson, a later section, logs nothing, which shows that the build stops at the
  // first failure.
  EXPECT_TRUE(log_.Messages(u"GetWebSecSettingInJson").empty()) << "no later section is built";

  // With the DDoS record restored, the null FAM pointer becomes the first and only failure.
  records_.ids.pDDoSSettings = &records_.ddos;
  EXPECT_FALSE(Build(all));
  EXPECT_EQ(log_.Messages(u"GetPolicyJsonById").back(), u"GetFamSettingInJson failed.");
}

}  // namespace
