// The frame all thirteen section builders share: the section object
// ("fpGUID", "fpPolicyVersion", "policyFeatureId", "settings") under the
// section's key, the builder's log lines, a missing record, and anything
// thrown while writing.
#include <gtest/gtest.h>

#include <new>

#include "lodestow_policy/sectionframe.h"
#include "lodestow_policy/sections.h"
#include "section_json.h"
#include "section_records.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::BuiltSection;
using lodestow_test::Records;
using lodestow_test::RunBuilder;
using lodestow_test::ToolLogFile;

// Calls a builder with the records, or with null records (r null).
typedef bool (*BuildFn)(JsonWriter& writer, const Records* r);

// One row per section builder: the key its object goes under, the number expected in
// "policyFeatureId", the name its log lines are filed under, and the texts it logs on a null
// record, before writing and after writing.
struct FrameCase {
  const char* name;
  BuildFn build;
  const char* key;
  int featureId;
  const char16_t* builder;
  const char16_t* nullText;
  const char16_t* creating;
  const char16_t* after;
  const char16_t* extraLine;  // logged while writing empty records, or null
};

// Gives the address of one member of r, or null when r is null, so each row's single lambda serves
// both the full-record test and the null-record test.
template <typename T>
const T* Of(const Records* r, const T Records::*member) {
  return r ? &(r->*member) : nullptr;
}

// Thirteen rows. Feature ids do not follow row order (Firewall is 4 after WebSec's 5), and 12 is
// skipped.
const FrameCase kBuilders[] = {
    {"Scan",
     [](JsonWriter& w, const Records* r) {
       // The scan builder takes two records; with r null both arrive null.
       return GetScanSettingInJson(Of(r, &Records::scan), w, Of(r, &Records::drives));
     },
     "scanSettings", 1, u"GetScanSettingInJson", u"NULL == pScanSetting.",
     u"Creating Json of ScanSettings.", u"After creating Json of ScanSettings.", nullptr},
    {"Email",
     [](JsonWriter& w, const Records* r) {
       return GetEmailSettingInJson(Of(r, &Records::email), w);
     },
     "emailSettings", 2, u"GetEmailSettingInJson", u"NULL == pEmailSetting.",
     u"Creating Json of EmailSettings.", u"After creating Json of EmailSettings.", nullptr},
    {"IdsIps",
     [](JsonWriter& w, const Records* r) {
       return GetIdsIpsSettingInJson(Of(r, &Records::ids), w);
     },
     "idsIpsSettings", 3, u"GetIdsIpsSettingInJson", u"NULL == pIdsIpsSetting.",
     u"Creating Json of IDS IPS Settings.", u"After creating Json of IDS IPS Settings.", nullptr},
    {"WebSec",
     [](JsonWriter& w, const Records* r) {
       return GetWebSecSettingInJson(Of(r, &Records::web), w);
     },
     "webSecuritySettings", 5, u"GetWebSecSettingInJson", u"NULL == pWebSecSetting.",
     u"Creating Json of WebSec Settings.", u"After creating Json of WebSec Settings.", nullptr},
    {"Firewall",
     [](JsonWriter& w, const Records* r) {
       return GetFirewallSettingInJson(Of(r, &Records::firewall), w);
     },
     "firewallSettings", 4, u"GetFirewallSettingInJson", u"NULL == pFirewallSetting.",
     u"Creating Json of Firewall Settings.", u"After creating Json of Firewall Settings.",
     u"Size of Vector: 0 "},
    {"AppControl",
     [](JsonWriter& w, const Records* r) {
       return GetAppControlSettingInJson(Of(r, &Records::appCtrl), w);
     },
     "applicationControlSettings", 13, u"GetAppControlSettingInJson", u"NULL == pAppCtrlSetting.",
     u"Creating Json of Application control Settings.",
     u"After creating Json of Application Control Settings.", nullptr},
    {"DevCtrl",
     [](JsonWriter& w, const Records* r) {
       return GetDevCtrlSettingInJson(Of(r, &Records::devCtrl), w);
     },
     "deviceControlSettings", 6, u"GetDevCtrlSettingInJson", u"NULL == pDevCtrlSetting.",
     u"Creating Json of Device Control Settings.", u"After creating Json of Device Control Settings.",
     nullptr},
    {"Dlp",
     [](JsonWriter& w, const Records* r) { return GetDlpSettingInJson(Of(r, &Records::dlp), w); },
     "dataLossPreventionSettings", 7, u"GetDlpSettingInJson", u"NULL == pDLPSettings.",
     u"Creating Json of Dlp Settings.", u"After creating Json of Dlp Settings.", nullptr},
    {"Update",
     [](JsonWriter& w, const Records* r) {
       // This builder takes the writer first and the record second, unlike the others.
       return GetUpdateSettingInJson(w, Of(r, &Records::update));
     },
     "updateSettings", 8, u"GetUpdateSettingInJson", u"NULL == pUpdateSetting.",
     u"Creating Json of Update Settings.", u"After creating Json of Update Settings.", nullptr},
    {"Internet",
     [](JsonWriter& w, const Records* r) {
       return GetInternetSettingInJson(Of(r, &Records::internet), w);
     },
     "internetSettings", 9, u"GetInternetSettingInJson", u"NULL == pInternetSetting.",
     u"Creating Json of Internet Settings.", u"After creating Json of Internet Settings.", nullptr},
    {"General",
     [](JsonWriter& w, const Records* r) {
       return GetGeneralSettingInJson(Of(r, &Records::general), w);
     },
     "miscellaneousSettings", 10, u"GetGeneralSettingInJson", u"NULL == pGeneralSetting.",
     u"Creating Json of General Settings.", u"After creating Json of General Settings.", nullptr},
    {"Schedule",
     [](JsonWriter& w, const Records* r) {
       // Six schedule records around the writer, dlpScan first; EachMissingRecordFailsItsBuilder
       // nulls each of them in turn in this same order.
       return GetAllScheduleSettingInJson(
           Of(r, &Records::dlpScan), w, Of(r, &Records::clientScan), Of(r, &Records::tuneup),
           Of(r, &Records::appScan), Of(r, &Records::vulScan), Of(r, &Records::patchSchedule));
     },
     "scheduleSettings", 11, u"GetAllScheduleSettingInJson", u"NULL == Schedule Setting.",
     u"Creating Json of Schedule Settings.", u"After creating Json of Schedule Settings.", nullptr},
    {"Fam",
     [](JsonWriter& w, const Records* r) { return GetFamSettingInJson(Of(r, &Records::fam), w); },
     "fileActivityMonitorSettings", 14, u"GetFamSettingInJson", u"NULL == pFAMSettings.",
     u"Creating Json of FAM Settings.", u"After creating Json of FAM Settings.", nullptr},
};

// Each test gets its own log_ capture, and its expectations read the lines filed under the row's
// builder name.
class SectionFrame : public ::testing::TestWithParam<FrameCase> {
 protected:
  ToolLogFile log_;
};

// Runs the builder on default records inside the top-level object, as the document does. It checks
// the section key and that the section object opens with the fixed frame fields in this order.
TEST_P(SectionFrame, WritesTheSectionObjectAndItsLogLines) {
  const FrameCase& c = GetParam();
  Records records;
  const BuiltSection built = RunBuilder([&](JsonWriter& w) { return c.build(w, &records); });
  ASSERT_TRUE(built.bOk);
  EXPECT_EQ(built.Key(), c.key);
  // The frame is the same for every builder: an empty fpGUID and version "1.2". Only the feature
  // id differs, e.g. 4 for Firewall gives ...,"policyFeatureId":4,"settings":{.
  const std::string head = "{\"fpGUID\":\"\",\"fpPolicyVersion\":\"1.2\",\"policyFeatureId\":" +
                           std::to_string(c.featureId) + ",\"settings\":{";
  // Only the prefix is compared, because the settings contents differ per builder. At("") is the
  // whole section object.
  EXPECT_EQ(built.At("").substr(0, head.size()), head);

  // Expected order: Start, the creating line, the optional extra line (Firewall logs "Size of
  // Vector: 0 " for its empty list), the after line, then Exit.
  std::vector<std::u16string> expected = {u"Start", c.creating};
  if (c.extraLine) expected.push_back(c.extraLine);
  expected.insert(expected.end(), {c.after, u"Exit."});
  EXPECT_EQ(log_.Messages(c.builder), expected);
}

// A null record must be refused after only Start and the null text, before any key is written.
TEST_P(SectionFrame, NullRecordFailsWithItsText) {
  const FrameCase& c = GetParam();
  JsonText text;
  JsonWriter writer(text);
  writer.StartObject();
  EXPECT_FALSE(c.build(writer, nullptr));
  EXPECT_EQ(log_.Messages(c.builder), (std::vector<std::u16string>{u"Start", c.nullText}));
  // The text still holds only the "{" from StartObject, so the builder checked its record before
  // opening its section key.
  EXPECT_EQ(std::string(text.GetString(), text.GetSize()), "{") << "nothing written";
}

// Names each instance after its row, so a failure reads as .../Scan, .../Firewall and so on.
INSTANTIATE_TEST_SUITE_P(Builders, SectionFrame, ::testing::ValuesIn(kBuilders),
                         [](const ::testing::TestParamInfo<FrameCase>& info) {
                           return std::string(info.param.name);
                         });

// Builders of several records fail when any one of them is missing.
TEST(SectionFrameRecords, EachMissingRecordFailsItsBuilder) {
  // A single writer serves every call below; since each call should fail, nothing may reach it,
  // which the check of the text further down confirms.
  ToolLogFile log;
  Records r;
  JsonText text;
  JsonWriter w(text);
  w.StartObject();
  EXPECT_FALSE(GetScanSettingInJson(&r.scan, w, nullptr));
  EXPECT_FALSE(GetScanSettingInJson(nullptr, w, &r.drives));
  // nMissing selects which of the six records is null, in parameter order 0 (dlpScan) to 5
  // (patchSchedule).
  const auto schedule = [&](int nMissing) {
    return GetAllScheduleSettingInJson(
        nMissing == 0 ? nullptr : &r.dlpScan, w, nMissing == 1 ? nullptr : &r.clientScan,
        nMissing == 2 ? nullptr : &r.tuneup, nMissing == 3 ? nullptr : &r.appScan,
        nMissing == 4 ? nullptr : &r.vulScan, nMissing == 5 ? nullptr : &r.patchSchedule);
  };
  for (int n = 0; n < 6; ++n) EXPECT_FALSE(schedule(n)) << "record " << n;
  // An IDS/IPS record lacking a detector is refused with the record's text.
  IDSIPS_SETTINGS noPortScan = r.ids;
  noPortScan.pPortScanSettings = nullptr;
  IDSIPS_SETTINGS noDDoS = r.ids;
  noDDoS.pDDoSSettings = nullptr;
  EXPECT_FALSE(GetIdsIpsSettingInJson(&noPortScan, w));
  EXPECT_FALSE(GetIdsIpsSettingInJson(&noDDoS, w));
  EXPECT_EQ(std::string(text.GetString(), text.GetSize()), "{");
  // A missing detector is logged with the same null text as a missing record. There are two
  // rounds, one per call, and no Exit line.
  EXPECT_EQ(log.Messages(u"GetIdsIpsSettingInJson"),
            (std::vector<std::u16string>{u"Start", u"NULL == pIdsIpsSetting.", u"Start",
                                         u"NULL == pIdsIpsSetting."}));
}

// Calls WriteSection directly with a made-up frame; its body writes a number and then throws
// bad_alloc.
TEST(SectionFrameRecords, AnExceptionWhileWritingFailsTheSection) {
  ToolLogFile log;
  // Field order: builder name, key, feature id, null text, creating text, after text, then
  // TOOLLOG_ERROR.
  const SECTION_FRAME frame = {u"TestBuilder", "testSettings", 99, u"NULL == p.",
                               u"Creating.",   u"After.",        TOOLLOG_ERROR};
  JsonText text;
  JsonWriter writer(text);
  writer.StartObject();
  EXPECT_FALSE(WriteSection(writer, frame, true, [](CJsonOut& out, CToolLog&) -> bool {
    out.Number("first", 1);
    throw std::bad_alloc();
  }));
  // The exception ends the log after the creating line with "Exception generated."; neither the
  // after line nor Exit is logged.
  EXPECT_EQ(log.Messages(u"TestBuilder"),
            (std::vector<std::u16string>{u"Start", u"Creating.", u"Exception generated."}));
}

}  // namespace
