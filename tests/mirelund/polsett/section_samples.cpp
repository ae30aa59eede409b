/*
 * Builds test records for each policy section from an integer seed, so that different seeds give
 * different records, plus a three-row web-category catalogue that the web-security sample refers
 * to. Most byte fields come from Seeded, which packs the seed and the field's position into one
 * byte. Lists grow with the seed, and texts carry apostrophes and characters beyond ASCII.
 * ConnectedSections pairs each sample function with its section id and main table: a writer sends
 * the seed's record through DBSetPolicySettings, and a comparer rebuilds the same record to check
 * one that was read back. The web sample matches a read-back only after MakeWebCatalogue has
 * filled GlobalWebCategory, and the patch-schedule sample assumes the patch section was written
 * with seed 1.
 */
#include "section_samples.h"

#include <cstring>

#include <gtest/gtest.h>

#include "grppol/schema.h"
#include "polsett/polsett.h"

namespace polsett_test {

namespace {

// One row of GlobalWebCategory as MakeWebCatalogue inserts it and CatalogueCategory reports it;
// nDefault goes into the fourth column.
struct Category {
  DWORD dwId;
  std::u16string wstrName;
  std::u16string wstrDescription;
  int nDefault;
};

// CatalogueCategory indexes this table 0 to 2. The empty description, the non-ASCII name and the
// character outside the basic plane (two UTF-16 units) check that blank and multi-unit texts
// survive the blob encoding.
const Category kCategories[] = {
    {1, u"Gambling", u"Betting and casinos", 1},
    {2, u"Social networks", u"", 0},
    {3, u"Nachrichten \u00fc\u20ac", u"News \U0001F4F0 sites", 2},
};

// Packs seed and field position into one byte: seed 2, field 3 gives 35. The cast wraps, so seed
// 16 with field 3 gives 3 again, the same as seed 0.
BYTE Seeded(int nSeed, int nField) { return static_cast<BYTE>(nSeed * 16 + nField); }

// Widens each char into one char16_t unit, so it gives the right text only for ASCII input such as
// std::to_string output.
std::u16string Wide(const std::string& str) { return std::u16string(str.begin(), str.end()); }

// A text into a char field, cut to the field.
template <size_t N>
void SetText(char (&field)[N], const std::string& str) {
  // Zeroing the whole field first leaves every byte after the copied text as a terminator.
  std::memset(field, 0, N);
  // Copies at most N - 1 bytes, so the last byte stays zero: a 20-character text in char[16] keeps
  // its first 15 characters.
  std::memcpy(field, str.data(), str.size() < N - 1 ? str.size() : N - 1);
}

std::string Dotted(int a, int b, int c, int d) {
  return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." +
         std::to_string(d);
}

// The common part of tune-up and vulnerability scan, whose tables have no
// SchdFrequency, SchdDate or SchdRepeatHrs.
SCHD_COMMON_SETTINGS WeeklyCommonSample(int nSeed) {
  // Starts from the full common sample, so the fields that remain still differ per seed.
  SCHD_COMMON_SETTINGS c = CommonSample(nSeed);
  // A stored zero for these column-less fields keeps the sample equal to the record read back,
  // which the header requires of every schedule sample.
  c.SchdFrequency = 0;
  c.SchdDate = 0;
  c.SchdRepeatHrs = 0;
  return c;
}

}  // namespace

// Every field of the common part, the start time to the minute.
SCHD_COMMON_SETTINGS CommonSample(int nSeed) {
  // ScheduleScan is fixed at 1, while every other field here varies with the seed.
  SCHD_COMMON_SETTINGS c;
  c.ScheduleScan = 1;
  c.SchdFrequency = Seeded(nSeed, 2);
  c.SchdWeekday = Seeded(nSeed, 3);
  c.SchdDate = Seeded(nSeed, 4);
  // Hours and minutes are nSeed + 5 and nSeed + 6, so seed 1 gives 6 and 7.
  c.SchdStartHrs = static_cast<WORD>(nSeed + 5);
  c.SchdStartMin = static_cast<WORD>(nSeed + 6);
  c.SchdRepeatScan = Seeded(nSeed, 7);
  // The 300 and 400 bases put these WORD fields above 255, a value that would not survive a
  // one-byte store.
  c.SchdRepeatHrs = static_cast<WORD>(300 + nSeed);
  c.SchdRepeatDays = static_cast<WORD>(400 + nSeed);
  c.OfflineNotification = Seeded(nSeed, 10);
  c.SkipOption = Seeded(nSeed, 11);
  // 60000 + nSeed stays within a WORD only for seeds up to 5535.
  c.ValidityMins = static_cast<WORD>(60000 + nSeed);
  // The third argument moves with the seed, 18 for seed 1, so the timestamp differs per seed.
  c.SystemTime = Time(2024, 5, static_cast<WORD>(17 + nSeed), 10, 15);
  // (5 + nSeed) % 7 keeps the weekday in 0 to 6: seed 0 gives 5, seed 3 gives 1.
  c.SystemTime.wDayOfWeek = static_cast<WORD>((5 + nSeed) % 7);
  return c;
}

// Hands the raw UTF-16 code units, with no terminator, to CppSQLite3BlobBuffer and returns its
// text encoding: u"Gambling" gives 16 bytes to encode, and an empty text gives none.
std::string EncodedText(const std::u16string& wstrText) {
  CppSQLite3BlobBuffer blob;
  blob.setBinary(reinterpret_cast<const unsigned char*>(wstrText.data()),
                 static_cast<int>(wstrText.size() * sizeof(char16_t)));
  return blob.getEncoded();
}

// Creates the global web-category table through CreateGlobalTable, then inserts the three
// kCategories rows with their encoded name and description. A failed creation stops this function
// through ASSERT_TRUE, which returns only from here and not from the calling test.
void MakeWebCatalogue(CppSQLite3DB& db) {
  DWORD dwError = 0;
  ASSERT_TRUE(CreateGlobalTable(&db, GLOBAL_TABLE_ID_WEBSEC_CATEGORY, &dwError)) << dwError;
  for (const Category& c : kCategories) {
    // A fresh format buffer for each row. %Q puts each encoded text in single quotes and doubles
    // any quotes inside, as sqlite3_mprintf does.
    CppSQLite3FormatBuffer sql;
    db.runStatement(sql.format("insert into GlobalWebCategory values (%u, %Q, %Q, %d);", c.dwId,
                               EncodedText(c.wstrName).c_str(),
                               EncodedText(c.wstrDescription).c_str(), c.nDefault));
  }
}

// nIndex must be 0, 1 or 2. The name and description are copied as raw code units of the same
// length that MakeWebCatalogue encoded, and byAccess replaces the catalogue default, giving the
// category as the reader returns it for that id.
WEBSEC_WEB_CATEGORY CatalogueCategory(int nIndex, BYTE byAccess) {
  const Category& c = kCategories[nIndex];
  WEBSEC_WEB_CATEGORY category;
  category.CategoryId = c.dwId;
  category.CategoryAccess = byAccess;
  std::memcpy(category.CategoryName, c.wstrName.data(), c.wstrName.size() * sizeof(char16_t));
  std::memcpy(category.Description, c.wstrDescription.data(),
              c.wstrDescription.size() * sizeof(char16_t));
  return category;
}

WEBSECURITY_SETTINGS WebSample(int nSeed) {
  WEBSECURITY_SETTINGS s;
  // Each switch takes its own field number, so seed 1 gives 17 to 22 for these six.
  s.BrowsingProt = Seeded(nSeed, 1);
  s.PhishingProt = Seeded(nSeed, 2);
  s.RestrictCategory = Seeded(nSeed, 3);
  s.RestrictWebsites = Seeded(nSeed, 4);
  s.NotifyUser = Seeded(nSeed, 5);
  s.WebSecReport = Seeded(nSeed, 6);
  // The apostrophe and the non-ASCII character test quoting and encoding of the excluded URLs.
  s.vtBrowsPhishExclURLs = {"safe.example", "it's-" + std::to_string(nSeed) + ".example/\u00e9"};
  // The three catalogue categories get accesses Seeded(nSeed, 0) to Seeded(nSeed, 2); seed 1 gives
  // 16, 17 and 18.
  for (int i = 0; i < 3; ++i) s.vtWebCategories.push_back(CatalogueCategory(i, Seeded(nSeed, i)));
  RESTRICTED_WEBSITES exclusion;
  // One category exclusion whose URL carries the seed, e.g. "news3.example" for seed 3.
  std::strcpy(exclusion.URL, ("news" + std::to_string(nSeed) + ".example").c_str());
  exclusion.BlockSubdomain = 1;
  s.vtWebCatExclusions.push_back(exclusion);
  RESTRICTED_WEBSITES site;
  std::strcpy(site.URL, "blocked.example");
  // The first restricted site carries three addresses: a fixed one, the all-ones DWORD and the
  // seed itself.
  site.vtIPAddresses = {0xC0A80101u, 0xFFFFFFFFu, static_cast<DWORD>(nSeed)};
  s.vtRestrictedSites.push_back(site);
  // site is reused for the second entry. push_back stored a copy, so changing the URL,
  // BlockSubdomain and addresses here leaves the first entry intact, and clearing the addresses
  // gives the second site an empty list.
  std::strcpy(site.URL, ("other" + std::to_string(nSeed) + ".example").c_str());
  site.BlockSubdomain = 1;
  site.vtIPAddresses.clear();
  s.vtRestrictedSites.push_back(site);
  s.stInternetAccess.ScheduleInternetAccess = 1;
  s.stInternetAccess.AllowInternetAccessType = Seeded(nSeed, 7);
  // Two access windows; the second has the seed in its first field, so the list differs per seed.
  s.stInternetAccess.vtAccessTimes = {{1, 8, 30, 17, 0}, {static_cast<DWORD>(nSeed), 0, 0, 23, 59}};
  s.stInternetAccess.vtInternetAccessExclURLs = {"intranet" + std::to_string(nSeed) + ".example"};
  return s;
}

UPDATE_SETTINGS UpdateSample(int nSeed) {
  UPDATE_SETTINGS s;
  s.AutomaticUpdate = 1;
  s.UpdateNotifyWindow = Seeded(nSeed, 2);
  s.UpdateFrequency = Seeded(nSeed, 3);
  s.UpdateStartTimeHr = static_cast<WORD>(nSeed + 4);
  s.UpdateStartTimeMin = static_cast<WORD>(nSeed + 5);
  s.UpdateRepeatHr = static_cast<WORD>(60000 + nSeed);
  s.UpdateMode = 4;
  // Gives nSeed % 3 + 1 update managers: seed 4 gives two, with GUIDs "{um-4-0}" and "{um-4-1}".
  for (int i = 0; i <= nSeed % 3; ++i) {
    UM_BASIC_INFO um;
    std::strcpy(um.szGuid,
                ("{um-" + std::to_string(nSeed) + "-" + std::to_string(i) + "}").c_str());
    // Apostrophes in the names need quoting on the way into SQL.
    um.strUmName = "Manager '" + std::to_string(i) + "'";
    um.strUrl = "https://um" + std::to_string(i) + ".example:" + std::to_string(8000 + nSeed);
    s.vtUpdateURLs.push_back(um);
  }
  return s;
}

GENERAL_SETTINGS GeneralSample(int nSeed) {
  GENERAL_SETTINGS s;
  s.PasswordProtForClient = 1;
  // The last character is the seed's last digit, so seed 12 ends in '2'. The text is copied below
  // as raw code units, with no terminator written.
  const std::u16string wstrPassword = u"pa\u00dfword-" + std::u16string(1, u'0' + nSeed % 10);
  std::memcpy(s.Password, wstrPassword.data(), wstrPassword.size() * sizeof(char16_t));
  s.SelfProtection = Seeded(nSeed, 2);
  s.NewsAlert = Seeded(nSeed, 3);
  s.SafeModeProtection = Seeded(nSeed, 4);
  s.ARWBkup = Seeded(nSeed, 5);
  s.SafeBanking = Seeded(nSeed, 6);
  s.SecureBrowse = Seeded(nSeed, 7);
  // 65000 + nSeed fits a WORD only up to seed 535.
  s.ChangeTrayIconColorAfter = static_cast<WORD>(65000 + nSeed);
  return s;
}

PATCH_MANAGEMENT_SETTINGS PatchSample(int nSeed) {
  PATCH_MANAGEMENT_SETTINGS s;
  // enable_pms is 1 for even seeds and 2 for odd ones; seed 1 gives 2, the value
  // PatchScheduleSample copies.
  s.enable_pms = static_cast<BYTE>(nSeed % 2 + 1);
  s.pm_server_guid = "{pm-" + std::to_string(nSeed) + "}";
  s.pm_server = "patch's-" + std::to_string(nSeed) + ".example";
  s.port = static_cast<WORD>(65000 + nSeed);
  s.ssl_enable = 1;
  s.use_ms_pmserver_for_roaming = Seeded(nSeed, 5);
  return s;
}

SCHD_CLIENTSCAN_SETTINGS ClientScanSample(int nSeed) {
  SCHD_CLIENTSCAN_SETTINGS s;
  s.SchdCommon = CommonSample(nSeed);
  // Pointers to the fourteen BYTE fields after the common part, in order, so that the loop below
  // can number them.
  BYTE* const pTail[] = {&s.ScanType,         &s.ScanMode,           &s.ScanFileType,
                         &s.ScanPackedFile,   &s.ScanMailbox,        &s.ScanArchiveFile,
                         &s.ScanArchiveLevel, &s.ActionOnVirusFound, &s.ArchiveActionOnVirusFound,
                         &s.ScanAntiMalware,  &s.AntiMalwareAction,  &s.ScanPriority,
                         &s.BootTimeScan,     &s.BootTimeScanMode};
  int nField = 0;
  // Pre-increment numbers the fields from 1: seed 2 gives ScanType 33 up to BootTimeScanMode 46.
  for (BYTE* p : pTail) *p = Seeded(nSeed, ++nField);
  return s;
}

SCHD_APPCTRL_SETTINGS AppScanSample(int nSeed) {
  SCHD_APPCTRL_SETTINGS s;
  s.SchdCommon = CommonSample(nSeed);
  s.ScanType = Seeded(nSeed, 1);
  s.ScanPriority = Seeded(nSeed, 2);
  return s;
}

SCHD_TUNEUP_SETTINGS TuneupSample(int nSeed) {
  SCHD_TUNEUP_SETTINGS s;
  s.SchdCommon = WeeklyCommonSample(nSeed);
  s.TuneupType = Seeded(nSeed, 1);
  return s;
}

SCHD_VULSCAN_SETTINGS VulScanSample(int nSeed) {
  SCHD_VULSCAN_SETTINGS s;
  s.SchdCommon = WeeklyCommonSample(nSeed);
  s.VulScanType = Seeded(nSeed, 1);
  s.ScanPriority = Seeded(nSeed, 2);
  return s;
}

SCHD_PATCH_MANAGEMENT_SETTINGS PatchScheduleSample(int nSeed) {
  SCHD_PATCH_MANAGEMENT_SETTINGS s;
  // Not seeded: PatchSample(1) gives 2 whatever nSeed is, matching the patch section as written
  // with seed 1.
  s.enable_pms = PatchSample(1).enable_pms;
  s.SchdCommon = CommonSample(nSeed);
  s.SchdCommon.SchdRepeatScan = 0;  // no column for these
  s.SchdCommon.SchdRepeatHrs = 0;
  s.SchdCommon.SchdRepeatDays = 0;
  s.install_patches = Seeded(nSeed, 1);
  // Unsigned arithmetic: the sum reaches the top of the DWORD range at seed 15 and wraps to 0 at
  // seed 16.
  s.severity = 0xFFFFFFF0u + static_cast<DWORD>(nSeed);
  s.auto_restart = Seeded(nSeed, 3);
  s.ScanPriority = Seeded(nSeed, 4);
  return s;
}

SCAN_SETTINGS ScanSample(int nSeed) {
  SCAN_SETTINGS s;
  int nField = 0;
  // Every option member listed in kScanOptions gets Seeded(nSeed, k), with k counted from 1 in
  // list order.
  for (BYTE SCAN_SETTINGS::*pOption : kScanOptions) s.*pOption = Seeded(nSeed, ++nField);
  // nSeed exclusions, so seed 0 has none. The paths end in nSeed * 10 + i, giving 20 and 21 for
  // seed 2.
  for (int i = 0; i < nSeed; ++i) {
    SCAN_EXCLUSION exclusion;
    SetWide(exclusion.Path, u"C:\\Daten\\\u00fcber\\" + Wide(std::to_string(nSeed * 10 + i)));
    exclusion.IncludeSubFolder = static_cast<BYTE>(i % 2);
    // Always 1 | 2, plus 8 for odd i and 16 for even i, so the value is 11 or 19.
    exclusion.ExcludeFor = static_cast<BYTE>(1 | 2 | (i % 2 ? 8 : 16));
    s.vtExclusions.push_back(exclusion);
  }
  // A semicolon list with mixed case and an apostrophe, ending in the seed.
  std::strcpy(s.ExtensionsToBeExcluded, ("doc;EXE;it's;" + std::to_string(nSeed)).c_str());
  return s;
}

EMAIL_SETTINGS EmailSample(int nSeed) {
  EMAIL_SETTINGS s;
  EMAIL_ATTACHMENT_SETTINGS& a = s.AttachmentSettings;
  // The eleven flag fields, seven on the record and four on its attachment part, numbered 1 to 11
  // by the loop below.
  BYTE* const apFlags[] = {&s.EmailProtection,
                           &s.TrustedMailClients,
                           &s.SpamProtection,
                           &s.SpamProtLevel,
                           &s.WhiteList,
                           &s.BlackList,
                           &s.SSLScanning,
                           &a.BlockAttachmentMultipleExt,
                           &a.BlockVulnerableEmails,
                           &a.AttachmentControl,
                           &a.BlockAttachmentType};
  int nField = 0;
  for (BYTE* p : apFlags) *p = Seeded(nSeed, ++nField);
  DWORD* const apPorts[] = {&s.POP3Port,        &s.IMAPPort, &s.POP3PortOverSSL,
                            &s.IMAPPortOverSSL, &s.SMTPPort, &s.SMTPSSLPort};
  // nField carries on from 11, so the ports are 100 * nSeed + 12 through 100 * nSeed + 17: seed 3
  // gives 312 to 317.
  for (DWORD* p : apPorts) *p = static_cast<DWORD>(100 * nSeed + (++nField));
  // Each list gets nSeed entries with index nSeed * 10 + i; seed 0 leaves all four lists empty.
  for (int i = 0; i < nSeed; ++i) {
    const std::u16string wstrIndex = Wide(std::to_string(nSeed * 10 + i));
    s.vtWhiteList.push_back(u"white" + wstrIndex + u"@b\u00fcro.example");
    s.vtBlackList.push_back(u"o'black" + wstrIndex + u"@example.com");
    s.vtTrustedClientList.push_back(u"trusted" + wstrIndex + u"@example.com");
    // Odd i gives "Exe" and even i gives "p'l" followed by i, so the extensions repeat and carry
    // quotes.
    a.vtExtensions.push_back(i % 2 ? "Exe" : "p'l" + std::to_string(i));
  }
  return s;
}

EXTERNALDRIVESDEVICES_SETTINGS DrivesSample(int nSeed) {
  EXTERNALDRIVESDEVICES_SETTINGS s;
  s.ScanExternalDrives = Seeded(nSeed, 1);
  s.AutorunProtection = Seeded(nSeed, 2);
  s.ScanMobiles = Seeded(nSeed, 3);
  return s;
}

INTERNET_SETTINGS InternetSample(int nSeed) {
  INTERNET_SETTINGS s;
  s.ProxyStatus = Seeded(nSeed, 1);
  s.ProxyType = Seeded(nSeed, 2);
  // SetWide cuts each text to its field and zero-fills the rest.
  SetWide(s.ProxyServer, u"proxy-" + Wide(std::to_string(nSeed)) + u".b\u00fcro.example");
  s.ProxyPort = static_cast<DWORD>(3128 + nSeed);
  SetWide(s.UserName, u"dom\\us'er" + Wide(std::to_string(nSeed)));
  SetWide(s.Password, u"p\u00e4ss w'rd " + Wide(std::to_string(nSeed)));
  s.AddAsException = Seeded(nSeed, 3);
  return s;
}

IDSIPS_SETTINGS IdsIpsSample(int nSeed) {
  IDSIPS_SETTINGS s;
  s.IDSIPSStatus = 1;
  s.DetectPortScanAttack = Seeded(nSeed, 1);
  s.DetectDDoSAttack = Seeded(nSeed, 2);
  s.BlockAttackerIP = Seeded(nSeed, 3);
  // 255 - nSeed is 255 for seed 0 and falls as the seed grows.
  s.BlockDuration = static_cast<BYTE>(255 - nSeed);
  s.DisconnectSystem = Seeded(nSeed, 5);
  s.NotificationForAttack = Seeded(nSeed, 6);
  return s;
}

namespace {

template <typename D>
D DetectorSample(BYTE byType, int nSeed) {
  D d;
  for (int i = 0; i <= nSeed; ++i) {
    IDSIPS_EXCLUSION_IP ip;
    ip.ExclusionType = byType;
    ip.IPAddressType = static_cast<BYTE>(i % 2);
    SetText(ip.IPAddressStart, Dotted(10, byType, i, 1));
    if (i % 2 == 1)
      SetText(ip.IPAddressEnd, Dotted(10, byType, i, 254));
    d.vtExclusionIP.push_back(ip);
    IDSIPS_EXCLUSION_PORT port;
    port.ExclusionType = byType;
    // The port type follows i, so the types run 0, 1, 2 up to nSeed, and every range ends at
    // 65535.
    port.ExclPortType = static_cast<BYTE>(i);
    port.ExclPortStart = static_cast<DWORD>(1000 * i + byType);
    port.ExclPortEnd = 65535;
    d.vtExclusionPort.push_back(port);
  }
  return d;
}

}  // namespace

IDSIPS_PORTSCAN_SETTINGS PortScanSample(int nSeed) {
  // Exclusion type 1 for port scans, so the exclusions differ from the DDoS ones.
  IDSIPS_PORTSCAN_SETTINGS d = DetectorSample<IDSIPS_PORTSCAN_SETTINGS>(1, nSeed);
  d.PortScanLevel = Seeded(nSeed, 7);
  d.PortScanDuration = 4000000000u + static_cast<DWORD>(nSeed);  // past 2^31
  // 70000 + nSeed needs more than 16 bits.
  d.PortScanAttackCount = 70000u + static_cast<DWORD>(nSeed);
  return d;
}

IDSIPS_DDOS_SETTINGS DDoSSample(int nSeed) {
  // Type 2 for DDoS, so its addresses and port starts differ from the port-scan ones.
  IDSIPS_DDOS_SETTINGS d = DetectorSample<IDSIPS_DDOS_SETTINGS>(2, nSeed);
  d.DDoSLevel = Seeded(nSeed, 8);
  d.DDoSDuration = 600u + static_cast<DWORD>(nSeed);
  d.DDoSAttackCount = 50u + static_cast<DWORD>(nSeed);
  return d;
}

FIREWALL_SETTINGS FirewallSample(int nSeed) {
  // The 27 ICMP types that each ICMP rule gives a status for, in the order the header calls column
  // order.
  static const DWORD kIcmpTypes[] = {0,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                     17, 18, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40};
  FIREWALL_SETTINGS s;
  s.FirewallStatus = 1;
  s.FirewallLevel = Seeded(nSeed, 1);
  s.NotifyUserOnViolation = Seeded(nSeed, 2);
  s.FirewallReport = Seeded(nSeed, 3);
  s.MonitorWiFi = Seeded(nSeed, 4);
  // nSeed + 1 rules with GUIDs of the form "{rule-<seed>-<i>}".
  for (int i = 0; i <= nSeed; ++i) {
    FIREWALL_EXCEPTION rule;
    SetText(rule.fw_guid, "{rule-" + std::to_string(nSeed) + "-" + std::to_string(i) + "}");
    rule.ExceptionStatus = static_cast<BYTE>(i % 2);
    SetWide(rule.ExceptionName, Wide("Rule 'r") + u"\u00e9gle " + Wide(std::to_string(i)));
    // Odd rules use protocol 1, the ICMP rules, and even rules use 6; Direction cycles through 1,
    // 2 and 3.
    rule.Protocol = i % 2 == 1 ? 1 : 6;
    rule.Direction = static_cast<BYTE>(1 + i % 3);
    rule.Action = Seeded(nSeed, 5);
    SetText(rule.IPAddressStart, Dotted(192, 168, i, 1));
    std::strcpy(rule.IPAddressEnd, "192.168.9.255");
    rule.PortStart = static_cast<DWORD>(80 + i);
    rule.PortEnd = 70000;
    std::strcpy(rule.PortRange, "80,443,8080-8090");
    std::strcpy(rule.RemoteIPAddressStart, "0.0.0.0");
    rule.RemotePortEnd = 65535;
    std::strcpy(rule.RemotePortRange, "1-1024");
    rule.ApplicationType = static_cast<BYTE>(1 + i);
    SetWide(rule.ApplicationName, u"C:\\Programme\\\u00dcberall\\app.exe");
    // Only protocol-1 rules get ICMP statuses; the others keep an empty list.
    if (rule.Protocol == 1) {
      for (size_t t = 0; t < sizeof(kIcmpTypes) / sizeof(kIcmpTypes[0]); ++t) {
        FIREWALL_ICMP_STATUS status;
        status.Type = kIcmpTypes[t];
        // The statuses alternate, starting at nSeed % 2: seed 1 gives 1, 0, 1, and so on.
        status.Status = static_cast<BYTE>((t + static_cast<size_t>(nSeed)) % 2);
        rule.vtICMPSettings.push_back(status);
      }
    }
    s.vtExceptions.push_back(rule);
  }
  return s;
}

namespace {

// Wraps a sample function R(int) in a SectionSample. write builds the seed's record on the stack,
// passes its address with a null filter to DBSetPolicySettings and maps the result to TRUE or
// FALSE. equals rebuilds the record and compares it with R's operator==, and a null record never
// equals.
template <typename R>
SectionSample Sample(DWORD dwId, const char* pszMainTable, R (*pfnSample)(int)) {
  return {dwId, pszMainTable,
          [dwId, pfnSample](WORD wPolicyId, int nSeed, DWORD* pdwError) {
            const R record = pfnSample(nSeed);
            return DBSetPolicySettings(wPolicyId, dwId, &record, nullptr, pdwError) ? TRUE : FALSE;
          },
          [pfnSample](const void* pvRecord, int nSeed) {
            // pvRecord must point at an R; the cast is not checked.
            return pvRecord != nullptr && *static_cast<const R*>(pvRecord) == pfnSample(nSeed);
          }};
}

}  // namespace

// A function-local static, built once on the first call and shared by every caller. The
// patch-schedule entry expects the patch section to have been written with seed 1 first.
const std::vector<SectionSample>& ConnectedSections() {
  static const std::vector<SectionSample> vtSections = {
      Sample(SECTION_SCAN_SETTINGS, "ScanSettings", &ScanSample),
      Sample(SECTION_EMAIL_SETTINGS, "EmailSettings", &EmailSample),
      Sample(SECTION_EXTERNALDRIVESDEVICES_SETTINGS, "ExternalDriveSettings", &DrivesSample),
      Sample(SECTION_IDSIPS_SETTINGS, "IDSIPSSettings", &IdsIpsSample),
      Sample(SECTION_FIREWALL_SETTINGS, "FirewallSettings", &FirewallSample),
      Sample(SECTION_WEBSECURITY_SETTINGS, "WebSecSettings", &WebSample),
      Sample(SECTION_UPDATE_SETTINGS, "UpdateSettings", &UpdateSample),
      Sample(SECTION_INTERNET_SETTINGS, "InternetSettings", &InternetSample),
      Sample(SECTION_GENERAL_SETTINGS, "GeneralSettings", &GeneralSample),
      Sample(SECTION_PATCH_MANAGEMENT_SETTINGS, "pm_settings", &PatchSample),
      Sample(SECTION_SCHD_CLIENTSCAN_SETTINGS, "ScheduleScanSettings", &ClientScanSample),
      Sample(SECTION_SCHD_APPCTRL_SETTINGS, "ScheduleAppScanSettings", &AppScanSample),
      Sample(SECTION_SCHD_TUNEUP_SETTINGS, "ScheduleTuneupSettings", &TuneupSample),
      Sample(SECTION_SCHD_VULSCAN_SETTINGS, "ScheduleVulScanSettings", &VulScanSample),
      Sample(SECTION_SCHD_PATCH_MANAGEMENT_SETTINGS, "schedule_pm_Settings",
             &PatchScheduleSample),
  };
  return vtSections;
}

}  // namespace polsett_test
