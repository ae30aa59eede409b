// "scanSettings", "emailSettings" and "idsIpsSettings": golden settings from
// small records, the recoding of ExcludeFor, the excluded extensions, empty
// lists, and 32-bit values of 2^31 and more.
#include <gtest/gtest.h>

#include "lodestow_policy/sections.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::BuiltSection;
using lodestow_test::Compact;
using lodestow_test::RunBuilder;
using lodestow_test::SetText;
using lodestow_test::SetWide;

// Fixture holding one scan record and one drives record. Build serializes whatever the test has
// put into them at the moment of the call, so each test edits scan_ first and then builds.
class ScanSection : public ::testing::Test {
 protected:
  // Each option byte gets a distinct value, so the golden text shows which key each byte lands
  // under.
  ScanSection() {
    // The 21 option bytes numbered in record order.
    BYTE SCAN_SETTINGS::*const kOptions[] = {
        &SCAN_SETTINGS::ScanType,
        &SCAN_SETTINGS::ScanFileType,
        &SCAN_SETTINGS::ScanPackedFile,
        &SCAN_SETTINGS::ScanMailbox,
        &SCAN_SETTINGS::ScanArchiveFile,
        &SCAN_SETTINGS::ScanArchiveLevel,
        &SCAN_SETTINGS::ArchiveActionOnVirusFound,
        &SCAN_SETTINGS::ActionOnVirusFound,
        &SCAN_SETTINGS::StartupLoadVirusProtection,
        &SCAN_SETTINGS::VirusProtAlertMsg,
        &SCAN_SETTINGS::VirusProtRptSrcOfInfection,
        &SCAN_SETTINGS::VirusProtActionOnVirusFound,
        &SCAN_SETTINGS::HeurScan,
        &SCAN_SETTINGS::SubmitHeurSuspicious,
        &SCAN_SETTINGS::NotifyOnHeurSubmission,
        &SCAN_SETTINGS::BDS,
        &SCAN_SETTINGS::BDSLevel,
        &SCAN_SETTINGS::BlockSuspiciousPackedFiles,
        &SCAN_SETTINGS::AutomaticRougewareScan,
        &SCAN_SETTINGS::DisconnectOnVirusFound,
        &SCAN_SETTINGS::DisconnectOnHeurFound,
    };
    BYTE n = 0;
    // The pre-increment numbers the options 1 to 21 in array order: ScanType gets 1 and
    // DisconnectOnHeurFound gets 21. This is the sequence the golden settings expect from "stp" to
    // "dheur".
    for (BYTE SCAN_SETTINGS::*option : kOptions) scan_.*option = ++n;
    // These values continue the numbering after the 21 options, and the golden settings expect
    // them under "edriv", "autorn" and "mob".
    drives_ = {22, 23, 24};
  }
  BuiltSection Build() {
    return RunBuilder([&](JsonWriter& w) { return GetScanSettingInJson(&scan_, w, &drives_); });
  }
  lodestow_test::ToolLogFile log_;
  SCAN_SETTINGS scan_;
  EXTERNALDRIVESDEVICES_SETTINGS drives_;
};

// Fields left unset appear as 0, as "nonrepvf", "suspff" and "exclopt" show. ExcludeFor 3 stays 3
// because bits 1 and 2 pass through the recoding unchanged.
TEST_F(ScanSection, GoldenSettings) {
  SCAN_EXCLUSION exclusion;
  SetWide(exclusion.Path, u"C:\\Daten\\M\u00fcll");
  exclusion.IncludeSubFolder = 1;
  exclusion.ExcludeFor = 3;
  scan_.vtExclusions = {exclusion};
  SetText(scan_.ExtensionsToBeExcluded, "exe.com");
  EXPECT_EQ(Build().Settings(), Compact(R"({
      "stp": 1, "sftp": 2, "spf": 3, "smbx": 4, "sacf": 5, "sacl": 6, "acatnvir": 7,
      "atnvir": 8, "slvpro": 9, "vpmsg": 10, "soi": 11, "vpatnvir": 12, "heur": 13,
      "sheur": 14, "nheur": 15, "bds": 16, "bdsl": 17, "bspfiles": 18, "rscn": 19,
      "dvir": 20, "dheur": 21, "edriv": 22, "autorn": 23, "mob": 24, "nonrepvf": 0,
      "suspff": 0,
      "exclns": [{"path": "C:\\Daten\\M\u00fcll", "sfolder": 1, "excd": 3, "exclopt": 0}],
      "extns": ["exe", "com"]})"));
}

// The table pins the bit recoding: 1, 2 and 16 keep their place, 8 becomes 4, 32 becomes 104, and
// 4, 64 and 128 are dropped. So 36 = 32 + 4 gives 104, and 63 = 1+2+4+8+16+32 gives 1+2+4+16+104 =
// 127. 255 also gives 127, since its extra bits 64 and 128 are dropped.
TEST_F(ScanSection, ExcludeForRecodesToTheImportersScannerBits) {
  const struct {
    BYTE excludeFor;
    int excd;
  } kCases[] = {{0, 0},    {1, 1},    {2, 2},  {4, 0},   {8, 4},     {16, 16},
                {32, 104}, {63, 127}, {64, 0}, {128, 0}, {255, 127}, {36, 104}};
  for (const auto& c : kCases) {
    SCAN_EXCLUSION exclusion;
    exclusion.ExcludeFor = c.excludeFor;
    scan_.vtExclusions.push_back(exclusion);
  }
  // All cases go into one record and one build, so each exclusion's index in "exclns" is its index
  // in kCases.
  const BuiltSection built = Build();
  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(built.At("/settings/exclns/" + std::to_string(i) + "/excd"),
              std::to_string(kCases[i].excd))
        << "ExcludeFor " << int(kCases[i].excludeFor);
}

// Empty pieces from leading, doubled or trailing dots are not kept, so "..." gives an empty list.
TEST_F(ScanSection, ExtensionsSplitAtDotsWithoutEmptyPieces) {
  const struct {
    const char* stored;
    const char* extns;
  } kCases[] = {{"", "[]"},
                {"exe", R"(["exe"])"},
                {".exe..com", R"(["exe","com"])"},
                {"exe.com.", R"(["exe","com"])"},
                {"...", "[]"},
                {"tar.gz.7z", R"(["tar","gz","7z"])"}};
  for (const auto& c : kCases) {
    // Each case overwrites the field and rebuilds, so no case sees text from the one before.
    SetText(scan_.ExtensionsToBeExcluded, c.stored);
    EXPECT_EQ(Build().At("/settings/extns"), c.extns) << '"' << c.stored << '"';
  }
  // A text filling the whole field without terminator ends at the field.
  std::memset(scan_.ExtensionsToBeExcluded, 'x', sizeof(scan_.ExtensionsToBeExcluded));
  scan_.ExtensionsToBeExcluded[0] = '.';
  EXPECT_EQ(Build().At("/settings/extns/0"), '"' + std::string(1999, 'x') + '"');
}

TEST(EmailSection, GoldenSettings) {
  lodestow_test::ToolLogFile log;
  EMAIL_SETTINGS email;
  email.EmailProtection = 1;
  email.TrustedMailClients = 2;
  email.SpamProtection = 3;
  email.SpamProtLevel = 4;
  email.WhiteList = 5;
  email.BlackList = 6;
  email.SSLScanning = 7;
  email.POP3Port = 110;
  email.IMAPPort = 143;
  email.POP3PortOverSSL = 995;
  email.IMAPPortOverSSL = 993;
  // 2^31 is expected as -2147483648 and 4294967295 as -1, the two's complement readings of the
  // same 32 bits.
  email.SMTPPort = 2147483648u;  // written as a signed 32-bit number
  email.SMTPSSLPort = 4294967295u;
  email.vtWhiteList = {u"a@example.com", u"j\u00fcrgen@example.de"};
  email.vtBlackList = {u"spam@example.net"};
  // The trusted client list has no key in the expected settings, so this entry must not show up.
  email.vtTrustedClientList = {u"never written"};
  email.AttachmentSettings.BlockAttachmentMultipleExt = 8;
  email.AttachmentSettings.BlockVulnerableEmails = 9;
  email.AttachmentSettings.AttachmentControl = 10;
  email.AttachmentSettings.BlockAttachmentType = 2;
  email.AttachmentSettings.vtExtensions = {"exe", "scr"};
  const BuiltSection built =
      RunBuilder([&](JsonWriter& w) { return GetEmailSettingInJson(&email, w); });
  // Key order differs from field order: "atctrl" precedes "batmext" and "bvulem", and "scnssl"
  // follows the attachment keys.
  EXPECT_EQ(built.Settings(), Compact(R"({
      "eprt": 1, "trecli": 2, "sprot": 3, "sprotl": 4,
      "enwhl": 5, "emwhl": ["a@example.com", "j\u00fcrgen@example.de"],
      "enbkl": 6, "embkl": ["spam@example.net"],
      "atctrl": 10, "batmext": 8, "bvulem": 9, "batty": 2, "urspext": ["exe", "scr"],
      "scnssl": 7,
      "portcnf": {"pop3": 110, "imap": 143, "pop3ssl": 995, "imapssl": 993,
                  "smtp": -2147483648, "smtpssl": -1}})"));

  // A default-constructed record must still produce the three list keys, each as an empty array.
  const EMAIL_SETTINGS empty;
  const BuiltSection none =
      RunBuilder([&](JsonWriter& w) { return GetEmailSettingInJson(&empty, w); });
  EXPECT_EQ(none.At("/settings/emwhl"), "[]");
  EXPECT_EQ(none.At("/settings/embkl"), "[]");
  EXPECT_EQ(none.At("/settings/urspext"), "[]");
}

// Builds one IP exclusion. The golden settings expect ExclusionType under "extp" and IPAddressType
// under "iptp".
IDSIPS_EXCLUSION_IP ExclusionIP(BYTE type, BYTE addressType, const char* start, const char* end) {
  IDSIPS_EXCLUSION_IP ip;
  ip.ExclusionType = type;
  ip.IPAddressType = addressType;
  SetText(ip.IPAddressStart, start);
  SetText(ip.IPAddressEnd, end);
  return ip;
}

TEST(IdsIpsSection, GoldenSettings) {
  lodestow_test::ToolLogFile log;
  IDSIPS_PORTSCAN_SETTINGS portScan;
  portScan.PortScanLevel = 2;
  portScan.PortScanDuration = 30;
  // 3000000000 is above 2^31, so it is expected as 3000000000 - 4294967296 = -1294967296.
  portScan.PortScanAttackCount = 3000000000u;
  portScan.vtExclusionIP = {ExclusionIP(1, 2, "10.0.0.1", "10.0.0.9")};
  // The braces fill fields in declaration order. The expected output puts the first value, 1,
  // under "extp" and the second, 3, under "exptp".
  portScan.vtExclusionPort = {IDSIPS_EXCLUSION_PORT{1, 3, 8080, 8090}};
  IDSIPS_DDOS_SETTINGS ddos;
  ddos.DDoSLevel = 3;
  ddos.DDoSDuration = 60;
  // The DDoS record gets no exclusions, yet its "exips" and "expts" are still expected, as empty
  // arrays.
  ddos.DDoSAttackCount = 500;
  IDSIPS_SETTINGS ids;
  ids.IDSIPSStatus = 1;
  ids.DetectPortScanAttack = 2;
  ids.DetectDDoSAttack = 3;
  ids.BlockAttackerIP = 4;
  ids.BlockDuration = 5;
  ids.DisconnectSystem = 6;
  ids.NotificationForAttack = 7;
  // The settings reach the sub-records through pointers, so portScan and ddos must outlive the
  // build below.
  ids.pPortScanSettings = &portScan;
  ids.pDDoSSettings = &ddos;
  const BuiltSection built =
      RunBuilder([&](JsonWriter& w) { return GetIdsIpsSettingInJson(&ids, w); });
  EXPECT_EQ(built.Settings(), Compact(R"({
      "idpst": 1, "baip": 4, "bdur": 5, "ntfat": 7, "dpsat": 2, "ddat": 3, "dsys": 6,
      "psset": {"pslvl": 2, "psdur": 30, "psatc": -1294967296,
                "exips": [{"extp": 1, "ipst": "10.0.0.1", "ipen": "10.0.0.9", "iptp": 2}],
                "expts": [{"exptp": 3, "extp": 1, "ptst": 8080, "pten": 8090}]},
      "dset": {"dlvl": 3, "ddur": 60, "datc": 500, "exips": [], "expts": []}})"));
}

}  // namespace
